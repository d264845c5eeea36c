// The content block a backdrop shows in its free space: a cover for the
// liquid and chronograph kinds, a frosted pane with the time, a quotation
// or the user's own words, a centred intention, or nothing for the
// desktop picture. Laid out at its natural size in design points; the
// backdrop measures, scales and places it, and gives it the caption size
// that keeps its small lines legible at any scale.
#pragma once

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Backdrops/GlassPlan.h"

namespace tarnhollow::ui {

struct BackdropContent final : platform::views::ComponentOf<BackdropContent> {
    struct Input {
        core::BackdropProps props;
        double caption = 22;  // font size of the caption lines, design points
        bool compact = false;
        GlassPlan glass;
    };
    explicit BackdropContent(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

// A rounded translucent pane with a bright top rim and a deep shadow.
struct FrostedPane {
    double fill = 0.06, edge = 0.12, top = 0.24;
};
platform::views::View frosted(platform::views::View content, FrostedPane pane);

// A 4-point bar: the track, and the fill `fraction` × `width` wide
// (clamped by the caller).
struct ProgressLine final : platform::views::ComponentOf<ProgressLine> {
    struct Input {
        double fraction = 0;
        double width = 440;
    };
    explicit ProgressLine(Input input) : input(input) {}
    Input input;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
