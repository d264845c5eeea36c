/*
 * Checks the art behind the window and the blurred pieces of it that panes are drawn over.
 * WindowGlass::make takes a window size and a shapes setting; a Backdrop adds a pane's rectangle
 * and the appearance and renders an image or nothing, and BackdropCache keeps the images. The
 * tests climb the same path: stroke geometry and setting formulas first, then single renders, then
 * the cache, then a mounted pane that is resized. The cache and its render count are shared by the
 * whole process, so the tests that count renders clear the cache first and must go on doing so.
 */
#include <gtest/gtest.h>

#include "ComponentFixture.h"
#include "Platform/Foundation/Observation.h"
#include "TarnhollowUI/Theme/WindowGlass.h"

using namespace tarnhollow::ui;
using namespace tarnhollow::ui::uitest;
namespace g = tarnhollow::platform::graphics;

namespace {

struct Circle {
    double cx, cy, radius;
};
// Reads the circle back from its path's bounding box. The radius comes from the width alone, so
// this suits only round paths.
Circle circleOf(const WindowArt::Stroke& s) {
    auto b = s.path.bounds();
    return {b.midX(), b.midY(), b.width / 2};
}

TEST(WindowArt, FittingScalesShapesBySmallerRatioAndSpreadsCentres) {
    EXPECT_EQ(WindowArt::strokes({1280, 820}), WindowArt::design());
    struct Case {
        g::Size size;
        Circle circle2;
        double width2;
    };
    // Centres follow each axis by its own ratio, while radii and line widths take the smaller one.
    // At 2560 × 820 the ratios are 2 and 1, so the centre moves from 318 to 636 across and the
    // radius stays 128; at 640 × 820 they are 0.5 and 1, so the centre goes to 159, its height
    // stays 572 and the radius halves to 64.
    for (auto c : {Case{{2560, 820}, {636, 572, 128}, 10}, Case{{640, 820}, {159, 572, 64}, 5},
                   Case{{640, 410}, {159, 286, 64}, 5}}) {
        auto strokes = WindowArt::strokes(c.size);
        // An assertion that stops the test, since the lines below index into the strokes.
        ASSERT_EQ(strokes.size(), 13u);
        auto got = circleOf(strokes[1]);
        EXPECT_NEAR(got.cx, c.circle2.cx, 1e-6);
        EXPECT_NEAR(got.cy, c.circle2.cy, 1e-6);
        EXPECT_NEAR(got.radius, c.circle2.radius, 1e-6);
        EXPECT_NEAR(strokes[1].width, c.width2, 1e-9);
    }
    auto half = WindowArt::strokes({640, 820});
    EXPECT_EQ(half[10].dash, (std::vector<double>{0.5, 7}));
    auto arch = WindowArt::design()[3].path.bounds();
    EXPECT_NEAR(arch.minX(), 470, 1e-6);
    EXPECT_NEAR(arch.minY(), 58, 1e-6);
    EXPECT_NEAR(arch.maxY(), 150, 1e-6);
    auto wide = WindowArt::strokes({2560, 820})[3].path.bounds();
    // The arch keeps its size and only its centre spreads: 562 doubles to 1124, while 104 stays
    // because the height is unchanged.
    EXPECT_NEAR(wide.midX(), 1124, 1e-6);
    EXPECT_NEAR(wide.midY(), 104, 1e-6);
    // An empty window must still give strokes of zero width.
    for (const auto& s : WindowArt::strokes({0, 0})) EXPECT_EQ(s.width, 0);
}

TEST(WindowGlass, ScaleMarginTintsBySetting) {
    struct Case {
        int shapes;
        double q;
        int margin;
        double clearTop, clearBottom;
    };
    for (auto c :
         {Case{35, 8.0 / 17, 24, 0.561, 0.422}, Case{0, 1.0 / 3, 24, 0.68, 0.52}, Case{100, 1, 12, 0.34, 0.24}}) {
        EXPECT_NEAR(Backdrop::pixelScale(c.shapes), c.q, 1e-12);
        // The margin is three blur radii counted in reduced pixels and rounded up. At 35 shapes,
        // 24 pixels at a scale of 8/17 cover 51 points of the window.
        EXPECT_EQ(static_cast<int>(std::ceil(3 * Backdrop::blurRadius(c.shapes) * Backdrop::pixelScale(c.shapes))),
                  c.margin);
        // The clear tint thins evenly as the shapes setting rises. The top goes from 0.68 at 0 to
        // 0.34 at 100, so 35 gives 0.68 - 0.35 × 0.34 = 0.561.
        auto t = paneTintOpacities(PaneTint::clear, c.shapes);
        EXPECT_NEAR(t.top, c.clearTop, 1e-9);
        EXPECT_NEAR(t.bottom, c.clearBottom, 1e-9);
    }
    auto dense = paneTintOpacities(PaneTint::dense, 35);
    EXPECT_NEAR(dense.top, 0.708, 1e-9);
    EXPECT_NEAR(dense.bottom, 0.562, 1e-9);
}

TEST(WindowGlass, RenderIsTheBlurredArtUnderThePane) {
    auto glass = WindowGlass::make({1280, 820}, 35);
    Backdrop b{glass, g::Rect::make(100, 380, 300, 200), false};
    auto image = b.render();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 142);  // ceil(300 × 8/17)
    EXPECT_EQ(image->pixelHeight(), 95);
    // The blue circle runs under this pane: the blurred art is bluer there
    // than the plain ground.
    auto ground = g::Color::hex(WindowArt::ground(false));
    // One sample is enough, as the circle need not cover the whole pane. Blue minus red is
    // compared with the ground's own difference, because the ground may itself be bluish.
    bool tinted = false;
    for (int x = 0; x < image->pixelWidth(); x += 4)
        for (int y = 0; y < image->pixelHeight(); y += 4) {
            auto px = image->pixel(x, y);
            if (px.blue - px.red > (ground.blue - ground.red) + 0.05) tinted = true;
        }
    EXPECT_TRUE(tinted);
    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    EXPECT_FALSE((Backdrop{glass, g::Rect::make(0, 0, 0, 100), false}.render()));
    // Without shapes only the ground shows.
    auto plain = Backdrop{WindowGlass::make({1280, 820}, 0), g::Rect::make(100, 380, 300, 200), true}.render();
    ASSERT_TRUE(plain);
    // With no shapes the scale is 1/3, so the image is 100 × 67 pixels and this one lies near its
    // middle.
    auto px = plain->pixel(50, 30);
    EXPECT_NEAR(px.red, g::Color::hex(0x0C1022).red, 2.0 / 255);
}

