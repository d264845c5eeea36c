/*
 * Builds the light and dark palettes once, on first use, and hands out references to those shared
 * constants. A themed view reads scheme and contrast from its environment, gets an adjusted copy
 * from `themedPalette` and installs it for its content, so the shared palettes stay as built.
 * Level colours come from a separate fixed table. Of these only the trail is computed, mixed in
 * OKLab and converted back to sRGB.
 */
#include "TarnhollowUI/Theme/Palette.h"

#include "Platform/Views/Views.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Text.h"
#include "Platform/Views/DisplayOptions.h"

namespace tarnhollow::ui {

namespace {

Color hex(std::uint32_t rgb, double alpha = 1) { return Color::hex(rgb, alpha); }

// `sub` has to differ from `ink` here and in `makeDark`: `increasedContrast()` recognises the
// contrast variant by comparing the two, so equal values would thicken edges at normal contrast.
// Overlays such as `hover` and `track` are the ink colour at low alpha, which darkens a light
// ground.
Palette makeLight() {
    Palette p;
    p.dark = false;
    p.ink = hex(0x18234A);
    p.sub = hex(0x434E70);
    p.accent = hex(0x3867E8);
    p.accentInk = hex(0xFFFFFF);
    p.accentSub = hex(0xFFFFFF);
    p.selection = hex(0x3867E8, 0.11);
    p.hover = hex(0x18234A, 0.045);
    p.hairline = hex(0x18234A, 0.13);
    p.track = hex(0x18234A, 0.07);
    p.divider = hex(0x18234A, 0.12);
    p.switchOff = hex(0x18234A, 0.24);
    p.note = hex(0x3867E8, 0.07);
    p.ok = hex(0x16693B);
    p.warn = hex(0x9A3F12);
    p.cardTop = hex(0xFFFFFF);
    p.cardBottom = hex(0xEFF3F9);
    p.glassTop = hex(0xFFFFFF, 0.6);
    p.glassBottom = hex(0xF4F7FC, 0.5);
    p.glassSheen = hex(0xFFFFFF, 0.55);
    p.pearlTop = hex(0xFCFDFF, 0.96);
    p.pearlBottom = hex(0xF6F8FD, 0.95);
    p.menuTop = hex(0xFFFFFF, 0.74);
    p.menuBottom = hex(0xF4F7FC, 0.66);
    p.edge = hex(0x18234A, 0.26);
    p.innerEdge = hex(0xFFFFFF, 0.4);
    p.topHighlight = hex(0xFFFFFF);
    return p;
}

// Overlays such as `hover` and `track` are white at low alpha here, so they lighten the dark
// ground. The card's two stops are equal, which makes its gradient a flat fill.
Palette makeDark() {
    Palette p;
    p.dark = true;
    p.ink = hex(0xE8ECF8);
    p.sub = hex(0xA2AAC6);
    p.accent = hex(0x86A4F7);
    p.accentInk = hex(0x0A1020);
    p.accentSub = hex(0x0A1020, 0.74);
    p.selection = hex(0x86A4F7, 0.16);
    p.hover = hex(0xFFFFFF, 0.06);
    p.hairline = hex(0xFFFFFF, 0.15);
    p.track = hex(0xFFFFFF, 0.07);
    p.divider = hex(0xFFFFFF, 0.12);
    p.switchOff = hex(0xFFFFFF, 0.26);
    p.note = hex(0x86A4F7, 0.1);
    p.ok = hex(0x8BE0AE);
    p.warn = hex(0xF4B07C);
    p.cardTop = hex(0x2A3360);
    p.cardBottom = hex(0x2A3360);
    p.glassTop = hex(0x2C344E, 0.6);
    p.glassBottom = hex(0x161B2C, 0.58);
    p.glassSheen = hex(0xFFFFFF, 0.13);
    p.pearlTop = hex(0x262D42, 0.92);
    p.pearlBottom = hex(0x1A1F30, 0.92);
    p.menuTop = hex(0x2C344E, 0.76);
    p.menuBottom = hex(0x161B2C, 0.74);
    p.edge = hex(0x000000, 0.75);
    p.innerEdge = hex(0xFFFFFF, 0.16);
    p.topHighlight = hex(0xFFFFFF, 0.3);
    return p;
}

struct Swatch {
    std::array<std::uint32_t, 3> trail;
    std::array<std::uint32_t, 2> button;
    std::uint32_t glow;
};

const Swatch& swatch(core::ExitMode mode) {
    // Rows are picked by the numeric value of `mode`, which has to lie in 0 to 3, so the row order
    // is tied to the values of `core::ExitMode`.
    static const std::array<Swatch, 4> table{{
        {{0x9BE7F0, 0x4FD1B5, 0x2BB99A}, {0x0F8572, 0x0A7563}, 0x22A894},
        {{0x8FD3FF, 0x5F9BFF, 0x4A74F0}, {0x3B6FEA, 0x2F5FE0}, 0x3867E8},
        {{0x9DB4FF, 0x8C7CF8, 0x7A55E6}, {0x7A4ECB, 0x6F42C1}, 0x6F42C1},
        {{0xA0A8FF, 0x7B6CF6, 0x5E4AE3}, {0x5547D8, 0x4A3BD0}, 0x4A3BD0},
    }};
    return table[static_cast<std::size_t>(mode)];
}

double linearize(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// A mix outside the gamut can give a negative `x`; it takes the linear branch, so `std::pow` gets
// no negative base.
double encode(double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; }
// `std::clamp` would hand a NaN back unchanged, since its comparisons are false, hence the test
// first.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

const Palette& Palette::light() {
    static const Palette p = makeLight();
    return p;
}

const Palette& Palette::darkPalette() {
    static const Palette p = makeDark();
    return p;
}

const Palette& Palette::of(views::ColorScheme scheme) {
    return scheme == views::ColorScheme::dark ? darkPalette() : light();
}

views::LinearGradient Palette::primaryFill() {
    return {views::stopsOf({hex(0x3B6FEA), hex(0x2F5FE0)}), views::UnitPoint::top(), views::UnitPoint::bottom()};
}

Palette themedPalette(views::ColorScheme scheme, bool increasedContrast) {
    Palette p = Palette::of(scheme);
    // The hairline goes from alpha 0.13 (light) or 0.15 (dark) to 0.5. `p` is a copy, so these
    // writes do not reach the shared palette.
    if (increasedContrast) {
        p.sub = p.ink;
        p.hairline = p.ink.opacity(0.5);
    }
    return p;
}

namespace {
struct Themed final : views::ComponentOf<Themed> {
    explicit Themed(views::View content) : content(std::move(content)) {}
    views::View content;
    views::View body() const override {
        const auto& env = environment();
        Palette p = themedPalette(env.colorScheme, env.increaseContrast);
        return content.environment<PaletteKey>(p).foreground(p.ink);
    }
};
}  // namespace

views::View themed(views::View content) { return Themed(std::move(content)); }

// Asking the system as well covers a palette taken straight from `Palette::of`, which carries no
// contrast adjustment.
bool contrastIncreased(const Palette& p) {
    return p.increasedContrast() || views::DisplayOptions::shared().increaseContrast();
}

double hairlineWidth(const Palette& p) { return contrastIncreased(p) ? 1 : 0.5; }

Color tintFor(std::string_view name) {
    static constexpr std::array<std::uint32_t, 16> tints{0xE8743B, 0xF05138, 0x24292F, 0x1A73E8, 0x2684FC, 0xFF0033,
                                                         0xEA4335, 0x34A853, 0x7A6FF0, 0x2F7DE1, 0xFF6600, 0xE0A33C,
                                                         0x6D8CB8, 0xFF8800, 0xF5A623, 0x1F7AE0};
    std::uint64_t h = 14695981039346656037ull;
    // The bytes are read as unsigned: a signed char above 0x7F would sign-extend and disturb the
    // upper bits of the hash. The multiplication wraps modulo 2^64, which FNV relies on.
    for (unsigned char byte : platform::foundation::text::lowercased(name)) {
        h ^= byte;
        h *= 1099511628211ull;
    }
    // The mask fits a table of exactly sixteen entries. For "a" or "A" the hash ends in hex digit
    // C, so index 12 gives 0x6D8CB8. Reordering the table changes the tint names already have.
    return hex(tints[h & 15]);
}

// Unpacks the bytes, linearizes them, mixes them into three cone responses, takes cube roots and
// mixes again. The matrices work on linear light, so `linearize` has to come first. White gives
// `l` near 1 with `a` and `b` near 0.
OKLab::OKLab(std::uint32_t rgb) {
    double r = linearize(((rgb >> 16) & 0xFF) / 255.0);
    double g = linearize(((rgb >> 8) & 0xFF) / 255.0);
    double bl = linearize((rgb & 0xFF) / 255.0);
    double lm = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * bl);
    double mm = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * bl);
    double sm = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * bl);
    l = 0.2104542553 * lm + 0.7936177850 * mm - 0.0040720468 * sm;
    a = 1.9779984951 * lm - 2.4285922050 * mm + 0.4505937099 * sm;
    b = 0.0259040371 * lm + 0.7827717662 * mm - 0.8086757660 * sm;
}

