#include "Platform/Graphics/Path.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tarnhollow::platform::graphics {
namespace {

void expectRect(const Rect& r, double x, double y, double w, double h, double tolerance = 1e-6) {
    EXPECT_NEAR(r.minX(), x, tolerance);
    EXPECT_NEAR(r.minY(), y, tolerance);
    EXPECT_NEAR(r.width, w, tolerance);
    EXPECT_NEAR(r.height, h, tolerance);
}

TEST(Path, ShapesCoverTheirFrames) {
    Rect frame = Rect::make(10, 20, 100, 40);
    for (CornerStyle style : {CornerStyle::circular, CornerStyle::continuous}) {
        expectRect(Path::roundedRect(frame, 12, style).bounds(), 10, 20, 100, 40);
        expectRect(Path::capsule(frame, style).bounds(), 10, 20, 100, 40);
    }
    expectRect(Path::circle(frame).bounds(), 40, 20, 40, 40);
    expectRect(Path::ellipse(frame).bounds(), 10, 20, 100, 40);
}

TEST(Path, CornersCutTheRightAmount) {
    Rect frame = Rect::make(0, 0, 100, 100);
    Path circular = Path::roundedRect(frame, 20, CornerStyle::circular);
    Path continuous = Path::roundedRect(frame, 20, CornerStyle::continuous);
    // A point just inside the corner's square but outside the quarter circle.
    Point corner{2, 2};
    EXPECT_FALSE(circular.contains(corner));
    EXPECT_FALSE(continuous.contains(corner));
    // On the edge where a circular corner has already straightened out (at
    // 21 pt), a continuous corner is still easing in (it spans 32 pt).
    EXPECT_TRUE(circular.contains({21, 0.1}));
    EXPECT_FALSE(continuous.contains({21, 0.1}));
    EXPECT_TRUE(circular.contains({18, 0.25}));
    EXPECT_FALSE(continuous.contains({18, 0.25}));
    EXPECT_TRUE(continuous.contains({33, 0.1}));
    // The 45° point lies near the quarter circle's in both styles.
    EXPECT_TRUE(circular.contains({20 - 20 * 0.7071 + 0.3, 20 - 20 * 0.7071 + 0.3}));
    EXPECT_TRUE(continuous.contains({20 - 20 * 0.7071 + 1.5, 20 - 20 * 0.7071 + 1.5}));
}

TEST(Path, PerCornerRadiiAndOversizeRadii) {
    Rect frame = Rect::make(0, 0, 60, 40);
    Path topOnly = Path::roundedRect(frame, CornerRadii{10, 0, 0, 10}, CornerStyle::circular);
    EXPECT_FALSE(topOnly.contains({1, 1}));
    EXPECT_FALSE(topOnly.contains({59, 1}));
    EXPECT_TRUE(topOnly.contains({0.5, 39.5}));
    EXPECT_TRUE(topOnly.contains({59.5, 39.5}));
    // A radius beyond half the shorter side makes a capsule, not a loop.
    Path huge = Path::roundedRect(frame, 500, CornerStyle::continuous);
    expectRect(huge.bounds(), 0, 0, 60, 40);
    EXPECT_TRUE(huge.contains({30, 20}));
    EXPECT_TRUE(huge.contains({30, 0.5}));
}

TEST(Path, FillRules) {
    Path ring;
    ring.addEllipse(Rect::make(0, 0, 100, 100));
    ring.addEllipse(Rect::make(25, 25, 50, 50));
    EXPECT_TRUE(ring.contains({50, 50}, FillRule::nonZero));
    EXPECT_FALSE(ring.contains({50, 50}, FillRule::evenOdd));
    EXPECT_TRUE(ring.contains({10, 50}, FillRule::evenOdd));
}

TEST(Path, ArcsAndCurves) {
    Path sector;  // a pie from twelve o'clock clockwise by a quarter
    Point c{50, 50};
    sector.moveTo(c);
    sector.addArc(c, 40, -std::numbers::pi / 2, 0, true);
    sector.closeSubpath();
    EXPECT_TRUE(sector.contains({60, 30}));
    EXPECT_FALSE(sector.contains({40, 30}));
    expectRect(sector.bounds(), 50, 10, 40, 40, 1e-3);

    Path counter;
    counter.addArc(c, 40, 0, -std::numbers::pi / 2, false);  // the same quarter, drawn backwards
    expectRect(counter.bounds(), 50, 10, 40, 40, 1e-3);

    Path quad;
    quad.moveTo({0, 0});
    quad.quadTo({50, 100}, {100, 0});
    expectRect(quad.bounds(), 0, 0, 100, 50, 1e-3);  // the curve peaks halfway to its control
}

TEST(Path, TrimFollowsTheOutline) {
    Path line;
    line.addLines({{0, 0}, {100, 0}, {100, 100}});
    EXPECT_NEAR(line.length(), 200, 1e-9);
    Path first = line.trimmed(0, 0.5);
    expectRect(first.bounds(), 0, 0, 100, 0);
    Path middle = line.trimmed(0.25, 0.75);
    expectRect(middle.bounds(), 50, 0, 50, 50);
    EXPECT_TRUE(line.trimmed(0.6, 0.6).isEmpty());
    EXPECT_EQ(line.trimmed(0, 1), line);

    // A circle starts at three o'clock and runs clockwise: its first quarter
    // is the bottom-right one.
    Path quarter = Path::circle(Rect::make(0, 0, 100, 100)).trimmed(0, 0.25);
    expectRect(quarter.bounds(), 50, 50, 50, 50, 0.05);
    EXPECT_NEAR(Path::circle(Rect::make(0, 0, 100, 100)).length(), std::numbers::pi * 100, 0.05);
}

TEST(Path, TransformMovesEveryPoint) {
    Path p = Path::rect(Rect::make(0, 0, 10, 10)).transformed(AffineTransform::translation(5, 5));
    expectRect(p.bounds(), 5, 5, 10, 10);
    EXPECT_TRUE(Path().bounds().isEmpty());
    EXPECT_FALSE(Path().contains({0, 0}));
}

}  // namespace
}  // namespace tarnhollow::platform::graphics
