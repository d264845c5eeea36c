// While a window is live-resized, a kept layer that grows with it is drawn
// from the picture it had at the size the resize began at, scaled to its
// new place; a kept layer that keeps its size is drawn as always; a change
// drawn during the resize shows the same; and the frame after the resize
// ends has the pixels of a window of that size drawn afresh.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/KeptPictures.h"
#include "Platform/Views/Views.h"

namespace tarnhollow::platform::views {
namespace {

const Color resizeBand = Color(0.1, 0.8, 0.2, 1);
const Color resizePaneArt = Color(0.9, 0.2, 0.1, 1);

// A card of fixed size beside a pane that takes the rest of the window,
// both on kept frosted grounds as the main window's panes are; the pane's
// ground has a band 20 points wide along its left edge, and a label.
struct ResizedPanes final : Component {
    foundation::ObservedValue<std::string>* label;
    View body() const override {
        const Shape shape = Shape::roundedRectangle(12, CornerStyle::continuous);
        const auto glass = [&](View art) {
            return art.clipShape(shape)
                .compositingGroup()
                .shadow(Color(0, 0, 0, 0.3), 14, 0, 8, shape, true)
                .keepsPicture();
        };
        View card = View(Text("Card"))
                        .frame({.width = 60, .height = 60})
                        .background(glass(Shape::rectangle().fill(Color(0.9, 0.8, 0.2, 1))));
        View art = HStack(
            VerticalAlignment::center, 0.0,
            {View(Shape::rectangle().fill(resizeBand)).frame({.width = 20}), Shape::rectangle().fill(resizePaneArt)});
        View pane =
            View(Text(label->get())).frame({.maxWidth = infinity, .maxHeight = infinity}).background(glass(art));
        return HStack(VerticalAlignment::center, 10.0, {card, pane})
            .padding(20)
            .background(Shape::rectangle().fill(Color(0.2, 0.4, 0.8, 1)));
    }
};

struct ResizeScene {
    foundation::ObservedValue<std::string> label{"First"};
    View view() {
        ResizedPanes panes;
        panes.label = &label;
        return panes;
    }
};

// At 300 × 160 the pane lies at x 90–280; at 400 × 200, at x 90–380.
constexpr Size resizeBefore{300, 160}, resizeAfter{400, 200};

bool resizeSamePixels(const graphics::Image& a, const graphics::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    const auto bytes = static_cast<std::size_t>(a.pixelWidth()) * 4;
    for (int y = 0; y < a.pixelHeight(); ++y)
        if (std::memcmp(a.data() + static_cast<std::ptrdiff_t>(y) * a.stride(),
                        b.data() + static_cast<std::ptrdiff_t>(y) * b.stride(), bytes) != 0)
            return false;
    return true;
}

// Whether the pixels of `a` and `b` within `r` (points at 2x) are the same.
bool resizeSamePixelsIn(const graphics::Image& a, const graphics::Image& b, const Rect& r) {
    for (int y = static_cast<int>(r.minY() * 2); y < static_cast<int>(r.maxY() * 2); ++y)
        for (int x = static_cast<int>(r.minX() * 2); x < static_cast<int>(r.maxX() * 2); ++x)
            if (a.argb(x, y) != b.argb(x, y)) return false;
    return true;
}

bool resizeShowsBand(const graphics::Image& image, Point at) {
    const auto c = image.pixel(static_cast<int>(at.x * 2), static_cast<int>(at.y * 2));
    return c.green > 0.5 && c.red < 0.5;
}

// A frame drawn from nothing kept: every picture made anew.
graphics::Image resizeFreshFrame(ResizeScene& scene, Size size) {
    KeptPictures::shared().clear();
    ViewHost fresh(scene.view(), size, 2);
    return fresh.image();
}

TEST(LiveResize, AGrowingLayerShowsItsPictureScaledAndTheFrameAfterIsExact) {
    KeptPictures::shared().clear();
    ResizeScene scene;
    ViewHost host(scene.view(), resizeBefore, 2);
    ASSERT_TRUE(resizeShowsBand(host.image(), {100, 80}));
    ASSERT_FALSE(resizeShowsBand(host.image(), {115, 80}));

    host.setLiveResize(true);
    host.setSize(resizeAfter);
    host.render();
    // The pane's band, stretched with the pane from 190 to 290 points,
    // reaches past 110 points; the card, moved but of its size, is drawn
    // exactly (left of where the pane's shadow falls on it).
    EXPECT_TRUE(resizeShowsBand(host.image(), {115, 100}));
    const auto exact = resizeFreshFrame(scene, resizeAfter);
    EXPECT_FALSE(resizeShowsBand(exact, {115, 100}));
    EXPECT_TRUE(resizeSamePixelsIn(host.image(), exact, {22, 72, 36, 56}));

    host.setLiveResize(false);  // draws at once
    EXPECT_FALSE(resizeShowsBand(host.image(), {115, 100}));
    EXPECT_TRUE(resizeSamePixels(host.image(), resizeFreshFrame(scene, resizeAfter)));
}

// A label changed during the resize repaints only around it, from the same
// stand-in a whole frame draws: no seam of exact art in the stretched pane.
TEST(LiveResize, AChangeDrawnDuringTheResizeShowsTheStandInAsAWholeFrameDoes) {
    KeptPictures::shared().clear();
    ResizeScene a, b;
    ViewHost repainted(a.view(), resizeBefore, 2);
    ViewHost whole(b.view(), resizeBefore, 2);
    repainted.setLiveResize(true);
    whole.setLiveResize(true);

    repainted.setSize(resizeAfter);
    repainted.render();
    a.label.set("Second, longer");
    const auto damage = repainted.render();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_LT(damage[0].width * damage[0].height, resizeAfter.width * resizeAfter.height / 4);

    b.label.set("Second, longer");
    whole.setSize(resizeAfter);
    whole.render();
    EXPECT_TRUE(resizeSamePixels(repainted.image(), whole.image()));
}

}  // namespace
}  // namespace tarnhollow::platform::views
