/*
 * In builds without NDEBUG, checks that requireMainThread lets the main loop's thread pass and
 * ends the process on another thread, with a message giving the file and line of the call.
 */
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Dispatch/MainThread.h"
#include "Platform/Dispatch/RunLoop.h"

namespace tarnhollow::platform::dispatch {
namespace {

#ifndef NDEBUG
TEST(MainThread, CallFromAnotherThreadStopsADebugBuildNamingTheCaller) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RunLoop::main();
    requireMainThread();  // the main loop's own thread passes
    EXPECT_DEATH(
        {
            std::thread other([] { requireMainThread(); });
            other.join();
        },
        "MainThreadTests.cpp:[0-9]+: .* called off the main thread");
}
#endif

}  // namespace
}  // namespace tarnhollow::platform::dispatch
