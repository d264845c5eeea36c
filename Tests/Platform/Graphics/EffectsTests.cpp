#include "Platform/Graphics/Effects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnhollow::platform::graphics {
namespace {

double alphaAt(const Image& image, int x, int y) { return image.pixel(x, y).alpha; }

// A white half-plane (x ≥ 100) on a 200-pixel-wide strip.
Image step() {
    return render({200, 8}, 1, [](Canvas& c) { c.fill(Rect::make(100, 0, 100, 8), Color::white()); });
}

TEST(Effects, BlurFollowsTheGaussian) {
    // Both ways of blurring: the exact kernel (small sigma) and three box
    // passes (larger sigma). Across a step edge a Gaussian blur follows the
    // normal distribution's tail, measured at pixel centres.
    for (double sigma : {2.0, 8.0}) {
        Image image = step();
        blur(image, sigma, EdgeMode::clamp);
        for (int x : {100 - int(2 * sigma), 100 - int(sigma), 99, 100 + int(sigma)}) {
            double distance = 100 - (x + 0.5);
            double expected = 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0)));
            EXPECT_NEAR(alphaAt(image, x, 4), expected, 0.02) << sigma << " at " << x;
        }
        EXPECT_NEAR((alphaAt(image, 99, 4) + alphaAt(image, 100, 4)) / 2, 0.5, 0.03) << sigma;
        EXPECT_NEAR(alphaAt(image, 100 + int(3 * sigma), 4), 1, 0.01) << sigma;
        EXPECT_NEAR(alphaAt(image, 100 - int(3 * sigma), 4), 0, 0.01) << sigma;
        EXPECT_DOUBLE_EQ(image.pixel(150, 4).red, 1);  // premultiplied colour stays white
    }
}

TEST(Effects, BlurEdgesTransparentOrClamped) {
    Image transparent = render({20, 20}, 1, [](Canvas& c) { c.fill(Rect::make(0, 0, 20, 20), Color::black()); });
    Image clamped = transparent.copy();
    blur(transparent, 2, EdgeMode::transparent);
    blur(clamped, 2, EdgeMode::clamp);
    // The clear outside bleeds in: the first pixel keeps the share of the
    // Gaussian that falls inside, Φ(0.5 / σ).
    EXPECT_NEAR(alphaAt(transparent, 0, 10), 1 - 0.5 * std::erfc(0.5 / (2 * std::sqrt(2.0))), 0.01);
    EXPECT_DOUBLE_EQ(alphaAt(clamped, 0, 10), 1);
    EXPECT_DOUBLE_EQ(alphaAt(transparent, 10, 10), 1);

    // A region blurs alone: pixels outside it stay as they were.
    Image partial = step();
    blur(partial, 4, EdgeMode::transparent, PixelRect{0, 0, 100, 8});
    EXPECT_DOUBLE_EQ(alphaAt(partial, 100, 4), 1);
    EXPECT_DOUBLE_EQ(alphaAt(partial, 99, 4), 0);

    Image untouched = step();
    blur(untouched, 0);
    blur(untouched, std::nan(""));
    EXPECT_DOUBLE_EQ(alphaAt(untouched, 99, 4), 0);
}

TEST(Effects, BrightnessAndSaturation) {
    struct Case {
        Color in;
        double brightness, saturation;
        Color expected;
    };
    const Case cases[] = {
        {Color::rgb8(100, 100, 100), 0.1, 1, Color::rgb8(126, 126, 126)},
        {Color::rgb8(250, 10, 10), 0.1, 1, Color::rgb8(255, 36, 36)},  // clamped at full
        {Color::rgb8(255, 0, 0), 0, 0, Color::rgb8(54, 54, 54)},       // grey of the same luminance
        {Color::rgb8(200, 100, 50), 0, 1, Color::rgb8(200, 100, 50)},
        {Color::rgb8(255, 0, 0, 0.5), 0.2, 1, Color::rgb(1, 0.2, 0.2, 0.5)},  // premultiplied: no fringe
    };
    for (const Case& c : cases) {
        Image image = render({1, 1}, 1, [&](Canvas& canvas) { canvas.clear(c.in); });
        adjustColors(image, c.brightness, c.saturation);
        Color out = image.pixel(0, 0);
        EXPECT_NEAR(out.red, c.expected.red, 0.012) << c.in.hexString();
        EXPECT_NEAR(out.green, c.expected.green, 0.012) << c.in.hexString();
        EXPECT_NEAR(out.blue, c.expected.blue, 0.012) << c.in.hexString();
        EXPECT_NEAR(out.alpha, c.expected.alpha, 0.01) << c.in.hexString();
    }
}

TEST(Effects, LayerShadowFallsAtItsOffsetUnderTheContent) {
    Rect box = Rect::make(10, 10, 20, 20);
    Image image = render({60, 60}, 2, [&](Canvas& c) {
        c.beginLayer({.shadow = Shadow{Color::rgb(1.0, 0, 0, 0.5), 2, {0, 10}}});
        c.fill(box, Color::rgb(0.0, 0, 1));
        c.endLayer();
    });
    // Content on top, unchanged.
    EXPECT_EQ(image.pixel(40, 40), Color::rgb(0.0, 0, 1));
    // Below the box, where only the shadow lies: red at half opacity.
    Color shade = image.pixel(40, 2 * 35);
    EXPECT_NEAR(shade.red, 1, 0.02);
    EXPECT_NEAR(shade.alpha, 0.5, 0.03);
    // Above the box: nothing (the shadow moved down).
    EXPECT_EQ(alphaAt(image, 40, 2 * 8), 0);
    // The shadow's edge is soft: one deviation (1 pt = 2 px) beyond its
    // bottom edge it has faded to about a sixth.
    EXPECT_NEAR(alphaAt(image, 40, 2 * 40 + 2), 0.5 * 0.159, 0.03);
}

TEST(Effects, LayerBlurClampedStaysInsideItsBounds) {
    Rect bounds = Rect::make(10, 10, 20, 20);
    Image image = render({40, 40}, 2, [&](Canvas& c) {
        c.beginLayer({.blurRadius = 6, .blurEdges = EdgeMode::clamp, .bounds = bounds});
        c.fill(bounds, Color::rgb(0, 0.5, 0));
        c.endLayer();
    });
    EXPECT_NEAR(alphaAt(image, 20, 20), 1, 0.01);  // edge pixels repeat: no fade
    EXPECT_NEAR(alphaAt(image, 59, 40), 1, 0.01);
    EXPECT_EQ(alphaAt(image, 61, 40), 0);  // nothing spills out
    EXPECT_EQ(alphaAt(image, 18, 40), 0);

    Image soft = render({40, 40}, 2, [&](Canvas& c) {
        c.beginLayer({.blurRadius = 6});
        c.fill(bounds, Color::rgb(0, 0.5, 0));
        c.endLayer();
    });
    EXPECT_NEAR(alphaAt(soft, 20, 40), 0.5, 0.05);  // transparent edges fade out at the boundary
    EXPECT_GT(alphaAt(soft, 14, 40), 0.01);
}

}  // namespace
}  // namespace tarnhollow::platform::graphics
