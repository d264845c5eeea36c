#include "Platform/Graphics/ShadowCache.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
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

namespace {

// `rect` less `hole`, as up to four rectangles appended to the path.
void appendAround(cairo_t* cr, const PixelRect& rect, const PixelRect& hole) {
    const int x0 = std::max(rect.x, hole.x), y0 = std::max(rect.y, hole.y);
    const int x1 = std::min(rect.x + rect.width, hole.x + hole.width);
    const int y1 = std::min(rect.y + rect.height, hole.y + hole.height);
    if (hole.width <= 0 || hole.height <= 0 || x1 <= x0 || y1 <= y0) {
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
        return;
    }
    const int right = rect.x + rect.width, bottom = rect.y + rect.height;
    if (y0 > rect.y) cairo_rectangle(cr, rect.x, rect.y, rect.width, y0 - rect.y);
    if (bottom > y1) cairo_rectangle(cr, rect.x, y1, rect.width, bottom - y1);
    if (x0 > rect.x) cairo_rectangle(cr, rect.x, y0, x0 - rect.x, y1 - y0);
    if (right > x1) cairo_rectangle(cr, x1, y0, right - x1, y1 - y0);
}

// Pixels of a shadow as a surface of their own, for one thread's drawing:
// read without flushing the shadow's surface, which nobody draws into once
// it is made and which other threads may be drawing from.
cairo_surface_t* view(const Image& image, int x, int y, int w, int h) {
    cairo_surface_t* surface = image.cairoSurface();
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data =
        cairo_image_surface_get_data(surface) + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * 4;
    return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, w, h, stride);
}

}  // namespace

