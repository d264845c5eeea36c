// Cost of the main loop's basic round trips: posting work from another
// thread and getting it run, and a zero-delay timer firing.
#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"

#include <benchmark/benchmark.h>

#include <atomic>

using namespace tarnhollow::platform::dispatch;

static void PostedWorkRoundTrip(benchmark::State& state) {
    auto& loop = RunLoop::main();
    for (auto _ : state) {
        bool done = false;
        globalPool().async([&] { loop.post([&] { done = true; }); });
        loop.runUntil([&] { return done; }, 5);
    }
}
BENCHMARK(PostedWorkRoundTrip)->Unit(benchmark::kMicrosecond);

static void PostOnLoopThread(benchmark::State& state) {
    auto& loop = RunLoop::main();
    for (auto _ : state) {
        bool done = false;
        loop.post([&] { done = true; });
        loop.runUntil([&] { return done; }, 5);
    }
}
BENCHMARK(PostOnLoopThread)->Unit(benchmark::kMicrosecond);

static void TimerFire(benchmark::State& state) {
    auto& loop = RunLoop::main();
    for (auto _ : state) {
        bool done = false;
        loop.after(0, [&] { done = true; });
        loop.runUntil([&] { return done; }, 5);
    }
}
BENCHMARK(TimerFire)->Unit(benchmark::kMicrosecond);

