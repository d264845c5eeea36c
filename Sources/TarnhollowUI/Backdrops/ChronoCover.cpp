/*
 * Draws the chronograph in fixed design points: a 640-point dial built in layers, and a task list
 * or card placed next to it. `ChronoCover::body` picks the arrangement from `compact`, the
 * backdrop's kind and whether there are tasks, and both arrangements build the dial through
 * `chronoDial`. The dial's parts are positioned by hand against one square centred on (320, 320),
 * so a change to `dialSide` alone would leave their offsets behind. Progress reaches the drawing
 * twice from the same clamped fraction: in whole steps as the lit tick, and continuously as the
 * hand's angle.
 */
#include "TarnhollowUI/Backdrops/ChronoCover.h"

#include <cmath>
#include <numbers>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/CoverStyles.h"
#include "TarnhollowUI/Backdrops/InnerShadow.h"
#include "TarnhollowUI/Backdrops/TaskLists.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

constexpr double dialSide = 640;
constexpr double toRadians = std::numbers::pi / 180;
constexpr Color dialGlow = Color::rgb8(120, 150, 255);
constexpr Color dialTip = Color::rgb8(201, 215, 255);

// Gives the dial's layers one origin: children sit at the square's top left, so an offset inside
// it reads as a plain dial coordinate.
View dialSquare(View content) {
    return ZStack(Alignment::topLeading(), {content}).frame({.width = dialSide, .height = dialSide,
                                                           .alignment = Alignment::topLeading()});
}

// The offset is the top left of the disc's box, not its centre: the hand's 10-point tip needs x =
// 315 to be centred on 320.
View disc(double diameter, Paint paint, double x, double y) {
    return Shape::circle().fill(std::move(paint)).frame({.width = diameter, .height = diameter}).offset(x, y);
}

View dialBody() {
    const auto face = RadialGradient{.stops = {{Color::rgb8(22, 32, 74), 0},
                                               {Color::rgb8(12, 19, 48), 0.52},
                                               {Color::rgb8(7, 11, 28), 1}},
                                     .center = UnitPoint{0.5, 0.38},
                                     .startRadius = 0,
                                     .endRadius = 509.7};
    View faceView =
        ZStack({Shape::circle().fill(face),
                InnerShadow({.color = Color::black(0.45), .y = -30, .blur = 80, .shape = InnerShadowShape::ellipse()}),
                InnerShadow({.color = labelInk(0.07), .y = 2, .blur = 0, .shape = InnerShadowShape::ellipse()}),
                Shape::circle().strokeBorder(labelInk(0.08), 1)})
            .frame({.width = dialSide, .height = dialSide});
    // The two larger discs share the face's centre (-13 + 333 = -12 + 332 = 320) and reach past
    // the square's edges. The 664 disc must come second, as it covers all but a 1-point rim of the
    // 666 one.
    return dialSquare(Group({disc(666, labelInk(0.08), -13, -13),
                             Shape::circle()
                                 .fill(Color::rgb8(10, 12, 19))
                                 .frame({.width = 664, .height = 664})
                                 .shadow(Color::black(0.6), 70, 0, 50)
                                 .offset(-12, -12),
                             faceView}));
}

// One tick's bar, from 298 points out toward the centre, turned to its place.
PathData tickPath(int j, Point centre) {
    const double length = j % 5 == 0 ? 18 : 9;
    const PathData bar = roundedRectPath(Rect::make(-1, -298, 2, length), {1, 1, 1, 1}, CornerStyle::continuous);
    // Fifty ticks share the circle, so a step is 360 / 50 = 7.2 degrees. Y grows downward, so a
    // growing angle turns the bar clockwise from the top: tick 10 stands at 72 degrees, beside the
    // numeral 10.
    const double a = 7.2 * j * toRadians;
    const double c = std::cos(a), s = std::sin(a);
    PathData out = bar;
    for (auto& p : out.points) p = {centre.x + p.x * c - p.y * s, centre.y + p.x * s + p.y * c};
    return out;
}

View dialTicks(int lit) {
    View ticks = Canvas(
        [lit](CanvasContext& context, const Rect& r) {
            const Point c{r.x + r.width / 2, r.y + r.height / 2};
            PathData texture;
            // A faint texture of 180 one-degree wedges with one-degree gaps, gathered in one path
            // and filled once. The -90 puts angle 0 at the top.
            for (int d = 0; d < 360; d += 2) {
                texture.moveTo(c);
                texture.arc(c, 320, (d - 90) * toRadians, (d + 1 - 90) * toRadians, true);
                texture.close();
            }
            context.fill(texture, Color::white(1, 0.022));
            for (int j = 0; j < 50; ++j) {
                // The lit tick is skipped here and drawn below as a shape of its own, since it
                // alone carries a shadow. Ticks before it have passed and are dim (0.16); those
                // after it are still to come (0.78).
                if (j == lit) continue;
                context.fill(tickPath(j, c), j < lit ? labelInk(0.16) : labelInk(0.78));
            }
        },
        static_cast<std::uint64_t>(lit));
    // At a fraction of 1 `lit` is 50, which matches no tick: all fifty are drawn dim above and
    // this view stays empty.
    View glowing;
    if (lit < 50) {
        glowing = Shape::custom([lit](const Rect& r, const std::vector<double>&) {
                      return tickPath(lit, {r.x + r.width / 2, r.y + r.height / 2});
                  })
                      .fill(coverHighlight)
                      .shadow(dialGlow.opacity(0.7), 5);
    }
    return ZStack({ticks, glowing}).frame({.width = dialSide, .height = dialSide});
}