void ShadowCache::Placed::paint(cairo_t* cr) const {
    if (image.isEmpty()) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, x, y);
    if (factor == 1 && hidden.width > 0 && hidden.height > 0) {
        // Whole pixels left alone: drawn elsewhere as they would be here.
        cairo_new_path(cr);
        cairo_rectangle(cr, -1, -1, width() + 2, height() + 2);
        cairo_rectangle(cr, hidden.x, hidden.y, hidden.width, hidden.height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
    if (stretchX > 0 || stretchY > 0) {
        // Three bands across and three down: the image as it is before the
        // split and (moved) after it, and between them its split column,
        // row or pixel repeated.
        const int sx[3] = {0, splitX, splitX}, dx[3] = {0, splitX, splitX + stretchX};
        const int wx[3] = {splitX, stretchX, image.pixelWidth() - splitX};
        const int sy[3] = {0, splitY, splitY}, dy[3] = {0, splitY, splitY + stretchY};
        const int hy[3] = {splitY, stretchY, image.pixelHeight() - splitY};
        cairo_surface_t* whole = view(image, 0, 0, image.pixelWidth(), image.pixelHeight());
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (wx[i] <= 0 || hy[j] <= 0) continue;
                const bool repeatX = i == 1, repeatY = j == 1;
                cairo_surface_t* source = whole;
                if (repeatX || repeatY)
                    source = view(image, sx[i], sy[j], repeatX ? 1 : wx[i], repeatY ? 1 : hy[j]);
                cairo_new_path(cr);
                appendAround(cr, {dx[i], dy[j], wx[i], hy[j]}, solid);
                if (source == whole) {
                    cairo_set_source_surface(cr, whole, dx[i] - sx[i], dy[j] - sy[j]);
                } else {
                    cairo_set_source_surface(cr, source, dx[i], dy[j]);
                    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
                    cairo_surface_destroy(source);
                }
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
                cairo_fill(cr);
            }
        }
        cairo_surface_destroy(whole);
    } else {
        cairo_scale(cr, factor, factor);
        cairo_set_source_surface(cr, image.cairoSurface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), factor == 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, image.pixelWidth(), image.pixelHeight());
        if (solid.width > 0 && solid.height > 0) {
            // The image around the solid part.
            cairo_rectangle(cr, solid.x, solid.y, solid.width, solid.height);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        }
        cairo_fill(cr);
    }
    if (solid.width > 0 && solid.height > 0) {
        // Then the solid part as one colour.
        Image one = solidImage.isEmpty() ? onePixel(solidPixel) : solidImage;
        cairo_set_source_surface(cr, one.cairoSurface(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_new_path(cr);
        cairo_rectangle(cr, solid.x, solid.y, solid.width, solid.height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

ShadowCache::ShadowCache(std::size_t byteLimit, bool stretches) : limit_(byteLimit), stretches_(stretches) {}

// Never destroyed: pictures are drawn on worker threads, which may still run
// while the process destroys its static objects.
ShadowCache& ShadowCache::shared() {
    static auto* cache = new ShadowCache;
    return *cache;
}

namespace {

// The longest run of equal neighbours among `n` lines, as its first and
// last line.
std::pair<int, int> longestRun(int n, const std::function<bool(int)>& sameAsNext) {
    std::pair<int, int> best{0, 0};
    for (int i = 0; i < n;) {
        int j = i;
        while (j + 1 < n && sameAsNext(j)) ++j;
        if (j - i > best.second - best.first) best = {i, j};
        i = j + 1;
    }
    return best;
}

// A reduced shape's picture cut down: of its longest runs of equal columns
// and rows, all but `keep` lines taken out (`cutX` columns after column
// `atX`, `cutY` rows after row `atY`), when they are longer.
struct CutDown {
    Image image;
    int atX = 0, cutX = 0, atY = 0, cutY = 0;
};

CutDown cutDown(const Image& small, int keep) {
    const int w = small.pixelWidth(), h = small.pixelHeight(), stride = small.stride();
    const std::uint8_t* data = small.data();
    const auto pixel = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride)[x];
    };
    const auto [x0, x1] = longestRun(w, [&](int x) {
        for (int y = 0; y < h; ++y)
            if (pixel(x, y) != pixel(x + 1, y)) return false;
        return true;
    });
    const auto [y0, y1] = longestRun(h, [&](int y) {
        return std::memcmp(data + std::ptrdiff_t(y) * stride, data + std::ptrdiff_t(y + 1) * stride, std::size_t(w) * 4) == 0;
    });
    CutDown out;
    out.cutX = std::max(0, x1 - x0 + 1 - keep);
    out.cutY = std::max(0, y1 - y0 + 1 - keep);
    out.atX = x0 + keep - 1;
    out.atY = y0 + keep - 1;
    if (out.cutX == 0 && out.cutY == 0) {
        out.image = small;
        return out;
    }
    out.image = Image::create(w - out.cutX, h - out.cutY);
    std::uint8_t* to = out.image.data();
    for (int y = 0, ty = 0; y < h; ++y) {
        if (y > out.atY && y <= out.atY + out.cutY) continue;
        const auto* from = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        auto* row = reinterpret_cast<std::uint32_t*>(to + std::ptrdiff_t(ty++) * out.image.stride());
        std::copy(from, from + out.atX + 1, row);
        std::copy(from + out.atX + 1 + out.cutX, from + w, row + out.atX + 1);
    }
    out.image.markDirty();
    return out;
}

// The first and last of the equal columns (rows) of a blurred picture about
// column (row) `at`, provided at least the next one is equal too.
std::optional<std::pair<int, int>> runAbout(const Image& image, int at, bool columns) {
    const int w = image.pixelWidth(), h = image.pixelHeight(), stride = image.stride();
    const std::uint8_t* data = image.data();
    const auto same = [&](int i) {
        if (!columns) return std::memcmp(data + std::ptrdiff_t(i) * stride, data + std::ptrdiff_t(i + 1) * stride,
                                         std::size_t(w) * 4) == 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
            if (row[i] != row[i + 1]) return false;
        }
        return true;
    };
    const int n = columns ? w : h;
    if (at < 0 || at + 1 >= n || !same(at)) return std::nullopt;
    int first = at, last = at + 1;
    while (first > 0 && same(first - 1)) --first;
    while (last + 1 < n && same(last)) ++last;
    return std::pair{first, last};
}

// Where a caster's shadow is drawn: placed on whole pixels, with room for
// the blur to fade out, and blurred `factor` times smaller.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    int factor = 1;
    int reducedWidth = 0, reducedHeight = 0;

    // Kept at full size after the blur where that is affordable: drawing it
    // is then a plain copy, the same bytes wherever a repaint cuts it, where
    // a scaled one filters every pixel on every draw.
    bool enlargedWhole() const { return factor > 1 && std::size_t(width) * std::size_t(height) <= largestKept; }
    // Drawn at its own size, so that it may be cut down and stretched back
    // (a reduced one drawn scaled up filters across the cut).
    bool stretchable() const { return factor == 1 || enlargedWhole(); }
    ShadowCache::Placed at(ShadowCache::Placed p) const {
        p.x += x;
        p.y += y;
        return p;
    }
};

// Nothing for an empty or unbounded caster, a clear colour, or a shadow too
// large to keep.
std::optional<Placement> placementOf(const Path& caster, const Color& color, double sigma) {
    if (caster.isEmpty() || !(color.alpha > 0) || !(sigma >= 0) || !std::isfinite(sigma)) return std::nullopt;
    Rect b = caster.bounds();
    if (!std::isfinite(b.minX()) || !std::isfinite(b.minY()) || !std::isfinite(b.maxX()) || !std::isfinite(b.maxY()) ||
        b.width > 1e6 || b.height > 1e6)
        return std::nullopt;
    Placement p;
    const int reach = int(std::ceil(3 * sigma)) + 1;
    p.x = int(std::floor(b.minX())) - reach;
    p.y = int(std::floor(b.minY())) - reach;
    p.width = int(std::ceil(b.maxX())) + reach - p.x;
    p.height = int(std::ceil(b.maxY())) + reach - p.y;
    // Wide shadows are blurred small: the blur removes the detail the
    // reduction loses (the same factor the layer shadows use).
    p.factor = std::clamp(int(sigma / 3), 1, 8);
    p.reducedWidth = (p.width + p.factor - 1) / p.factor;
    p.reducedHeight = (p.height + p.factor - 1) / p.factor;
    if (std::size_t(p.reducedWidth) * std::size_t(p.reducedHeight) > largestKept) return std::nullopt;
    return p;
}

// The shape (placed at the origin) filled with the colour, reduced by the
// placement's factor.
Image reducedFill(const Path& shape, const Color& color, const Placement& at) {
    Image small = Image::create(at.reducedWidth, at.reducedHeight);
    cairo_t* cr = cairo_create(small.cairoSurface());
    cairo_scale(cr, 1.0 / at.factor, 1.0 / at.factor);
    detail::appendPath(cr, shape);
    detail::setSourceColor(cr, color);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(small.cairoSurface());
    return small;
}

// A blurred pixel depends on `blurReach` pixels to each side: within a
// longer run of equal columns (rows) the blurred ones are equal too, so the
// run is cut down to a few more than twice that before the blur and
// stretched back after it. The lines a cut leaves of a run; 0 where the blur
// allows none (or stretching is off).
int linesKept(double sigma, int factor, bool stretches) {
    const auto reach = blurReach(sigma / factor);
    return stretches && reach ? 2 * *reach + 3 : 0;
}

// The caster's pixels wholly inside it, less a reduced pixel on each side:
// those of the unblurred picture equal to a pixel the fill covers whole,
// about the middle.
PixelRect coveredInside(const Image& unblurred, const Color& color) {
    Image one = Image::create(1, 1);
    cairo_t* full = cairo_create(one.cairoSurface());
    cairo_rectangle(full, 0, 0, 1, 1);
    detail::setSourceColor(full, color);
    cairo_fill(full);
    cairo_destroy(full);
    auto [box, pixel] = solidInside(unblurred);
    if (pixel == one.argb(0, 0) && box.width > 0 && box.height > 0) return box;
    return {};
}

// Where a cut-down picture may be stretched: within the equal columns (rows)
// about the middle of the run the cut left at `at`, blurred, or in the drawn
// picture between two of them; inside the solid part if it can, so that
// stretching grows the solid part. Only a picture that was cut down has a
// run to split at; −1 where there is none.
int splitAt(const Image& blurred, int factor, int keep, int at, bool columns, int solidFrom, int solidLength) {
    auto run = keep > 0 ? runAbout(blurred, at - keep + 1 + keep / 2, columns) : std::nullopt;
    if (!run) return -1;
    const int lo = factor == 1 ? run->first : run->first * factor + factor / 2;
    const int hi = factor == 1 ? run->second : run->second * factor + factor / 2 - 1;
    if (solidLength > 0 && solidFrom <= hi && solidFrom + solidLength > lo) return std::max(lo, solidFrom);
    return lo;
}

}  // namespace

