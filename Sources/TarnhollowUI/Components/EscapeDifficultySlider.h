// The four-stop slider with which the user picks how hard leaving a session
// early will be. It writes the level straight into its caller's binding and
// never sets a level below `floor`.
#pragma once

#include <optional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/Rules.h"

namespace tarnhollow::ui {

struct EscapeDifficultySliderInputs {
    platform::views::Binding<core::ExitMode> level;
    core::ExitMode floor = core::ExitMode::easy;
};
struct EscapeDifficultySlider final
    : platform::views::ComponentWith<EscapeDifficultySlider, EscapeDifficultySliderInputs> {
    using ComponentWith::ComponentWith;

    // The knob's fraction for a pointer at `x` in a track of `width`
    // (clamped to the floor's stop and the end), and the level it selects.
    static double fractionAt(double x, double width, core::ExitMode floor);
    static core::ExitMode levelAt(double fraction, core::ExitMode floor);
    // One step from `current` (left/down −1, right/up +1), within floor…impossible.
    static core::ExitMode stepped(core::ExitMode current, int step, core::ExitMode floor);

    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