View dialNumbers() {
    std::vector<View> numerals;
    for (int i = 0; i < 5; ++i) {
        // Numeral i stands at the angle of tick 10 × i. For i = 1 that is 72 degrees, or about x =
        // 320 + 249 = 569 and y = 319 - 81 = 238.
        const double a = 72 * i * toRadians;
        numerals.push_back(Text(std::to_string(10 * i))
                               .font(Font::system(15, FontWeight::medium).monospacedDigit())
                               .tracking(0.6)
                               .foreground(labelInk(0.42))
                               .frame({.width = 40})
                               .position(320 + 262 * std::sin(a), 319 - 262 * std::cos(a)));
    }
    return ZStack(ViewList(std::move(numerals))).frame({.width = dialSide, .height = dialSide});
}

// The hand is built pointing straight up, its line running from y = 30 to the centre at 320 and
// both tip discs centred on (320, 31). Then the whole square is turned, so the frame must stay
// centred on the dial. A fraction of 0.25 brings the hand to the right-hand side.
View dialHand(double fraction) {
    const auto fade = LinearGradient{.stops = {{coverHighlight, 0}, {coverHighlight.opacity(0.5), 0.4},
                                               {coverHighlight.opacity(0), 1}}};
    return dialSquare(Group({Shape::roundedRectangle(1).fill(fade).frame({.width = 2, .height = 290}).offset(319, 30),
                             disc(18, dialGlow.opacity(0.55), 311, 22).blur(8),
                             disc(10, dialTip, 315, 26)}))
        .rotationEffect(fraction * 2 * std::numbers::pi);
}

// Monospaced digits keep the width steady from 59 to 58 minutes; it changes with the number of
// digits, which the measuring of the content counts on.
View minutesFigure(std::int64_t minutes, double size, double tracking) {
    return Text(std::to_string(minutes))
        .font(Font::system(size, FontWeight::thin).monospacedDigit())
        .tracking(tracking)
        .foreground(Color::rgb8(233, 237, 247));
}

View dialReadout(std::int64_t minutes, const std::string& until, bool compact) {
    // Spans the dial's whole width so the content is centred across it, leaving only its top to
    // choose.
    const auto line = [](View content, double top) {
        return content.frame({.width = dialSide}).offset(0, top);
    };
    if (compact) {
        return dialSquare(line(VStack(HorizontalAlignment::center, 4.0,
                                      {minutesFigure(minutes, 150, -6),
                                       smallCaps(core::Copy::minutesUnit, {.size = 44, .spacing = 8.8, .alpha = 0.5})}),
                               360));
    }
    return dialSquare(Group(
        {line(smallCaps(core::Copy::tarnhollow, {.size = 13, .spacing = 4.16, .alpha = 0.4}), 168),
         line(VStack(HorizontalAlignment::center, 8.0,
                     {minutesFigure(minutes, 96, -3.84),
                      smallCaps(core::Copy::minUntil(until), {.size = 15, .spacing = 3.9, .alpha = 0.45})}),
              376)}));
}

View chronoDial(const core::BackdropProps& props, bool compact) {
    const double fraction = props.clampedFraction();
    View hub = ZStack({Shape::circle().fill(Color::rgb8(10, 15, 34)), Shape::circle().strokeBorder(dialTip.opacity(0.7), 1.5)})
                   .frame({.width = 10, .height = 10})
                   .offset(315, 315);
    // Later layers lie on top: the hub covers the hand's inner end, and the readout is drawn over
    // the hand.
    return dialSquare(Group({dialBody(), dialTicks(chronoLitTick(props)), compact ? View() : dialNumbers(),
                             dialHand(fraction), hub, dialReadout(props.minutesLeft(), props.until, compact)}));
}

}  // namespace

// The cast drops the part after the point, so the tick trails the hand by less than one step: at
// 0.33, 16.5 becomes tick 16 at 115.2 degrees while the hand stands at 118.8.
int chronoLitTick(const core::BackdropProps& props) { return static_cast<int>(50 * props.clampedFraction()); }

View ChronoCover::body() const {
    const auto& props = input.props;
    const bool glass = props.kind == core::BackdropKind::chronoGlass;
    const bool hasTasks = !props.tasks.empty();
    if (input.compact) {
        // The glass kind gets its card even with no tasks, the plain kind only when there are
        // some. The width follows: 900 with a card, or the dial's own 640.
        const bool card = glass || hasTasks;
        return VStack(HorizontalAlignment::center, 60.0,
                      {chronoDial(props, true), card ? View(CompactTaskCard({.props = props, .glass = glass})) : View()})
            .frame({.width = card ? 900.0 : 640.0});
    }
    View list;
    double dialX = 160;
    if (glass) {
        list = GlassList({.props = props, .painted = input.paintedGlass}).offset(860, 190);
    } else if (hasTasks) {
        list = PlainList(props).frame({.width = 380, .height = 900, .alignment = Alignment::leading()}).offset(910, 0);
    } else {
        // With no list the dial is centred: (1440 - 640) / 2 = 400. Its top of 130 is (900 - 640)
        // / 2 in each case.
        dialX = 400;
    }
    return ZStack(Alignment::topLeading(), {chronoDial(props, false).offset(dialX, 130), list})
        .frame({.width = 1440, .height = 900, .alignment = Alignment::topLeading()});
}

}  // namespace tarnhollow::ui