// A shape's reduced picture cut down for the blur, and what its blurred
// shadow is kept by: those pixels, the size the shadow is drawn at before
// stretching, where it was cut, the reduction, the colour and the deviation.
struct ShadowCache::CutShape {
    // The picture, and the `cutX` columns after column `atX` and `cutY`
    // rows after row `atY` taken out of it.
    Image image;
    int atX = 0, cutX = 0, atY = 0, cutY = 0;
    std::vector<std::uint8_t> raster;
    int fullWidth = 0, fullHeight = 0, factor = 1;
    Color color;
    double sigma = 0;
    std::size_t hash = 0;

    // Cut only where the placement lets it be stretched back, and where
    // `keep` (lines of a run left) allows.
    static CutShape of(const Image& small, const Placement& at, const Color& color, double sigma, int keep) {
        CutDown cut{small};
        if (keep > 0 && at.stretchable()) cut = cutDown(small, keep);
        CutShape shape{.image = std::move(cut.image),
                       .atX = cut.atX,
                       .cutX = cut.cutX,
                       .atY = cut.atY,
                       .cutY = cut.cutY,
                       .fullWidth = at.width - cut.cutX * at.factor,
                       .fullHeight = at.height - cut.cutY * at.factor,
                       .factor = at.factor,
                       .color = color,
                       .sigma = sigma};
        const int rw = shape.width(), rh = shape.height();
        shape.raster.resize(std::size_t(rw) * std::size_t(rh) * 4);
        for (int y = 0; y < rh; ++y)
            std::memcpy(shape.raster.data() + std::size_t(y) * std::size_t(rw) * 4,
                        shape.image.data() + std::ptrdiff_t(y) * shape.image.stride(), std::size_t(rw) * 4);
        shape.hash = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(shape.raster.data()), shape.raster.size()));
        for (double v : {color.red, color.green, color.blue, color.alpha, sigma, double(rw), double(shape.fullWidth),
                         double(shape.fullHeight), double(at.factor), double(shape.atX), double(shape.atY)})
            mix(shape.hash, v);
        return shape;
    }

    int width() const { return image.pixelWidth(); }
    int height() const { return image.pixelHeight(); }

    bool matches(const Entry& e) const {
        return !e.fromAlpha && e.sigma == sigma && e.color == color && e.factor == factor && e.rasterWidth == width() &&
               e.rasterHeight == height() && e.fullWidth == fullWidth && e.fullHeight == fullHeight &&
               e.cutAtX == atX && e.cutAtY == atY && e.raster == raster;
    }

    // The picture blurred, relative to the shape's placement and
    // unstretched: its solid part, the part wholly covered by the caster,
    // and where it may be stretched (−1 where it may not).
    Placed blurred(const Placement& at, int keep) const {
        const PixelRect inside = coveredInside(image, color);
        Image blurred = image;
        blur(blurred, sigma / factor, EdgeMode::transparent);
        auto [solid, solidPixel] = solidInside(blurred);
        Placed placed{blurred, 0, 0, factor, solid, solidPixel, {}};
        // Enlarged only around the solid part, which is drawn as one colour.
        if (at.enlargedWhole()) {
            PixelRect solidEnlarged{solid.x * factor, solid.y * factor, solid.width * factor, solid.height * factor};
            placed = Placed{enlarged(blurred, factor, fullWidth, fullHeight, solidEnlarged),
                            0,
                            0,
                            1,
                            solidEnlarged,
                            solidPixel,
                            {}};
        }
        if (placed.solid.width > 0 && placed.solid.height > 0) placed.solidImage = onePixel(solidPixel);
        const bool stretchable = at.stretchable();
        if (stretchable && inside.width > 0)
            placed.covered = {inside.x * factor, inside.y * factor, inside.width * factor, inside.height * factor};
        placed.splitX =
            stretchable ? splitAt(blurred, factor, keep, atX, true, placed.solid.x, placed.solid.width) : -1;
        placed.splitY =
            stretchable ? splitAt(blurred, factor, keep, atY, false, placed.solid.y, placed.solid.height) : -1;
        return placed;
    }

    // This shape's shadow from the unstretched one of its cut-down picture:
    // the cut-out columns and rows are `factor` times as many drawn ones,
    // copies of one in the run of equal ones the cut leaves (the split).
    // Nothing where the picture has no split to stretch at.
    std::optional<Placed> stretched(const Placed& whole) const {
        Placed p = whole;
        if ((cutX > 0 && p.splitX < 0) || (cutY > 0 && p.splitY < 0)) return std::nullopt;
        p.stretchX = cutX * factor;
        p.stretchY = cutY * factor;
        p.splitX = std::max(p.splitX, 0);
        p.splitY = std::max(p.splitY, 0);
        auto grow = [](int& at, int& length, int split, int by) {
            if (by == 0 || split >= at + length) return;
            if (split >= at)
                length += by;
            else
                at += by;
        };
        for (PixelRect* r : {&p.solid, &p.covered}) {
            if (r->width <= 0 || r->height <= 0) continue;
            grow(r->x, r->width, p.splitX, p.stretchX);
            grow(r->y, r->height, p.splitY, p.stretchY);
        }
        return p;
    }
};

