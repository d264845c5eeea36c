// The flat, painted stand-in of the live glass panel: a dark translucent
// rounded pane with a soft dark inner shadow at the bottom, a thin light
// line along the top inside edge and a faint border. Fills the space it is
// given; used as a background.
#pragma once

#include "Platform/Views/View.h"

namespace tarnhollow::ui {

struct PaintedGlass final : platform::views::ComponentOf<PaintedGlass> {
    struct Input {
        double radius = 44;
        double insetShadowBlur = 40;
        double edge = 1;
        double top = 1;
        double bottomShadow = 18;
    };
    explicit PaintedGlass(Input input) : input(input) {}
    Input input;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
