// The costs of reaching a simulated browser:
// - one synchronous Apple event from the osascript stand-in to the desktop and
//   back (aim: well under a millisecond), timed inside the script around a
//   loop of calls, so the process start is not counted;
// - one full read of a Chrome with 20 windows of 30 tabs through the
//   Scripting Bridge stand-in, made the way the Chrome driver reads: window
//   ids, four bulk window keys, ids again, then per window tab ids, addresses,
//   titles, ids again and the active tab.
//
//   build/release/Benchmarks/BrowserAutomationBenchmark --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true

#include <fstream>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/ScriptingBridge/ScriptingBridge.h"
#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"

namespace {

namespace desktop = tarnhollow::platform::desktop;
namespace scripting = tarnhollow::platform::scripting;
using nlohmann::json;

constexpr int windowCount = 20;
constexpr int tabsPerWindow = 30;

json scenario() {
    json windows = json::array();
    for (int w = 0; w < windowCount; ++w) {
        json tabs = json::array();
        for (int t = 0; t < tabsPerWindow; ++t) {
            tabs.push_back({{"url", "https://site" + std::to_string(t) + ".example/page/" + std::to_string(w)},
                            {"title", "Page " + std::to_string(t) + " of window " + std::to_string(w)}});
        }
        windows.push_back({{"tabs", tabs}, {"current", 1 + w % tabsPerWindow}});
    }
    return {{"installed",
             json::array(
                 {{{"bundleID", "com.google.Chrome"},
                   {"name", "Google Chrome"},
                   {"bundlePath", "/Applications/Google Chrome.app"}},
                  {{"bundleID", "com.apple.Safari"}, {"name", "Safari"}, {"bundlePath", "/Applications/Safari.app"}}})},
            {"running", json::array({{{"bundleID", "com.google.Chrome"}, {"browser", {{"windows", windows}}}},
                                     {{"bundleID", "com.apple.Safari"}}})}};
}

class Server {
public:
    Server() {
        auto started = tarnhollow::testing::serveScenario(folder_.path(), scenario().dump(), 30.0);
        if (started) process_ = std::move(*started);
        if (process_) {
            client_ = desktop::makeDesktopClient(
                desktop::DesktopClientOptions{.socketPath = socket(), .poster = [](std::function<void()>) {}});
        }
    }
    std::string socket() const { return process_ ? process_->socketPath().string() : std::string(); }
    const std::shared_ptr<desktop::Desktop>& client() const { return client_; }
    desktop::Pid pidOf(const std::string& bundleID) const {
        for (const auto& app : client_->runningApps()) {
            if (app.bundleID == bundleID) return app.pid;
        }
        return 0;
    }

private:
    tarnhollow::testing::TempDir folder_;
    std::unique_ptr<tarnhollow::desktopsim::DesktopProcess> process_;
    std::shared_ptr<desktop::Desktop> client_;
};

// Each iteration is one osascript run of `calls` reads; its manual time is the
// script's own measure of the loop divided by the calls, so a reported
// iteration is one call.
void OsascriptCallRoundTrip(benchmark::State& state) {
    Server server;
    if (!server.client()) {
        state.SkipWithError("the simulated desktop did not start");
        return;
    }
    const int calls = 2000;
    const std::string script =
        "function run(argv) { var app = Application(Number(argv[0])); app.windows.id(); "
        "var start = process_hrtime(); for (var i = 0; i < " +
        std::to_string(calls) +
        "; i++) app.windows.id(); "
        "return String(process_hrtime() - start); }";
    const std::string text = "var process_hrtime = function () { return Date.now() / 1000; };\n" + script;
    ::setenv("TARNHOLLOW_DESKTOP", server.socket().c_str(), 1);
    for (auto _ : state) {
        auto child = tarnhollow::platform::system::spawnProcess(tarnhollow::platform::system::SpawnOptions{
            .path = tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/osascript").string(),
            .arguments = {"-l", "JavaScript", "-e", text, std::to_string(server.pidOf("com.apple.Safari"))}});
        if (!child) {
            state.SkipWithError("osascript did not start");
            return;
        }
        std::string output = tarnhollow::testing::readAll(child->output);
        ::close(child->output);
        ::close(child->error);
        tarnhollow::platform::system::waitForExit(child->pid);
        double seconds = std::atof(output.c_str());
        if (seconds <= 0) {
            state.SkipWithError("the script did not report its time");
            return;
        }
        state.SetIterationTime(seconds / calls);
    }
}

void BulkReadTwentyWindowsOfThirtyTabs(benchmark::State& state) {
    Server server;
    auto app = server.client()
                   ? scripting::SBApplication::forProcess(server.pidOf("com.google.Chrome"), server.client())
                   : nullptr;
    if (!app) {
        state.SkipWithError("no Chrome to read");
        return;
    }
    std::size_t tabsRead = 0;
    for (auto _ : state) {
        tabsRead = 0;
        auto windows = app->valueForKey("windows");
        auto ids = windows.valueForKey("id");
        benchmark::DoNotOptimize(windows.valueForKey("minimized"));
        benchmark::DoNotOptimize(windows.valueForKey("activeTabIndex"));
        benchmark::DoNotOptimize(windows.valueForKey("mode"));
        benchmark::DoNotOptimize(windows.valueForKey("bounds"));
        benchmark::DoNotOptimize(windows.valueForKey("id"));
        for (const auto& id : ids.list()) {
            auto tabs = windows.objectWithID(id).valueForKey("tabs");
            auto tabIDs = tabs.valueForKey("id");
            benchmark::DoNotOptimize(tabs.valueForKey("URL"));
            benchmark::DoNotOptimize(tabs.valueForKey("title"));
            benchmark::DoNotOptimize(tabs.valueForKey("id"));
            benchmark::DoNotOptimize(windows.objectWithID(id).valueForKey("activeTab").valueForKey("id"));
            tabsRead += tabIDs.list().size();
        }
    }
    state.counters["tabs"] = static_cast<double>(tabsRead);
    if (tabsRead != windowCount * tabsPerWindow) state.SkipWithError("the read did not see every tab");
}

}  // namespace

BENCHMARK(OsascriptCallRoundTrip)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulkReadTwentyWindowsOfThirtyTabs)->Unit(benchmark::kMillisecond);
