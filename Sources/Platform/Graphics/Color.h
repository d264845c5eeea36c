#pragma once
// An sRGB colour with alpha, components 0…1, not premultiplied. Canvases
// store premultiplied ARGB32; the conversion happens only when painting or
// reading pixels back.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::platform::graphics {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Components 0…1.
    static constexpr Color rgb(double r, double g, double b, double alpha = 1) { return {r, g, b, alpha}; }
    // All-integer components are almost always bytes meant for rgb8; as
    // 0…1 values they would draw white, so they do not compile.
    template <std::integral R, std::integral G, std::integral B>
    static Color rgb(R, G, B, double = 1) = delete;
    // Components as bytes 0…255.
    static constexpr Color rgb8(int r, int g, int b, double alpha = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }
    // 0xRRGGBB.
    static constexpr Color hex(std::uint32_t rrggbb, double alpha = 1) {
        return rgb8(int((rrggbb >> 16) & 0xFF), int((rrggbb >> 8) & 0xFF), int(rrggbb & 0xFF), alpha);
    }
    // "#RRGGBB" or "#RRGGBBAA" (the '#' optional); nothing for anything else.
    static std::optional<Color> parseHex(std::string_view text);
    static constexpr Color white(double level = 1, double alpha = 1) { return {level, level, level, alpha}; }
    static constexpr Color black(double alpha = 1) { return {0, 0, 0, alpha}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // Alpha multiplied by `factor` (as a view's opacity multiplies).
    constexpr Color opacity(double factor) const { return {red, green, blue, alpha * factor}; }
    // Interpolated in premultiplied form, so fading to clear does not darken.
    Color mixed(const Color& other, double t) const;
    // "#RRGGBB", with "AA" appended when not opaque.
    std::string hexString() const;

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace tarnhollow::platform::graphics
