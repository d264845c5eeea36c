#pragma once
// An sRGB colour with opacity, components 0…1, not premultiplied. Canvases
// store premultiplied ARGB32; the conversion happens only when painting or
// reading pixels back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::platform::graphics {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    static constexpr Color rgb(double r, double g, double b, double opacity = 1) { return {r, g, b, opacity}; }
    // Components as bytes 0…255.
    static constexpr Color rgb8(int r, int g, int b, double opacity = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, opacity};
    }
    // 0xRRGGBB.
    static constexpr Color hex(std::uint32_t rrggbb, double opacity = 1) {
        return rgb8(int((rrggbb >> 16) & 0xFF), int((rrggbb >> 8) & 0xFF), int(rrggbb & 0xFF), opacity);
    }
    // "#RRGGBB" or "#RRGGBBAA" (the '#' optional); nothing for anything else.
    static std::optional<Color> parseHex(std::string_view text);
    static constexpr Color white(double level = 1, double opacity = 1) { return {level, level, level, opacity}; }
    static constexpr Color black(double opacity = 1) { return {0, 0, 0, opacity}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // Opacity multiplied by `factor` (as a view's opacity multiplies).
    Color withOpacity(double factor) const { return {red, green, blue, opacity * factor}; }
    // Interpolated in premultiplied form, so fading to clear does not darken.
    Color mixed(const Color& other, double t) const;
    // "#RRGGBB", with "AA" appended when not opaque.
    std::string hexString() const;

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace tarnhollow::platform::graphics
