// A process ends its background threads before static objects go: each child
// process below stops the background work and then exits normally.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "Platform/Dispatch/Queue.h"

namespace tarnhollow::platform::dispatch {
namespace {

class BackgroundWorkStopTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A table made on first use, destroyed with the other static objects.
const std::map<int, std::string>& stopTestTable() {
    static const std::map<int, std::string> table{{1, "one"}, {2, "two"}};
    return table;
}

// Queued work finishes before the stop returns, delayed work never runs, and
// the queue's thread reads a static table up to the stop and not after.
TEST_F(BackgroundWorkStopTest, QueuedWorkFinishesAndNothingRunsAfterTheStop) {
    EXPECT_EXIT(
        {
            auto* queue = new SerialQueue("test.stop");  // outlives main, as the shared queues do
            static std::atomic<int> reads{0};
            static std::atomic<bool> delayedRan{false};
            // Work that queues itself again keeps the thread busy reading the
            // table until the stop ends it.
            static std::function<void()> readAgain;
            readAgain = [queue] {
                if (stopTestTable().at(2) != "two") std::abort();
                if (reads.fetch_add(1) < 1000) queue->async(readAgain);
            };
            queue->async(readAgain);
            // Not yet due when the stop comes, however slowly this thread runs.
            queue->after(3600, [] { delayedRan = true; });
            stopBackgroundWork(30);
            const int atStop = reads.load();
            if (atStop == 0) std::_Exit(3);
            if (delayedRan) std::_Exit(5);
            std::exit(reads.load() == atStop ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

// After the stop, work given to a queue or to the pool runs on the caller's
// thread (a sync call included), so nothing waits for a thread that is gone.
int runAfterStop() {
    SerialQueue queue("test.after-stop");
    stopBackgroundWork(30);
    const auto caller = std::this_thread::get_id();
    std::thread::id serial;
    std::thread::id pool;
    std::thread::id synced;
    std::thread::id made;
    queue.async([&] { serial = std::this_thread::get_id(); });
    globalPool().async([&] { pool = std::this_thread::get_id(); });
    queue.sync([&] { synced = std::this_thread::get_id(); });
    SerialQueue later("test.made-after-stop");
    later.async([&] { made = std::this_thread::get_id(); });
    return serial == caller && pool == caller && synced == caller && made == caller ? 0 : 5;
}

TEST_F(BackgroundWorkStopTest, WorkAfterTheStopRunsOnTheCaller) {
    EXPECT_EXIT(std::exit(runAfterStop()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
