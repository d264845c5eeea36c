#pragma once
// A clock that moves only when a test says so. Constructing one installs it
// in the main run loop; destroying it puts the real clock back. advance()
// fires the main loop's timers in deadline order, each seeing its own
// deadline as the time, then runs the work they posted.

#include "Platform/Dispatch/Clock.h"

#include <atomic>
#include <memory>

namespace tarnhollow::platform::dispatch {

class ManualClock {
public:
    // Starts at `startSeconds` (an arbitrary origin; only differences matter).
    explicit ManualClock(double startSeconds = 1000.0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    Nanos now() const;
    double nowSeconds() const;
    // Moves time forward by `seconds` (negative counts as 0), firing timers.
    void advance(double seconds);
    // Runs work that is due now without moving time.
    void settle();

private:
    struct Source;
    std::shared_ptr<Source> source_;
};

}  // namespace tarnhollow::platform::dispatch
