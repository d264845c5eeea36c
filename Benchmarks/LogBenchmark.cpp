// What a logging call costs its caller: the time stamp and the hand-over to
// the log queue, never the disk. The file, the system log and the standard
// output copy are written on the log's own queues, far more slowly than lines
// are handed over. So every case runs a fixed number of calls (the writer's
// work, not the timer, sets how long a case takes), and the log is drained
// every 1,000 calls and at the end, outside the timing, so that the queue
// stays short and one case's backlog never runs into the next.
//
// Run: build/release/Benchmarks/LogBenchmark (results on standard error;
// standard output, where the log copies its lines, goes to /dev/null).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#include "Platform/System/Folders.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "Platform/Dispatch/Queue.h"

namespace {

using tarnhollow::engine::flushLog;
using tarnhollow::engine::log;
using tarnhollow::engine::logOnce;

constexpr int batch = 1'000;
constexpr benchmark::IterationCount calls = 20'000;  // per thread

void drainEveryBatch(benchmark::State& state, int i) {
    if (i % batch != batch - 1) return;
    state.PauseTiming();
    flushLog();
    state.ResumeTiming();
}

// After the timed loop: what is still queued is written before the next case.
void finish(benchmark::State& state) {
    flushLog();
    state.SetItemsProcessed(state.iterations());
}

void LogShortLine(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        log("reconcile: hid com.example.Editor (pid 4242)");
        drainEveryBatch(state, i++);
    }
    finish(state);
}
BENCHMARK(LogShortLine)->Iterations(calls)->Threads(1)->Threads(4)->UseRealTime();

void LogLineWithAddress(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        log("browser: sent back https://example.com/some/long/path?with=query&and=more#fragment");
        drainEveryBatch(state, i++);
    }
    finish(state);
}
BENCHMARK(LogLineWithAddress)->Iterations(calls);

void LogOnceRepeated(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        logOnce("recovery: record could not be saved");
        drainEveryBatch(state, i++);
    }
    finish(state);
}
BENCHMARK(LogOnceRepeated)->Iterations(calls);

}  // namespace

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    // A private log file for the run, and the log's standard-output copies
    // out of the way of the results.
    const auto folder =
        tarnhollow::platform::system::temporaryRoot() / ("tarnhollow-log-benchmark-" + std::to_string(::getpid()));
    if (!tarnhollow::platform::system::ensurePrivateFolder(folder)) return 1;
    ::setenv("TARNHOLLOW_LOG", (folder / "tarnhollow.log").c_str(), 1);
    std::cout.rdbuf(std::cerr.rdbuf());
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    flushLog();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
