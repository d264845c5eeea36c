#include "Platform/Graphics/PixelPainter.h"

#include <cairo.h>
#include <emmintrin.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnhollow::platform::graphics {

namespace {

std::uint32_t argbAt(const std::uint8_t* row, int x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, row + std::size_t(x) * 4, 4);
    return pixel;
}

// Opaque black over `count` pixels through their coverage, as pixman
// composites it: each channel c becomes c × (255 − m) / 255, rounded as
// pixman rounds, and the alpha gains m. Four pixels at a time, passing over
// those with no coverage.
void shadeRow(std::uint32_t* pixels, const std::uint8_t* coverage, int count) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), spread = _mm_set1_epi16(0x101),
                  full = _mm_set1_epi16(0xFF), alphas = _mm_set1_epi32(std::int32_t(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, coverage + i, 4);
        if (four == 0) continue;
        // Each pixel's coverage in all four of its bytes.
        __m128i m = _mm_cvtsi32_si128(std::int32_t(four));
        m = _mm_unpacklo_epi8(m, m);
        m = _mm_unpacklo_epi16(m, m);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        auto times = [&](__m128i channels, __m128i cover) {
            const __m128i product = _mm_mullo_epi16(channels, _mm_sub_epi16(full, cover));
            return _mm_mulhi_epu16(_mm_adds_epu16(product, half), spread);
        };
        const __m128i low = times(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(m, zero));
        const __m128i high = times(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(m, zero));
        const __m128i shaded = _mm_adds_epu8(_mm_packus_epi16(low, high), _mm_and_si128(m, alphas));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), shaded);
    }
    for (; i < count; ++i) {
        const std::uint32_t m = coverage[i];
        if (m == 0) continue;
        std::uint32_t pixel = pixels[i], shaded = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t t = ((pixel >> shift) & 0xFFu) * (255 - m) + 0x80;
            shaded |= ((t * 0x101) >> 16) << shift;
        }
        const std::uint32_t alpha = std::min<std::uint32_t>(255, (shaded >> 24) + m);
        pixels[i] = (shaded & 0x00FFFFFFu) | alpha << 24;
    }
}

// A channel as cairo keeps it: 16 bits, premultiplied, truncated, so that a
// fill here leaves the same bytes a canvas fill of the colour leaves.
std::uint16_t cairoChannel(double value) { return std::uint16_t(std::clamp(value, 0.0, 1.0) * (65536.0 - 1e-5)); }

struct ImageHandle {
    pixman_image_t* image = nullptr;
    ~ImageHandle() {
        if (image) pixman_image_unref(image);
    }
};

}  // namespace

struct PixelPainter::Impl {
    pixman_image_t* target = nullptr;
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    std::optional<PixelRegion> clip;
    // The painter's own pixman images of the pictures it copied from, by
    // their cairo surface: pixman counts references without atomics, so
    // painters on other threads must not share them.
    std::unordered_map<cairo_surface_t*, ImageHandle> sources;
    bool clippedAway = false;
    // The rectangle around the clip (all the pixels without one): what lies
    // outside it is passed over before pixman looks at the clip itself.
    pixman_box32_t reach{};

    bool outsideClip(const PixelRect& to) const {
        return to.x >= reach.x2 || to.y >= reach.y2 || std::int64_t(to.x) + to.width <= reach.x1 ||
               std::int64_t(to.y) + to.height <= reach.y1;
    }

    // The part of `r` within the pixels, if any.
    std::optional<pixman_box32_t> inside(const PixelRect& r) const {
        if (r.width <= 0 || r.height <= 0) return std::nullopt;
        const std::int64_t x0 = std::max<std::int64_t>(r.x, 0), y0 = std::max<std::int64_t>(r.y, 0);
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(r.x) + r.width, width),
                           y1 = std::min<std::int64_t>(std::int64_t(r.y) + r.height, height);
        if (x1 <= x0 || y1 <= y0) return std::nullopt;
        return pixman_box32_t{std::int32_t(x0), std::int32_t(y0), std::int32_t(x1), std::int32_t(y1)};
    }

    pixman_image_t* sourceFor(const Image& picture) {
        cairo_surface_t* surface = picture.cairoSurface();
        ImageHandle& handle = sources[surface];
        if (!handle.image) {
            handle.image = pixman_image_create_bits(
                PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                cairo_image_surface_get_stride(surface));
            if (handle.image) {
                pixman_image_set_repeat(handle.image, PIXMAN_REPEAT_PAD);
                pixman_image_set_filter(handle.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
            }
        }
        return handle.image;
    }
};

std::optional<AlphaMask> AlphaMask::ofBlack(const Image& image) {
    if (image.isEmpty()) return std::nullopt;
    AlphaMask mask;
    mask.width = image.pixelWidth();
    mask.height = image.pixelHeight();
    mask.stride = (mask.width + 3) / 4 * 4;
    mask.coverage.assign(std::size_t(mask.stride) * std::size_t(mask.height), 0);
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* row = image.data() + std::size_t(y) * std::size_t(image.stride());
        for (int x = 0; x < mask.width; ++x) {
            const std::uint32_t pixel = argbAt(row, x);
            if ((pixel & 0x00FFFFFFu) != 0) return std::nullopt;
            mask.coverage[std::size_t(y) * std::size_t(mask.stride) + std::size_t(x)] = std::uint8_t(pixel >> 24);
        }
    }
    return mask;
}

