#pragma once
// Drawing straight onto an image's pixels, for pictures made of many copies
// of pictures drawn before: each copy is placed on whole pixels (stretched,
// nearest pixel, when the sizes differ) and solid rectangles are filled, all
// within an optional clip of pixel rectangles. A canvas pays for its path,
// pattern and state machinery on every call, many times the cost of copying
// a small piece; the desktop's pictures are thousands of such pieces.
//
// Black shapes (the desktop's drop shadows) are kept as coverage alone, a
// byte a pixel, and shaded through: a quarter of the bytes to read, runs of
// clear pixels passed over, and a fraction of the work of compositing a
// picture (eight pixels at a time where the processor has AVX2).
//
// The clip is a list of rectangles the painter cuts each drawing to itself,
// so that changing it from strip to strip of a picture costs a copy of a
// few rectangles; fills, shading and unstretched pieces of pictures within
// them are the painter's own loops (pieces eight pixels at a time where the
// processor has AVX2: runs of opaque pixels stored, clear ones passed
// over), stretched pieces pixman's composites, and every one leaves the
// bytes pixman's compositing leaves.
//
// A painter keeps its own handles on the pictures it copies from, so several
// painters may draw at once from the same pictures into separate rows of one
// image. The pixels stay the caller's; keep them alive while painting.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/PixelRegion.h"

namespace tarnhollow::platform::graphics {

// How much of each pixel a shape covers, 0 to 255, row after row (`stride`
// bytes apart, a multiple of 4).
struct AlphaMask {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> coverage;

    // The alpha of a picture whose pixels are all black (premultiplied, so
    // each is its alpha alone); none when any pixel has some colour.
    static std::optional<AlphaMask> ofBlack(const Image& image);
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

class PixelPainter {
public:
    // Premultiplied ARGB32 pixels, `stride` bytes from one row to the next.
    PixelPainter(std::uint8_t* pixels, int width, int height, int stride);
    ~PixelPainter();
    PixelPainter(const PixelPainter&) = delete;
    PixelPainter& operator=(const PixelPainter&) = delete;

    // Only these parts are drawn from now on (nothing when empty), until the
    // next `setClip` or `clearClip`.
    void setClip(const PixelRegion& region);
    // The same for rectangles that do not overlap (a region's, or a part of
    // them): cheaper when the clip changes often, as from strip to strip of
    // a picture.
    void setClip(std::span<const PixelRect> rects);
    void clearClip();
    // Whether anything drawn over `to` may change a pixel: it reaches the
    // pixels and the rectangle around the clip.
    bool reaches(const PixelRect& to) const;

    // `from` (pixels of the source) composited over `to`; edges of the source
    // repeat outward for parts of `from` beyond it.
    void drawImage(const Image& source, const PixelRect& from, const PixelRect& to);
    // `color` composited over `to`.
    void fill(const PixelRect& to, const Color& color);
    // A premultiplied ARGB pixel composited over `to`: the same pixels as
    // drawing a picture of that pixel alone stretched over it.
    void fill(const PixelRect& to, std::uint32_t pixel);
    // Opaque black composited over `to` through the coverage of `from`, a
    // part of `mask` of the same size (a shadow): the same pixels as drawing
    // that part of the black picture the mask was taken from.
    void shade(const AlphaMask& mask, const PixelRect& from, const PixelRect& to);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnhollow::platform::graphics
