/*
 * Renders themed surfaces through a `ViewDriver` and inspects what comes out: the display list for
 * fills and strokes, and the host's list of material regions. Appearance, contrast and reduced
 * transparency are passed in through the environment, and system contrast also through scoped
 * display options. Positions are exact because each driver gets a fixed size and the content is
 * centred in it.
 */
#include <gtest/gtest.h>

#include "ComponentFixture.h"
#include "TarnhollowUI/Theme/Surface.h"

using namespace tarnhollow::ui;
using namespace tarnhollow::ui::uitest;

namespace {

TEST(Surface, LayersByStyleAppearanceAndReduceTransparency) {
    struct Case {
        SurfaceStyle style;
        bool dark, reduce;
        std::optional<v::Material> material;
        std::size_t fills;  // material tint, gradients
    };
    const Case cases[] = {
        {SurfaceStyle::glass, false, false, v::Material::popover, 3},
        {SurfaceStyle::pearl, false, false, v::Material::popover, 2},
        {SurfaceStyle::menu, false, false, v::Material::menu, 2},
        {SurfaceStyle::menu, true, false, v::Material::hudWindow, 2},
        {SurfaceStyle::glass, true, false, v::Material::hudWindow, 3},
        {SurfaceStyle::card, false, false, std::nullopt, 1},
        {SurfaceStyle::card, true, false, std::nullopt, 1},
        {SurfaceStyle::glass, false, true, std::nullopt, 1},
        {SurfaceStyle::menu, true, true, std::nullopt, 1},
    };
    // The fill count tells the layers apart: a translucent style has its tint plus one or two
    // gradients, while a card or any style under reduced transparency has a single fill.
    for (const auto& c : cases) {
        auto env = environmentOf(c.dark);
        env.reduceTransparency = c.reduce;
        v::ViewDriver d(themed(surface(v::View(), c.style, 16).frame({.width = 200, .height = 100})), {200, 100}, env);
        const auto& list = d.host().displayList();
        const Palette& p = Palette::of(c.dark ? v::ColorScheme::dark : v::ColorScheme::light);
        EXPECT_EQ(surfaceMaterial(c.style, p), c.reduce ? surfaceMaterial(c.style, p) : c.material);
        std::size_t fills = 0;
        std::vector<v::Color> plain;
        for (const auto& op : list.ops)
            if (op.kind == v::DrawOp::Kind::fill) {
                ++fills;
                // Gradient paints are skipped, so `plain` holds just the solid colours in drawing
                // order.
                if (auto* col = std::get_if<v::Color>(&op.paint)) plain.push_back(*col);
            }
        EXPECT_EQ(fills, c.fills);
        if (c.reduce) {
            // With transparency reduced, the one fill left must be the palette's solid `cardTop`.
            EXPECT_EQ(plain, std::vector<v::Color>{p.cardTop});
        } else if (c.material) {
            // The tint has to come first: gradients lie over it, and drawn later it would cover
            // them.
            EXPECT_EQ(plain.front(),
                      v::materialTint(*c.material, p.dark ? v::ColorScheme::dark : v::ColorScheme::light));
        }
        // The edges are drawn in every case: inner edge, top highlight, outer edge.
        auto strokes = strokesIn(list, {0, 0, 200, 100});
        // An assertion that stops the test, because the lines below index the three strokes.
        ASSERT_EQ(strokes.size(), 3u);
        EXPECT_EQ(strokes[0].width, 1);
        EXPECT_EQ(strokes[1].width, 1);
        EXPECT_EQ(strokes[2].width, 0.5);
        EXPECT_EQ(strokes[2].color, p.edge);
    }
}

// What the window server is told to blur: the card's own rounded shape where
// it lies in the window (after its scale, cut by the clips around it), the
// knob's capsule, nothing for a card or under Reduce Transparency.
TEST(Surface, ItsMaterialIsMarkedWithTheCardsShape) {
    const auto card = [](SurfaceStyle style, double radius) {
        return surface(v::EmptyView().frame({.width = 200, .height = 100}), style, radius);
    };
    const v::Shape capsule = v::Shape::capsule();
    struct Case {
        const char* what;
        v::View view;
        bool reduce;
        std::vector<v::MaterialRegion> told;
    };
    // A 200 × 100 card centred in the 300 × 200 window starts at (50, 50). Scaling by half also
    // halves the radius: 100 × 50 at (100, 75) with 9 instead of 18. The 60-pt clip trims the
    // region to y 70 but leaves the radius at 20. The knob's capsule is reported with half its
    // height, 23, and with the flag false where the cards have true. The last value is the
    // opacity, 0.4 while fading in.
    const Case cases[] = {
        {"a glass card with a shadow", card(SurfaceStyle::glass, 20).shadow(v::Color::black(0.2), 30, 0, 24), false,
         {{v::Material::popover, {50, 50, 200, 100}, 20, true, 1}}},
        {"a menu surface", card(SurfaceStyle::menu, 12), false, {{v::Material::menu, {50, 50, 200, 100}, 12, true, 1}}},
        {"a card surface", card(SurfaceStyle::card, 20), false, {}},
        {"under reduce transparency", card(SurfaceStyle::glass, 20), true, {}},
        {"half its size", card(SurfaceStyle::pearl, 18).scaleEffect(0.5), false,
         {{v::Material::popover, {100, 75, 100, 50}, 9, true, 1}}},
        {"fading in", card(SurfaceStyle::glass, 20).opacity(0.4), false,
         {{v::Material::popover, {50, 50, 200, 100}, 20, true, 0.4}}},
        {"cut by a clip around it", card(SurfaceStyle::glass, 20).frame({.height = 60}).clipped(), false,
         {{v::Material::popover, {50, 70, 200, 60}, 20, true, 1}}},
        {"a knob's capsule",
         v::View(v::VisualEffect(v::Material::regular)).clipShape(capsule).frame({.width = 64, .height = 46}), false,
         {{v::Material::regular, {118, 77, 64, 46}, 23, false, 1}}},
    };
    for (const Case& c : cases) {
        auto env = environmentOf();
        env.reduceTransparency = c.reduce;
        v::ViewDriver d(themed(c.view), {300, 200}, env);
        // Whole lists are compared, so an extra region fails as well as a missing one; the two
        // opaque cases expect an empty list.
        EXPECT_EQ(d.host().materials(), c.told) << c.what;
    }
}

TEST(Surface, OuterEdgeThickensUnderIncreasedContrast) {
    auto width = [](bool paletteContrast, bool systemContrast) {
        // The options object is a local declared before the driver, so it is still alive when the
        // strokes are read in the return statement.
        v::ScopedDisplayOptions options(false, false, systemContrast);
        v::ViewDriver d(themed(surface(v::View(), SurfaceStyle::card, 0).frame({.width = 100, .height = 60})),
                        {100, 60}, environmentOf(false, paletteContrast));
        // The outer edge is the last stroke drawn, hence `back()`.
        return strokesIn(d.host().displayList(), {0, 0, 100, 60}).back().width;
    };
    // Either contrast source is enough to double the edge from 0.5 to 1; the palette's flag and
    // the system's are tested one at a time.
    EXPECT_EQ(width(false, false), 0.5);
    EXPECT_EQ(width(true, false), 1);
    EXPECT_EQ(width(false, true), 1);  // the system setting alone
}

TEST(Surface, HairlineStaysInsideTheBounds) {
    // Without a radius the hairline is drawn with square corners or the shape's default; 8 covers
    // the rounded path, and both must have the same bounds.
    for (std::optional<double> radius : {std::optional<double>{}, std::optional<double>(8)}) {
        v::ViewDriver d(themed(hairline(v::Shape::rectangle().fill(v::Color::clear()), v::Color::black(), radius)
                                   .frame({.width = 80, .height = 30})),
                        {80, 30});
        for (const auto& op : d.host().displayList().ops)
            if (op.kind == v::DrawOp::Kind::stroke) {
                auto b = op.path.bounds();
                // A 0.5-pt stroke reaches 0.25 to either side of its path. With the path inset to
                // 0.25 and 79.75, the ink ends exactly at 0 and 80, so a clip at the bounds cuts
                // nothing off.
                EXPECT_NEAR(b.x, 0.25, 1e-6);
                EXPECT_NEAR(b.maxX(), 79.75, 1e-6);
                EXPECT_EQ(op.stroke.lineWidth, 0.5);
            }
    }
}

}  // namespace
