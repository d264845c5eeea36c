// The processor time of every thread of the benchmark's process (the
// drawing pool's workers, the buffer pool's clearing thread, the main
// thread), for frames drawn side by side on several threads: their wall
// time on a loaded machine moves with what else runs on its cores, their
// summed processor time far less. `ProcessTime` adds up the time between
// `start` and `stop`; `perIteration` reports it in milliseconds a frame as
// the counter "cpu_ms" (all threads).
#pragma once

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace tarnhollow::benchmarks {

class ProcessTime {
public:
    void start() { from_ = now(); }
    void stop() { total_ += now() - from_; }
    void perIteration(benchmark::State& state) const {
        if (state.iterations() > 0) state.counters["cpu_ms"] = 1000 * total_ / static_cast<double>(state.iterations());
    }

private:
    static double now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    double from_ = 0, total_ = 0;
};

}  // namespace tarnhollow::benchmarks