Color OKLab::color() const {
    double lm = l + 0.3963377774 * a + 0.2158037573 * b;
    double mm = l - 0.1055613458 * a - 0.0638541728 * b;
    double sm = l - 0.0894841775 * a - 1.2914855480 * b;
    // Cubing undoes the constructor's cube roots and has to happen between the two matrices.
    lm = lm * lm * lm;
    mm = mm * mm * mm;
    sm = sm * sm * sm;
    double r = 4.0767416621 * lm - 3.3077115913 * mm + 0.2309699292 * sm;
    double g = -1.2684380046 * lm + 2.6097574011 * mm - 0.3413193965 * sm;
    double bl = -0.0041960863 * lm - 0.7034186147 * mm + 1.7076147010 * sm;
    return {clamp01(encode(r)), clamp01(encode(g)), clamp01(encode(bl)), 1};
}

std::vector<Color> LevelPalette::trail() const {
    const auto& s = swatch(mode_);
    const std::array<OKLab, 3> stops{OKLab(s.trail[0]), OKLab(s.trail[1]), OKLab(s.trail[2])};
    std::vector<Color> out;
    out.reserve(25);
    for (int i = 0; i <= 24; ++i) {
        double t = i / 12.0;
        // The cap at 1 matters for the last step: `i` = 24 gives `t` = 2, and without it `stops[k
        // + 1]` would read past the array. With it, `k` = 1 and `f` = 1, the third stop. `i` = 6
        // lies halfway between the first two stops, and `i` = 12 gives `k` = 1, `f` = 0, the
        // middle stop.
        int k = std::min(static_cast<int>(std::floor(t)), 1);
        double f = t - k;
        const auto& p = stops[k];
        const auto& q = stops[k + 1];
        out.push_back(OKLab(p.l + (q.l - p.l) * f, p.a + (q.a - p.a) * f, p.b + (q.b - p.b) * f).color());
    }
    return out;
}

std::vector<Color> LevelPalette::buttonColors() const {
    const auto& s = swatch(mode_);
    return {hex(s.button[0]), hex(s.button[1])};
}

Color LevelPalette::glow() const { return hex(swatch(mode_).glow); }

}  // namespace tarnhollow::ui
