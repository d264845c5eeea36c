// The retained tree behind views: nodes (what a view says) and elements (the
// lasting things they describe, with state, layout, animation and input
// state). Own containers and custom layouts extend these; product views
// never need to.
//
// Writing a node. A node is immutable and shared: everything that lasts
// between updates lives on its element. Each update hands the element the
// node of the new view (`keepsIdentity` decides whether the element stays),
// then calls `update`, and later layout (`sizeThatFits`, `placeChildren`)
// and drawing (`paint`, `draw`) as needed.
// - `update` brings the element up to the node and nothing more: it changes
//   `element.env` (through `environmentBelow`: a fresh copy, never the
//   parent's in place) when the node sets part of the environment, records
//   what it compares across updates
//   in `element.memo`, and reconciles its children (the default reconciles
//   `declaredChildren()`). It never measures or places, and never runs a
//   caller's closure: hooks go through `graph.queueHook` and run after the
//   update.
// - Layout may ask `sizeThatFits` many times for one pass (the element caches
//   answers per proposal); `placeChildren` places every live child once.
//   The answers (and guides) outlive the pass while nothing of the element's
//   subtree changes, so `sizeThatFits` and `guide` read only the node, the
//   element's environment and children, and the proposal. A node whose
//   layout also reads state it changes outside `update` (an event handler's
//   scroll offset, say) calls `element.layoutChanged()`, `graph.scrolled()`
//   or (dropping every kept answer) `graph.setNeedsLayout()` on a change.
// - `laysOutAs` says whether the node lays out exactly as the one its
//   element had before: then an element given it only draws again, and
//   nothing around it is measured or placed (a node whose layout reads
//   anything beyond its own fields, children and environment says no).
// - `memo` is the node's own bookkeeping on its element between updates (the
//   last value an `onChange` or an `animation(_, value)` saw, a preference's
//   last reduced value). It starts empty on a new element, so a new identity
//   forgets it with the rest of the element's state.
// - Animation channels belong to the element and are driven by its node:
//   `element.animate(id, target)` returns the value to use now and starts a
//   move when the target changes under an animated transaction. The built-in
//   numbers are in `ChannelID`; `channelFrame` is the element's own (set by
//   `place`) and `channelTransition` the reconciler's. An element has one
//   node, so a node numbers its own channels from `channelCustom` up
//   (`channelCustom + 0`, `+ 1` …) without meeting anyone else's.
//
// Adding a modifier. Declare it once on `ViewModifiers` (View.h) so views,
// texts, images and components all have it; implement it by wrapping
// `asView()` in a node: a `PassThroughNode` when it changes nothing of
// layout, else a `ModifierNode` with its own `sizeThatFits`/`placeChildren`.
// It must wrap whatever its arguments (a neutral value included), so that a
// view whose modifier's value changes keeps its identity (see View.h).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/DisplayList.h"
#include "Platform/Views/SmallVector.h"
#include "Platform/Views/View.h"

namespace tarnhollow::platform::views {

class ViewGraph;
class Painter;
struct AccessibilityNode;

// Alignment guides a layout can ask a child for.
enum class Guide { leading, hcenter, trailing, top, vcenter, bottom, firstBaseline, lastBaseline };
Guide guideOf(HorizontalAlignment a);
Guide guideOf(VerticalAlignment a);
// The value a guide takes when no view says otherwise.
double defaultGuide(Guide guide, Size size);

struct Node {
    virtual ~Node() = default;

    // The children the view declares (containers and modifiers).
    virtual const std::vector<View>* declaredChildren() const { return nullptr; }
    // Brings `element` up to this node: reconciles children, runs hooks.
    virtual void update(Element& element, ViewGraph& graph) const;
    // The size this view takes for a proposal (children may be asked many times).
    virtual Size sizeThatFits(Element& element, ProposedSize proposal) const;
    // Places the children inside `element.frame` (already set).
    virtual void placeChildren(Element& element) const;
    // An explicit value for `guide` at `size`, when this view has one.
    virtual std::optional<double> guide(Element& element, Guide guide, Size size) const;
    // Draws the element's own content (children are drawn by `paint`).
    virtual void draw(Element& element, Painter& painter) const;
    // Draws the element: by default its content, then its children.
    virtual void paint(Element& element, Painter& painter) const;

