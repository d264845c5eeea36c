#include "Platform/Graphics/Canvas.h"

#include <cairo.h>

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Platform/Graphics/CairoSupport.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/ShadowCache.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::platform::graphics {

namespace {

void addStops(cairo_pattern_t* pattern, const Gradient& g) {
    for (const Gradient::Stop& s : g.stops) {
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(s.location, 0.0, 1.0), s.color.red, s.color.green,
                                          s.color.blue, s.color.alpha);
    }
}

// Sets the paint as the source; gradients pad beyond their ends.
void setSource(cairo_t* cr, const Paint& paint) {
    if (const Color* c = std::get_if<Color>(&paint)) {
        detail::setSourceColor(cr, *c);
        return;
    }
    cairo_pattern_t* pattern = nullptr;
    if (const auto* l = std::get_if<LinearGradient>(&paint)) {
        pattern = cairo_pattern_create_linear(l->start.x, l->start.y, l->end.x, l->end.y);
        addStops(pattern, l->gradient);
    } else if (const auto* r = std::get_if<RadialGradient>(&paint)) {
        pattern = cairo_pattern_create_radial(r->center.x, r->center.y, std::max(0.0, r->startRadius), r->center.x,
                                              r->center.y, std::max(0.0, r->endRadius));
        addStops(pattern, r->gradient);
    } else if (const auto* e = std::get_if<EllipticalGradient>(&paint)) {
        // A unit circle's gradient, mapped onto the frame: radius fractions
        // of width across and of height down.
        double w = std::max(e->frame.width, 1e-9), h = std::max(e->frame.height, 1e-9);
        pattern = cairo_pattern_create_radial(0, 0, std::max(0.0, e->startRadiusFraction), 0, 0,
                                              std::max(0.0, e->endRadiusFraction));
        addStops(pattern, e->gradient);
        Point c = e->center.in(e->frame);
        cairo_matrix_t m;
        // Pattern matrices map user space to pattern space.
        cairo_matrix_init_translate(&m, 0, 0);
        cairo_matrix_scale(&m, 1 / w, 1 / h);
        cairo_matrix_translate(&m, -c.x, -c.y);
        cairo_pattern_set_matrix(pattern, &m);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

cairo_operator_t toCairo(BlendMode mode) {
    switch (mode) {
        case BlendMode::normal: return CAIRO_OPERATOR_OVER;
        case BlendMode::multiply: return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::screen: return CAIRO_OPERATOR_SCREEN;
        case BlendMode::overlay: return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::darken: return CAIRO_OPERATOR_DARKEN;
        case BlendMode::lighten: return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::plusLighter: return CAIRO_OPERATOR_ADD;
        case BlendMode::destinationOut: return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::sourceAtop: return CAIRO_OPERATOR_ATOP;
    }
    return CAIRO_OPERATOR_OVER;
}

void applyStrokeStyle(cairo_t* cr, const StrokeStyle& s, double widthFactor = 1) {
    cairo_set_line_width(cr, s.lineWidth * widthFactor);
    cairo_set_line_cap(cr, s.cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                           : s.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                      : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, s.join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                            : s.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, s.miterLimit);
    std::vector<double> dash;
    bool allZero = true;
    for (double d : s.dash) {
        dash.push_back(std::max(0.0, d));
        if (d > 0) allZero = false;
    }
    if (dash.empty() || allZero) {
        cairo_set_dash(cr, nullptr, 0, 0);
    } else {
        cairo_set_dash(cr, dash.data(), int(dash.size()), s.dashPhase);
    }
}

// The group surface of a popped layer, as an Image sharing its pixels.
Image groupImage(cairo_pattern_t* pattern) {
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(pattern, &surface) != CAIRO_STATUS_SUCCESS || !surface) return {};
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return {};
    return Image(cairo_surface_reference(surface), 1);
}

}  // namespace

struct Canvas::Impl {
    struct Layer {
        LayerEffects effects;
        cairo_pattern_t* content = nullptr;  // set once the mask begins
        bool masking = false;
        bool limited = false;  // a clip to the bounds was saved under the group
        bool widened = false;  // the clip was widened by the effects' reach under that
    };

    Image& target;
    cairo_t* cr;
    std::vector<Layer> layers;

    explicit Impl(Image& t) : target(t), cr(cairo_create(t.cairoSurface())) { cairo_scale(cr, t.scale(), t.scale()); }
    ~Impl() {
        for (Layer& l : layers) {
            if (l.content) cairo_pattern_destroy(l.content);
        }
        cairo_destroy(cr);
    }

    // How many pixels one point covers under the current transform.
    double pixelsPerPoint() const {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
    }

    void applyEffects(cairo_pattern_t* content, const LayerEffects& fx);
    bool castShadow(Image& group, const Shadow& shadow);
    // The caster's shadow from the cache, placed in device pixels.
    std::optional<ShadowCache::Placed> placedShadow(const Shadow& shadow);
};

namespace {

// How far beyond its content a layer with these effects draws, in points.
double layerMargin(const LayerEffects& effects) {
    double margin = std::max(0.0, effects.blurEdges == EdgeMode::clamp ? 0 : 1.5 * effects.blurRadius);
    if (effects.shadow) {
        margin += 1.5 * effects.shadow->radius +
                  std::max(std::abs(effects.shadow->offset.x), std::abs(effects.shadow->offset.y));
    }
    return margin;
}

}  // namespace

std::optional<ShadowCache::Placed> Canvas::Impl::placedShadow(const Shadow& shadow) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double dx = shadow.offset.x, dy = shadow.offset.y;
    cairo_user_to_device_distance(cr, &dx, &dy);
    Path inPixels = shadow.caster->transformed(detail::fromCairo(m).then(AffineTransform::translation(dx, dy)));
    auto placed = ShadowCache::shared().shadow(inPixels, shadow.color, shadow.radius / 2 * pixelsPerPoint());
    if (placed && shadow.covered && placed->covered.width > 0 && placed->covered.height > 0) {
        // Under the caster where the content lies, without the offset: the
        // whole pixels wholly inside it are covered opaquely.
        const PixelRect& c = placed->covered;
        const int x0 = int(std::ceil(c.x - dx)), y0 = int(std::ceil(c.y - dy));
        const int x1 = int(std::floor(c.x + c.width - dx)), y1 = int(std::floor(c.y + c.height - dy));
        if (x1 > x0 && y1 > y0) placed->hidden = {x0, y0, x1 - x0, y1 - y0};
    }
    return placed;
}