std::optional<ShadowCache::Placed> ShadowCache::shadow(const Path& caster, const Color& color, double sigma) {
    const auto at = placementOf(caster, color, sigma);
    if (!at) return std::nullopt;
    Path shape = caster.transformed(AffineTransform::translation(-at->x, -at->y));
    const std::size_t shapeHash = hashOf(shape, color, sigma);
    if (auto seen = seenCasting(shape, shapeHash, color, sigma)) return at->at(*seen);

    // Drawn and blurred outside the lock: other canvases go on meanwhile.
    const int keep = linesKept(sigma, at->factor, stretches_);
    CutShape cut = CutShape::of(reducedFill(shape, color, *at), *at, color, sigma, keep);
    if (auto blurred = reusedBlur(cut, shapeHash, shape)) return at->at(*blurred);
    const Placed placed = cut.blurred(*at, keep);
    std::optional<Placed> drawn = cut.stretched(placed);
    if (!drawn) return std::nullopt;  // never expected: the cut leaves a run to stretch
    keepBlurred(std::move(cut), placed, Alias{shapeHash, std::move(shape), *drawn});
    return at->at(*drawn);
}

std::optional<ShadowCache::Placed> ShadowCache::seenCasting(const Path& shape, std::size_t shapeHash,
                                                            const Color& color, double sigma) {
    std::lock_guard lock(mutex_);
    auto [from, to] = shapes_.equal_range(shapeHash);
    for (auto it = from; it != to; ++it) {
        Entry& e = *it->second;
        if (e.fromAlpha || e.sigma != sigma || !(e.color == color)) continue;
        for (const Alias& alias : e.aliases) {
            if (alias.hash != shapeHash || !(alias.shape == shape)) continue;
            ++hits_;
            lru_.splice(lru_.begin(), lru_, it->second);
            return alias.placed;
        }
    }
    return std::nullopt;
}

