/*
 * Drives the main loop's timers and the coroutine sleeps by a clock that moves only when a test
 * says so. While a ManualClock exists the loop takes its time from it: advance() moves the time
 * and fires what falls due on the way, settle() runs what is ready without moving it. The clock
 * starts at 1000 seconds unless told otherwise, which is where the 1001 and 1002 below come from.
 */
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarnhollow::platform::dispatch {
namespace {

// The main loop outlives each test: every timer a test starts is kept here and
// cancelled at the end, so none of them (capturing the test's locals) can fire
// in a later test's advance().
class ManualClockTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& timer : timers) timer.cancel();
    }

    // The handle returned is a copy of the stored one, and cancelling either stops the same timer.
    SourceHandle after(double seconds, std::function<void()> work) {
        return timers.emplace_back(RunLoop::main().after(seconds, std::move(work)));
    }
    SourceHandle every(double interval, std::function<void()> work) {
        return timers.emplace_back(RunLoop::main().every(interval, 0, std::move(work)));
    }

    ManualClock clock;
    std::vector<SourceHandle> timers;
};

TEST_F(ManualClockTest, FiresTimersInDeadlineOrderEachSeeingItsOwnDeadline) {
    const double start = clock.nowSeconds();
    std::vector<std::pair<std::string, double>> fired;
    auto note = [&](std::string name) { fired.emplace_back(std::move(name), clock.nowSeconds() - start); };
    after(3, [&] { note("c"); });
    after(1, [&] { note("a"); });
    every(2, [&] { note("tick"); });
    after(2, [&] { note("b"); });  // same deadline as the first tick: added later, runs later

    // The span takes in the ticks at 2 and 4 but not the one at 6. During each callback the clock
    // shows that timer's deadline, and only afterwards the full 4.5.
    clock.advance(4.5);

    std::vector<std::pair<std::string, double>> expected{{"a", 1}, {"tick", 2}, {"b", 2}, {"c", 3}, {"tick", 4}};
    EXPECT_EQ(fired, expected);
    EXPECT_DOUBLE_EQ(clock.nowSeconds(), start + 4.5);
}

TEST(ManualClock, StartsWhereToldAndDrivesTheMainLoop) {
    ManualClock clock(100);
    EXPECT_DOUBLE_EQ(clock.nowSeconds(), 100);
    EXPECT_EQ(RunLoop::main().now(), clock.now());
}

// A test that leaves its timers running: the next test's clock never fires
// them, while a timer made on the real clock before stays.
TEST(ManualClock, TimersMadeUnderAClockGoWithIt) {
    int earlier = 0, left = 0;
    auto real = RunLoop::main().after(3600, [&] { ++earlier; });
    {
        ManualClock first;
        RunLoop::main().every(1, 0, [&] { ++left; });
        RunLoop::main().after(5, [&] { ++left; });
        // Fires the repeating timer once; the other, due at 5, is still waiting when the clock
        // goes.
        first.advance(1);
        EXPECT_EQ(left, 1);
    }
    ManualClock second;
    // Long enough for both leftover timers to fire if they had survived, yet short of the 3600
    // seconds of the real one.
    second.advance(600);
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(real.active());
    second.advance(3600);
    EXPECT_EQ(earlier, 1);
}

TEST_F(ManualClockTest, CancelledTimersNeverFireAndCancelIsIdempotent) {
    int count = 0;
    auto once = after(1, [&] { ++count; });
    auto repeating = every(1, [&] { ++count; });
    once.cancel();
    once.cancel();
    // The repeating timer fires at 1 and 2. The cancelled one would have made the count 3.
    clock.advance(2.5);
    EXPECT_EQ(count, 2);
    repeating.cancel();
    clock.advance(10);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(repeating.active());
}

