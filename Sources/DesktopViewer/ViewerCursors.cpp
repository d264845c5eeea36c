#include "DesktopViewer/ViewerCursors.h"

#include <algorithm>
#include <cmath>

namespace tarnhollow::desktopviewer {

namespace {

using platform::desktop::Cursor;

// A stroke of round ends from (x0, y0) to (x1, y1), `radius` wide each side,
// in points of a 20-point square.
struct Capsule {
    double x0, y0, x1, y1, radius;
    double distance(double x, double y) const {
        const double dx = x1 - x0, dy = y1 - y0;
        const double length = dx * dx + dy * dy;
        const double t = length > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length, 0.0, 1.0) : 0.0;
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - radius;
    }
};

// The hand seen from its back: the palm, four fingers and the thumb.
// Open, the fingers reach up; closed, they are curled onto the palm.
std::vector<Capsule> hand(bool open) {
    std::vector<Capsule> parts{{8, 13, 13, 13, 4.2}};  // the palm
    // Fingers a little apart, so that the outline shows between them.
    const double tips = open ? 3 : 6.5, radius = open ? 0.95 : 1.0;
    for (const double x : {6.5, 9.5, 12.5, 15.5}) {
        parts.push_back({x, tips + (x == 6.5 || x == 15.5 ? 1.5 : 0), x, 11, radius});
    }
    if (open) {
        parts.push_back({3.5, 9, 6.5, 14, 1.1});  // the thumb, out to the side
    } else {
        parts.push_back({5, 11.5, 7.5, 14, 1.2});  // tucked in
    }
    return parts;
}

}  // namespace

std::optional<CursorPicture> drawnCursor(Cursor cursor, int scale) {
    if (cursor != Cursor::openHand && cursor != Cursor::closedHand) return std::nullopt;
    scale = std::clamp(scale, 1, 4);
    const auto parts = hand(cursor == Cursor::openHand);
    constexpr int side = 20;
    CursorPicture picture{side * scale, side * scale, 10 * scale, 10 * scale, {}};
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    const double outline = 1.25;  // points of black around the white hand
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            const double x = (column + 0.5) / scale, y = (row + 0.5) / scale;
            double distance = 1e9;
            for (const auto& part : parts) distance = std::min(distance, part.distance(x, y));
            // Edges a pixel wide are blended, so the hand is smooth at any scale.
            const double half = 0.5 / scale;
            const double cover = std::clamp((outline - distance) / (2 * half) + 0.5, 0.0, 1.0);
            const double white = std::clamp((-distance) / (2 * half) + 0.5, 0.0, 1.0);
            if (cover <= 0) continue;
            const auto alpha = std::uint32_t(std::lround(cover * 255));
            const auto level = std::uint32_t(std::lround(white * cover * 255));
            picture.pixels[std::size_t(row) * std::size_t(picture.width) + std::size_t(column)] =
                alpha << 24 | level << 16 | level << 8 | level;
        }
    }
    return picture;
}

}  // namespace tarnhollow::desktopviewer
