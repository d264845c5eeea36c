#include "Platform/Views/Node.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <typeinfo>

#include "Platform/Views/Nodes.h"
#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

Guide guideOf(HorizontalAlignment a) {
    switch (a) {
        case HorizontalAlignment::leading: return Guide::leading;
        case HorizontalAlignment::center: return Guide::hcenter;
        case HorizontalAlignment::trailing: return Guide::trailing;
    }
    return Guide::hcenter;
}

Guide guideOf(VerticalAlignment a) {
    switch (a) {
        case VerticalAlignment::top: return Guide::top;
        case VerticalAlignment::center: return Guide::vcenter;
        case VerticalAlignment::bottom: return Guide::bottom;
        case VerticalAlignment::firstTextBaseline: return Guide::firstBaseline;
        case VerticalAlignment::lastTextBaseline: return Guide::lastBaseline;
    }
    return Guide::vcenter;
}

namespace {
std::uint64_t newElementSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
}  // namespace

double defaultGuide(Guide guide, Size size) {
    switch (guide) {
        case Guide::leading:
        case Guide::top: return 0;
        case Guide::hcenter: return size.width / 2;
        case Guide::vcenter: return size.height / 2;
        case Guide::trailing: return size.width;
        case Guide::bottom:
        case Guide::firstBaseline:
        case Guide::lastBaseline: return size.height;
    }
    return 0;
}

Element::Element(std::shared_ptr<const Node> n, Element* p, ViewGraph& g)
    : node(std::move(n)), parent(p), graph(g), serial(newElementSerial()), depth(p ? p->depth + 1 : 0),
      changedPass(g.layoutPass() + 1), drawChange(g.paints() + 1) {
    env = p ? p->env : nullptr;
    graph.nodeChanged(*this);
}

Element::~Element() {
    children.clear();
    graph.forget(*this);
}

namespace {

// Answers kept per element: a few proposals are usual (a stack's sharing,
// an ideal size); more are a sign of a proposal that keeps moving.
constexpr std::size_t keptAnswers = 16;

// The answers kept since pass `answersSince` stand while nothing of this
// subtree changed since that pass began (a change during or after it is
// marked with a later pass) and the graph asked for no full layout. Checked
// once a pass, as the answers of one pass were always kept to its end.
void keepOrForgetAnswers(Element& e) {
    const std::uint64_t pass = e.graph.layoutPass();
    if (e.layoutPass == pass) return;
    e.layoutPass = pass;
    const std::uint64_t since = e.answersSince;
    const bool stands = since != 0 && e.changedPass <= since && e.graph.laidOutAllAfter() <= since &&
                        e.sizeCache.size() < keptAnswers && e.guideCache.size() < keptAnswers;
    if (stands) return;
    e.sizeCache.clear();
    e.guideCache.clear();
    e.answersSince = pass;
}

}  // namespace

void Element::layoutChanged() {
    // Marked ancestors were marked with the same pass or a later one: the
    // walk stops at the first already marked for this pass.
    const std::uint64_t mark = graph.layoutPass() + 1;
    for (Element* e = this; e && e->changedPass != mark; e = e->parent) e->changedPass = mark;
    drawingChanged();
}

namespace {

// Whether `e` hides its subtree from accessibility: it says so, and no
// modifier outside it in the same chain of single children says otherwise
// (the accessibility tree lets the outer one win).
bool hidesFromAccessibility(const Element& e) {
    auto hidden = [](const Element& el) -> std::optional<bool> {
        auto* a = dynamic_cast<const AccessibilityModifierNode*>(el.node.get());
        return a ? a->facts.hidden : std::nullopt;
    };
    if (hidden(e) != true) return false;
    for (const Element* up = e.parent; up && up->children.size() == 1; up = up->parent) {
        if (dynamic_cast<const StackNode*>(up->node.get()) || dynamic_cast<const GroupNode*>(up->node.get())) break;
        if (hidden(*up) == false) return false;
    }
    return true;
}

}  // namespace

