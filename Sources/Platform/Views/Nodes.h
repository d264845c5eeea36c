// The built-in nodes: containers, layout modifiers, hooks.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/Node.h"

namespace tarnhollow::platform::views {

struct EmptyNode final : Node {
    bool isEmpty() const override { return true; }
    Size sizeThatFits(Element&, ProposedSize) const override { return {}; }
    bool laysOutAs(const Node&) const override { return true; }
};

struct GroupNode final : Node {
    explicit GroupNode(std::vector<View> c) : children(std::move(c)) {}
    const std::vector<View>* declaredChildren() const override { return &children; }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
    std::vector<View> children;
};

struct IdNode final : PassThroughNode {
    IdNode(View child, ViewID i) : PassThroughNode(std::move(child)), id(std::move(i)) {}
    ViewID id;
    bool laysOutAs(const Node&) const override { return true; }
};

struct ComponentNode final : Node {
    explicit ComponentNode(std::shared_ptr<const Component> c) : component(std::move(c)) {}
    void update(Element& e, ViewGraph& g) const override;
    bool transparentToLayout() const override { return true; }
    // Its layout is its body's, which marks its own changes.
    bool laysOutAs(const Node&) const override { return true; }
    std::shared_ptr<const Component> component;
};

struct StackNode final : Node {
    Axis axis = Axis::vertical;
    Alignment alignment;
    std::optional<double> spacing;
    bool layered = false;  // a ZStack
    std::vector<View> children;
    const std::vector<View>* declaredChildren() const override { return &children; }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
    std::optional<double> guide(Element& e, Guide g, Size size) const override;
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<StackNode>(previous);
        return p && p->axis == axis && p->alignment == alignment && p->spacing == spacing && p->layered == layered;
    }
    // Each shown child's frame relative to the stack at `size` (a stack of
    // a few children holds them in place: arranging is done for every size
    // a stack is asked for).
    using Arrangement = SmallVector<std::pair<Element*, Rect>, 8>;
    Arrangement arrange(Element& e, ProposedSize p, Size* total) const;
};

struct SpacerNode final : Node {
    std::optional<double> minLength;
    bool isSpacer() const override { return true; }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
};

// What a text showed before its content changed, while the change animates.
struct TextChange {
    std::vector<TextRun> shown;     // the content now
    std::vector<TextRun> previous;  // fading out
    bool up = true;                 // numeric roll: counting up moves upward
};

struct TextNode final : Node {
    std::vector<TextRun> runs;
    void update(Element& e, ViewGraph& g) const override;
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    std::optional<double> guide(Element& e, Guide g, Size size) const override;
    void draw(Element& e, Painter& painter) const override;
    bool hitsOwnContent(const Element&, Point) const override { return true; }
    void describe(const Element&, AccessibilityNode&) const override;
    // The same runs but for their colours measure alike.
    bool laysOutAs(const Node& previous) const override;
    TextRequest request(const Element& e, std::optional<double> width) const;
};

struct PaddingNode final : ModifierNode {
    PaddingNode(View c, EdgeInsets i) : ModifierNode(std::move(c)), insets(i) {}
    EdgeInsets insets;
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<PaddingNode>(previous);
        return p && p->insets == insets;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
    std::optional<double> guide(Element& e, Guide g, Size size) const override;
};

struct FrameNode final : ModifierNode {
    FrameNode(View c, FrameOptions o) : ModifierNode(std::move(c)), options(o) {}
    FrameOptions options;
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<FrameNode>(previous);
        return p && p->options == options;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
    std::optional<double> guide(Element& e, Guide g, Size size) const override;
    ProposedSize childProposal(ProposedSize p) const;
    Rect childFrame(Element& e, Size size) const;
};

struct FixedSizeNode final : ModifierNode {
    FixedSizeNode(View c, bool h, bool v) : ModifierNode(std::move(c)), horizontal(h), vertical(v) {}
    bool horizontal, vertical;
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<FixedSizeNode>(previous);
        return p && p->horizontal == horizontal && p->vertical == vertical;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
    std::optional<double> guide(Element& e, Guide g, Size size) const override;
};

