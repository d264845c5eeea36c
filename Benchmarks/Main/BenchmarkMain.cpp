// The main of the benchmarks that need no main of their own: runs them, then
// ends every background queue's thread before static objects go (a drawing
// or logging worker never reads a table already destroyed).
#include <benchmark/benchmark.h>

#include "Platform/Dispatch/Queue.h"

int main(int argc, char** argv) {
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