void Element::drawingChanged(bool seen) {
    // As with layout: the walk stops at the first ancestor marked for the
    // coming paint, and whether accessibility can hear the change is known
    // from the top of the walk down (a mark inherits its parent's, or is
    // unheard below a hiding parent).
    const std::uint64_t mark = graph.paints() + 1;
    static std::vector<Element*> walked;  // main thread only
    walked.clear();
    Element* top = this;
    for (; top && top->drawChange != mark; top = top->parent) walked.push_back(top);
    bool unheard = top && top->drawChangeUnheard;
    const Element* above = top;
    for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
        Element* e = *it;
        unheard = unheard || (above && hidesFromAccessibility(*above));
        e->drawChange = mark;
        e->drawChangeUnheard = unheard;
        above = e;
    }
    if (seen && !drawChangeUnheard) graph.accessibilityChanged();
}

bool Element::subtreePlacesBeyondFrame() {
    if (beyondFrameSince != 0 && changedPass <= beyondFrameSince) return placesBeyondFrame;
    bool beyond = node->placesBeyondFrame();
    for (auto& c : children)
        if (c && c->subtreePlacesBeyondFrame()) beyond = true;
    placesBeyondFrame = beyond;
    beyondFrameSince = graph.layoutPass();
    return beyond;
}

Size Element::measure(ProposedSize proposal) {
    keepOrForgetAnswers(*this);
    for (const auto& [p, s] : sizeCache)
        if (p == proposal) return s;
    Size s = node->sizeThatFits(*this, proposal);
    sizeCache.emplace_back(proposal, s);
    return s;
}

void Element::place(Rect f) {
    const Point origin = parent ? parent->frame.origin() : Point{};
    const ChannelValues relative{f.x - origin.x, f.y - origin.y, f.width, f.height};
    // Placed at this frame (and this place in its parent) in an earlier
    // pass, with nothing of its subtree changed since and no full layout
    // asked for: its own and its descendants' frames, transactions and
    // moves are what placing it again would give.
    const std::uint64_t pass = graph.layoutPass();
    if (placedPass != 0 && f == frame && changedPass <= placedPass && graph.laidOutAllAfter() <= placedPass) {
        auto found = channels.find(channelFrame);
        if (found != channels.end() && found->second.to == relative && !subtreePlacesBeyondFrame()) {
            keptPlacementPass = pass;
            return;
        }
    }
    if (f != frame) drawingChanged();
    frame = f;
    placedPass = pass;
    graph.countPlacement();
    // The transaction that carries this update's changes here: an animation
    // modifier whose value changed in this update overrides its parent's.
    if (transactionOverride && transactionOverride->update == graph.updateCount()) {
        transaction = transactionOverride->transaction;
    } else {
        transaction = parent && parent->transaction ? parent->transaction : graph.updateTransaction();
    }
    animate(channelFrame, relative);
    // A child fading out is laid out no more: it stays where it was last
    // laid out, its place from this element's origin moving opposite to
    // this element, under the same transaction, so that the two cancel.
    for (auto& c : children) {
        if (!c->isRemoving()) continue;
        c->transaction = transaction;
        c->animate(channelFrame, {c->frame.x - f.x, c->frame.y - f.y, c->frame.width, c->frame.height});
    }
    node->placeChildren(*this);
}

double Element::guideValue(Guide guide, Size size) {
    keepOrForgetAnswers(*this);
    for (const auto& answer : guideCache)
        if (answer.guide == guide && answer.size == size) return answer.value;
    auto v = node->guide(*this, guide, size);
    const double value = v ? *v : defaultGuide(guide, size);
    guideCache.push_back({guide, size, value});
    return value;
}

bool Element::isSpacer() const {
    if (node->isSpacer()) return true;
    return node->transparentToLayout() && child() && child()->isSpacer();
}

