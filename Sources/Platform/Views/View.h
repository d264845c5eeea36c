// Views: values describing an interface, computed from models and state.
//
// A `View` is an immutable value (a shared node); modifiers return a new
// view wrapping the old one, so a view reads top-down as its layers:
//
//     Text(label).font(Font::system(17, FontWeight::semibold))
//         .padding(8)
//         .frame({.maxWidth = infinity, .minHeight = 52})
//
// Own views derive from `Component` and compute a `body()`; they keep state
// with `state<T>(initial)` (by call order, like every hook: call them
// unconditionally) and read the environment with `environment()`. A
// component's body runs inside an observation scope: it is evaluated again
// on the next turn of the main loop after any property it read changed, and
// not otherwise.
//
// Identity: a child is known by its position among its siblings and its
// kind (for a component, its own type), or by an explicit `.id(...)`. State
// lives as long as the identity; a new identity gives fresh state and runs
// insertion and removal transitions (`keepsIdentity` in Node.h is the rule).
//
// A modifier is part of its view's kind, so a modifier applied only under a
// condition (`if (selected) v = v.accessibilityAddTraits(traitSelected)`)
// makes the view another kind each time the condition flips: its subtree is
// built afresh, state and animations are lost and `onAppear` runs again.
// Give the modifier the value instead, with a neutral one for "off"
// (`accessibilityAddTraits(selected ? traitSelected : traitNone)`, `disabled(flag)`,
// `opacity(shown ? 1 : 0)`), or use `when(condition, view)` for content
// that really comes and goes.
#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Environment.h"
#include "Platform/Views/Geometry.h"
#include "Platform/Views/Paint.h"
#include "Platform/Views/Text.h"