struct PriorityNode final : PassThroughNode {
    PriorityNode(View c, double p) : PassThroughNode(std::move(c)), priority(p) {}
    double priority;
    double layoutPriority() const override { return priority; }
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<PriorityNode>(previous);
        return p && p->priority == priority;
    }
};

struct AspectRatioNode final : ModifierNode {
    AspectRatioNode(View c, double r, bool f) : ModifierNode(std::move(c)), ratio(r), fit(f) {}
    double ratio;
    bool fit;
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<AspectRatioNode>(previous);
        return p && p->ratio == ratio && p->fit == fit;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
};

// Offset and position move the drawing; offset keeps the layout.
struct OffsetNode final : PassThroughNode {
    OffsetNode(View c, Point o) : PassThroughNode(std::move(c)), offset(o) {}
    Point offset;
    void placeChildren(Element& e) const override;
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<OffsetNode>(previous);
        return p && p->offset == offset;
    }
};

struct PositionNode final : ModifierNode {
    PositionNode(View c, Point p) : ModifierNode(std::move(c)), point(p) {}
    Point point;
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<PositionNode>(previous);
        return p && p->point == point;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
};

// Overlay (secondary drawn above) and background (below); the primary
// child decides the size. children[0] is the primary.
// An overlay or a background: the primary view, which sizes the pair, and
// the layer laid over or under it. The element's children are kept in two
// runs, the primary's then the layer's, each holding the views swapped out
// of that place that still fade out before its live one, so that a view
// swapped under a new identity in either place is laid out, drawn and hit
// in that place's order while the old one fades.
struct LayerNode final : Node {
    LayerNode(View primary, View secondary, Alignment a, bool bg)
        : children{std::move(primary), std::move(secondary)}, alignment(a), background(bg) {}
    std::vector<View> children;
    Alignment alignment;
    bool background;
    bool laysOutAs(const Node& previous) const override {
        auto* p = previousAs<LayerNode>(previous);
        return p && p->alignment == alignment && p->background == background;
    }
    const std::vector<View>* declaredChildren() const override { return &children; }
    void update(Element& e, ViewGraph& graph) const override;
    // The live primary, and where the layer's run begins.
    static Element& primary(const Element& e);
    static std::size_t layerRunStart(const Element& e);
    // The children in the order they are drawn (the last on top).
    std::vector<Element*> drawingOrder(const Element& e) const;
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
    std::optional<double> guide(Element& e, Guide g, Size size) const override;
    void paint(Element& e, Painter& painter) const override;
};

struct AlignmentGuideNode final : PassThroughNode {
    AlignmentGuideNode(View c, Guide g, std::function<double(const ViewDimensions&)> v)
        : PassThroughNode(std::move(c)), which(g), value(std::move(v)) {}
    Guide which;
    std::function<double(const ViewDimensions&)> value;
    std::optional<double> guide(Element& e, Guide g, Size size) const override;
};

struct CoordinateSpaceNode final : PassThroughNode {
    CoordinateSpaceNode(View c, std::string n) : PassThroughNode(std::move(c)), name(std::move(n)) {}
    std::string name;
    void placeChildren(Element& e) const override;
    bool placesBeyondFrame() const override { return true; }
};

// Changes part of the environment for its subtree. With a compared `value`,
// the same change to the same environment hands the subtree the values it
// made last time, so the components below see an unchanged environment.
struct EnvironmentNode final : PassThroughNode {
    EnvironmentNode(View c, std::function<void(EnvironmentValues&)> f)
        : PassThroughNode(std::move(c)), change(std::move(f)) {}
    std::function<void(EnvironmentValues&)> change;
    std::any value;
    std::function<bool(const std::any&, const std::any&)> equal;
    void update(Element& e, ViewGraph& g) const override;
    std::shared_ptr<const EnvironmentValues> environmentBelow(
        Element& e, std::shared_ptr<const EnvironmentValues> inherited) const override;
    // What it changes reaches the layout as a new environment.
    bool laysOutAs(const Node&) const override { return true; }
};

