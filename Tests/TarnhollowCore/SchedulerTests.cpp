/*
 * Drives the main-loop scheduler on a hand-turned clock, so timers run in order without real
 * waiting. Most tests queue callbacks, move time with advance or settle, and then count what ran.
 * The handles returned by after and every carry an onCancel action, which is what stops a timer.
 * The last tests supply their own clock sources, or use the base class and a bare handle without
 * any timer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "TarnhollowCore/Services/Scheduler.h"

using namespace tarnhollow::core;
using tarnhollow::platform::dispatch::ManualClock;

namespace {

struct Fired {
    std::string what;
    double at;
    friend bool operator==(const Fired&, const Fired&) = default;
};

TEST(MainScheduler, AfterAndEveryFireInDeadlineOrderOnTheMainLoop) {
    ManualClock clock(0);
    MainScheduler scheduler;
    std::vector<Fired> fired;
    // The label is copied because the outer lambda's parameter is gone when the timer fires; the
    // time is read at the firing, not at the scheduling.
    auto note = [&](std::string what) { return [&, what] { fired.push_back({what, clock.nowSeconds()}); }; };

    auto late = scheduler.after(2.5, note("late"));
    auto tick = scheduler.every(1, note("tick"));
    auto early = scheduler.after(0.5, note("early"));
    // Stopping at 3.2 leaves the tick due at 4 pending.
    clock.advance(3.2);

    EXPECT_EQ(fired, (std::vector<Fired>{{"early", 0.5}, {"tick", 1}, {"tick", 2}, {"late", 2.5}, {"tick", 3}}));
    tick->cancel();
}

TEST(MainScheduler, NegativeAndNotANumberDelaysRunOnTheNextPass) {
    ManualClock clock;
    MainScheduler scheduler;
    int runs = 0;
    auto negative = scheduler.after(-5, [&] { ++runs; });
    auto nan = scheduler.after(std::nan(""), [&] { ++runs; });
    // Even a timer that is already due waits for the loop; nothing runs inside after itself.
    EXPECT_EQ(runs, 0);
    clock.settle();
    EXPECT_EQ(runs, 2);
    negative->cancel();  // after firing: harmless
}

TEST(MainScheduler, CancellationStopsTimersAndASecondCancelDoesNothing) {
    ManualClock clock;
    MainScheduler scheduler;
    int once = 0;
    int repeating = 0;
    auto oneShot = scheduler.after(1, [&] { ++once; });
    // Declared before the assignment so the callback can refer to it; the variable is filled by
    // the time the first tick reads it.
    std::shared_ptr<Cancellable> selfCancelling;
    selfCancelling = scheduler.every(1, [&] {
        ++repeating;
        selfCancelling->cancel();
    });
    oneShot->cancel();
    oneShot->cancel();
    EXPECT_FALSE(oneShot->onCancel);
    clock.advance(5);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(repeating, 1);
}

TEST(MainScheduler, DroppingTheHandleOfARepeatingTimerKeepsItRunning) {
    ManualClock clock;
    MainScheduler scheduler;
    int runs = 0;
    auto handle = scheduler.every(0.25, [&] { ++runs; });
    // The copied action can still stop the timer once the handle is gone. One second at 0.25 gives
    // 4 runs.
    auto stop = handle->onCancel;
    handle.reset();
    clock.advance(1);
    EXPECT_EQ(runs, 4);
    stop();
}

TEST(MainScheduler, RepeatingTimersWithBadIntervalsNeverSpin) {
    ManualClock clock;
    MainScheduler scheduler;
    int runs = 0;
    std::vector<std::shared_ptr<Cancellable>> handles;
    for (double interval : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        handles.push_back(scheduler.every(interval, [&] { ++runs; }));
    }
    clock.advance(60);
    EXPECT_EQ(runs, 0);
    for (auto& handle : handles) handle->cancel();
}

TEST(MainScheduler, NowFollowsTheMonotonicClockAndWallNowTheCalendar) {
    std::int64_t monotonic = 5'000'000'000'000;
    Date wall{800'000'000};
    MainScheduler scheduler([&] { return monotonic; }, [&] { return wall; });
    EXPECT_EQ(scheduler.originDate(), Date{800'000'000});

    monotonic += 600'000'000'123;  // ten minutes asleep and a little more
    wall = wall + 3600;            // the system date set an hour ahead
    // The origin 800,000,000 plus 600.000000123 seconds elapsed; the hour added to the wall clock
    // has no part in it.
    EXPECT_DOUBLE_EQ(scheduler.now().timeIntervalSinceReferenceDate, 800'000'600.000000123);
    EXPECT_EQ(scheduler.wallNow(), Date{800'003'600});
}

TEST(Scheduler, AnImplementationWithoutACalendarClockAnswersWallNowWithNow) {
    struct Fixed final : Scheduler {
        Date now() const override { return Date{42}; }
        std::shared_ptr<Cancellable> after(double, Block) override { return nullptr; }
        std::shared_ptr<Cancellable> every(double, Block) override { return nullptr; }
    };
    EXPECT_EQ(Fixed{}.wallNow(), Date{42});
}

TEST(Cancellable, RunsItsActionOnceEvenWhenTheActionCancelsAgain) {
    int runs = 0;
    auto handle = std::make_shared<Cancellable>(nullptr);
    // Capturing by reference keeps the handle from owning itself through its own action. The inner
    // cancel arrives while the first is still running, yet must not start the action again.
    handle->onCancel = [&] {
        ++runs;
        handle->cancel();
    };
    handle->cancel();
    handle->cancel();
    EXPECT_EQ(runs, 1);
}

}  // namespace