std::optional<ShadowCache::Placed> ShadowCache::reusedBlur(const CutShape& cut, std::size_t shapeHash,
                                                           const Path& shape) {
    std::lock_guard lock(mutex_);
    auto [from, to] = index_.equal_range(cut.hash);
    for (auto it = from; it != to; ++it) {
        if (!cut.matches(*it->second)) continue;
        auto p = cut.stretched(it->second->placed);
        if (!p) break;
        ++hits_;
        lru_.splice(lru_.begin(), lru_, it->second);
        rememberLocked(it->second, Alias{shapeHash, shape, *p});
        return p;
    }
    return std::nullopt;
}

void ShadowCache::keepBlurred(CutShape cut, const Placed& placed, Alias drawn) {
    const std::size_t bytes =
        std::size_t(placed.image.stride()) * std::size_t(placed.image.pixelHeight()) + cut.raster.size();
    std::lock_guard lock(mutex_);
    ++renders_;
    auto [from, to] = index_.equal_range(cut.hash);
    const bool present = std::any_of(from, to, [&](const auto& kv) { return cut.matches(*kv.second); });
    if (present || bytes > limit_) return;
    Entry e;
    e.hash = cut.hash;
    e.rasterWidth = cut.width();
    e.rasterHeight = cut.height();
    e.raster = std::move(cut.raster);
    e.fullWidth = cut.fullWidth;
    e.fullHeight = cut.fullHeight;
    e.factor = cut.factor;
    e.cutAtX = cut.atX;
    e.cutAtY = cut.atY;
    e.color = cut.color;
    e.sigma = cut.sigma;
    e.placed = placed;
    e.bytes = bytes;
    lru_.push_front(std::move(e));
    index_.emplace(cut.hash, lru_.begin());
    rememberLocked(lru_.begin(), std::move(drawn));
    bytes_ += bytes;
    trimLocked();
}

