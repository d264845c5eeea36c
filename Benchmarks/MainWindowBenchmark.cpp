// The main window at 1280 × 820 points and 2× over a flow of recording
// fakes, on its focus-now page: a frame from scratch (every kept picture
// dropped: the panes' blurred art, their shadows and their grounds), the first
// frame after switching pages, a live-resize frame (the panes' pictures from
// the size the drag began at, scaled) and the exact frame drawn when the
// drag ends, the frames where only a hover or a text changed, the window's
// ground and its largest pane's picture made for a new size (the resize
// frames also count the processor time of all threads, "cpu_ms"), and,
// in the window itself on an in-process desktop, one frame of the sparkle on
// the difficulty slider with everything the window does after it (its
// pixels handed on, its elements published).
//
//   build/release/Benchmarks/MainWindowBenchmark

#include <benchmark/benchmark.h>

#include "Main/ProcessTime.h"

#include <optional>
#include <span>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Graphics/ShadowCache.h"
#include "Platform/Views/KeptPictures.h"
#include "Platform/Views/Render.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/WindowGlass.h"
#include "TarnhollowUI/Window/MainWindow.h"
#include "TarnhollowUI/Window/WindowGround.h"
#include "TarnhollowUI/Window/MainWindowView.h"

using namespace tarnhollow;
using namespace tarnhollow::platform::views;
namespace flowtest = tarnhollow::testing::flow;

namespace {

// The flow with eight apps installed and its window open on the focus-now page.
void openBenchFlow(flowtest::FlowFixture& f) {
    f.apps->installed = {{"com.example.Notes", "Notes"},   {"com.example.Mail", "Mail"},
                         {"com.example.Figma", "Figma"},   {"com.example.Xcode", "Xcode"},
                         {"com.google.Chrome", "Chrome"},  {"com.apple.Safari", "Safari"},
                         {"com.example.Slack", "Slack"},   {"com.example.Music", "Music"}};
    auto services = f.services();
    services.wallClock = core::WallClock::fixed("en_US", "UTC");
    f.flow = core::AppFlow::create(
        std::move(services), [](const std::string&) {},
        core::AppFlow::Neighbours{nullptr, f.updates, f.usage, nullptr, f.account});
    f.flow->openWindow(core::WindowPage::today);
    flowtest::settle();
}

struct BenchWindow {
    flowtest::FlowFixture f;
    std::unique_ptr<ViewHost> host;