TEST(WindowGlass, CacheSharesEvictsAndSkipsFailures) {
    BackdropCache::clear();
    auto glass = WindowGlass::make({1280, 820}, 35);
    // Frames of one size that differ only in x, so each x is a key of its own.
    auto at = [&](double x) { return Backdrop{glass, g::Rect::make(x, 0, 40, 40), false}; };
    ASSERT_TRUE(BackdropCache::image(at(0)));
    ASSERT_TRUE(BackdropCache::image(at(0)));
    EXPECT_EQ(BackdropCache::renders(), 1u);
    for (int i = 1; i < 8; ++i) BackdropCache::image(at(i));
    BackdropCache::image(at(0));  // a hit: now the most recent
    BackdropCache::image(at(8));  // the ninth evicts the least recent, at(1)
    EXPECT_EQ(BackdropCache::count(), 8u);
    auto renders = BackdropCache::renders();
    // Still held only because of the hit above: eviction by age of insertion would have dropped
    // at(0) instead of at(1).
    BackdropCache::image(at(0));
    EXPECT_EQ(BackdropCache::renders(), renders);
    BackdropCache::image(at(1));
    EXPECT_EQ(BackdropCache::renders(), renders + 1);
    auto dark = at(0);
    dark.dark = true;
    BackdropCache::image(dark);
    EXPECT_EQ(BackdropCache::renders(), renders + 2) << "the appearance is part of the key";
    // A failed render takes no place in the full cache and pushes nothing out.
    EXPECT_FALSE(BackdropCache::image(Backdrop{glass, g::Rect::make(0, 0, 0, 40), false}));
    EXPECT_EQ(BackdropCache::count(), 8u);
}

TEST(WindowGlass, AFailedRenderIsNotKeptAndIsTriedAgain) {
    BackdropCache::clear();
    // Wider than any bitmap can be: the render gives no picture.
    Backdrop huge{WindowGlass::make({1280, 820}, 100), g::Rect::make(0, 0, 40000, 8), false};
    // The setting of 100 matters: it makes the pixel scale 1, so 40000 points stay 40000 pixels.
    // At 0 they would shrink to 13334.
    ASSERT_FALSE(huge.render());
    const auto before = BackdropCache::renders();
    EXPECT_FALSE(BackdropCache::image(huge));
    EXPECT_EQ(BackdropCache::count(), 0u);
    EXPECT_FALSE(BackdropCache::image(huge));
    // Each failed call counts as a render, which shows that the second one tried again.
    EXPECT_EQ(BackdropCache::renders(), before + 2);
    // Drawn later, as a pane draws it: the next evaluation makes a new one.
    auto first = BackdropCache::deferred(huge);
    ASSERT_TRUE(first);
    // Asking for the image is what runs the render, so the failure shows only here and not when
    // the deferred picture is handed out.
    EXPECT_TRUE(first->image().isEmpty());
    auto second = BackdropCache::deferred(huge);
    EXPECT_NE(first, second);
    // The one entry is the second picture, not yet drawn; the first left when its render failed.
    EXPECT_EQ(BackdropCache::count(), 1u);
}

