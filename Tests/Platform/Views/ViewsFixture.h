// Shared helpers for the view layer's tests: a mounted graph on the manual
// clock with the fixed-advance text measurer (a 10-point font advances 5
// points a character, lines are 12 points high, baselines at 9.5).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Views/Render.h"
#include "Platform/Views/Views.h"

// Beside the type (the graphics layer's) so that the test framework finds it.
namespace tarnhollow::platform::graphics {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
}  // namespace tarnhollow::platform::graphics

namespace tarnhollow::platform::views::testing {

// Specks moving with a timeline's time, as the sparkle field draws them: a
// timeline at 20 ticks a second redrawing one canvas.
inline View speckTimeline() {
    return TimelineView(0.05, false, [](double t) -> View {
        return Canvas(
            [t](CanvasContext& c, const Rect& r) {
                PathData d;
                d.addEllipse({r.x + std::fmod(t * 40, r.width - 4), r.y + 4, 4, 4});
                c.fill(d, Color::white());
            },
            static_cast<std::uint64_t>(std::llround(t * 1000)) + 1);
    });
}

// The drawing a host handed on is what painting every element gives, and
// the pixels it drew bit by bit are those of that whole list drawn at once.
inline void expectShowsTheWholeList(ViewHost& host, graphics::Size size) {
    DisplayList whole;
    Painter painter(whole);
    paintElement(host.graph().root(), painter);
    ASSERT_EQ(whole.ops.size(), host.displayList().ops.size());
    for (std::size_t i = 0; i < whole.ops.size(); ++i) EXPECT_TRUE(whole.ops[i] == host.displayList().ops[i]) << i;
    auto picture = graphics::Image::create(size, 2);
    {
        graphics::Canvas canvas(picture);
        renderDisplayList(whole, canvas);
    }
    const auto& shown = host.image();
    ASSERT_EQ(picture.stride(), shown.stride());
    EXPECT_EQ(std::memcmp(picture.data(), shown.data(),
                          static_cast<std::size_t>(shown.stride()) * static_cast<std::size_t>(shown.pixelHeight())),
              0);
}

struct Mounted {
    explicit Mounted(View view, Size size = {200, 100}, EnvironmentValues env = {})
        : graph(std::make_unique<ViewGraph>(View(std::move(view)).font(Font::system(10)), std::move(env))) {
        graph->setMeasurer(std::make_shared<FixedAdvanceMeasurer>());
        graph->setSize(size);
        graph->update();
        paint();
    }
    // Lets the main loop run what is due (the coalesced update), then draws.
    void settle() {
        clock.settle();
        paint();
    }
    void step(double seconds) {
        clock.advance(seconds);
        paint();
    }
    DisplayList paint() {
        DisplayList list;
        Painter painter(list);
        paintElement(graph->root(), painter);
        graph->collectRemoved();
        return list;
    }
    Element& find(const std::string& id) {
        auto* e = graph->findByIdentifier(id);
        if (!e) throw std::runtime_error("no view with identifier " + id);
        return *e;
    }
    Rect frame(const std::string& id) { return find(id).frame; }
    Rect presented(const std::string& id) { return find(id).presentedFrame; }

    dispatch::ManualClock clock;
    std::unique_ptr<ViewGraph> graph;
};

}  // namespace tarnhollow::platform::views::testing
