// What one whole browser-guard pass costs, per family, on a served simulated
// desktop whose browser has 10 windows of 20 tabs and one chosen tab: the
// tick, the read, the plan, the actions and the bookkeeping on the main
// thread (the guard passes at most five times a second, so a pass must stay
// well under 0.2 s). CPU is this process's (the guard's queue included);
// the desktop server and Safari's script worker run in processes of their own.
//
//   build/release/Benchmarks/GuardPassBenchmark --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <cstdlib>
#include <fstream>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/ProcessHelpers.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"
#include "TarnhollowEngine/Guard/LiveBrowsers.h"

namespace {

namespace desktop = tarnhollow::platform::desktop;
namespace dispatch = tarnhollow::platform::dispatch;
namespace engine = tarnhollow::engine;
using nlohmann::json;

constexpr int windowCount = 10;
constexpr int tabCount = 20;

std::string page(int w, int t) { return "https://site" + std::to_string(w * tabCount + t) + ".example/page"; }

json scenario(const std::string& bundleID, const std::string& name) {
    json windows = json::array();
    for (int w = 0; w < windowCount; ++w) {
        json tabs = json::array();
        for (int t = 0; t < tabCount; ++t)
            tabs.push_back({{"url", page(w, t)}, {"title", "Page " + std::to_string(t)}});
        windows.push_back({{"tabs", tabs}});
    }
    return {{"installed",
             json::array({{{"bundleID", bundleID}, {"name", name}, {"bundlePath", "/Applications/" + name + ".app"}}})},
            {"running", json::array({{{"bundleID", bundleID}, {"browser", {{"windows", windows}}}}})}};
}

// With `readOnly`, one Firefox read (the reader alone, through the guard's
// registered reader) instead of a whole pass.
void GuardPass(benchmark::State& state, engine::BrowserApp app, bool readOnly = false) {
    (void)dispatch::RunLoop::main();  // this thread is the main one, before any other thread posts
    tarnhollow::testing::TempDir folder;
    auto started = tarnhollow::testing::serveScenario(folder.path(), scenario(app.bundleID, app.name).dump(), 30.0);
    if (!started) {
        state.SkipWithError("the simulated desktop did not start");
        return;
    }
    const std::string socket = (*started)->socketPath().string();
    ::setenv(desktop::desktopSocketVariable, socket.c_str(), 1);
    engine::setOSAScriptTool(tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/osascript").string());
    auto client = desktop::makeDesktopClient(desktop::DesktopClientOptions{
        .socketPath = socket,
        .poster = [](std::function<void()> work) { dispatch::RunLoop::main().post(std::move(work)); }});
    engine::useLiveBrowsers(client);
    desktop::Pid pid = 0;
    for (const auto& running : client->runningApps()) {
        if (running.bundleID == app.bundleID) pid = running.pid;
    }
    // The chosen tab: the first tab of the front window, by the browser's own ids.
    std::string window;
    std::string tab;
    if (app.family == engine::BrowserFamily::chromium) {
        auto driver = engine::browserDrivers().chrome(pid, 2);
        auto read = driver ? driver->snapshot([](const std::string&) { return true; }, false)
                           : std::unexpected(engine::ChromeDriverError{});
        if (read && !read->windows.empty()) {
            window = read->windows.front().id;
            tab = read->windows.front().tabs.front().id;
        }
    } else if (app.family == engine::BrowserFamily::firefox) {
        auto read = engine::browserDrivers().readFirefox(pid);
        if (read && !read->windows.empty()) {
            window = read->windows.front().id;
            tab = read->windows.front().selected.value_or("");
        }
    } else {
        window = "1";
        tab = "1";
    }
    if (window.empty() || tab.empty()) {
        state.SkipWithError("no browser to read");
        return;
    }
    if (readOnly) {
        for (auto _ : state) {
            auto read = engine::browserDrivers().readFirefox(pid);
            if (!read || read->windows.size() != windowCount) state.SkipWithError("the read failed");
            benchmark::DoNotOptimize(read);
        }
        return;
    }
    auto guard = engine::BrowserGuard::make(app, false, std::nullopt,
                                            engine::GuardHooks{.desktop = client, .idleSeconds = [] { return 0.0; }});
    engine::BrowserLock lock{app, pid, window, {{tab, 1, page(0, 0), page(0, 0), "Page 0"}}};
    if (auto failed = dispatch::blockOn(guard->prepare({lock}))) {
        state.SkipWithError(failed->c_str());
        return;
    }
    const auto passOnce = [&] {
        guard->setLastRun(engine::distantPast);
        guard->tick();
        dispatch::RunLoop::main().runUntil([&] { return !guard->inFlight(); }, 10);
    };
    for (int i = 0; i < 3; ++i) passOnce();  // the other windows minimized, the worker started
    for (auto _ : state) passOnce();
    if (!guard->healthy()) state.SkipWithError("the guard reported a problem");
    (void)dispatch::blockOn(guard->stop());
}

void ChromeGuardPass(benchmark::State& state) {
    GuardPass(state, {"com.google.Chrome", "Google Chrome", "Google Chrome", engine::BrowserFamily::chromium});
}
void SafariGuardPass(benchmark::State& state) {
    GuardPass(state, {"com.apple.Safari", "Safari", "Safari", engine::BrowserFamily::safari});
}
void FirefoxGuardPass(benchmark::State& state) {
    GuardPass(state, {"org.mozilla.firefox", "Firefox", "Firefox", engine::BrowserFamily::firefox});
}

void FirefoxRead(benchmark::State& state) {
    GuardPass(state, {"org.mozilla.firefox", "Firefox", "Firefox", engine::BrowserFamily::firefox}, true);
}

}  // namespace

BENCHMARK(ChromeGuardPass)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(SafariGuardPass)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(FirefoxGuardPass)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(FirefoxRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
