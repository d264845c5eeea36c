/*
 * Turns pointer, wheel and key events into calls on the handlers that views have attached. hitPath
 * lists the elements under a point, root first and innermost last, and EventRouter searches that
 * list backwards for the nearest one that wants the event. Between events the router holds plain
 * pointers to the elements being hovered, pressed, dragged, scrolled or focused, so forget has to
 * run before such an element is destroyed. The element chosen at mouseDown keeps the gesture until
 * mouseUp, wherever the pointer goes. The view modifiers at the end wrap a view in an InputNode,
 * so stacked modifiers become nested elements, not one merged set of handlers.
 */
#include "Platform/Views/Input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Views/Accessibility.h"
#include "Platform/Views/Nodes.h"
#include "Platform/Views/PaintNodes.h"
#include "Platform/Views/Pointer.h"
#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

// Null means the element is not an InputNode. A non-null result may still have the wanted handler
// empty, so callers test both. It points into the node and lasts only as long as the element keeps
// that node.
const InputHandlers* handlersOf(const Element& e) {
    if (auto* n = dynamic_cast<const InputNode*>(e.node.get())) return &n->handlers;
    return nullptr;
}

void InputNode::describe(const Element&, AccessibilityNode& n) const {
    if (handlers.isTextInput) {
        n.role = "textField";
        n.traits |= traitTextField;
        n.element = true;
    }
}

namespace {

bool clipsContent(const Element& e) {
    if (auto* fx = dynamic_cast<const EffectNode*>(e.node.get())) return fx->kind == EffectNode::Kind::clip;
    return false;
}

// Children in the order they are drawn, so the last one is on top.
std::vector<Element*> drawingOrder(Element& e) {
    std::vector<Element*> out;
    if (auto* layer = dynamic_cast<const LayerNode*>(e.node.get())) return layer->drawingOrder(e);
    for (auto& c : e.children) out.push_back(c.get());
    return out;
}

// Depth-first search, topmost child first. On success the path has gained the chain from e down to
// the innermost hit; on failure it is as it was on entry, which hitPath and the sibling loops rely
// on.
bool hit(Element& e, Point p, std::vector<Element*>& path, HitKind kind) {
    if (e.isRemoving() || e.inactive) return false;
    const auto* h = handlersOf(e);
    // Only an explicit false matters here, and it removes the whole subtree, not just this
    // element.
    if (h && h->hitTesting && !*h->hitTesting) return false;
    // The frame is tested early only where content is cut off. Elsewhere a child drawn outside its
    // parent's frame can still be hit.
    if (clipsContent(e) && !e.presentedFrame.contains(p)) return false;
    if (e.node->isScrollContainer() && !e.presentedFrame.contains(p)) return false;
    path.push_back(&e);
    // A content shape only adds area: a point outside it falls through to the ordinary tests
    // below, where children and own content can still take the hit.
    if (h && h->contentShape && h->contentShape->contains(e.presentedFrame, p)) {
        // The shape takes the hit; a child under the point still gets it first.
        auto kids = drawingOrder(e);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (hit(**it, p, path, kind)) return true;
        return true;
    }
    auto kids = drawingOrder(e);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (hit(**it, p, path, kind)) return true;
    // Own content is asked after the children, since they lie on top of it. A wheel event also
    // stops at a scroll container with nothing under the point, while a plain pointer hit passes
    // through such a gap.
    if (e.presentedFrame.contains(p) && e.node->hitsOwnContent(e, p)) return true;
    // Containment in its frame was checked above.
    if (kind == HitKind::wheel && e.node->isScrollContainer()) return true;
    path.pop_back();
    return false;
}

// The path ends with the innermost element, so searching it backwards lets a button win over a
// tappable row around it.
template <class F>
Element* deepest(const std::vector<Element*>& path, F wants) {
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (auto* h = handlersOf(**it); h && wants(*h)) return *it;
    return nullptr;
}

// The point (120, 50) in a frame whose origin is (100, 40) becomes (20, 10).
Point local(const Element& e, Point p) { return {p.x - e.presentedFrame.x, p.y - e.presentedFrame.y}; }

}  // namespace

