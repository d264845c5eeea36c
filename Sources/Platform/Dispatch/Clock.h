#pragma once
// The clock that drives a run loop's timers. The real one is the uptime clock
// (CLOCK_MONOTONIC: it stops while the machine sleeps, so time asleep never
// counts toward a timer). Tests install a ManualClock instead and move time
// themselves; nothing in a unit test then waits on the real clock.

#include <cstdint>

namespace tarnhollow::platform::dispatch {

// Nanoseconds on some monotonic scale; only differences mean anything.
using Nanos = std::int64_t;

Nanos secondsToNanos(double seconds);
double nanosToSeconds(Nanos nanos);

class Clock {
public:
    virtual ~Clock() = default;
    virtual Nanos now() const = 0;
};

// CLOCK_MONOTONIC.
class UptimeClock final : public Clock {
public:
    Nanos now() const override;
};

// CLOCK_BOOTTIME: like the uptime clock, but it keeps counting while the
// machine sleeps. Run loops never time with it; `sleepCounting` reads it.
class BootClock final : public Clock {
public:
    Nanos now() const override;
};

}  // namespace tarnhollow::platform::dispatch
