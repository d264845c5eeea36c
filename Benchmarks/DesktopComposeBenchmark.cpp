// What a picture of the simulated desktop costs: two displays composed at 2×
// with 300 windows of simulated apps and a translucent panel of the app's own
// pixels over them, on a blurred material; a typical frame of it updated (one
// window moved, the panel redrawn); a frame in which only a small part of
// the panel redrew (nothing behind it changed); and what one update of an app's
// 860×1400-point panel costs through the socket (drawing the pixels into the
// shared buffer and telling the served desktop what changed).
//
// Run: build/release/Benchmarks/DesktopComposeBenchmark
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

#include "DesktopSim/Compositor.h"
#include "DesktopSim/DesktopProcess.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Graphics/Canvas.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"

namespace {

using namespace tarnhollow::desktopsim;
namespace graphics = tarnhollow::platform::graphics;

// Two displays side by side with 300 windows of ten simulated apps over
// both, and this process's translucent panel on a blurred material.
struct Scene {
    double now = 1;
    PlaceholderHost host;
    DesktopModel model{host, [this] { return now; }, ModelSink{}};
    Compositor compositor{model};
    std::optional<desktop::WindowNumber> panel;
    std::string error;

    Scene() {
        model.setDisplays({desktop::Display{1, desktop::Rect{0, 0, 1440, 900}},
                           desktop::Display{2, desktop::Rect{1440, 0, 1440, 900}}});
        for (int app = 0; app < 10; ++app) {
            desktop::InstalledApp installed;
            installed.bundleID = "com.example.app" + std::to_string(app);
            installed.name = "App " + std::to_string(app);
            installed.bundlePath = "/Applications/App" + std::to_string(app) + ".app";
            for (int w = 0; w < 30; ++w) {
                double x = double((app * 97 + w * 83) % 2400), y = double((app * 41 + w * 57) % 600);
                installed.windows.push_back(desktop::NewWindow{desktop::Rect{x, y + 28, 420, 300}, 0, 1.0, true,
                                                               "Window " + std::to_string(w)});
            }
            model.install(installed);
            if (!model.launch(installed.bundleID, {})) {
                error = "could not launch a simulated app";
                return;
            }
        }
        model.registerProcess(::getpid(), desktop::SelfRegistration{.bundleID = "io.example.self", .name = "Self"});
        panel = model.createWindow(::getpid(), desktop::NewWindow{desktop::Rect{600, 200, 430, 700}, 3, 1.0, true, ""});
        if (panel) {
            model.setStyle(*panel, desktop::WindowStyle{.kind = desktop::WindowKind::panel,
                                                        .nonActivating = true,
                                                        .material = desktop::Material::hudWindow});
        }
        graphics::Image pixels = graphics::render({430, 700}, 2, [](graphics::Canvas& c) {
            c.fill(graphics::Path::roundedRect(graphics::Rect::make(0, 0, 430, 700), 20),
                   graphics::Color::rgb(0.97, 0.97, 0.99, 0.85));
        });
        if (!panel || !compositor.setContent(*panel, pixels)) {
            error = "could not give the panel its pixels";
            return;
        }
        // The served desktop composes again and again: its pictures,
        // wallpapers, shadows and captions already exist after the first.
        (void)compositor.composeDisplay(1);
        (void)compositor.composeDisplay(2);
    }
};

void TwoDisplaysWith300WindowsAt2x(benchmark::State& state, bool concurrent) {
    Scene scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.compositor.setConcurrent(concurrent);
    for (auto _ : state) {
        auto first = scene.compositor.composeDisplay(1);
        auto second = scene.compositor.composeDisplay(2);
        benchmark::DoNotOptimize(first->data());
        benchmark::DoNotOptimize(second->data());
    }
}
// Composition spreads over the pool's threads: the time that counts is the
// wall clock's, not the calling thread's. The same on one thread beside it.
BENCHMARK_CAPTURE(TwoDisplaysWith300WindowsAt2x, onThreads, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(TwoDisplaysWith300WindowsAt2x, onOneThread, false)->Unit(benchmark::kMillisecond);

// A typical frame of the same desktop, updated rather than composed afresh:
// one window moved by a few points and the blurred panel redrew its pixels.
void TypicalFrameOneWindowMovedAndThePanelRedrawn(benchmark::State& state) {
    Scene scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    desktop::WindowInfo moving = scene.model.windows({true, false}).at(40);
    double step = 10;
    for (auto _ : state) {
        moving.bounds.x += step;
        step = -step;
        scene.model.setFrame(moving.number, moving.bounds);
        scene.compositor.damage(*scene.panel, {desktop::Rect{0, 0, 430, 700}});
        auto first = scene.compositor.updateDisplay(1);
        auto second = scene.compositor.updateDisplay(2);
        benchmark::DoNotOptimize(first->data());
        benchmark::DoNotOptimize(second->data());
    }
}
BENCHMARK(TypicalFrameOneWindowMovedAndThePanelRedrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of an animation drawn over the blurred panel (a slider's sparkle
// over a card): only a small part of the panel's own pixels changed, and
// nothing behind it.
void ThePanelRedrawsASmallPartOverItsMaterial(benchmark::State& state) {
    Scene scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    const auto blurred = scene.compositor.backdropsBlurred();
    for (auto _ : state) {
        scene.compositor.damage(*scene.panel, {desktop::Rect{120, 300, 180, 50}});
        auto first = scene.compositor.updateDisplay(1);
        benchmark::DoNotOptimize(first->data());
    }
    // How often the blur behind the panel was made again: never, as
    // nothing behind it changes.
    state.counters["blurs"] = double(scene.compositor.backdropsBlurred() - blurred);
}
BENCHMARK(ThePanelRedrawsASmallPartOverItsMaterial)->Unit(benchmark::kMillisecond)->UseRealTime();

void PanelUpdateThroughTheSocket(benchmark::State& state) {
    tarnhollow::testing::TempDir folder;
    auto server = DesktopProcess::start(DesktopProcessOptions{
        .executable = tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-desktop"),
        .socketPath = folder / "desktop" / "desktop.sock"});
    if (!server) {
        state.SkipWithError(server.error().message.c_str());
        return;
    }
    auto app = desktop::makeDesktopClient(
        {.socketPath = (*server)->socketPath().string(), .poster = [](std::function<void()>) {}});
    auto panel = app->createWindow({.bounds = {100, 100, 860, 1400}, .level = 3});
    auto buffer = desktop::PixelBuffer::make(1720, 2800);
    if (!panel || !buffer || !app->attachPixels(*panel, *buffer)) {
        state.SkipWithError("could not give the panel a buffer");
        return;
    }
    // The app's freshly drawn frame, copied into the shared memory.
    std::vector<std::uint8_t> frame((*buffer)->byteCount(), 0x80);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        frame[0] = ++shade;
        (*buffer)->copyFrom(frame.data(), (*buffer)->stride());
        if (!app->damage(*panel, {{0, 0, 860, 1400}})) {
            state.SkipWithError("damage refused");
            return;
        }
    }
}
BENCHMARK(PanelUpdateThroughTheSocket)->Unit(benchmark::kMillisecond);

}  // namespace

