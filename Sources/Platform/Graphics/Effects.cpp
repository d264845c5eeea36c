/*
 * Works on premultiplied 32-bit pixels directly in image memory and marks the cairo surface dirty
 * after such writes. A blur splits into one-dimensional passes: each row, then each column, is
 * gathered into planes, filtered with a kernel or three boxes, and scattered back. From a
 * deviation of 6 up, a large enough region is averaged down first, blurred small and stretched
 * back through cairo. The shadow reuses the same averaging and blur on recoloured alpha. The
 * reduction, int(sigma / 3) held to 1…8, is worked out separately in three functions, and
 * blurReach holds only while it agrees with blur.
 */
#include "Platform/Graphics/Effects.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarnhollow::platform::graphics {

namespace {

// One row or column of pixels, gathered into four planes of 32-bit sums so
// that the passes run without per-sample branches.
struct Planes {
    // One plane per byte of the pixel, in memory order. The passes treat all four alike, so which
    // byte is alpha does not matter to them.
    std::vector<std::int32_t> c[4];
    void resize(std::size_t n) {
        for (auto& plane : c) plane.resize(n);
    }
};

// `step` is the distance in bytes between neighbours: 4 along a row, the stride down a column. The
// whole line is copied out before scatter writes it back, which is what lets the blur run in
// place.
void gather(const std::uint8_t* base, std::ptrdiff_t step, int n, Planes& out) {
    out.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* p = base + i * step;
        for (int k = 0; k < 4; ++k) out.c[k][std::size_t(i)] = p[k];
    }
}

void scatter(std::uint8_t* base, std::ptrdiff_t step, int n, const Planes& in) {
    for (int i = 0; i < n; ++i) {
        std::uint8_t* p = base + i * step;
        for (int k = 0; k < 4; ++k) p[k] = std::uint8_t(std::clamp(in.c[k][std::size_t(i)], 0, 255));
    }
}

// A box of radius r over one plane: running sums over a copy padded on both
// sides with zeros (transparent edges) or the end values (clamped edges).
void boxPass(std::vector<std::int32_t>& line, int radius, EdgeMode edges, std::vector<std::int32_t>& padded) {
    // The line must hold at least one sample, since clamped edges read its front and back; blur
    // returns early on an empty region.
    int n = int(line.size());
    // The extra entry past both margins is for the last slide of the window, which reads index n +
    // 2 * radius.
    padded.assign(std::size_t(n + 2 * radius + 1), 0);
    std::int32_t first = edges == EdgeMode::clamp ? line.front() : 0;
    std::int32_t last = edges == EdgeMode::clamp ? line.back() : 0;
    for (int i = 0; i < radius; ++i) padded[std::size_t(i)] = first;
    std::copy(line.begin(), line.end(), padded.begin() + radius);
    for (int i = n + radius; i < n + 2 * radius + 1; ++i) padded[std::size_t(i)] = last;
    // Fixed point: multiply by 2^16 / width, rounding.
    std::int64_t scale = (std::int64_t(1) << 16) / (2 * radius + 1);
    // The first window is summed in full; after that each step adds the sample entering on the
    // right and drops the one leaving on the left, so the cost does not depend on the radius. With
    // radius 1 and transparent edges, {0, 90, 0} pads to {0, 0, 90, 0, 0, 0}, every window sums to
    // 90, and the line becomes {30, 30, 30}.
    std::int64_t sum = 0;
    for (int j = 0; j < 2 * radius + 1; ++j) sum += padded[std::size_t(j)];
    for (int i = 0; i < n; ++i) {
        line[std::size_t(i)] = std::int32_t((sum * scale + (1 << 15)) >> 16);
        sum += padded[std::size_t(i + 2 * radius + 1)] - padded[std::size_t(i)];
    }
}

void kernelPass(std::vector<std::int32_t>& line, const std::vector<std::int32_t>& kernel, EdgeMode edges,
                std::vector<std::int32_t>& padded) {
    int n = int(line.size()), radius = int(kernel.size() / 2);
    padded.assign(std::size_t(n + 2 * radius), 0);
    std::int32_t first = edges == EdgeMode::clamp ? line.front() : 0;
    std::int32_t last = edges == EdgeMode::clamp ? line.back() : 0;
    for (int i = 0; i < radius; ++i) padded[std::size_t(i)] = first;
    // The samples must be copied before the line is cleared below, because the line is also the
    // output.
    std::copy(line.begin(), line.end(), padded.begin() + radius);
    for (int i = n + radius; i < n + 2 * radius; ++i) padded[std::size_t(i)] = last;
    // Weight by weight over the whole line, which the compiler turns into
    // vector code. The weights sum to 2^16 and the samples are bytes, so a
    // sum stays below 2^24 and 32 bits hold it exactly.
    std::int32_t* out = line.data();
    // Starting at one half in 16.16 makes the final shift round to nearest instead of down.
    std::fill(line.begin(), line.end(), 1 << 15);
    for (std::size_t k = 0; k < kernel.size(); ++k) {
        const std::int32_t w = kernel[k];
        // Weight k reads the padded line shifted by k, so output i gathers padded samples i to i +
        // 2 * radius, centred on its own. The kernel is symmetric and needs no reversing.
        const std::int32_t* in = padded.data() + k;
        for (int i = 0; i < n; ++i) out[i] += w * in[i];
    }
    for (int i = 0; i < n; ++i) out[i] >>= 16;
}

