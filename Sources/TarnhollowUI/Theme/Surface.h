// The background every floating card and panel stands on: one of four looks
// behind the content, the content clipped to a continuous rounded rectangle,
// and three edge strokes on top (inner edge, top highlight, outer edge).
#pragma once

#include <optional>

#include "Platform/Views/Controls.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

enum class SurfaceStyle { glass, pearl, menu, card };

// Puts the surface of `style` behind `content`. Under Reduce Transparency
// (from the environment) every style is a solid `cardTop`.
views::View surface(views::View content, SurfaceStyle style, double radius);

// The behind-window material a style uses in a palette; none for `card`.
std::optional<views::Material> surfaceMaterial(SurfaceStyle style, const Palette& p);

// Outlines a view with a 0.5-pt line inside its bounds: a continuous
// rounded rectangle of `radius`, or a capsule when absent.
views::View hairline(views::View content, Color color, std::optional<double> radius = std::nullopt);

}  // namespace tarnhollow::ui
