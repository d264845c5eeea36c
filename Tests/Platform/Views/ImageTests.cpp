/*
 * Checks how a picture is placed in a frame, drawn, and shown to accessibility. The placement
 * cases call placeImage directly, while the other tests build a view tree in a ViewDriver and read
 * back frames, elements and rendered pixels. They share a picture with a red top and a blue
 * bottom, so the colour at one point tells which part of the source landed there.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Views/Views.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;

namespace {

TEST(Image, PlacementByContentMode) {
    struct Case {
        const char* name;
        Size image;
        ContentMode mode;
        UnitPoint alignment;
        Rect destination, source;
    };
    const Rect frame{10, 20, 100, 50};
    // The frame is twice as wide as it is high. Fit takes the smaller scale: 50/40 = 1.25 gives 50
    // by 50, centred at x = 10 + (100 - 50) / 2 = 35. Fill takes the larger and crops the source:
    // a 400 by 50 picture keeps scale 1 and shows 100 columns from (400 - 100) / 2 = 150.
    const Case cases[] = {
        {"stretch", {40, 40}, ContentMode::stretch, UnitPoint::center(), frame, {0, 0, 40, 40}},
        {"fit wide frame", {40, 40}, ContentMode::fit, UnitPoint::center(), {35, 20, 50, 50}, {0, 0, 40, 40}},
        {"fill keeps the top", {100, 100}, ContentMode::fill, UnitPoint::top(), frame, {0, 0, 100, 50}},
        {"fill centred", {100, 100}, ContentMode::fill, UnitPoint::center(), frame, {0, 25, 100, 50}},
        {"fill wide picture cut both sides", {400, 50}, ContentMode::fill, UnitPoint::top(), frame, {150, 0, 100, 50}},
    };
    for (const auto& c : cases) {
        auto p = placeImage(c.image, frame, c.mode, c.alignment);
        EXPECT_EQ(p.destination, c.destination) << c.name;
        EXPECT_EQ(p.source, c.source) << c.name;
    }
}

// A 2×-scale picture: top half red, bottom half blue.
graphics::Image twoBands() {
    return graphics::render({20, 20}, 2, [](graphics::Canvas& c) {
        c.fill(graphics::Rect::make(0, 0, 20, 10), graphics::Color::rgb8(255, 0, 0));
        c.fill(graphics::Rect::make(0, 10, 20, 10), graphics::Color::rgb8(0, 0, 255));
    });
}

TEST(Image, DrawsAtItsPointSizeOrFillsWithItsTop) {
    auto bands = twoBands();
    // The three pictures sit side by side at x = 0 to 20, 20 to 60 and 60 to 80, so x = 40 probes
    // the middle of the filled one.
    ViewDriver d(HStack(VerticalAlignment::top, 0.0,
                        {View(RasterImage(bands).label("Natural")).accessibilityIdentifier("natural"),
                         View(RasterImage(bands).resizable().scaledToFill(UnitPoint::top()).label("Bands"))
                             .frame({.width = 40, .height = 20})
                             .accessibilityIdentifier("filled"),
                         View(RasterImage(bands)).accessibilityIdentifier("decorative")}),
                 {80, 20});
    EXPECT_EQ(d.frame("natural"), (Rect{0, 0, 20, 20}));
    const auto& img = d.host().image();  // 2 px a point
    auto red = [&](double x, double y) { return img.pixel(int(x * 2), int(y * 2)).red > 0.9; };
    EXPECT_TRUE(red(10, 5));
    EXPECT_FALSE(red(10, 15));
    // The filled picture is 40 wide, so only its top quarter (red) shows.
    EXPECT_TRUE(red(40, 2));
    // Filling doubles the picture to 40 by 40, so its red half is 20 points high and reaches y =
    // 18. A centred crop would turn blue at y = 10.
    EXPECT_TRUE(red(40, 18));
    EXPECT_EQ(d.element("filled").label, "Bands");
    EXPECT_EQ(d.element("filled").role, "image");
    EXPECT_FALSE(d.exists("decorative"));  // decorative: hidden from accessibility
}

// Costly pictures are made by whoever first draws them (a worker drawing a
// kept picture among them), once, and laid out by their known size before.
TEST(Image, ADeferredPictureIsLaidOutByItsSizeAndMadeOnceWhenDrawn) {
    std::atomic<int> made{0};
    auto deferred = std::make_shared<const graphics::DeferredImage>(40, 40, 2, [&made] {
        ++made;
        return twoBands();
    });
    ViewDriver d(HStack(VerticalAlignment::top, 0.0,
                        {View(RasterImage(deferred).label("Kept")).keepsPicture().accessibilityIdentifier("kept"),
                         View(RasterImage(deferred).resizable().label("Stretched"))
                             .frame({.width = 40, .height = 20})
                             .accessibilityIdentifier("stretched")}),
                 {60, 20});
    EXPECT_EQ(d.frame("kept"), (Rect{0, 0, 20, 20}));
    // Both views share the one deferred picture, so a count of 1 shows that the second drawing
    // reused what the first had made.
    EXPECT_EQ(made.load(), 1);
    const auto& img = d.host().image();
    auto red = [&](double x, double y) { return img.pixel(int(x * 2), int(y * 2)).red > 0.9; };
    EXPECT_TRUE(red(10, 5));
    EXPECT_FALSE(red(10, 15));
    EXPECT_TRUE(red(40, 4));    // stretched to half its height: the red half is 5 pt
    EXPECT_FALSE(red(40, 16));
}

}  // namespace
