#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Platform/Dispatch/Queue.h"

namespace tarnhollow::platform::dispatch {
namespace {

// Handed over, the work runs on a pool thread; waiting sees what it did.
TEST(PoolTask, RunsOnThePoolAndIsWaitedFor) {
    std::thread::id ranOn;
    Semaphore begun;
    PoolTask task([&] {
        ranOn = std::this_thread::get_id();
        begun.signal();
    });
    begun.wait();  // begun by a pool thread before anyone waits
    task.wait();
    EXPECT_TRUE(task.done());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    task.wait();  // a second wait returns at once
}

// Every pool thread held up: the one waiting runs the work itself, once,
// and the pool thread that later reaches it finds nothing to do.
TEST(PoolTask, RunsWhereItIsWaitedForWhenNoPoolThreadHasBegunIt) {
    // The pool has a thread for each core the process may run on (under
    // `taskset`, fewer than the machine has).
    cpu_set_t cores;
    CPU_ZERO(&cores);
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    const unsigned threads = std::max(2u, static_cast<unsigned>(CPU_COUNT(&cores)));
    Semaphore holding, release;
    Group held;
    for (unsigned i = 0; i < threads; ++i) {
        held.enter();
        globalPool().async([&] {
            holding.signal();
            release.wait();
            held.leave();
        });
    }
    for (unsigned i = 0; i < threads; ++i) holding.wait();

    std::atomic<int> runs{0};
    std::thread::id ranOn;
    {
        PoolTask task([&] {
            runs.fetch_add(1);
            ranOn = std::this_thread::get_id();
        });
        task.wait();
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    }
    for (unsigned i = 0; i < threads; ++i) release.signal();
    ASSERT_TRUE(held.wait(60));
    // The pool's own turn at it comes after the threads are let go.
    Semaphore drained;
    globalPool().async([&] { drained.signal(); });
    drained.wait();
    EXPECT_EQ(runs.load(), 1);
}

TEST(PoolTask, ThrowsWhatTheWorkThrewWhereItIsWaitedFor) {
    PoolTask task([] { throw std::runtime_error("picture failed"); });
    EXPECT_THROW(task.wait(), std::runtime_error);
    // Let go unwaited, a failing task is still waited for, without throwing.
    std::atomic<bool> ran{false};
    {
        PoolTask unwaited([&] {
            ran.store(true);
            throw std::runtime_error("nobody asks");
        });
    }
    EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