namespace tarnhollow::platform::views {

class Element;
struct Node;
class View;
class Component;
class Animation;
class Transition;
class GeometryProxy;
class Shape;

// A reference to a value owned elsewhere: a model field, view state.
template <class T>
class Binding {
public:
    Binding() = default;
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }
    T get() const { return get_ ? get_() : T{}; }
    void set(T value) const {
        if (set_) set_(std::move(value));
    }
    explicit operator bool() const { return static_cast<bool>(get_); }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

// View state: lives in the retained tree under the view's identity.
template <class T>
class State {
public:
    State() = default;
    explicit State(std::shared_ptr<foundation::ObservedValue<T>> cell) : cell_(std::move(cell)) {}
    const T& get() const { return cell_->get(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    void set(T value) const { cell_->set(std::move(value)); }
    Binding<T> binding() const {
        auto cell = cell_;
        return Binding<T>([cell] { return cell->get(); }, [cell](T v) { cell->set(std::move(v)); });
    }

private:
    std::shared_ptr<foundation::ObservedValue<T>> cell_;
};

// An identity given with `.id(...)`.
using ViewID = std::string;
inline ViewID makeID(const std::string& s) { return s; }
inline ViewID makeID(const char* s) { return s; }
template <std::integral I>
ViewID makeID(I i) {
    return "#" + std::to_string(i);
}

// Sizes seen by alignment guides and layouts.
struct ViewDimensions {
    double width = 0, height = 0;
    std::optional<double> firstBaseline, lastBaseline;
};

enum class ChildrenMode { combine, contain, ignore };

enum Trait : unsigned {
    traitNone = 0,
    traitButton = 1,
    traitSelected = 2,
    traitHeader = 4,
    traitLink = 8,
    traitStaticText = 16,
    traitTextField = 32,
    traitAdjustable = 64,
    traitImage = 128,
    traitNotEnabled = 256,
};

// Keys a view can bind or handle. Key codes follow the platform's virtual
// key numbers where the desktop speaks them.
enum class Key {
    none,
    returnKey,
    escape,
    deleteBackward,
    deleteForward,
    tab,
    space,
    upArrow,
    downArrow,
    leftArrow,
    rightArrow,
    pageUp,
    pageDown,
    home,
    end,
    character
};

enum Modifiers : unsigned { modNone = 0, modShift = 1, modControl = 2, modOption = 4, modCommand = 8 };

struct KeyPress {
    Key key = Key::none;
    std::string characters;  // for Key::character
    unsigned modifiers = modNone;
};

enum class KeyResult { handled, ignored };

// Where a scroll-wheel event stands in its gesture. Notched wheels send
// events without phases; trackpads send a gesture (began, changed …, ended
// or cancelled) and, after a flick, momentum events with their own phases.
enum class ScrollPhase { none, mayBegin, began, changed, ended, cancelled };

struct ScrollEvent {
    Point delta;  // points when precise, else lines of the wheel
    bool precise = false;
    ScrollPhase phase = ScrollPhase::none;
    ScrollPhase momentumPhase = ScrollPhase::none;
    Point location;  // in the receiving view's coordinates
    bool isMomentum() const { return momentumPhase != ScrollPhase::none; }
};

struct DragValue {
    Point startLocation;
    Point location;
    // Of the press that began the drag: a double click's second press counts 2.
    int clickCount = 1;
    unsigned modifiers = modNone;
    Point translation() const { return location - startLocation; }
};

struct FrameOptions {
    std::optional<double> width, height;
    std::optional<double> minWidth, idealWidth, maxWidth;
    std::optional<double> minHeight, idealHeight, maxHeight;
    Alignment alignment = Alignment::center();
    friend bool operator==(const FrameOptions&, const FrameOptions&) = default;
};

// A preference key: `using Value = ...; static Value defaultValue();
// static void reduce(Value& value, Value next);`.
template <class K>
concept PreferenceKey = requires(typename K::Value& v, typename K::Value n) {
    { K::defaultValue() } -> std::convertible_to<typename K::Value>;
    K::reduce(v, std::move(n));
};

// A rectangle captured in one view's coordinates, resolved in another's.
struct Anchor {
    Rect global;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

// Every modifier, declared once: `View`, `Text`, images and every component
// derive from this, so a modifier added here is reachable from all of them
// and the lists cannot drift apart. A modifier wraps `asView()` (the view
// itself, or a component made a view) in a new node.
class ViewModifiers {
public:
    virtual ~ViewModifiers() = default;
    // This value as a view (its modifiers wrap it).
    virtual View asView() const = 0;

    // Identity.
    View id(const ViewID& id) const;
    template <class T>
    requires(!std::same_as<std::decay_t<T>, ViewID>) View id(const T& value)
    const;

    // Layout.
    View padding(double all = 16) const;
    View padding(unsigned edges, double amount) const;
    View padding(EdgeInsets insets) const;
    View frame(FrameOptions options) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View layoutPriority(double priority) const;
    View offset(double x, double y) const;
    View position(double x, double y) const;
    View overlay(View content, Alignment alignment = Alignment::center()) const;
    View background(View content, Alignment alignment = Alignment::center()) const;
    View alignmentGuide(HorizontalAlignment guide, std::function<double(const ViewDimensions&)> value) const;
    View alignmentGuide(VerticalAlignment guide, std::function<double(const ViewDimensions&)> value) const;
    View coordinateSpace(std::string name) const;
    View aspectRatio(double ratio, bool fit = true) const;

    // Preferences flow up to the nearest handler.
    template <PreferenceKey K>
    View preference(typename K::Value value) const;
    template <PreferenceKey K>
    View onPreferenceChange(std::function<void(const typename K::Value&)> handler) const;
    // Publishes this view's bounds as an anchor, transformed into the key's value.
    template <PreferenceKey K>
    View anchorPreference(std::function<typename K::Value(Anchor)> transform) const;
    // Builds a layer over this view from the preference its content published.
    template <PreferenceKey K>
    View overlayPreferenceValue(std::function<View(const typename K::Value&)> content) const;

    // Environment.
    View environment(std::function<void(EnvironmentValues&)> change) const;
    // The same, for a change made by a value that compares: the same value
    // over the same environment gives the subtree the same environment.
    View environment(std::function<void(EnvironmentValues&)> change, std::any value,
                     std::function<bool(const std::any&, const std::any&)> equal) const;
    template <class Key>
    View environment(typename Key::Value value) const;
    View font(Font font) const;
    View lineLimit(std::optional<int> lines) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View minimumScaleFactor(double factor) const;
    View lineSpacing(double spacing) const;
    View truncationMode(Truncation mode) const;
    View contentTransition(ContentTransition transition) const;
    View disabled(bool disabled = true) const;
    View colorScheme(ColorScheme scheme) const;

    // Drawing effects (each animatable).
    View foreground(Color color) const;
    View opacity(double value) const;
    View brightness(double amount) const;
    View saturation(double amount) const;
    View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const;
    View scaleEffect(double sx, double sy, UnitPoint anchor) const;
    View rotationEffect(double radians, UnitPoint anchor = UnitPoint::center()) const;
    View blur(double radius, bool opaque = false) const;
    View shadow(Color color, double radius, double x = 0, double y = 0) const;
    // The shadow `caster` (laid out in the view's frame) casts, in place of
    // the one cast by what the view draws: for views that fill the shape
    // opaquely. Blurred once and kept while the shape, radius and colour stay.
    // `covered`: what the view draws covers the whole shape with opaque
    // pixels (a pane's art), so the shadow is not drawn where it lies under it.
    View shadow(Color color, double radius, double x, double y, const Shape& caster, bool covered = false) const;
    View clipShape(const Shape& shape, bool antialiased = true) const;
    View clipped(bool antialiased = true) const;
    // Masks the view by a gradient's alpha over its bounds.
    View mask(const LinearGradient& gradient) const;
    View compositingGroup() const;
    // Composites the view as one group drawn from a picture kept between
    // frames while what it draws stays the same: for costly drawing that
    // rarely changes (blurred art under a tint, a wide shadow). The picture
    // is at the window's pixel scale, made again when anything drawn inside
    // changes, moves or resizes; a view under a scale or rotation effect is
    // drawn as a plain group instead. `false` draws it as it is, for a while
    // when each frame would make a new picture anyway (a live resize).
    View keepsPicture(bool keep = true) const;
    // Drawn at no opacity, out of hit testing and accessibility; nothing
    // inside can be seen, so `windowVisible` is false there.
    View hidden() const;

    // Animation.
    // Changes inside animate with `animation` when `value` changed in this update.
    template <class T>
    View animation(const Animation& animation, const T& value) const;
    View transaction(std::function<void(Transaction&)> change) const;
    View transition(const Transition& transition) const;
    // Shares one frame among views with the same id in `ns`: an arriving view
    // starts where the last one was and moves to its own place.
    View matchedGeometryEffect(const std::string& id, const std::string& ns, bool isSource = true) const;

    // Input.
    View contentShape(const Shape& shape) const;
    View allowsHitTesting(bool enabled) const;
    View onHover(std::function<void(bool inside)> action) const;
    View onContinuousHover(std::function<void(std::optional<Point> location)> action) const;
    View onTapGesture(std::function<void()> action, int count = 1) const;
    // A tap recognised alongside the controls under it (it never takes their
    // clicks): `action` gets the location in the named coordinate space, or
    // in the view's own coordinates when the name is empty.
    View onSimultaneousTap(std::function<void(Point location)> action, std::string coordinateSpace = {}) const;
    // Minimum distance 0: the first change comes with the press; locations
    // are in the view's own coordinates.
    View onDrag(std::function<void(const DragValue&)> changed, std::function<void(const DragValue&)> ended = {}) const;
    View onKeyPress(std::function<KeyResult(const KeyPress&)> handler) const;
    View focusable(bool focusable = true) const;
    View focused(Binding<bool> focused) const;
    // An adjustable control, as a slider is: a click gives it focus, and
    // while it has focus the arrow keys step it (left and down back, right
    // and up on); assistive technology's increment and decrement run the
    // same `step`.
    View adjustable(std::function<void(bool increment)> step) const;
    View help(std::string tooltip) const;
    // Shows `content` in a popover attached to this view's bounds on `edge`
    // (flipped when the window has no room there) while `isPresented`; a
    // click outside it or Escape sets `isPresented` to false.
    View popover(Binding<bool> isPresented, std::function<View()> content, Edge edge = Edge::top) const;
    View onScroll(std::function<void(Point delta, bool precise)> action) const;
    // Every wheel event with its phases; a gesture's events, its momentum
    // included, all come to the view it began over.
    View onScrollWheel(std::function<void(const ScrollEvent&)> action) const;

    // Life cycle.
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    // Runs `action(old, new)` when `value` differs from the previous
    // evaluation's (never at the first appearance).
    template <class T>
    View onChange(const T& value, std::function<void(const T&, const T&)> action) const;

    // Accessibility.
    View accessibilityIdentifier(std::string id) const;
    View accessibilityLabel(std::string label) const;
    View accessibilityValue(std::string value) const;
    View accessibilityHint(std::string hint) const;
    View accessibilityAddTraits(unsigned traits) const;
    View accessibilityRemoveTraits(unsigned traits) const;
    View accessibilityHidden(bool hidden = true) const;
    View accessibilityElement(ChildrenMode children) const;
    View accessibilityAction(std::function<void()> action) const;  // the default action
    View accessibilityAction(std::string name, std::function<void()> action) const;
    View accessibilityAdjustableAction(std::function<void(bool increment)> action) const;

protected:
    ViewModifiers() = default;
    ViewModifiers(const ViewModifiers&) = default;
    ViewModifiers& operator=(const ViewModifiers&) = default;
};

class View final : public ViewModifiers {
public:
    View();  // nothing: takes no space and draws nothing
    explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    template <class C>
    requires std::derived_from<C, Component> View(C component)
        : View(componentNode(std::make_shared<const C>(std::move(component)))) {}

    const std::shared_ptr<const Node>& node() const { return node_; }
    bool isEmpty() const;

    View asView() const override { return *this; }

private:
    static std::shared_ptr<const Node> componentNode(std::shared_ptr<const Component> component);
    std::shared_ptr<const Node> node_;
};

inline View ViewModifiers::padding(double all) const { return padding(EdgeInsets::all(all)); }
// Hidden: drawn at no opacity, out of hit testing and accessibility, and
// not seen (`windowVisible` false inside, so nothing in it animates).
inline View ViewModifiers::hidden() const {
    return opacity(0)
        .allowsHitTesting(false)
        .accessibilityHidden()
        .environment([](EnvironmentValues& env) { env.windowVisible = false; }, false,
                     [](const std::any&, const std::any&) { return true; });
}
template <class Key>
View ViewModifiers::environment(typename Key::Value value) const {
    using Value = typename Key::Value;
    if constexpr (std::equality_comparable<Value>) {
        return environment([value](EnvironmentValues& env) { env.set<Key>(value); }, value,
                           [](const std::any& a, const std::any& b) {
                               return std::any_cast<const Value&>(a) == std::any_cast<const Value&>(b);
                           });
    } else {
        return environment([value](EnvironmentValues& env) { env.set<Key>(value); });
    }
}
template <class T>
requires(!std::same_as<std::decay_t<T>, ViewID>) View ViewModifiers::id(const T& value)
const { return id(makeID(value)); }

// Nothing.
View EmptyView();
// `view` when `condition`, else nothing, in the same structural slot.
inline View when(bool condition, View view) { return condition ? std::move(view) : EmptyView(); }

// Children of a container: views, and groups of views (ForEach) spliced in.
class ViewList {
public:
    ViewList() = default;
    ViewList(std::initializer_list<View> views) : views_(views) {}
    ViewList(std::vector<View> views) : views_(std::move(views)) {}
    template <class... V>
    requires(sizeof...(V) > 0 && (std::convertible_to<V, View> && ...)) ViewList(V... views) {
        (append(View(std::move(views))), ...);
    }
    void append(View view);
    const std::vector<View>& views() const { return views_; }

private:
    std::vector<View> views_;
};

// One child per element of `items`, identified by `idOf(item)`.
template <class Items, class IdOf, class Make>
ViewList ForEach(const Items& items, IdOf idOf, Make make) {
    std::vector<View> views;
    for (const auto& item : items) views.push_back(View(make(item)).id(makeID(idOf(item))));
    return ViewList(std::move(views));
}
// Several views as one child list (for a container or a body).
View Group(ViewList children);

struct StackOptions {
    std::optional<double> spacing;  // absent: the default spacing
    std::optional<HorizontalAlignment> horizontal;
    std::optional<VerticalAlignment> vertical;
};
inline constexpr double defaultSpacing = 8;

View VStack(ViewList children);
// With options: VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading}, {...}).
View VStack(StackOptions options, ViewList children);
View HStack(StackOptions options, ViewList children);
View VStack(HorizontalAlignment alignment, std::optional<double> spacing, ViewList children);
View HStack(ViewList children);
View HStack(VerticalAlignment alignment, std::optional<double> spacing, ViewList children);
View ZStack(ViewList children);
View ZStack(Alignment alignment, ViewList children);
View Spacer(std::optional<double> minLength = std::nullopt);

// Text, always plain: no markup is interpreted.
class Text final : public ViewModifiers {
public:
    explicit Text(std::string text) { runs_.push_back({std::move(text)}); }
    Text font(Font f) const {
        auto t = *this;
        for (auto& r : t.runs_)
            if (!r.font) r.font = f;
        return t;
    }
    Text foreground(Color c) const {
        auto t = *this;
        for (auto& r : t.runs_)
            if (!r.color) r.color = c;
        return t;
    }
    Text tracking(double v) const {
        auto t = *this;
        for (auto& r : t.runs_) r.tracking = v;
        return t;
    }
    Text uppercased() const {
        auto t = *this;
        for (auto& r : t.runs_) r.uppercase = true;
        return t;
    }
    Text underline(bool on = true) const {
        auto t = *this;
        for (auto& r : t.runs_) r.underline = on;
        return t;
    }
    Text strikethrough(bool on = true) const {
        auto t = *this;
        for (auto& r : t.runs_) r.strikethrough = on;
        return t;
    }
    Text operator+(const Text& other) const {
        auto t = *this;
        t.runs_.insert(t.runs_.end(), other.runs_.begin(), other.runs_.end());
        return t;
    }
    // Lets a person select the text: a drag selects, a double click takes a
    // word, a triple click all of it; once clicked, it has the keyboard's
    // focus, Command-A selects all of it and Command-C copies the selection
    // to the clipboard. The selection shows on the system's highlight.
    View textSelection(bool enabled = true) const;
    const std::vector<TextRun>& runs() const { return runs_; }
    std::string string() const;
    operator View() const;  // NOLINT: a text is a view
    View asView() const override { return *this; }

private:
    std::vector<TextRun> runs_;
};

// Reads the size offered to it and the frames of its surroundings.
class GeometryProxy {
public:
    Size size;
    // This reader's frame in the named coordinate space ("global" for the root).
    Rect frame(const std::string& space = "global") const;
    // The size of the view that names the coordinate space (the whole
    // tree's for "global"): a reader that reads it is made again when it
    // changes, as one that reads a frame is when the space moves.
    Size spaceSize(const std::string& space) const;
    // An anchor resolved in this reader's own coordinates.
    Rect operator[](const Anchor& anchor) const;

    Rect globalFrame_;
    std::function<Point(const std::string&)> spaceOrigin_;
    std::function<Size(const std::string&)> spaceSize_;
};
View GeometryReader(std::function<View(const GeometryProxy&)> content);

// The view protocol for own views.
class Component {
public:
    virtual ~Component() = default;
    virtual View body() const = 0;
    // True when `other` is the same kind of component with inputs equal to
    // these: its body would come out the same (see ComponentWith).
    virtual bool sameInputs(const Component& other) const {
        (void)other;
        return false;
    }

protected:
    // View state, found by call order within body().
    template <class T>
    State<T> state(T initial) const;
    const EnvironmentValues& environment() const;
};

// A component that takes modifiers directly:
//     struct StartButton final : ComponentOf<StartButton> { View body() const override; … };
template <class Self>
class ComponentOf : public Component, public ViewModifiers {
public:
    using ViewModifiers::environment;
    View asView() const override { return View(static_cast<const Self&>(*this)); }

protected:
    using Component::environment;
};

// A component whose inputs are one struct, given with designated
// initializers: `PrimaryButton({.title = "Done", .action = done})`. The
// inputs' fields are the component's own members (`Self::Inputs` names the
// struct). A field may not share a modifier's or a hook's name (`id`,
// `help`, `disabled`, `state` …): the name would be ambiguous.
//
// Inputs that compare equal (`friend bool operator==(const Inputs&, const
// Inputs&) = default`) let the component skip work: when its parent's body
// runs again and hands it equal inputs in the same environment, its own
// body does not run again (its state and the models it read still make it
// run when they change). Only for components whose body depends on nothing
// but their inputs, their state, the environment and observed models.
template <class Self, class InputsT>
class ComponentWith : public ComponentOf<Self>, public InputsT {
public:
    using Inputs = InputsT;
    explicit ComponentWith(Inputs inputs) : Inputs(std::move(inputs)) {}
    const Inputs& inputs() const { return *this; }
    bool sameInputs(const Component& other) const override {
        if constexpr (std::equality_comparable<Inputs>) {
            const auto* same = dynamic_cast<const Self*>(&other);
            return same && same->inputs() == inputs();
        } else {
            (void)other;
            return false;
        }
    }
};

namespace detail {
// The element whose body is being evaluated (for hooks).
Element* currentElement();
std::shared_ptr<void>& stateSlot(Element* element);
}  // namespace detail

template <class T>
State<T> Component::state(T initial) const {
    auto& slot = detail::stateSlot(detail::currentElement());
    if (!slot) slot = std::make_shared<foundation::ObservedValue<T>>(std::move(initial));
    return State<T>(std::static_pointer_cast<foundation::ObservedValue<T>>(slot));
}

}  // namespace tarnhollow::platform::views
