#include "Platform/Views/ViewGraph.h"

#include <algorithm>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Accessibility.h"
#include "Platform/Views/Nodes.h"

namespace tarnhollow::platform::views {

namespace dispatch = platform::dispatch;

namespace {

// The root holds the mounted view as its one child.
struct RootNode final : PassThroughNode {
    using PassThroughNode::PassThroughNode;
    void placeChildren(Element& e) const override {
        auto* c = e.child();
        auto s = c->measure(ProposedSize::of(e.frame.size()));
        c->place({e.frame.midX() - s.width / 2, e.frame.midY() - s.height / 2, s.width, s.height});
    }
};

std::vector<Element*>& evaluationStack() {
    static std::vector<Element*> stack;
    return stack;
}

}  // namespace

namespace detail {

Element* currentElement() {
    auto& stack = evaluationStack();
    return stack.empty() ? nullptr : stack.back();
}

void noteWindowVisibleRead() {
    if (Element* element = currentElement()) element->readsWindowVisible = true;
}

std::shared_ptr<void>& stateSlot(Element* element) {
    if (element->nextSlot >= element->slots.size()) element->slots.resize(element->nextSlot + 1);
    return element->slots[element->nextSlot++];
}

}  // namespace detail

const EnvironmentValues& Component::environment() const { return *detail::currentElement()->env; }

ViewGraph::ViewGraph(View root, EnvironmentValues environment)
    : environment_(std::make_shared<EnvironmentValues>(std::move(environment))), measurer_(defaultTextMeasurer()) {
    root_ = std::make_unique<Element>(std::make_shared<RootNode>(std::move(root)), nullptr, *this);
    root_->env = environment_;
    root_->transaction = Transaction{};
    root_->node->update(*root_, *this);
}

ViewGraph::~ViewGraph() {
    *alive_ = false;
    root_.reset();
}

void ViewGraph::setRoot(View root) {
    forgetLayoutAnswers();
    root_->node = std::make_shared<RootNode>(std::move(root));
    nodeChanged(*root_);
    root_->transaction = pendingTransaction_;
    root_->node->update(*root_, *this);
    setNeedsLayout();
}

void ViewGraph::setEnvironment(EnvironmentValues environment) {
    environment_ = std::make_shared<EnvironmentValues>(std::move(environment));
    forgetLayoutAnswers();
    root_->env = environment_;
    // Everything may read the environment: evaluate the whole tree again.
    root_->node->update(*root_, *this);
    setNeedsLayout();
}

void ViewGraph::setWindowVisible(bool visible) {
    if (environment_->windowVisible.value() == visible) return;
    auto environment = std::make_shared<EnvironmentValues>(*environment_);
    environment->windowVisible = visible;
    environment_ = std::move(environment);
    // Nothing else of the environment changed: every element takes the
    // values its node makes from its parent's new ones, and only the bodies
    // that read the flag and now see another value run again. Layout,
    // drawing and accessibility read no such flag, so what they kept stands.
    rebaseEnvironment(*root_, environment_);
}

void ViewGraph::rebaseEnvironment(Element& element, std::shared_ptr<const EnvironmentValues> inherited) {
    const auto before = element.env;
    element.env = element.node->environmentBelow(element, std::move(inherited));
    if (element.env != before && dynamic_cast<const ComponentNode*>(element.node.get())) {
        const bool seesChange = before && before->windowVisible.value() != element.env->windowVisible.value();
        if (element.readsWindowVisible && seesChange) {
            invalidate(element);
        } else if (element.evaluatedEnvironment == before) {
            // Its body gives what it gave: it read nothing that changed.
            element.evaluatedEnvironment = element.env;
        }
    }
    for (auto& child : element.children) {
        if (child) rebaseEnvironment(*child, element.env);
    }
}

void ViewGraph::setSize(Size size) {
    if (size == size_) return;
    size_ = size;
    // A view's answers depend on what it is proposed, never on the window:
    // what the new size proposes anew is measured, every other answer kept
    // (a sheet that grows to hold its list measures its rows once, not again
    // for the window's new height). Whatever moves is placed again.
    const auto& t = currentTransaction();
    if (t.animated() || t.disablesAnimations) pendingTransaction_ = t;
    layoutNeeded_ = true;
    post();
}

double ViewGraph::now() const { return dispatch::nanosToSeconds(dispatch::RunLoop::main().now()); }

void ViewGraph::setHeld(bool held) {
    if (held == held_) return;
    // Changes made before the hold are taken in now: a window going out of
    // sight lets its views learn that (and stop their timers) first.
    if (updatePosted_) update();
    held_ = held;
    if (!held_ && updatePosted_) update();
}

void ViewGraph::post() {
    if (updatePosted_) return;
    updatePosted_ = true;
    if (held_) return;
    std::weak_ptr<bool> alive = alive_;
    dispatch::RunLoop::main().post([this, alive] {
        auto a = alive.lock();
        if (a && *a && updatePosted_) update();
    });
}

void ViewGraph::invalidate(Element& element) {
    // The body runs again in the update; what its new result changes (the
    // drawing only, or the layout too) is marked as it is reconciled.
    const auto& t = currentTransaction();
    if (t.animated() || t.disablesAnimations) pendingTransaction_ = t;
    if (dynamic_cast<const ComponentNode*>(element.node.get())) {
        if (!element.dirty) {
            element.dirty = true;
            dirty_.insert(&element);
        }
    } else {
        element.layoutChanged();
        layoutNeeded_ = true;
    }
    post();
}

void ViewGraph::setNeedsLayout() {
    forgetLayoutAnswers();
    const auto& t = currentTransaction();
    if (t.animated() || t.disablesAnimations) pendingTransaction_ = t;
    layoutNeeded_ = true;
    post();
}

void ViewGraph::scrolled(Element& scroller) {
    // A scroll view is placed again in every pass (it places beyond its
    // frame); marking it alone makes the pass run and its indicator draw
    // again.
    invalidate(scroller);
}

void ViewGraph::evaluate(Element& e) {
    const auto& component = e.as<ComponentNode>().component;
    auto& comp = *component;
    e.evaluatedComponent = component;
    e.evaluatedEnvironment = e.env;
    if (!e.tracker) {
        auto* el = &e;
        e.tracker = std::make_unique<foundation::ObservationTracker>([el] { el->graph.invalidate(*el); });
    }
    e.nextSlot = 0;
    e.readsWindowVisible = false;
    evaluationStack().push_back(&e);
    View body = e.tracker->track([&] { return comp.body(); });
    evaluationStack().pop_back();
    ++evaluations_;
    e.dirty = false;
    dirty_.erase(&e);
    e.reconcileOne(body);
}

void ViewGraph::forget(Element& element) {
    if (onForget) onForget(element);
    dirty_.erase(&element);
    moving_.erase(&element);
    std::erase(settled_, &element);
    removing_.erase(&element);
    std::erase(lazy_, &element);
    std::erase(presentations_, &element);
    focusBound_.erase(&element);
    for (auto& [key, m] : matched_)
        if (m.owner == &element) m.owner = nullptr;
}

void ViewGraph::update() {
    if (updating_) return;
    updating_ = true;
    updatePosted_ = false;
    ++updateCount_;
    updateTransaction_ = pendingTransaction_;
    pendingTransaction_ = {};
    root_->transaction = updateTransaction_;
    while (!dirty_.empty()) {
        auto next =
            std::min_element(dirty_.begin(), dirty_.end(), [](Element* a, Element* b) { return a->depth < b->depth; });
        Element* e = *next;
        dirty_.erase(next);
        if (!e->dirty) continue;
        e->transaction = updateTransaction_;
        evaluate(*e);
    }
    // A pass with nothing marked since the last one would place everything
    // where it stands: it is skipped (marks made while a pass placed fall
    // after it, so the pass after it runs).
    if (layoutNeeded_ || root_->changedPass > layoutPass_) layout();
    mounting_ = false;
    collectRemoved();
    auto hooks = std::move(hooks_);
    hooks_.clear();
    for (auto& hook : hooks) hook();
    updating_ = false;
    if (onUpdated) onUpdated();
}

void ViewGraph::layout() {
    layoutNeeded_ = false;
    ++layoutPass_;
    spaces_.clear();
    spaces_["global"] = {0, 0, size_.width, size_.height};
    presentations_.clear();
    root_->measure(ProposedSize::of(size_));
    root_->place({0, 0, size_.width, size_.height});
    // Appearance: every shown element that was not shown before. A subtree
    // whose placement stood holds none (a new element is a change).
    root_->visit([this](Element& e) {
        if (e.isRemoving() || e.inactive || e.keptPlacementPass == layoutPass_) return false;
        if (e.lifecycle == Lifecycle::fresh) {
            e.lifecycle = Lifecycle::shown;
            if (auto* hook = dynamic_cast<const LifecycleNode*>(e.node.get()); hook && hook->onAppear) {
                queueHook(hook->onAppear);
                unpaintedAppearances_ = true;
            }
        }
        return true;
    });
}

Rect ViewGraph::spaceFrame(const std::string& name) const {
    auto found = spaces_.find(name);
    return found == spaces_.end() ? Rect{} : found->second;
}

bool ViewGraph::animating() {
    // Elements whose moves all ended leave the index (a new move puts them
    // back); the next paint draws them where they came to rest.
    for (auto it = moving_.begin(); it != moving_.end();) {
        if ((*it)->animating()) return true;
        settled_.push_back(*it);
        it = moving_.erase(it);
    }
    return false;
}

std::uint64_t ViewGraph::beginPaint() {
    // Accessibility reads frames: of the moves, only those of a frame
    // change what it shows (an element that came to rest counts as one).
    for (Element* e : moving_) {
        auto frame = e->channels.find(channelFrame);
        e->drawingChanged(frame != e->channels.end() && frame->second.running);
    }
    for (Element* e : settled_) e->drawingChanged();
    settled_.clear();
    return ++paints_;
}

void ViewGraph::collectRemoved() {
    if (removing_.empty()) return;
    const double t = now();
    std::vector<Element*> done;
    for (Element* e : removing_) {
        auto f = e->channels.find(channelTransition);
        if (f == e->channels.end() || !f->second.running || f->second.animation.finished(t - f->second.start))
            done.push_back(e);
    }
    // Outermost first: dropping a view drops the removed views inside it,
    // which leave the index as they go.
    std::sort(done.begin(), done.end(), [](Element* a, Element* b) { return a->depth < b->depth; });
    for (Element* e : done) {
        if (!removing_.contains(e)) continue;
        e->parent->layoutChanged();
        std::erase_if(e->parent->children, [e](const std::unique_ptr<Element>& c) { return c.get() == e; });
    }
}

Element* ViewGraph::findByIdentifier(const std::string& identifier) {
    Element* found = nullptr;
    root_->visit([&](Element& e) {
        if (found || e.isRemoving() || e.inactive) return false;
        if (auto* a = dynamic_cast<const AccessibilityModifierNode*>(e.node.get());
            a && a->facts.identifier && *a->facts.identifier == identifier)
            found = &e;
        return !found;
    });
    return found;
}

}  // namespace tarnhollow::platform::views
