#include "Platform/Graphics/ShadowCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Platform/Graphics/Canvas.h"

namespace tarnhollow::platform::graphics {
namespace {

// An opaque rounded card with a wide, offset shadow; cast by the card's alpha
// or by its shape.
Image card(Point origin, bool byShape, double radius = 16, Color color = Color::rgb(0.1, 0.1, 0.3, 0.4)) {
    Path shape = Path::roundedRect(Rect::make(origin.x, origin.y, 60, 40), 10);
    return render({140, 120}, 2, [&](Canvas& c) {
        Shadow s{color, radius, {0, 8}};
        if (byShape) s.caster = shape;
        c.beginLayer({.shadow = s});
        c.fill(shape, Color::white());
        c.endLayer();
    });
}

TEST(ShadowCache, CastByShapeLooksLikeCastByAlpha) {
    ShadowCache::shared().clear();
    Image alpha = card({40, 30}, false), shaped = card({40, 30}, true);
    // Below, beside and at the corner of the card, where only shadow lies,
    // and on the card, which stays on top.
    for (auto [x, y] : {std::pair{140, 160}, {140, 150}, {60, 100}, {210, 170}, {140, 200}, {140, 100}}) {
        Color a = alpha.pixel(x, y), b = shaped.pixel(x, y);
        EXPECT_NEAR(a.alpha, b.alpha, 0.02) << x << "," << y;
        EXPECT_NEAR(a.blue, b.blue, 0.03) << x << "," << y;
    }
    EXPECT_GT(shaped.pixel(140, 170).alpha, 0.05);  // there is a shadow to compare
    EXPECT_EQ(shaped.pixel(140, 100), Color::white());
}

TEST(ShadowCache, UnchangedShadowIsBlurredOnce) {
    ShadowCache& cache = ShadowCache::shared();
    cache.clear();
    Image first = card({40, 30}, true);
    card({40, 30}, true);
    EXPECT_EQ(cache.stats().renders, 1u);
    EXPECT_EQ(cache.stats().hits, 1u);

    // Moved by whole pixels (half points at 2×): the same blur, drawn there.
    Image moved = card({40.5, 31}, true);
    EXPECT_EQ(cache.stats().renders, 1u);
    EXPECT_EQ(moved.argb(141, 172), first.argb(140, 170));

    // Anything that changes the picture blurs anew.
    struct Case {
        const char* name;
        Point origin;
        double radius;
        Color color;
    };
    Color ink = Color::rgb(0.1, 0.1, 0.3, 0.4);
    for (auto c : {Case{"subpixel move", {40.25, 30}, 16, ink}, Case{"radius", {40, 30}, 12, ink},
                   Case{"colour", {40, 30}, 16, Color::rgb(0.1, 0.1, 0.3, 0.5)}}) {
        std::size_t before = cache.stats().renders;
        card(c.origin, true, c.radius, c.color);
        EXPECT_EQ(cache.stats().renders, before + 1) << c.name;
    }
}

bool samePixels(const Image& a, const Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (a.argb(x, y) != b.argb(x, y)) return false;
    return true;
}

// A pane resized casts the bytes a blur of its whole shadow gives, drawn
// whole or cut by a repaint, for narrow deviations (drawn as blurred) and
// wide ones (blurred reduced, then enlarged); sizes apart by whole reduced
// pixels (8 at the widest) share one blur.
TEST(ShadowCache, AResizedShapeCastsFromOneBlurWhatBlurringItWholeCasts) {
    struct Case {
        const char* name;
        double sigma;
        double radius;
        Point origin;
    };
    for (const auto& c : {Case{"narrow", 4, 10, {30, 20}}, Case{"reduced", 12, 16, {30.5, 20}},
                          Case{"pane", 28, 20, {100, 80}}, Case{"pane off whole pixels", 35, 20, {100.25, 80.5}}}) {
        ShadowCache stretching, whole(48u << 20, false);
        const Color ink = Color::black(0.2);
        int size = 0;
        for (auto [w, h] : {std::pair{400.0, 300.0}, {424.0, 300.0}, {424.0, 316.0}, {392.0, 284.0}, {400.0, 300.0},
                            {420.0, 300.0}, {420.0, 311.5}, {433.0, 290.0}}) {
            if (++size == 6) {
                EXPECT_EQ(stretching.stats().renders, 1u) << c.name;
            }
            const Path pane = Path::roundedRect(Rect::make(c.origin.x, c.origin.y, w, h), c.radius);
            auto a = stretching.shadow(pane, ink, c.sigma), b = whole.shadow(pane, ink, c.sigma);
            ASSERT_TRUE(a && b) << c.name;
            EXPECT_EQ(a->width(), b->width()) << c.name;
            for (std::optional<Rect> repaint : {std::optional<Rect>(), std::optional(Rect::make(60, 50, 90, 333))}) {
                auto scene = [&](const ShadowCache::Placed& p) {
                    return render({700, 560}, 1, [&](Canvas& canvas) {
                        canvas.fill(Rect::make(0, 0, 700, 560), Color::rgb8(200, 210, 220));
                        if (repaint) canvas.clip(*repaint, false);
                        p.paint(canvas.native());
                    });
                };
                EXPECT_TRUE(samePixels(scene(*a), scene(*b))) << c.name << " " << w << "×" << h;
            }
        }
        EXPECT_GT(whole.stats().renders, stretching.stats().renders) << c.name;
    }
}

// A pane's wide shadow: its even inside is kept as one pixel and drawn as a
// plain fill, meeting the blurred ring around it without a step; drawn
// straight onto a canvas under the pane it is what a layer casting it gives.
TEST(ShadowCache, WideShadowsKeepTheirEvenInsideAsOnePixel) {
    ShadowCache& cache = ShadowCache::shared();
    cache.clear();
    const Path pane = Path::roundedRect(Rect::make(100, 80, 500, 300), 20);
    const Color ink = Color::black(0.2);
    auto placed = cache.shadow(pane, ink, 28);
    ASSERT_TRUE(placed);
    EXPECT_GT(placed->solid.width * placed->factor, 300);
    EXPECT_GT(placed->solid.height * placed->factor, 150);
    EXPECT_EQ(placed->solidPixel >> 24, 51u);  // the ink's opacity, wholly covered
    Image drawn = render({700, 500}, 1, [&](Canvas& c) { placed->paint(c.native()); });
    int steepest = 0;
    for (int y = 1; y < 500; ++y)
        for (int x = 1; x < 700; ++x) {
            const int a = int(drawn.argb(x, y) >> 24);
            steepest = std::max({steepest, std::abs(a - int(drawn.argb(x - 1, y) >> 24)),
                                 std::abs(a - int(drawn.argb(x, y - 1) >> 24))});
        }
    EXPECT_LE(steepest, 2);
    EXPECT_EQ(drawn.argb(350, 230), placed->solidPixel);

    Shadow shadow{ink, 56, {0, 24}, pane};
    auto scene = [&](bool layered) {
        return render({700, 500}, 1, [&](Canvas& c) {
            c.fill(Rect::make(0, 0, 700, 500), Color::rgb8(200, 210, 220));
            if (layered) {
                c.beginLayer({.shadow = shadow});
            } else {
                EXPECT_TRUE(c.drawShadow(shadow));
            }
            c.fill(pane, Color::white(1, 0.6));
            if (layered) c.endLayer();
        });
    };
    Image layered = scene(true), direct = scene(false);
    int worst = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 700; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((layered.argb(x, y) >> shift) & 0xFF) -
                                                 int((direct.argb(x, y) >> shift) & 0xFF)));
    EXPECT_LE(worst, 2);
    EXPECT_LT(direct.pixel(350, 392).blue, 0.84);  // there is a shadow to compare
}