    // Whether the element's own drawing takes pointer hits.
    virtual bool hitsOwnContent(const Element&, Point) const { return false; }
    // Modifiers that change nothing of layout pass their child's traits on.
    virtual bool transparentToLayout() const { return false; }
    virtual bool isSpacer() const { return false; }
    virtual bool isEmpty() const { return false; }
    // Scroll views: hits outside their bounds miss, and wheels move them.
    virtual bool isScrollContainer() const { return false; }
    // Whether placing this view does more than place its children by its
    // frame: it records something every pass needs (a coordinate space, a
    // presentation, matched geometry), reads what lies outside its subtree
    // (a geometry reader's spaces, a scroll view's reveal) or builds its
    // children as it places them (lazy rows). Such a view, and every view
    // around it, is placed in every layout pass.
    virtual bool placesBeyondFrame() const { return false; }
    virtual void scrollBy(Element&, Point) const {}
    virtual double layoutPriority() const { return 0; }
    // The transition a view asks for when inserted or removed.
    virtual const Transition* transition() const { return nullptr; }
    // Whether the view's keyboard focus follows a binding (the graph keeps
    // such elements in an index, so the focus is synced without a walk).
    virtual bool bindsFocus() const { return false; }
    // Adds accessibility facts of this node to `node` (see Accessibility.h).
    virtual void describe(const Element&, AccessibilityNode&) const {}
    // Whether this node lays out exactly as `previous`, the node its element
    // had until now (of the same kind: `keepsIdentity`), did: with the same
    // children and environment, every layout answer (`sizeThatFits`,
    // `guide`, `placeChildren`, `layoutPriority`, `placesBeyondFrame`, spacer
    // and empty) is the same, and none of them reads anything outside the
    // element and its subtree. An element whose new node says so keeps its
    // layout: a change only to what it draws (a canvas's drawing, a shape's
    // colour) measures and places nothing. When unsure, a node says no.
    virtual bool laysOutAs(const Node&) const { return false; }
    // The environment the element gives its children when it inherits
    // `inherited`: that one itself unless the node sets part of it. The
    // derivation is pure (the same inherited environment and node give
    // equal values), so the graph can hand a subtree a new inherited
    // environment without running its update (ViewGraph::setWindowVisible).
    virtual std::shared_ptr<const EnvironmentValues> environmentBelow(
        Element&, std::shared_ptr<const EnvironmentValues> inherited) const {
        return inherited;
    }
};

// `previous` as a node of kind `N`, for `laysOutAs`.
template <class N>
const N* previousAs(const Node& previous) {
    return dynamic_cast<const N*>(&previous);
}

// A node with one child, for modifiers.
struct ModifierNode : Node {
    explicit ModifierNode(View child) : children{std::move(child)} {}
    const std::vector<View>* declaredChildren() const override { return &children; }
    std::vector<View> children;
};

// A modifier that changes nothing of layout (identity, environment, hooks,
// accessibility, drawing effects).
struct PassThroughNode : ModifierNode {
    using ModifierNode::ModifierNode;
    bool transparentToLayout() const override { return true; }
};

// The numbers of one channel: a frame's or a colour's four held in place.
using ChannelValues = SmallVector<double, 4>;

// One animatable channel of an element: a vector of numbers interpolated
// from where it stood to its target.
struct Channel {
    ChannelValues from, to;
    Animation animation;
    double start = 0;
    bool running = false;
};

// A transaction an animation modifier gives its subtree in one update.
struct TransactionOverride {
    std::uint64_t update = 0;
    Transaction transaction;
};

// An element's life: made `fresh` by its parent's reconcile, `shown` once a
// layout has placed it (its `onAppear` hooks run then), and `removing` when
// its view left while a removal transition still draws it (its
// `onDisappear` hooks ran as it left); then it is dropped. A subtree that
// disappears goes back to `fresh`, so it would appear again.
enum class Lifecycle : std::uint8_t { fresh, shown, removing };

class Element {
public:
    Element(std::shared_ptr<const Node> node, Element* parent, ViewGraph& graph);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    std::shared_ptr<const Node> node;
    Element* parent;
    ViewGraph& graph;
    // Told apart from every other element this process made: the kept
    // layers it draws carry it (DrawOp::owner) from frame to frame.
    const std::uint64_t serial;
    std::vector<std::unique_ptr<Element>> children;
    std::optional<ViewID> explicitID;
    std::shared_ptr<const EnvironmentValues> env;
    int depth = 0;