struct GeometryReaderNode final : Node {
    std::function<View(const GeometryProxy&)> content;
    void update(Element&, ViewGraph&) const override {}
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
    bool placesBeyondFrame() const override { return true; }
};

struct LifecycleNode final : PassThroughNode {
    using PassThroughNode::PassThroughNode;
    std::function<void()> onAppear, onDisappear;
    void update(Element& e, ViewGraph& g) const override;
    bool laysOutAs(const Node&) const override { return true; }
};

// Runs its action when the compared value changes between evaluations.
struct ChangeNode final : PassThroughNode {
    using PassThroughNode::PassThroughNode;
    std::any value;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any&, const std::any&)> action;
    void update(Element& e, ViewGraph& g) const override;
    bool laysOutAs(const Node&) const override { return true; }
};

struct AnimationNode final : PassThroughNode {
    using PassThroughNode::PassThroughNode;
    Animation animation;
    std::any value;  // empty: applies to every change of the subtree
    std::function<bool(const std::any&, const std::any&)> equal;
    // The transaction it sets reaches its subtree as the subtree is
    // reconciled; layout places only what changed.
    void update(Element& e, ViewGraph& g) const override;
    bool laysOutAs(const Node&) const override { return true; }
};

struct TransactionNode final : PassThroughNode {
    using PassThroughNode::PassThroughNode;
    std::function<void(Transaction&)> change;
    void update(Element& e, ViewGraph& g) const override;
    bool laysOutAs(const Node&) const override { return true; }
};

struct TransitionNode final : PassThroughNode {
    TransitionNode(View c, Transition t) : PassThroughNode(std::move(c)), value(std::move(t)) {}
    Transition value;
    const Transition* transition() const override { return &value; }
    bool laysOutAs(const Node&) const override { return true; }
};

// Preferences: values published by a subtree, reduced in drawing order.
struct PreferenceValueNode final : PassThroughNode {
    using PassThroughNode::PassThroughNode;
    std::type_index key = typeid(void);
    std::function<std::any(const Element&)> value;  // from the element (anchors read its frame)
};

struct PreferenceHandlerNode final : PassThroughNode {
    using PassThroughNode::PassThroughNode;
    std::type_index key = typeid(void);
    std::function<std::any(const std::vector<std::any>&)> reduce;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any&)> action;
    void placeChildren(Element& e) const override;
};

struct PreferenceOverlayNode final : Node {
    explicit PreferenceOverlayNode(View primary) : children{std::move(primary)} {}
    std::vector<View> children;
    std::type_index key = typeid(void);
    std::function<std::any(const std::vector<std::any>&)> reduce;
    std::function<View(const std::any&)> content;
    const std::vector<View>* declaredChildren() const override { return &children; }
    bool transparentToLayout() const override { return true; }
    void update(Element& e, ViewGraph& g) const override;
    bool placesBeyondFrame() const override { return true; }
    void placeChildren(Element& e) const override;
};

// The values of preference `key` published inside `element`, in order.
std::vector<std::any> collectPreferences(Element& element, std::type_index key);

struct MatchedGeometryNode final : PassThroughNode {
    MatchedGeometryNode(View c, std::string k, bool s)
        : PassThroughNode(std::move(c)), key(std::move(k)), isSource(s) {}
    std::string key;
    bool isSource;
    void placeChildren(Element& e) const override;
    bool placesBeyondFrame() const override { return true; }
};

// A view with something shown over the window from its bounds: a popover or
// a menu's list. children[0] is the view, which alone decides the size;
// children[1], while shown, the content, placed by the view's edge and drawn
// and hit above everything else of the window.
struct PresentationNode final : Node {
    enum class Kind { popover, menu };
    Kind kind = Kind::popover;
    Edge edge = Edge::top;  // popovers: the side of the view they open on
    std::vector<View> children;
    std::function<void()> dismiss;  // a click outside or Escape
    const std::vector<View>* declaredChildren() const override { return &children; }
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void placeChildren(Element& e) const override;
    bool placesBeyondFrame() const override { return true; }
    std::optional<double> guide(Element& e, Guide g, Size size) const override;
    void paint(Element& e, Painter& painter) const override;
};
// Draws the shown presentations of a tree (after the rest of it).
void paintPresentations(Element& root, Painter& painter);