TEST_F(ManualClockTest, RepeatingTimerThatCancelsItselfStops) {
    int count = 0;
    SourceHandle handle;
    // The callback refers to the handle, which is assigned by then because nothing fires before
    // the clock advances.
    handle = every(1, [&] {
        ++count;
        handle.cancel();
    });
    clock.advance(5);
    EXPECT_EQ(count, 1);
}

TEST_F(ManualClockTest, NegativeOrNaNDelaysRunOnNextTurn) {
    int count = 0;
    after(-5, [&] { ++count; });
    after(std::nan(""), [&] { ++count; });
    // No time passes here, so both timers must count as due at once.
    clock.settle();
    EXPECT_EQ(count, 2);
}

TEST_F(ManualClockTest, BadRepeatIntervalsNeverSpin) {
    int count = 0;
    // An interval of zero or less would stay due at the same instant and keep advance() from
    // ending; such timers are refused with an inactive handle.
    for (double interval : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        auto handle = every(interval, [&] { ++count; });
        EXPECT_FALSE(handle.active()) << interval;
    }
    clock.advance(100);
    EXPECT_EQ(count, 0);
}

TEST_F(ManualClockTest, TimerScheduledFromATimerFiresWithinTheSameAdvance) {
    std::vector<double> at;
    after(1, [&] {
        at.push_back(clock.nowSeconds());
        // The second delay counts from the first timer's deadline of 1001, not from the end of the
        // advance at 1003.
        after(1, [&] { at.push_back(clock.nowSeconds()); });
    });
    clock.advance(3);
    EXPECT_EQ(at, (std::vector<double>{1001, 1002}));
}

// Answers 42 whether or not the sleep ran its full length; only the flag tells the two apart.
Task<int> sleepThenAnswer(double seconds, CancellationToken token, bool* slept) {
    *slept = co_await sleepFor(seconds, token);
    co_return 42;
}

TEST(TaskSleep, RunsOnTheManualClock) {
    ManualClock clock;
    bool slept = false;
    bool done = false;
    // Captures nothing and takes pointers instead: a coroutine keeps its parameters, but a
    // lambda's captures live in the lambda object and not in the coroutine.
    auto wrapper = [](bool* slept, bool* done) -> Task<void> {
        int value = co_await sleepThenAnswer(15, {}, slept);
        EXPECT_EQ(value, 42);
        *done = true;
    };
    wrapper(&slept, &done).detach();
    // Just short of 15 seconds; the next step reaches 15.1.
    clock.advance(14.9);
    EXPECT_FALSE(done);
    clock.advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_TRUE(slept);
}

TEST(TaskSleep, CancelledFifteenSecondSleepReturnsAtOnce) {
    ManualClock clock;
    CancellationSource cancel;
    // Starts as true so that the false checked below can only come from the sleep.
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
    // No manual clock here: the token is cancelled beforehand, so the task has to finish without
    // waiting for a timer.
    EXPECT_EQ(blockOn(sleepThenAnswer(15, cancel.token(), &slept)), 42);
    EXPECT_FALSE(slept);
}

TEST(TaskSleep, CountingSleepEndsOnTimeAndWhenCancelled) {
    ManualClock clock;
    auto wrapper = [](double seconds, CancellationToken token, std::optional<bool>* result) -> Task<void> {
        auto sleeping = sleepCounting(seconds, std::move(token));
        *result = co_await std::move(sleeping);
    };
    // Empty until the sleep ends, which keeps "still sleeping" apart from the false of a cancelled
    // one.
    std::optional<bool> slept;
    wrapper(6, {}, &slept).detach();
    clock.advance(5.9);
    EXPECT_FALSE(slept.has_value());
    clock.advance(0.2);
    EXPECT_EQ(slept, true);

    CancellationSource cancel;
    std::optional<bool> cancelled;
    wrapper(6, cancel.token(), &cancelled).detach();
    // Stops partway through the six seconds and between two whole ones; the cancel must end the
    // sleep without further time passing.
    clock.advance(2.5);
    cancel.cancel();
    clock.settle();
    EXPECT_EQ(cancelled, false);
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
