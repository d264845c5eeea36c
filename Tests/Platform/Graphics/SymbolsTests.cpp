/*
 * Renders symbols by name into off-screen images and judges them by the pixels that come back.
 * Drawing happens inside a render callback at a fixed scale, so a point in the symbol's box maps
 * to a known pixel that can be counted or sampled. The checks cover ink staying within its box,
 * the two ways a mark gets its colour, and an unknown name leaving the canvas empty. The tests
 * share no state and can run in any order.
 */
#include "Platform/Graphics/Symbols.h"

#include <gtest/gtest.h>

#include "Platform/Graphics/Canvas.h"

namespace tarnhollow::platform::graphics {
namespace {

TEST(Symbols, EveryNameTheInterfaceUsesExistsAndInksInsideItsBox) {
    const char* used[] = {"chevron.up",
                          "chevron.down",
                          "chevron.left",
                          "chevron.right",
                          "xmark",
                          "arrow.right",
                          "checkmark",
                          "lock.shield",
                          "magnifyingglass",
                          "app.fill",
                          "apple.logo",
                          "bubble.left",
                          "sparkle",
                          "ladybug",
                          "photo",
                          "lock.fill",
                          "eye",
                          "video.slash",
                          "hand.raised.fill",
                          "checkmark.circle.fill",
                          "checkmark.square.fill",
                          "square",
                          "globe",
                          "plus.circle.fill",
                          "slider.horizontal.3",
                          "xmark.circle",
                          "xmark.circle.fill",
                          "scope",
                          "calendar",
                          "plus",
                          "minus",
                          "repeat",
                          "cursorarrow",
                          "cursorarrow.motionlines",
                          "pencil"};
    for (const char* name : used) {
        // A fatal check, so the test stops at the first missing name instead of drawing it.
        ASSERT_TRUE(symbols::exists(name)) << name;
        Size box = symbols::size(20);
        // The 4-point margin on each side gives ink that leaves the box somewhere to land. Without
        // it, spilled ink would be clipped and go uncounted.
        Image image = render({box.width + 8, box.height + 8}, 2, [&](Canvas& c) {
            EXPECT_TRUE(symbols::draw(c, name, Rect::make(4, 4, box.width, box.height),
                                      {.pointSize = 20, .weight = Weight::heavy}));
        });
        int inked = 0, outside = 0;
        for (int y = 0; y < image.pixelHeight(); ++y) {
            for (int x = 0; x < image.pixelWidth(); ++x) {
                // Any alpha above zero counts as ink, so even a faint smoothed edge outside the
                // box fails the test.
                if (image.pixel(x, y).alpha == 0) continue;
                // At scale 2 the 4-point origin falls on pixel 8. A box 20 points wide would cover
                // pixels 8 to 47.
                bool inside = x >= 8 && y >= 8 && x < 8 + 2 * box.width && y < 8 + 2 * box.height;
                (inside ? inked : outside)++;
            }
        }
        EXPECT_GT(inked, 30) << name;
        EXPECT_EQ(outside, 0) << name;
    }
}

TEST(Symbols, MarksCutOutOrTakeTheSecondColour) {
    // On the check's lower vertex inside checkmark.circle.fill (4 px a unit).
    int x = int(11.05 * 4), y = int(15.2 * 4);
    // The sample point truncates to pixel (44, 60) in a 96 by 96 image.
    Rect box = Rect::make(0, 0, 24, 24);
    Image cut = render({24, 24}, 4, [&](Canvas& c) {
        c.fill(box, Color::rgb(1.0, 0, 0));  // what lies below shows through the cut
        symbols::draw(c, "checkmark.circle.fill", box, {.color = Color::black()});
    });
    Image palette = render({24, 24}, 4, [&](Canvas& c) {
        // Nothing is painted underneath here, so white at the sample point can only come from the
        // secondary colour.
        symbols::draw(c, "checkmark.circle.fill", box, {.color = Color::black(), .secondary = Color::white()});
    });
    EXPECT_EQ(cut.pixel(x, y), Color::rgb(1.0, 0, 0));
    // Pixel (48, 16) is unit (12, 4), near the top of the disc and well above the check's lower
    // vertex.
    EXPECT_EQ(cut.pixel(4 * 12, 4 * 4), Color::black());  // the disc itself
    EXPECT_EQ(palette.pixel(x, y), Color::white());
}

TEST(Symbols, UnknownNamesDrawNothing) {
    Image image = render(
        {20, 20}, 1, [](Canvas& c) { EXPECT_FALSE(symbols::draw(c, "no.such.symbol", Rect::make(0, 0, 20, 20), {})); });
    for (int y = 0; y < 20; ++y) {
        // Zero means fully transparent. The fatal check reports one bad pixel rather than up to
        // 400.
        for (int x = 0; x < 20; ++x) ASSERT_EQ(image.argb(x, y), 0u);
    }
}

}  // namespace
}  // namespace tarnhollow::platform::graphics
