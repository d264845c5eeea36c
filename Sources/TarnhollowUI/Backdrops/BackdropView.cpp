/*
 * Draws a whole backdrop: a background, the content block scaled into the free space, and live
 * glass where the plan allows it. BackdropView::body reads the display size, makes one GlassPlan
 * and hands it to the background choice and to PlacedContent, so that they agree on who draws the
 * glass. PlacedContent works in two passes: a hidden copy of the content reports its natural size
 * into state, and that change leads to the pass that places and shows the visible copy. The free
 * functions hold the arithmetic and keep no state.
 */
#include "TarnhollowUI/Backdrops/BackdropView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Backdrops/BackdropContent.h"
#include "TarnhollowUI/Backdrops/ImageStore.h"
#include "TarnhollowUI/Backdrops/LiquidCover.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::BackdropKind;

namespace {

constexpr double designWidth = 1440, designHeight = 900;
// The caption size the content is measured at; the caption drawn grows as
// the content shrinks, but never feeds back into its measured size.
constexpr double measuredCaption = 22;

// The smaller ratio wins, so the whole 1440 × 900 design fits: a display of 1920 × 1080 gives
// min(1.33, 1.2) = 1.2.
double designScaleOf(Size size) { return std::min(size.width / designWidth, size.height / designHeight); }

// The content block's natural size; a zero report never replaces a real one.
struct ContentSizeKey {
    using Value = Size;
    static Size defaultValue() { return {}; }
    static void reduce(Size& value, Size next) {
        if (next.width != 0 || next.height != 0) value = next;
    }
};

std::vector<GradientStop> stopsOf8(std::initializer_list<std::pair<std::uint32_t, double>> stops) {
    std::vector<GradientStop> out;
    for (const auto& [rgb, at] : stops) out.push_back({Color::hex(rgb), at});
    return out;
}

// What glowsCanvas paints: the base colour over the whole area, then the glows in order. `scale`
// acts only on glows that have a `designRadius`; the others are fractions of the area and leave it
// at 1.
struct GlowSet {
    std::optional<std::uint32_t> base;
    double scale = 1;
    std::vector<Glow> glows;
};

GlowSet glowsFor(BackdropKind kind, double designScale) {
    switch (kind) {
        case BackdropKind::timer:
            return {0x06080F, 1,
                    {{.gradient = Glow::fade(0x1D2E52, 1), .rx = 0.6, .ry = 0.7, .cx = 0.28, .cy = 0.18},
                     {.gradient = Glow::fade(0x2A1F45, 1), .rx = 0.5, .ry = 0.6, .cx = 0.82, .cy = 0.86}}};
        case BackdropKind::quote:
            return {0x07070A, 1,
                    {{.gradient = Glow::fade(0x4A2A1A, 1), .rx = 0.55, .ry = 0.65, .cx = 0.76, .cy = 0.18},
                     {.gradient = Glow::fade(0x1A2638, 1), .rx = 0.5, .ry = 0.6, .cx = 0.14, .cy = 0.86}}};
        case BackdropKind::liquid:
            // The outer stop repeats the base colour, so the glow runs into the background with no
            // visible rim. Change the two together; the same holds for the chronograph below.
            return {0x04050A, 1,
                    {{.gradient = stopsOf8({{0x0B0E1C, 0}, {0x04050A, 0.72}}), .reach = 1, .rx = 0.42, .ry = 0.52,
                      .cx = 0.5, .cy = 0.4}}};
        case BackdropKind::chrono:
            return {0x040509, 1,
                    {{.gradient = stopsOf8({{0x0B0D16, 0}, {0x040509, 0.75}}), .reach = 1, .rx = 0.55, .ry = 0.65,
                      .cx = 0.42, .cy = 0.5}}};
        case BackdropKind::chronoGlass:
            // These radii are design points, so this kind alone passes the design scale on: 380 at
            // a scale of 1.2 becomes 456. The glows stay circles whatever the shape of the
            // display.
            return {0x040509, designScale,
                    {{.gradient = Glow::fade(0x3867E8, 0.8), .designRadius = 380, .cx = 0.86, .cy = 0.8},
                     {.gradient = Glow::fade(0x6F42C1, 0.6), .designRadius = 300, .cx = 0.64, .cy = 0.26},
                     {.gradient = Glow::fade(0xC46BB0, 0.35), .designRadius = 200, .cx = 0.96, .cy = 0.4}}};
        case BackdropKind::own:
            return {0x0A0D15, 1, {{.gradient = Glow::fade(0x1E2740, 1), .rx = 0.6, .ry = 0.7, .cx = 0.3, .cy = 0.25}}};
        case BackdropKind::intent:
        case BackdropKind::wall: break;
    }
    return {0x000000, 1, {}};
}

View glowsCanvas(GlowSet set, BackdropKind kind) {
    // The kind and the scale together settle everything in the set, so the version is made from
    // both. The scale counts in millionths: 1.2 adds 1,200,000. Anything else that comes to
    // influence the glows belongs in this number too.
    const auto version = static_cast<std::uint64_t>(kind) * 1'000'003 + static_cast<std::uint64_t>(set.scale * 1e6);
    return Canvas(
        [set](CanvasContext& context, const Rect& r) {
            if (set.base) {
                PathData all;
                all.addRect(r);
                context.fill(all, Color::hex(*set.base));
            }
            for (const auto& glow : set.glows) {
                // `a` is the horizontal and `b` the vertical radius. On 1440 × 900, an rx of 0.6
                // and an ry of 0.7 give 864 and 630.
                const double a = glow.designRadius ? *glow.designRadius * set.scale : glow.rx * r.width;
                const double b = glow.designRadius ? *glow.designRadius * set.scale : glow.ry * r.height;
                // Written as a negation so that NaN is skipped along with zero and negative radii,
                // before `a` is used as a divisor below.
                if (!(a > 0) || !(b > 0)) continue;
                const double reach = glow.reach * a;
                context.save();
                // The origin moves to the glow's centre before the vertical scaling, so the circle
                // is squashed into an ellipse in place. The save and restore around it keep one
                // glow's transform from reaching the next.
                context.translate(r.x + glow.cx * r.width, r.y + glow.cy * r.height);
                context.scale(1, b / a);
                PathData circle;
                circle.addEllipse(Rect::make(-reach, -reach, 2 * reach, 2 * reach));
                context.fill(circle, RadialGradient{.stops = glow.gradient, .center = UnitPoint::center(),
                                                    .startRadius = 0, .endRadius = reach});
                context.restore();
            }
        },
        version);
}

// Scaling to fill can make the picture larger than its frame, so whoever uses this has to clip the
// result.
View filling(const platform::graphics::Image& picture) {
    return RasterImage(picture).resizable().scaledToFill().interpolation(true);
}

// The hidden copy of the content, laid out at its natural size, reports that
// size. Its inputs leave out what changes each second without moving the
// size, so that a countdown's tick neither builds nor lays it out again.
struct MeasuredInputs {
    core::BackdropProps props;
    bool compact = false;
    GlassPlan glass;
    // Compares every field, so a field that changes each second would bring back the rebuilding
    // that sizingProps takes out.
    friend bool operator==(const MeasuredInputs&, const MeasuredInputs&) = default;
};

struct MeasuredContent final : ComponentWith<MeasuredContent, MeasuredInputs> {
    using ComponentWith::ComponentWith;
    View body() const override {
        // The caption is fixed, so the reported size does not depend on the scale later derived
        // from it. The reader sits in the background, where it receives the content's size without
        // influencing it.
        return BackdropContent({.props = props, .caption = measuredCaption, .compact = compact, .glass = glass})
            .fixedSize()
            .background(GeometryReader([](const GeometryProxy& g) {
                return Shape::rectangle().fill(Color::clear()).preference<ContentSizeKey>(g.size);
            }))
            .hidden();
    }
};

// The content block placed in the display's free space, and the live
// bubble over its cover where the plan draws one.
struct PlacedContent final : ComponentOf<PlacedContent> {
    struct Input {
        core::BackdropProps props;
        BackdropLayout layout;
        Size display;
        GlassPlan glass;
    };
    explicit PlacedContent(Input input) : input(std::move(input)) {}
    Input input;
    View body() const override;
};

// On the first pass the natural size is zero, so there is no placement: the block waits at the
// display's centre at the design scale, fully transparent. Once the hidden copy reports its size,
// the state changes and the block is placed and shown.
View PlacedContent::body() const {
    const auto natural = state<Size>(Size{});
    const Size display = input.display;
    const double ds = designScaleOf(display);
    const auto placed = placeContent(*natural, display, input.layout);
    const double k = placed ? placed->scale : ds;
    const bool measured = placed && (natural->width != 0 || natural->height != 0);
    const bool compact = input.layout.isBeside();
    const Point centre = placed ? Point{placed->rect.x + placed->rect.width / 2, placed->rect.y + placed->rect.height / 2}
                                : Point{display.width / 2, display.height / 2};

    View measuring =
        MeasuredContent({.props = sizingProps(input.props), .compact = compact, .glass = input.glass})
            .onPreferenceChange<ContentSizeKey>([natural](const Size& size) { natural.set(size); })
            .position(display.width / 2, display.height / 2);
    // Laid out at natural size and then scaled about its centre, so it is positioned by the centre
    // of the placed rectangle. A caption larger than the measured one makes this copy bigger than
    // that rectangle, and the excess spreads around the same centre.
    View shown = BackdropContent({.props = input.props, .caption = captionSize(k), .compact = compact, .glass = input.glass})
                     .fixedSize()
                     .scaleEffect(k)
                     .position(centre.x, centre.y)
                     .opacity(measured ? 1 : 0);
    View bubble;
    const auto r = CoverGeometry::bubble(input.props, compact);
    // The bubble's rectangle is in the content's own design points, so it is multiplied by `k` and
    // added to the placed origin: with k = 1.2, an x of 40 lands 48 points in. The minutes never
    // go below 1, even in the last minute.
    if (input.glass.live == GlassKind::bubble && measured && r) {
        bubble = GlassLayer({.kind = GlassKind::bubble,
                             .minutes = std::max<std::int64_t>(input.props.minutesLeft(), 1),
                             .designScale = k})
                     .frame({.width = r->width * k, .height = r->height * k})
                     .position(placed->rect.x + (r->x + r->width / 2) * k, placed->rect.y + (r->y + r->height / 2) * k);
    }
    return ZStack({measuring, shown, bubble}).frame({.width = display.width, .height = display.height});
}

}  // namespace