std::vector<Element*> hitPath(Element& root, Point point, HitKind kind) {
    std::vector<Element*> path;
    // What is presented lies above everything else and takes every point it
    // covers, even where nothing of it is hit-testable.
    auto& shown = root.graph.presentations();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        Element* presenter = *it;
        // The second child is the presented content; with fewer than two children there is nothing
        // to hit.
        if (presenter->children.size() < 2) continue;
        Element* content = presenter->children[1].get();
        if (!content->presentedFrame.contains(point)) continue;
        // The presenter's ancestors go in front one by one, giving root to presenter, so handlers
        // around the presenter are still on the path.
        for (Element* up = presenter; up; up = up->parent) path.insert(path.begin(), up);
        // A failed hit leaves the path unchanged, so the content itself is added to keep the point
        // from reaching what lies below.
        if (!hit(*content, point, path, kind)) path.push_back(content);
        return path;
    }
    hit(root, point, path, kind);
    return path;
}

// Drops the pointers without calling a handler: the element gets no closing onHover(false),
// onPress(false) or onDragEnded.
void EventRouter::forget(Element& e) {
    std::erase(hovered_, &e);
    std::erase(continuous_, &e);
    if (pressed_ == &e) pressed_ = nullptr;
    if (dragging_ == &e) dragging_ = nullptr;
    if (focused_ == &e) focused_ = nullptr;
    if (scrollTarget_ == &e) scrollTarget_ = nullptr;
    std::erase(tapping_, &e);
}

void EventRouter::pointerMoved(Point p) {
    pointer_ = p;
    // While a drag runs, moves belong to it, and hover, tooltip and cursor stay as they were.
    if (dragging_) {
        mouseDragged(p);
        return;
    }
    auto path = hitPath(graph_.root(), p);
    std::vector<Element*> now, cont;
    tooltip_.reset();
    bool overText = false;
    for (auto* e : path) {
        auto* h = handlersOf(*e);
        if (!h) continue;
        overText = overText || h->isTextInput;
        if (h->onHover) now.push_back(e);
        if (h->onContinuousHover) cont.push_back(e);
        // The path runs from the outside in, so the innermost tooltip replaces those around it.
        if (h->tooltip) tooltip_ = h->tooltip;
    }
    // A text field's area shows the text cursor, as the platform's cursor
    // rectangles do: leaving it gives the arrow back before the views' hover
    // handlers choose theirs, entering it wins over what they chose.
    if (overText_ && !overText) setCursor(Cursor::arrow);
    // Leaves first, innermost first; then enters, outermost first.
    auto old = hovered_;
    // Only differences are reported: going from [A, B] to [A, C] calls B with false, then C with
    // true, and A hears nothing.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        if (std::find(now.begin(), now.end(), *it) != now.end()) continue;
        (*it)->hovered = false;
        handlersOf(**it)->onHover(false);
    }
    hovered_ = now;
    for (auto* e : now) {
        if (std::find(old.begin(), old.end(), e) != old.end()) continue;
        e->hovered = true;
        handlersOf(*e)->onHover(true);
    }
    // Views left behind get one call without a point; those under the pointer get their local
    // position on every move, not just on entry.
    for (auto* e : continuous_)
        if (std::find(cont.begin(), cont.end(), e) == cont.end()) handlersOf(*e)->onContinuousHover(std::nullopt);
    continuous_ = cont;
    for (auto* e : cont) handlersOf(*e)->onContinuousHover(local(*e, p));
    if (overText && !overText_) setCursor(Cursor::iBeam);
    overText_ = overText;
}

void EventRouter::pointerExited() {
    auto old = hovered_;
    hovered_.clear();
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        (*it)->hovered = false;
        handlersOf(**it)->onHover(false);
    }
    for (auto* e : continuous_) handlersOf(*e)->onContinuousHover(std::nullopt);
    continuous_.clear();
    tooltip_.reset();
    // The arrow is set only if the text cursor was showing, so a cursor chosen by a hover handler
    // is not overwritten here.
    if (std::exchange(overText_, false)) setCursor(Cursor::arrow);
}

