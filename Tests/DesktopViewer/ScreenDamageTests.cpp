// What the viewer takes in of a changed screen: the parts a screenFrame
// answer names, and the window pixels it draws again for them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DesktopViewer/ScreenScaler.h"
#include "DesktopViewer/ViewerMapping.h"

namespace tarnhollow::desktopviewer {
namespace {

// Checks how a JSON answer becomes picture areas to redraw, and that redrawing only those areas
// leaves the same window as redrawing everything. damagedAreas clips the named parts to the
// picture; fitPicture places the picture in the window, windowAreaFor carries a changed area
// across that placement, and drawScaled paints just the area it is given. Parsing and drawing are
// tested apart, so a part lost in the answer and an area rounded too small fail in different
// tests.
TEST(ScreenDamage, AnswersNameThePartsDrawnWithinThePicture) {
    struct Case {
        const char* what;
        const char* answer;
        std::vector<PixelArea> expected;
    };
    // The picture is 400 by 300. The part at -5, 290 of 20 by 50 spans columns -5 to 15 and rows
    // 290 to 340, so 15 by 10 of it remain. In the huge case the left edge plus the width exceeds
    // 64 bits, so clipping can't rest on that plain sum. An unreadable part costs a full redraw,
    // not a missed one.
    const Case cases[] = {
        {"nothing drawn", R"({"drawn": false, "damage": []})", {}},
        {"drawn, parts unnamed", R"({"drawn": true})", {{0, 0, 400, 300}}},
        {"two parts", R"({"drawn": true, "damage": [[0, 0, 10, 20], [100, 50, 30, 40]]})",
         {{0, 0, 10, 20}, {100, 50, 30, 40}}},
        {"cut to the picture", R"({"drawn": true, "damage": [[-5, 290, 20, 50], [390, -10, 50, 20]]})",
         {{0, 290, 15, 10}, {390, 0, 10, 10}}},
        {"empty and outside parts left out", R"({"drawn": true, "damage": [[10, 10, 0, 5], [500, 0, 10, 10]]})", {}},
        {"huge numbers held", R"({"drawn": true, "damage": [[9223372036854775807, 0, 9223372036854775807, 5]]})", {}},
        {"an unreadable part: all of it", R"({"drawn": true, "damage": [[0, 0, "ten", 5]]})", {{0, 0, 400, 300}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(damagedAreas(nlohmann::json::parse(c.answer), 400, 300), c.expected) << c.what;
    }
}

// A picture of distinct pixels, and a window drawn from it.
struct Scaled {
    int width, height;
    std::vector<std::uint32_t> picture;
    explicit Scaled(int w, int h) : width(w), height(h), picture(std::size_t(w) * std::size_t(h)) {
        // The multiplier is odd, so the low 24 bits differ for any two indexes below 2^24, and the
        // 24000 pixels used here are all distinct.
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | std::uint32_t(i * 2654435761u);
    }
    // Borrows the vector's memory, so the view must not outlive this object or a resize.
    ConstPixels pixels() const {
        return {reinterpret_cast<const std::uint8_t*>(picture.data()), width, height, width * 4};
    }
};

TEST(ScreenDamage, RedrawingWhatAChangeReachesGivesTheWholeRedrawsPixels) {
    struct Case {
        const char* what;
        int windowWidth, windowHeight;
        PixelArea changed;
    };
    const Case cases[] = {
        {"the same size", 200, 120, {50, 30, 20, 10}},
        {"shrunk, letterboxed", 150, 120, {0, 0, 7, 3}},
        {"shrunk to a fraction", 137, 83, {199 - 13, 119 - 9, 13, 9}},
        {"enlarged", 530, 290, {120, 60, 1, 1}},
        {"the edge", 173, 200, {190, 0, 10, 120}},
    };
    for (const auto& c : cases) {
        Scaled before(200, 120);
        const Placement at = fitPicture({{0, 0, 200, 120}, 200, 120}, c.windowWidth, c.windowHeight);
        std::vector<std::uint32_t> window(std::size_t(c.windowWidth) * std::size_t(c.windowHeight), 0);
        const Pixels target{reinterpret_cast<std::uint8_t*>(window.data()), c.windowWidth, c.windowHeight,
                            c.windowWidth * 4};
        drawScaled(before.pixels(), at, target, {0, 0, c.windowWidth, c.windowHeight}, 0xFF181818u);
        // The picture changes in the case's part; the window is drawn again
        // only where that part reaches.
        Scaled after = before;
        for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y) {
            for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x) {
                // Flips every colour bit and keeps the alpha, so each touched pixel is sure to
                // differ from before.
                after.picture[std::size_t(y) * 200 + std::size_t(x)] ^= 0x00FFFFFFu;
            }
        }
        const PixelArea reached = windowAreaFor(c.changed, after.pixels(), at, c.windowWidth, c.windowHeight);
        EXPECT_GT(reached.width, 0) << c.what;
        // An answer of the whole window would make the comparison below pass without testing
        // anything.
        EXPECT_LT(std::size_t(reached.width) * std::size_t(reached.height), window.size()) << c.what;
        // Drawn over the old contents: where the area falls short, old pixels stay and are counted
        // below.
        drawScaled(after.pixels(), at, target, reached, 0xFF181818u);
        std::vector<std::uint32_t> whole(window.size(), 0);
        drawScaled(after.pixels(), at,
                   {reinterpret_cast<std::uint8_t*>(whole.data()), c.windowWidth, c.windowHeight, c.windowWidth * 4},
                   {0, 0, c.windowWidth, c.windowHeight}, 0xFF181818u);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < window.size(); ++i) differing += window[i] != whole[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << c.what;
    }
}

TEST(ScreenDamage, OutsideThePictureIsTheBackdrop) {
    Scaled picture(200, 120);
    std::vector<std::uint32_t> window(300 * 120, 0);
    // At one to one the 200 columns are centred in 300, at 50 to 249, so window column 150 is
    // picture column 100.
    const Placement at = fitPicture({{0, 0, 200, 120}, 200, 120}, 300, 120);
    drawScaled(picture.pixels(), at, {reinterpret_cast<std::uint8_t*>(window.data()), 300, 120, 1200},
               {0, 0, 300, 120}, 0xFF181818u);
    EXPECT_EQ(window[10], 0xFF181818u);   // left of the picture
    EXPECT_EQ(window[299], 0xFF181818u);  // right of it
    EXPECT_EQ(window[60 * 300 + 150], picture.picture[60 * 200 + 100]);  // its middle, one to one
}

}  // namespace
}  // namespace tarnhollow::desktopviewer
