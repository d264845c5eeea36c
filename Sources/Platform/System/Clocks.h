#pragma once
// The machine's clocks, read the same way by the app and its watcher.
//   uptime:    CLOCK_MONOTONIC, stops while the machine sleeps; paces and
//              measures activity.
//   monotonic: CLOCK_BOOTTIME, keeps counting through sleep; carries the
//              session deadline handed to the watcher.
//   wall:      CLOCK_REALTIME, calendar time (moves when the clock is set).

#include <compare>
#include <cstdint>

namespace tarnhollow::platform::system {

std::uint64_t uptimeNanos();
std::uint64_t monotonicNanos();

// Readings of the uptime and of the monotonic clock as types of their own,
// for the places where the two meet (the watcher's judgement, the deadline
// handed to it), so that passing one for the other does not compile.
struct UptimeInstant {
    std::uint64_t nanos = 0;
    auto operator<=>(const UptimeInstant&) const = default;
};
struct MonotonicInstant {
    std::uint64_t nanos = 0;
    auto operator<=>(const MonotonicInstant&) const = default;
};
inline UptimeInstant uptimeNow() { return {uptimeNanos()}; }
inline MonotonicInstant monotonicNow() { return {monotonicNanos()}; }
// Seconds since 1970-01-01 UTC, with fraction.
double wallSeconds();

}  // namespace tarnhollow::platform::system
