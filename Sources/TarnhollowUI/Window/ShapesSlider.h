// How the background-shapes slider meets its stored setting: the setting is
// a whole percentage kept at a multiple of 5, the slider a continuous 0…100.
// While the user drags, the knob follows the pointer and the setting moves
// in steps of 5; a change outside a drag (a key, a nudge) moves the setting
// by at least one whole step. A stored value changed elsewhere during a drag
// ends the drag's hold on the knob.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct ShapesSlider {
    std::optional<double> dragged;
    bool editing = false;

    // The setting a slider position stands for: rounded, clamped to 0…100,
    // moved to the nearest multiple of 5 (12.4 → 10, 12.6 → 15, 98 → 100).
    static std::int64_t setting(double position);
    // Takes the slider's new position; returns the setting to store.
    std::int64_t slide(double position, std::int64_t stored);
    // The position the knob shows for the stored setting.
    double shown(std::int64_t stored) const;

    bool operator==(const ShapesSlider&) const = default;
};

}  // namespace tarnhollow::ui
