#include "Platform/Graphics/PixelPainter.h"

#include <cairo.h>
#include <emmintrin.h>
#include <immintrin.h>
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

// Eight pixels shaded through their coverage (a byte each, in `eight`),
// with the arithmetic of `shadeRow` in each 128-bit half.
__attribute__((target("avx2"))) inline __m256i shadeEight(std::uint64_t eight, __m256i d) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80), spread = _mm256_set1_epi16(0x101),
                  full = _mm256_set1_epi16(0xFF), alphas = _mm256_set1_epi32(std::int32_t(0xFF000000u)),
                  copies = _mm256_set1_epi32(0x01010101);
    // Each pixel's coverage in all four of its bytes.
    const __m256i m = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(eight))), copies);
    const __m256i dLow = _mm256_unpacklo_epi8(d, zero), dHigh = _mm256_unpackhi_epi8(d, zero);
    const __m256i mLow = _mm256_unpacklo_epi8(m, zero), mHigh = _mm256_unpackhi_epi8(m, zero);
    const __m256i low =
        _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(dLow, _mm256_sub_epi16(full, mLow)), half), spread);
    const __m256i high =
        _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(dHigh, _mm256_sub_epi16(full, mHigh)), half), spread);
    return _mm256_adds_epu8(_mm256_packus_epi16(low, high), _mm256_and_si256(m, alphas));
}

// The same eight pixels at a time, on processors that have AVX2. The last
// few pixels of a row (a shadow's strips are cut at any pixel) are loaded
// and stored through a mask, the pixels past the row left alone.
__attribute__((target("avx2"))) inline void shadeRowWide(std::uint32_t* pixels, const std::uint8_t* coverage, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, coverage + i, 8);
        if (eight == 0) continue;
        auto* at = reinterpret_cast<__m256i*>(pixels + i);
        _mm256_storeu_si256(at, shadeEight(eight, _mm256_loadu_si256(at)));
    }
    if (i < count) {
        std::uint64_t rest = 0;
        std::memcpy(&rest, coverage + i, std::size_t(count - i));
        if (rest == 0) return;
        const __m256i within =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        auto* at = reinterpret_cast<int*>(pixels + i);
        _mm256_maskstore_epi32(at, within, shadeEight(rest, _mm256_maskload_epi32(at, within)));
    }
}

// A block of rows shaded, `height` rows of `count` pixels, each row's
// pixels and coverage `stride` and `coverageStride` bytes after the last:
// one call for all the rows of a part, as a shadow's side strips are many
// short rows.
void shadeRows(std::uint8_t* pixels, std::size_t stride, const std::uint8_t* coverage, std::size_t coverageStride,
               int count, int height) {
    for (int y = 0; y < height; ++y) {
        shadeRow(reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * stride),
                 coverage + std::size_t(y) * coverageStride, count);
    }
}

__attribute__((target("avx2"))) void shadeRowsWide(std::uint8_t* pixels, std::size_t stride,
                                                   const std::uint8_t* coverage, std::size_t coverageStride, int count,
                                                   int height) {
    for (int y = 0; y < height; ++y) {
        shadeRowWide(reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * stride),
                     coverage + std::size_t(y) * coverageStride, count);
    }
}

const bool hasAVX2 = __builtin_cpu_supports("avx2");

const auto shadeBlock = hasAVX2 ? shadeRowsWide : shadeRows;

// Rows of premultiplied pixels composited over as many others, eight at a
// time on processors that have AVX2, as pixman composites a picture: each
// channel c becomes the source's own plus c × (255 − its alpha) / 255,
// rounded as pixman rounds. Eight opaque pixels are stored as they are,
// eight clear ones passed over; the last few of a row are loaded and
// stored through a mask.
__attribute__((target("avx2"))) inline __m256i overEight(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80), spread = _mm256_set1_epi16(0x101),
                  ones = _mm256_set1_epi32(-1);
    // Each pixel's alpha in all four of its bytes, taken from 255.
    const __m256i alphaBytes = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7,
                                                7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m256i keep = _mm256_xor_si256(_mm256_shuffle_epi8(s, alphaBytes), ones);
    const __m256i low = _mm256_mulhi_epu16(
        _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(keep, zero)), half),
        spread);
    const __m256i high = _mm256_mulhi_epu16(
        _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(keep, zero)), half),
        spread);
    return _mm256_adds_epu8(s, _mm256_packus_epi16(low, high));
}

