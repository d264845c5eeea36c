#include "Platform/Graphics/PixelPainter.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnhollow::platform::graphics {

namespace {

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
    int width = 0, height = 0;
    // The painter's own pixman images of the pictures it copied from, by
    // their cairo surface: pixman counts references without atomics, so
    // painters on other threads must not share them.
    std::unordered_map<cairo_surface_t*, ImageHandle> sources;
    bool clippedAway = false;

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

PixelPainter::PixelPainter(std::uint8_t* pixels, int width, int height, int stride) : impl_(std::make_unique<Impl>()) {
    if (pixels && width > 0 && height > 0 && stride >= width * 4) {
        impl_->target =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, reinterpret_cast<std::uint32_t*>(pixels), stride);
        impl_->width = width;
        impl_->height = height;
    }
}

PixelPainter::~PixelPainter() {
    if (impl_->target) pixman_image_unref(impl_->target);
}

void PixelPainter::setClip(std::span<const PixelRect> parts) {
    if (!impl_->target) return;
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(parts.size());
    for (const PixelRect& r : parts) {
        if (auto box = impl_->inside(r)) boxes.push_back(*box);
    }
    impl_->clippedAway = boxes.empty();
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
    pixman_image_set_clip_region32(impl_->target, &region);
    pixman_region32_fini(&region);
}

void PixelPainter::clearClip() {
    if (!impl_->target) return;
    impl_->clippedAway = false;
    pixman_image_set_clip_region32(impl_->target, nullptr);
}

void PixelPainter::drawImage(const Image& source, const PixelRect& from, const PixelRect& to) {
    if (!impl_->target || impl_->clippedAway || source.isEmpty()) return;
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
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

void PixelPainter::fill(const PixelRect& to, const Color& color) {
    if (!impl_->target || impl_->clippedAway || to.width <= 0 || to.height <= 0) return;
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
