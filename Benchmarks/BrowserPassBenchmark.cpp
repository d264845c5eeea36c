// What one guard pass costs in the Chromium-family driver and the planners
// (the guard runs a pass up to five times a second):
// - ChromeReadPlanApply: a served simulated Chrome with one window of 30 tabs,
//   two of them locked, one of which has wandered off each pass: read the
//   browser, plan, apply the plan (a reset re-checked as it acts);
// - FirefoxReadPlanApply: the same for a served simulated Firefox through
//   Accessibility: read the tree, plan, apply (the send-back reads again,
//   checks the window and the address field, types and presses Return);
// - ChromePlanOnly / FirefoxPlanOnly: the pure planners over a 30-tab window
//   plus four other windows, without any browser.
//
//   build/release/Benchmarks/BrowserPassBenchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <fstream>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Browsers/ChromeDriver.h"
#include "TarnhollowEngine/Browsers/ChromeEnforcement.h"
#include "TarnhollowEngine/Browsers/FirefoxDriver.h"
#include "TarnhollowEngine/Browsers/FirefoxEnforcement.h"

namespace {

namespace desktop = tarnhollow::platform::desktop;
namespace engine = tarnhollow::engine;
using nlohmann::json;

constexpr int tabCount = 30;

std::string page(int t) { return "https://site" + std::to_string(t) + ".example/page"; }

json scenario(const std::string& bundleID, const std::string& name, int current) {
    json tabs = json::array();
    for (int t = 0; t < tabCount; ++t) tabs.push_back({{"url", page(t)}, {"title", "Page " + std::to_string(t)}});
    return {{"installed",
             json::array({{{"bundleID", bundleID}, {"name", name}, {"bundlePath", "/Applications/" + name + ".app"}}})},
            {"running",
             json::array({{{"bundleID", bundleID},
                           {"browser", {{"windows", json::array({{{"tabs", tabs}, {"current", current}}})}}}}})}};
}

void ChromeReadPlanApply(benchmark::State& state) {
    tarnhollow::testing::TempDir folder;
    auto started = tarnhollow::testing::serveScenario(folder.path(),
                                                      scenario("com.google.Chrome", "Google Chrome", 1).dump(), 30.0);
    if (!started) {
        state.SkipWithError("the simulated desktop did not start");
        return;
    }
    auto client = desktop::makeDesktopClient(desktop::DesktopClientOptions{
        .socketPath = (*started)->socketPath().string(), .poster = [](std::function<void()>) {}});
    desktop::Pid pid = 0;
    for (const auto& app : client->runningApps()) {
        if (app.bundleID == "com.google.Chrome") pid = app.pid;
    }
    auto driver = engine::ChromeDriver::make(pid, 2, client);
    auto baseline = driver ? driver->snapshot() : std::unexpected(engine::ChromeDriverError{});
    if (!baseline || baseline->windows.empty()) {
        state.SkipWithError("no Chrome to read");
        return;
    }
    const auto& window = baseline->windows.front();
    engine::TabLockState lock{.window = window.id, .front = window.tabs[0].id};
    for (int t : {0, 1}) {
        lock.tabs.push_back({.id = window.tabs[t].id, .prefix = page(t), .fallback = page(t)});
    }
    engine::ChromeSession session(lock);
    session.adoptBaseline(*baseline);
    const std::string wandering = window.tabs[1].id;
    std::size_t actions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        client->automate(json{{"op", "browser"},
                              {"pid", pid},
                              {"do", "navigate"},
                              {"window", std::stoll(window.id)},
                              {"tab", std::stoll(wandering)},
                              {"url", "https://elsewhere.example/"}}
                             .dump(),
                         5);
        state.ResumeTiming();
        auto snapshot = driver->snapshot([](const std::string&) { return true; }, true);
        if (!snapshot) {
            state.SkipWithError(snapshot.error().description.c_str());
            return;
        }
        const auto plan = engine::chrome_enforcement::plan(*snapshot, session, true, 0);
        actions = plan.actions.size();
        if (!driver->apply(plan.actions)) {
            state.SkipWithError("apply failed");
            return;
        }
    }
    state.counters["actions"] = static_cast<double>(actions);
}

