#pragma once
// A scheduler for the models' unit tests: timers run on the main run loop,
// so the test's ManualClock fires them; `now` reads that same clock.

#include <memory>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowCore/Services/Scheduler.h"

namespace tarnhollow::testing {

class ManualScheduler final : public core::Scheduler {
public:
    using Date = platform::foundation::Date;

    explicit ManualScheduler(const platform::dispatch::ManualClock& clock) : clock_(clock) {}

    Date now() const override { return Date{clock_.nowSeconds()}; }

    std::shared_ptr<core::Cancellable> after(double seconds, std::function<void()> block) override {
        ++scheduled;
        auto handle = platform::dispatch::RunLoop::main().after(seconds, std::move(block));
        return std::make_shared<core::Cancellable>([handle]() mutable { handle.cancel(); });
    }

    std::shared_ptr<core::Cancellable> every(double seconds, std::function<void()> block) override {
        ++scheduled;
        auto handle = platform::dispatch::RunLoop::main().every(seconds, seconds / 10, std::move(block));
        return std::make_shared<core::Cancellable>([handle]() mutable { handle.cancel(); });
    }

    int scheduled = 0;

private:
    const platform::dispatch::ManualClock& clock_;
};

}  // namespace tarnhollow::testing