void ShadowCache::rememberLocked(List::iterator entry, Alias alias) {
    const std::size_t hash = alias.hash;
    entry->aliases.push_back(std::move(alias));
    shapes_.emplace(hash, entry);
    constexpr std::size_t mostAliases = 8;
    if (entry->aliases.size() <= mostAliases) return;
    const std::size_t gone = entry->aliases.front().hash;
    entry->aliases.erase(entry->aliases.begin());
    auto [from, to] = shapes_.equal_range(gone);
    for (auto it = from; it != to; ++it)
        if (it->second == entry) {
            shapes_.erase(it);
            break;
        }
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
        Entry e;
        e.hash = hash;
        e.fromAlpha = true;
        e.alpha = std::move(alpha);
        e.alphaShape = sized;
        e.alphaRegion = around;
        e.color = color;
        e.sigma = sigma;
        e.placed = {made.image, 0, 0, made.factor, {}, 0, {}};
        e.bytes = bytes;
        lru_.push_front(std::move(e));
        index_.emplace(hash, lru_.begin());
        bytes_ += bytes;
        trimLocked();
    }
    return made;
}

void ShadowCache::forgetLocked(List::iterator entry) {
    auto [from, to] = index_.equal_range(entry->hash);
    for (auto it = from; it != to; ++it) {
        if (it->second == entry) {
            index_.erase(it);
            break;
        }
    }
    for (const Alias& alias : entry->aliases) {
        auto [first, last] = shapes_.equal_range(alias.hash);
        for (auto it = first; it != last; ++it) {
            if (it->second == entry) {
                shapes_.erase(it);
                break;
            }
        }
    }
    bytes_ -= entry->bytes;
    lru_.erase(entry);
}

void ShadowCache::trimLocked() {
    while (bytes_ > limit_ && !lru_.empty()) forgetLocked(std::prev(lru_.end()));
}

ShadowCache::Stats ShadowCache::stats() const {
    std::lock_guard lock(mutex_);
    return {renders_, hits_, lru_.size(), bytes_};
}

void ShadowCache::clear() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    index_.clear();
    shapes_.clear();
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
