// The live tree of one mounted view: re-evaluation of invalidated
// components once per main-loop turn, layout, animation time, hooks.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/Views/Node.h"

namespace tarnhollow::platform::views {

class ViewGraph {
public:
    explicit ViewGraph(View root, EnvironmentValues environment = {});
    ~ViewGraph();
    ViewGraph(const ViewGraph&) = delete;
    ViewGraph& operator=(const ViewGraph&) = delete;

    void setRoot(View root);
    void setEnvironment(EnvironmentValues environment);
    const EnvironmentValues& environment() const { return *environment_; }
    // Changes only `windowVisible` of the environment: the bodies that read
    // it run again in the next update, and nothing else is evaluated, laid
    // out or drawn again (setEnvironment does all of that).
    void setWindowVisible(bool visible);
    // A new size lays out again; the answers kept for proposals it does not
    // change stand.
    void setSize(Size size);
    Size size() const { return size_; }
    void setMeasurer(std::shared_ptr<TextMeasurer> measurer) {
        measurer_ = std::move(measurer);
        forgetLayoutAnswers();
        layoutNeeded_ = true;
    }
    TextMeasurer& measurer() { return *measurer_; }

    // Re-evaluates what was invalidated, lays out (unless nothing was
    // marked for layout since the last pass: a change only to what views
    // draw places nothing) and runs the hooks the update queued. Runs by
    // itself on the next main-loop turn after a change; tests and hosts may
    // call it directly.
    void update();
    bool needsUpdate() const { return updatePosted_ || layoutNeeded_; }
    // Held, a change still marks what it changes but runs no update by
    // itself: the views of a window nobody can bring up (ordered out) do no
    // work while the values they read move on. Whoever needs them as they
    // are now (a measure, a paint) updates them; let go, the update the
    // changes asked for runs at once.
    void setHeld(bool held);
    bool held() const { return held_; }
    // Whether a view has appeared (and run its appearance hook) since the
    // last paint, and forgets it: what a hook changes must then start from
    // what the view was first drawn as (ViewHost::render).
    bool takeUnpaintedAppearances() { return std::exchange(unpaintedAppearances_, false); }
    // Called after every update (hosts repaint).
    std::function<void()> onUpdated;
    // Called as an element leaves the tree for good.
    std::function<void(Element&)> onForget;
    // How many component bodies ran, and how many elements layout placed
    // (not counting those whose placement stood), for tests and benchmarks.
    std::uint64_t evaluations() const { return evaluations_; }
    std::uint64_t placements() const { return placements_; }

    Element& root() { return *root_; }
    // The element with this accessibility identifier, searched in drawing order.
    Element* findByIdentifier(const std::string& identifier);

    // Seconds on the main loop's clock.
    double now() const;
    // True while any channel or transition still moves.
    bool animating();

    // --- drawing (hosts) ---
    // Starts a paint: every element that moved since the last one (or
    // stopped moving) is marked as changed for it; returns its number.
    std::uint64_t beginPaint();
    // How many paints began; an element's drawing kept from paint `n`
    // stands while nothing marked it after `n` (Element::drawingChanged)
    // and `n` is not before `drewAllAfter()`.
    std::uint64_t paints() const { return paints_; }
    std::uint64_t drewAllAfter() const { return drewAllAfter_; }
    // Counts the changes the accessibility tree may show (hosts publish it
    // again only after one).
    std::uint64_t accessibilityChanges() const { return accessibilityChanges_; }
    void accessibilityChanged() { ++accessibilityChanges_; }
    // Drops the removed views whose transitions ended.
    void collectRemoved();

