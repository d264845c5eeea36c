/*
 * Pins exact theme values, with colours compared as 0xRRGGBB numbers and animations by equality. A
 * small component mounted in a ViewDriver writes the palette from its environment into a local of
 * the test, which shows what themed() installed for a scheme and contrast setting. The other tests
 * call the colour, trail and motion functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace core = tarnhollow::core;
using namespace tarnhollow::ui;
namespace v = tarnhollow::platform::views;

namespace {

// Rounds instead of truncating, so a channel stored as slightly under 56/255 still reads back as
// 56.
int byte(double c) { return static_cast<int>(std::lround(c * 255)); }
// Opacity is dropped, so two colours that differ only in alpha give the same number.
std::uint32_t hexOf(const Color& c) { return (byte(c.red) << 16) | (byte(c.green) << 8) | byte(c.blue); }

// Records the palette its environment holds.
struct PaletteProbe final : v::Component {
    // body() writes through this pointer, so the Palette must outlive the driver that holds the
    // probe.
    explicit PaletteProbe(Palette* seen) : seen(seen) {}
    Palette* seen;
    v::View body() const override {
        *seen = environment().get<PaletteKey>();
        return v::Text("x");
    }
};

TEST(Theme, ThemedInstallsVariantAndContrastAdjustment) {
    struct Case {
        v::ColorScheme scheme;
        bool contrast;
    };
    for (auto c : {Case{v::ColorScheme::light, false}, Case{v::ColorScheme::dark, false},
                   Case{v::ColorScheme::dark, true}, Case{v::ColorScheme::light, true}}) {
        Palette seen;
        v::EnvironmentValues env;
        env.colorScheme = c.scheme;
        env.increaseContrast = c.contrast;
        v::ViewDriver d(themed(PaletteProbe(&seen)), {40, 20}, env);
        Palette expected = Palette::of(c.scheme);
        EXPECT_EQ(seen.dark, c.scheme == v::ColorScheme::dark);
        if (c.contrast) {
            EXPECT_EQ(seen.sub, expected.ink);
            EXPECT_EQ(seen.hairline, expected.ink.opacity(0.5));
            // The two adjusted members are copied over once checked, so the comparison below
            // covers what contrast must leave alone.
            expected.sub = seen.sub;
            expected.hairline = seen.hairline;
            EXPECT_TRUE(seen.increasedContrast());
        }
        EXPECT_EQ(seen, expected) << "every other member is the variant's";
    }
    EXPECT_EQ(hexOf(themedPalette(v::ColorScheme::dark, true).sub), 0xE8ECF8u);
}

TEST(Theme, HexIgnoresHighBitsAndTintIsStablePerName) {
    EXPECT_EQ(Color::hex(0xFF3867E8, 0.5), Color::hex(0x3867E8, 0.5));
    EXPECT_EQ(tintFor("Safari"), tintFor("SAFARI"));
    EXPECT_EQ(hexOf(tintFor("")), 0xFF0033u);
    EXPECT_EQ(hexOf(tintFor("abc")), 0xE0A33Cu);
    EXPECT_EQ(tintFor("ÉCOLE"), tintFor("école"));  // full Unicode lower-casing
}

TEST(Theme, LevelTrailRunsThroughItsStopsInOKLab) {
    auto trail = LevelPalette(core::ExitMode::breaks).trail();
    ASSERT_EQ(trail.size(), 25u);
    EXPECT_EQ(hexOf(trail[0]), 0x8FD3FFu);
    EXPECT_EQ(hexOf(trail[12]), 0x5F9BFFu);
    EXPECT_EQ(hexOf(trail[24]), 0x4A74F0u);
    // Halfway between the first two stops. Averaging sRGB bytes would give red (143 + 95) / 2 =
    // 119, or 0x77; going through OKLab gives 0x76.
    EXPECT_EQ(hexOf(trail[6]), 0x76B7FFu);
    auto out = OKLab(1.2, 0.5, -0.4).color();  // outside the gamut
    for (double c : {out.red, out.green, out.blue}) EXPECT_TRUE(c >= 0 && c <= 1);
    EXPECT_EQ(OKLab(NAN, 0, 0).color(), Color(0, 0, 0, 1));
    EXPECT_EQ(hexOf(LevelPalette(core::ExitMode::typing).glow()), 0x6F42C1u);
    EXPECT_EQ(hexOf(LevelPalette(core::ExitMode::easy).buttonColors()[1]), 0x0A7563u);
}

TEST(Theme, MotionFollowsReduceMotion) {
    {
        v::ScopedDisplayOptions reduced(true, false, false);
        EXPECT_EQ(Motion::move(0.35), v::Animation::easeInOut(0.15));
        EXPECT_EQ(Motion::fade(0.1), v::Animation::easeOut(0.1));
        // Reduce Motion caps a fade at 0.15 s: 0.6 is cut, while 0.1 above is already shorter and
        // stays.
        EXPECT_EQ(Motion::fade(0.6), v::Animation::easeOut(0.15));
    }
    EXPECT_EQ(Motion::move(0.35), v::Animation::spring(0.35, 0.85));
    EXPECT_EQ(Motion::spring(0.4), Motion::move(0.4));
    EXPECT_EQ(Motion::fade(0.6), v::Animation::easeOut(0.6));
}

}  // namespace
