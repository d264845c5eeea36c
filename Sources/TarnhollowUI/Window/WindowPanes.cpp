/*
 * Layers fills, borders and shadows around a view handed in, and returns the result without
 * keeping any state.
 */
#include "TarnhollowUI/Window/WindowPanes.h"

#include "Platform/Views/Views.h"

namespace tarnhollow::ui {

using namespace platform::views;

View windowPane(View content, PaneTint tint) { return paneGlass(std::move(content), tint, 20); }

View PaneButtonFace::apply(View label) const {
    const Shape shape = Shape::roundedRectangle(radius, CornerStyle::continuous);
    // Hovering takes the card fill to full opacity; otherwise it is `rest`, 0.6 by default. The
    // border ignores hit testing, so it takes no clicks.
    return label.background(shape.fill(palette.cardTop.opacity(hover ? 1.0 : rest)))
        .overlay(shape.strokeBorder(palette.hairline, 0.5).allowsHitTesting(false));
}

View PrimaryButtonFace::apply(View label) const {
    const Shape shape = Shape::roundedRectangle(radius, CornerStyle::continuous);
    View face = label.background(shape.fill(Palette::primaryFill()));
    if (edgeLight) {
        // White fades from 0.3 at the top to clear at the centre, so the lower half shows no edge.
        face = face.overlay(
            shape.strokeBorder(LinearGradient{stopsOf({Color::white(0.3), Color::clear()}), UnitPoint::top(),
                                              UnitPoint::center()},
                               1)
                .allowsHitTesting(false));
    }
    return face.shadow(Palette::blue().opacity(glowOpacity), glowRadius, 0, glowY, shape);
}

}  // namespace tarnhollow::ui
