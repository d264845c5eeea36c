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

// How many pixels to each side of a pixel `blur(image, sigma)` reads to
// make it, when the blur runs at the image's own size whatever that is:
// nothing for a blur wide enough to run on a reduced copy. Within a run of
// equal rows or columns longer than twice that, every blurred row or column
// is the same too.
std::optional<int> blurReach(double sigma);

// Adds `brightness` to every channel, then moves each colour toward (below 1)
// or away from (above 1) its luminance.
void adjustColors(Image& image, double brightness, double saturation);

// The smallest rectangle holding every pixel that is not fully clear;
// nothing for an image that is.
std::optional<PixelRect> alphaBounds(const Image& image);

// An image reduced by a whole factor in each direction.
struct ReducedImage {
    Image image;
    int factor = 1;
};

// The shadow of `region` of the source (the whole source when absent):
// the source's alpha coloured `color` (its opacity multiplies) and blurred by
// `sigma`. Wide shadows are made at a reduced size (`factor`), since their
// blur removes the detail the reduction loses; draw the image scaled up by
// the factor with its top-left pixel on the region's. Give the region a
// margin of 3 σ around the content, or the blur is cut at its edges.
ReducedImage shadowFrom(const Image& source, const Color& color, double sigma,
                        std::optional<PixelRect> region = std::nullopt);

}  // namespace tarnhollow::platform::graphics
