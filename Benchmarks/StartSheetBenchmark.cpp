// The start sheet against the view layer's aims, over the real app flow on
// its recording fakes with 40 rows: the sheet's first frame (built, laid out
// and painted at 2×; aim under 8 ms; "cpu_ms" its processor time, all
// threads), the pointer moving from one row to
// another at 2× (aim under 1 ms), and, on an in-process desktop, the time
// from a click on the menu-bar icon to the sheet's first frame in its
// surface (10, 40 and 70 rows), from the first click on a new interface to
// the sheet on screen, with and without the sheet drawn ahead, and from the
// first opening's rows arriving to the sheet drawn with them.
//
//   build/release/Benchmarks/StartSheetBenchmark

#include <benchmark/benchmark.h>

#include <optional>

#include "Main/HoverFrames.h"
#include "Main/ProcessTime.h"

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowUI/Panels/InterfaceViews.h"
#include "TarnhollowUI/Panels/TarnhollowInterface.h"
#include "TarnhollowUI/Sheet/StartSheetView.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace {

namespace flow = tarnhollow::testing::flow;
namespace views = tarnhollow::platform::views;
namespace desktop = tarnhollow::platform::desktop;
using namespace tarnhollow::ui;

// The fixture's four rows and 36 more apps, on an open sheet.
void sheetWithFortyRows(flow::FlowFixture& f) {
    for (int i = 0; i < 36; ++i) {
        const auto n = std::to_string(i);
        f.catalog->catalog.apps.push_back(
            tarnhollow::core::AppItem{"com.example.App" + n, "App " + n, 1, std::nullopt, 1000 + i});
    }
    f.make();
    f.openSheet();
}

void BM_StartSheetFirstFrameWithFortyRowsAt2x(benchmark::State& state) {
    flow::FlowFixture f;
    sheetWithFortyRows(f);
    const auto geometry = std::make_shared<SheetGeometry>();
    const views::View sheet = themed(StartSheetView(f.flow, geometry));
    { views::ViewHost warm(sheet, {StartSheetView::width, 900}, 2); }  // fonts, glyphs, icons
    // Timed: building the sheet's views and drawing its first frame. Not
    // timed: taking down the last sheet, which belongs to no frame.
    std::optional<views::ViewHost> host;
    tarnhollow::benchmarks::ProcessTime cpu;
    for (auto _ : state) {
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
        cpu.start();
        host.emplace(sheet, views::Size{StartSheetView::width, 900}, 2);
        benchmark::DoNotOptimize(host->image().isEmpty());
        cpu.stop();
    }
    cpu.perIteration(state);
}
BENCHMARK(BM_StartSheetFirstFrameWithFortyRowsAt2x)->Unit(benchmark::kMillisecond);

void BM_StartSheetRowHoverAt2x(benchmark::State& state) {
    flow::FlowFixture f;
    sheetWithFortyRows(f);
    views::ViewHost host(themed(StartSheetView(f.flow, std::make_shared<SheetGeometry>())),
                         {StartSheetView::width, 900}, 2);
    f.clock.advance(1);
    host.render();
    const auto tree = views::accessibilityTree(host.graph().root());
    const auto centre = [&](const std::string& id) {
        const auto frame = tree.find(id)->frame;
        return views::Point{frame.midX(), frame.midY()};
    };
    const views::Point notes = centre("target-a:com.example.Notes"), app = centre("target-a:com.example.App0");
    tarnhollow::benchmarks::hoverFramesBetween(state, host, f.clock, notes, app);
}
BENCHMARK(BM_StartSheetRowHoverAt2x)->Unit(benchmark::kMicrosecond);