// A pane in a window whose width and resizing flag a test changes.
struct Window final : v::Component {
    Window(tarnhollow::platform::foundation::ObservedValue<double>* width,
           tarnhollow::platform::foundation::ObservedValue<bool>* resizing)
        : width(width), resizing(resizing) {}
    // Neither value is owned. Both must outlive the mounted view, so the test declares them before
    // its Mount.
    tarnhollow::platform::foundation::ObservedValue<double>* width;
    tarnhollow::platform::foundation::ObservedValue<bool>* resizing;
    v::View body() const override {
        double w = width->get();
        // The spacer and the top leading alignment hold the pane's left edge at 20 while its width
        // changes. The glass keeps the mount's 600 × 300, so the pane's width is the only geometry
        // that varies.
        return v::HStack(v::VerticalAlignment::top, 0.0,
                         {paneGlass(v::View(v::Text("Pane")).frame({.width = w, .height = 200}), PaneTint::regular, 20),
                          v::Spacer()})
            .padding(20)
            .frame({.maxWidth = v::infinity, .maxHeight = v::infinity, .alignment = v::Alignment::topLeading()})
            .coordinateSpace(WindowGlass::space)
            .environment<WindowGlassKey>(WindowGlass::make({600, 300}, 35))
            .environment<WindowResizingKey>(resizing->get());
    }
};

// The first image drawn, or null when there is none. The pointer leads into the given list and
// must not be used once that list changes.
const v::DrawOp* imageOp(const v::DisplayList& list) {
    for (const auto& op : list.ops)
        if (op.kind == v::DrawOp::Kind::image) return &op;
    return nullptr;
}

TEST(WindowGlass, LiveResizeHoldsTheImageAndCatchesUpAfter) {
    BackdropCache::clear();
    tarnhollow::platform::foundation::ObservedValue<double> width(200);
    tarnhollow::platform::foundation::ObservedValue<bool> resizing(false);
    Mount m(Window(&width, &resizing), {600, 300});
    auto* first = imageOp(m.list());
    ASSERT_NE(first, nullptr);
    // Kept apart from the operation, since later settles redraw the list; the checks below compare
    // which picture it is, not its pixels.
    auto picture = first->deferred;
    ASSERT_NE(picture, nullptr);
    auto renders = BackdropCache::renders();

    // The flag is set and settled before the width changes, so the pane already knows of the
    // resize when its new width arrives.
    resizing.set(true);
    m.driver.settle();
    width.set(260);
    m.driver.settle();
    auto* during = imageOp(m.list());
    ASSERT_NE(during, nullptr);
    EXPECT_EQ(during->deferred, picture) << "the old picture, stretched";
    EXPECT_NEAR(during->rect.width, 260, 0.5);
    EXPECT_EQ(BackdropCache::renders(), renders);

    resizing.set(false);
    m.driver.settle();
    m.driver.settle();
    EXPECT_NE(imageOp(m.list())->deferred, picture);
    // One render for the final width; the change made during the resize cost none.
    EXPECT_EQ(BackdropCache::renders(), renders + 1);
}

TEST(WindowGlass, ReduceTransparencyIsASolidCard) {
    auto env = environmentOf();
    env.reduceTransparency = true;
    // The clear tint is asked for on purpose: the reduced transparency setting must win over it.
    v::ViewDriver d(themed(paneGlass(v::View().frame({.width = 100, .height = 60}), PaneTint::clear, 12)), {100, 60},
                    env);
    EXPECT_EQ(imageOp(d.host().displayList()), nullptr);
    EXPECT_EQ(fillsIn(d.host().displayList(), {0, 0, 100, 60}).front(), Palette::light().cardTop);
    EXPECT_EQ(strokesIn(d.host().displayList(), {0, 0, 100, 60}).back().width, 0.5);
}

TEST(WindowGlass, TopEdgeLightIsAOnePointCrescent) {
    auto path = topEdgeLight(g::Rect::make(0, 0, 200, 100), 20);
    // The probes sit at mid-width, away from the rounded corners: half a point down is inside the
    // band, one and a half is below it.
    EXPECT_TRUE(path.contains({100, 0.5}));
    EXPECT_FALSE(path.contains({100, 1.5}));
    EXPECT_FALSE(path.contains({100, 50}));
}

}  // namespace
