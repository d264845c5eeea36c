#include "Platform/Graphics/Effects.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarnhollow::platform::graphics {

namespace {

// Reads and writes one row or column of pixels as four float channels.
struct Line {
    std::uint8_t* base;
    std::ptrdiff_t step;  // bytes between neighbours
    int length;
};

void load(const Line& line, std::vector<float>& out) {
    out.resize(std::size_t(line.length) * 4);
    for (int i = 0; i < line.length; ++i) {
        const std::uint8_t* p = line.base + i * line.step;
        for (int c = 0; c < 4; ++c) out[std::size_t(i) * 4 + c] = p[c];
    }
}

void store(const Line& line, const std::vector<float>& in) {
    for (int i = 0; i < line.length; ++i) {
        std::uint8_t* p = line.base + i * line.step;
        // A blur is a weighted mean, so premultiplied channels stay at or
        // below their alpha.
        for (int c = 0; c < 4; ++c) p[c] = std::uint8_t(std::clamp(std::lround(in[std::size_t(i) * 4 + c]), 0L, 255L));
    }
}

float sample(const std::vector<float>& in, int n, int i, int c, EdgeMode edges) {
    if (i < 0 || i >= n) {
        if (edges == EdgeMode::transparent) return 0;
        i = std::clamp(i, 0, n - 1);
    }
    return in[std::size_t(i) * 4 + c];
}

void boxPass(const std::vector<float>& in, std::vector<float>& out, int n, int radius, EdgeMode edges) {
    out.assign(in.size(), 0);
    float norm = 1.0f / float(2 * radius + 1);
    for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (int j = -radius; j <= radius; ++j) sum += sample(in, n, j, c, edges);
        for (int i = 0; i < n; ++i) {
            out[std::size_t(i) * 4 + c] = sum * norm;
            sum += sample(in, n, i + radius + 1, c, edges) - sample(in, n, i - radius, c, edges);
        }
    }
}

void kernelPass(const std::vector<float>& in, std::vector<float>& out, int n, const std::vector<float>& kernel,
                EdgeMode edges) {
    int radius = int(kernel.size() / 2);
    out.assign(in.size(), 0);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += kernel[std::size_t(k + radius)] * sample(in, n, i + k, c, edges);
            out[std::size_t(i) * 4 + c] = sum;
        }
    }
}

// Box widths whose three passes approximate a Gaussian of `sigma`.
std::vector<int> boxRadii(double sigma) {
    const int n = 3;
    double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    int wu = wl + 2;
    double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
    int m = int(std::lround(mIdeal));
    std::vector<int> radii;
    for (int i = 0; i < n; ++i) radii.push_back(((i < m ? wl : wu) - 1) / 2);
    return radii;
}

std::vector<float> gaussianKernel(double sigma) {
    int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> k(std::size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
        double v = std::exp(-(i * i) / (2 * sigma * sigma));
        k[std::size_t(i + radius)] = float(v);
        total += v;
    }
    for (float& v : k) v = float(v / total);
    return k;
}

void blurLine(const Line& line, double sigma, EdgeMode edges, std::vector<float>& a, std::vector<float>& b,
              const std::vector<float>& kernel, const std::vector<int>& radii) {
    load(line, a);
    if (!kernel.empty()) {
        kernelPass(a, b, line.length, kernel, edges);
        store(line, b);
        return;
    }
    (void)sigma;
    for (int r : radii) {
        boxPass(a, b, line.length, r, edges);
        std::swap(a, b);
    }
    store(line, a);
}

}  // namespace

void blur(Image& image, double sigma, EdgeMode edges, std::optional<PixelRect> region) {
    if (image.isEmpty() || !(sigma > 0.05)) return;
    PixelRect r = region.value_or(PixelRect{0, 0, image.pixelWidth(), image.pixelHeight()});
    int x0 = std::clamp(r.x, 0, image.pixelWidth()), y0 = std::clamp(r.y, 0, image.pixelHeight());
    int x1 = std::clamp(r.x + r.width, 0, image.pixelWidth()), y1 = std::clamp(r.y + r.height, 0, image.pixelHeight());
    if (x1 <= x0 || y1 <= y0) return;
    std::uint8_t* data = image.data();
    int stride = image.stride();
    std::vector<float> kernel;
    std::vector<int> radii;
    if (sigma < 3) {
        kernel = gaussianKernel(sigma);
    } else {
        radii = boxRadii(sigma);
    }
    std::vector<float> a, b;
    for (int y = y0; y < y1; ++y) {
        blurLine({data + std::ptrdiff_t(y) * stride + x0 * 4, 4, x1 - x0}, sigma, edges, a, b, kernel, radii);
    }
    for (int x = x0; x < x1; ++x) {
        blurLine({data + std::ptrdiff_t(y0) * stride + x * 4, stride, y1 - y0}, sigma, edges, a, b, kernel, radii);
    }
    cairo_surface_mark_dirty(image.cairoSurface());
}

void adjustColors(Image& image, double brightness, double saturation) {
    if (image.isEmpty() || (brightness == 0 && saturation == 1)) return;
    std::uint8_t* data = image.data();
    for (int y = 0; y < image.pixelHeight(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * image.stride());
        for (int x = 0; x < image.pixelWidth(); ++x) {
            std::uint32_t w = row[x];
            double a = double(w >> 24);
            if (a == 0) continue;
            double r = double((w >> 16) & 0xFF) + brightness * a;
            double g = double((w >> 8) & 0xFF) + brightness * a;
            double b = double(w & 0xFF) + brightness * a;
            double lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            auto channel = [&](double v) {
                v = lum + saturation * (v - lum);
                return std::uint32_t(std::clamp(std::lround(v), 0L, long(a)));
            };
            row[x] = (w & 0xFF000000u) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    cairo_surface_mark_dirty(image.cairoSurface());
}

Image shadowFrom(const Image& source, const Color& color, double sigma) {
    Image out = Image::create(source.pixelWidth(), source.pixelHeight(), source.scale());
    if (out.isEmpty()) return out;
    const std::uint8_t* src = source.data();
    std::uint8_t* dst = out.data();
    double k = std::clamp(color.opacity, 0.0, 1.0);
    for (int y = 0; y < source.pixelHeight(); ++y) {
        auto* in = reinterpret_cast<const std::uint32_t*>(src + std::ptrdiff_t(y) * source.stride());
        auto* o = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(y) * out.stride());
        for (int x = 0; x < source.pixelWidth(); ++x) {
            double a = double(in[x] >> 24) * k;
            auto ch = [&](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * a)); };
            o[x] = (std::uint32_t(std::lround(a)) << 24) | (ch(color.red) << 16) | (ch(color.green) << 8) | ch(color.blue);
        }
    }
    cairo_surface_mark_dirty(out.cairoSurface());
    blur(out, sigma, EdgeMode::transparent);
    return out;
}

}  // namespace tarnhollow::platform::graphics
