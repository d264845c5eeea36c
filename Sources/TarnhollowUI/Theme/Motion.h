// The shared fonts and animations of the interface. `Motion` reads the
// system's Reduce Motion setting on every call (not the environment) and
// shortens or replaces its animations while it is on.
#pragma once

#include "Platform/Views/Animation.h"
#include "Platform/Views/Text.h"

namespace tarnhollow::ui {

struct Typeface {
    static platform::views::Font text(double size, platform::views::FontWeight weight);
    // Digits of equal width.
    static platform::views::Font numerals(double size, platform::views::FontWeight weight);
    static platform::views::Font mono(double size);
};

struct Motion {
    static bool reduce();
    // A spring of response `duration` and damping 0.85; under Reduce Motion
    // an ease-in-out of at most 0.15 s.
    static platform::views::Animation move(double duration);
    static platform::views::Animation spring(double duration) { return move(duration); }
    // An ease-out of `duration`; under Reduce Motion at most 0.15 s.
    static platform::views::Animation fade(double duration);
};

}  // namespace tarnhollow::ui