// Box radii whose three passes approximate a Gaussian of `sigma`.
std::vector<int> boxRadii(double sigma) {
    // Picks two neighbouring odd widths, wl and wl + 2, and how many of the three passes take the
    // narrower one so that the variances add up to about sigma². For sigma 3 the ideal width is
    // √37 ≈ 6.08, so wl is 5 and wu 7; mIdeal is 1.5, m rounds to 2, and the radii are 2, 2 and 3.
    const int n = 3;
    double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    // A box needs an odd width to stay centred on its pixel; an even one would shift the picture.
    if (wl % 2 == 0) --wl;
    int wu = wl + 2;
    double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
    int m = int(std::lround(mIdeal));
    std::vector<int> radii;
    for (int i = 0; i < n; ++i) radii.push_back(std::max(0, ((i < m ? wl : wu) - 1) / 2));
    return radii;
}

// Weights in 16.16 fixed point, summing to one.
std::vector<std::int32_t> gaussianKernel(double sigma) {
    // Three deviations to each side hold nearly all of the curve: sigma 1 gives radius 3 and seven
    // weights. The radius is at least 1, so the kernel is never empty, which blurInPlace relies
    // on.
    int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> k(std::size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += k[std::size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    std::vector<std::int32_t> fixed;
    for (double v : k) fixed.push_back(std::int32_t(std::lround(v / total * 65536)));
    return fixed;
}

// Blurs every row, then every column, of a region in place.
void blurInPlace(std::uint8_t* data, int stride, int x0, int y0, int w, int h, double sigma, EdgeMode edges) {
    std::vector<std::int32_t> kernel;
    std::vector<int> radii;
    // Just one of the two lists is filled, and an empty kernel is what tells `run` to take the box
    // passes.
    if (sigma < 3) {
        kernel = gaussianKernel(sigma);
    } else {
        radii = boxRadii(sigma);
    }
    // These buffers are shared by all the lines, so they are not allocated anew for each row and
    // column.
    Planes planes;
    std::vector<std::int32_t> padded;
    auto run = [&](std::uint8_t* base, std::ptrdiff_t step, int n) {
        gather(base, step, n, planes);
        for (auto& plane : planes.c) {
            if (!kernel.empty()) {
                kernelPass(plane, kernel, edges, padded);
            } else {
                for (int r : radii) boxPass(plane, r, edges, padded);
            }
        }
        scatter(base, step, n, planes);
    };
    for (int y = y0; y < y0 + h; ++y) run(data + std::ptrdiff_t(y) * stride + x0 * 4, 4, w);
    // Columns read what the row pass wrote; the two together equal a two-dimensional blur because
    // a Gaussian separates.
    for (int x = x0; x < x0 + w; ++x) run(data + std::ptrdiff_t(y0) * stride + x * 4, stride, h);
}

// The region averaged down by `factor` in each direction (box filter, on
// premultiplied pixels). The region may reach past the source: what lies
// outside counts as clear when `outsideIsClear`, else blocks average only
// the pixels they hold.
Image shrink(const Image& source, int x0, int y0, int w, int h, int factor, bool outsideIsClear) {
    // Rounded up, so the last cell may be partial: a width of 10 at factor 4 gives 3 cells, the
    // last holding 2 columns.
    int sw = (w + factor - 1) / factor, sh = (h + factor - 1) / factor;
    Image small = Image::create(sw, sh);
    const std::uint8_t* src = source.data();
    std::uint8_t* dst = small.data();
    // Offsets into the region that exist in the source run from firstX up to, not including,
    // lastX. With x0 = -5, w = 20 and a source 10 wide, that is 5 to 15.
    int firstX = std::max(0, -x0), lastX = std::min(w, source.pixelWidth() - x0);  // of the region, inside the source
    int firstY = std::max(0, -y0), lastY = std::min(h, source.pixelHeight() - y0);
    std::vector<std::uint32_t> sums(std::size_t(sw) * 4);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(sw));
    for (int sy = 0; sy < sh; ++sy) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = std::max(sy * factor, firstY); y < std::min({h, (sy + 1) * factor, lastY}); ++y) {
            const std::uint8_t* row = src + std::ptrdiff_t(y0 + y) * source.stride() + std::ptrdiff_t(x0) * 4;
            for (int cell = firstX / factor; cell * factor < lastX; ++cell) {
                int from = std::max(firstX, cell * factor), to = std::min(lastX, (cell + 1) * factor);
                std::uint32_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
                for (const std::uint8_t* p = row + std::ptrdiff_t(from) * 4; p < row + std::ptrdiff_t(to) * 4; p += 4) {
                    b0 += p[0];
                    b1 += p[1];
                    b2 += p[2];
                    b3 += p[3];
                }
                std::uint32_t* sum = &sums[std::size_t(cell) * 4];
                sum[0] += b0;
                sum[1] += b1;
                sum[2] += b2;
                sum[3] += b3;
                counts[std::size_t(cell)] += std::uint32_t(to - from);
            }
        }
        std::uint8_t* out = dst + std::ptrdiff_t(sy) * small.stride();
        for (int sx = 0; sx < sw; ++sx) {
            // The divisor decides what missing pixels mean. At factor 4, a cell with 8 opaque
            // pixels gets alpha (2040 + 8) / 16 = 128 when the outside is clear, but 255 when only
            // the pixels held are averaged. Adding n / 2 rounds to nearest.
            std::uint32_t n = outsideIsClear ? std::uint32_t(factor * factor) : counts[std::size_t(sx)];
            // A cell that holds no source pixel has nothing to average and would divide by zero.
            if (n == 0) continue;
            for (int k = 0; k < 4; ++k) out[sx * 4 + k] = std::uint8_t((sums[std::size_t(sx) * 4 + k] + n / 2) / n);
        }
    }
    cairo_surface_mark_dirty(small.cairoSurface());
    return small;
}

}  // namespace

