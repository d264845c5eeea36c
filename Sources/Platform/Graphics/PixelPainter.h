#pragma once
// Drawing straight onto an image's pixels, for pictures made of many copies
// of pictures drawn before: each copy is placed on whole pixels (stretched,
// nearest pixel, when the sizes differ) and solid rectangles are filled, all
// within an optional clip of pixel rectangles. A canvas pays for its path,
// pattern and state machinery on every call, many times the cost of copying
// a small piece; the desktop's pictures are thousands of such pieces.
//
// A painter keeps its own handles on the pictures it copies from, so several
// painters may draw at once from the same pictures into separate rows of one
// image. The pixels stay the caller's; keep them alive while painting.

#include <cstdint>
#include <memory>
#include <span>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::platform::graphics {

class PixelPainter {
public:
    // Premultiplied ARGB32 pixels, `stride` bytes from one row to the next.
    PixelPainter(std::uint8_t* pixels, int width, int height, int stride);
    ~PixelPainter();
    PixelPainter(const PixelPainter&) = delete;
    PixelPainter& operator=(const PixelPainter&) = delete;

    // Only these parts are drawn from now on (nothing when empty), until the
    // next `setClip` or `clearClip`.
    void setClip(std::span<const PixelRect> parts);
    void clearClip();

    // `from` (pixels of the source) composited over `to`; edges of the source
    // repeat outward for parts of `from` beyond it.
    void drawImage(const Image& source, const PixelRect& from, const PixelRect& to);
    // `color` composited over `to`.
    void fill(const PixelRect& to, const Color& color);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnhollow::platform::graphics