// Under the group's content (destination-over), the cached shadow of the
// caster, moved by the offset, which turns with the canvas as the drawing
// does. False when the cache keeps no such shadow (the alpha casts it then).
bool Canvas::Impl::castShadow(Image& group, const Shadow& shadow) {
    auto placed = placedShadow(shadow);
    if (!placed) return false;
    // The group keeps its device offset, so plain coordinates on it are the
    // device pixels the caster was placed in.
    cairo_t* g = cairo_create(group.cairoSurface());
    cairo_set_operator(g, CAIRO_OPERATOR_DEST_OVER);
    placed->paint(g);
    cairo_destroy(g);
    return true;
}

void Canvas::Impl::applyEffects(cairo_pattern_t* content, const LayerEffects& fx) {
    bool needsPixels = fx.blurRadius > 0 || fx.brightness != 0 || fx.saturation != 1 || fx.shadow;
    if (!needsPixels) return;
    Image pixels = groupImage(content);
    if (pixels.isEmpty()) return;
    double k = pixelsPerPoint();
    double ox = 0, oy = 0;  // the group surface's origin in device space
    cairo_surface_get_device_offset(pixels.cairoSurface(), &ox, &oy);
    ox = -ox;
    oy = -oy;

    if (fx.brightness != 0 || fx.saturation != 1) adjustColors(pixels, fx.brightness, fx.saturation);

    if (fx.blurRadius > 0) {
        double sigma = fx.blurRadius / 2 * k;
        if (fx.blurEdges == EdgeMode::clamp && fx.bounds) {
            double x0 = fx.bounds->minX(), y0 = fx.bounds->minY(), x1 = fx.bounds->maxX(), y1 = fx.bounds->maxY();
            cairo_user_to_device(cr, &x0, &y0);
            cairo_user_to_device(cr, &x1, &y1);
            PixelRect r{int(std::lround(std::min(x0, x1) - ox)), int(std::lround(std::min(y0, y1) - oy)), 0, 0};
            r.width = int(std::lround(std::max(x0, x1) - ox)) - r.x;
            r.height = int(std::lround(std::max(y0, y1) - oy)) - r.y;
            blur(pixels, sigma, EdgeMode::clamp, r);
            // Clamped blurs stay inside their bounds.
            cairo_t* g = cairo_create(pixels.cairoSurface());
            cairo_identity_matrix(g);
            cairo_surface_set_device_offset(pixels.cairoSurface(), 0, 0);
            cairo_set_operator(g, CAIRO_OPERATOR_CLEAR);
            cairo_set_fill_rule(g, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(g, 0, 0, pixels.pixelWidth(), pixels.pixelHeight());
            cairo_rectangle(g, r.x, r.y, r.width, r.height);
            cairo_fill(g);
            cairo_destroy(g);
            cairo_surface_set_device_offset(pixels.cairoSurface(), -ox, -oy);
        } else if (auto content = alphaBounds(pixels)) {
            // Only where the content is, and as far as the blur reaches.
            int reach = int(std::ceil(3 * sigma));
            blur(pixels, sigma, EdgeMode::transparent,
                 PixelRect{content->x - reach, content->y - reach, content->width + 2 * reach,
                           content->height + 2 * reach});
        }
    }

    if (fx.shadow && fx.shadow->caster && fx.shadow->color.alpha > 0 && castShadow(pixels, *fx.shadow)) return;
    std::optional<PixelRect> shape = fx.shadow && fx.shadow->color.alpha > 0 ? alphaBounds(pixels) : std::nullopt;
    if (shape) {
        double sigma = fx.shadow->radius / 2 * k;
        int reach = int(std::ceil(3 * sigma)) + 1;
        PixelRect region{shape->x - reach, shape->y - reach, shape->width + 2 * reach, shape->height + 2 * reach};
        ReducedImage shade = ShadowCache::shared().shadowFromAlpha(pixels, *shape, fx.shadow->color, sigma, region);
        int factor = shade.factor;
        cairo_surface_t* surface = pixels.cairoSurface();
        cairo_surface_set_device_offset(surface, 0, 0);  // plain pixel coordinates for a moment

        // Under the content (destination-over), moved by the offset, which
        // turns with the canvas as the drawing does.
        double dx = fx.shadow->offset.x, dy = fx.shadow->offset.y;
        cairo_user_to_device_distance(cr, &dx, &dy);
        cairo_t* g = cairo_create(surface);
        cairo_set_operator(g, CAIRO_OPERATOR_DEST_OVER);
        cairo_translate(g, region.x + dx, region.y + dy);
        cairo_scale(g, factor, factor);
        cairo_set_source_surface(g, shade.image.cairoSurface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(g), CAIRO_FILTER_BILINEAR);
        cairo_paint(g);
        cairo_destroy(g);
        cairo_surface_set_device_offset(surface, -ox, -oy);
    }
}

Canvas::Canvas(Image& target) : impl_(std::make_unique<Impl>(target)) {}
Canvas::~Canvas() = default;

double Canvas::scale() const { return impl_->target.scale(); }
Size Canvas::size() const { return impl_->target.size(); }
Image& Canvas::target() { return impl_->target; }
cairo_t* Canvas::native() { return impl_->cr; }

void Canvas::save() { cairo_save(impl_->cr); }
void Canvas::restore() { cairo_restore(impl_->cr); }
void Canvas::translate(double dx, double dy) { cairo_translate(impl_->cr, dx, dy); }
void Canvas::scaleBy(double sx, double sy) {
    // A zero scale would make the matrix singular, which cairo treats as an
    // error that ends all further drawing; a tiny one draws nothing visible.
    constexpr double tiny = 1e-9;
    cairo_scale(impl_->cr, std::abs(sx) < tiny ? std::copysign(tiny, sx) : sx,
                std::abs(sy) < tiny ? std::copysign(tiny, sy) : sy);
}
void Canvas::rotate(double radians) { cairo_rotate(impl_->cr, radians); }

void Canvas::concat(const AffineTransform& t) {
    if (t.a * t.d - t.b * t.c == 0) {
        scaleBy(0, 0);
        return;
    }
    cairo_matrix_t m = detail::toCairo(t);
    cairo_transform(impl_->cr, &m);
}

AffineTransform Canvas::transform() const {
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    double s = impl_->target.scale();
    AffineTransform t = detail::fromCairo(m);
    return t.then(AffineTransform::scaling(1 / s, 1 / s));
}

AffineTransform Canvas::deviceTransform() const {
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    return detail::fromCairo(m);
}

void Canvas::setDeviceTransform(const AffineTransform& t) {
    cairo_matrix_t m = detail::toCairo(t);
    cairo_set_matrix(impl_->cr, &m);
}

void Canvas::clip(const Path& path, FillRule rule, bool antialiased) {
    cairo_t* cr = impl_->cr;
    cairo_new_path(cr);
    detail::appendPath(cr, path);
    cairo_set_fill_rule(cr, detail::toCairo(rule));
    cairo_set_antialias(cr, antialiased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_clip(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void Canvas::clip(const Rect& rect, bool antialiased) { clip(Path::rect(rect), FillRule::nonZero, antialiased); }

Rect Canvas::clipBounds() const {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(impl_->cr, &x0, &y0, &x1, &y1);
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

namespace {

// Where a radial gradient ending in a clear colour can show: beyond its end
// circle it pads with that colour, and drawing clear over anything leaves it
// as it was. Gradients are costly per pixel, and a glow's circle is often
// much smaller than the shape it fills.
std::optional<Rect> radialReach(const Paint& paint) {
    const auto* r = std::get_if<RadialGradient>(&paint);
    if (!r || r->gradient.stops.empty() || !(r->endRadius >= std::max(0.0, r->startRadius))) return std::nullopt;
    // Padding takes the stop added last at the greatest location.
    const Gradient::Stop* last = &r->gradient.stops.front();
    for (const auto& s : r->gradient.stops)
        if (std::clamp(s.location, 0.0, 1.0) >= std::clamp(last->location, 0.0, 1.0)) last = &s;
    if (last->color.alpha > 0) return std::nullopt;
    return Rect::make(r->center.x - r->endRadius, r->center.y - r->endRadius, 2 * r->endRadius, 2 * r->endRadius);
}

// Sets a radial gradient over a large area as the source, evaluated at
// half the pixels across and down and scaled up bilinearly: its colours
// change too gently between neighbouring pixels for the difference to show,
// and its per-pixel solve is the costliest paint there is. The path to fill
// is already set. False (nothing set) for a small area.
bool setReducedRadialSource(cairo_t* cr, const Paint& paint) {
    double x1, y1, x2, y2, cx1, cy1, cx2, cy2;
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    x1 = std::max(x1, cx1), y1 = std::max(y1, cy1), x2 = std::min(x2, cx2), y2 = std::min(y2, cy2);
    if (!(x2 > x1 && y2 > y1)) return false;
    // The device pixels they cover.
    double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        left = std::min(left, xs[i]), right = std::max(right, xs[i]);
        top = std::min(top, ys[i]), bottom = std::max(bottom, ys[i]);
    }
    constexpr double smallest = 256.0 * 256.0;
    if (!((right - left) * (bottom - top) >= smallest) || (right - left) * (bottom - top) > 1e8) return false;
    // With a pixel to spare on each side, so the filter reads the gradient
    // itself at the edges; on even device pixels, so every pixel is made
    // from the same samples whatever part of it a repaint draws.
    const auto even = [](double v) { return 2 * int(std::floor(v / 2)); };
    const int ox = even(std::floor(left) - 2), oy = even(std::floor(top) - 2);
    const int w = (int(std::ceil(right)) + 2 - ox + 1) / 2, h = (int(std::ceil(bottom)) + 2 - oy + 1) / 2;
    cairo_surface_t* reduced = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(reduced) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(reduced);
        return false;
    }
    // User space to the reduced pixels: to the device's, then halved.
    cairo_matrix_t toReduced, shift, half;
    cairo_get_matrix(cr, &toReduced);
    cairo_matrix_init_translate(&shift, -ox, -oy);
    cairo_matrix_init_scale(&half, 0.5, 0.5);
    cairo_matrix_multiply(&toReduced, &toReduced, &shift);
    cairo_matrix_multiply(&toReduced, &toReduced, &half);
    cairo_t* g = cairo_create(reduced);
    cairo_set_matrix(g, &toReduced);
    setSource(g, paint);
    cairo_paint(g);
    cairo_destroy(g);
    cairo_pattern_t* source = cairo_pattern_create_for_surface(reduced);
    cairo_pattern_set_matrix(source, &toReduced);
    cairo_pattern_set_filter(source, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, source);
    cairo_pattern_destroy(source);
    cairo_surface_destroy(reduced);
    return true;
}

}  // namespace

void Canvas::fill(const Path& path, const Paint& paint, FillRule rule, bool antialiased) {
    cairo_t* cr = impl_->cr;
    const bool radial = std::holds_alternative<RadialGradient>(paint);
    if (radial) cairo_save(cr);
    if (auto reach = radialReach(paint); reach && cairo_get_operator(cr) == CAIRO_OPERATOR_OVER) {
        // Grown by two pixels: a pixel the cut covers in part lies wholly
        // beyond the circle, where the gradient is clear.
        double grow = 2 / std::max(impl_->pixelsPerPoint(), 1e-9);
        Rect area = reach->insetBy(-grow, -grow);
        cairo_rectangle(cr, area.minX(), area.minY(), area.width, area.height);
        cairo_clip(cr);
    }
    cairo_new_path(cr);
    detail::appendPath(cr, path);
    cairo_set_fill_rule(cr, detail::toCairo(rule));
    if (!radial || !setReducedRadialSource(cr, paint)) setSource(cr, paint);
    cairo_set_antialias(cr, antialiased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_fill(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    if (radial) cairo_restore(cr);
}

void Canvas::fill(const Rect& rect, const Paint& paint) { fill(Path::rect(rect), paint); }

void Canvas::stroke(const Path& path, const Paint& paint, const StrokeStyle& style, bool antialiased) {
    if (!(style.lineWidth > 0)) return;
    cairo_t* cr = impl_->cr;
    cairo_new_path(cr);
    detail::appendPath(cr, path);
    setSource(cr, paint);
    applyStrokeStyle(cr, style);
    cairo_set_antialias(cr, antialiased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_stroke(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void Canvas::strokeInside(const Path& path, const Paint& paint, const StrokeStyle& style) {
    if (!(style.lineWidth > 0)) return;
    // Twice as wide, clipped to the inside: the outer half never shows.
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_new_path(cr);
    detail::appendPath(cr, path);
    cairo_clip(cr);
    detail::appendPath(cr, path);
    setSource(cr, paint);
    applyStrokeStyle(cr, style, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Canvas::clear(const Color& color) {
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    detail::setSourceColor(cr, color);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Canvas::beginLayer(const LayerEffects& effects) {
    cairo_t* cr = impl_->cr;
    // A blur or shadow reaches into the clip from content beyond it (an
    // inset shadow is a blurred ring around its shape, clipped to the
    // shape): the group holds the clip's area grown by that reach, and the
    // clip itself applies when the group is painted.
    const double reach = layerMargin(effects);
    bool widened = false;
    if (reach > 0 && cairo_get_target(cr) != nullptr) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_save(cr);
        cairo_reset_clip(cr);
        cairo_rectangle(cr, x1 - reach - 1, y1 - reach - 1, x2 - x1 + 2 * reach + 2, y2 - y1 + 2 * reach + 2);
        cairo_clip(cr);
        widened = true;
    }
    bool limited = effects.bounds.has_value();
    if (limited) {
        // The group needs no pixels beyond what its effects can reach.
        double margin = layerMargin(effects);
        Rect area = effects.bounds->standardized().insetBy(-margin - 1, -margin - 1);
        cairo_save(cr);
        cairo_rectangle(cr, area.minX(), area.minY(), area.width, area.height);
        cairo_clip(cr);
    }
    cairo_push_group(cr);
    impl_->layers.push_back({effects, nullptr, false, limited, widened});
}

void Canvas::beginMask() {
    if (impl_->layers.empty() || impl_->layers.back().masking) return;
    Impl::Layer& layer = impl_->layers.back();
    layer.content = cairo_pop_group(impl_->cr);
    layer.masking = true;
    cairo_push_group(impl_->cr);
}

void Canvas::endLayer() {
    if (impl_->layers.empty()) return;
    Impl::Layer layer = impl_->layers.back();
    impl_->layers.pop_back();
    cairo_t* cr = impl_->cr;
    cairo_pattern_t* mask = nullptr;
    cairo_pattern_t* content = nullptr;
    if (layer.masking) {
        mask = cairo_pop_group(cr);
        content = layer.content;
    } else {
        content = cairo_pop_group(cr);
    }
    // Painted within the clip the layer began under.
    if (layer.limited) cairo_restore(cr);
    if (layer.widened) cairo_restore(cr);
    impl_->applyEffects(content, layer.effects);
    double opacity = std::clamp(layer.effects.opacity, 0.0, 1.0);
    cairo_save(cr);
    cairo_set_operator(cr, toCairo(layer.effects.blendMode));
    if (mask && opacity >= 1 && layer.effects.blendMode == BlendMode::normal) {
        // Masked straight onto the target: the same pixels as masking into
        // a group of its own and painting that over (source over with a
        // mask multiplies the source by it first, as into clear pixels),
        // without a third picture the size of the layer.
        cairo_set_source(cr, content);
        cairo_mask(cr, mask);
        cairo_restore(cr);
        cairo_pattern_destroy(mask);
        cairo_pattern_destroy(content);
        return;
    }
    if (mask) {
        cairo_push_group(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, mask);
        cairo_pop_group_to_source(cr);
    } else {
        cairo_set_source(cr, content);
    }
    if (opacity < 1) {
        cairo_paint_with_alpha(cr, opacity);
    } else {
        cairo_paint(cr);
    }
    cairo_restore(cr);
    if (mask) cairo_pattern_destroy(mask);
    cairo_pattern_destroy(content);
}

int Canvas::layerDepth() const { return int(impl_->layers.size()); }

bool Canvas::drawShadow(const Shadow& shadow, std::optional<Rect> bounds) {
    if (!shadow.caster) return false;
    if (!(shadow.color.alpha > 0)) return true;  // casts nothing
    auto placed = impl_->placedShadow(shadow);
    if (!placed) return false;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    if (bounds) {
        // Where a layer's group would have ended.
        double margin = layerMargin({.shadow = shadow});
        Rect area = bounds->standardized().insetBy(-margin - 1, -margin - 1);
        cairo_rectangle(cr, area.minX(), area.minY(), area.width, area.height);
        cairo_clip(cr);
    }
    // Device space: the cache placed the shadow on the target's pixels.
    placed->paint(cr);
    cairo_restore(cr);
    return true;
}

void Canvas::drawImage(const Image& image, const Rect& destination, Interpolation interpolation,
                       std::optional<Rect> source, double opacity) {
    if (image.isEmpty() || destination.isEmpty()) return;
    Rect src = source.value_or(Rect::make(0, 0, image.pixelWidth(), image.pixelHeight())).standardized();
    if (src.isEmpty()) return;
    Rect dst = destination.standardized();
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_rectangle(cr, dst.minX(), dst.minY(), dst.width, dst.height);
    cairo_clip(cr);
    cairo_translate(cr, dst.minX(), dst.minY());
    cairo_scale(cr, dst.width / src.width, dst.height / src.height);
    cairo_set_source_surface(cr, image.cairoSurface(), -src.minX(), -src.minY());
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    switch (interpolation) {
        case Interpolation::none: filter = CAIRO_FILTER_NEAREST; break;
        case Interpolation::low: filter = CAIRO_FILTER_FAST; break;
        case Interpolation::medium: filter = CAIRO_FILTER_GOOD; break;
        case Interpolation::high: filter = CAIRO_FILTER_BEST; break;
    }
    if (filter == CAIRO_FILTER_BEST) {
        // Drawn at its own size (moved by a fraction of a pixel), the
        // sharpest filter weighs sixteen pixels for each where the bilinear
        // one weighs four, to the same eye.
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        constexpr double tiny = 1e-9;
        // The current matrix takes the image's pixels to the target's.
        if (std::abs(m.xy) < tiny && std::abs(m.yx) < tiny && std::abs(std::abs(m.xx) - 1) < tiny &&
            std::abs(std::abs(m.yy) - 1) < tiny)
            filter = CAIRO_FILTER_GOOD;
    }
    cairo_pattern_set_filter(pattern, filter);
    cairo_paint_with_alpha(cr, std::clamp(opacity, 0.0, 1.0));
    cairo_restore(cr);
}

void Canvas::drawText(const TextLayout& layout, Point origin, std::optional<Color> color) {
    layout.draw(*this, origin, color);
}

namespace {
// `part` within the image's pixels.
Canvas::PixelPart withinImage(const Image& image, Canvas::PixelPart part) {
    const int left = std::max(part.x, 0), top = std::max(part.y, 0);
    const int right = std::min(part.x + part.width, image.pixelWidth());
    const int bottom = std::min(part.y + part.height, image.pixelHeight());
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}
}  // namespace

void Canvas::drawPixels(const Image& image, int x, int y) {
    if (image.isEmpty()) return;
    drawPixels(image, x, y, {0, 0, image.pixelWidth(), image.pixelHeight()});
}

void Canvas::drawPixels(const Image& image, int x, int y, PixelPart part) {
    if (image.isEmpty()) return;
    part = withinImage(image, part);
    if (part.width <= 0 || part.height <= 0) return;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    // Device space: a layer's group surface keeps the target's pixel grid.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, image.cairoSurface(), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, x + part.x, y + part.y, part.width, part.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

std::optional<Canvas::PixelPart> Canvas::wholePixelClip() const {
    if (!impl_->layers.empty()) return std::nullopt;
    cairo_t* cr = impl_->cr;
    if (cairo_get_group_target(cr) != impl_->target.cairoSurface()) return std::nullopt;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    const bool one = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
    const cairo_rectangle_t clip = one ? list->rectangles[0] : cairo_rectangle_t{};
    cairo_rectangle_list_destroy(list);
    if (!one || clip.x != std::floor(clip.x) || clip.y != std::floor(clip.y) || clip.width != std::floor(clip.width) ||
        clip.height != std::floor(clip.height))
        return std::nullopt;
    return PixelPart{static_cast<int>(clip.x), static_cast<int>(clip.y), static_cast<int>(clip.width),
                     static_cast<int>(clip.height)};
}

bool Canvas::blendPixels(const Image& image, int x, int y, PixelPart part, int bands, const InParallel& inParallel) {
    if (image.isEmpty()) return false;
    // The clip, in the target's pixels: one rectangle of whole pixels, or
    // none of this.
    const auto clip = wholePixelClip();
    if (!clip) return false;
    cairo_surface_t* target = impl_->target.cairoSurface();
    // What of the part lands inside the clip and the target.
    part = withinImage(image, part);
    const int targetWidth = impl_->target.pixelWidth(), targetHeight = impl_->target.pixelHeight();
    const int left = std::max({x + part.x, clip->x, 0});
    const int right = std::min({x + part.x + part.width, clip->x + clip->width, targetWidth});
    const int top = std::max({y + part.y, clip->y, 0});
    const int bottom = std::min({y + part.y + part.height, clip->y + clip->height, targetHeight});
    if (right <= left || bottom <= top) return true;
    // Pending drawing reaches the pixels before they are read here; what is
    // written here is read by the drawing after.
    cairo_surface_flush(target);
    cairo_surface_flush(image.cairoSurface());
    auto* destination = reinterpret_cast<std::uint32_t*>(impl_->target.data());
    const auto* source = reinterpret_cast<const std::uint32_t*>(image.data());
    const int destinationStride = impl_->target.stride(), sourceStride = image.stride();
    // Each band with pixman images of its own around the shared pixels: one
    // pixman image is not used by two threads.
    const auto band = [&](int from, int to) {
        pixman_image_t* d = pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, targetWidth, targetHeight,
                                                              destination, destinationStride);
        pixman_image_t* s = pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, image.pixelWidth(),
                                                              image.pixelHeight(), const_cast<std::uint32_t*>(source),
                                                              sourceStride);
        if (d && s)
            pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, left - x, from - y, 0, 0, left, from, right - left,
                                     to - from);
        if (s) pixman_image_unref(s);
        if (d) pixman_image_unref(d);
    };
    const int rows = bottom - top;
    const int count = std::clamp(bands, 1, std::max(1, rows / 64));
    const auto rowOf = [&](std::size_t i) { return top + rows * static_cast<int>(i) / count; };
    if (count == 1 || !inParallel)
        band(top, bottom);
    else
        inParallel(static_cast<std::size_t>(count), [&](std::size_t i) { band(rowOf(i), rowOf(i + 1)); });
    cairo_surface_mark_dirty_rectangle(target, left, top, right - left, bottom - top);
    return true;
}

PixelCover::PixelCover(Canvas& canvas, const Path& path, FillRule rule) : rule_(rule) {
    cairo_t* cr = canvas.native();
    cairo_save(cr);
    cairo_new_path(cr);
    detail::appendPath(cr, path);
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    cairo_restore(cr);
    if (flat->status == CAIRO_STATUS_SUCCESS) {
        // Flattened paths hold only moves, lines and closes, in user space.
        double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        Point start, last;
        bool open = false;
        const auto edge = [&](Point from, Point to) {
            edges_.push_back({from, to, std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                              std::max(from.y, to.y)});
        };
        auto close = [&] {
            if (open && (last.x != start.x || last.y != start.y)) edge(last, start);
            open = false;
        };
        for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
            const cairo_path_data_t& d = flat->data[i];
            if (d.header.type == CAIRO_PATH_CLOSE_PATH) {
                close();
                last = start;
                continue;
            }
            double x = flat->data[i + 1].point.x, y = flat->data[i + 1].point.y;
            cairo_user_to_device(cr, &x, &y);
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            if (d.header.type == CAIRO_PATH_MOVE_TO) {
                close();
                start = last = {x, y};
                open = true;
            } else {
                edge(last, {x, y});
                last = {x, y};
                open = true;
            }
        }
        close();
        if (left <= right && top <= bottom) bounds_ = Rect::make(left, top, right - left, bottom - top);
    }
    cairo_path_destroy(flat);
}

namespace {

// Whether the segment comes within `area` (closed), by clipping it to the
// rectangle's slabs.
bool meets(Point a, Point b, const Rect& area) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - area.minX(), area.maxX() - a.x, a.y - area.minY(), area.maxY() - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

bool PixelCover::covers(const Canvas& canvas, const Rect& area) const {
    if (edges_.empty() || area.isEmpty()) return false;
    const AffineTransform m = canvas.deviceTransform();
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (Point p : {Point{area.minX(), area.minY()}, Point{area.maxX(), area.minY()}, Point{area.minX(), area.maxY()},
                    Point{area.maxX(), area.maxY()}}) {
        const double x = m.a * p.x + m.c * p.y + m.tx, y = m.b * p.x + m.d * p.y + m.ty;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // Whole pixels, with a little to spare for the clip's fixed-point
    // vertices and the fill's antialiased edge.
    constexpr double spare = 1.0 / 16;
    const Rect pixels =
        Rect::make(std::floor(left) - spare, std::floor(top) - spare, std::ceil(right) - std::floor(left) + 2 * spare,
                   std::ceil(bottom) - std::floor(top) + 2 * spare);
    if (!(pixels.minX() > bounds_.minX() && pixels.maxX() < bounds_.maxX() && pixels.minY() > bounds_.minY() &&
          pixels.maxY() < bounds_.maxY()))
        return false;
    const double pixelsLeft = pixels.minX(), pixelsTop = pixels.minY();
    const double pixelsRight = pixels.maxX(), pixelsBottom = pixels.maxY();
    for (const Segment& e : edges_) {
        // An edge whose box misses the pixels misses them (the box test is
        // closed, like `meets`); most of a clip's edges lie far away.
        if (e.right < pixelsLeft || e.left > pixelsRight || e.bottom < pixelsTop || e.top > pixelsBottom) continue;
        if (meets(e.from, e.to, pixels)) return false;
    }
    // No edge meets the pixels: they lie wholly inside or wholly outside.
    // The winding number of one corner tells which.
    const Point c{pixels.minX(), pixels.minY()};
    int winding = 0;
    for (const Segment& e : edges_) {
        const bool up = e.from.y <= c.y && e.to.y > c.y, down = e.to.y <= c.y && e.from.y > c.y;
        if (!up && !down) continue;
        const double x = e.from.x + (c.y - e.from.y) / (e.to.y - e.from.y) * (e.to.x - e.from.x);
        if (x > c.x) winding += up ? 1 : -1;
    }
    return rule_ == FillRule::evenOdd ? (winding % 2 != 0) : winding != 0;
}

Image render(Size size, double scale, const std::function<void(Canvas&)>& draw) {
    Image image = Image::create(size, scale);
    if (image.isEmpty()) return image;
    Canvas canvas(image);
    draw(canvas);
    return image;
}

}  // namespace tarnhollow::platform::graphics