// The far stop keeps the same colour at zero alpha, so the glow thins out without shifting towards
// another hue.
std::vector<GradientStop> Glow::fade(std::uint32_t rrggbb, double alpha) {
    return {{Color::hex(rrggbb, alpha), 0}, {Color::hex(rrggbb, 0), 1}};
}

core::BackdropProps sizingProps(core::BackdropProps props) {
    std::ranges::replace_if(props.time, [](char c) { return c >= '0' && c <= '9'; }, '0');
    // As many whole minutes left, in as many digits: 1, 10, 100 …
    const auto digits = std::to_string(props.minutesLeft()).size();
    props.remaining = 60 * std::pow(10.0, static_cast<double>(digits - 1));
    props.fraction = 0;
    return props;
}

// The switch has no default, so a compiler can warn when a new kind lacks a label; the empty
// string is for values outside the enumeration.
std::string_view backdropAccessibilityLabel(BackdropKind kind) {
    switch (kind) {
        case BackdropKind::liquid: return "Liquid timer";
        case BackdropKind::chrono: return "Chronograph";
        case BackdropKind::chronoGlass: return "Chronograph + glass";
        case BackdropKind::timer: return "Glass timer";
        case BackdropKind::quote: return "Quote";
        case BackdropKind::intent: return "Intention";
        case BackdropKind::wall: return "Wallpaper";
        case BackdropKind::own: return "Your own";
    }
    return "";
}

