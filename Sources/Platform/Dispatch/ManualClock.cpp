/*
 * Stands in for the main run loop's clock with an atomic time held in a shared source, which moves
 * when the loop calls back during an advance.
 */
#include "Platform/Dispatch/ManualClock.h"

#include "Platform/Dispatch/RunLoop.h"

namespace tarnhollow::platform::dispatch {

struct ManualClock::Source final : Clock {
    std::atomic<Nanos> time{0};
    Nanos now() const override { return time.load(); }
};

ManualClock::ManualClock(double startSeconds) : source_(std::make_shared<Source>()) {
    source_->time = secondsToNanos(startSeconds);
    RunLoop::main().setClock(source_);
}

ManualClock::~ManualClock() { RunLoop::main().setClock(nullptr); }

Nanos ManualClock::now() const { return source_->now(); }

double ManualClock::nowSeconds() const { return nanosToSeconds(now()); }

void ManualClock::advance(double seconds) {
    Nanos target = source_->now() + secondsToNanos(seconds);
    // The loop picks each intermediate time up to the target and hands it to the callback, so the
    // source is not set to the target up front.
    RunLoop::main().advanceClockTo(target, [this](Nanos t) { source_->time = t; });
}

void ManualClock::settle() { advance(0); }

}  // namespace tarnhollow::platform::dispatch
