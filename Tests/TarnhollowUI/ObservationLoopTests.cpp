/*
 * Checks that a loop runs its work once inside start, then again from the main run loop after a
 * value the work has read changes. Each test sets observed values and drains the run loop by hand,
 * so it decides exactly when a pending run may happen.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Observation.h"
#include "TarnhollowUI/Panels/ObservationLoop.h"
#include "TarnhollowUI/Panels/UILog.h"

using namespace tarnhollow::ui;
using tarnhollow::platform::dispatch::RunLoop;
using tarnhollow::platform::foundation::ObservedValue;

namespace {

struct Model {
    ObservedValue<int> a{0};
    ObservedValue<int> b{0};
    ObservedValue<int> unread{0};
};

TEST(ObservationLoop, BurstOfChangesRunsOnceOnTheNextTurn) {
    Model m;
    std::vector<std::pair<int, int>> seen;
    auto loop = ObservationLoop::start([&] { seen.emplace_back(m.a.get(), m.b.get()); });
    ASSERT_EQ(seen.size(), 1u);  // ran before start returned

    // Three sets across two values become one run, which sees only the final state, 3 and 2.
    m.a.set(1);
    m.b.set(2);
    m.a.set(3);
    EXPECT_EQ(seen.size(), 1u);  // never inside the mutation
    RunLoop::main().drain();
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {3, 2}}));

    // The work never reads this value, so setting it must not schedule a run.
    m.unread.set(5);
    m.b.set(2);  // unchanged value
    RunLoop::main().drain();
    EXPECT_EQ(seen.size(), 2u);

    m.b.set(4);
    RunLoop::main().drain();
    EXPECT_EQ(seen.back(), (std::pair{3, 4}));
}

TEST(ObservationLoop, StoppedOrDroppedLoopRunsNoMore) {
    Model m;
    int runs = 0;
    // The comparison holds for the values used here, so each run reads the value and adds exactly
    // one.
    auto loop = ObservationLoop::start([&] { runs += m.a.get() >= 0; });
    m.a.set(1);
    loop->stop();  // after the change was reported, before its run
    RunLoop::main().drain();
    m.a.set(2);
    RunLoop::main().drain();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(loop->running());

    auto dropped = ObservationLoop::start([&] { runs += m.b.get() >= 0; });
    m.b.set(1);
    // Released with a change still pending; the total of 2 is one starting run from each loop.
    dropped.reset();
    RunLoop::main().drain();
    m.b.set(2);
    RunLoop::main().drain();
    EXPECT_EQ(runs, 2);
}

TEST(ObservationLoop, ThrowingWorkIsLoggedAndRunsAgain) {
    UILogCapture log;
    Model m;
    int runs = 0;
    auto loop = ObservationLoop::start([&] {
        ++runs;
        if (m.a.get() == 1) throw std::runtime_error("frame refused");
    });
    m.a.set(1);
    RunLoop::main().drain();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].first, UILogLevel::fault);
    EXPECT_EQ(log.lines()[0].second, "surface update raised std::runtime_error: frame refused");

    // The work read the value before throwing, so this change still reaches it: runs are the
    // start, the throw and this one.
    m.a.set(2);
    RunLoop::main().drain();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
