/*
 * Checks that concurrentPerform runs each index once, returns when all are done, copes with a
 * fully occupied pool and passes a failure on to its caller.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/Dispatch/Queue.h"

namespace tarnhollow::platform::dispatch {
namespace {

TEST(ConcurrentPerform, RunsEveryIndexOnceBeforeReturning) {
    std::vector<std::atomic<int>> runs(1000);
    concurrentPerform(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "index " << i;

    // A count of zero returns without calling the work.
    bool called = false;
    concurrentPerform(0, [&](std::size_t) { called = true; });
    EXPECT_FALSE(called);
}

// Every pool thread busy in a call of its own: each caller works through
// its iterations itself instead of waiting for helpers that cannot start.
TEST(ConcurrentPerform, FinishesWhenCalledFromEveryPoolThread) {
    // Two callers more than the reported threads; the floor of 2 covers hardware_concurrency()
    // returning 0. With 8 threads, 10 callers make 500 iterations.
    const unsigned callers = std::max(2u, std::thread::hardware_concurrency()) + 2;
    Group group;
    std::atomic<int> total{0};
    for (unsigned c = 0; c < callers; ++c) {
        group.enter();
        globalPool().async([&] {
            concurrentPerform(50, [&](std::size_t) { total.fetch_add(1); });
            group.leave();
        });
    }
    ASSERT_TRUE(group.wait(60));
    EXPECT_EQ(total.load(), int(callers) * 50);
}

TEST(ConcurrentPerform, RethrowsAFailureAfterTheOthersRan) {
    std::atomic<int> ran{0};
    EXPECT_THROW(concurrentPerform(64,
                                   [&](std::size_t i) {
                                       // Counted before the throw, so the failing index 7 is among
                                       // the 64 and the sum shows that no other index was skipped.
                                       ran.fetch_add(1);
                                       if (i == 7) throw std::runtime_error("band failed");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 64);
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