void blur(Image& image, double sigma, EdgeMode edges, std::optional<PixelRect> region) {
    // Written as a negation so that a NaN deviation also returns here.
    if (image.isEmpty() || !(sigma > 0.05)) return;
    PixelRect r = region.value_or(PixelRect{0, 0, image.pixelWidth(), image.pixelHeight()});
    int x0 = std::clamp(r.x, 0, image.pixelWidth()), y0 = std::clamp(r.y, 0, image.pixelHeight());
    int x1 = std::clamp(r.x + r.width, 0, image.pixelWidth()), y1 = std::clamp(r.y + r.height, 0, image.pixelHeight());
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;

    // Wide blurs run on a copy shrunk so that the deviation there is about
    // three pixels, then stretched back: what they remove is finer than the
    // shrinking loses, and the cost no longer grows with the area blurred.
    int factor = std::clamp(int(sigma / 3), 1, 8);
    // A region under four cells across is too small to survive the reduction, so it is blurred at
    // full size even when sigma is wide.
    if (factor == 1 || w < 4 * factor || h < 4 * factor) {
        blurInPlace(image.data(), image.stride(), x0, y0, w, h, sigma, edges);
        cairo_surface_mark_dirty(image.cairoSurface());
        return;
    }
    Image small = shrink(image, x0, y0, w, h, factor, false);
    int sw = small.pixelWidth(), sh = small.pixelHeight();
    // The deviation shrinks with the region. At sigma 12 and w = 400 the factor is 4, sw is 100,
    // and the copy is blurred with sigma 3.
    blurInPlace(small.data(), small.stride(), 0, 0, sw, sh, sigma * double(sw) / w, edges);
    cairo_surface_mark_dirty(small.cairoSurface());

    cairo_t* up = cairo_create(image.cairoSurface());
    // Address whole pixels even on a surface with a device offset (a layer's).
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(image.cairoSurface(), &offsetX, &offsetY);
    cairo_translate(up, -offsetX, -offsetY);
    // The clip keeps the paint to the region; without it the padded source would overwrite the
    // rest of the image.
    cairo_rectangle(up, x0, y0, w, h);
    cairo_clip(up);
    cairo_translate(up, x0, y0);
    cairo_scale(up, double(w) / sw, double(h) / sh);
    cairo_set_source_surface(up, small.cairoSurface(), 0, 0);
    // Bilinear sampling at the border reaches past the small copy. Padding repeats its edge pixels
    // there, where the default would mix in transparency.
    cairo_pattern_set_extend(cairo_get_source(up), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(up), CAIRO_FILTER_BILINEAR);
    // Replaces the pixels; the default operator would lay the blur over the sharp original
    // wherever it is translucent.
    cairo_set_operator(up, CAIRO_OPERATOR_SOURCE);
    cairo_paint(up);
    cairo_destroy(up);
}