bool Element::isEmpty() const {
    if (isRemoving()) return true;
    if (node->isEmpty()) return true;
    return node->transparentToLayout() && child() && child()->isEmpty();
}

double Element::layoutPriority() const {
    if (auto p = node->layoutPriority(); p != 0) return p;
    return node->transparentToLayout() && child() ? child()->layoutPriority() : 0;
}

namespace {

// Where a running channel stands at `now` (and whether its move has ended).
ChannelValues channelAt(const Channel& c, double now) {
    const double p = c.animation.progress(now - c.start);
    ChannelValues v;
    for (std::size_t i = 0; i < c.to.size(); ++i) v.push_back(i < c.from.size() ? lerp(c.from[i], c.to[i], p) : c.to[i]);
    return v;
}

}  // namespace

ChannelValues Element::animate(int id, const ChannelValues& target) {
    double now = graph.now();
    auto found = channels.find(id);
    if (found == channels.end()) {
        Channel c;
        c.from = c.to = target;
        channels.emplace(id, std::move(c));
        return target;
    }
    auto& c = found->second;
    auto current = [&] {
        if (!c.running) return c.to;
        ChannelValues v = channelAt(c, now);
        if (c.animation.finished(now - c.start)) c.running = false;
        return v;
    }();
    if (target == c.to) return current;
    if (transaction && transaction->animated()) {
        c.from = current;
        c.to = target;
        c.animation = *transaction->animation;
        c.start = now;
        c.running = true;
        graph.startedMoving(*this);
        return c.from;
    }
    c.from = c.to = target;
    c.running = false;
    return target;
}

ChannelValues Element::current(int id) const {
    auto found = channels.find(id);
    if (found == channels.end()) return {};
    const auto& c = found->second;
    if (!c.running) return c.to;
    return channelAt(c, graph.now());
}

double Element::current(int id, double fallback) const {
    auto v = current(id);
    return v.empty() ? fallback : v[0];
}

bool Element::animating() const {
    double now = graph.now();
    for (const auto& [id, c] : channels)
        if (c.running && !c.animation.finished(now - c.start)) return true;
    return false;
}

Element* Element::child() const {
    for (const auto& c : children)
        if (!c->isRemoving()) return c.get();
    return children.empty() ? nullptr : children.front().get();
}

std::optional<ViewID> explicitIDOf(const View& view) {
    const Node* node = view.node().get();
    while (auto* transition = dynamic_cast<const TransitionNode*>(node)) node = transition->children.front().node().get();
    if (auto* idNode = dynamic_cast<const IdNode*>(node)) return idNode->id;
    return std::nullopt;
}

namespace {

// The concrete type a node stands for: a component's own type, since every
// component shares one node type.
const std::type_info& concreteKind(const Node& node) {
    if (auto* component = dynamic_cast<const ComponentNode*>(&node)) {
        const auto& body = *component->component;
        return typeid(body);
    }
    return typeid(node);
}

}  // namespace

bool keepsIdentity(const Element& element, const View& view) {
    return concreteKind(*element.node) == concreteKind(*view.node()) && element.explicitID == explicitIDOf(view);
}

namespace {

void flatten(const std::vector<View>& views, std::vector<View>& out) {
    for (const auto& v : views) {
        if (auto* group = dynamic_cast<const GroupNode*>(v.node().get())) {
            flatten(group->children, out);
        } else {
            out.push_back(v);
        }
    }
}

struct ChildKey {
    bool hasID;
    ViewID id;
    std::size_t slot;
    auto operator<=>(const ChildKey&) const = default;
};

}  // namespace