// Returns true whenever something is presented, even if it has no dismiss action, so callers treat
// the event as used up.
bool EventRouter::dismissTopPresentation() {
    auto& shown = graph_.presentations();
    if (shown.empty()) return false;
    const auto& node = shown.back()->as<PresentationNode>();
    if (node.dismiss) node.dismiss();
    return true;
}

// Climbs to the nearest presentation that holds e in its presented content, and stops there
// whatever its kind. A tap in a popover therefore closes neither the popover nor a menu further
// out.
void EventRouter::closeMenuHolding(Element& e) {
    for (Element* c = &e; c->parent; c = c->parent) {
        auto* node = dynamic_cast<const PresentationNode*>(c->parent->node.get());
        if (!node || c->parent->children.size() < 2 || c->parent->children[1].get() != c) continue;
        if (node->kind == PresentationNode::Kind::menu && node->dismiss) node->dismiss();
        return;
    }
}

void EventRouter::mouseDown(Point p, int clickCount, unsigned modifiers) {
    pointer_ = p;
    // A click outside the topmost popover or menu closes it and goes no further.
    if (auto& shown = graph_.presentations(); !shown.empty()) {
        Element* top = shown.back();
        if (top->children.size() < 2 || !top->children[1]->presentedFrame.contains(p)) {
            dismissTopPresentation();
            return;
        }
    }
    auto path = hitPath(graph_.root(), p);
    // Filled from the outside in; mouseUp takes from the back, which gives innermost first.
    tapping_.clear();
    tapStart_ = p;
    for (auto* e : path)
        if (auto* h = handlersOf(*e); h && h->onSimultaneousTap) tapping_.push_back(e);
    // Focus goes to the focusable view clicked, or away.
    Element* focusTarget = deepest(path, [](const InputHandlers& h) { return h.focusable; });
    if (focusTarget != focused_) focus(focusTarget);

    // A tap handler counts only once enough clicks have come: with tapCount 2, the first click (2
    // <= 1 is false) goes to an ancestor that wants it, and the second can choose this view.
    Element* target = deepest(path, [&](const InputHandlers& h) {
        return h.onDragChanged || h.onPress || (h.onTap && h.tapCount <= clickCount);
    });
    if (!target) return;
    auto* h = handlersOf(*target);
    // A disabled target swallows the press; it is not offered to an ancestor.
    if (!target->env->isEnabled) return;
    // Dragging wins over press and tap on the same element. The first call has equal start and
    // current positions.
    if (h->onDragChanged) {
        dragging_ = target;
        dragStart_ = local(*target, p);
        dragClicks_ = clickCount;
        dragModifiers_ = modifiers;
        h->onDragChanged(DragValue{dragStart_, dragStart_, clickCount, modifiers});
        return;
    }
    pressed_ = target;
    target->pressed = true;
    if (h->onPress) h->onPress(true);
}

void EventRouter::mouseDragged(Point p) {
    pointer_ = p;
    if (dragging_) {
        // Positions are local to the dragged view. With its frame at x 100, a press at 110 and a
        // move to 130 report a start of 10 and a current x of 30.
        handlersOf(*dragging_)->onDragChanged(DragValue{dragStart_, local(*dragging_, p), dragClicks_, dragModifiers_});
        return;
    }
    if (pressed_) {
        bool inside = pressed_->presentedFrame.contains(p);
        // Only crossings of the frame's edge are reported. pressed_ stays set outside, so sliding
        // back in presses the view again.
        if (inside != pressed_->pressed) {
            pressed_->pressed = inside;
            if (auto* h = handlersOf(*pressed_); h->onPress) h->onPress(inside);
        }
    }
}

