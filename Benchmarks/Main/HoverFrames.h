// A hover timed frame by frame: each iteration moves the pointer of `host`
// to the other of two points and draws the first frame of what the move
// animates (one 60 Hz frame later on `clock`); then, untimed, the animation
// settles. Reports the area repainted per change in "points²/change".
#pragma once

#include <benchmark/benchmark.h>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Views/ViewHost.h"

namespace tarnhollow::benchmarks {

inline void hoverFramesBetween(benchmark::State& state, platform::views::ViewHost& host,
                               platform::dispatch::ManualClock& clock, platform::views::Point a,
                               platform::views::Point b) {
    bool flip = false;
    double repainted = 0;
    for (auto _ : state) {
        host.events().pointerMoved(flip ? a : b);
        clock.advance(1.0 / 60);
        for (const auto& r : host.render()) repainted += r.width * r.height;
        flip = !flip;
        state.PauseTiming();
        clock.advance(1);
        host.render();
        state.ResumeTiming();
    }
    state.counters["points²/change"] = repainted / double(state.iterations());
}

}  // namespace tarnhollow::benchmarks
