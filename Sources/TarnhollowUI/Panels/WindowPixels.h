// Showing a host's picture in a window of the desktop: the damaged pixels of
// the picture are copied into the pixel buffer attached to the window (the
// rest of the buffer already holds them), and the desktop is told which
// rectangles (in points) changed so it composes only those.
#pragma once

#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/PixelBuffer.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Geometry.h"

namespace tarnhollow::ui {

// Whether the picture was copied: not when the picture's size is not the buffer's
// (the window was resized and its new buffer is not attached yet).
bool showPicture(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                 platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                 const std::vector<platform::views::Rect>& damage);

// A picture over black, in an opaque window: only the damaged pixels are
// copied, each made opaque on the way (premultiplied colour over black keeps
// its colour, so nothing else changes). Refused like `showPicture`.
bool showPictureOverBlack(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                          platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                          const std::vector<platform::views::Rect>& damage);
// The copy alone, the desktop not told.
bool copyOverBlack(platform::desktop::PixelBuffer& buffer, const platform::graphics::Image& picture,
                   const std::vector<platform::views::Rect>& damage);

}  // namespace tarnhollow::ui