// The bubble is allowed in both layouts, the panel only when the content is not beside other
// frames. In the remaining cases the plan is empty, and the cover and the background are painted
// without live glass.
GlassPlan glassPlan(BackdropKind kind, const BackdropLayout& layout, bool still, bool glassDevice) {
    if (still || !glassDevice) return {};
    if (kind == BackdropKind::liquid) return {GlassKind::bubble};
    if (kind == BackdropKind::chronoGlass && !layout.isBeside()) return {GlassKind::panel};
    return {};
}

// Gives the rectangle on the display and the full scale from design points, or nothing when the
// size is unknown or no place is found. Beside other frames the natural size goes in unscaled, so
// the returned scale is already the full one. Otherwise the design scale is applied first and
// multiplied back in: 1.2 with a placement scale of 0.9 gives 1.08.
std::optional<ContentPlacement> placeContent(Size natural, Size display, const BackdropLayout& layout) {
    using core::BackdropPlacement;
    if (natural.width == 0 && natural.height == 0) return std::nullopt;
    const double ds = designScaleOf(display);
    std::vector<BackdropPlacement::Rect> targets;
    Size content = natural;
    if (layout.besideFrames) {
        for (const auto& f : *layout.besideFrames) targets.push_back({f.x, f.y, f.width, f.height});
    } else {
        content = {natural.width * ds, natural.height * ds};
    }
    const auto placed = BackdropPlacement::place({content.width, content.height}, {display.width, display.height},
                                                 targets, BackdropPlacement::standardMargin,
                                                 BackdropPlacement::standardMinimumScale);
    if (!placed) return std::nullopt;
    const double scale = layout.besideFrames ? placed->scale : placed->scale * ds;
    return ContentPlacement{Rect::make(placed->rect.x, placed->rect.y, placed->rect.width, placed->rect.height), scale};
}

