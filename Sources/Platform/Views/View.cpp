/*
 * Builds trees of immutable nodes that describe views; nothing is laid out or drawn here. A
 * modifier leaves the view it is called on as it was and returns a new view whose node holds the
 * old one, so chained modifiers nest with the last call outermost. Containers put their children
 * into a single node, and the environment and accessibility modifiers are thin layers over a
 * shared helper or node type. Nodes that need fields set after construction are filled in before
 * they are handed to a `View`, which holds them as const.
 */
#include "Platform/Views/View.h"

#include "Platform/Views/Nodes.h"

namespace tarnhollow::platform::views {

namespace {
// For nodes complete once constructed. Those with fields to fill in are made with a non-const
// `make_shared` instead, since this pointer allows no later writes.
template <class N, class... A>
View wrap(A&&... args) {
    return View(std::make_shared<const N>(std::forward<A>(args)...));
}

// One node shared by all default-made views. It gives a default `View` a real node, so `isEmpty`
// can call through it without a null check.
std::shared_ptr<const Node> emptyNode() {
    static auto node = std::make_shared<const EmptyNode>();
    return node;
}

// The blank start for the accessibility modifiers: each sets one field and leaves the rest at
// their defaults, so a chain of calls makes one nested node per call.
AccessibilityFacts facts() { return {}; }
}  // namespace

View::View() : node_(emptyNode()) {}

bool View::isEmpty() const { return node_->isEmpty(); }

std::shared_ptr<const Node> View::componentNode(std::shared_ptr<const Component> component) {
    return std::make_shared<const ComponentNode>(std::move(component));
}

View EmptyView() { return View(); }

void ViewList::append(View view) { views_.push_back(std::move(view)); }

View Group(ViewList children) { return wrap<GroupNode>(children.views()); }

View ViewModifiers::id(const ViewID& i) const { return wrap<IdNode>(asView(), i); }

// `edges` is a bit mask: `Edges::top | Edges::leading` with 8 sets those two insets and leaves the
// other two at their default.
View ViewModifiers::padding(unsigned edges, double amount) const {
    EdgeInsets in;
    if (edges & Edges::top) in.top = amount;
    if (edges & Edges::leading) in.leading = amount;
    if (edges & Edges::bottom) in.bottom = amount;
    if (edges & Edges::trailing) in.trailing = amount;
    return padding(in);
}
View ViewModifiers::padding(EdgeInsets insets) const { return wrap<PaddingNode>(asView(), insets); }
View ViewModifiers::frame(FrameOptions options) const { return wrap<FrameNode>(asView(), options); }
View ViewModifiers::fixedSize(bool h, bool v) const { return wrap<FixedSizeNode>(asView(), h, v); }
View ViewModifiers::layoutPriority(double p) const { return wrap<PriorityNode>(asView(), p); }
View ViewModifiers::offset(double x, double y) const { return wrap<OffsetNode>(asView(), Point{x, y}); }
View ViewModifiers::position(double x, double y) const { return wrap<PositionNode>(asView(), Point{x, y}); }
// Builds the same node as `background`; only the final flag tells the two apart.
View ViewModifiers::overlay(View content, Alignment a) const {
    return wrap<LayerNode>(asView(), std::move(content), a, false);
}
View ViewModifiers::background(View content, Alignment a) const {
    return wrap<LayerNode>(asView(), std::move(content), a, true);
}
// `guideOf` lets the horizontal and vertical overloads share one node type.
View ViewModifiers::alignmentGuide(HorizontalAlignment g, std::function<double(const ViewDimensions&)> v) const {
    return wrap<AlignmentGuideNode>(asView(), guideOf(g), std::move(v));
}
View ViewModifiers::alignmentGuide(VerticalAlignment g, std::function<double(const ViewDimensions&)> v) const {
    return wrap<AlignmentGuideNode>(asView(), guideOf(g), std::move(v));
}
View ViewModifiers::coordinateSpace(std::string name) const {
    return wrap<CoordinateSpaceNode>(asView(), std::move(name));
}
View ViewModifiers::aspectRatio(double ratio, bool fit) const { return wrap<AspectRatioNode>(asView(), ratio, fit); }

// Stores the change alone. A `std::function` can't be compared with another, so a caller that
// wants changes compared uses the overload taking a value and `equal`.
View ViewModifiers::environment(std::function<void(EnvironmentValues&)> change) const {
    return wrap<EnvironmentNode>(asView(), std::move(change));
}
// `value` should stand for everything `change` depends on, because `equal` sees only the values
// and not the functions. It must also accept the type held in `value`.
View ViewModifiers::environment(std::function<void(EnvironmentValues&)> change, std::any value,
                                std::function<bool(const std::any&, const std::any&)> equal) const {
    auto n = std::make_shared<EnvironmentNode>(asView(), std::move(change));
    n->value = std::move(value);
    n->equal = std::move(equal);
    return View(n);
}

namespace {
// An environment change made by one compared value.
template <class T>
View environmentBy(const ViewModifiers& v, T value, void (*apply)(EnvironmentValues&, const T&)) {
    // The value is kept twice, captured for applying and in the `std::any` for comparing.
    return v.environment([value, apply](EnvironmentValues& e) { apply(e, value); }, value,
                         [](const std::any& a, const std::any& b) {
                             // Throws `std::bad_any_cast` if either side holds another type, so
                             // only values made with the same `T` may be compared.
                             return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
                         });
}
}  // namespace

View ViewModifiers::font(Font f) const {
    // `T` is spelled out here and in the modifiers below because a lambda doesn't convert to a
    // function pointer while template arguments are being deduced.
    return environmentBy<Font>(*this, f, [](EnvironmentValues& e, const Font& v) { e.font = v; });
}
// An empty optional is written like any other value, so `lineLimit(std::nullopt)` replaces a limit
// already in the environment.
View ViewModifiers::lineLimit(std::optional<int> n) const {
    return environmentBy<std::optional<int>>(*this, n,
                                             [](EnvironmentValues& e, const std::optional<int>& v) { e.lineLimit = v; });
}
View ViewModifiers::multilineTextAlignment(TextAlignment a) const {
    return environmentBy<TextAlignment>(*this, a,
                                        [](EnvironmentValues& e, const TextAlignment& v) { e.multilineTextAlignment = v; });
}
View ViewModifiers::minimumScaleFactor(double f) const {
    return environmentBy<double>(*this, f, [](EnvironmentValues& e, const double& v) { e.minimumScaleFactor = v; });
}
View ViewModifiers::lineSpacing(double s) const {
    return environmentBy<double>(*this, s, [](EnvironmentValues& e, const double& v) { e.lineSpacing = v; });
}
View ViewModifiers::truncationMode(Truncation m) const {
    return environmentBy<Truncation>(*this, m, [](EnvironmentValues& e, const Truncation& v) { e.truncation = v; });
}
View ViewModifiers::contentTransition(ContentTransition t) const {
    return environmentBy<ContentTransition>(
        *this, t, [](EnvironmentValues& e, const ContentTransition& v) { e.contentTransition = v; });
}
View ViewModifiers::disabled(bool d) const {
    // Always the same modifier, whatever `d`: a view disabled and enabled in
    // turn keeps its identity (see View.h).
    return environmentBy<bool>(*this, d, [](EnvironmentValues& e, const bool& v) {
        // Only ever switches off: `disabled(false)` writes nothing, so it can't enable a view
        // inside one that is disabled.
        if (v) e.isEnabled = false;
    });
}
View ViewModifiers::colorScheme(ColorScheme s) const {
    return environmentBy<ColorScheme>(*this, s, [](EnvironmentValues& e, const ColorScheme& v) { e.colorScheme = v; });
}

// Sets just this callback. Adding `onDisappear` as well wraps the view in a second lifecycle node
// and doesn't fill in this one.
View ViewModifiers::onAppear(std::function<void()> action) const {
    auto n = std::make_shared<LifecycleNode>(asView());
    n->onAppear = std::move(action);
    return View(n);
}
View ViewModifiers::onDisappear(std::function<void()> action) const {
    auto n = std::make_shared<LifecycleNode>(asView());
    n->onDisappear = std::move(action);
    return View(n);
}

View ViewModifiers::accessibilityIdentifier(std::string id) const {
    auto f = facts();
    f.identifier = std::move(id);
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
View ViewModifiers::accessibilityLabel(std::string label) const {
    auto f = facts();
    f.label = std::move(label);
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
View ViewModifiers::accessibilityValue(std::string value) const {
    auto f = facts();
    f.value = std::move(value);
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
View ViewModifiers::accessibilityHint(std::string hint) const {
    auto f = facts();
    f.hint = std::move(hint);
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
// A bit mask, so several traits can be joined with `|` in one call and share one node.
View ViewModifiers::accessibilityAddTraits(unsigned traits) const {
    auto f = facts();
    f.addTraits = traits;
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
View ViewModifiers::accessibilityRemoveTraits(unsigned traits) const {
    auto f = facts();
    f.removeTraits = traits;
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
View ViewModifiers::accessibilityHidden(bool hidden) const {
    auto f = facts();
    f.hidden = hidden;
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
View ViewModifiers::accessibilityElement(ChildrenMode children) const {
    auto f = facts();
    f.children = children;
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
View ViewModifiers::accessibilityAction(std::function<void()> action) const {
    auto f = facts();
    f.defaultAction = std::move(action);
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
// Adds to a list of named actions, while the overload without a name sets the single default
// action. The list in this node has just this entry.
View ViewModifiers::accessibilityAction(std::string name, std::function<void()> action) const {
    auto f = facts();
    f.namedActions.emplace_back(std::move(name), std::move(action));
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}
View ViewModifiers::accessibilityAdjustableAction(std::function<void(bool)> action) const {
    auto f = facts();
    f.adjust = std::move(action);
    return wrap<AccessibilityModifierNode>(asView(), std::move(f));
}

namespace {
// The one builder behind all three stacks. `layered` marks a `ZStack`; the axis can't, since
// `ZStack` passes vertical too. An empty `spacing` is passed on as it is, so the choice of a
// default is left to the node.
View stack(Axis axis, Alignment alignment, std::optional<double> spacing, ViewList children, bool layered) {
    auto n = std::make_shared<StackNode>();
    n->axis = axis;
    n->alignment = alignment;
    n->spacing = spacing;
    n->layered = layered;
    n->children = children.views();
    return View(n);
}
}  // namespace

View VStack(ViewList children) { return VStack(HorizontalAlignment::center, std::nullopt, std::move(children)); }
View VStack(HorizontalAlignment a, std::optional<double> spacing, ViewList children) {
    // `Alignment` needs both parts, but the caller chooses only the one across the stack; the part
    // along it is filled with center.
    return stack(Axis::vertical, {a, VerticalAlignment::center}, spacing, std::move(children), false);
}
// Reads only `o.horizontal` and `o.spacing`, so a vertical alignment in the options has no effect
// here; `HStack` does the reverse.
View VStack(StackOptions o, ViewList children) {
    return VStack(o.horizontal.value_or(HorizontalAlignment::center), o.spacing, std::move(children));
}
View HStack(StackOptions o, ViewList children) {
    return HStack(o.vertical.value_or(VerticalAlignment::center), o.spacing, std::move(children));
}
View HStack(ViewList children) { return HStack(VerticalAlignment::center, std::nullopt, std::move(children)); }
View HStack(VerticalAlignment a, std::optional<double> spacing, ViewList children) {
    return stack(Axis::horizontal, {HorizontalAlignment::center, a}, spacing, std::move(children), false);
}
View ZStack(ViewList children) { return ZStack(Alignment::center(), std::move(children)); }
// The axis and the zero spacing are there to fill the shared node's fields; `layered` is what sets
// this stack apart.
View ZStack(Alignment a, ViewList children) { return stack(Axis::vertical, a, 0.0, std::move(children), true); }

View Spacer(std::optional<double> minLength) {
    auto n = std::make_shared<SpacerNode>();
    n->minLength = minLength;
    return View(n);
}

// Joins the runs' text in order and drops their styling.
std::string Text::string() const {
    std::string out;
    for (const auto& r : runs_) out += r.text;
    return out;
}

// Copies the runs, so the `Text` can still be used or changed without touching the view made from
// it.
Text::operator View() const {
    auto n = std::make_shared<TextNode>();
    n->runs = runs_;
    return View(n);
}

// `content` is stored and not called here, so whatever it captures by reference must outlive the
// view.
View GeometryReader(std::function<View(const GeometryProxy&)> content) {
    auto n = std::make_shared<GeometryReaderNode>();
    n->content = std::move(content);
    return View(n);
}

}  // namespace tarnhollow::platform::views
