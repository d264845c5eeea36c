// The session backdrops at 1440 × 900: one frame of the liquid glass on the
// glass device (the bubble at the renderer's density cap of 1.3 pixels per
// design point, 884 × 754 pixels, and the whole-display bubble and panel
// scenes at 1440 × 900, at full quality and at the frame loop's lowest),
// a painted cover's frame: the liquid and chronograph backdrops laid
// out and painted at 1× and 2× by the view layer with no device, and a
// still backdrop taking in one second of its countdown.
//
//   build/release/Benchmarks/BackdropBenchmark

#include <benchmark/benchmark.h>

#include <cstdio>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowUI/Backdrops/BackdropView.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"

using namespace tarnhollow;
using namespace tarnhollow::ui;
using namespace tarnhollow::platform::views;
using tarnhollow::platform::foundation::ObservedValue;

namespace {

std::shared_ptr<GlassRenderer> benchRenderer() {
    static const auto renderer = [] {
        auto made = GlassRenderer::make(platform::glass::GlassDevice::make());
        if (made) std::fprintf(stderr, "glass device: %s\n", made->device().name().c_str());
        return made;
    }();
    return renderer;
}

void GlassFrame(benchmark::State& state, GlassKind kind, int width, int height) {
    auto renderer = benchRenderer();
    if (!renderer) {
        state.SkipWithError("no glass device");
        return;
    }
    std::unique_ptr<GlassScene> scene;
    if (kind == GlassKind::bubble) {
        scene = std::make_unique<BubbleScene>(25, false);
    } else {
        scene = std::make_unique<PanelScene>(1, 1, true);
    }
    float time = 0;
    (void)renderer->render(*scene, width, height, time);  // the minutes texture and the programs' first run
    for (auto _ : state) {
        time += 1.0f / 30;
        auto frame = renderer->render(*scene, width, height, time);
        benchmark::DoNotOptimize(frame);
    }
}

core::BackdropProps coverProps(core::BackdropKind kind) {
    core::BackdropProps props;
    props.kind = kind;
    props.time = "24:12";
    props.remaining = 24 * 60 + 12;
    props.until = "10:45";
    props.fraction = 0.46;
    props.tasks = {{"Outline the argument", true}, {"Draft the section", false}, {"Check the figures", false}};
    return props;
}

// A whole display's backdrop showing the props held in `props`.
struct ShownBackdrop final : ComponentOf<ShownBackdrop> {
    ShownBackdrop(ObservedValue<core::BackdropProps>* props, bool still) : props(props), still(still) {}
    ObservedValue<core::BackdropProps>* props;
    bool still;
    View body() const override {
        return BackdropView({.props = props->get(), .layout = BackdropLayout::full(), .still = still});
    }
};

// One frame of a painted cover: the minute changes, the backdrop is laid out
// and painted again from scratch.
void PaintedCover(benchmark::State& state, core::BackdropKind kind, double scale) {
    GlassRenderer::setShared(nullptr);
    auto props = coverProps(kind);
    ObservedValue<core::BackdropProps> shown(props);
    ViewHost host(ShownBackdrop(&shown, false), {1440, 900}, scale);
    host.render();
    host.render();
    for (auto _ : state) {
        props.remaining -= 60;
        props.fraction += 0.0001;
        shown.set(props);
        auto damage = host.render();
        benchmark::DoNotOptimize(damage);
    }
}

// A second of a session's countdown: the time left moves by a second and
// the backdrop takes it in and paints it, as it does once a second while
// nothing else moves.
void CountdownSecond(benchmark::State& state, core::BackdropKind kind, double scale) {
    GlassRenderer::setShared(nullptr);
    auto props = coverProps(kind);
    props.intent = "Write the letter";
    ObservedValue<core::BackdropProps> shown(props);
    ViewHost host(ShownBackdrop(&shown, true), {1440, 900}, scale);
    host.render();
    host.render();
    int left = 45 * 60;
    for (auto _ : state) {
        left = left > 60 ? left - 1 : 45 * 60;
        props.remaining = left;
        props.time = core::TimeText::clock(left);
        props.fraction = 1 - left / (45.0 * 60);
        shown.set(props);
        auto damage = host.render();
        benchmark::DoNotOptimize(damage);
    }
}

}  // namespace

BENCHMARK_CAPTURE(GlassFrame, bubbleAtTheDensityCap, GlassKind::bubble, 884, 754)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GlassFrame, bubbleAtTheLowestQuality, GlassKind::bubble, 442, 377)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GlassFrame, bubbleWholeDisplay, GlassKind::bubble, 1440, 900)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GlassFrame, panelWholeDisplay, GlassKind::panel, 1440, 900)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountdownSecond, intentAt2x, core::BackdropKind::intent, 2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CountdownSecond, liquidStillAt2x, core::BackdropKind::liquid, 2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintedCover, liquidAt1x, core::BackdropKind::liquid, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintedCover, chronoGlassAt1x, core::BackdropKind::chronoGlass, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintedCover, chronoGlassAt2x, core::BackdropKind::chronoGlass, 2.0)->Unit(benchmark::kMillisecond);
