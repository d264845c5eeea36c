// The interface's colours: the palette in its light and dark variants (and
// the increased-contrast adjustment `Themed` makes), the difficulty colours,
// and the stable tint a name gets. Views read the palette from the
// environment (`environment().get<PaletteKey>()`, by convention `p`) and
// never build one themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/Rules.h"

namespace tarnhollow::ui {

namespace views = platform::views;
using views::Color;

struct Palette {
    bool dark = false;
    Color ink, sub, accent, accentInk, accentSub, selection, hover, hairline, track, divider, switchOff, note, ok, warn,
        cardTop, cardBottom, glassTop, glassBottom, glassSheen, pearlTop, pearlBottom, menuTop, menuBottom, edge,
        innerEdge, topHighlight;

    static const Palette& light();
    static const Palette& darkPalette();
    static const Palette& of(views::ColorScheme scheme);

    Color tertiary() const { return Color::hex(dark ? 0x9AA2BF : 0x6B7391); }
    Color muted() const { return tertiary(); }
    Color paneTop() const { return Color::hex(dark ? 0x1E2544 : 0xFFFFFF); }
    Color paneBottom() const { return Color::hex(dark ? 0x141A34 : 0xF4F7FC); }
    Color missedText() const { return Color::hex(dark ? 0xFF9A9D : 0xB42F36); }
    Color overlapRing() const { return Color::hex(dark ? 0xF2A23A : 0xB86E00); }
    Color deleteInk() const { return Color::hex(dark ? 0xFF8A8E : 0xD93C42); }

    static Color clash(bool dark) { return Color::hex(dark ? 0xF2A23A : 0xB86E00); }
    static Color blackScreenText() { return Color::hex(0x9AA0AA); }
    static Color shadowInk() { return Color::hex(0x1E2D50); }
    static Color blue() { return Color::hex(0x3867E8); }
    static Color missed() { return Color::hex(0xE5484D); }
    static views::LinearGradient primaryFill();

    // The increased-contrast palette makes `sub` equal to `ink`; the
    // components thicken their edges when they see it.
    bool increasedContrast() const { return sub == ink; }

    friend bool operator==(const Palette&, const Palette&) = default;
};

// The environment value `palette`.
struct PaletteKey {
    using Value = Palette;
    static Value defaultValue() { return Palette::light(); }
};

// The palette installed for a scheme and contrast: the variant, with `sub`
// set to `ink` and `hairline` to `ink` at 0.5 under increased contrast.
Palette themedPalette(views::ColorScheme scheme, bool increasedContrast);

// Installs the palette picked from the environment's colour scheme and
// contrast, and draws plain text in its `ink`.
views::View themed(views::View content);

// Whether edges draw at their thick width: the palette is the
// increased-contrast one, or the system asks for increased contrast.
bool contrastIncreased(const Palette& p);
// 1 pt under increased contrast, else 0.5 pt.
double hairlineWidth(const Palette& p);

// A stable tint for a name (letter tiles, thumbnails): one of sixteen,
// chosen by a 64-bit FNV-1a hash of the lower-cased name's UTF-8 bytes.
Color tintFor(std::string_view name);

// The colours of one difficulty level.
class LevelPalette {
public:
    explicit LevelPalette(core::ExitMode mode) : mode_(mode) {}
    // 25 colours through the level's three trail stops, spaced evenly in OKLab.
    std::vector<Color> trail() const;
    std::vector<Color> buttonColors() const;
    Color glow() const;

private:
    core::ExitMode mode_;
};

// OKLab conversions (exposed for tests): to OKLab from an sRGB hex, and back
// to an sRGB colour clamped to the gamut (a non-number becomes 0).
struct OKLab {
    double l = 0, a = 0, b = 0;
    explicit OKLab(std::uint32_t hex);
    OKLab(double l_, double a_, double b_) : l(l_), a(a_), b(b_) {}
    Color color() const;
};

}  // namespace tarnhollow::ui