void EventRouter::mouseUp(Point p) {
    release(p);
    // Then the simultaneous taps, innermost first. A press that moved away
    // is a drag, not a tap. A tap's action may remove views still waiting.
    constexpr double slop = 5;
    // Distance is measured in a straight line: 3 across and 4 down is exactly 5 and still a tap,
    // while 4 and 4 is about 5.7 and not.
    const bool moved = std::hypot(p.x - tapStart_.x, p.y - tapStart_.y) > slop;
    // The list is read afresh on each pass because forget may shorten it during an action; an
    // iterator held across the call could become invalid.
    while (!tapping_.empty()) {
        Element* e = tapping_.back();
        tapping_.pop_back();
        if (moved || e->isRemoving() || !e->presentedFrame.contains(p) || !e->env->isEnabled) continue;
        const auto* h = handlersOf(*e);
        const Point origin = h->tapSpace.empty() ? e->presentedFrame.origin() : graph_.spaceOrigin(h->tapSpace);
        h->onSimultaneousTap({p.x - origin.x, p.y - origin.y});
    }
}

void EventRouter::release(Point p) {
    pointer_ = p;
    if (dragging_) {
        auto* e = dragging_;
        // Cleared before the handler runs, so an event sent from inside it finds no drag in
        // progress.
        dragging_ = nullptr;
        if (auto* h = handlersOf(*e); h->onDragEnded)
            h->onDragEnded(DragValue{dragStart_, local(*e, p), dragClicks_, dragModifiers_});
        return;
    }
    if (!pressed_) return;
    auto* e = pressed_;
    pressed_ = nullptr;
    e->pressed = false;
    auto* h = handlersOf(*e);
    if (h->onPress) h->onPress(false);
    // A click counts when released over the same view, still enabled.
    auto path = hitPath(graph_.root(), p);
    // Uses the full hit test, not just the frame, so a view that has been covered meanwhile gets
    // no tap.
    bool inside = std::find(path.begin(), path.end(), e) != path.end();
    if (inside && e->env->isEnabled && h->onTap) {
        h->onTap();
        closeMenuHolding(*e);
    }
}

void EventRouter::scroll(Point p, Point delta, bool precise) {
    ScrollEvent event;
    event.delta = delta;
    event.precise = precise;
    scroll(p, event);
}

namespace {

bool takesScroll(const Element& e) {
    auto* h = handlersOf(e);
    return (h && (h->onScroll || h->onScrollWheel)) || e.node->isScrollContainer();
}

}  // namespace

void EventRouter::scroll(Point p, const ScrollEvent& event) {
    // A wheel event without phases counts as a start of its own and looks for a target each time.
    // Later events of a gesture stay with the first target even if the pointer or content moves.
    bool starts = event.phase == ScrollPhase::began || event.phase == ScrollPhase::mayBegin ||
                  (event.phase == ScrollPhase::none && event.momentumPhase == ScrollPhase::none);
    Element* target = starts ? nullptr : scrollTarget_;
    if (!target) {
        auto path = hitPath(graph_.root(), p, HitKind::wheel);
        for (auto it = path.rbegin(); it != path.rend() && !target; ++it)
            if (takesScroll(**it)) target = *it;
    }
    bool gesture = event.phase != ScrollPhase::none || event.momentumPhase != ScrollPhase::none;
    // A phase of ended does not release the target, because momentum events may follow and belong
    // to the same view.
    bool over = event.momentumPhase == ScrollPhase::ended || event.phase == ScrollPhase::cancelled;
    scrollTarget_ = gesture && !over ? target : nullptr;
    if (!target) return;
    // Coarse deltas are multiplied by 10, so 3 becomes 30. onScrollWheel gets the event's own
    // delta instead, unscaled.
    Point d = event.precise ? event.delta : Point{event.delta.x * 10, event.delta.y * 10};
    if (auto* h = handlersOf(*target); h && h->onScrollWheel) {
        ScrollEvent local = event;
        local.location = {p.x - target->presentedFrame.x, p.y - target->presentedFrame.y};
        h->onScrollWheel(local);
    } else if (h && h->onScroll) {
        if (d.x != 0 || d.y != 0) h->onScroll(d, event.precise);
    } else {
        target->node->scrollBy(*target, d);
    }
}