std::optional<int> blurReach(double sigma) {
    if (!(sigma > 0.05)) return 0;
    // Answers from sigma alone: blur may still run a small region at full size, but that depends
    // on the image.
    if (std::clamp(int(sigma / 3), 1, 8) > 1) return std::nullopt;
    if (sigma < 3) return int(gaussianKernel(sigma).size() / 2);
    // Passes run one after another, so their radii add: sigma 3 gives 2 + 2 + 3 = 7.
    int reach = 0;
    for (int r : boxRadii(sigma)) reach += r;
    return reach;
}

void adjustColors(Image& image, double brightness, double saturation) {
    if (image.isEmpty() || (brightness == 0 && saturation == 1)) return;
    std::uint8_t* data = image.data();
    for (int y = 0; y < image.pixelHeight(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * image.stride());
        for (int x = 0; x < image.pixelWidth(); ++x) {
            std::uint32_t w = row[x];
            double a = double(w >> 24);
            // A clear pixel has no colour to adjust.
            if (a == 0) continue;
            // Channels are premultiplied, so brightness is scaled by alpha too: 0.1 adds 25.5 to
            // an opaque pixel and 12.8 at alpha 128.
            double r = double((w >> 16) & 0xFF) + brightness * a;
            double g = double((w >> 8) & 0xFF) + brightness * a;
            double b = double(w & 0xFF) + brightness * a;
            double lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            auto channel = [&](double v) {
                v = lum + saturation * (v - lum);
                // The ceiling is alpha, not 255, because a premultiplied channel may not exceed
                // its alpha.
                return std::uint32_t(std::clamp(std::lround(v), 0L, long(a)));
            };
            row[x] = (w & 0xFF000000u) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    cairo_surface_mark_dirty(image.cairoSurface());
}

std::optional<PixelRect> alphaBounds(const Image& image) {
    if (image.isEmpty()) return std::nullopt;
    const std::uint8_t* data = image.data();
    const int width = image.pixelWidth(), height = image.pixelHeight(), stride = image.stride();
    // Starts inside out, so the first row with content sets all four; x1 still at -1 afterwards
    // means there was none.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        int first = 0;
        while (first < width && (row[first] >> 24) == 0) ++first;
        if (first == width) continue;
        // Needs no lower bound, since the scan stops at `first` at the latest.
        int last = width - 1;
        while ((row[last] >> 24) == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0) return std::nullopt;
    return PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

ReducedImage shadowFrom(const Image& source, const Color& color, double sigma, std::optional<PixelRect> region) {
    PixelRect r = region.value_or(PixelRect{0, 0, source.pixelWidth(), source.pixelHeight()});
    int factor = std::clamp(int(sigma / 3), 1, 8);
    ReducedImage out{Image(), factor};
    if (r.width <= 0 || r.height <= 0 || source.isEmpty()) return out;
    // The region is not cut to the source: a margin reaching beyond it counts as clear, giving the
    // blur room to spread.
    Image small = shrink(source, r.x, r.y, r.width, r.height, factor, true);
    out.image = Image::create(small.pixelWidth(), small.pixelHeight());
    int ox = 0, oy = 0;
    // Colour from alpha alone.
    double k = std::clamp(color.alpha, 0.0, 1.0);
    const std::uint8_t* src = small.data();
    std::uint8_t* dst = out.image.data();
    for (int y = 0; y < small.pixelHeight() && y + oy < out.image.pixelHeight(); ++y) {
        auto* in = reinterpret_cast<const std::uint32_t*>(src + std::ptrdiff_t(y) * small.stride());
        auto* o = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(y + oy) * out.image.stride());
        for (int x = 0; x < small.pixelWidth() && x + ox < out.image.pixelWidth(); ++x) {
            // The result is premultiplied, so this alpha also scales each colour channel below.
            double a = double(in[x] >> 24) * k;
            if (a == 0) continue;
            auto ch = [&](double v) { return std::uint32_t(std::clamp(v, 0.0, 1.0) * a + 0.5); };
            o[x + ox] =
                (std::uint32_t(a + 0.5) << 24) | (ch(color.red) << 16) | (ch(color.green) << 8) | ch(color.blue);
        }
    }
    cairo_surface_mark_dirty(out.image.cairoSurface());
    // The reduced image needs a reduced deviation: sigma 12 has factor 4 and is blurred with 3.
    // From sigma 48 up the quotient reaches 6, and blur may reduce once more internally.
    blur(out.image, sigma / factor, EdgeMode::transparent);
    return out;
}

}  // namespace tarnhollow::platform::graphics
