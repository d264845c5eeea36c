// The inside-edge shadow of a shape, as an inset shadow draws it: laid over
// a view and taking its size, it paints the colour where a copy of the
// shape moved by the offset leaves the shape uncovered, softened by the
// blur and clipped to the shape. Clicks pass through it.
#pragma once

#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct InnerShadowShape {
    enum class Kind { roundedRect, ellipse };
    Kind kind = Kind::ellipse;
    double radius = 0;  // of the rounded rectangle
    static InnerShadowShape roundedRect(double radius) { return {Kind::roundedRect, radius}; }
    static InnerShadowShape ellipse() { return {Kind::ellipse, 0}; }
    friend bool operator==(const InnerShadowShape&, const InnerShadowShape&) = default;
};

struct InnerShadow final : platform::views::ComponentOf<InnerShadow> {
    struct Input {
        Color color;
        double x = 0, y = 0;
        double blur = 0;
        InnerShadowShape shape;
    };
    explicit InnerShadow(Input input) : input(input) {}
    Input input;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
