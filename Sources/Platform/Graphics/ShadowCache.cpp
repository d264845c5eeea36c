#include "Platform/Graphics/ShadowCache.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "Platform/Graphics/CairoSupport.h"
#include "Platform/Graphics/Effects.h"

namespace tarnhollow::platform::graphics {

namespace {

// Beyond this many reduced pixels a shadow is not worth keeping (a caster
// far larger than any window); the caller casts it the slow way.
constexpr std::size_t largestKept = std::size_t(4) << 20;

void mix(std::size_t& h, double v) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v);  // -0 and 0 alike
    h ^= std::size_t(bits) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

std::size_t hashOf(const Path& shape, const Color& color, double sigma) {
    std::size_t h = 0;
    for (const auto& e : shape.elements()) {
        mix(h, double(e.verb));
        for (const auto& p : e.points) {
            mix(h, p.x);
            mix(h, p.y);
        }
    }
    for (double v : {color.red, color.green, color.blue, color.alpha, sigma}) mix(h, v);
    return h;
}

// The largest rectangle about the middle of a blurred shadow whose pixels
// are all the same, less a pixel on each side (a bilinear filter reads one
// pixel beyond where it samples), and that pixel. Each row's run of the
// middle pixel's value bounds the rectangle across; rows are added above
// and below the middle while the area grows.
std::pair<PixelRect, std::uint32_t> solidInside(const Image& image) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    if (w < 8 || h < 8) return {};
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(image.data() + std::ptrdiff_t(y) * image.stride());
    };
    const int cx = w / 2, cy = h / 2;
    const std::uint32_t v = row(cy)[cx];
    if ((v >> 24) == 0) return {};
    // The run of `v` through the middle column in row y, or nothing.
    const auto run = [&](int y) -> std::optional<std::pair<int, int>> {
        const std::uint32_t* r = row(y);
        if (r[cx] != v) return std::nullopt;
        int l = cx, rr = cx;
        while (l > 0 && r[l - 1] == v) --l;
        while (rr < w - 1 && r[rr + 1] == v) ++rr;
        return std::pair{l, rr};
    };
    auto middle = run(cy);
    int left = middle->first, right = middle->second;
    PixelRect best;
    std::int64_t bestArea = 0;
    for (int k = 0; cy - k >= 0 && cy + k < h; ++k) {
        auto up = run(cy - k), down = run(cy + k);
        if (!up || !down) break;
        left = std::max({left, up->first, down->first});
        right = std::min({right, up->second, down->second});
        // Less a pixel on each side, for the filter.
        PixelRect r{left + 1, cy - k + 1, right - left - 1, 2 * k - 1};
        if (r.width <= 0 || r.height <= 0) continue;
        if (std::int64_t(r.width) * r.height > bestArea) {
            bestArea = std::int64_t(r.width) * r.height;
            best = r;
        }
    }
    // Not worth a second draw when small.
    if (best.width < 8 || best.height < 8) return {};
    return {best, v};
}

