#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace tarnhollow::platform::graphics {
namespace {

TEST(Geometry, RectSetOperations) {
    Rect a = Rect::make(0, 0, 10, 10);
    Rect b = Rect::make(5, 5, 10, 10);
    EXPECT_EQ(a.intersection(b), Rect::make(5, 5, 5, 5));
    EXPECT_EQ(a.unionWith(b), Rect::make(0, 0, 15, 15));
    EXPECT_TRUE(a.intersection(Rect::make(10, 0, 5, 5)).isEmpty());  // touching edges do not overlap
    EXPECT_EQ(Rect::make(10, 10, -4, -6).standardized(), Rect::make(6, 4, 4, 6));
    EXPECT_EQ(a.inset({1, 2, 3, 4}), Rect::make(2, 1, 4, 6));
    EXPECT_TRUE(a.insetBy(8, 1).isEmpty());  // inset past the middle: nothing left
    EXPECT_TRUE(a.contains(Point{0, 0}));
    EXPECT_FALSE(a.contains(Point{10, 5}));  // half-open
    EXPECT_EQ(Rect::make(0.4, 0.6, 1.2, 1).integral(), Rect::make(0, 0, 2, 2));
}

// Only a positive area counts: zero, negative and NaN sizes are empty, take
// no part in unions and intersect nothing.
TEST(Geometry, RectsWithoutAreaAreEmpty) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Rect a = Rect::make(0, 0, 10, 10);
    for (Rect e :
         {Rect::make(2, 2, 0, 5), Rect::make(2, 2, 5, -1), Rect::make(2, 2, nan, 5), Rect::make(20, 20, 0, 0)}) {
        EXPECT_TRUE(e.isEmpty()) << e.width << "x" << e.height;
        EXPECT_EQ(a.unionWith(e), a);
        EXPECT_EQ(e.unionWith(a), a);
        EXPECT_FALSE(a.intersects(e));
        EXPECT_TRUE(a.intersection(e).isEmpty());
        EXPECT_TRUE(e.intersection(a).isEmpty());
    }
    EXPECT_EQ(Rect::make(10, 10, -4, -6).maxX(), 6);  // edges as given, not standardized
}

TEST(Geometry, TransformsComposeInOrder) {
    AffineTransform t = AffineTransform::translation(10, 0).then(AffineTransform::scaling(2, 2));
    Point p = t.apply(Point{1, 1});
    EXPECT_DOUBLE_EQ(p.x, 22);
    EXPECT_DOUBLE_EQ(p.y, 2);
    Point back = t.inverted().apply(p);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);

    // A quarter turn about (5,5) is clockwise on screen: right of the anchor goes below it.
    Point q = AffineTransform::rotation(std::numbers::pi / 2, {5, 5}).apply(Point{6, 5});
    EXPECT_NEAR(q.x, 5, 1e-12);
    EXPECT_NEAR(q.y, 6, 1e-12);
    Point s = AffineTransform::scaling(0.5, 0.5, {10, 10}).apply(Point{0, 0});
    EXPECT_DOUBLE_EQ(s.x, 5);
    EXPECT_EQ(AffineTransform::scaling(0, 0).inverted(), AffineTransform::identity());
}

TEST(Geometry, AspectFitAndFill) {
    Rect frame = Rect::make(0, 0, 100, 50);
    EXPECT_EQ(aspectFit({20, 20}, frame), Rect::make(25, 0, 50, 50));
    EXPECT_EQ(aspectFill({20, 20}, frame), Rect::make(0, -25, 100, 100));
    EXPECT_EQ(aspectFill({20, 20}, frame, UnitPoint::top()), Rect::make(0, 0, 100, 100));
}

TEST(Color, HexParsingAndPrinting) {
    EXPECT_EQ(Color::hex(0x16693B).hexString(), "#16693B");
    EXPECT_EQ(Color::parseHex("#16693B80")->hexString(), "#16693B80");
    EXPECT_EQ(Color::parseHex("16693b"), Color::hex(0x16693B));
    for (const char* bad : {"", "#123", "#12345G", "1234567"}) EXPECT_FALSE(Color::parseHex(bad)) << bad;
    EXPECT_DOUBLE_EQ(Color::white(1, 0.5).opacity(0.5).alpha, 0.25);
}

// Integer components would be read as 0…1 and draw white: they must not compile.
template <class T>
concept RgbAccepts = requires {
    Color::rgb(T{255}, T{0}, T{0});
};
static_assert(!RgbAccepts<int> && !RgbAccepts<unsigned char>);
static_assert(RgbAccepts<double> && RgbAccepts<float>);

TEST(Color, MixingTowardClearKeepsTheHue) {
    Color red = Color::rgb(1.0, 0, 0);
    Color half = red.mixed(Color::clear(), 0.5);
    EXPECT_DOUBLE_EQ(half.red, 1);  // premultiplied mixing: no darkening
    EXPECT_DOUBLE_EQ(half.alpha, 0.5);
    EXPECT_EQ(red.mixed(Color::rgb(0.0, 0, 1), 1), Color::rgb(0.0, 0, 1));
}

}  // namespace
}  // namespace tarnhollow::platform::graphics
