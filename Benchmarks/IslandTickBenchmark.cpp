// The session islands' main-thread work against the 60 Hz frame (16.7 ms):
// one tick of ten islands over ten guarded browser windows of the
// in-process desktop, steady (content tops known, reads excluded), and a
// face change (a send-back on one island) with the island's next frame
// drawn at 2×. The aim is a small fraction of the frame.
//
//   build/release/Benchmarks/IslandTickBenchmark

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "TarnhollowUI/Islands/SessionIslands.h"

namespace {

namespace desktop = tarnhollow::platform::desktop;
using namespace tarnhollow::ui;

struct IslandBench {
    IslandBench() {
        desk->registerSelf({.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow",
                            .policy = desktop::ActivationPolicy::accessory});
        desktop::InstalledApp app;
        app.bundleID = "org.example.browser";
        app.name = "Browser";
        app.bundlePath = "/Applications/Browser.app";
        for (int i = 0; i < 10; ++i) {
            app.windows.push_back(desktop::NewWindow{.bounds = {40.0 + 60 * i, 30.0 + 20 * i, 900, 600}});
        }
        desk->install(app);
        pid = desk->launch(app.bundleID, {})->pid;
        desk->activate(pid);
        (void)desk->input({.kind = desktop::SyntheticInput::Kind::move, .at = {5, 1000}});

        SessionIslands::Options options;
        options.environment.desktop = desk;
        options.environment.ownPID = ::getpid();
        options.environment.offload = [](std::function<void()> work) { work(); };
        options.environment.readContentTop = [](std::int32_t, const tarnhollow::platform::graphics::Rect& bounds) {
            return ContentTopRead{.top = bounds.y + 102};
        };
        islands = SessionIslands::make(std::move(options), std::make_shared<tarnhollow::core::SessionScreen>(), 45,
                                       "Typing", [](const std::string&, std::int64_t) {});
        std::vector<IslandWindow> windows;
        int index = 0;
        for (const auto& info : desk->windowList()) {
            if (info.pid != pid) continue;
            IslandWindow w{.id = "w" + std::to_string(index++), .pid = pid, .browser = IslandBrowser::chromium};
            w.windowNumber = info.number;
            w.tabs = {{"Docs", "https://docs.example.com/"}, {"Mail", "https://mail.example.com/"}};
            windows.push_back(std::move(w));
        }
        islands->update(windows);
        // Past the first reads: every island knows its content top.
        for (int i = 0; i < 90; ++i) {
            clock.advance(1.0 / 60);
            clock.settle();
        }
    }
    tarnhollow::platform::dispatch::ManualClock clock;
    std::shared_ptr<tarnhollow::desktopsim::InProcessDesktop> desk = tarnhollow::desktopsim::makeInProcessDesktop();
    std::shared_ptr<SessionIslands> islands;
    desktop::Pid pid = 0;
};

void BM_IslandTickTenWindows(benchmark::State& state) {
    IslandBench bench;
    for (auto _ : state) {
        bench.islands->tick();
    }
}
BENCHMARK(BM_IslandTickTenWindows)->Unit(benchmark::kMicrosecond);

void BM_IslandFaceChangeAt2x(benchmark::State& state) {
    IslandBench bench;
    auto island = bench.islands->island("w0");
    for (auto _ : state) {
        // The alert face, its first frame drawn; then, untimed, back to compact.
        bench.islands->sentBack("https://blocked.example.com/", "w0");
        bench.clock.advance(1.0 / 60);
        bench.clock.settle();
        state.PauseTiming();
        bench.clock.advance(2.5);
        bench.clock.settle();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(island->state().shakes());
}
BENCHMARK(BM_IslandFaceChangeAt2x)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
