/*
 * Forwards scripted input to the host's event handlers and then settles, so a query made right
 * after sees the result. Queries build a new accessibility tree from the live graph, search it and
 * hand out copies, which stay as they were when later input changes the view. Time stands still
 * unless `step` moves it; a scroll gesture does so itself, a frame per event.
 */
#include "Platform/Views/ViewDriver.h"

#include <cmath>
#include <stdexcept>

namespace tarnhollow::platform::views {

ViewDriver::ViewDriver(View view, Size size, EnvironmentValues environment, double scale) {
    host_ = std::make_unique<ViewHost>(std::move(view), size, scale, std::move(environment));
    // Both handlers hold `this`: the driver must stay at one address for as long as the host may
    // call them.
    host_->events().clipboardRead = [this] { return clipboard_; };
    host_->events().clipboardWrite = [this](const std::string& s) { clipboard_ = s; };
    settle();
}

void ViewDriver::settle() {
    // Due work goes first, since it may change what the render then draws.
    clock_.settle();
    host_->render();
}

void ViewDriver::step(double seconds) {
    // Frame by frame, so every animation frame is drawn as it would be.
    const double frame = 1.0 / 60;
    // Repeated subtraction can leave a tiny remainder, which the tolerance keeps from counting as
    // one more frame. 0.04 s advances by 1/60, 1/60 and about 0.0067; zero or less only renders.
    while (seconds > 1e-9) {
        double dt = std::min(frame, seconds);
        clock_.advance(dt);
        seconds -= dt;
    }
    host_->render();
}

AccessibilityNode ViewDriver::tree() { return accessibilityTree(host_->graph().root()); }

AccessibilityNode ViewDriver::elementWithIdentifier(const std::string& identifier) {
    auto t = tree();
    auto* n = t.find(identifier);
    if (!n) throw std::runtime_error("no element with identifier " + identifier);
    // `n` points into the local `t`, so the node is copied out before the tree goes.
    return *n;
}

bool ViewDriver::exists(const std::string& identifier) {
    auto t = tree();
    return t.find(identifier) != nullptr;
}

// Unset facts are skipped, so an empty query takes every node. The predicate comes last and sees
// only nodes that passed the rest.
bool ElementQuery::matches(const AccessibilityNode& node) const {
    if (identifier && node.identifier != *identifier) return false;
    if (label && node.label != *label) return false;
    // Extra traits do no harm: asking for 101 (binary) takes a node with 111 but not one with 100.
    if ((node.traits & traits) != traits) return false;
    return !where || where(node);
}

namespace {
void collectMatches(const AccessibilityNode& node, const ElementQuery& query, bool firstOnly,
                    std::vector<const AccessibilityNode*>& out) {
    if (query.matches(node)) {
        out.push_back(&node);
        if (firstOnly) return;
    }
    for (const auto& child : node.childNodes) {
        // A match deep in an earlier sibling ends only its own call, so it is checked for again
        // before each child.
        if (firstOnly && !out.empty()) return;
        collectMatches(child, query, firstOnly, out);
    }
}
}  // namespace

// The pointers lead into `tree`, which must outlive them.
std::vector<const AccessibilityNode*> findAll(const AccessibilityNode& tree, const ElementQuery& query) {
    std::vector<const AccessibilityNode*> out;
    collectMatches(tree, query, false, out);
    return out;
}

const AccessibilityNode* findFirst(const AccessibilityNode& tree, const ElementQuery& query) {
    std::vector<const AccessibilityNode*> out;
    collectMatches(tree, query, true, out);
    return out.empty() ? nullptr : out.front();
}

std::vector<DrawOp> itemsOfKind(const DisplayList& list, DrawOp::Kind kind, std::optional<Rect> within) {
    std::vector<DrawOp> out;
    for (const auto& op : list.ops)
        if (op.kind == kind && (!within || op.bounds.intersects(*within))) out.push_back(op);
    return out;
}

AccessibilityNode ViewDriver::element(const ElementQuery& query) {
    auto found = find(query);
    if (!found) throw std::runtime_error("no element matches the query");
    return *found;
}

std::optional<AccessibilityNode> ViewDriver::find(const ElementQuery& query) {
    auto t = tree();
    if (auto* n = findFirst(t, query)) return *n;
    return std::nullopt;
}

std::vector<AccessibilityNode> ViewDriver::findAll(const ElementQuery& query) {
    auto t = tree();
    std::vector<AccessibilityNode> out;
    // Qualified because the member of the same name hides the free function here.
    for (auto* n : views::findAll(t, query)) out.push_back(*n);
    return out;
}

std::vector<DrawOp> ViewDriver::items(DrawOp::Kind kind, std::optional<Rect> within) {
    return itemsOfKind(host_->displayList(), kind, within);
}

namespace {
Point centre(const Rect& r) { return {r.midX(), r.midY()}; }
}  // namespace

void ViewDriver::hover(Point p) {
    host_->events().pointerMoved(p);
    settle();
}
// The frame is read before any event is sent, so an unknown identifier throws with the pointer
// unmoved.
void ViewDriver::hover(const std::string& identifier) { hover(centre(frame(identifier))); }
void ViewDriver::leave() {
    host_->events().pointerExited();
    settle();
}
void ViewDriver::mouseDown(Point p, int count, unsigned modifiers) {
    host_->events().mouseDown(p, count, modifiers);
    settle();
}
void ViewDriver::mouseUp(Point p) {
    host_->events().mouseUp(p);
    settle();
}
void ViewDriver::drag(Point from, Point to, int steps) {
    host_->events().pointerMoved(from);
    mouseDown(from);
    // At least one step avoids dividing by zero and makes the last move land on `to`. Four steps
    // from x = 0 to 100 give 25, 50, 75 and 100.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        host_->events().mouseDragged({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        settle();
    }
    mouseUp(to);
}