// A non-null element must be an InputNode, as its handlers are used unchecked. focused_ changes
// before any handler runs, and the equality test ends the round trip when a binding asks for the
// focus already set.
void EventRouter::focus(Element* element) {
    if (element == focused_) return;
    auto* old = focused_;
    focused_ = element;
    if (old) {
        old->focused = false;
        auto* h = handlersOf(*old);
        if (h->onFocusChange) h->onFocusChange(false);
        if (h->focusBinding) h->focusBinding.set(false);
    }
    if (element) {
        element->focused = true;
        auto* h = handlersOf(*element);
        if (h->onFocusChange) h->onFocusChange(true);
        if (h->focusBinding && !h->focusBinding.get()) h->focusBinding.set(true);
    }
}

// Carries bindings to focus, the opposite direction to the writes in focus(). If A has focus and
// B's binding turns true, B is the one asking, and focus(B) then sets A's binding to false.
void EventRouter::syncFocus() {
    // Only the elements whose focus follows a binding take part: the graph
    // keeps them in an index, and a walk of the whole tree (in its order, so
    // the first in the tree wins) is needed only when several ask at once.
    const auto shown = [](const Element& e) {
        for (const Element* x = &e; x; x = x->parent)
            if (x->isRemoving() || x->inactive) return false;
        return true;
    };
    Element* wanted = nullptr;
    bool focusedStillWanted = false;
    int asking = 0;
    for (Element* e : graph_.focusBound()) {
        if (!shown(*e)) continue;
        const bool want = handlersOf(*e)->focusBinding.get();
        if (want && e != focused_) {
            wanted = e;
            ++asking;
        }
        if (e == focused_) focusedStillWanted = want;
    }
    if (asking > 1) {
        wanted = nullptr;
        graph_.root().visit([&](Element& e) {
            if (e.isRemoving() || e.inactive) return false;
            // The test of wanted keeps a later match from replacing the first.
            if (!wanted && e.node->bindsFocus() && &e != focused_ && handlersOf(e)->focusBinding.get()) wanted = &e;
            return !wanted;
        });
    }
    // Without a new request, focus is dropped only from a view that has a binding which is now
    // false, or that is no longer shown. Focus on a view without a binding is left alone.
    if (wanted)
        focus(wanted);
    else if (focused_ && handlersOf(*focused_)->focusBinding && !focusedStillWanted)
        focus(nullptr);
}

bool EventRouter::command(const std::string& name) {
    if (focused_)
        if (auto* h = handlersOf(*focused_); h && h->command) return h->command(name, *this);
    return false;
}

bool EventRouter::key(const KeyPress& press) {
    // Escape closes the topmost popover or menu before anything else sees it.
    if (press.key == Key::escape && press.modifiers == modNone && dismissTopPresentation()) return true;
    // The command path first: the edit menu's key equivalents.
    if (press.key == Key::character && (press.modifiers & modCommand)) {
        static const std::pair<const char*, const char*> commands[] = {
            {"v", "paste"}, {"c", "copy"}, {"x", "cut"}, {"a", "selectAll"}, {"z", "undo"}};
        for (auto [ch, name] : commands) {
            if (press.characters == ch) {
                std::string n = name;
                // Shift changes only undo, into redo. A command nobody takes falls through to the
                // key handlers below.
                if (n == "undo" && (press.modifiers & modShift)) n = "redo";
                if (command(n)) return true;
            }
        }
    }
    // The focused view and its ancestors, innermost first.
    for (Element* e = focused_; e; e = e->parent) {
        // A disabled view is skipped, but its ancestors are still asked.
        if (auto* h = handlersOf(*e); h && h->onKeyPress && e->env->isEnabled) {
            if (h->onKeyPress(press) == KeyResult::handled) return true;
        }
    }
    // Editing comes after onKeyPress, so a handler on the field or around it can take a key before
    // it changes the text.
    if (focused_)
        if (auto* h = handlersOf(*focused_); h && h->editKey && h->editKey(press)) return true;
    // Keyboard shortcuts of the views on screen.
    Element* shortcut = nullptr;
    // Modifiers must match exactly; characters are compared only for character keys. The first
    // match ends the search, so if it is disabled, another view with the same shortcut is not
    // tried.
    graph_.root().visit([&](Element& e) {
        if (e.isRemoving() || e.inactive || shortcut) return false;
        if (auto* h = handlersOf(e); h && h->shortcut && h->shortcut->key == press.key &&
                                     h->shortcut->modifiers == press.modifiers &&
                                     (press.key != Key::character || h->shortcut->characters == press.characters))
            shortcut = &e;
        return !shortcut;
    });
    if (shortcut && shortcut->env->isEnabled) {
        handlersOf(*shortcut)->shortcutAction();
        return true;
    }
    return false;
}

