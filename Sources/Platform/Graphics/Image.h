#pragma once
// A raster image: premultiplied ARGB32 pixels (cairo's layout, native-endian
// 32-bit words) with a scale, so that its size in points is its pixel size
// divided by the scale. Copies share the pixels; `copy()` makes a separate
// one. Images are what canvases draw into and what they draw.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tarnhollow::platform::graphics {

class Image {
public:
    Image() = default;

    // Transparent pixels. Sizes below one pixel, or beyond what a bitmap can
    // hold, make an empty image. A large
    // image's pixels are those of a large image gone where one of about its
    // size was (cleared): a window drawn afresh makes images of the same
    // sizes again, and clearing a buffer costs less than faulting in fresh
    // pages. A buffer given back is cleared on a thread of its own soon
    // after, so the image made in it next is mostly not cleared where it
    // is made.
    static Image create(int pixelWidth, int pixelHeight, double scale = 1);
    // A canvas-sized image: points × scale, rounded up to whole pixels.
    static Image create(Size points, double scale);
    // The same, its pixels left as they come (a large image's, those of an
    // image gone): for a caller that covers every pixel, opaquely, before
    // any is read, and so need not wait for a buffer to be cleared.
    static Image createToCover(int pixelWidth, int pixelHeight, double scale = 1);
    // The whole pixels such an image has, width and height.
    static std::pair<int, int> pixelsFor(Size points, double scale);
    // Pixels the caller owns and keeps alive as long as the image and its
    // copies (a shared window buffer, say). `stride` is in bytes.
    static Image wrap(std::uint8_t* pixels, int pixelWidth, int pixelHeight, int stride, double scale = 1);
    // The same, with `release` called once the last copy is gone (to unmap
    // shared memory, say); called at once when the pixels cannot be wrapped.
    static Image wrap(std::uint8_t* pixels, int pixelWidth, int pixelHeight, int stride, double scale,
                      std::function<void()> release);

    static std::expected<Image, std::string> loadPNG(const std::string& path, double scale = 1);
    static std::expected<Image, std::string> decodePNG(std::span<const std::uint8_t> bytes, double scale = 1);
    std::expected<void, std::string> writePNG(const std::string& path) const;
    // The picture as the bytes of a PNG file.
    std::expected<std::vector<std::uint8_t>, std::string> encodePNG() const;

    bool isEmpty() const { return !surface_; }
    int pixelWidth() const;
    int pixelHeight() const;
    int stride() const;
    double scale() const { return scale_; }
    Size size() const;  // in points

    // The colour at a pixel, unpremultiplied; clear outside the image.
    Color pixel(int x, int y) const;
    // The raw premultiplied word (0xAARRGGBB) at a pixel.
    std::uint32_t argb(int x, int y) const;
    std::uint8_t* data();
    const std::uint8_t* data() const;
    // After writing pixels through data(): drawing then reads the new ones.
    void markDirty();
    Image copy() const;
    // The same pixels under another scale.
    Image withScale(double scale) const;

    cairo_surface_t* cairoSurface() const { return surface_.get(); }
    explicit Image(cairo_surface_t* adopted, double scale);

private:
    std::shared_ptr<cairo_surface_t> surface_;
    double scale_ = 1;
};

}  // namespace tarnhollow::platform::graphics
