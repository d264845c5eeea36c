/*
 * Maps slider positions to whole settings and back to a knob position, showing the last drag
 * position only while setting still maps it to the stored value.
 */
#include "TarnhollowUI/Window/ShapesSlider.h"

#include <algorithm>
#include <cmath>

namespace tarnhollow::ui {

namespace {
// A position as a whole setting, clamped first so that no position, however
// far out, is converted out of range.
std::int64_t wholeSetting(double position) { return static_cast<std::int64_t>(std::round(std::clamp(position, 0.0, 100.0))); }
}  // namespace

std::int64_t ShapesSlider::setting(double position) {
    // NaN would pass through the clamp, and converting it to an integer is undefined, so NaN and
    // the infinities count as 0.
    if (!std::isfinite(position)) position = 0;
    const auto rounded = static_cast<std::int64_t>(std::clamp(std::round(position), 0.0, 100.0));
    // Adding 2 and dropping the remainder rounds to the nearest 5: 13 gives 15 - 0 = 15, 12 gives
    // 14 - 4 = 10.
    return rounded + 2 - (rounded + 2) % 5;
}

std::int64_t ShapesSlider::slide(double position, std::int64_t stored) {
    if (!std::isfinite(position)) return stored;
    if (dragged && setting(*dragged) != stored) editing = false;
    if (editing) {
        dragged = position;
        return wholeSetting(position);
    }
    dragged.reset();
    const double difference = position - static_cast<double>(stored);
    // From a stored 35, position 36 gives 40 and position 34 gives 30.
    if (std::abs(difference) < 5) {
        if (difference > 0) return stored + 5;
        if (difference < 0) return stored - 5;
        return stored;
    }
    return wholeSetting(position);
}

double ShapesSlider::shown(std::int64_t stored) const {
    if (dragged && setting(*dragged) == stored) return *dragged;
    return static_cast<double>(stored);
}

}  // namespace tarnhollow::ui
