// What a picture of the simulated desktop costs: two displays composed at 2×
// with 300 windows of simulated apps and a translucent panel of the app's own
// pixels over them.
//
// Run: build/release/Benchmarks/DesktopComposeBenchmark
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "DesktopSim/Compositor.h"
#include "Platform/Graphics/Canvas.h"

namespace {

using namespace tarnhollow::desktopsim;
namespace graphics = tarnhollow::platform::graphics;

void TwoDisplaysWith300WindowsAt2x(benchmark::State& state) {
    double now = 1;
    PlaceholderHost host;
    DesktopModel model{host, [&] { return now; }, ModelSink{}};
    model.setDisplays({desktop::Display{1, desktop::Rect{0, 0, 1440, 900}},
                       desktop::Display{2, desktop::Rect{1440, 0, 1440, 900}}});
    for (int app = 0; app < 10; ++app) {
        desktop::InstalledApp installed;
        installed.bundleID = "com.example.app" + std::to_string(app);
        installed.name = "App " + std::to_string(app);
        installed.bundlePath = "/Applications/App" + std::to_string(app) + ".app";
        for (int w = 0; w < 30; ++w) {
            double x = double((app * 97 + w * 83) % 2400), y = double((app * 41 + w * 57) % 600);
            installed.windows.push_back(
                desktop::NewWindow{desktop::Rect{x, y + 28, 420, 300}, 0, 1.0, true, "Window " + std::to_string(w)});
        }
        model.install(installed);
        if (!model.launch(installed.bundleID, {})) {
            state.SkipWithError("could not launch a simulated app");
            return;
        }
    }
    model.registerProcess(::getpid(), desktop::SelfRegistration{.bundleID = "io.example.self", .name = "Self"});
    auto panel = model.createWindow(::getpid(), desktop::NewWindow{desktop::Rect{600, 200, 430, 700}, 3, 1.0, true, ""});
    Compositor compositor{model};
    graphics::Image pixels = graphics::render({430, 700}, 2, [](graphics::Canvas& c) {
        c.fill(graphics::Path::roundedRect(graphics::Rect::make(0, 0, 430, 700), 20),
               graphics::Color::rgb(0.97, 0.97, 0.99, 0.85));
    });
    if (!panel || !compositor.setContent(*panel, pixels)) {
        state.SkipWithError("could not give the panel its pixels");
        return;
    }
    for (auto _ : state) {
        auto first = compositor.composeDisplay(1);
        auto second = compositor.composeDisplay(2);
        benchmark::DoNotOptimize(first->data());
        benchmark::DoNotOptimize(second->data());
    }
}
BENCHMARK(TwoDisplaysWith300WindowsAt2x)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
