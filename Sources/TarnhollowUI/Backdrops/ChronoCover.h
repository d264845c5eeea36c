// The chronograph cover of the two chronograph backdrops: a 640-point dial
// (a dark face, fifty ticks and a hand showing how much of the session has
// passed, five numerals, the whole minutes left) with the session's task
// list beside it, or, in the compact form used beside windows, the task
// card under it. Stateless: rebuilt from every new set of props.
#pragma once

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"

namespace tarnhollow::ui {

struct ChronoCover final : platform::views::ComponentOf<ChronoCover> {
    struct Input {
        core::BackdropProps props;
        bool compact = false;
        // False when the live glass panel is drawn behind the list.
        bool paintedGlass = true;
    };
    explicit ChronoCover(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

// The dial's lit tick: the integer part of 50 × the clamped fraction.
int chronoLitTick(const core::BackdropProps& props);

}  // namespace tarnhollow::ui