void FirefoxReadPlanApply(benchmark::State& state) {
    tarnhollow::testing::TempDir folder;
    auto started =
        tarnhollow::testing::serveScenario(folder.path(), scenario("org.mozilla.firefox", "Firefox", 2).dump(), 30.0);
    if (!started) {
        state.SkipWithError("the simulated desktop did not start");
        return;
    }
    auto client = desktop::makeDesktopClient(desktop::DesktopClientOptions{
        .socketPath = (*started)->socketPath().string(), .poster = [](std::function<void()>) {}});
    desktop::Pid pid = 0;
    for (const auto& app : client->runningApps()) {
        if (app.bundleID == "org.mozilla.firefox") pid = app.pid;
    }
    engine::FirefoxRegistry registry;
    const engine::FirefoxAccess access{client, {}};
    auto baseline = engine::firefox_reader::live(pid, registry, access);
    if (!baseline || baseline->windows.empty()) {
        state.SkipWithError("no Firefox to read");
        return;
    }
    const auto& window = baseline->windows.front();
    engine::FirefoxSession session;
    engine::TabLockState lock{.window = window.id, .front = window.tabs[1].id};
    for (int t : {0, 1}) lock.tabs.push_back({.id = window.tabs[t].id, .prefix = page(t), .fallback = page(t)});
    session.locks.push_back(lock);
    // The simulator's own ids of the window and the wandering tab, for the person.
    const json seeded =
        json::parse(client->automate(json{{"op", "browserState"}, {"pid", pid}}.dump(), 5).value_or("{}"));
    const json wanderer{{"op", "browser"},
                        {"pid", pid},
                        {"do", "navigate"},
                        {"window", seeded["windows"][0]["id"]},
                        {"tab", seeded["windows"][0]["tabs"][1]["id"]},
                        {"url", "https://elsewhere.example/"}};
    std::size_t actions = 0;
    std::int64_t sentBack = 0;
    for (auto _ : state) {
        state.PauseTiming();
        client->automate(wanderer.dump(), 5);
        state.ResumeTiming();
        auto snapshot = engine::firefox_reader::live(pid, registry, access);
        if (!snapshot) {
            state.SkipWithError(snapshot.error().detail.c_str());
            return;
        }
        const auto plan = engine::firefox_enforcement::plan(*snapshot, session, true, 0);
        actions = plan.actions.size();
        engine::FirefoxDriver driver(pid, registry, access);
        if (auto applied = driver.apply(plan.actions); !applied) {
            state.SkipWithError(applied.error().c_str());
            return;
        }
        sentBack = driver.sendBacksDone();
    }
    state.counters["actions"] = static_cast<double>(actions);
    state.counters["sentBack"] = static_cast<double>(sentBack);
}

engine::ChromeSnapshot chromeSnapshot() {
    engine::ChromeSnapshot snapshot;
    for (int w = 0; w < 5; ++w) {
        engine::ChromeSnapshot::Window window{.id = "w" + std::to_string(w)};
        for (int t = 0; t < (w == 0 ? tabCount : 5); ++t) {
            window.tabs.push_back({"t" + std::to_string(w) + "-" + std::to_string(t), page(t), "Page"});
        }
        snapshot.windows.push_back(std::move(window));
    }
    return snapshot;
}

void ChromePlanOnly(benchmark::State& state) {
    const auto snapshot = chromeSnapshot();
    engine::TabLockState lock{.window = "w0",
                              .tabs = {{.id = "t0-0", .prefix = page(0), .fallback = page(0)},
                                       {.id = "t0-1", .prefix = page(1), .fallback = page(1)}},
                              .front = "t0-0"};
    engine::ChromeSession session(lock);
    session.adoptBaseline(snapshot);
    for (auto _ : state) benchmark::DoNotOptimize(engine::chrome_enforcement::plan(snapshot, session, true, 0));
}

void FirefoxPlanOnly(benchmark::State& state) {
    engine::FirefoxSnapshot snapshot;
    for (int w = 0; w < 5; ++w) {
        engine::FirefoxSnapshot::Window window{.id = "ff" + std::to_string(w), .url = page(1)};
        for (int t = 0; t < (w == 0 ? tabCount : 5); ++t) {
            window.tabs.push_back({"ff" + std::to_string(w) + "-" + std::to_string(t), "Page"});
        }
        window.selected = window.tabs[1].id;
        snapshot.windows.push_back(std::move(window));
    }
    engine::FirefoxSession session;
    session.locks.push_back({.window = "ff0",
                             .tabs = {{.id = "ff0-0", .prefix = page(0), .fallback = page(0)},
                                      {.id = "ff0-1", .prefix = page(1), .fallback = page(1)}},
                             .front = "ff0-0"});
    for (auto _ : state) benchmark::DoNotOptimize(engine::firefox_enforcement::plan(snapshot, session, true, 0));
}

}  // namespace

BENCHMARK(ChromeReadPlanApply)->Unit(benchmark::kMillisecond);
BENCHMARK(FirefoxReadPlanApply)->Unit(benchmark::kMillisecond);
BENCHMARK(ChromePlanOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirefoxPlanOnly)->Unit(benchmark::kMicrosecond);
