#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarnhollow::platform::dispatch {
namespace {

TEST(ManualClock, FiresTimersInDeadlineOrderEachSeeingItsOwnDeadline) {
    ManualClock clock(100);
    auto& loop = RunLoop::main();
    std::vector<std::pair<std::string, double>> fired;
    auto note = [&](std::string name) { fired.emplace_back(std::move(name), clock.nowSeconds() - 100); };
    loop.after(3, [&] { note("c"); });
    loop.after(1, [&] { note("a"); });
    loop.every(2, 0.2, [&] { note("tick"); });
    loop.after(2, [&] { note("b"); });  // same deadline as the first tick: added later, runs later

    clock.advance(4.5);

    std::vector<std::pair<std::string, double>> expected{
        {"a", 1}, {"tick", 2}, {"b", 2}, {"c", 3}, {"tick", 4}};
    EXPECT_EQ(fired, expected);
    EXPECT_DOUBLE_EQ(clock.nowSeconds(), 104.5);
}

TEST(ManualClock, CancelledTimersNeverFireAndCancelIsIdempotent) {
    ManualClock clock;
    int count = 0;
    auto once = RunLoop::main().after(1, [&] { ++count; });
    auto repeating = RunLoop::main().every(1, 0, [&] { ++count; });
    once.cancel();
    once.cancel();
    clock.advance(2.5);
    EXPECT_EQ(count, 2);
    repeating.cancel();
    clock.advance(10);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(repeating.active());
}

TEST(ManualClock, RepeatingTimerThatCancelsItselfStops) {
    ManualClock clock;
    int count = 0;
    SourceHandle handle;
    handle = RunLoop::main().every(1, 0, [&] {
        ++count;
        handle.cancel();
    });
    clock.advance(5);
    EXPECT_EQ(count, 1);
}

TEST(ManualClock, NegativeOrNaNDelaysRunOnNextTurn) {
    ManualClock clock;
    int count = 0;
    RunLoop::main().after(-5, [&] { ++count; });
    RunLoop::main().after(std::nan(""), [&] { ++count; });
    clock.settle();
    EXPECT_EQ(count, 2);
}

TEST(ManualClock, BadRepeatIntervalsNeverSpin) {
    ManualClock clock;
    int count = 0;
    for (double interval : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        auto handle = RunLoop::main().every(interval, 0, [&] { ++count; });
        EXPECT_FALSE(handle.active()) << interval;
    }
    clock.advance(100);
    EXPECT_EQ(count, 0);
}

TEST(ManualClock, TimerScheduledFromATimerFiresWithinTheSameAdvance) {
    ManualClock clock;
    std::vector<double> at;
    RunLoop::main().after(1, [&] {
        at.push_back(clock.nowSeconds());
        RunLoop::main().after(1, [&] { at.push_back(clock.nowSeconds()); });
    });
    clock.advance(3);
    EXPECT_EQ(at, (std::vector<double>{1001, 1002}));
}

Task<int> sleepThenAnswer(double seconds, CancellationToken token, bool* slept) {
    *slept = co_await sleepFor(seconds, token);
    co_return 42;
}

TEST(TaskSleep, RunsOnTheManualClock) {
    ManualClock clock;
    bool slept = false;
    bool done = false;
    auto wrapper = [](bool* slept, bool* done) -> Task<void> {
        int value = co_await sleepThenAnswer(15, {}, slept);
        EXPECT_EQ(value, 42);
        *done = true;
    };
    wrapper(&slept, &done).detach();
    clock.advance(14.9);
    EXPECT_FALSE(done);
    clock.advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_TRUE(slept);
}

TEST(TaskSleep, CancelledFifteenSecondSleepReturnsAtOnce) {
    ManualClock clock;
    CancellationSource cancel;
    bool slept = true;
    bool done = false;
    auto wrapper = [](CancellationToken token, bool* slept, bool* done) -> Task<void> {
        co_await sleepThenAnswer(15, token, slept);
        *done = true;
    };
    wrapper(cancel.token(), &slept, &done).detach();
    clock.advance(1);
    cancel.cancel();
    clock.settle();  // no time passes
    EXPECT_TRUE(done);
    EXPECT_FALSE(slept);
    EXPECT_DOUBLE_EQ(clock.nowSeconds(), 1001);
}

TEST(TaskSleep, AlreadyCancelledTokenDoesNotSuspend) {
    CancellationSource cancel;
    cancel.cancel();
    bool slept = true;
    EXPECT_EQ(blockOn(sleepThenAnswer(15, cancel.token(), &slept)), 42);
    EXPECT_FALSE(slept);
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