__attribute__((target("avx2"))) void overRowsWide(std::uint8_t* pixels, std::size_t stride, const std::uint8_t* from,
                                                  std::size_t fromStride, int count, int height) {
    const __m256i alphas = _mm256_set1_epi32(std::int32_t(0xFF000000u));
    const __m256i within = _mm256_cmpgt_epi32(_mm256_set1_epi32(count % 8), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * stride);
        const auto* source = reinterpret_cast<const std::uint32_t*>(from + std::size_t(y) * fromStride);
        int i = 0;
        for (; i + 8 <= count; i += 8) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
            if (_mm256_testz_si256(s, s)) continue;
            auto* at = reinterpret_cast<__m256i*>(row + i);
            if (_mm256_testc_si256(s, alphas)) {
                _mm256_storeu_si256(at, s);
                continue;
            }
            _mm256_storeu_si256(at, overEight(s, _mm256_loadu_si256(at)));
        }
        if (i < count) {
            const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(source + i), within);
            if (_mm256_testz_si256(s, s)) continue;
            auto* at = reinterpret_cast<int*>(row + i);
            _mm256_maskstore_epi32(at, within, overEight(s, _mm256_maskload_epi32(at, within)));
        }
    }
}

// A translucent premultiplied pixel composited over `count` pixels, as
// pixman composites a solid colour: each channel c becomes the pixel's own
// plus c × (255 − its alpha) / 255, rounded as pixman rounds, four pixels
// at a time.
void overRow(std::uint32_t* pixels, std::uint32_t pixel, int count) {
    const std::uint32_t keep = 255 - (pixel >> 24);
    int i = 0;
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), spread = _mm_set1_epi16(0x101),
                  kept = _mm_set1_epi16(std::int16_t(keep)), source = _mm_set1_epi32(std::int32_t(pixel));
    auto times = [&](__m128i channels) {
        return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(channels, kept), half), spread);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i scaled = _mm_packus_epi16(times(_mm_unpacklo_epi8(d, zero)), times(_mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_adds_epu8(source, scaled));
    }
    for (; i < count; ++i) {
        std::uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t t = ((pixels[i] >> shift) & 0xFFu) * keep + 0x80;
            const std::uint32_t sum = ((t * 0x101) >> 16) + ((pixel >> shift) & 0xFFu);
            result |= std::min<std::uint32_t>(sum, 255) << shift;
        }
        pixels[i] = result;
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
    // The clip as rectangles that do not overlap, each within the pixels;
    // none without one. Drawing goes to each rectangle in turn, without a
    // clip region of pixman's: finding a rectangle's parts costs a few
    // comparisons, where a region costs allocations on every call.
    bool clipped = false;
    std::vector<PixelRect> clip;
    // The painter's own pixman images of the pictures it copied from, by
    // their cairo surface: pixman counts references without atomics, so
    // painters on other threads must not share them.
    std::unordered_map<cairo_surface_t*, ImageHandle> sources;
    // The rectangle around the clip (all the pixels without one): what lies
    // outside it is passed over before the clip's rectangles are looked at.
    pixman_box32_t reach{};

    bool outsideClip(const PixelRect& to) const {
        return reach.x2 <= reach.x1 || to.x >= reach.x2 || to.y >= reach.y2 || std::int64_t(to.x) + to.width <= reach.x1 ||
               std::int64_t(to.y) + to.height <= reach.y1;
    }

    // `part(box)` for each part of `r` within the pixels and the clip, if any.
    template <typename Part>
    void forEachPart(const PixelRect& r, Part&& part) const {
        if (r.width <= 0 || r.height <= 0 || outsideClip(r)) return;
        const std::int64_t rx1 = std::int64_t(r.x) + r.width, ry1 = std::int64_t(r.y) + r.height;
        auto within = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
            x0 = std::max<std::int64_t>(x0, r.x), y0 = std::max<std::int64_t>(y0, r.y);
            x1 = std::min(x1, rx1), y1 = std::min(y1, ry1);
            if (x1 > x0 && y1 > y0) {
                part(pixman_box32_t{std::int32_t(x0), std::int32_t(y0), std::int32_t(x1), std::int32_t(y1)});
            }
        };
        if (!clipped) {
            within(0, 0, width, height);
            return;
        }
        for (const PixelRect& c : clip) within(c.x, c.y, std::int64_t(c.x) + c.width, std::int64_t(c.y) + c.height);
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

    // A premultiplied pixel over `to`: replacing what is there when opaque,
    // else composited over it.
    void fill(const PixelRect& to, std::uint32_t pixel) {
        const bool opaque = pixel >> 24 == 0xFF;
        forEachPart(to, [&](const pixman_box32_t& box) {
            for (int y = box.y1; y < box.y2; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * std::size_t(stride)) + box.x1;
                if (opaque) {
                    std::fill_n(row, box.x2 - box.x1, pixel);
                } else {
                    overRow(row, pixel, box.x2 - box.x1);
                }
            }
        });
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
    const std::vector<PixelRect> rects = region.rects();
    setClip(std::span<const PixelRect>(rects));
}