// The accessibility facts a view adds to its element.
struct AccessibilityFacts {
    std::optional<std::string> identifier, label, value, hint;
    unsigned addTraits = 0, removeTraits = 0;
    std::optional<bool> hidden;
    std::optional<ChildrenMode> children;
    std::function<void()> defaultAction;
    std::vector<std::pair<std::string, std::function<void()>>> namedActions;
    std::function<void(bool)> adjust;
};

struct AccessibilityModifierNode final : PassThroughNode {
    AccessibilityModifierNode(View c, AccessibilityFacts f) : PassThroughNode(std::move(c)), facts(std::move(f)) {}
    AccessibilityFacts facts;
    void describe(const Element&, AccessibilityNode&) const override;
    bool laysOutAs(const Node&) const override { return true; }
};

}  // namespace tarnhollow::platform::views

// --- Template modifiers of View ---
namespace tarnhollow::platform::views {

template <PreferenceKey K>
View ViewModifiers::preference(typename K::Value value) const {
    auto n = std::make_shared<PreferenceValueNode>(asView());
    n->key = typeid(K);
    n->value = [value](const Element&) { return std::any(value); };
    return View(n);
}

template <PreferenceKey K>
View ViewModifiers::anchorPreference(std::function<typename K::Value(Anchor)> transform) const {
    auto n = std::make_shared<PreferenceValueNode>(asView());
    n->key = typeid(K);
    n->value = [transform](const Element& e) { return std::any(transform(Anchor{e.frame})); };
    return View(n);
}

namespace detail {
template <PreferenceKey K>
std::any reducePreferences(const std::vector<std::any>& values) {
    typename K::Value v = K::defaultValue();
    for (const auto& a : values) K::reduce(v, std::any_cast<typename K::Value>(a));
    return v;
}
template <class T>
bool anyEqual(const std::any& a, const std::any& b) {
    return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
}
}  // namespace detail

template <PreferenceKey K>
View ViewModifiers::onPreferenceChange(std::function<void(const typename K::Value&)> handler) const {
    auto n = std::make_shared<PreferenceHandlerNode>(asView());
    n->key = typeid(K);
    n->reduce = &detail::reducePreferences<K>;
    n->equal = &detail::anyEqual<typename K::Value>;
    n->action = [handler](const std::any& v) { handler(std::any_cast<const typename K::Value&>(v)); };
    return View(n);
}

template <PreferenceKey K>
View ViewModifiers::overlayPreferenceValue(std::function<View(const typename K::Value&)> content) const {
    auto n = std::make_shared<PreferenceOverlayNode>(asView());
    n->key = typeid(K);
    n->reduce = &detail::reducePreferences<K>;
    n->content = [content](const std::any& v) { return content(std::any_cast<const typename K::Value&>(v)); };
    return View(n);
}

template <class T>
View ViewModifiers::onChange(const T& value, std::function<void(const T&, const T&)> action) const {
    auto n = std::make_shared<ChangeNode>(asView());
    n->value = value;
    n->equal = &detail::anyEqual<T>;
    n->action = [action](const std::any& a, const std::any& b) {
        action(std::any_cast<const T&>(a), std::any_cast<const T&>(b));
    };
    return View(n);
}

template <class T>
View ViewModifiers::animation(const Animation& animation, const T& value) const {
    auto n = std::make_shared<AnimationNode>(asView());
    n->animation = animation;
    n->value = value;
    n->equal = &detail::anyEqual<T>;
    return View(n);
}

namespace detail {
// The vertical scroll view a text editor sits in: its content is at least as
// high as the view, and before each placement it scrolls the least that
// shows the rectangle `reveal` gives (in the content's coordinates), when it
// gives one. No indicators.
View editorScrollView(View content, std::function<std::optional<Rect>()> reveal);
}  // namespace detail

}  // namespace tarnhollow::platform::views
