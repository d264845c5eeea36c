#pragma once
// The viewer's window shows the screen's picture scaled to fit (bilinear, as
// a renderer's linear filtering would). Each window pixel is worked out from
// the picture alone, the same whichever part is drawn, so that a change the
// desktop reports is shown by drawing only the window pixels it reaches and
// handing only those to the window system: a small change (a blinking caret,
// a sparkle) costs the viewer a small part of the window rather than all of
// it, with no renderer redrawing the whole window each frame.

#include <cstdint>

#include "DesktopViewer/ViewerMapping.h"

namespace tarnhollow::desktopviewer {

// 32-bit pixels (B, G, R, A/X in memory), `stride` bytes a row.
struct Pixels {
    std::uint8_t* data = nullptr;
    int width = 0, height = 0, stride = 0;
};
struct ConstPixels {
    const std::uint8_t* data = nullptr;
    int width = 0, height = 0, stride = 0;
};

// The window pixels that show any of `area` (picture pixels) of a picture
// placed at `placement`: what `drawScaled` is to redraw after that area
// changed. Empty when it shows none.
PixelArea windowAreaFor(const PixelArea& area, const ConstPixels& picture, const Placement& placement,
                        int windowWidth, int windowHeight);

// Draws the window pixels of `region` (window pixels) from the picture
// placed at `placement`; window pixels outside the picture take `backdrop`.
void drawScaled(const ConstPixels& picture, const Placement& placement, const Pixels& window, const PixelArea& region,
                std::uint32_t backdrop);

}  // namespace tarnhollow::desktopviewer
