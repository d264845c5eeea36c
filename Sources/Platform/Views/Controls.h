// Controls and containers: buttons and their styles, text fields, scroll
// views, lazy stacks and grids, custom layouts, canvases.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/DisplayList.h"
#include "Platform/Views/View.h"

namespace tarnhollow::platform::views {

// --- Buttons ---

class ButtonStyle {
public:
    virtual ~ButtonStyle() = default;
    // The button's look for its label and whether it is pressed now.
    virtual View makeBody(View label, bool pressed) const = 0;
};

// The label as it is, pressed or not: for faces that draw their own
// selected and hover states.
class PlainButtonStyle final : public ButtonStyle {
public:
    View makeBody(View label, bool) const override { return label; }
    static std::shared_ptr<const ButtonStyle> make();
};

// Shrinks the label about its centre while pressed (ease-out 0.15 s, with
// or without Reduce Motion). The scales in use: 0.985 for wide buttons and
// rows, 0.94 for tiles, chips and level buttons, 0.92 for round icon buttons.
class ScaleButtonStyle final : public ButtonStyle {
public:
    explicit ScaleButtonStyle(double scale) : scale_(scale) {}
    View makeBody(View label, bool pressed) const override;
    static std::shared_ptr<const ButtonStyle> make(double scale);

private:
    double scale_;
};

// A control that runs `action` on a click released inside it, on its
// default accessibility action and on its keyboard shortcut. Disabled
// (`.disabled(true)` above it, or a null action) it does nothing.
class Button final : public ComponentOf<Button> {
public:
    Button(std::function<void()> action, View label) : action_(std::move(action)), label_(std::move(label)) {}
    Button(std::string title, std::function<void()> action)
        : action_(std::move(action)), label_(Text(std::move(title))) {}
    Button buttonStyle(std::shared_ptr<const ButtonStyle> style) const {
        auto b = *this;
        b.style_ = std::move(style);
        return b;
    }
    Button keyboardShortcut(Key key, unsigned modifiers = modNone) const {
        auto b = *this;
        b.shortcut_ = KeyPress{key, {}, modifiers};
        return b;
    }
    View body() const override;

private:
    std::function<void()> action_;
    View label_;
    std::shared_ptr<const ButtonStyle> style_;
    std::optional<KeyPress> shortcut_;
};

// --- Text input ---

// The editing state of a text field, kept across evaluations.
struct TextEditState {
    std::string text;
    std::size_t caret = 0;              // byte offset, at a character boundary
    std::optional<std::size_t> anchor;  // selection from anchor to caret
    std::vector<std::pair<std::string, std::size_t>> undo, redo;
    bool focused = false;
    bool operator==(const TextEditState&) const = default;
};

struct TextFieldOptions {
    std::string placeholder;
    bool refusesPaste = false;             // a paste (and a drop) is refused
    std::optional<std::size_t> maxLength;  // characters
    std::function<void()> onSubmit;        // Return
    // Called after each edit the user makes (never for a programmatic set).
    std::function<void(const std::string&)> onEdit;
    Binding<bool> focused;  // two-way focus
};

// One line of editable plain text bound to a model value (line breaks
// typed or pasted become spaces). A new value set
// from outside keeps the caret where it was (clamped to the new text).
class TextField final : public ComponentOf<TextField> {
public:
    TextField(Binding<std::string> text, TextFieldOptions options = {})
        : text_(std::move(text)), options_(std::move(options)) {}
    View body() const override;

private:
    Binding<std::string> text_;
    TextFieldOptions options_;
};

struct TextEditorOptions {
    bool refusesPaste = false;             // a paste (and a drop) is refused
    std::optional<std::size_t> maxLength;  // characters
    // Called after each edit the user makes (never for a programmatic set).
    std::function<void(const std::string&)> onEdit;
    Binding<bool> focused;  // two-way focus
    // Without it the editor fills its area with the text background colour
    // of the colour scheme; with it what lies under the editor shows.
    bool scrollBackgroundHidden = false;
    // Off, no edit is remembered: undo and redo (Command-Z, Shift-Command-Z)
    // are taken and change nothing.
    bool allowsUndo = true;
};

// Multi-line editable plain text bound to a model value. It wraps at its
// width and scrolls vertically when its lines outgrow it (ideally it is as
// high as its lines); the caret a key or a drag moves stays in view. Return
// inserts a line break; Up and Down keep the caret's x across lines. Clicks,
// drags, the command path, paste refusal, a value set from outside and the
// focus binding work as in `TextField`. It draws no placeholder: a caller
// lays one over it with hit testing off.
class TextEditor final : public ComponentOf<TextEditor> {
public:
    TextEditor(Binding<std::string> text, TextEditorOptions options = {})
        : text_(std::move(text)), options_(std::move(options)) {}
    View body() const override;

private:
    Binding<std::string> text_;
    TextEditorOptions options_;
};

// --- Menus ---

// Set by a menu on the items of its list: a button there takes the whole row.
struct MenuItemKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

// A pull-down menu: `label` is the control (drawn as it is); a click shows
// `items` (buttons) in a list under it. Choosing an item runs it and closes
// the list, as do a click outside and Escape. Disabled, it does not open.
View Menu(View label, ViewList items);

// --- Dates ---

// A date field in the platform's default style: the label, the date as
// numeric fields in the calendar's locale's order and with its separator
// (12/19/2026 in en_US, 19.12.2026 in de_DE) and a stepper. A click picks a
// field (the day at first); Left, Right and Tab pick the one beside it; Up
// and Down, the stepper's arrows and the adjustable action step it, rolling
// the others over as a calendar does (the day past a month's end moves into
// the next month; a month keeps its day where it can). Digits typed set the
// picked field (a day past the month's end is not taken); once it can take
// no more the next field is picked.
class DatePicker final : public ComponentOf<DatePicker> {
public:
    DatePicker(std::string label, Binding<foundation::Date> selection,
               foundation::Calendar calendar = foundation::Calendar::current())
        : label_(std::move(label)), selection_(std::move(selection)), calendar_(std::move(calendar)) {}
    View body() const override;
    // The date with one field moved by `by` (0 month, 1 day, 2 year), at noon.
    static foundation::Date stepped(const foundation::Calendar& calendar, foundation::Date date, int field, int by);
    // The date with `digits` typed into one field, and whether the field is
    // full (no digit could follow).
    struct Typed {
        foundation::Date date;
        bool full = false;
    };
    static Typed typing(const foundation::Calendar& calendar, foundation::Date date, int field,
                        const std::string& digits);

private:
    std::string label_;
    Binding<foundation::Date> selection_;
    foundation::Calendar calendar_;
};

// --- Scrolling ---

enum class ScrollIndicators { automatic, visible, hidden };

// Scrolls its content along one axis. The content gets its ideal length
// along the axis and the view's width across it.
View ScrollView(View content, Axis axis = Axis::vertical, ScrollIndicators indicators = ScrollIndicators::automatic);

class ScrollProxy {
public:
    // Scrolls the enclosing scroll view so the view with `id` sits at
    // `anchor` (absent: the least scrolling that shows it), within bounds.
    void scrollTo(const ViewID& id, std::optional<UnitPoint> anchor = std::nullopt) const;
    template <class T>
    void scrollTo(const T& id, std::optional<UnitPoint> anchor = std::nullopt) const {
        scrollTo(makeID(id), anchor);
    }
    Element* reader_ = nullptr;
};
View ScrollViewReader(std::function<View(const ScrollProxy&)> content);

// Builds only the rows that meet the visible rectangle of the enclosing
// scroll view; rows are identified by index.
View LazyVStack(std::size_t count, std::function<View(std::size_t)> row, double spacing = 0,
                HorizontalAlignment alignment = HorizontalAlignment::center);

struct GridItem {
    double minimum = 10;
    double maximum = infinity;
    std::optional<double> spacing;
};
// Cells fill the columns row by row; each cell is placed in its slot by
// `cellAlignment`; a row is as tall as its tallest cell.
View LazyVGrid(std::vector<GridItem> columns, std::optional<double> rowSpacing, ViewList children,
               Alignment cellAlignment = Alignment::center());

// --- Alternatives ---

// Shows the first of `alternatives` whose ideal size fits the space offered
// along `axes` (both when absent), else the last. The others stay in the tree
// only to be measured: they are not drawn, hit or described.
View ViewThatFits(ViewList alternatives);
View ViewThatFits(Axis axis, ViewList alternatives);

// --- Custom layouts ---

class LayoutSubview {
public:
    Size sizeThatFits(ProposedSize proposal) const;
    ViewDimensions dimensions(ProposedSize proposal) const;
    double priority() const;
    // Places the subview with its `anchor` at `position` (global points).
    void place(Point position, UnitPoint anchor, ProposedSize proposal) const;
    Element* element_ = nullptr;
};

class Layout {
public:
    virtual ~Layout() = default;
    virtual Size sizeThatFits(ProposedSize proposal, const std::vector<LayoutSubview>& subviews) const = 0;
    virtual void placeSubviews(const Rect& bounds, ProposedSize proposal,
                               const std::vector<LayoutSubview>& subviews) const = 0;
};
View CustomLayout(std::shared_ptr<const Layout> layout, ViewList children);

// --- Symbols ---

// A named symbol of the interface's set ("checkmark", "chevron.down" …),
// sized and weighted by the font and tinted with the foreground colour; a
// filled symbol's inner mark takes `secondary` when given.
View Symbol(std::string name, std::optional<Color> secondary = std::nullopt);
// The square a symbol takes at a point size.
Size symbolSize(double pointSize);

// --- Raster images ---

// How a resizable picture meets a frame of another shape: stretched to it,
// fitted inside it (aspect kept, centred), or filling it (aspect kept, the
// overflow cut away on the sides the alignment leaves).
enum class ContentMode { stretch, fit, fill };

// A raster picture. Unresizable it takes its size in points (pixels over
// its scale); `resizable()` makes it take the size offered. Without a label
// it is decorative: hidden from accessibility.
class RasterImage final : public ViewModifiers {
public:
    explicit RasterImage(graphics::Image image) : image_(std::move(image)) {}
    // A picture made when it is first drawn (DeferredImage.h).
    explicit RasterImage(std::shared_ptr<const graphics::DeferredImage> deferred) : deferred_(std::move(deferred)) {}
    RasterImage resizable() const {
        auto r = *this;
        r.resizable_ = true;
        return r;
    }
    RasterImage scaledToFit() const { return contentMode(ContentMode::fit); }
    RasterImage scaledToFill(UnitPoint alignment = UnitPoint::center()) const {
        return contentMode(ContentMode::fill, alignment);
    }
    RasterImage contentMode(ContentMode mode, UnitPoint alignment = UnitPoint::center()) const {
        auto r = *this;
        r.mode_ = mode;
        r.alignment_ = alignment;
        return r;
    }
    RasterImage interpolation(bool high) const { return interpolation(high ? ImageQuality::high : ImageQuality::low); }
    RasterImage interpolation(ImageQuality quality) const {
        auto r = *this;
        r.quality_ = quality;
        return r;
    }
    RasterImage label(std::string text) const {
        auto r = *this;
        r.label_ = std::move(text);
        return r;
    }
    const graphics::Image& image() const { return image_; }
    operator View() const;  // NOLINT: an image is a view
    View asView() const override { return *this; }

private:
    graphics::Image image_;
    std::shared_ptr<const graphics::DeferredImage> deferred_;
    bool resizable_ = false;
    ContentMode mode_ = ContentMode::stretch;
    UnitPoint alignment_ = UnitPoint::center();
    ImageQuality quality_ = ImageQuality::high;
    std::optional<std::string> label_;
};

// Where a picture of `imageSize` lands in `frame` under `mode`, and which
// part of it (in the picture's own units) is drawn.
struct ImagePlacement {
    Rect destination;
    Rect source;
};
ImagePlacement placeImage(Size imageSize, const Rect& frame, ContentMode mode, UnitPoint alignment);

// --- Timelines ---

// Redraws `content` with the main loop's time (seconds) at most every
// `minimumInterval` seconds while not paused and its window can be seen
// (`windowVisible`); otherwise it runs no timer and keeps showing the time
// of its last frame.
class TimelineView final : public ComponentOf<TimelineView> {
public:
    TimelineView(double minimumInterval, bool paused, std::function<View(double time)> content)
        : interval_(minimumInterval), paused_(paused), content_(std::move(content)) {}
    View body() const override;

private:
    double interval_;
    bool paused_;
    std::function<View(double)> content_;
};

// Plays `track` from its start each time `trigger` changes (not when it
// first appears); a change while it plays starts it again. `content` draws
// with the track's value now, `initial` while nothing plays. Frames come from
// the main loop's clock.
class KeyframeAnimator final : public ComponentOf<KeyframeAnimator> {
public:
    KeyframeAnimator(std::int64_t trigger, double initial, KeyframeTrack track, std::function<View(double)> content)
        : trigger_(trigger), initial_(initial), track_(std::move(track)), content_(std::move(content)) {}
    View body() const override;

private:
    std::int64_t trigger_;
    double initial_;
    KeyframeTrack track_;
    std::function<View(double)> content_;
};

// --- Materials ---

// The platform's behind-window materials (`Material`, DisplayList.h). The
// view draws the material's own translucent tint for the colour scheme and
// marks it, with the shape of the clip it sits in, for the window server,
// which blurs what lies behind the window there (`materialRegions`); under
// Reduce Transparency the tint is solid and nothing is marked.
Color materialTint(Material material, ColorScheme scheme);
View VisualEffect(Material material);

// --- Immediate drawing ---

// What a canvas draws with (backed by the renderer).
class CanvasContext {
public:
    virtual ~CanvasContext() = default;
    virtual void fill(const PathData& path, const Paint& paint, FillRule rule = FillRule::nonZero) = 0;
    virtual void stroke(const PathData& path, const Paint& paint, const StrokeStyle& style) = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double x, double y) = 0;
    virtual void rotate(double radians) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void clip(const PathData& path) = 0;
    virtual void setOpacity(double opacity) = 0;
};
// Draws with `draw` in the canvas's own coordinates; `version` changes when
// the drawing does (so an unchanged canvas is not repainted). `draw` draws
// from what it captured: it may be called on any thread, and more than once
// for a frame (once for each band of rows a large frame is drawn in).
View Canvas(CanvasDraw draw, std::uint64_t version = 0);

}  // namespace tarnhollow::platform::views
