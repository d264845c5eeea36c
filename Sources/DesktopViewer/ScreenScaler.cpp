/*
 * Draws a picture of 32-bit pixels scaled into a window buffer, blending the four nearest picture
 * pixels for each window pixel and filling the rest with a backdrop. `windowAreaFor` turns a
 * changed part of the picture into the window rectangle it affects, and `drawScaled` repaints such
 * a rectangle. Both must be given the same placement, and the margins in the first rest on how far
 * `sampleAt` reaches: a wider filter there needs wider margins.
 */
#include "DesktopViewer/ScreenScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarnhollow::desktopviewer {

namespace {

// Where a window pixel samples the picture along one axis: the two picture
// pixels either side of its centre and the weight of the second (of 256).
struct Sample {
    int first = 0, second = 0;
    std::uint32_t weight = 0;
};

// Works from pixel centres, hence the halves. With origin 0 and factor 2, window pixel 0 falls at
// 0.5: pixels 0 and 1, weight 128. With factor 0.5 it falls at -0.25, and both indices clamp to 0,
// so the edge colour is repeated.
Sample sampleAt(int windowPixel, double origin, double factor, int pictureSize) {
    const double at = (windowPixel + 0.5 - origin) * factor - 0.5;
    const double below = std::floor(at);
    Sample sample;
    sample.first = std::clamp(int(below), 0, pictureSize - 1);
    sample.second = std::clamp(int(below) + 1, 0, pictureSize - 1);
    sample.weight = std::uint32_t(std::lround((at - below) * 256));
    // A fraction of 511/512 or more rounds to 256, meaning the second pixel alone; naming it twice
    // keeps the weight within 0 to 255.
    if (sample.weight == 256) sample = {sample.second, sample.second, 0};
    return sample;
}

// Whether a window pixel's centre lies on the placed picture.
bool onPicture(int windowPixel, double origin, double length) {
    // The range is half-open: origin 10 and length 3 take pixels 10, 11 and 12.
    const double centre = windowPixel + 0.5;
    return centre >= origin && centre < origin + length;
}

// Blends two channels per multiplication. The weights add up to 256, so a channel reaches at most
// 255 * 256 = 65280, which fits its 16 bits and never carries into its neighbour. Fractions are
// cut off: 255 and 0 at weight 128 give 127.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t redBlue = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    // These channels are shifted down before multiplying, so the products already end in the right
    // bytes and need only the mask.
    const std::uint32_t alphaGreen = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return redBlue | alphaGreen;
}

std::uint32_t pixelAt(const ConstPixels& picture, int x, int y) {
    std::uint32_t value = 0;
    // The stride counts bytes, and `memcpy` reads the pixel whatever its alignment.
    std::memcpy(&value, picture.data + std::size_t(y) * std::size_t(picture.stride) + std::size_t(x) * 4, 4);
    return value;
}

}  // namespace

PixelArea windowAreaFor(const PixelArea& area, const ConstPixels& picture, const Placement& placement,
                        int windowWidth, int windowHeight) {
    if (area.width <= 0 || area.height <= 0 || placement.width <= 0 || placement.height <= 0 || picture.width <= 0 ||
        picture.height <= 0) {
        return {};
    }
    // A picture pixel p is read by the window pixels whose sample lies
    // within one pixel of it; a pixel of margin more covers the rounding.
    const double kx = placement.width / picture.width, ky = placement.height / picture.height;
    // For a picture 100 wide placed at 10 with width 200, changed pixel 5 gives 19 - 1 = 18 here
    // and 23 + 1 = 24 for `x1`, so columns 18 to 23 are redrawn.
    const int x0 = std::max(0, int(std::floor(placement.x + (area.x - 0.5) * kx)) - 1);
    const int y0 = std::max(0, int(std::floor(placement.y + (area.y - 0.5) * ky)) - 1);
    const int x1 = std::min(windowWidth, int(std::ceil(placement.x + (area.x + area.width + 0.5) * kx)) + 1);
    const int y1 = std::min(windowHeight, int(std::ceil(placement.y + (area.y + area.height + 0.5) * ky)) + 1);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void drawScaled(const ConstPixels& picture, const Placement& placement, const Pixels& window, const PixelArea& region,
                std::uint32_t backdrop) {
    // The region may stick out of the window; clamping it keeps the writes below within the
    // window's width and height.
    const int x0 = std::max(0, region.x), y0 = std::max(0, region.y);
    const int x1 = std::min(window.width, region.x + region.width), y1 = std::min(window.height, region.y + region.height);
    if (x1 <= x0 || y1 <= y0) return;
    // Also guards the divisions below; with nothing to show, the whole region becomes backdrop.
    const bool empty = picture.width <= 0 || picture.height <= 0 || placement.width <= 0 || placement.height <= 0;
    const double fx = empty ? 0 : picture.width / placement.width, fy = empty ? 0 : picture.height / placement.height;
    // Column samples are the same for each row, so they are worked out once.
    std::vector<Sample> columns(std::size_t(x1 - x0));
    std::vector<std::uint8_t> inside(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        inside[std::size_t(x - x0)] = !empty && onPicture(x, placement.x, placement.width);
        if (!empty) columns[std::size_t(x - x0)] = sampleAt(x, placement.x, fx, picture.width);
    }
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(window.data + std::size_t(y) * std::size_t(window.stride));
        if (empty || !onPicture(y, placement.y, placement.height)) {
            std::fill(row + x0, row + x1, backdrop);
            continue;
        }
        const Sample down = sampleAt(y, placement.y, fy, picture.height);
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = std::size_t(x - x0);
            if (!inside[i]) {
                row[x] = backdrop;
                continue;
            }
            const Sample& across = columns[i];
            // Blends across in the upper and lower picture rows, then down between the two
            // results.
            const std::uint32_t top = mix(pixelAt(picture, across.first, down.first),
                                          pixelAt(picture, across.second, down.first), across.weight);
            const std::uint32_t bottom = mix(pixelAt(picture, across.first, down.second),
                                             pixelAt(picture, across.second, down.second), across.weight);
            row[x] = mix(top, bottom, down.weight);
        }
    }
}

}  // namespace tarnhollow::desktopviewer