namespace {

// The keys of the live children: an explicit id, or the structural slot
// (which counts only unidentified views).
std::map<ChildKey, Element*> childrenByKey(const std::vector<std::unique_ptr<Element>>& children) {
    std::map<ChildKey, Element*> keyed;
    std::size_t slot = 0;
    for (const auto& c : children) {
        if (c->isRemoving()) continue;
        keyed.emplace(c->explicitID ? ChildKey{true, *c->explicitID, 0} : ChildKey{false, {}, slot++}, c.get());
    }
    return keyed;
}

// The children as they stand, to tell afterwards whether a reconcile kept
// them all, in the same order.
std::vector<Element*> childPointers(const std::vector<std::unique_ptr<Element>>& children) {
    std::vector<Element*> out;
    out.reserve(children.size());
    for (const auto& c : children) out.push_back(c.get());
    return out;
}

bool sameChildren(const std::vector<Element*>& before, const std::vector<std::unique_ptr<Element>>& children) {
    return std::equal(before.begin(), before.end(), children.begin(), children.end(),
                      [](const Element* b, const std::unique_ptr<Element>& c) { return b == c.get(); });
}

// Brings a kept child up to its new view. It is drawn again; it is laid out
// again unless its new node lays out as the old one did in the environment
// it had (what changed below it marks its own layout on the way).
void updateKept(Element& child, const View& view, const Element& parent) {
    child.drawingChanged();
    const bool laysOutAsBefore = view.node()->laysOutAs(*child.node);
    const auto environment = child.env;
    child.node = view.node();
    child.graph.nodeChanged(child);
    child.env = parent.env;
    child.transaction = parent.transaction;
    child.node->update(child, child.graph);
    if (!laysOutAsBefore || child.env != environment) child.layoutChanged();
}

// A new child for `view`, which carries the explicit identity `id`.
std::unique_ptr<Element> makeChild(const View& view, Element& parent, std::optional<ViewID> id) {
    auto child = std::make_unique<Element>(view.node(), &parent, parent.graph);
    child->explicitID = std::move(id);
    child->transaction = parent.transaction;
    return child;
}

// Starts the insertion or removal transition of `e`: its channel moves from
// `from` to `to` (1: all the way out), under the transition's own animation
// when it has one, else the update's.
void startTransition(Element& e, const std::optional<Transaction>& transaction, double from, double to) {
    static const Transition fade = Transition::opacity();
    const Transition* t = e.transitionOf();
    e.activeTransition = std::make_shared<Transition>(t ? *t : fade);
    Transaction tx = transaction.value_or(Transaction{});
    if (e.activeTransition->ownAnimation()) tx.animation = e.activeTransition->ownAnimation();
    e.channels[channelTransition] = Channel{{from}, {to}, *tx.animation, e.graph.now(), true};
    e.graph.startedMoving(e);
}

// How far out an element's insertion still has it (0 when none is running),
// where its removal starts from.
double insertionRemaining(const Element& e) {
    auto f = e.channels.find(channelTransition);
    if (f == e.channels.end() || !f->second.running) return 0;
    double p = f->second.animation.progress(e.graph.now() - f->second.start);
    return lerp(f->second.from[0], f->second.to[0], p);
}

// Whether a removal starting now would draw nothing until it ends: its
// insertion has not yet moved it in at all, and its transition shows
// nothing fully away (a page switched to and away again in one instant).
bool unseenThroughRemoval(const Element& e) {
    if (insertionRemaining(e) < 1) return false;
    const Transition* t = e.transitionOf();
    return (t ? *t : Transition::opacity()).effect(1, false, e.frame.size()).opacity <= 0;
}

}  // namespace