// A shadow under content that covers its caster opaquely (a pane's art) is
// not drawn under the caster, whole pixels wholly inside it only: the scene
// is the bytes the whole shadow under the same content gives, at any offset,
// drawn whole or cut by a repaint.
TEST(ShadowCache, ACoveredCasterLeavesItsShadowUndrawnUnderIt) {
    ShadowCache::shared().clear();
    const Path pane = Path::roundedRect(Rect::make(100, 80, 420, 300), 20);
    for (Point offset : {Point{0, 24}, Point{0.5, 24.25}, Point{-7, -3.5}}) {
        for (bool alone : {false, true}) {
            for (std::optional<Rect> repaint : {std::optional<Rect>(), std::optional(Rect::make(90, 300, 200, 150))}) {
                auto scene = [&](bool covered) {
                    return render({700, 520}, 1, [&](Canvas& c) {
                        c.fill(Rect::make(0, 0, 700, 520), Color::rgb8(200, 210, 220));
                        if (repaint) c.clip(*repaint, false);
                        Shadow shadow{Color::black(0.2), 56, offset, pane};
                        shadow.covered = covered;
                        EXPECT_TRUE(c.drawShadow(shadow));
                        if (!alone) c.fill(pane, Color::rgb8(250, 240, 230));
                    });
                };
                const Image whole = scene(false), covered = scene(true);
                if (alone && !repaint) {
                    // Nothing drawn in the middle of the caster; all drawn beyond it.
                    EXPECT_EQ(covered.argb(310, 200), whole.argb(0, 0)) << offset.x << "," << offset.y;
                    EXPECT_NE(whole.argb(310, 200), whole.argb(0, 0));
                    EXPECT_EQ(covered.argb(310, 470), whole.argb(310, 470));
                } else if (!alone) {
                    EXPECT_TRUE(samePixels(whole, covered)) << offset.x << "," << offset.y << (repaint ? " cut" : "");
                }
            }
        }
    }
}