void ViewDriver::click(Point p, int count, unsigned modifiers) {
    host_->events().pointerMoved(p);
    // A count of 2 sends down 1, up, down 2, up, and the driver settles only after the last
    // release. A count of zero just moves the pointer.
    for (int n = 1; n <= count; ++n) {
        host_->events().mouseDown(p, n, modifiers);
        host_->events().mouseUp(p);
    }
    settle();
}
void ViewDriver::clickElement(const std::string& identifier) { click(centre(frame(identifier))); }
void ViewDriver::click(const ElementQuery& query) { click(centre(element(query).frame)); }

void ViewDriver::press(const std::string& identifier) {
    auto n = element(identifier);
    if (n.defaultAction) n.defaultAction();
    // Looked up in the live graph only after the action has run; if nothing carries the identifier
    // by then, no menu is closed.
    if (auto* e = host_->graph().findByIdentifier(identifier)) host_->events().closeMenuHolding(*e);
    settle();
}

void ViewDriver::focus(const std::string& identifier) {
    auto n = element(identifier);
    // The focusable element is the text input under the identifier.
    Element* target = nullptr;
    // Returning false keeps the visit out of an element's children but not its siblings, hence the
    // check at the top: the first focusable element stays the target. With none, `target` stays
    // null. Nothing may settle between taking `n` and this visit, as an update can drop the
    // element `source` leads to.
    n.source->visit([&](Element& e) {
        if (target) return false;
        if (auto* h = handlersOf(e); h && h->focusable) target = &e;
        return !target;
    });
    host_->events().focus(target);
    settle();
}

void ViewDriver::type(const std::string& text) {
    // One key per character, as a person types.
    for (std::size_t i = 0; i < text.size();) {
        // Takes the UTF-8 continuation bytes (10xxxxxx) along with their lead byte, so no code
        // point is split: "é" is C3 A9, and A9 & C0 is 80, giving n = 2. A combining mark is still
        // a key of its own.
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        host_->events().typeText(text.substr(i, n));
        i += n;
    }
    settle();
}

bool ViewDriver::key(Key k, unsigned modifiers) { return key(KeyPress{k, {}, modifiers}); }

bool ViewDriver::key(const KeyPress& press) {
    bool handled = host_->events().key(press);
    settle();
    return handled;
}

bool ViewDriver::command(const std::string& name) {
    bool handled = host_->events().command(name);
    settle();
    return handled;
}

void ViewDriver::scroll(Point at, Point delta, bool precise) {
    host_->events().scroll(at, delta, precise);
    settle();
}

void ViewDriver::scroll(Point at, const ScrollEvent& event) {
    host_->events().scroll(at, event);
    settle();
}

void ViewDriver::scrollGesture(Point at, const std::vector<Point>& deltas, bool momentum) {
    constexpr double frame = 1.0 / 60;
    constexpr double decay = 0.9;
    auto send = [&](Point d, ScrollPhase phase, ScrollPhase momentumPhase) {
        // `scroll` settles at the current time, then the step moves on one frame, so the next
        // event comes 1/60 s later.
        scroll(at, ScrollEvent{d, true, phase, momentumPhase, {}});
        step(frame);
    };
    for (std::size_t i = 0; i < deltas.size(); ++i)
        send(deltas[i], i == 0 ? ScrollPhase::began : ScrollPhase::changed, ScrollPhase::none);
    send({}, ScrollPhase::ended, ScrollPhase::none);
    if (!momentum || deltas.empty()) return;
    Point v = deltas.back();
    bool first = true;
    // Tested before slowing, so the last delta sent may be under the limit: from 10 points come 9,
    // 8.1 and so on, 29 events down to about 0.47. A last delta already under 0.5 sends only the
    // momentum end.
    while (std::hypot(v.x, v.y) >= 0.5) {
        v = {v.x * decay, v.y * decay};
        send(v, ScrollPhase::none, first ? ScrollPhase::began : ScrollPhase::changed);
        first = false;
    }
    send({}, ScrollPhase::none, ScrollPhase::ended);
}

bool ViewDriver::writePNG(const std::string& path) {
    // Draws first, so the picture shows the present state even after changes made through
    // `host()`; the clock is not settled here.
    host_->render();
    return host_->image().writePNG(path).has_value();
}

}  // namespace tarnhollow::platform::views