PixelPainter::PixelPainter(std::uint8_t* pixels, int width, int height, int stride) : impl_(std::make_unique<Impl>()) {
    if (pixels && width > 0 && height > 0 && stride >= width * 4) {
        impl_->target =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, reinterpret_cast<std::uint32_t*>(pixels), stride);
        impl_->pixels = pixels;
        impl_->width = width;
        impl_->height = height;
        impl_->stride = stride;
        impl_->reach = {0, 0, width, height};
    }
}

PixelPainter::~PixelPainter() {
    if (impl_->target) pixman_image_unref(impl_->target);
}

void PixelPainter::setClip(const PixelRegion& region) {
    if (!impl_->target) return;
    PixelRegion within = region;
    within.intersect(PixelRect{0, 0, impl_->width, impl_->height});
    impl_->clippedAway = within.isEmpty();
    impl_->reach = *pixman_region32_extents(const_cast<pixman_region32_t*>(within.native()));
    pixman_image_set_clip_region32(impl_->target, const_cast<pixman_region32_t*>(within.native()));
    impl_->clip = std::move(within);
}

void PixelPainter::clearClip() {
    if (!impl_->target) return;
    impl_->clippedAway = false;
    impl_->reach = {0, 0, impl_->width, impl_->height};
    impl_->clip.reset();
    pixman_image_set_clip_region32(impl_->target, nullptr);
}

bool PixelPainter::reaches(const PixelRect& to) const {
    return impl_->target && !impl_->clippedAway && to.width > 0 && to.height > 0 && !impl_->outsideClip(to);
}

void PixelPainter::drawImage(const Image& source, const PixelRect& from, const PixelRect& to) {
    if (!impl_->target || impl_->clippedAway || source.isEmpty()) return;
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0 || impl_->outsideClip(to)) return;
    pixman_image_t* image = impl_->sourceFor(source);
    if (!image) return;
    if (from.width == to.width && from.height == to.height) {
        pixman_image_set_transform(image, nullptr);
        pixman_image_composite32(PIXMAN_OP_OVER, image, nullptr, impl_->target, from.x, from.y, 0, 0, to.x, to.y,
                                 to.width, to.height);
        return;
    }
    // Destination pixel centres map into `from`, nearest pixel taken.
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(from.width) / to.width),
                                pixman_double_to_fixed(double(from.height) / to.height));
    transform.matrix[0][2] = pixman_int_to_fixed(from.x);
    transform.matrix[1][2] = pixman_int_to_fixed(from.y);
    pixman_image_set_transform(image, &transform);
    pixman_image_composite32(PIXMAN_OP_OVER, image, nullptr, impl_->target, 0, 0, 0, 0, to.x, to.y, to.width,
                             to.height);
}

void PixelPainter::shade(const AlphaMask& mask, const PixelRect& from, const PixelRect& to) {
    if (!impl_->target || impl_->clippedAway || mask.isEmpty()) return;
    if (from.width != to.width || from.height != to.height || to.width <= 0 || to.height <= 0) return;
    if (impl_->outsideClip(to)) return;
    // Only what lies within the mask, and within the pixels and the clip.
    const int x0 = std::max(from.x, 0), y0 = std::max(from.y, 0);
    const int x1 = std::min(from.x + from.width, mask.width), y1 = std::min(from.y + from.height, mask.height);
    if (x1 <= x0 || y1 <= y0) return;
    const int dx = to.x - from.x, dy = to.y - from.y;
    PixelRegion parts(PixelRect{x0 + dx, y0 + dy, x1 - x0, y1 - y0});
    parts.intersect(PixelRect{0, 0, impl_->width, impl_->height});
    if (impl_->clip) parts.intersect(*impl_->clip);
    for (const PixelRect& part : parts.rects()) {
        for (int y = part.y; y < part.y + part.height; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(impl_->pixels + std::size_t(y) * std::size_t(impl_->stride)) + part.x;
            shadeRow(row, mask.coverage.data() + std::size_t(y - dy) * std::size_t(mask.stride) + (part.x - dx),
                     part.width);
        }
    }
}

void PixelPainter::fill(const PixelRect& to, std::uint32_t pixel) {
    if (!impl_->target || impl_->clippedAway || to.width <= 0 || to.height <= 0 || impl_->outsideClip(to)) return;
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0) return;
    // Each channel spread over 16 bits, which pixman takes back to these 8.
    auto wide = [&](int shift) { return std::uint16_t(((pixel >> shift) & 0xFFu) * 0x101u); };
    pixman_color_t solid{wide(16), wide(8), wide(0), wide(24)};
    auto box = impl_->inside(to);
    if (!box) return;
    pixman_image_fill_boxes(alpha == 0xFF ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, impl_->target, &solid, 1, &*box);
}

void PixelPainter::fill(const PixelRect& to, const Color& color) {
    if (!impl_->target || impl_->clippedAway || to.width <= 0 || to.height <= 0 || impl_->outsideClip(to)) return;
    const double alpha = std::clamp(color.alpha, 0.0, 1.0);
    if (alpha <= 0) return;
    pixman_color_t solid{cairoChannel(color.red * alpha), cairoChannel(color.green * alpha),
                         cairoChannel(color.blue * alpha), cairoChannel(alpha)};
    // Without a clip, pixman fills boxes as given: they must lie within.
    auto box = impl_->inside(to);
    if (!box) return;
    pixman_image_fill_boxes(alpha >= 1 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, impl_->target, &solid, 1, &*box);
}

}  // namespace tarnhollow::platform::graphics
