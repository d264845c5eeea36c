/*
 * Builds small coroutines and runs each to its end with blockOn on the calling thread, then checks
 * the result, the exception or the thread it finished on. Two tests call RunLoop::main() first,
 * because hops back to main need a main loop that belongs to the test thread. The remaining tests
 * check the pieces such coroutines lean on: a counting group, a semaphore and the order a serial
 * queue keeps.
 */
#include "Platform/Dispatch/Task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tarnhollow::platform::dispatch {
namespace {

Task<int> answer() { co_return 41; }

Task<int> plusOne() {
    int value = co_await answer();
    co_return value + 1;
}

Task<std::string> fails() {
    // The co_return below is never reached, but it makes this function a coroutine. The throw is
    // therefore kept in the task for the awaiter and does not escape from the call itself.
    throw std::runtime_error("boom");
    co_return "";
}

TEST(Task, IsLazyAndChainsResults) {
    bool started = false;
    // The flag goes in as a parameter, not a capture. Parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, a temporary that is gone before blockOn
    // starts the body.
    auto task = [](bool* started) -> Task<int> {
        *started = true;
        co_return 7;
    }(&started);
    EXPECT_FALSE(started);
    EXPECT_EQ(blockOn(std::move(task)), 7);
    EXPECT_TRUE(started);
    EXPECT_EQ(blockOn(plusOne()), 42);
}

TEST(Task, ExceptionReachesTheAwaiter) {
    auto probe = []() -> Task<std::string> {
        try {
            co_return co_await fails();
        } catch (const std::runtime_error& e) {
            co_return std::string(e.what());
        }
    };
    EXPECT_EQ(blockOn(probe()), "boom");
}

TEST(Task, ContinuationResumesOnMainWhenResumedElsewhere) {
    SerialQueue queue("test.continuation");
    auto task = [](SerialQueue* queue) -> Task<bool> {
        int value =
            co_await withContinuation<int>([queue](Continuation<int> c) { queue->async([c] { c.resume(5); }); });
        co_return value == 5 && RunLoop::isMainThread();
    };
    RunLoop::main();  // the test thread owns the main loop
    EXPECT_TRUE(blockOn(task(&queue)));
}

TEST(Task, HopsToASerialQueueAndBackToMain) {
    SerialQueue queue("test.hop");
    RunLoop::main();
    auto task = [](SerialQueue* queue) -> Task<std::pair<bool, bool>> {
        co_await resumeOn(*queue);
        // Read before the hop back, since both answers change once the coroutine resumes on main.
        bool onQueue = queue->isCurrent() && !RunLoop::isMainThread();
        co_await resumeOnMain();
        co_return std::make_pair(onQueue, RunLoop::isMainThread());
    };
    auto [onQueue, onMain] = blockOn(task(&queue));
    EXPECT_TRUE(onQueue);
    EXPECT_TRUE(onMain);
}

#ifndef NDEBUG
TEST(TaskDeathTest, ContinuationResumedTwiceIsCaughtInDebugBuilds) {
    // This style runs the test program afresh for the child process, which matters once threads
    // exist: a plain fork copies only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto task = []() -> Task<void> {
                co_await withContinuation<void>([](Continuation<void> c) {
                    c.resume();
                    c.resume();
                });
            };
            blockOn(task());
        },
        "resumed twice");
}
#endif

TEST(Group, WaitsForAllAndNotifiesOnce) {
    Group group;
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) {
        // Entered before the work is handed over, so wait() cannot find the group empty while work
        // is still to come.
        group.enter();
        globalPool().async([&] {
            ++done;
            group.leave();
        });
    }
    EXPECT_TRUE(group.wait(10));
    EXPECT_EQ(done.load(), 8);
}

TEST(Semaphore, TimesOutWithoutSignalAndTakesOneWithIt) {
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.wait(0));
    semaphore.signal();
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(SerialQueue, RunsWorkInOrderAndSyncWaits) {
    SerialQueue queue("test.order");
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
    // An empty sync is a barrier: the queue runs one item at a time, so all 100 appends are done
    // when it returns and the vector can be read without a lock.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