void Element::reconcile(const std::vector<View>& declared) {
    drawingChanged();
    const std::vector<Element*> before = childPointers(children);
    std::vector<View> views;
    views.reserve(declared.size());
    flatten(declared, views);
    std::map<ChildKey, Element*> old = childrenByKey(children);

    const bool animated = transaction && transaction->animated() && !graph.mounting();
    // A transition with an animation of its own runs even when the change
    // that inserts or removes its view is not animated.
    auto transitions = [&](const Element& e) {
        if (e.isEmpty()) return false;
        const Transition* t = e.transitionOf();
        return animated || (t && t->ownAnimation() && !graph.mounting());
    };

    // Each view keeps the old child of its key when `keepsIdentity` allows,
    // else gets a new one (with its insertion transition once this element
    // has appeared).
    std::vector<std::unique_ptr<Element>> next;
    next.reserve(views.size() + children.size());
    std::size_t slot = 0;
    for (const auto& view : views) {
        auto id = explicitIDOf(view);
        ChildKey key = id ? ChildKey{true, *id, 0} : ChildKey{false, {}, slot++};
        auto f = old.empty() ? old.end() : old.find(key);
        if (f != old.end() && keepsIdentity(*f->second, view)) {
            Element* kept = f->second;
            old.erase(f);
            for (auto& c : children)
                if (c.get() == kept) next.push_back(std::move(c));
            updateKept(*kept, view, *this);
            continue;
        }
        auto child = makeChild(view, *this, std::move(id));
        const bool inserted = lifecycle == Lifecycle::shown && !child->isEmptyNode();
        auto* raw = child.get();
        next.push_back(std::move(child));
        raw->node->update(*raw, graph);
        if (inserted && transitions(*raw)) startTransition(*raw, transaction, 1, 0);
    }

    // What is left of the old children leaves: at once, or through its
    // removal transition, kept in place until that ends (and laid out no
    // more: a change of layout even where it keeps its place in the list).
    bool removalStarted = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto& c = children[i];
        if (!c) continue;
        const bool leaving =
            old.end() != std::find_if(old.begin(), old.end(), [&](auto& kv) { return kv.second == c.get(); });
        if (c->isRemoving() || (leaving && transitions(*c) && !unseenThroughRemoval(*c))) {
            if (!c->isRemoving()) {
                startTransition(*c, transaction, insertionRemaining(*c), 1);
                c->disappear();
                c->lifecycle = Lifecycle::removing;
                graph.startedRemoving(*c);
                removalStarted = true;
            }
            std::size_t at = std::min(i, next.size());
            next.insert(next.begin() + static_cast<long>(at), std::move(c));
        } else if (leaving) {
            c->disappear();
        }
    }
    children = std::move(next);
    // The same children in the same order lay out as before unless one of
    // them said otherwise; any other change of them is a change of layout.
    if (removalStarted || !sameChildren(before, children)) layoutChanged();
}

void Element::setChild(std::size_t index, const View& view) {
    drawingChanged();
    if (index < children.size() && keepsIdentity(*children[index], view)) {
        updateKept(*children[index], view, *this);
        return;
    }
    layoutChanged();
    auto child = makeChild(view, *this, explicitIDOf(view));
    auto* raw = child.get();
    if (index < children.size())
        children[index] = std::move(child);
    else
        children.push_back(std::move(child));
    raw->node->update(*raw, graph);
}

bool Element::isEmptyNode() const { return isEmpty(); }

const Transition* Element::transitionOf() const {
    for (const Element* e = this; e; e = e->child()) {
        if (auto* t = e->node->transition()) return t;
        if (!e->node->transparentToLayout() && !dynamic_cast<const ComponentNode*>(e->node.get())) break;
    }
    return nullptr;
}

void Element::disappear() {
    visit([](Element& e) {
        if (e.lifecycle != Lifecycle::shown) return true;
        if (auto* hook = dynamic_cast<const LifecycleNode*>(e.node.get()); hook && hook->onDisappear)
            e.graph.queueHook(hook->onDisappear);
        e.lifecycle = Lifecycle::fresh;
        return true;
    });
}

void Element::visit(const std::function<bool(Element&)>& visitor) {
    if (!visitor(*this)) return;
    for (auto& c : children)
        if (c) c->visit(visitor);
}

std::string Element::path() const {
    std::string out = parent ? parent->path() + "/" : "";
    const Node& shown = *node;
    out += typeid(shown).name();
    return out;
}

}  // namespace tarnhollow::platform::views