// The app's interface on an in-process desktop, the fixture's flow with 40
// rows (or another number), and the point of a click on its menu-bar item.
struct ClickScene {
    explicit ClickScene(int rows = 40) {
        desk->registerSelf({.bundleID = "io.velmorra.tarnhollow",
                            .name = "Tarnhollow",
                            .policy = desktop::ActivationPolicy::accessory});
        for (int i = 0; i < rows - 4; ++i) {
            const auto n = std::to_string(i);
            f.catalog->catalog.apps.push_back(
                tarnhollow::core::AppItem{"com.example.App" + n, "App " + n, 1, std::nullopt, 1000 + i});
        }
        f.make();
        interface = std::make_unique<TarnhollowInterface>(
            f.flow, desk, TarnhollowInterface::Options{.views = interfaceViews(f.flow)});
        flow::settle();
        const auto at = toDesktopFrame(*interface->statusItemFrame(), 1080);
        click = {at.x + at.width / 2, at.y + at.height / 2};
    }
    SurfaceWindow& sheet() { return interface->surfaces().window(SurfaceID::sheet); }
    void clickItem() { (void)desk->input({.kind = desktop::SyntheticInput::Kind::click, .at = click}); }

    flow::FlowFixture f;
    std::shared_ptr<tarnhollow::desktopsim::InProcessDesktop> desk = tarnhollow::desktopsim::makeInProcessDesktop();
    std::unique_ptr<TarnhollowInterface> interface;
    desktop::Point click;
};

// A later opening: the click until the sheet is ordered in and its picture
// is up to date (its first frame, when anything in it changed since it was
// last shown), with 10, 40 and 70 rows.
void BM_StatusItemClickToSheetFirstFrame(benchmark::State& state) {
    ClickScene scene(static_cast<int>(state.range(0)));
    auto& sheet = scene.sheet();
    auto& loop = tarnhollow::platform::dispatch::RunLoop::main();
    for (auto _ : state) {
        scene.clickItem();
        for (int round = 0; round < 64 && !(sheet.panel().isOrderedIn() && !sheet.hosting().graph().needsUpdate());
             ++round) {
            loop.drain();
        }
        benchmark::DoNotOptimize(sheet.visible());
        state.PauseTiming();
        scene.f.flow->closeSheet();
        flow::settle();
        scene.f.clock.advance(1);
        flow::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StatusItemClickToSheetFirstFrame)->ArgName("rows")->Arg(10)->Arg(40)->Arg(70)->Unit(benchmark::kMillisecond);

// The first click on the item of an interface just made: the click until
// the sheet is ordered in with its picture drawn, the sheet never drawn
// before, or drawn ahead out of sight as the app does after launch
// (prepared:1). Each run makes a new interface, untimed; the fonts and
// glyphs are warm after the first.
void BM_FirstStatusItemClickToSheetOnScreen(benchmark::State& state) {
    const bool prepared = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<ClickScene>();
        if (prepared) scene->interface->prepareSheet();
        flow::settle();
        state.ResumeTiming();
        scene->clickItem();
        for (int round = 0; round < 64 && !scene->sheet().panel().isOrderedIn(); ++round) {
            tarnhollow::platform::dispatch::RunLoop::main().drain();
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
// The first opening's catalogue arriving: the sheet drawn ahead and shown
// with nothing listed yet, then its rows come (10, 40 and 70): timed until
// the sheet has grown to hold them and is drawn again. Each run makes a new
// interface, untimed.
void BM_FirstSheetRowsArrive(benchmark::State& state) {
    auto& loop = tarnhollow::platform::dispatch::RunLoop::main();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<ClickScene>(static_cast<int>(state.range(0)));
        const auto catalog = scene->f.catalog->catalog;
        scene->f.catalog->hold = true;
        scene->interface->prepareSheet();
        flow::settle();
        scene->clickItem();
        for (int round = 0; round < 64 && !scene->sheet().panel().isOrderedIn(); ++round) loop.drain();
        flow::settle();
        state.ResumeTiming();
        scene->f.catalog->held.open(catalog);
        auto& host = scene->sheet().hosting();
        for (int round = 0; round < 64 && host.graph().needsUpdate(); ++round) loop.drain();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSheetRowsArrive)->ArgName("rows")->Arg(10)->Arg(40)->Arg(70)->Iterations(10)->Unit(
    benchmark::kMillisecond);

BENCHMARK(BM_FirstStatusItemClickToSheetOnScreen)->ArgName("prepared")->Arg(0)->Arg(1)->Iterations(10)->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
