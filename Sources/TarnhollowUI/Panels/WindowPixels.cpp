/*
 * Copies the changed parts of a picture into a window's pixel buffer and then reports the same
 * rectangles to the desktop. One template does the clipping and row walking, and the callers
 * differ in how a row is copied and whether the desktop is told.
 */
#include "TarnhollowUI/Panels/WindowPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnhollow::ui {

namespace {

// Copies the damaged pixels of `picture` into `buffer`, through `row` (a
// plain copy, or one that makes each pixel opaque).
template <class CopyRow>
bool copyDamage(platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                const std::vector<platform::views::Rect>& damage, CopyRow row) {
    const int width = buffer.width();
    const int height = buffer.height();
    // Checked before anything is written, so a refused picture leaves the buffer untouched.
    if (picture.pixelWidth() != width || picture.pixelHeight() != height) return false;
    const double k = picture.scale();
    const std::uint8_t* from = picture.data();
    for (const auto& r : damage) {
        // Points become pixels, rounded outward so that a partly covered pixel is copied too. At
        // scale 2, x 10.3 and width 5 give floor(20.6) = 20 to ceil(30.6) = 31, or 11 pixels.
        // Clamping keeps damage beyond the picture inside both images.
        const int x0 = std::clamp(int(std::floor(r.x * k)), 0, width);
        const int x1 = std::clamp(int(std::ceil(r.maxX() * k)), 0, width);
        const int y0 = std::clamp(int(std::floor(r.y * k)), 0, height);
        const int y1 = std::clamp(int(std::ceil(r.maxY() * k)), 0, height);
        // An empty span must stop here: a negative one would turn into a huge `size_t` count.
        if (x0 >= x1) continue;
        for (int y = y0; y < y1; ++y) {
            // Strides count bytes and may differ between the two images, so rows are found in
            // bytes before the cast to 32-bit pixels.
            const auto* in = reinterpret_cast<const std::uint32_t*>(from + std::size_t(y) * picture.stride());
            auto* out = reinterpret_cast<std::uint32_t*>(buffer.data() + std::size_t(y) * buffer.stride());
            row(out + x0, in + x0, std::size_t(x1 - x0));
        }
    }
    return true;
}

void tellDamage(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                const std::vector<platform::views::Rect>& damage) {
    std::vector<platform::desktop::Rect> rects;
    rects.reserve(damage.size());
    // Passed on in points, unscaled and unclamped.
    for (const auto& r : damage) rects.push_back({r.x, r.y, r.width, r.height});
    desktop.damage(window, rects);
}

}  // namespace

bool showPicture(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                 platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                 const std::vector<platform::views::Rect>& damage) {
    const bool copied =
        copyDamage(buffer, picture, damage, [](std::uint32_t* out, const std::uint32_t* in, std::size_t n) {
            std::memcpy(out, in, n * sizeof(std::uint32_t));
        });
    if (!copied) return false;
    // Told only after the copy, so the desktop composes from the new pixels.
    tellDamage(desktop, window, damage);
    return true;
}

bool copyOverBlack(platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                   const std::vector<platform::views::Rect>& damage) {
    return copyDamage(buffer, picture, damage, [](std::uint32_t* out, const std::uint32_t* in, std::size_t n) {
        // Fills the top byte and keeps the rest: 0x80402010 becomes 0xFF402010.
        for (std::size_t x = 0; x < n; ++x) out[x] = in[x] | 0xFF000000u;
    });
}

bool showPictureOverBlack(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                          platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                          const std::vector<platform::views::Rect>& damage) {
    if (!copyOverBlack(buffer, picture, damage)) return false;
    tellDamage(desktop, window, damage);
    return true;
}

}  // namespace tarnhollow::ui
