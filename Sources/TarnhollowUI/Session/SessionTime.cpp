/*
 * Takes all three values from one clock at the same `now`, so they agree; 119 used seconds give
 * `minutesDone` 1.
 */
#include "TarnhollowUI/Session/SessionTime.h"

#include <algorithm>
#include <cmath>

namespace tarnhollow::ui {

SessionTime sessionTime(const core::SessionClock& clock, core::Date now) {
    const double used = clock.elapsed(now);
    return {.left = clock.remaining(now),
            .done = clock.fraction(now),
            .minutesDone = static_cast<std::int64_t>(std::floor(std::max(0.0, used) / 60))};
}

}  // namespace tarnhollow::ui
