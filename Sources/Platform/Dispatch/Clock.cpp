/*
 * Converts between seconds and whole nanoseconds, and reads two kernel clocks as one nanosecond
 * count.
 */
#include "Platform/Dispatch/Clock.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace tarnhollow::platform::dispatch {

Nanos secondsToNanos(double seconds) {
    if (std::isnan(seconds) || seconds <= 0) return 0;
    // The cap is a quarter of the Nanos range, about 2.3 billion seconds, so a clock reading can
    // be added to the result without overflow; infinity ends here too.
    constexpr double maxSeconds = static_cast<double>(std::numeric_limits<Nanos>::max() / 4) / 1e9;
    if (seconds >= maxSeconds) return static_cast<Nanos>(maxSeconds * 1e9);
    return static_cast<Nanos>(std::llround(seconds * 1e9));
}

double nanosToSeconds(Nanos nanos) { return static_cast<double>(nanos) / 1e9; }

Nanos UptimeClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

Nanos BootClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace tarnhollow::platform::dispatch
