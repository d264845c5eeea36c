/*
 * Draws the specks on a canvas that a timeline redraws every 0.05 seconds while running. The
 * window's visibility is posted to the main loop, lands in a state flag and, together with the two
 * still-picture conditions, decides whether the timeline runs. Positions and opacities are
 * computed from the time alone, so no speck is stored between frames.
 */
#include "TarnhollowUI/Components/SparkleField.h"

#include <cmath>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/AppIcon.h"

namespace tarnhollow::ui {

using namespace platform::views;

std::vector<SparkleField::Particle> SparkleField::particles(double t, Size size) {
    std::vector<Particle> out;
    double w = size.width, h = size.height;
    // Written as negated comparisons so that a NaN side is refused as well.
    if (!(w > 0) || !(h > 0)) return out;
    out.reserve(28);
    for (int i = 0; i < 28; ++i) {
        double period = i % 3 == 0 ? 30 : i % 3 == 1 ? 40 : 60;
        double d = i % 4 == 0 ? 2.6 : 1.4;
        // The start is scattered by index and the fraction wraps at 1. Speck 1 starts at 47/317,
        // about 0.148 of the width, and is back there after its 40-second period.
        double u = std::fmod(((47 * i) % 317) / 317.0 + t / period, 1.0);
        // Subtracting the diameter keeps the whole speck inside the field; the clamp covers a
        // field narrower than a speck.
        double x = u * std::max(w - d, 0.0);
        double y = ((23 * i) % 41) / 41.0 * std::max(h - d, 0.0);
        double k = i % 3 + 2;
        // The sine is mapped to 0..1 first, so opacity stays between 0.1 and 0.9.
        double opacity = 0.1 + 0.8 * (std::sin(i + k * t) + 1) / 2;
        out.push_back({{x, y, d, d}, opacity});
    }
    return out;
}

View SparkleField::body() const {
    const auto& env = environment();
    auto visible = state<bool>(false);
    bool frozen = env.get<FreezeGlassKey>();
    bool running = *visible && !reduceMotion && !frozen;
    // Visibility reaches the field one main-loop turn after it changes, never
    // while the interface is being updated.
    auto report = [visible](bool now) {
        platform::dispatch::RunLoop::main().post([visible, now] { visible.set(now); });
    };
    bool windowVisible = env.windowVisible;
    View timeline = TimelineView(0.05, !running, [running](double now) -> View {
        double t = running ? now : 0;
        return Canvas(
            [t](CanvasContext& c, const Rect& r) {
                for (const auto& p : particles(t, r.size())) {
                    PathData d;
                    d.addEllipse(p.rect);
                    c.fill(d, Color::white(1, p.opacity));
                }
            },
            static_cast<std::uint64_t>(std::llround(t * 1000)) + 1);
    });
    // The flag starts false, so the first appearance must report the current visibility; onChange
    // covers the later changes.
    return timeline.onAppear([report, windowVisible] { report(windowVisible); })
        .onChange(windowVisible, std::function<void(const bool&, const bool&)>(
                                     [report](const bool&, const bool& now) { report(now); }))
        .allowsHitTesting(false)
        .accessibilityHidden();
}

}  // namespace tarnhollow::ui
