// Checking a large scenario (about 4 MB: 5,000 installed apps of three
// windows each, written one field to a line) as the app and the desktop do
// before they start. Lines are found by search among the newlines' offsets,
// so the check grows with the file's size, not its square. And a scenario
// near the 16 MB bound of 164,483 minimal apps (a bundle identifier and a
// name each): installed apps are found by an index, so the check grows with
// their number, not its square.
//
//   build/release/Benchmarks/ScenarioCheckBenchmark --benchmark_repetitions=3

#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/Scenario.h"

namespace {

std::string largeScenario() {
    nlohmann::json installed = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i) {
        nlohmann::json windows = nlohmann::json::array();
        for (int w = 0; w < 3; ++w) {
            windows.push_back({{"bounds", {{"x", 10 * w}, {"y", 8 * w}, {"width", 800}, {"height", 600}}},
                               {"level", 0},
                               {"title", "Window " + std::to_string(w) + " of app " + std::to_string(i)}});
        }
        const std::string n = std::to_string(i);
        installed.push_back({{"bundleID", "com.example.app" + n},
                             {"name", "App " + n},
                             {"bundlePath", "/Applications/App" + n + ".app"},
                             {"policy", "regular"},
                             {"windows", windows}});
    }
    return nlohmann::json{{"installed", installed}}.dump(2);
}

// Checks `text` once an iteration.
void checkEachIteration(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto checked = tarnhollow::desktopsim::checkScenario(text);
        if (!checked) state.SkipWithError(checked.error().reason.c_str());
        benchmark::DoNotOptimize(checked);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_CheckLargeScenario(benchmark::State& state) { checkEachIteration(state, largeScenario()); }
BENCHMARK(BM_CheckLargeScenario)->Unit(benchmark::kMillisecond);

std::string minimalAppsScenario() {
    nlohmann::json installed = nlohmann::json::array();
    for (int i = 0; i < 164'483; ++i) {
        const std::string n = std::to_string(i);
        installed.push_back({{"bundleID", "com.example.minimal.app" + n}, {"name", "Minimal app " + n}});
    }
    return nlohmann::json{{"installed", installed}}.dump(2);
}

void BM_CheckMinimalAppsScenario(benchmark::State& state) { checkEachIteration(state, minimalAppsScenario()); }
BENCHMARK(BM_CheckMinimalAppsScenario)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