TEST(ShadowCache, AlphaShadowKeptByTheAlphaItIsCastFrom) {
    ShadowCache& cache = ShadowCache::shared();
    cache.clear();
    Image fresh = card({40, 30}, false);
    EXPECT_EQ(cache.stats().renders, 1u);
    Image again = card({40, 30}, false);
    EXPECT_EQ(cache.stats().hits, 1u);
    EXPECT_TRUE(samePixels(fresh, again));
    EXPECT_GT(again.pixel(140, 170).alpha, 0.05);

    // Whole pixels away: the same alpha, placed there.
    Image moved = card({40.5, 31}, false);
    EXPECT_EQ(cache.stats().renders, 1u);
    EXPECT_EQ(moved.argb(141, 172), fresh.argb(140, 170));

    Color ink = Color::rgb(0.1, 0.1, 0.3, 0.4);
    for (auto [name, origin, radius, color] : {std::tuple{"subpixel move", Point{40.25, 30}, 16.0, ink},
                                               {"radius", Point{40, 30}, 12.0, ink},
                                               {"colour", Point{40, 30}, 16.0, Color::rgb(0.1, 0.1, 0.3, 0.5)}}) {
        std::size_t before = cache.stats().renders;
        Image changed = card(origin, false, radius, color);
        EXPECT_EQ(cache.stats().renders, before + 1) << name;
        cache.clear();
        EXPECT_TRUE(samePixels(changed, card(origin, false, radius, color))) << name;
    }
}

TEST(ShadowCache, AlphaShadowOfOtherAlphaInTheSameBoundsIsNew) {
    ShadowCache cache;
    Image a = Image::create(40, 20), b = Image::create(40, 20);
    for (Image* image : {&a, &b}) {
        Canvas c(*image);
        c.fill(Rect::make(0, 0, 40, 20), Color::black(image == &a ? 1.0 : 0.5));
    }
    PixelRect shape{0, 0, 40, 20}, region{-7, -7, 54, 34};
    auto first = cache.shadowFromAlpha(a, shape, Color::black(0.5), 2, region);
    auto other = cache.shadowFromAlpha(b, shape, Color::black(0.5), 2, region);
    EXPECT_EQ(cache.stats().renders, 2u);
    EXPECT_TRUE(samePixels(first.image, shadowFrom(a, Color::black(0.5), 2, region).image));
    EXPECT_TRUE(samePixels(other.image, shadowFrom(b, Color::black(0.5), 2, region).image));
    EXPECT_FALSE(samePixels(first.image, other.image));
}

TEST(ShadowCache, DropsLeastRecentlyUsedPastItsLimit) {
    ShadowCache cache;
    // Too short to be cut down: each width is a blur of its own.
    auto box = [](double w) { return Path::rect(Rect::make(0, 0, w, 20)); };
    Color ink = Color::black(0.5);
    auto a = cache.shadow(box(10), ink, 4);
    ASSERT_TRUE(a);
    std::size_t one = cache.stats().bytes;
    cache.setByteLimit(one * 2 + one / 2);  // room for two of about this size
    cache.shadow(box(11), ink, 4);
    cache.shadow(box(10), ink, 4);  // used again: now the newest
    cache.shadow(box(12), ink, 4);  // pushes out the 11
    EXPECT_EQ(cache.stats().entries, 2u);
    EXPECT_LE(cache.stats().bytes, one * 2 + one / 2);
    std::size_t renders = cache.stats().renders;
    cache.shadow(box(10), ink, 4);
    EXPECT_EQ(cache.stats().renders, renders);
    cache.shadow(box(11), ink, 4);
    EXPECT_EQ(cache.stats().renders, renders + 1);
}

TEST(ShadowCache, DeclinesWhatItCannotKeep) {
    ShadowCache cache;
    EXPECT_FALSE(cache.shadow(Path(), Color::black(0.5), 4));
    EXPECT_FALSE(cache.shadow(Path::rect(Rect::make(0, 0, 10, 10)), Color::clear(), 4));
    EXPECT_FALSE(cache.shadow(Path::rect(Rect::make(0, 0, 100000, 100000)), Color::black(0.5), 4));
    EXPECT_FALSE(cache.shadow(Path::rect(Rect::make(0, 0, 10, 10)), Color::black(0.5), std::nan("")));
    // A caster too large to keep still casts its shadow, from the layer's alpha.
    Image image = render({40, 40}, 1, [](Canvas& c) {
        c.beginLayer({.shadow = Shadow{Color::black(0.5), 4, {0, 0}, Path::rect(Rect::make(-1e7, 10, 2e7, 10))}});
        c.fill(Rect::make(0, 10, 40, 10), Color::white());
        c.endLayer();
    });
    EXPECT_GT(image.pixel(20, 22).alpha, 0.05);
}

}  // namespace
}  // namespace tarnhollow::platform::graphics