    // --- for nodes ---
    void invalidate(Element& element);
    void setNeedsLayout();
    // A scroll view's offset changed: it is placed and drawn again, and what
    // it holds moves with it; every other answer and drawing still stands.
    void scrolled(Element& scroller);
    void evaluate(Element& element);  // runs a component's body
    void queueHook(std::function<void()> hook) { hooks_.push_back(std::move(hook)); }
    std::uint64_t layoutPass() const { return layoutPass_; }
    void countPlacement() { ++placements_; }
    // The pass (plus one) in or after which the whole tree was last asked to
    // lay out again: no answer kept from before it stands (Element::measure).
    std::uint64_t laidOutAllAfter() const { return laidOutAllAfter_; }
    std::uint64_t updateCount() const { return updateCount_; }
    // The transaction that carries this update's changes at the root.
    const Transaction& updateTransaction() const { return updateTransaction_; }
    bool mounting() const { return mounting_; }
    void forget(Element& element);
    // Told when an element takes a node: keeps the index of the elements
    // whose focus follows a binding.
    void nodeChanged(Element& element) {
        if (element.node && element.node->bindsFocus()) {
            focusBound_.insert(&element);
        } else {
            focusBound_.erase(&element);
        }
    }
    const std::unordered_set<Element*>& focusBound() const { return focusBound_; }
    // Told when a channel of `element` starts to move, and when `element`
    // starts its removal: the checks for motion and for finished removals
    // look at these elements only, not at the whole tree, every frame.
    void startedMoving(Element& element) { moving_.insert(&element); }
    void startedRemoving(Element& element) { removing_.insert(&element); }
    Point spaceOrigin(const std::string& name) const { return spaceFrame(name).origin(); }
    // The named coordinate space's frame in global points, as laid out in
    // this pass (the whole tree's for "global"; empty when none is named so).
    Rect spaceFrame(const std::string& name) const;
    void setSpaceFrame(const std::string& name, Rect frame) { spaces_[name] = frame; }
    // Matched geometry: the last frame a (namespace, id) pair was drawn at.
    struct Matched {
        Element* owner = nullptr;
        Rect frame;
        bool known = false;
    };
    std::map<std::string, Matched>& matched() { return matched_; }
    // The rectangle a lazy container may show (global), set by scroll views.
    std::optional<Rect> visibleRect;
    std::vector<Element*>& lazyContainers() { return lazy_; }
    // The popovers and menus shown now, the topmost last (set by layout).
    std::vector<Element*>& presentations() { return presentations_; }

private:
    void post();
    void layout();
    void rebaseEnvironment(Element& element, std::shared_ptr<const EnvironmentValues> inherited);

    std::shared_ptr<const EnvironmentValues> environment_;
    std::shared_ptr<TextMeasurer> measurer_;
    std::unique_ptr<Element> root_;
    Size size_{};
    std::set<Element*> dirty_;
    std::vector<std::function<void()>> hooks_;
    std::map<std::string, Rect> spaces_;
    std::map<std::string, Matched> matched_;
    std::vector<Element*> lazy_;
    std::vector<Element*> presentations_;
    std::unordered_set<Element*> moving_;    // may have a running channel
    std::unordered_set<Element*> removing_;  // removing, until dropped
    std::vector<Element*> settled_;          // stopped moving since the last paint
    Transaction updateTransaction_;
    Transaction pendingTransaction_;
    std::uint64_t evaluations_ = 0;
    std::uint64_t placements_ = 0;
    std::uint64_t layoutPass_ = 0;
    std::uint64_t laidOutAllAfter_ = 0;
    std::uint64_t paints_ = 0;
    std::uint64_t drewAllAfter_ = 0;
    std::uint64_t accessibilityChanges_ = 0;
    // No layout answer, placement or drawing kept until now stands in the
    // next pass and paint.
    void forgetLayoutAnswers() {
        laidOutAllAfter_ = layoutPass_ + 1;
        drewAllAfter_ = paints_ + 1;
        ++accessibilityChanges_;
    }
    std::uint64_t updateCount_ = 0;
    bool updatePosted_ = false;
    bool held_ = false;
    bool layoutNeeded_ = true;
    bool mounting_ = true;
    bool unpaintedAppearances_ = false;
    std::unordered_set<Element*> focusBound_;
    bool updating_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarnhollow::platform::views
