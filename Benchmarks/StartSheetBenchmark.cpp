// The start sheet against the view layer's aims, over the real app flow on
// its recording fakes with 40 rows: the sheet's first frame (built, laid out
// and painted at 2×; aim under 8 ms), the pointer moving from one row to
// another at 2× (aim under 1 ms), and, on an in-process desktop, the time
// from a click on the menu-bar icon to the sheet's first frame in its
// surface.
//
//   build/release/Benchmarks/StartSheetBenchmark

#include <benchmark/benchmark.h>

#include "Main/HoverFrames.h"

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
    for (auto _ : state) {
        views::ViewHost host(sheet, {StartSheetView::width, 900}, 2);
        benchmark::DoNotOptimize(host.image().isEmpty());
    }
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

void BM_StatusItemClickToSheetFirstFrame(benchmark::State& state) {
    flow::FlowFixture f;
    auto desk = tarnhollow::desktopsim::makeInProcessDesktop();
    desk->registerSelf(
        {.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow", .policy = desktop::ActivationPolicy::accessory});
    for (int i = 0; i < 36; ++i) {
        const auto n = std::to_string(i);
        f.catalog->catalog.apps.push_back(
            tarnhollow::core::AppItem{"com.example.App" + n, "App " + n, 1, std::nullopt, 1000 + i});
    }
    f.make();
    TarnhollowInterface interface(f.flow, desk, {.views = interfaceViews(f.flow)});
    flow::settle();
    const auto icon = *interface.statusItemFrame();
    const auto at = toDesktopFrame(icon, 1080);
    const desktop::Point click{at.x + at.width / 2, at.y + at.height / 2};
    auto& sheet = interface.surfaces().window(SurfaceID::sheet);
    for (auto _ : state) {
        const auto before = sheet.hosting().framesRendered();
        (void)desk->input({.kind = desktop::SyntheticInput::Kind::click, .at = click});
        for (int round = 0; round < 64 && sheet.hosting().framesRendered() == before; ++round) {
            tarnhollow::platform::dispatch::RunLoop::main().drain();
        }
        benchmark::DoNotOptimize(sheet.visible());
        state.PauseTiming();
        f.flow->closeSheet();
        flow::settle();
        f.clock.advance(1);
        flow::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StatusItemClickToSheetFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