void PixelPainter::setClip(std::span<const PixelRect> rects) {
    if (!impl_->target) return;
    Impl& impl = *impl_;
    impl.clipped = true;
    impl.clip.clear();
    pixman_box32_t reach{impl.width, impl.height, 0, 0};
    for (const PixelRect& r : rects) {
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = int(std::min<std::int64_t>(std::int64_t(r.x) + r.width, impl.width));
        const int y1 = int(std::min<std::int64_t>(std::int64_t(r.y) + r.height, impl.height));
        if (x1 <= x0 || y1 <= y0) continue;
        impl.clip.push_back({x0, y0, x1 - x0, y1 - y0});
        reach = {std::min(reach.x1, x0), std::min(reach.y1, y0), std::max(reach.x2, x1), std::max(reach.y2, y1)};
    }
    // An empty clip reaches nothing: every rectangle lies outside it.
    impl.reach = impl.clip.empty() ? pixman_box32_t{0, 0, 0, 0} : reach;
}

void PixelPainter::clearClip() {
    if (!impl_->target) return;
    impl_->clipped = false;
    impl_->clip.clear();
    impl_->reach = {0, 0, impl_->width, impl_->height};
}

bool PixelPainter::reaches(const PixelRect& to) const {
    return impl_->target && to.width > 0 && to.height > 0 && !impl_->outsideClip(to);
}

