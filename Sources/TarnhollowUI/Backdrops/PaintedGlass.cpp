/*
 * Draws the pane as four layers of one rounded outline, back to front, with fixed colours and
 * measures taken from the input.
 */
#include "TarnhollowUI/Backdrops/PaintedGlass.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Backdrops/CoverStyles.h"
#include "TarnhollowUI/Backdrops/InnerShadow.h"

namespace tarnhollow::ui {

using namespace platform::views;

View PaintedGlass::body() const {
    const auto pane = Shape::roundedRectangle(input.radius, CornerStyle::circular);
    const auto shape = InnerShadowShape::roundedRect(input.radius);
    // The dark shadow's offset is negated, so a bottomShadow of 18 gives y -18 and the shade
    // gathers at the bottom edge; the light line has zero blur and stays sharp.
    return ZStack({
        pane.fill(Color::rgb8(10, 10, 15, 0.55)),
        InnerShadow({.color = Color::black(0.35), .y = -input.bottomShadow, .blur = input.insetShadowBlur, .shape = shape}),
        InnerShadow({.color = labelInk(0.3), .y = input.top, .blur = 0, .shape = shape}),
        pane.strokeBorder(labelInk(0.16), input.edge),
    });
}

}  // namespace tarnhollow::ui
