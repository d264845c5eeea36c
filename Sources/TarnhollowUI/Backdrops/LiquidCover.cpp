/*
 * Lays out the countdown cover in two shapes: a fixed 1440 by 900 scene with everything placed by
 * offset, and a compact column. One geometry function decides the bubble's rectangle and the
 * cover's body sizes its bubble box from it, so glass placed with the same function lands on that
 * box. Whether there are tasks changes both the rectangle and whether the focus header is shown.
 */
#include "TarnhollowUI/Backdrops/LiquidCover.h"

#include "Platform/Foundation/Text.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/CoverStyles.h"
#include "TarnhollowUI/Backdrops/FocusHeader.h"

namespace tarnhollow::ui {

using namespace platform::views;

// The numbers centre the bubble: 380 + 680 + 380 = 1440 in the full scene, and 70 + 760 + 70 = 900
// in the compact column with tasks. With tasks the full bubble ends at 96 + 580 = 676, just above
// the header at 690.
std::optional<Rect> CoverGeometry::bubble(const core::BackdropProps& props, bool compact) {
    if (props.kind != core::BackdropKind::liquid) return std::nullopt;
    const bool hasTasks = !props.tasks.empty();
    if (compact) return Rect::make(hasTasks ? 70 : 0, 0, 760, 640);
    return Rect::make(380, 96, 680, hasTasks ? 580 : 708);
}

View BubbleBox::body() const {
    // The clear rectangle still takes up the frame, so the layout is the same whether or not the
    // bubble is painted here.
    if (!input.still) return Shape::rectangle().fill(Color::clear());
    // The end radius is half of the 440 point figure, so the rim fades out exactly at the circle's
    // edge; the dark middle reaches 0.70 * 220 = 154 points.
    const auto rim = RadialGradient{.stops = {{Color::rgb8(5, 5, 12), 0.70},
                                              {Color::rgb8(56, 103, 232, 0.55), 0.84},
                                              {Color::rgb8(255, 122, 217, 0.40), 0.92},
                                              {Color::clear(), 1.0}},
                                    .center = UnitPoint::center(),
                                    .startRadius = 0,
                                    .endRadius = 220};
    View figure = VStack(HorizontalAlignment::center, 6.0,
                         {Text(std::to_string(input.minutes))
                              .font(Font::system(220, FontWeight::medium).monospacedDigit())
                              .tracking(-6.6),
                          Text(platform::foundation::text::uppercased(core::Copy::minLeft))
                              .font(Font::system(30, FontWeight::semibold))
                              .tracking(10.2)
                              .foreground(Color::rgb8(205, 214, 255))})
                      .frame({.width = 440, .height = 440})
                      .background(Shape::circle().fill(rim));
    return ZStack({figure}).frame({.maxWidth = infinity, .maxHeight = infinity}).clipped();
}

View LiquidCover::body() const {
    const auto& props = input.props;
    const Rect r = CoverGeometry::bubble(props, input.compact).value_or(Rect{});
    const bool hasTasks = !props.tasks.empty();
    View bubble = BubbleBox({.minutes = props.minutesLeft(), .still = input.stillGlass})
                      .frame({.width = r.width, .height = r.height});
    if (input.compact) {
        // Only the rectangle's size is used here; the column's own width of 900 or 760 has to
        // agree with the x that the geometry gives.
        return VStack(HorizontalAlignment::center, 30.0,
                      {bubble, hasTasks ? View(FocusingOn({.props = props, .compact = true})) : View()})
            .frame({.width = hasTasks ? 900.0 : 760.0});
    }
    View name = HStack(VerticalAlignment::center, 16.0,
                       {Text(std::string(core::Copy::focusSession)), Text("·").foreground(labelInk(0.25)),
                        Text(core::Copy::until(props.until))})
                    .font(Font::system(20))
                    .foreground(labelInk(0.5));
    return ZStack(Alignment::topLeading(),
                  {name.frame({.width = 1440}).offset(0, 64), bubble.offset(r.x, r.y),
                   hasTasks ? FocusingOn({.props = props, .compact = false}).frame({.width = 1440}).offset(0, 690)
                            : View()})
        .frame({.width = 1440, .height = 900, .alignment = Alignment::topLeading()});
}

}  // namespace tarnhollow::ui