void PixelPainter::drawImage(const Image& source, const PixelRect& from, const PixelRect& to) {
    if (!impl_->target || source.isEmpty()) return;
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0 || impl_->outsideClip(to)) return;
    pixman_image_t* image = impl_->sourceFor(source);
    if (!image) return;
    if (from.width == to.width && from.height == to.height) {
        // Within the source, unstretched: composited by the painter's own
        // loop where the processor has AVX2.
        if (hasAVX2 && from.x >= 0 && from.y >= 0 && from.x + from.width <= source.pixelWidth() &&
            from.y + from.height <= source.pixelHeight()) {
            cairo_surface_t* surface = source.cairoSurface();
            const std::uint8_t* const data = cairo_image_surface_get_data(surface);
            const std::size_t sourceStride = std::size_t(cairo_image_surface_get_stride(surface));
            impl_->forEachPart(to, [&](const pixman_box32_t& box) {
                overRowsWide(impl_->pixels + std::size_t(box.y1) * std::size_t(impl_->stride) + std::size_t(box.x1) * 4,
                             std::size_t(impl_->stride),
                             data + std::size_t(from.y + box.y1 - to.y) * sourceStride +
                                 std::size_t(from.x + box.x1 - to.x) * 4,
                             sourceStride, box.x2 - box.x1, box.y2 - box.y1);
            });
            return;
        }
        pixman_image_set_transform(image, nullptr);
        impl_->forEachPart(to, [&](const pixman_box32_t& box) {
            pixman_image_composite32(PIXMAN_OP_OVER, image, nullptr, impl_->target, from.x + box.x1 - to.x,
                                     from.y + box.y1 - to.y, 0, 0, box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
        });
        return;
    }
    // Destination pixel centres map into `from`, nearest pixel taken; each
    // part's source origin is where its corner lies from `to`'s, so that
    // every pixel maps as it would in one composite of all of `to`.
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(from.width) / to.width),
                                pixman_double_to_fixed(double(from.height) / to.height));
    transform.matrix[0][2] = pixman_int_to_fixed(from.x);
    transform.matrix[1][2] = pixman_int_to_fixed(from.y);
    pixman_image_set_transform(image, &transform);
    impl_->forEachPart(to, [&](const pixman_box32_t& box) {
        pixman_image_composite32(PIXMAN_OP_OVER, image, nullptr, impl_->target, box.x1 - to.x, box.y1 - to.y, 0, 0,
                                 box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
    });
}

void PixelPainter::shade(const AlphaMask& mask, const PixelRect& from, const PixelRect& to) {
    if (!impl_->target || mask.isEmpty()) return;
    if (from.width != to.width || from.height != to.height || to.width <= 0 || to.height <= 0) return;
    if (impl_->outsideClip(to)) return;
    // Only what lies within the mask, and within the pixels and the clip.
    const int x0 = std::max(from.x, 0), y0 = std::max(from.y, 0);
    const int x1 = std::min(from.x + from.width, mask.width), y1 = std::min(from.y + from.height, mask.height);
    if (x1 <= x0 || y1 <= y0) return;
    const int dx = to.x - from.x, dy = to.y - from.y;
    impl_->forEachPart(PixelRect{x0 + dx, y0 + dy, x1 - x0, y1 - y0}, [&](const pixman_box32_t& part) {
        shadeBlock(impl_->pixels + std::size_t(part.y1) * std::size_t(impl_->stride) + std::size_t(part.x1) * 4,
                   std::size_t(impl_->stride),
                   mask.coverage.data() + std::size_t(part.y1 - dy) * std::size_t(mask.stride) + (part.x1 - dx),
                   std::size_t(mask.stride), part.x2 - part.x1, part.y2 - part.y1);
    });
}

void PixelPainter::fill(const PixelRect& to, std::uint32_t pixel) {
    if (!impl_->target || to.width <= 0 || to.height <= 0 || impl_->outsideClip(to)) return;
    if (pixel >> 24 == 0) return;
    impl_->fill(to, pixel);
}

void PixelPainter::fill(const PixelRect& to, const Color& color) {
    if (!impl_->target || to.width <= 0 || to.height <= 0 || impl_->outsideClip(to)) return;
    const double alpha = std::clamp(color.alpha, 0.0, 1.0);
    if (alpha <= 0) return;
    // The bytes a canvas fill leaves: each channel kept in 16 bits, then
    // its upper 8 taken.
    auto channel = [](double value) { return std::uint32_t(cairoChannel(value) >> 8); };
    impl_->fill(to, channel(alpha) << 24 | channel(color.red * alpha) << 16 | channel(color.green * alpha) << 8 |
                        channel(color.blue * alpha));
}

}  // namespace tarnhollow::platform::graphics