// Keeps captions at 13 points or more on the display: at k = 0.5 the font is 26, drawn at 13. From
// about k = 0.59 upwards the 22-point minimum takes over. The first branch equals 13 / 0.01 and
// avoids dividing by zero.
double captionSize(double k) { return k <= 0.01 ? 1300 : std::max(13 / k, 22.0); }

View BackdropBackground::body() const {
    const auto& in = input;
    switch (in.kind) {
        case BackdropKind::intent: return Shape::rectangle().fill(Color::black());
        case BackdropKind::wall: {
            const auto picture = ImageStore::shared().image(in.wallpaper, in.pixels);
            // The dark veil lies over the plain grey as well, so a missing wallpaper still gives a
            // dark backdrop.
            View under = picture ? filling(*picture) : Shape::rectangle().fill(Color::rgb8(17, 17, 17));
            return ZStack({under, Shape::rectangle().fill(Color::black(0.62))}).clipped();
        }
        case BackdropKind::own: {
            const auto picture = ImageStore::shared().image(in.image, in.pixels);
            View glows = glowsCanvas(glowsFor(in.kind, in.designScale), in.kind);
            // Without a picture the glows stand alone and unveiled. With one they stay underneath
            // and show through where it is transparent.
            if (!picture) return glows;
            const auto veil = LinearGradient{.stops = {{Color::black(0.35), 0}, {Color::black(0.6), 1}}};
            return ZStack({glows, filling(*picture), Shape::rectangle().fill(veil)}).clipped();
        }
        default: return glowsCanvas(glowsFor(in.kind, in.designScale), in.kind);
    }
}

View BackdropView::body() const {
    const Input in = input;
    const double displayScale = environment().displayScale;
    return GeometryReader([in, displayScale](const GeometryProxy& g) {
               const Size size = g.size;
               const double s = designScaleOf(size);
               // A backdrop with no room shows nothing, and asks for no
               // glass: a hidden surface built at launch must not set up
               // the renderer (a driver and its compiler) nobody needs yet.
               const bool room = size.width > 0 && size.height > 0;
               // The order of the operands matters: with no room, `&&` stops before the renderer
               // is asked whether it is available.
               const auto plan = glassPlan(in.props.kind, in.layout, in.still, room && GlassRenderer::available());
               std::optional<std::filesystem::path> image;
               // An empty path counts as no picture, the same test that BackdropContent uses when
               // it chooses between the invisible block and the placeholder.
               if (in.props.imagePath && !in.props.imagePath->empty()) image = *in.props.imagePath;
               // A live panel replaces the painted background entirely. Otherwise pictures are
               // requested for the longer side in pixels: 1440 × 900 at a display scale of 2 asks
               // for 2880.
               View background = plan.live == GlassKind::panel
                                     ? View(GlassLayer({.kind = GlassKind::panel, .designScale = s}))
                                     : View(BackdropBackground(
                                           {.kind = in.props.kind,
                                            .image = image,
                                            .wallpaper = in.wallpaper,
                                            .designScale = s,
                                            .pixels = static_cast<int>(std::max(size.width, size.height) * displayScale)}));
               return ZStack({Shape::rectangle().fill(Color::black()), background,
                              PlacedContent({.props = in.props, .layout = in.layout, .display = size, .glass = plan})})
                   .frame({.width = size.width, .height = size.height})
                   .clipped();
           })
        .colorScheme(ColorScheme::dark)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityLabel(std::string(backdropAccessibilityLabel(in.props.kind)));
}

}  // namespace tarnhollow::ui
