#include "TarnhollowUI/Panels/WindowPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnhollow::ui {

bool showPicture(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                 platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                 const std::vector<platform::views::Rect>& damage) {
    if (picture.pixelWidth() != buffer.width() || picture.pixelHeight() != buffer.height()) return false;
    buffer.copyFrom(picture.data(), picture.stride());
    std::vector<platform::desktop::Rect> rects;
    rects.reserve(damage.size());
    for (const auto& r : damage) rects.push_back({r.x, r.y, r.width, r.height});
    desktop.damage(window, rects);
    return true;
}

bool copyOverBlack(platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                   const std::vector<platform::views::Rect>& damage) {
    const int width = buffer.width();
    const int height = buffer.height();
    if (picture.pixelWidth() != width || picture.pixelHeight() != height) return false;
    const double k = picture.scale();
    const std::uint8_t* from = picture.data();
    for (const auto& r : damage) {
        const int x0 = std::clamp(int(std::floor(r.x * k)), 0, width);
        const int x1 = std::clamp(int(std::ceil(r.maxX() * k)), 0, width);
        const int y0 = std::clamp(int(std::floor(r.y * k)), 0, height);
        const int y1 = std::clamp(int(std::ceil(r.maxY() * k)), 0, height);
        for (int y = y0; y < y1; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(from + std::size_t(y) * picture.stride());
            auto* out = reinterpret_cast<std::uint32_t*>(buffer.data() + std::size_t(y) * buffer.stride());
            for (int x = x0; x < x1; ++x) out[x] = in[x] | 0xFF000000u;
        }
    }
    return true;
}

bool showPictureOverBlack(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                          platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                          const std::vector<platform::views::Rect>& damage) {
    if (!copyOverBlack(buffer, picture, damage)) return false;
    std::vector<platform::desktop::Rect> rects;
    rects.reserve(damage.size());
    for (const auto& r : damage) rects.push_back({r.x, r.y, r.width, r.height});
    desktop.damage(window, rects);
    return true;
}

}  // namespace tarnhollow::ui
