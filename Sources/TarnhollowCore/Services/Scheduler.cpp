#include "TarnhollowCore/Services/Scheduler.h"

#include <cmath>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Clocks.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

void Cancellable::cancel() {
    auto action = std::move(onCancel);
    onCancel = nullptr;
    if (action) action();
}

MainScheduler::MainScheduler()
    : MainScheduler([] { return static_cast<std::int64_t>(platform::system::monotonicNanos()); },
                    [] { return Date::fromUnix(platform::system::wallSeconds()); }) {}

MainScheduler::MainScheduler(MonotonicNanos monotonic, WallTime wall)
    : monotonic_(std::move(monotonic)), wall_(std::move(wall)) {
    originDate_ = wall_();
    origin_ = monotonic_();
}

Date MainScheduler::now() const {
    std::int64_t elapsed = monotonic_() - origin_;
    // Whole seconds and the fraction apart, so long uptimes keep their
    // sub-second precision.
    double seconds = static_cast<double>(elapsed / 1'000'000'000) + static_cast<double>(elapsed % 1'000'000'000) / 1e9;
    return originDate_.addingTimeInterval(seconds);
}

Date MainScheduler::wallNow() const { return wall_(); }

namespace {

// The timer keeps the block; the handle keeps the timer only to stop it.
std::shared_ptr<Cancellable> cancelling(dispatch::SourceHandle timer) {
    return std::make_shared<Cancellable>([timer]() mutable { timer.cancel(); });
}

}  // namespace

std::shared_ptr<Cancellable> MainScheduler::after(double seconds, Block block) {
    double delay = seconds >= 0 ? seconds : 0;  // NaN fails the test too
    return cancelling(dispatch::RunLoop::main().after(delay, std::move(block)));
}

std::shared_ptr<Cancellable> MainScheduler::every(double seconds, Block block) {
    double tolerance = std::isfinite(seconds) && seconds > 0 ? seconds / 10 : 0;
    return cancelling(dispatch::RunLoop::main().every(seconds, tolerance, std::move(block)));
}

}  // namespace tarnhollow::core
