#pragma once
// A set of whole pixels, kept as rectangles that do not overlap: what is left
// of a picture to paint once parts of it are known to be hidden. Unions,
// differences and intersections cost about the number of rectangles, not the
// number of pixels.

#include <span>
#include <vector>

#include <pixman.h>

#include "Platform/Graphics/Effects.h"

namespace tarnhollow::platform::graphics {

class PixelRegion {
public:
    PixelRegion();
    explicit PixelRegion(const PixelRect& rect);
    // The pixels of all of them, which may overlap.
    explicit PixelRegion(std::span<const PixelRect> rects);
    PixelRegion(const PixelRegion& other);
    PixelRegion& operator=(const PixelRegion& other);
    ~PixelRegion();

    bool isEmpty() const;
    // The smallest rectangle around all of it (empty for an empty region).
    PixelRect extents() const;
    // Whether every pixel of `rect` is in it.
    bool contains(const PixelRect& rect) const;
    // Its rectangles, row band by row band, left to right.
    std::vector<PixelRect> rects() const;

    void add(const PixelRect& rect);
    void subtract(const PixelRect& rect);
    void subtract(const PixelRegion& other);
    void intersect(const PixelRect& rect);
    void intersect(const PixelRegion& other);
    void translate(int dx, int dy);

    // For drawing through it with pixman.
    const pixman_region32_t* native() const { return &region_; }

private:
    pixman_region32_t region_;
};

}  // namespace tarnhollow::platform::graphics