// A reduced shadow scaled up by its factor onto `w` × `h` pixels, as drawing
// it scaled would show it, but for `solid` (left clear).
Image enlarged(const Image& small, int factor, int w, int h, PixelRect solid) {
    Image full = Image::create(w, h);
    cairo_t* up = cairo_create(full.cairoSurface());
    cairo_rectangle(up, 0, 0, w, h);
    if (solid.width > 0 && solid.height > 0) {
        cairo_rectangle(up, solid.x, solid.y, solid.width, solid.height);
        cairo_set_fill_rule(up, CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_clip(up);
    cairo_scale(up, factor, factor);
    cairo_set_source_surface(up, small.cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(up), CAIRO_FILTER_BILINEAR);
    cairo_paint(up);
    cairo_destroy(up);
    cairo_surface_flush(full.cairoSurface());
    return full;
}

// A 1×1 image of one premultiplied pixel.
Image onePixel(std::uint32_t pixel) {
    Image one = Image::create(1, 1);
    cairo_surface_flush(one.cairoSurface());
    *reinterpret_cast<std::uint32_t*>(one.data()) = pixel;
    one.markDirty();
    return one;
}

}  // namespace

void ShadowCache::Placed::paint(cairo_t* cr) const {
    if (image.isEmpty()) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, factor, factor);
    cairo_set_source_surface(cr, image.cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), factor == 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, image.pixelWidth(), image.pixelHeight());
    if (solid.width > 0 && solid.height > 0) {
        // The image around the solid part, then the solid part as one colour.
        cairo_rectangle(cr, solid.x, solid.y, solid.width, solid.height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        Image one = solidImage.isEmpty() ? onePixel(solidPixel) : solidImage;
        cairo_set_source_surface(cr, one.cairoSurface(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_rectangle(cr, solid.x, solid.y, solid.width, solid.height);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

ShadowCache::ShadowCache(std::size_t byteLimit) : limit_(byteLimit) {}

// Never destroyed: pictures are drawn on worker threads, which may still run
// while the process destroys its static objects.
ShadowCache& ShadowCache::shared() {
    static auto* cache = new ShadowCache;
    return *cache;
}

std::optional<ShadowCache::Placed> ShadowCache::shadow(const Path& caster, const Color& color, double sigma) {
    if (caster.isEmpty() || !(color.alpha > 0) || !(sigma >= 0) || !std::isfinite(sigma)) return std::nullopt;
    Rect b = caster.bounds();
    if (!std::isfinite(b.minX()) || !std::isfinite(b.minY()) || !std::isfinite(b.maxX()) || !std::isfinite(b.maxY()) ||
        b.width > 1e6 || b.height > 1e6)
        return std::nullopt;

    // Placed on whole pixels, with room for the blur to fade out.
    int reach = int(std::ceil(3 * sigma)) + 1;
    int x0 = int(std::floor(b.minX())) - reach, y0 = int(std::floor(b.minY())) - reach;
    int w = int(std::ceil(b.maxX())) + reach - x0, h = int(std::ceil(b.maxY())) + reach - y0;
    // Wide shadows are blurred small: the blur removes the detail the
    // reduction loses (the same factor the layer shadows use).
    int factor = std::clamp(int(sigma / 3), 1, 8);
    int sw = (w + factor - 1) / factor, sh = (h + factor - 1) / factor;
    if (std::size_t(sw) * std::size_t(sh) > largestKept) return std::nullopt;

    Path shape = caster.transformed(AffineTransform::translation(-x0, -y0));
    std::size_t hash = hashOf(shape, color, sigma);
    auto placedAt = [&](Placed p) {
        p.x += x0;
        p.y += y0;
        return p;
    };
    {
        std::lock_guard lock(mutex_);
        auto [from, to] = index_.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            Entry& e = *it->second;
            if (!e.fromAlpha && e.sigma == sigma && e.color == color && e.shape == shape) {
                ++hits_;
                lru_.splice(lru_.begin(), lru_, it->second);
                return placedAt(e.placed);
            }
        }
    }

    // Blurred outside the lock: other canvases go on meanwhile.
    Image small = Image::create(sw, sh);
    cairo_t* cr = cairo_create(small.cairoSurface());
    cairo_scale(cr, 1.0 / factor, 1.0 / factor);
    detail::appendPath(cr, shape);
    detail::setSourceColor(cr, color);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(small.cairoSurface());
    blur(small, sigma / factor, EdgeMode::transparent);
    auto [solid, solidPixel] = solidInside(small);
    Placed placed{small, 0, 0, factor, solid, solidPixel, {}};
    // Kept at full size where that is affordable: drawing it is then a
    // plain copy, the same bytes wherever a repaint cuts it, where a scaled
    // one filters every pixel on every draw. Only around the solid part,
    // which is drawn as one colour.
    if (factor > 1 && std::size_t(w) * std::size_t(h) <= largestKept) {
        PixelRect inside{solid.x * factor, solid.y * factor, solid.width * factor, solid.height * factor};
        placed = Placed{enlarged(small, factor, w, h, inside), 0, 0, 1, inside, solidPixel, {}};
    }
    if (placed.solid.width > 0 && placed.solid.height > 0) placed.solidImage = onePixel(solidPixel);
    std::size_t bytes = std::size_t(placed.image.stride()) * std::size_t(placed.image.pixelHeight());

    std::lock_guard lock(mutex_);
    ++renders_;
    auto [from, to] = index_.equal_range(hash);
    bool present = std::any_of(from, to, [&](const auto& kv) {
        const Entry& e = *kv.second;
        return !e.fromAlpha && e.sigma == sigma && e.color == color && e.shape == shape;
    });
    if (!present && bytes <= limit_) {
        lru_.push_front(Entry{hash, false, std::move(shape), {}, {}, {}, color, sigma, placed, bytes});
        index_.emplace(hash, lru_.begin());
        bytes_ += bytes;
        trimLocked();
    }
    return placedAt(placed);
}

ReducedImage ShadowCache::shadowFromAlpha(const Image& pixels, PixelRect shape, const Color& color, double sigma,
                                          PixelRect region) {
    auto fresh = [&] { return shadowFrom(pixels, color, sigma, region); };
    if (pixels.isEmpty() || shape.width <= 0 || shape.height <= 0 || shape.x < 0 || shape.y < 0 ||
        shape.x + shape.width > pixels.pixelWidth() || shape.y + shape.height > pixels.pixelHeight() ||
        std::size_t(shape.width) * std::size_t(shape.height) > largestKept)
        return fresh();

    // Everything the shadow depends on: the alpha inside the shape, and the
    // region's place and size around it.
    PixelRect around{region.x - shape.x, region.y - shape.y, region.width, region.height};
    std::vector<std::uint8_t> alpha(std::size_t(shape.width) * std::size_t(shape.height));
    const std::uint8_t* data = pixels.data();
    for (int y = 0; y < shape.height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(shape.y + y) * pixels.stride()) + shape.x;
        std::uint8_t* out = alpha.data() + std::size_t(y) * std::size_t(shape.width);
        for (int x = 0; x < shape.width; ++x) out[x] = std::uint8_t(row[x] >> 24);
    }
    std::size_t hash =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(alpha.data()), alpha.size()));
    for (double v : {color.red, color.green, color.blue, color.alpha, sigma, double(shape.width), double(around.x),
                     double(around.y), double(around.width), double(around.height)})
        mix(hash, v);
    auto same = [&](const Entry& e) {
        return e.fromAlpha && e.sigma == sigma && e.color == color && e.alphaShape.width == shape.width &&
               e.alphaShape.height == shape.height && e.alphaRegion == around && e.alpha == alpha;
    };
    {
        std::lock_guard lock(mutex_);
        auto [from, to] = index_.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            if (!same(*it->second)) continue;
            ++hits_;
            lru_.splice(lru_.begin(), lru_, it->second);
            const Placed& p = it->second->placed;
            return {p.image, p.factor};
        }
    }

    // Made outside the lock: other canvases go on meanwhile. Nobody draws
    // into a shadow once made, so the kept image is shared as it is.
    ReducedImage made = fresh();
    if (made.image.isEmpty()) return made;
    std::size_t bytes = std::size_t(made.image.stride()) * std::size_t(made.image.pixelHeight()) + alpha.size();
    std::lock_guard lock(mutex_);
    ++renders_;
    auto [from, to] = index_.equal_range(hash);
    bool present = std::any_of(from, to, [&](const auto& kv) { return same(*kv.second); });
    if (!present && bytes <= limit_) {
        PixelRect sized{0, 0, shape.width, shape.height};
        lru_.push_front(Entry{
            hash, true, {}, std::move(alpha), sized, around, color, sigma, {made.image, 0, 0, made.factor, {}, 0, {}}, bytes});
        index_.emplace(hash, lru_.begin());
        bytes_ += bytes;
        trimLocked();
    }
    return made;
}

void ShadowCache::trimLocked() {
    while (bytes_ > limit_ && !lru_.empty()) {
        auto last = std::prev(lru_.end());
        auto [from, to] = index_.equal_range(last->hash);
        for (auto it = from; it != to; ++it) {
            if (it->second == last) {
                index_.erase(it);
                break;
            }
        }
        bytes_ -= last->bytes;
        lru_.erase(last);
    }
}

ShadowCache::Stats ShadowCache::stats() const {
    std::lock_guard lock(mutex_);
    return {renders_, hits_, lru_.size(), bytes_};
}

void ShadowCache::clear() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    index_.clear();
    bytes_ = 0;
    renders_ = 0;
    hits_ = 0;
}

void ShadowCache::setByteLimit(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    limit_ = bytes;
    trimLocked();
}

}  // namespace tarnhollow::platform::graphics