// The whole string travels as a single key press, not one per character.
void EventRouter::typeText(const std::string& text) {
    KeyPress press;
    press.key = Key::character;
    press.characters = text;
    key(press);
}

// --- View modifiers ---

namespace {
View input(const View& v, InputHandlers h) { return View(std::make_shared<InputNode>(v, std::move(h))); }
}  // namespace

View ViewModifiers::contentShape(const Shape& shape) const { return input(asView(), {.contentShape = shape}); }
// Passing true does not bring back a view that lies inside a subtree switched off further out.
View ViewModifiers::allowsHitTesting(bool enabled) const { return input(asView(), {.hitTesting = enabled}); }
View ViewModifiers::onHover(std::function<void(bool)> action) const {
    return input(asView(), {.onHover = std::move(action)});
}
View ViewModifiers::onContinuousHover(std::function<void(std::optional<Point>)> action) const {
    return input(asView(), {.onContinuousHover = std::move(action)});
}
View ViewModifiers::onTapGesture(std::function<void()> action, int count) const {
    return input(asView(), {.onTap = std::move(action), .tapCount = count});
}
// mouseDown recognises a drag by the changed handler, so with that one empty, ended is not called.
View ViewModifiers::onDrag(std::function<void(const DragValue&)> changed,
                           std::function<void(const DragValue&)> ended) const {
    return input(asView(), {.onDragChanged = std::move(changed), .onDragEnded = std::move(ended)});
}
View ViewModifiers::onKeyPress(std::function<KeyResult(const KeyPress&)> handler) const {
    return input(asView(), {.onKeyPress = std::move(handler)});
}
// Passing false only leaves this wrapper out of the search; a focusable view inside or around it
// can still take focus.
View ViewModifiers::focusable(bool f) const { return input(asView(), {.focusable = f}); }
View ViewModifiers::focused(Binding<bool> focused) const {
    return input(asView(), {.focusable = true, .focusBinding = std::move(focused)});
}
// One step action serves both arrow keys and accessibility: left and down pass false, right and up
// pass true. Other keys are ignored so that ancestors can have them. The key handler captures its
// own copy because step is moved away afterwards.
View ViewModifiers::adjustable(std::function<void(bool)> step) const {
    auto keys = [step](const KeyPress& press) {
        switch (press.key) {
            case Key::leftArrow:
            case Key::downArrow: step(false); return KeyResult::handled;
            case Key::rightArrow:
            case Key::upArrow: step(true); return KeyResult::handled;
            default: return KeyResult::ignored;
        }
    };
    return input(asView(), {.onKeyPress = std::move(keys), .focusable = true})
        .accessibilityAddTraits(traitAdjustable)
        .accessibilityAdjustableAction(std::move(step));
}
View ViewModifiers::help(std::string tooltip) const { return input(asView(), {.tooltip = std::move(tooltip)}); }
View ViewModifiers::onSimultaneousTap(std::function<void(Point)> action, std::string coordinateSpace) const {
    return input(asView(), {.onSimultaneousTap = std::move(action), .tapSpace = std::move(coordinateSpace)});
}
View ViewModifiers::onScroll(std::function<void(Point, bool)> action) const {
    return input(asView(), {.onScroll = std::move(action)});
}
// On a single element this handler would take precedence over onScroll, but each modifier makes
// its own element, so the innermost one gets the event.
View ViewModifiers::onScrollWheel(std::function<void(const ScrollEvent&)> action) const {
    return input(asView(), {.onScrollWheel = std::move(action)});
}

}  // namespace tarnhollow::platform::views
