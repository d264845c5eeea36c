#pragma once
// Driving a browser guard in unit tests: tasks run to completion and passes
// finish on the manual clock, while the guard's queue works on its own thread.

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"

namespace tarnhollow::engine::testing {

template <class T>
platform::dispatch::Task<void> storeInto(platform::dispatch::Task<T> task, std::optional<T>* out) {
    out->emplace(co_await std::move(task));
}

inline platform::dispatch::Task<void> markDone(platform::dispatch::Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// Runs the main loop's posted work (time stands still) until `done` holds.
template <class Done>
bool settleUntil(platform::dispatch::ManualClock& clock, Done done) {
    for (int i = 0; i < 200000; ++i) {
        clock.settle();
        if (done()) return true;
        std::this_thread::yield();
    }
    return false;
}

template <class T>
T finish(platform::dispatch::ManualClock& clock, platform::dispatch::Task<T> task) {
    std::optional<T> result;
    storeInto(std::move(task), &result).detach();
    EXPECT_TRUE(settleUntil(clock, [&] { return result.has_value(); })) << "the task did not finish";
    return std::move(*result);
}

inline void finish(platform::dispatch::ManualClock& clock, platform::dispatch::Task<void> task) {
    bool done = false;
    markDone(std::move(task), &done).detach();
    EXPECT_TRUE(settleUntil(clock, [&] { return done; })) << "the task did not finish";
}

// Moves time past the pass spacing, ticks, and waits for the pass to end.
inline void pass(platform::dispatch::ManualClock& clock, BrowserGuard& guard) {
    clock.advance(1.1);
    guard.tick();
    EXPECT_TRUE(settleUntil(clock, [&] { return !guard.inFlight(); })) << "the pass did not finish";
}

}  // namespace tarnhollow::engine::testing
