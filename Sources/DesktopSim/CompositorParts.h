#pragma once
// What the compositor's files share: the measures of a window's corners and
// drop shadow, and the pixel arithmetic every step of a composition uses
// (whole pixels, the pixels a rectangle touches, rows copied between
// buffers without cairo's bookkeeping).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <cairo.h>

#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::desktopsim::compositorparts {

namespace graphics = platform::graphics;

inline constexpr double cornerRadius = 10;
inline constexpr double shadowRadius = 24;
inline constexpr double shadowDrop = 8;
inline constexpr double shadowMargin = 1.5 * shadowRadius + shadowDrop;

inline bool onWholePixels(double points, double scale) {
    const double pixels = points * scale;
    return pixels == std::floor(pixels);
}

// Whether every pixel of a picture is opaque (none for an empty one).
inline bool isOpaque(const graphics::Image& image) {
    if (image.isEmpty()) return false;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        const std::uint8_t* row = image.data() + std::size_t(y) * std::size_t(image.stride());
        for (int x = 0; x < image.pixelWidth(); ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + std::size_t(x) * 4, 4);
            if (pixel >> 24 != 0xFF) return false;
        }
    }
    return true;
}

// The pixels of a picture of `area` at the scale that a rectangle of the
// desktop touches.
inline graphics::PixelRect pixelsTouched(const graphics::Rect& r, const graphics::Rect& area, double scale) {
    const int x0 = int(std::floor((r.minX() - area.minX()) * scale));
    const int y0 = int(std::floor((r.minY() - area.minY()) * scale));
    const int x1 = int(std::ceil((r.maxX() - area.minX()) * scale));
    const int y1 = int(std::ceil((r.maxY() - area.minY()) * scale));
    return {x0, y0, x1 - x0, y1 - y0};
}

// The rows of `part`, a rectangle already within both buffers, copied from
// one buffer of 32-bit pixels into another, moved by (`dx`, `dy`). It keeps
// no cairo bookkeeping, so bands may copy into one target at once.
inline void copyRows(const std::uint8_t* from, int fromStride, std::uint8_t* into, int intoStride,
                     graphics::PixelRect part, int dx, int dy) {
    for (int y = part.y; y < part.y + part.height; ++y) {
        std::memcpy(into + std::size_t(y + dy) * std::size_t(intoStride) + std::size_t(part.x + dx) * 4,
                    from + std::size_t(y) * std::size_t(fromStride) + std::size_t(part.x) * 4,
                    std::size_t(part.width) * 4);
    }
}

// The pixels of `from` in `part` (in its own pixels) copied into `into`
// with that part's corner at (`toX`, `toY`): a block of the picture kept,
// or put back. Only what lies within both pictures is copied.
inline void copyPixels(const graphics::Image& from, graphics::PixelRect part, graphics::Image& into, int toX, int toY) {
    const int dx = toX - part.x, dy = toY - part.y;
    const int x0 = std::max({part.x, 0, -dx}), y0 = std::max({part.y, 0, -dy});
    const int x1 = std::min({part.x + part.width, from.pixelWidth(), into.pixelWidth() - dx});
    const int y1 = std::min({part.y + part.height, from.pixelHeight(), into.pixelHeight() - dy});
    if (x1 <= x0 || y1 <= y0) return;
    cairo_surface_flush(from.cairoSurface());
    cairo_surface_flush(into.cairoSurface());
    copyRows(from.data(), from.stride(), into.data(), into.stride(), {x0, y0, x1 - x0, y1 - y0}, dx, dy);
    cairo_surface_mark_dirty(into.cairoSurface());
}

}  // namespace tarnhollow::desktopsim::compositorparts