    // Component bodies.
    std::vector<std::shared_ptr<void>> slots;
    std::size_t nextSlot = 0;
    std::unique_ptr<foundation::ObservationTracker> tracker;
    bool dirty = false;  // queued for evaluation in the next update
    // Whether the body, when it last ran, read `windowVisible`: only such a
    // body runs again when its window is ordered in or out.
    bool readsWindowVisible = false;
    // What the body last ran with: the component and its environment.
    std::shared_ptr<const Component> evaluatedComponent;
    std::shared_ptr<const EnvironmentValues> evaluatedEnvironment;
    std::any memo;       // a node's own bookkeeping (last onChange value …)
    std::optional<TransactionOverride> transactionOverride;

    // Layout: the frame in global coordinates, set by the parent's placing.
    Rect frame;
    Rect presentedFrame;  // where it is drawn (animated)
    // Answers to `measure` and `guideValue`, kept from the pass
    // `answersSince` on for as long as nothing in this subtree changes: a
    // layout after a change elsewhere takes this subtree's sizes from them
    // instead of measuring it again. `layoutPass`: the pass they were last
    // checked in.
    std::uint64_t layoutPass = 0;
    std::uint64_t answersSince = 0;
    struct SizeAnswer {
        ProposedSize proposal;
        Size size;
    };
    SmallVector<SizeAnswer, 4> sizeCache;
    struct GuideAnswer {
        Guide guide;
        Size size;
        double value;
    };
    SmallVector<GuideAnswer, 4> guideCache;
    // The layout pass (plus one) in which, or after which, this element or
    // one of its descendants last changed (see `layoutChanged`).
    std::uint64_t changedPass = 0;
    // The keys of the preference values this subtree publishes (perhaps a
    // few more), known since the pass `preferenceKeysSince`: a handler's
    // search skips the subtrees that publish none of its key.
    std::vector<std::type_index> preferenceKeys;
    std::uint64_t preferenceKeysSince = 0;
    // The search (`collectPreferences`) that last worked them out: nothing
    // changes while one runs, so they stand until it ends even where a
    // change made earlier in the pass keeps them from standing by pass.
    std::uint64_t preferenceKeysSearch = 0;
    // The pass whose `place` last placed this element and its subtree. A
    // later pass that hands it the same frame while nothing in its subtree
    // changed keeps that placement (and counts it in `keptPlacementPass`);
    // see `place`.
    std::uint64_t placedPass = 0;
    std::uint64_t keptPlacementPass = 0;
    // Whether a view of this subtree places beyond its frame
    // (`Node::placesBeyondFrame`), known since the pass `beyondFrameSince`.
    bool placesBeyondFrame = false;
    std::uint64_t beyondFrameSince = 0;

    // Drawing. `drawChange`: the paint (plus one, ViewGraph::paints) in or
    // after which this element or one of its descendants last changed what
    // it draws or where (see `drawingChanged`); `drawChangeUnheard`: that
    // the change lay inside a view hidden from accessibility, so the
    // accessibility tree cannot have changed with it. `drawn`: where its
    // operations lie in the display list of the frame that drew it last, so
    // that a frame it did not change in takes them from there instead of
    // painting it again (Painter).
    std::uint64_t drawChange = 0;
    bool drawChangeUnheard = false;
    struct Drawn {
        std::uint64_t list = 0;   // the list's serial (DisplayList::serial); 0: none
        std::uint64_t paint = 0;  // the paint that drew them
        std::size_t begin = 0, end = 0;
        Transform transform;  // the enclosing layers' transform they were drawn under
        Rect presented;       // the presented frame they were drawn at
        // The list and place where the element was last drawn afresh: the
        // records its descendants made then are found from here while the
        // element's operations move on unchanged from list to list.
        std::uint64_t origin = 0;
        std::size_t originBegin = 0;
    };
    Drawn drawn;
    std::optional<Transaction> transaction;  // governs changes in this update
    std::map<int, Channel> channels;

