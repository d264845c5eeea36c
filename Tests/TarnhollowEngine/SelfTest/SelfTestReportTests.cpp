// The self-tests' shared pieces: the check line and its count, the closing
// line and status, the pass pump on the manual clock, and how the Safari
// bench reads the window it opened.

#include <sstream>

#include <gtest/gtest.h>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Fakes/FakeBrowserGuard.h"
#include "TarnhollowEngine/SelfTest/Benches.h"
#include "TarnhollowEngine/SelfTest/SelfTestReport.h"

namespace tarnhollow::engine {
namespace {

namespace dispatch = platform::dispatch;

TEST(SelfTestReport, PrintsOneLinePerCheckAndCountsFailures) {
    std::ostringstream out;
    SelfTestReport report(out);
    // Counts how often a detail is built, since the callbacks should cost nothing for a check that
    // held.
    int asked = 0;
    report.check("held", true, [&] { return ++asked, std::string("unused"); });
    report.check("failed bare", false);
    report.check("failed", false, [&] { return ++asked, std::string("why"); });
    // A held check ends in a blank and drops its detail. A failed one has the dash even without a
    // detail.
    EXPECT_EQ(out.str(), "\u2714 held \n\u2716 failed bare \u2014 \n\u2716 failed \u2014 why\n");
    EXPECT_EQ(asked, 1);  // only the failed check's detail, once
    EXPECT_EQ(report.failures(), 2);
}

TEST(SelfTestReport, ClosingLineAndStatusFollowTheFailureCount) {
    const struct {
        int failures;
        const char* extra;
        const char* line;
        int status;
    } cases[] = {
        {0, "", "\nALL CHROME INTEGRATION CHECKS PASSED\n", 0},
        {2, "", "\n2 CHROME INTEGRATION CHECK(S) FAILED\n", 1},
        {3, " (firefox)", "\n3 CHROME INTEGRATION CHECK(S) FAILED (firefox)\n", 1},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        SelfTestReport report(out);
        for (int i = 0; i < c.failures; ++i) report.check("x", false);
        // Empties the stream of the check lines so that only the closing line is compared.
        out.str("");
        EXPECT_EQ(report.close("CHROME INTEGRATION", c.extra), c.status);
        EXPECT_EQ(out.str(), c.line);
    }
}

// Records the clock's time of every tick.
class TimedGuard final : public testing::FakeBrowserGuard {
public:
    TimedGuard(const dispatch::ManualClock& clock) : FakeBrowserGuard(BrowserApp::chrome()), clock_(clock) {}
    // Replaces the fake's own tick, so a pass leaves nothing but its time.
    void tick() override { ticks.push_back(clock_.nowSeconds()); }
    std::vector<double> ticks;

private:
    const dispatch::ManualClock& clock_;
};

class Pump : public ::testing::Test {
protected:
    void start(double seconds, std::function<bool()> until = {}) {
        // The lambda captures nothing on purpose. Its closure is gone once this statement ends,
        // while the detached coroutine lives on, so what it needs must be passed as parameters,
        // which are kept in the coroutine's frame.
        [](double seconds, TimedGuard& guard, std::function<bool()> until, bool& done) -> dispatch::Task<void> {
            co_await pumpPasses(seconds, guard, std::move(until));
            done = true;
        }(seconds, guard, std::move(until), done)
                                                                                              .detach();
        // Lets the coroutine run up to its first wait, which is why a first tick or an immediate
        // end is visible without advancing the clock.
        clock.settle();
    }

    // Declared before the guard, which holds a reference to it.
    dispatch::ManualClock clock{100.0};
    TimedGuard guard{clock};
    bool done = false;
};

TEST_F(Pump, TicksAtOnceThenEveryQuarterSecondUntilItsDeadline) {
    start(4);
    clock.advance(3.9);
    EXPECT_FALSE(done);
    clock.advance(0.1);
    EXPECT_TRUE(done);
    // Four seconds hold 16 quarter steps, from 100.0 to 103.75. At 104.0 the deadline is reached
    // and no further tick follows.
    ASSERT_EQ(guard.ticks.size(), 16u);
    for (std::size_t i = 0; i < guard.ticks.size(); ++i) EXPECT_DOUBLE_EQ(guard.ticks[i], 100.0 + 0.25 * i);
}

TEST_F(Pump, StopsBeforeTheTickAfterItsConditionHolds) {
    // The condition is asked before each tick: ticks come at 0 and 0.25 s, and at 0.5 s it holds,
    // so the third is left out.
    start(4, [&] { return guard.ticks.size() == 2; });
    clock.advance(0.5);
    EXPECT_TRUE(done);
    EXPECT_EQ(guard.ticks.size(), 2u);
}

TEST_F(Pump, NoTimeOrAConditionAlreadyMetMeansNoTick) {
    start(0);
    EXPECT_TRUE(done);
    // Both runs share the flag, so it must be reset or the second check would pass on the first
    // run's result.
    done = false;
    start(4, [] { return true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(guard.ticks.empty());
}

TEST(SafariBench, ReadsTheOpenedWindowFromItsReply) {
    const struct {
        const char* reply;
        const char* window;
        std::vector<std::string> tabs;
    } cases[] = {
        {"42|3", "42", {"1", "2", "3"}},
        {"42|x", "42", {"1"}},  // a count that is no number
        {"42||+2", "42", {"1", "2"}},
    };
    // The reply is the window and the tab count, separated by bars. Empty fields between bars are
    // skipped, a plus sign is accepted, and tabs are numbered from 1 up to the count.
    for (const auto& c : cases) {
        const auto opened = SafariBench::parseOpened(c.reply);
        EXPECT_EQ(opened.window, c.window) << c.reply;
        EXPECT_EQ(opened.tabs, c.tabs) << c.reply;
    }
    // Without a window there is nothing to work on, so this is a failure and not a default as with
    // a bad count.
    EXPECT_THROW((void)SafariBench::parseOpened("|"), BenchFailure);
}

}  // namespace
}  // namespace tarnhollow::engine
