// The liquid cover: a large round bubble with the whole minutes left, a
// line naming the session and its end time, and with tasks the focus
// header and a row of pills. The bubble is normally the live glass the
// backdrop draws over the cover's bubble box; without it the cover paints
// a still bubble of its own. Stateless: rebuilt from every new set of props.
#pragma once

#include <optional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"

namespace tarnhollow::ui {

struct CoverGeometry {
    // The bubble's rectangle in the cover's own design points, for `liquid`
    // props only; the backdrop places the live bubble with it.
    static std::optional<platform::views::Rect> bubble(const core::BackdropProps& props, bool compact);
};

struct BubbleBox final : platform::views::ComponentOf<BubbleBox> {
    struct Input {
        std::int64_t minutes = 1;
        bool still = true;  // false: the live glass draws the bubble
    };
    explicit BubbleBox(Input input) : input(input) {}
    Input input;
    platform::views::View body() const override;
};

struct LiquidCover final : platform::views::ComponentOf<LiquidCover> {
    struct Input {
        core::BackdropProps props;
        bool compact = false;
        bool stillGlass = true;
    };
    explicit LiquidCover(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
