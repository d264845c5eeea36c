/*
 * Reads and prints colours as hex text and interpolates between them; text holds 8 bits per
 * channel, mixing stays in doubles.
 */
#include "Platform/Graphics/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnhollow::platform::graphics {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamping first keeps out-of-range components within two hex digits; 0.5 gives 128.
int toByte(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }
}  // namespace

std::optional<Color> Color::parseHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    int bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // The length is even here, so i + 1 stays in range.
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i / 2] = hi * 16 + lo;
    }
    return rgb8(bytes[0], bytes[1], bytes[2], bytes[3] / 255.0);
}

Color Color::mixed(const Color& other, double t) const {
    double a = alpha + (other.alpha - alpha) * t;
    // Without alpha there is nothing to divide by, so the plain channels are interpolated.
    if (a <= 0)
        return {red + (other.red - red) * t, green + (other.green - green) * t, blue + (other.blue - blue) * t, 0};
    // Weighted by alpha, then divided back: opaque red halfway to clear gives 0.5 / 0.5, still
    // full red.
    auto channel = [&](double x, double y) { return (x * alpha + (y * other.alpha - x * alpha) * t) / a; };
    return {channel(red, other.red), channel(green, other.green), channel(blue, other.blue), a};
}

std::string Color::hexString() const {
    char buffer[10];
    // Tested after rounding, so alpha 0.999 prints as opaque.
    if (toByte(alpha) == 255) {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", toByte(red), toByte(green), toByte(blue));
    } else {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", toByte(red), toByte(green), toByte(blue),
                      toByte(alpha));
    }
    return buffer;
}

}  // namespace tarnhollow::platform::graphics