    BenchWindow() {
        openBenchFlow(f);
        host = std::make_unique<ViewHost>(ui::themed(ui::MainWindowView(f.flow)), Size{1280, 820}, 2);
        host->render();
        flowtest::settle();
        host->render();
    }
    ~BenchWindow() { f.flow->closeWindow(); }
};

void dropKeptPictures() {
    ui::BackdropCache::clear();
    platform::graphics::ShadowCache::shared().clear();
    KeptPictures::shared().clear();
}

// Timed: building the window's views and drawing its first frame. Not
// timed: dropping the kept pictures and taking down the last window, which
// belong to no frame.
void MainWindowFromScratch(benchmark::State& state) {
    BenchWindow window;
    std::optional<ViewHost> host;
    for (auto _ : state) {
        state.PauseTiming();
        host.reset();
        dropKeptPictures();
        state.ResumeTiming();
        host.emplace(ui::themed(ui::MainWindowView(window.f.flow)), Size{1280, 820}, 2);
        host->render();
        benchmark::DoNotOptimize(host->image().data());
    }
}
BENCHMARK(MainWindowFromScratch)->Unit(benchmark::kMillisecond);

void MainWindowHoverFrame(benchmark::State& state) {
    BenchWindow window;
    auto& router = window.host->events();
    bool over = false;
    for (auto _ : state) {
        // Onto the schedule row and off it again.
        router.pointerMoved(over ? Point{120, 300} : Point{120, 140});
        over = !over;
        window.host->render();
        benchmark::DoNotOptimize(window.host->image().data());
    }
}
BENCHMARK(MainWindowHoverFrame)->Unit(benchmark::kMillisecond);

void MainWindowTextFrame(benchmark::State& state) {
    BenchWindow window;
    auto& router = window.host->events();
    router.mouseDown({500, 130});
    router.mouseUp({500, 130});
    window.host->render();
    int typed = 0;
    for (auto _ : state) {
        // A letter typed, then taken back, in the search field.
        if (typed++ % 2 == 0) {
            router.typeText("x");
        } else {
            router.key(KeyPress{Key::deleteBackward});
        }
        window.host->render();
        benchmark::DoNotOptimize(window.host->image().data());
    }
}
BENCHMARK(MainWindowTextFrame)->Unit(benchmark::kMillisecond);

void MainWindowPageSwitch(benchmark::State& state) {
    BenchWindow window;
    bool schedule = false;
    for (auto _ : state) {
        schedule = !schedule;
        window.f.flow->openWindow(schedule ? core::WindowPage::schedule : core::WindowPage::today);
        window.host->render();
        benchmark::DoNotOptimize(window.host->image().data());
    }
}
BENCHMARK(MainWindowPageSwitch)->Unit(benchmark::kMillisecond);

// A resize drag begun and ended as the main window begins and ends one.
void beginLiveResize(ViewHost& host) {
    ui::liveResizing().set(true);
    host.setLiveResize(true);
    host.render();
}
void endLiveResize(ViewHost& host) {
    ui::liveResizing().set(false);
    host.setLiveResize(false);  // draws the frame after the drag
}

void MainWindowResizeFrame(benchmark::State& state) {
    BenchWindow window;
    beginLiveResize(*window.host);
    double step = 0;
    const auto evaluations = window.host->graph().evaluations();
    const auto placements = window.host->graph().placements();
    tarnhollow::benchmarks::ProcessTime cpu;
    cpu.start();
    for (auto _ : state) {
        step = step >= 40 ? 0 : step + 4;
        window.host->setSize({1280 + step, 820 + step / 2});
        window.host->render();
        benchmark::DoNotOptimize(window.host->image().data());
    }
    cpu.stop();
    // Counted, a frame on average: view bodies run, elements placed, and
    // the processor time of all threads.
    cpu.perIteration(state);
    const double frames = static_cast<double>(state.iterations());
    state.counters["bodies"] = static_cast<double>(window.host->graph().evaluations() - evaluations) / frames;
    state.counters["placed"] = static_cast<double>(window.host->graph().placements() - placements) / frames;
    endLiveResize(*window.host);
}
BENCHMARK(MainWindowResizeFrame)->Unit(benchmark::kMillisecond);

// Timed: the end of a resize drag and the exact frame it draws (the panes'
// art blurred for their new frames, their pictures drawn afresh). Not
// timed: the drag's frames before it.
void MainWindowResizeEnd(benchmark::State& state) {
    BenchWindow window;
    double step = 0;
    tarnhollow::benchmarks::ProcessTime cpu;
    cpu.start();
    for (auto _ : state) {
        state.PauseTiming();
        cpu.stop();
        beginLiveResize(*window.host);
        for (int frame = 0; frame < 3; ++frame) {
            step = step >= 40 ? 0 : step + 4;
            window.host->setSize({1280 + step, 820 + step / 2});
            window.host->render();
        }
        cpu.start();
        state.ResumeTiming();
        endLiveResize(*window.host);
        benchmark::DoNotOptimize(window.host->image().data());
    }
    cpu.stop();
    cpu.perIteration(state);
}
BENCHMARK(MainWindowResizeEnd)->Unit(benchmark::kMillisecond);

// The window's ground, its art at full strength, made for a new size as on
// every frame of a live resize: what the frame's first drawing waits for.
void MainWindowGround(benchmark::State& state) {
    double step = 0;
    for (auto _ : state) {
        step = step >= 40 ? 0 : step + 4;
        const auto ground = ui::WindowGround::picture({1280 + step, 820 + step / 2}, 100, false, 2);
        benchmark::DoNotOptimize(ground->image().data());
    }
}
BENCHMARK(MainWindowGround)->Unit(benchmark::kMillisecond);

// The picture of the window's largest pane (its shadow, its art scaled up
// under its rounded clip, its tint) as a resize frame draws it anew on a
// pool thread, drawn whole (1) or in bands of rows side by side (4). The
// pane's art itself is made once, before.
void MainWindowPanePicture(benchmark::State& state) {
    BenchWindow window;
    const auto& ops = window.host->displayList().ops;
    std::span<const DrawOp> largest;
    Rect bounds;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind != DrawOp::Kind::pushLayer || !ops[i].layer.kept) continue;
        std::size_t pop = i + 1;
        for (int depth = 1; pop < ops.size(); ++pop) {
            depth += ops[pop].kind == DrawOp::Kind::pushLayer ? 1 : ops[pop].kind == DrawOp::Kind::popLayer ? -1 : 0;
            if (depth == 0) break;
        }
        if (ops[i].bounds.width * ops[i].bounds.height > bounds.width * bounds.height) {
            bounds = ops[i].bounds;
            largest = std::span<const DrawOp>(ops).subspan(i + 1, pop - i - 1);
        }
        i = pop;
    }
    const double margin = 60;
    const PixelArea area{static_cast<int>((bounds.x - margin) * 2), 0, static_cast<int>((bounds.width + 2 * margin) * 2),
                         static_cast<int>((bounds.maxY() + margin) * 2)};
    const int bands = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto picture = drawLayerPicture(largest, area, 2, bands);
        benchmark::DoNotOptimize(picture.data());
    }
    state.counters["pixels"] = static_cast<double>(area.width) * area.height;
}
BENCHMARK(MainWindowPanePicture)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing but the sparkle moves: each step of the manual clock is one tick
// of its timeline (20 a second) and the frame it draws. Counted, a tick on
// average: frames drawn, view bodies run, elements placed, elements
// painted (of all `elements` of the window) and the share of the window's
// pixels repainted.
void MainWindowSparkleFrame(benchmark::State& state) {
    flowtest::FlowFixture f;
    openBenchFlow(f);
    auto desk = desktopsim::makeInProcessDesktop();
    desk->registerSelf({.bundleID = "io.velmorra.tarnhollow",
                        .name = "Tarnhollow",
                        .policy = platform::desktop::ActivationPolicy::regular});
    auto events = std::make_shared<ui::AppEvents>(desk.get());
    ui::MainWindow window(desk, events, ui::MainWindowView(f.flow), {});
    window.setFrame({100, 100, 1280, 820});
    window.makeKeyAndOrderFront();
    f.clock.advance(1);  // the sparkle learns that its window is visible and starts
    flowtest::settle();
    auto& host = window.host();
    const auto frames = host.framesRendered();
    const auto evaluations = host.graph().evaluations();
    const auto placements = host.graph().placements();
    double repainted = 0, painted = 0;
    host.onDamage = [&, present = host.onDamage](const std::vector<Rect>& damage) {
        for (const auto& d : damage) repainted += d.width * d.height;
        painted += static_cast<double>(host.elementsPainted());
        present(damage);
    };
    for (auto _ : state) {
        f.clock.advance(0.05);
        benchmark::DoNotOptimize(host.image().data());
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(host.framesRendered() - frames) / ticks;
    state.counters["bodies"] = static_cast<double>(host.graph().evaluations() - evaluations) / ticks;
    state.counters["placed"] = static_cast<double>(host.graph().placements() - placements) / ticks;
    state.counters["painted"] = painted / ticks;
    double elements = 0;
    host.graph().root().visit([&](Element&) { return ++elements, true; });
    state.counters["elements"] = elements;
    state.counters["repainted"] = repainted / ticks / (1280.0 * 820.0);
    f.flow->closeWindow();
}
BENCHMARK(MainWindowSparkleFrame)->Unit(benchmark::kMillisecond);

}  // namespace

