#include "TarnhollowUI/Panels/WindowPixels.h"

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

}  // namespace tarnhollow::ui
