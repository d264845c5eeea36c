// The session time every session view shows, computed when it draws from
// the running session's clock and the flow's `now`: the current run counts
// from when the clock last started (nothing while paused, as on a break, and
// nothing when `now` lies before that), the time used is capped at the
// total, and the done fraction is full when the total is not positive.
#pragma once

#include <cstdint>

#include "TarnhollowCore/Domain/Time.h"

namespace tarnhollow::ui {

struct SessionTime {
    double left = 0;               // seconds, never negative
    double done = 1;               // 0 at the start, 1 at the end
    std::int64_t minutesDone = 0;  // whole minutes used, truncated
};

SessionTime sessionTime(const core::SessionClock& clock, core::Date now);

}  // namespace tarnhollow::ui
