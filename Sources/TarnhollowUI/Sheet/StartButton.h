// The wide call to action at the foot of the start sheet: what pressing does
// over what will be kept. It knows no model: the page passes every text,
// the state flags and the action. `enabled` gates the click and fades the
// pill; `done` is the green finished look (always opaque); `dimmed` fades a
// usable pill. The pointer brightens an enabled pill at once, without
// animation. `BlurFade` is the blur-and-fade that content transitions use.
#pragma once

#include <functional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct StartButtonInputs {
    std::string label;
    std::string subline;
    bool enabled = true;
    bool done = false;
    bool dimmed = false;
    std::string identifier;
    std::function<void()> action;
};
struct StartButton final : views::ComponentWith<StartButton, StartButtonInputs> {
    using ComponentWith::ComponentWith;
    // Full when done, or enabled and not dimmed; 0.45 otherwise.
    static double opacityFor(bool enabled, bool done, bool dimmed);
    // The finished look's green.
    static Color doneFill() { return Color::rgb8(22, 105, 59); }
    views::View body() const override;
};

// Blurred by 5 pt and invisible while active; untouched otherwise.
views::View blurFade(views::View content, bool active);
// The transition that sharpens an arriving view out of a blur while it fades
// in (and the reverse on leaving); a plain fade under Reduce Motion.
views::Transition blurFadeTransition();

}  // namespace tarnhollow::ui
