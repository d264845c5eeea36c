// The main window's frosted panes for a 1200 × 800 window at 2×: the
// blurred art under a sidebar and two page panels rendered from scratch (as
// after a resize ends, the cache missing), laid out and painted; and one
// pane's render alone; and the panes with their art and shadows already
// cached, their grounds drawn afresh or from their kept pictures. Then a pane's shadow alone: blurred afresh, and drawn cast by the
// layer's alpha against cast by its shape from the shadow cache.
//
//   build/release/Benchmarks/WindowGlassBenchmark

#include <benchmark/benchmark.h>

#include "Platform/Graphics/ShadowCache.h"
#include "Platform/Views/KeptPictures.h"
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
                   VStack(HorizontalAlignment::leading, 16.0,
                          {pane(904, 420, PaneTint::regular), pane(904, 324, PaneTint::clear)})})
        .padding(20)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(Shape::rectangle().fill(Color::hex(WindowArt::ground(false))))
        .coordinateSpace(WindowGlass::space)
        .environment<WindowGlassKey>(WindowGlass::make({1200, 800}, 35));
}

void WindowGlassFromScratch(benchmark::State& state) {
    for (auto _ : state) {
        BackdropCache::clear();
        KeptPictures::shared().clear();
        ViewHost host(themed(window()), {1200, 800}, 2);
        host.render();
        benchmark::DoNotOptimize(host.image().data());
    }
}
BENCHMARK(WindowGlassFromScratch)->Unit(benchmark::kMillisecond);

// The same with the blurred art already cached: what laying out and painting
// the panes (their tints, shadows and edges) costs on its own, with the
// panes' grounds drawn afresh from the art and from their kept pictures.
void WindowGlassCachedArt(benchmark::State& state, bool keptGrounds) {
    BackdropCache::clear();
    g::ShadowCache::shared().clear();
    KeptPictures::shared().clear();
    ViewHost(themed(window()), {1200, 800}, 2).render();  // fills the caches
    for (auto _ : state) {
        if (!keptGrounds) KeptPictures::shared().clear();
        ViewHost host(themed(window()), {1200, 800}, 2);
        host.render();
        benchmark::DoNotOptimize(host.image().data());
    }
    auto stats = g::ShadowCache::shared().stats();
    state.counters["shadowBlurs"] = double(stats.renders);
    state.counters["shadowHits"] = double(stats.hits);
}
BENCHMARK_CAPTURE(WindowGlassCachedArt, groundsDrawn, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowGlassCachedArt, groundsKept, true)->Unit(benchmark::kMillisecond);

void BackdropRenderOnePane(benchmark::State& state) {
    auto glass = WindowGlass::make({1200, 800}, 35);
    Backdrop b{glass, g::Rect::make(276, 20, 904, 420), false};
    for (auto _ : state) benchmark::DoNotOptimize(b.render());
}
BENCHMARK(BackdropRenderOnePane)->Unit(benchmark::kMillisecond);

// One pane's shadow blurred afresh (what a resize costs) and taken from the
// cache (what every other frame costs).
void PaneShadowBlurred(benchmark::State& state) {
    auto pane = g::Path::roundedRect(g::Rect::make(552, 88, 1808, 840), 40);
    for (auto _ : state) {
        g::ShadowCache::shared().clear();
        benchmark::DoNotOptimize(g::ShadowCache::shared().shadow(pane, g::Color::black(0.13), 28));
    }
}
BENCHMARK(PaneShadowBlurred)->Unit(benchmark::kMillisecond);

// A pane-sized card with the sidebar's shadow on a 1200 × 800 canvas at 2×:
// cast by the layer's alpha (blurred on every draw) or by its shape (cached).
void PaneShadowDrawn(benchmark::State& state, bool byShape) {
    g::ShadowCache::shared().clear();
    auto pane = g::Path::roundedRect(g::Rect::make(276, 44, 904, 420), 20);
    g::Image target = g::Image::create({1200, 800}, 2);
    for (auto _ : state) {
        g::Canvas c(target);
        g::Shadow shadow{g::Color::black(0.18), 35, {0, 30}};
        if (byShape) shadow.caster = pane;
        c.beginLayer({.bounds = pane.bounds(), .shadow = shadow});
        c.fill(pane, g::Color::white());
        c.endLayer();
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK_CAPTURE(PaneShadowDrawn, castByAlpha, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaneShadowDrawn, castByShape, true)->Unit(benchmark::kMillisecond);

}  // namespace