    // Where the element stands in its life (see `Lifecycle`).
    Lifecycle lifecycle = Lifecycle::fresh;
    bool isRemoving() const { return lifecycle == Lifecycle::removing; }
    // Kept in the tree to be measured only in this layout (an alternative a
    // view that fits did not choose): not drawn, hit, described or appeared.
    // Its parent's layout sets it on every pass; it is not a stage of life.
    bool inactive = false;
    // The insertion or removal transition being drawn, if any.
    std::shared_ptr<const Transition> activeTransition;

    // Input state.
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    Point scrollOffset;

    // Layout entry points.
    Size measure(ProposedSize proposal);
    // Tells layout that what this element lays out may have changed (its
    // node, environment, children or own state): its answers and its
    // ancestors' are measured again in the next pass. Reconciling does it;
    // a node whose layout reads state it changes outside an update calls it
    // (or the graph's `invalidate`/`setNeedsLayout`).
    void layoutChanged();
    // Tells drawing that what this element draws (or where) may have
    // changed: it and its ancestors are painted again in the next frame, and
    // hosts publish accessibility again unless it lies in a hidden view or
    // the change is one accessibility cannot see (`seen` false: a colour or
    // an opacity moving). `layoutChanged` and a new frame do it; a node
    // whose drawing reads state changed outside an update calls it.
    void drawingChanged(bool seen = true);
    // Places the element at `frame` (global) and lays out its children,
    // unless it stands there already with nothing in its subtree changed
    // since it was placed last: then that placement stands as it is.
    void place(Rect frame);
    // Whether this subtree holds a view that places beyond its frame.
    bool subtreePlacesBeyondFrame();
    double guideValue(Guide guide, Size size);
    bool isSpacer() const;
    bool isEmpty() const;
    double layoutPriority() const;
    // The child a single-child node lays out: the live one, when a view
    // swapped out under a new identity still fades out beside it.
    Element* child() const;

    // The presented value of channel `id` moving toward `target` under this
    // element's transaction.
    ChannelValues animate(int id, const ChannelValues& target);
    double animate(int id, double target) { return animate(id, ChannelValues{target})[0]; }
    bool animating() const;

    // Replaces the children with elements for `views`, keeping those whose
    // identity matches.
    void reconcile(const std::vector<View>& views);
    // Puts `view` at child `index` (creating it, or updating the one there).
    void setChild(std::size_t index, const View& view);
    // One child for `view`.
    void reconcileOne(const View& view) { reconcile(std::vector<View>{view}); }

    template <class N>
    const N& as() const {
        return static_cast<const N&>(*node);
    }
    // The first ancestor (or self) whose node is an N.
    template <class N>
    Element* find() {
        for (Element* e = this; e; e = e->parent)
            if (dynamic_cast<const N*>(e->node.get())) return e;
        return nullptr;
    }
    // Visits this element and every live descendant in drawing order.
    void visit(const std::function<bool(Element&)>& visitor);
    // The value of channel `id` now (its target when not moving).
    ChannelValues current(int id) const;
    double current(int id, double fallback) const;
    bool isEmptyNode() const;
    const Transition* transitionOf() const;
    // Runs disappearance hooks of this subtree.
    void disappear();
    std::string path() const;  // for messages
};

// The explicit identity `view` carries (its outermost `.id(...)`, looking
// through the transitions put on it, so that `.id(key).transition(t)` swaps
// the whole view with its transition), if any.
std::optional<ViewID> explicitIDOf(const View& view);
// The one rule for keeping an element when its parent updates: an element
// lives on as `view` (keeping its state, its animations and its place in
// the input and accessibility trees) only when both are the same concrete
// kind of node (for components, the same component type) and carry the same
// explicit id. Every place that matches an element to a view asks this.
bool keepsIdentity(const Element& element, const View& view);

// Channel numbers used by the built-in nodes.
enum ChannelID : int {
    channelFrame = 1,
    channelTransition,
    channelOpacity,
    channelOffset,
    channelScale,
    channelRotation,
    channelBrightness,
    channelSaturation,
    channelBlur,
    channelShadow,
    channelFill,
    channelStroke,
    channelTrim,
    channelText,
    channelCustom = 100,
};

}  // namespace tarnhollow::platform::views
