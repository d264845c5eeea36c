#pragma once
// Pixel effects that cairo lacks, on premultiplied ARGB32 images: a separable
// Gaussian blur, brightness and saturation, and a shadow cast from alpha.
// Canvas layers use them; the desktop's materials blur what lies below them.
// All sizes here are in pixels.

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::platform::graphics {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Blurs `region` (the whole image when absent) in place with a Gaussian of
// standard deviation `sigma`. Transparent edges treat everything outside the
// region as clear; clamped edges repeat the region's edge pixels. Small
// deviations use the exact kernel; larger ones three box passes, which match
// a Gaussian to within a few per cent at a fixed cost per pixel.
void blur(Image& image, double sigma, EdgeMode edges = EdgeMode::transparent,
          std::optional<PixelRect> region = std::nullopt);

// Adds `brightness` to every channel, then moves each colour toward (below 1)
// or away from (above 1) its luminance.
void adjustColors(Image& image, double brightness, double saturation);

// An image of the same size whose alpha is the source's, coloured `color`
// (its opacity multiplies), blurred by `sigma`.
Image shadowFrom(const Image& source, const Color& color, double sigma);

}  // namespace tarnhollow::platform::graphics
