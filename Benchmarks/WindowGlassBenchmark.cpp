// The main window's frosted panes for a 1200 × 800 window at 2×: the
// blurred art under a sidebar and two page panels rendered from scratch (as
// after a resize ends, the cache missing), laid out and painted; and one
// pane's render alone; and the panes with their art already cached.
//
//   build/release/Benchmarks/WindowGlassBenchmark

#include <benchmark/benchmark.h>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/WindowGlass.h"

using namespace tarnhollow::ui;
using namespace tarnhollow::platform::views;
namespace g = tarnhollow::platform::graphics;

namespace {

View window() {
    auto pane = [](double w, double h, PaneTint tint) {
        return paneGlass(View(Text("Pane")).frame({.width = w, .height = h}), tint, 20);
    };
    return HStack(VerticalAlignment::top, 16.0,
                  {pane(240, 760, PaneTint::dense),
                   VStack(HorizontalAlignment::leading, 16.0, {pane(904, 420, PaneTint::regular), pane(904, 324, PaneTint::clear)})})
        .padding(20)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(Shape::rectangle().fill(Color::hex(WindowArt::ground(false))))
        .coordinateSpace(WindowGlass::space)
        .environment<WindowGlassKey>(WindowGlass::make({1200, 800}, 35));
}

void WindowGlassFromScratch(benchmark::State& state) {
    for (auto _ : state) {
        BackdropCache::clear();
        ViewHost host(themed(window()), {1200, 800}, 2);
        host.render();
        benchmark::DoNotOptimize(host.image().data());
    }
}
BENCHMARK(WindowGlassFromScratch)->Unit(benchmark::kMillisecond);

// The same with the blurred art already cached: what laying out and painting
// the panes (their tints, shadows and edges) costs on its own.
void WindowGlassCachedArt(benchmark::State& state) {
    BackdropCache::clear();
    for (auto _ : state) {
        ViewHost host(themed(window()), {1200, 800}, 2);
        host.render();
        benchmark::DoNotOptimize(host.image().data());
    }
}
BENCHMARK(WindowGlassCachedArt)->Unit(benchmark::kMillisecond);

void BackdropRenderOnePane(benchmark::State& state) {
    auto glass = WindowGlass::make({1200, 800}, 35);
    Backdrop b{glass, g::Rect::make(276, 20, 904, 420), false};
    for (auto _ : state) benchmark::DoNotOptimize(b.render());
}
BENCHMARK(BackdropRenderOnePane)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
