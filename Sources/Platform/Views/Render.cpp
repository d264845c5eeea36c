#include "Platform/Views/Render.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Graphics/Symbols.h"
#include "Platform/Views/Controls.h"
#include "Platform/Views/KeptPictures.h"

namespace tarnhollow::platform::views {

namespace g = graphics;

namespace {

g::Gradient toGradient(const std::vector<GradientStop>& stops) {
    g::Gradient out;
    for (const auto& s : stops) out.stops.push_back({s.color, s.location});
    return out;
}

g::Paint toPaint(const Paint& p, const Rect& frame) {
    if (auto* c = std::get_if<Color>(&p)) return *c;
    if (auto* l = std::get_if<LinearGradient>(&p))
        return g::LinearGradient::in(frame, toGradient(l->stops), l->start, l->end);
    if (auto* r = std::get_if<RadialGradient>(&p))
        return g::RadialGradient{toGradient(r->stops), r->center.in(frame), r->startRadius, r->endRadius};
    if (auto* e = std::get_if<EllipticalGradient>(&p))
        return g::EllipticalGradient{toGradient(e->stops), frame, e->center, e->startFraction / 2, e->endFraction / 2};
    return g::Color::black();
}

g::Path toPath(const PathData& data) {
    g::Path path;
    std::size_t i = 0;
    for (auto v : data.verbs) {
        switch (v) {
            case PathData::Verb::move: path.moveTo(data.points[i++]); break;
            case PathData::Verb::line: path.lineTo(data.points[i++]); break;
            case PathData::Verb::quad:
                path.quadTo(data.points[i], data.points[i + 1]);
                i += 2;
                break;
            case PathData::Verb::cubic:
                path.cubicTo(data.points[i], data.points[i + 1], data.points[i + 2]);
                i += 3;
                break;
            case PathData::Verb::close: path.closeSubpath(); break;
        }
    }
    return path;
}

// Whether the path has a curve in it.
bool curved(const PathData& path) {
    return std::any_of(path.verbs.begin(), path.verbs.end(),
                       [](PathData::Verb v) { return v == PathData::Verb::quad || v == PathData::Verb::cubic; });
}

g::StrokeStyle toStroke(const StrokeStyle& s) {
    g::StrokeStyle out;
    out.lineWidth = s.lineWidth;
    out.cap = static_cast<g::LineCap>(s.lineCap);
    out.join = static_cast<g::LineJoin>(s.lineJoin);
    out.miterLimit = s.miterLimit;
    out.dash = s.dash;
    out.dashPhase = s.dashPhase;
    return out;
}

g::FillRule toRule(FillRule r) { return r == FillRule::evenOdd ? g::FillRule::evenOdd : g::FillRule::nonZero; }

// The clips of the layers that do nothing but clip (antialiased, unmoved),
// left to the drawings they hold: each drawing is clipped only by those that
// do not cover its pixels wholly, and gives the same pixels as under them
// all. A path clip costs a small fill more than all else it does (cairo
// cuts the fill's outline with the clip's), and most drawings lie wholly
// inside the rounded shapes that clip them: cards, a track's capsule.
class LaterClips {
public:
    void push(g::Canvas& canvas, const PathData& path) { clips_.push_back(clipFor(canvas, path)); }
    void pop() { clips_.pop_back(); }
    // Whether every clip left covers `area` (in points under the canvas's
    // transform of the moment) wholly.
    bool cover(const g::Canvas& canvas, const Rect& area) const {
        for (std::size_t i = applied_; i < clips_.size(); ++i)
            if (!clips_[i]->cover.covers(canvas, {area.x, area.y, area.width, area.height})) return false;
        return true;
    }
    // Applies, within a save, the clips left that do not cover `area` (in
    // points under the canvas's transform of the moment); false, doing
    // nothing, when all of them cover it.
    bool applyFor(g::Canvas& canvas, const Rect& area) const {
        bool saved = false;
        for (std::size_t i = applied_; i < clips_.size(); ++i) {
            if (clips_[i]->cover.covers(canvas, {area.x, area.y, area.width, area.height})) continue;
            if (!saved) canvas.save();
            saved = true;
            clips_[i]->apply(canvas);
        }
        return saved;
    }
    // Applies, within a save, every clip left, for drawing that is not told
    // apart (a layer with effects, one that moves its content); false when
    // none was left. `release` undoes it after the matching restore.
    std::optional<std::size_t> applyAll(g::Canvas& canvas) {
        if (applied_ == clips_.size()) return std::nullopt;
        canvas.save();
        for (std::size_t i = applied_; i < clips_.size(); ++i) clips_[i]->apply(canvas);
        return std::exchange(applied_, clips_.size());
    }
    void release(std::size_t applied) { applied_ = applied; }
    bool left() const { return applied_ < clips_.size(); }

private:
    struct Clip {
        g::Path path;
        g::AffineTransform transform;  // the canvas's, for the path
        g::PixelCover cover;
        Clip(g::Canvas& canvas, g::Path clip)
            : path(std::move(clip)), transform(canvas.deviceTransform()), cover(canvas, path) {}
        void apply(g::Canvas& canvas) const {
            const g::AffineTransform now = canvas.deviceTransform();
            canvas.setDeviceTransform(transform);
            canvas.clip(path);
            canvas.setDeviceTransform(now);
        }
    };
    // A clip met again (a pane's, a track's, frame after frame) is made
    // once: its outline in the target's pixels, and what that covers, depend
    // only on its path and the canvas's transform. Each thread keeps the
    // few it met last.
    static std::shared_ptr<const Clip> clipFor(g::Canvas& canvas, const PathData& path) {
        struct Recent {
            PathData path;
            g::AffineTransform transform;
            std::shared_ptr<const Clip> clip;
        };
        constexpr std::size_t kept = 16;
        thread_local std::vector<Recent> recent;
        const g::AffineTransform transform = canvas.deviceTransform();
        for (std::size_t i = 0; i < recent.size(); ++i) {
            if (recent[i].transform != transform || recent[i].path != path) continue;
            std::rotate(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(i),
                        recent.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return recent.front().clip;
        }
        auto clip = std::make_shared<const Clip>(canvas, toPath(path));
        if (recent.size() == kept) recent.pop_back();
        recent.insert(recent.begin(), Recent{path, transform, clip});
        return clip;
    }
    std::vector<std::shared_ptr<const Clip>> clips_;
    std::size_t applied_ = 0;  // how many, from the outermost, the canvas holds
};

class CanvasAdapter final : public CanvasContext {
public:
    CanvasAdapter(g::Canvas& c, const LaterClips* later) : c_(c), later_(later) {}
    void fill(const PathData& path, const Paint& paint, FillRule rule) override {
        const bool saved = later_ && later_->applyFor(c_, curved(path) ? path.bounds() : Rect{});
        c_.fill(toPath(path), toPaint(paint, path.bounds()), toRule(rule));
        if (saved) c_.restore();
    }
    void stroke(const PathData& path, const Paint& paint, const StrokeStyle& style) override {
        const bool saved = later_ && later_->applyFor(c_, {});
        c_.stroke(toPath(path), toPaint(paint, path.bounds()), toStroke(style));
        if (saved) c_.restore();
    }
    void save() override { c_.save(); }
    void restore() override { c_.restore(); }
    void translate(double x, double y) override { c_.translate(x, y); }
    void rotate(double r) override { c_.rotate(r); }
    void scale(double sx, double sy) override { c_.scaleBy(sx, sy); }
    void clip(const PathData& path) override { c_.clip(toPath(path)); }
    void setOpacity(double) override {}

private:
    g::Canvas& c_;
    const LaterClips* later_;
};

// What a band of a frame drawn in bands of rows side by side draws with in
// place of what one thread alone may use: its own wrap of every picture the
// list draws (a cairo surface's own pixman image counts its users without
// atomics), and the kept layers' pictures, found before the bands start
// (the kept pictures are the main thread's) or waited for where a band
// meets them while they are drawn.
struct BandShare {
    struct Kept {
        PixelArea area;
        g::Image picture;                  // this band's wrap…
        std::function<g::Image()> await;  // …or what waits for it being drawn
    };
    mutable std::unordered_map<const DrawOp*, Kept> kept;  // by the first operation of the layer's content
    std::unordered_map<cairo_surface_t*, g::Image> pictures;
    // This band's own wrap of `picture`.
    const g::Image& own(const g::Image& picture) const {
        const auto it = pictures.find(picture.cairoSurface());
        return it == pictures.end() ? picture : it->second;
    }
};

struct Pushed {
    bool saved = false;
    bool later = false;                   // its clip was left to what it holds
    bool moved = false;                   // it moves what it holds
    std::optional<std::size_t> released;  // the clips left, applied for it
    bool layer = false;
    std::optional<Paint> mask;
    Rect maskRect;
};

}  // namespace

g::TextLayout layoutText(const TextRequest& request, std::optional<double> width) {
    g::AttributedText text;
    for (const auto& run : request.runs) {
        g::TextRun r;
        r.text = run.uppercase ? run.text : run.text;
        if (run.font) {
            g::Font f;
            f.size = run.font->size;
            f.weight = static_cast<g::Weight>(run.font->weight);
            f.design = static_cast<g::FontDesign>(run.font->design);
            f.monospacedDigits = run.font->monospacedDigits;
            r.font = f;
        }
        if (run.color) r.color = *run.color;
        if (run.tracking != 0) r.tracking = run.tracking;
        r.underline = run.underline;
        r.strikethrough = run.strikethrough;
        text.append(std::move(r));
    }
    g::TextStyle style;
    if (!request.runs.empty() && request.runs.front().font) {
        const auto& f = *request.runs.front().font;
        style.font = g::Font::system(f.size, static_cast<g::Weight>(f.weight), static_cast<g::FontDesign>(f.design));
        style.font.monospacedDigits = f.monospacedDigits;
    }
    style.lineSpacing = request.lineSpacing;
    style.lineLimit = request.lineLimit;
    style.alignment = static_cast<g::TextAlignment>(request.alignment);
    style.truncation = static_cast<g::TruncationMode>(request.truncation);
    style.minimumScaleFactor = request.minimumScaleFactor;
    if (!request.runs.empty() && request.runs.front().uppercase) style.textCase = g::TextCase::uppercase;
    return g::TextLayout::make(text, style, width);
}

namespace {

// Everything of a request that the layout depends on, with `width` in place
// of the request's own.
std::size_t hashOf(const TextRequest& r, std::optional<double> width) {
    std::size_t h = std::hash<double>{}(width.value_or(-1)) ^ (std::hash<int>{}(r.lineLimit.value_or(-1)) << 1);
    for (const auto& run : r.runs) {
        h = h * 31 + std::hash<std::string>{}(run.text);
        if (run.font) h = h * 31 + std::hash<double>{}(run.font->size) + static_cast<std::size_t>(run.font->weight);
        h = h * 31 + std::hash<double>{}(run.tracking);
    }
    return h;
}

bool sameLayout(const TextRequest& a, std::optional<double> aWidth, const TextRequest& b,
                std::optional<double> bWidth) {
    return aWidth == bWidth && a.runs == b.runs && a.lineLimit == b.lineLimit && a.lineSpacing == b.lineSpacing &&
           a.alignment == b.alignment && a.truncation == b.truncation && a.minimumScaleFactor == b.minimumScaleFactor;
}

}  // namespace

TextLayoutCache::TextLayoutCache(Options options) : options_(std::move(options)) {
    if (!options_.now) options_.now = [clock = dispatch::UptimeClock()] { return clock.now(); };
}

TextLayoutCache& TextLayoutCache::shared() {
    // Never destroyed: layouts may be asked for during static destruction.
    static auto* cache = new TextLayoutCache();
    return *cache;
}

g::TextLayout TextLayoutCache::layout(const TextRequest& request, std::optional<double> width) {
    std::size_t hash = hashOf(request, width);
    const dispatch::Nanos now = options_.now();
    std::lock_guard guard(mutex_);
    auto [first, last] = index_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        auto entry = it->second;
        if (!sameLayout(entry->request, entry->width, request, width)) continue;
        ++hits_;
        entry->used = now;
        lru_.splice(lru_.begin(), lru_, entry);
        return entry->layout;
    }
    ++layouts_;
    auto made = layoutText(request, width);
    lru_.push_front(Entry{hash, request, width, made, now});
    index_.emplace(hash, lru_.begin());
    while (lru_.size() > options_.limit) dropLeastRecentlyUsed();
    const dispatch::Nanos unused = dispatch::secondsToNanos(options_.unusedFor);
    while (lru_.size() > options_.kept && now - lru_.back().used > unused) dropLeastRecentlyUsed();
    return made;
}

void TextLayoutCache::dropLeastRecentlyUsed() {
    auto& oldest = lru_.back();
    auto [from, to] = index_.equal_range(oldest.hash);
    for (auto it = from; it != to; ++it) {
        if (&*it->second == &oldest) {
            index_.erase(it);
            break;
        }
    }
    lru_.pop_back();
}

TextLayoutCache::Stats TextLayoutCache::stats() const {
    std::lock_guard guard(mutex_);
    return {layouts_, hits_, lru_.size()};
}

void TextLayoutCache::clear() {
    std::lock_guard guard(mutex_);
    index_.clear();
    lru_.clear();
}

TextMetrics GraphicsTextMeasurer::measure(const TextRequest& request) {
    auto key = hashOf(request, request.width);
    auto& bucket = cache_[key];
    for (const auto& [r, m] : bucket)
        if (r == request) return m;
    auto layout = TextLayoutCache::shared().layout(request, request.width);
    TextMetrics m;
    m.size = {layout.size().width, layout.size().height};
    m.firstBaseline = layout.firstBaseline();
    m.lastBaseline = layout.lastBaseline();
    m.lines = layout.lineCount();
    m.scale = layout.appliedScale();
    // Layout asks the same few questions many times; forget all now and
    // then so the cache stays small.
    if (++entries_ > 4096) {
        cache_.clear();
        entries_ = 1;
        cache_[key].emplace_back(request, m);
        return m;
    }
    bucket.emplace_back(request, m);
    return m;
}

std::optional<double> drawnWrapWidth(const TextRequest& request, double rectWidth) {
    if (!request.width) return std::nullopt;
    double slack = 0.5;
    for (const auto& run : request.runs) slack = std::max(slack, std::abs(run.tracking) + 0.5);
    return rectWidth + slack;
}

const g::TextLayout& GraphicsTextMeasurer::drawnLayout(const TextRequest& request) {
    if (!lastDrawn_ || !(lastDrawn_->first == request)) {
        auto unlimited = request;
        unlimited.lineLimit.reset();
        unlimited.minimumScaleFactor = 1;
        auto layout = layoutText(unlimited, request.width ? drawnWrapWidth(request, *request.width) : std::nullopt);
        lastDrawn_.emplace(request, std::move(layout));
    }
    return lastDrawn_->second;
}

std::vector<TextLineMetrics> GraphicsTextMeasurer::lines(const TextRequest& request) {
    return drawnLayout(request).lines();
}

TextHit GraphicsTextMeasurer::hitTest(const TextRequest& request, Point point) {
    return drawnLayout(request).hitTest(point);
}

Rect GraphicsTextMeasurer::caretRect(const TextRequest& request, std::size_t index) {
    return drawnLayout(request).caretRect(index);
}

namespace {

// How far a layer's effects reach beyond its bounds (blur and shadow).
double layerReach(const LayerEffects& l) {
    return l.blur * 3 + (l.shadow ? l.shadow->radius * 3 + std::abs(l.shadow->x) + std::abs(l.shadow->y) : 0);
}

// Whether a layer's picture is what drawing its content straight onto the
// canvas gives. Everything a display list draws composites normally
// (source over), and that is associative: a group of such drawing, itself
// composited normally at full opacity, adds nothing but an intermediate
// picture the size of its content. A shadow cast by a known shape does not
// depend on the content either, so it is drawn first, under it.
bool drawnDirectly(const LayerEffects& l) {
    return l.opacity == 1 && l.blur == 0 && l.brightness == 0 && l.saturation == 1 && !l.maskPaint &&
           (!l.shadow || l.shadow->caster);
}

g::Shadow toShadow(const ShadowEffect& s) {
    g::Shadow shadow{s.color, s.radius, {s.x, s.y}};
    if (s.caster) shadow.caster = toPath(*s.caster);
    shadow.covered = s.caster && s.covered;
    return shadow;
}

// Opens a layer: its transform and clip, then its effects when it has any.
Pushed openLayer(g::Canvas& canvas, const DrawOp& op) {
    const auto& l = op.layer;
    Pushed p;
    if (!l.transform.identity() || l.clip) {
        canvas.save();
        p.saved = true;
        if (!l.transform.identity())
            canvas.concat(g::AffineTransform{l.transform.a, l.transform.b, l.transform.c, l.transform.d, l.transform.tx,
                                             l.transform.ty});
        if (l.clip) canvas.clip(toPath(*l.clip), g::FillRule::nonZero, l.clipAntialiased);
    }
    if (drawnDirectly(l) && (!l.shadow || canvas.drawShadow(toShadow(*l.shadow), l.contentBounds))) return p;
    if (!l.trivial()) {
        g::LayerEffects fx;
        fx.opacity = l.opacity;
        fx.blurRadius = l.blur;
        fx.blurEdges = l.blurOpaque ? g::EdgeMode::clamp : g::EdgeMode::transparent;
        if (l.contentBounds)
            fx.bounds = *l.contentBounds;
        else if (l.blurOpaque)
            fx.bounds = op.bounds;
        fx.brightness = l.brightness;
        fx.saturation = l.saturation;
        if (l.shadow) fx.shadow = toShadow(*l.shadow);
        canvas.beginLayer(fx);
        p.layer = true;
        p.mask = l.maskPaint;
        p.maskRect = l.maskRect;
    }
    return p;
}

// Closes a layer: its mask, its effects, then its transform and clip.
void closeLayer(g::Canvas& canvas, Pushed p) {
    if (p.layer) {
        if (p.mask) {
            canvas.beginMask();
            canvas.fill(p.maskRect, toPaint(*p.mask, p.maskRect));
        }
        canvas.endLayer();
    }
    if (p.saved) canvas.restore();
}

void renderText(g::Canvas& canvas, const DrawOp& op) {
    auto layout = TextLayoutCache::shared().layout(op.text, drawnWrapWidth(op.text, op.rect.width));
    canvas.drawText(layout, {op.rect.x, op.rect.y}, op.textColor);
}

void renderImage(g::Canvas& canvas, const DrawOp& op, const BandShare* share) {
    // A deferred picture may be drawn by two threads at once (a worker
    // drawing a kept picture, the walk drawing the list): each draws its
    // own wrap of the shared pixels, not the one cairo surface.
    const g::Image raster = op.deferred ? op.deferred->wrapped() : share ? share->own(op.raster) : op.raster;
    if (raster.isEmpty()) return;
    std::optional<g::Rect> source;
    if (op.source) source = *op.source;
    const auto interpolation = op.quality == ImageQuality::high     ? g::Interpolation::high
                               : op.quality == ImageQuality::smooth ? g::Interpolation::medium
                                                                    : g::Interpolation::low;
    canvas.drawImage(raster, op.rect, interpolation, source);
}

void renderSymbol(g::Canvas& canvas, const DrawOp& op) {
    g::SymbolStyle style;
    style.pointSize = op.symbolFont.size;
    style.weight = static_cast<g::Weight>(op.symbolFont.weight);
    style.color = op.textColor;
    if (op.secondary) style.secondary = *op.secondary;
    g::symbols::draw(canvas, op.image, op.rect, style);
}

// A canvas view's own drawing, in its own coordinates and clipped to it,
// its drawings clipped by the clips left that do not cover them.
void renderCanvas(g::Canvas& canvas, const DrawOp& op, const LaterClips* later) {
    if (!op.canvas) return;
    // Drawing within clips that cover it all is told apart no further.
    const bool told = later && !later->cover(canvas, op.bounds);
    canvas.save();
    canvas.clip(op.rect);
    canvas.translate(op.rect.x, op.rect.y);
    CanvasAdapter adapter(canvas, told ? later : nullptr);
    op.canvas(adapter, {0, 0, op.rect.width, op.rect.height});
    canvas.restore();
}

// Whether a layer does nothing but clip what it holds, antialiased, in place.
bool onlyClips(const LayerEffects& l) {
    return l.clip && l.clipAntialiased && l.trivial() && l.transform.identity() && !l.kept;
}

// Whether a drawing gives the same pixels with and without a clip that
// covers them wholly: only a curved fill's, whose outline cairo cuts by the
// clip's, which leaves it as it is. Anything else (text, a picture, a
// straight-edged fill drawn as boxes) is composited through the clip's
// coverage, which rounds its pixels otherwise.
bool freeOfCover(const DrawOp& op) { return op.kind == DrawOp::Kind::fill && curved(op.path); }

bool onWholePixels(const g::Canvas& canvas);

// A stroke this large or larger (in the target's pixels its bounds cover)
// is worth cutting into strips.
constexpr double stripedStrokePixels = 1 << 16;

// Where a stroke may be cut into strips around the space it passes around
// without touching (a sheet's outline): the strips, in points, that hold
// every pixel it touches within the clip; none when it is drawn whole.
// Cairo blends a stroke over each pixel of a row between its first and
// last, the untouched ones among them; strips leave out the space between.
// Only on whole pixels, within a clip of one rectangle of whole pixels, and
// with paint that is the same along a row (a plain colour, a linear
// gradient that runs straight down or up): cut by whole pixels, such a
// stroke gives every pixel it would drawn whole, as bands do.
std::vector<Rect> strokeStrips(const g::Canvas& canvas, const DrawOp& op) {
    const auto* linear = std::get_if<LinearGradient>(&op.paint);
    if (!std::holds_alternative<Color>(op.paint) && !(linear && linear->start.x == linear->end.x)) return {};
    if (op.path.points.empty() || !onWholePixels(canvas)) return {};
    const double s = canvas.scale();
    const Rect outline = op.path.bounds();
    if (outline.width * outline.height * s * s < stripedStrokePixels) return {};
    const auto clip = canvas.wholePixelClip();
    if (!clip) return {};
    // How far the stroke reaches from its path: half its width, as far as a
    // miter or a square cap carries it, and a point to spare.
    const auto& style = op.stroke;
    const double reach =
        style.lineWidth / 2 * (style.lineJoin == LineJoin::miter ? std::max(style.miterLimit, 1.5) : 1.5) + 1;
    // The inset of the outline's bounds whose inside no segment reaches:
    // each segment (held within its points' bounds) lies clear of it on
    // the side nearest the bounds.
    double inset = reach;
    std::size_t at = 0;
    Point current{}, start{};
    const auto segment = [&](std::initializer_list<Point> points) {
        double x0 = current.x, y0 = current.y, x1 = x0, y1 = y0;
        for (const Point& p : points) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        inset = std::max(inset, reach + std::min({x1 - outline.minX(), outline.maxX() - x0, y1 - outline.minY(),
                                                  outline.maxY() - y0}));
    };
    for (const auto verb : op.path.verbs) {
        switch (verb) {
            case PathData::Verb::move: start = current = op.path.points[at++]; break;
            case PathData::Verb::line:
                segment({op.path.points[at]});
                current = op.path.points[at++];
                break;
            case PathData::Verb::quad:
                segment({op.path.points[at], op.path.points[at + 1]});
                current = op.path.points[at + 1];
                at += 2;
                break;
            case PathData::Verb::cubic:
                segment({op.path.points[at], op.path.points[at + 1], op.path.points[at + 2]});
                current = op.path.points[at + 2];
                at += 3;
                break;
            case PathData::Verb::close:
                segment({start});
                current = start;
                break;
        }
    }
    // In the target's pixels: the space left out, rounded in, and what the
    // stroke may touch, rounded out and within the clip.
    const int innerLeft = static_cast<int>(std::ceil((outline.minX() + inset) * s));
    const int innerRight = static_cast<int>(std::floor((outline.maxX() - inset) * s));
    const int innerTop = static_cast<int>(std::ceil((outline.minY() + inset) * s));
    const int innerBottom = static_cast<int>(std::floor((outline.maxY() - inset) * s));
    const int left = std::max(static_cast<int>(std::floor((outline.minX() - reach) * s)), clip->x);
    const int right = std::min(static_cast<int>(std::ceil((outline.maxX() + reach) * s)), clip->x + clip->width);
    const int top = std::max(static_cast<int>(std::floor((outline.minY() - reach) * s)), clip->y);
    const int bottom = std::min(static_cast<int>(std::ceil((outline.maxY() + reach) * s)), clip->y + clip->height);
    // Not worth it unless the space left out is most of what it spans.
    const double inner = std::max(innerRight - innerLeft, 0) * 1.0 * std::max(innerBottom - innerTop, 0);
    if (inner * 2 < outline.width * outline.height * s * s) return {};
    std::vector<Rect> strips;
    const auto add = [&](int x0, int y0, int x1, int y1) {
        x0 = std::max(x0, left), x1 = std::min(x1, right), y0 = std::max(y0, top), y1 = std::min(y1, bottom);
        if (x1 > x0 && y1 > y0) strips.push_back({x0 / s, y0 / s, (x1 - x0) / s, (y1 - y0) / s});
    };
    add(left, top, right, innerTop);
    add(left, innerTop, innerLeft, innerBottom);
    add(innerRight, innerTop, right, innerBottom);
    add(left, innerBottom, right, bottom);
    return strips;
}

void renderStroke(g::Canvas& canvas, const DrawOp& op) {
    const g::Path path = toPath(op.path);
    const g::Paint paint = toPaint(op.paint, op.paintRect);
    const g::StrokeStyle style = toStroke(op.stroke);
    const auto strips = strokeStrips(canvas, op);
    if (strips.empty()) {
        canvas.stroke(path, paint, style);
        return;
    }
    for (const Rect& strip : strips) {
        canvas.save();
        canvas.clip(strip, false);
        canvas.stroke(path, paint, style);
        canvas.restore();
    }
}

// One drawing (not a layer's start or end).
void renderItem(g::Canvas& canvas, const DrawOp& op, const LaterClips* later, const BandShare* share = nullptr) {
    if (op.kind == DrawOp::Kind::canvas) {
        renderCanvas(canvas, op, later);
        return;
    }
    const bool saved = later && later->applyFor(canvas, freeOfCover(op) ? op.bounds : Rect{});
    switch (op.kind) {
        case DrawOp::Kind::fill:
            canvas.fill(toPath(op.path), toPaint(op.paint, op.paintRect), toRule(op.rule), op.antialias);
            break;
        case DrawOp::Kind::stroke: renderStroke(canvas, op); break;
        case DrawOp::Kind::text: renderText(canvas, op); break;
        case DrawOp::Kind::image: renderImage(canvas, op, share); break;
        case DrawOp::Kind::symbol: renderSymbol(canvas, op); break;
        case DrawOp::Kind::canvas:
        case DrawOp::Kind::pushLayer:
        case DrawOp::Kind::popLayer: break;
    }
    if (saved) canvas.restore();
}

}  // namespace

namespace {

class PendingPictures;
// Where a walk of a list starts, and where it keeps the pixels drawn so far
// (an underlay's).
struct Walk {
    std::size_t from = 0;             // the first operation drawn
    std::vector<std::size_t> open;    // the layers open there, each one that only clips
    std::size_t keepAt = SIZE_MAX;    // the operation before which `keep` runs…
    std::function<void()> keep;       // …when nothing but clips left to what they hold is open
};
void renderOps(std::span<const DrawOp> ops, g::Canvas& canvas, std::optional<Rect> clip,
               PendingPictures* pending = nullptr, bool leaveClips = true, const Walk* walk = nullptr,
               const BandShare* share = nullptr);

// The index of the pop closing the layer pushed at `push`, or ops.size().
std::size_t closingPop(std::span<const DrawOp> ops, std::size_t push) {
    int depth = 0;
    for (std::size_t i = push; i < ops.size(); ++i) {
        if (ops[i].kind == DrawOp::Kind::pushLayer) {
            ++depth;
        } else if (ops[i].kind == DrawOp::Kind::popLayer && --depth == 0) {
            return i;
        }
    }
    return ops.size();
}

// How far a layer's drawing may reach beyond what it holds: the margin the
// canvas keeps around a layer's content for its blur and shadow.
double keptMargin(const LayerEffects& l) {
    double m = l.blurOpaque ? 0 : 1.5 * l.blur;
    if (l.shadow) m += 1.5 * l.shadow->radius + std::max(std::abs(l.shadow->x), std::abs(l.shadow->y));
    return m + 1;
}

// Where the content of a kept layer may draw, in points (`extent`), and
// where its drawing itself lies, without the reach of its effects (`held`).
struct KeptExtent {
    Rect extent, held;
};
KeptExtent keptExtent(std::span<const DrawOp> content) {
    KeptExtent out;
    std::vector<double> margins;
    double margin = 1;  // anti-aliasing on the edges of what it holds
    for (const auto& op : content) {
        if (op.kind == DrawOp::Kind::pushLayer) {
            margins.push_back(keptMargin(op.layer));
            margin += margins.back();
        } else if (op.kind == DrawOp::Kind::popLayer) {
            if (!margins.empty()) {
                margin -= margins.back();
                margins.pop_back();
            }
        } else {
            out.extent = out.extent.unionWith(op.bounds.insetBy(-margin, -margin));
            out.held = out.held.unionWith(op.bounds);
        }
    }
    return out;
}

// Whether some pixel of the content depends on others the layer draws (a
// blur, a shadow cast from the alpha): cutting the picture short then
// changes what lies inside the cut.
bool readsItsOwnPixels(std::span<const DrawOp> content) {
    return std::any_of(content.begin(), content.end(), [](const DrawOp& op) {
        return op.kind == DrawOp::Kind::pushLayer &&
               (op.layer.blur > 0 || (op.layer.shadow && !op.layer.shadow->caster));
    });
}

// Whether the canvas draws in the target's pixels as they are: neither turned,
// moved nor scaled beyond its pixel scale.
bool onWholePixels(const g::Canvas& canvas) {
    const auto t = canvas.transform();
    constexpr double tiny = 1e-9;
    return std::abs(t.a - 1) <= tiny && std::abs(t.d - 1) <= tiny && std::abs(t.b) <= tiny && std::abs(t.c) <= tiny &&
           std::abs(t.tx) <= tiny && std::abs(t.ty) <= tiny;
}

// The whole pixels, at `scale`, that a rectangle in points touches.
PixelArea pixelsTouched(const Rect& r, double scale) {
    const int x = static_cast<int>(std::floor(r.minX() * scale)), y = static_cast<int>(std::floor(r.minY() * scale));
    return {x, y, static_cast<int>(std::ceil(r.maxX() * scale)) - x, static_cast<int>(std::ceil(r.maxY() * scale)) - y};
}

// The pixels of `part` (of a picture at `area`) that lie within `pixels` (of
// the target), in the picture's own pixels; empty when none do.
g::Canvas::PixelPart partWithin(const PixelArea& area, g::Canvas::PixelPart part, const PixelArea& pixels) {
    const int left = std::max(pixels.x - area.x, part.x), top = std::max(pixels.y - area.y, part.y);
    const int right = std::min(pixels.x + pixels.width - area.x, part.x + part.width);
    const int bottom = std::min(pixels.y + pixels.height - area.y, part.y + part.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// The two pictures a kept layer may be drawn from, in the canvas's whole
// pixels: `cut` ends at the canvas's edges, `whole` only at its top and
// left ones, holding all the layer draws to its right and below (a shadow
// that runs off the window). The same as each other when the layer's
// pixels depend on each other (a blur: the canvas's layer takes what it
// reads from beyond its clip either way) or what it draws reaches past
// those edges. Nothing when none of it shows.
struct KeptAreas {
    PixelArea cut, whole;
};
std::optional<KeptAreas> keptAreas(const g::Canvas& canvas, std::span<const DrawOp> content,
                                   std::optional<Rect> clip) {
    const auto size = canvas.size();
    const Rect target{0, 0, size.width, size.height};
    const auto [whole, held] = keptExtent(content);
    const Rect shown = whole.intersection(target);
    if (shown.isEmpty() || (clip && !shown.intersects(*clip))) return std::nullopt;
    const auto cut = pixelsTouched(shown, canvas.scale());
    const bool cutOnly = readsItsOwnPixels(content) || held.maxX() > target.maxX() || held.maxY() > target.maxY();
    if (cutOnly) return KeptAreas{cut, cut};
    return KeptAreas{cut, pixelsTouched(whole.intersection({0, 0, whole.maxX(), whole.maxY()}), canvas.scale())};
}

// The whole pixels the kept picture of `content` covers on the canvas, as
// the main thread chooses it; nothing when none of it shows. A layer drawn
// for the first time is cut at the canvas's edges: a pane that grows with
// the window draws new content on every frame of a live resize, and the
// rows of its shadow past the window's edge would be drawn and cleared for
// nothing. One already kept (at any size of the canvas) stays as it is
// and is drawn whole: a card whose shadow alone runs off the window then
// keeps its picture while the window grows or shrinks around it. The
// visible pixels are the same in either picture.
std::optional<PixelArea> keptArea(const g::Canvas& canvas, std::span<const DrawOp> content,
                                  std::optional<Rect> clip) {
    const auto areas = keptAreas(canvas, content, clip);
    if (!areas) return std::nullopt;
    if (areas->cut == areas->whole) return areas->cut;
    const auto& kept = KeptPictures::shared();
    const double scale = canvas.scale();
    if (kept.has(content, areas->cut, scale)) return areas->cut;
    if (kept.has(content, areas->whole, scale) || kept.hasAny(content, scale)) return areas->whole;
    return areas->cut;
}

// Whether a kept layer's content may be drawn on a worker thread: it keeps
// no picture of its own (the kept pictures are the main thread's) and runs
// no view's own drawing code (which may reach anything).
bool drawableAnywhere(std::span<const DrawOp> content) {
    return std::none_of(content.begin(), content.end(), [](const DrawOp& op) {
        return op.kind == DrawOp::Kind::canvas || (op.kind == DrawOp::Kind::pushLayer && op.layer.kept);
    });
}

// A picture wrapped afresh around the same pixels, for one thread to draw:
// no cairo surface is drawn by two threads, because a surface's own pixman
// image counts its users without atomics.
g::Image ownWrap(const g::Image& shared) {
    return g::Image::wrap(const_cast<std::uint8_t*>(shared.data()), shared.pixelWidth(), shared.pixelHeight(),
                          shared.stride(), shared.scale());
}

// A copy of `content` for one thread to draw, with its pictures its own.
std::vector<DrawOp> ownCopy(std::span<const DrawOp> content) {
    std::vector<DrawOp> own(content.begin(), content.end());
    for (auto& op : own)
        if (op.kind == DrawOp::Kind::image && !op.raster.isEmpty()) op.raster = ownWrap(op.raster);
    return own;
}

// Calls `visit` with the push and the pop of every kept layer drawn from its
// picture, in order: those under a layer that moves or turns what it holds
// are drawn as groups, not from pictures. Stops at a layer left open.
template <class Visit>
void forEachPicturedLayer(std::span<const DrawOp> ops, Visit&& visit) {
    std::vector<bool> moved;
    int movedDepth = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const auto& op = ops[i];
        if (op.kind == DrawOp::Kind::popLayer) {
            if (!moved.empty()) {
                movedDepth -= moved.back() ? 1 : 0;
                moved.pop_back();
            }
            continue;
        }
        if (op.kind != DrawOp::Kind::pushLayer) continue;
        if (op.layer.kept && movedDepth == 0) {
            const std::size_t pop = closingPop(ops, i);
            if (pop >= ops.size()) return;
            visit(i, pop);
            i = pop;  // its content is its own picture's
            continue;
        }
        moved.push_back(!op.layer.transform.identity());
        movedDepth += moved.back() ? 1 : 0;
    }
}

// Calls `visit` with the content of every kept layer drawn from its own
// picture, in order (not those a stand-in is drawn in place of).
template <class Visit>
void forEachPictured(std::span<const DrawOp> ops, Visit&& visit) {
    forEachPicturedLayer(ops, [&](std::size_t push, std::size_t pop) {
        if (!ops[push].standIn) visit(ops.subspan(push + 1, pop - push - 1));
    });
}

// Rows [top, bottom) of a picture.
struct Rows {
    int top = 0, bottom = 0;
    bool empty() const { return bottom <= top; }
};

// The rows a drawing whose pattern is resampled (a picture, a gradient)
// composites within, in the picture's pixels at `area`: its bounds and the
// clips around it, rounded out to whole pixels. Nothing when it cannot be
// told: a picture not on whole pixels, a gradient stroked.
std::optional<Rows> resampledRows(const DrawOp& op, const Rect& clips, const PixelArea& area, double scale) {
    const bool gradient = !std::holds_alternative<Color>(op.paint);
    if (op.kind == DrawOp::Kind::stroke && gradient) return std::nullopt;
    const Rect b = op.bounds.intersection(clips);
    const double top = b.minY() * scale - area.y, bottom = b.maxY() * scale - area.y;
    if (op.kind == DrawOp::Kind::image) {
        constexpr double tiny = 1e-6;
        const double imageTop = op.rect.minY() * scale - area.y, imageBottom = op.rect.maxY() * scale - area.y;
        if (std::abs(imageTop - std::round(imageTop)) > tiny || std::abs(imageBottom - std::round(imageBottom)) > tiny)
            return std::nullopt;
    }
    return Rows{std::clamp(static_cast<int>(std::floor(top)), 0, area.height),
                std::clamp(static_cast<int>(std::ceil(bottom)), 0, area.height)};
}

// The rows of a layer's picture each of `bands` threads draws: one range, or
// two lying evenly about the middle of the rows its resampled drawings
// composite within (all of them about the same middle). Cairo places a
// resampled pattern for pixman by the middle of the area being composited,
// which rounds its pixels: each band's drawing meets those rows in a range
// or two whose outer edges lie evenly about that middle, and is placed
// alike. One band of all the rows when the drawings lie about different
// middles, are moved or turned, or cannot be told.
std::vector<std::array<Rows, 2>> bandRows(std::span<const DrawOp> content, const PixelArea& area, double scale,
                                          int bands) {
    const std::vector<std::array<Rows, 2>> whole{{Rows{0, area.height}, Rows{}}};
    if (bands <= 1) return whole;
    std::vector<Rect> clips{Rect{-1e9, -1e9, 2e9, 2e9}};
    std::optional<Rows> resampled;
    for (const auto& op : content) {
        if (op.kind == DrawOp::Kind::pushLayer) {
            if (!op.layer.transform.identity()) return whole;
            clips.push_back(op.layer.clip ? clips.back().intersection(op.layer.clip->bounds()) : clips.back());
            continue;
        }
        if (op.kind == DrawOp::Kind::popLayer) {
            if (clips.size() > 1) clips.pop_back();
            continue;
        }
        const bool patterned = op.kind == DrawOp::Kind::image || ((op.kind == DrawOp::Kind::fill ||
                                                                   op.kind == DrawOp::Kind::stroke) &&
                                                                  !std::holds_alternative<Color>(op.paint));
        if (!patterned) continue;
        const auto rows = resampledRows(op, clips.back(), area, scale);
        if (!rows) return whole;
        if (rows->empty()) continue;
        if (resampled && resampled->top + resampled->bottom != rows->top + rows->bottom) return whole;
        if (!resampled || rows->bottom - rows->top > resampled->bottom - resampled->top) resampled = rows;
    }
    const Rows middle = resampled.value_or(Rows{0, area.height});
    const int half = (middle.bottom - middle.top) / 2;
    bands = std::min(bands, std::max(half, 1));
    if (bands <= 1) return whole;
    std::vector<std::array<Rows, 2>> out;
    for (int k = 0; k < bands; ++k) {
        const int from = half * k / bands, to = half * (k + 1) / bands;
        if (k == bands - 1) {
            out.push_back({Rows{middle.top + from, middle.bottom - from}, Rows{}});
        } else {
            out.push_back({Rows{k == 0 ? 0 : middle.top + from, middle.top + to},
                           Rows{middle.bottom - to, k == 0 ? area.height : middle.bottom - from}});
        }
    }
    return out;
}

// Whether a kept layer's content is one shadow layer, cast by a shape the
// content it holds covers opaquely, drawn straight (nothing faded, moved or
// clipped further): its picture is opaque wherever that shape covers a
// pixel wholly, whatever lay there before.
const ShadowEffect* opaqueShadow(std::span<const DrawOp> content) {
    if (content.size() < 2) return nullptr;
    const DrawOp& first = content.front();
    if (first.kind != DrawOp::Kind::pushLayer || closingPop(content, 0) != content.size() - 1) return nullptr;
    const auto& l = first.layer;
    if (!l.shadow || !l.shadow->caster || !l.shadow->covered || !drawnDirectly(l) || !l.transform.identity() ||
        l.clip || l.kept || l.group)
        return nullptr;
    return &*l.shadow;
}

g::Canvas::PixelPart coveredPart(const g::Canvas& canvas, const LaterClips& later, const PixelArea& area);

// A kept layer's picture to be drawn on any thread: the rows of its bands
// and, for each band, its own copy of the content, made by the thread that
// prepares it (the one drawing the list, which may draw the same pictures).
class LayerPicture {
public:
    LayerPicture(std::span<const DrawOp> content, PixelArea area, double scale, int bands)
        : area_(area), scale_(scale), rows_(bandRows(content, area, scale, bands)) {
        for (std::size_t band = 0; band < rows_.size(); ++band) copies_.push_back(ownCopy(content));
        if (const auto* shadow = opaqueShadow(content)) {
            // In the picture's own points.
            caster_ = *shadow->caster;
            const double dx = area.x / scale, dy = area.y / scale;
            for (auto& p : caster_->points) p = {p.x - dx, p.y - dy};
        }
    }

    // Each band is drawn side by side on the shared pool, on a wrap of its
    // own of the whole picture's pixels (placed as the picture is), clipped
    // to its rows. The picture comes clear: a large one's buffer was mostly
    // cleared already, on the buffer pool's own thread, once given back by
    // the picture of the frame before (a live resize draws one each frame).
    //
    // A picture whose content covers its shadow's caster opaquely comes as
    // its buffer comes, and each band clears its rows but the pixels the
    // caster covers wholly, which the content replaces whatever lay there:
    // a pane's picture is mostly its pane.
    g::Image draw() {
        g::Image picture = caster_ ? g::Image::createToCover(area_.width, area_.height, scale_)
                                   : g::Image::create(area_.width, area_.height, scale_);
        if (picture.isEmpty()) return picture;
        g::Canvas::PixelPart covered;
        if (caster_) {
            g::Canvas probe(picture);
            LaterClips cover;
            cover.push(probe, *caster_);
            const PixelArea shape = pixelsTouched(caster_->bounds(), scale_);
            covered = coveredPart(probe, cover, shape);
            covered.x += shape.x, covered.y += shape.y;
        }
        std::uint8_t* pixels = picture.data();  // read once: it flushes the surface
        const int stride = picture.stride();
        dispatch::concurrentPerform(rows_.size(), [&](std::size_t band) {
            g::Image target = g::Image::wrap(pixels, area_.width, area_.height, stride, scale_);
            if (target.isEmpty()) return;
            if (caster_) {
                for (const Rows& r : rows_[band]) clearBut(pixels, stride, r, covered);
            }
            g::Path clip;
            for (const Rows& r : rows_[band]) {
                if (r.empty()) continue;
                clip.addRect({0, r.top / scale_, area_.width / scale_, (r.bottom - r.top) / scale_});
            }
            g::Canvas c(target);
            if (rows_.size() > 1) c.clip(clip, g::FillRule::nonZero, false);
            c.translate(-area_.x / scale_, -area_.y / scale_);
            renderOps(copies_[band], c, std::nullopt);
        });
        picture.markDirty();  // written through the bands' own surfaces
        return picture;
    }

private:
    // Clears the rows `rows` of the picture but the pixels of `kept`.
    void clearBut(std::uint8_t* pixels, int stride, const Rows& rows, const g::Canvas::PixelPart& kept) const {
        const auto pixel = sizeof(std::uint32_t);
        for (int y = std::max(rows.top, 0); y < std::min(rows.bottom, area_.height); ++y) {
            std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            const bool within = kept.width > 0 && y >= kept.y && y < kept.y + kept.height;
            if (!within) {
                std::memset(row, 0, static_cast<std::size_t>(area_.width) * pixel);
                continue;
            }
            const int left = std::clamp(kept.x, 0, area_.width);
            const int right = std::clamp(kept.x + kept.width, left, area_.width);
            std::memset(row, 0, static_cast<std::size_t>(left) * pixel);
            std::memset(row + static_cast<std::size_t>(right) * pixel, 0,
                        static_cast<std::size_t>(area_.width - right) * pixel);
        }
    }

    PixelArea area_;
    double scale_;
    std::vector<std::array<Rows, 2>> rows_;
    std::vector<std::vector<DrawOp>> copies_;
    std::optional<PathData> caster_;  // an opaque shadow's, in the picture's points
};

// A kept layer's picture is drawn in bands of rows side by side, about this
// many pixels to a band.
constexpr int pixelsPerBand = 1 << 19;
constexpr int mostBands = 4;

// A frame drawn afresh (a window opened, the pictures dropped) misses the
// kept pictures of all its frosted panes at once; each is a wide shadow and
// a large picture scaled up, drawn on nothing but its own new picture. Those
// the walk of a display list will miss are started first, side by side on
// the shared pool's threads, while the walk draws what lies under them; it
// waits for each where it meets it (drawing it itself when no thread has
// begun it), then keeps it and finds it kept.
//
// Each picture is drawn in bands (LayerPicture), each band with its own
// canvas, from its own copy of the operations whose images are wrapped
// afresh around the same pixels, so no cairo surface of the display list is
// used by two threads (a surface's own pixman image counts its users
// without atomics); pixels are only read. The caches they use lock
// themselves (shadows, text layouts, and Pango under its lock); the kept
// pictures are touched by the main thread alone. Every worker has ended
// when the walk returns.
class PendingPictures {
public:
    PendingPictures(std::span<const DrawOp> ops, const g::Canvas& canvas, std::optional<Rect> clip);
    ~PendingPictures() {
        for (auto& job : jobs_) finish(*job);
        makers_.clear();  // each waited for
    }
    PendingPictures(const PendingPictures&) = delete;
    PendingPictures& operator=(const PendingPictures&) = delete;

    // Waits for every picture being drawn, and keeps them.
    void finishAll() {
        for (auto& job : jobs_) finish(*job);
    }
    // When the picture of the kept layer whose content is `content` is being
    // drawn: what waits for it and gives a wrap of its own of its pixels
    // (empty when none was drawn), for any thread to call, any number of
    // times, until it is finished.
    std::function<g::Image()> awaited(std::span<const DrawOp> content) {
        for (auto& job : jobs_) {
            if (job->content.data() != content.data() || !job->drawing) continue;
            return [this, j = job.get(), scale = scale_] {
                std::call_once(j->awaited, [this, j] {
                    helpBefore(*j);
                    j->drawing->wait();
                });
                return j->pixels ? g::Image::wrap(j->pixels, j->area.width, j->area.height, j->stride, scale)
                                 : g::Image{};
            };
        }
        return {};
    }
    // Waits for the picture of the kept layer whose content is `content`,
    // if one is being drawn, and keeps it.
    void finish(std::span<const DrawOp> content) {
        for (auto& job : jobs_)
            if (job->content.data() == content.data()) finish(*job);
    }

private:
    struct Job {
        std::span<const DrawOp> content;
        PixelArea area;
        std::optional<LayerPicture> layer;
        g::Image picture;
        std::optional<dispatch::PoolTask> drawing;
        // For bands waiting for it: waited for once, by whichever band
        // meets it first; its pixels, read where it was drawn.
        std::once_flag awaited;
        std::atomic<bool> begun{false};  // a thread draws it, or has
        std::uint8_t* pixels = nullptr;
        int stride = 0;
    };
    // A thread about to wait for `job` first draws the pictures no thread
    // has begun yet, those before it first: with more pictures than pool
    // threads, the last would otherwise start only once another ends, while
    // the threads waiting for them stand idle.
    void helpBefore(const Job& job) {
        for (auto& other : jobs_) {
            if (other.get() == &job || !other->drawing || other->begun.load()) continue;
            other->drawing->wait();  // runs it here unless a thread began it just now
        }
    }
    void finish(Job& job) {
        if (!job.drawing) return;
        helpBefore(job);
        job.drawing->wait();
        job.drawing.reset();
        if (!job.picture.isEmpty()) KeptPictures::shared().keep(job.content, job.area, scale_, job.picture);
    }

    double scale_ = 1;
    std::vector<std::unique_ptr<Job>> jobs_;
    // The deferred pictures the jobs draw being made (DeferredImage.h).
    std::vector<dispatch::PoolTask> makers_;
};

PendingPictures::PendingPictures(std::span<const DrawOp> ops, const g::Canvas& canvas, std::optional<Rect> clip)
    : scale_(canvas.scale()) {
    if (!onWholePixels(canvas)) return;
    forEachPictured(ops, [&](std::span<const DrawOp> content) {
        const auto area = keptArea(canvas, content, clip);
        if (!area || area->width <= 0 || area->height <= 0 || !drawableAnywhere(content) ||
            KeptPictures::shared().has(content, *area, scale_))
            return;
        jobs_.push_back(std::make_unique<Job>());
        jobs_.back()->content = content;
        jobs_.back()->area = *area;
    });

    // A costly picture made where it is first drawn (a pane's blurred art)
    // is started on a pool thread of its own: the one drawing its layer then
    // finds it made, or being made, once it has drawn what lies under it (a
    // wide shadow), instead of making one after the other.
    for (const auto& job : jobs_) {
        for (const auto& op : job->content) {
            if (op.kind != DrawOp::Kind::image || !op.deferred || op.deferred->made()) continue;
            makers_.emplace_back([deferred = op.deferred] { deferred->image(); });
        }
    }
    for (auto& job : jobs_) {
        const int bands = std::clamp(job->area.width * job->area.height / pixelsPerBand, 1, mostBands);
        job->layer.emplace(job->content, job->area, scale_, bands);
        job->drawing.emplace([j = job.get()] {
            j->begun = true;
            j->picture = j->layer->draw();
            if (j->picture.isEmpty()) return;
            j->pixels = j->picture.data();
            j->stride = j->picture.stride();
        });
    }
}

// The part of a picture at `area` (in its own pixels) that every clip left
// covers wholly: the columns that lie within the target but its outermost
// ones (where an outline along the window's edge lies), less the picture's
// own outermost ones when a clip's outline runs along them, and the rows of
// those around the middle row that the clips cover across them; empty when
// none.
// Clips of outlines no line crosses twice (the rounded shapes that clip)
// cover an unbroken run of rows.
g::Canvas::PixelPart coveredPart(const g::Canvas& canvas, const LaterClips& later, const PixelArea& area) {
    const double s = canvas.scale();
    const int targetWidth = static_cast<int>(std::lround(canvas.size().width * s));
    int left = std::max(area.x, 1) - area.x;
    int right = std::min(area.x + area.width, targetWidth - 1) - area.x;
    if (right <= left || area.height <= 0) return {};
    const auto rows = [&](int first, int end) {
        return later.cover(canvas, {(area.x + left) / s, (area.y + first) / s, (right - left) / s, (end - first) / s});
    };
    const int middle = area.height / 2;
    if (!rows(middle, middle + 1)) {
        // A clip's outline may run along the picture's outermost columns
        // (a glow over the very pane that clips it): those are left out.
        ++left, --right;
        if (right <= left || !rows(middle, middle + 1)) return {};
    }
    int low = 0, high = middle;  // the first covered row lies in [low, high]
    while (low < high) {
        const int mid = (low + high) / 2;
        if (rows(mid, middle + 1))
            high = mid;
        else
            low = mid + 1;
    }
    const int first = low;
    low = middle + 1, high = area.height;  // the end lies in [low, high]
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (rows(first, mid))
            low = mid;
        else
            high = mid - 1;
    }
    return {left, first, right - left, low - first};
}

// Bands of rows a kept picture's covered part is composited in side by
// side, on the shared pool: the pictures are the largest drawings of a frame
// whose panes are drawn from them.
constexpr int blendBands = 4;

// The part of a kept picture at `area` (in its own pixels) that its content
// may have drawn on. A picture of nothing but fills (a glow over a pane) is
// clear outside the whole pixels their outlines lie in, where the picture
// keeps only the margin its edges might have needed, and clear pixels
// composited leave the target as it was, under a clip or not. All of it
// when the content holds anything else.
g::Canvas::PixelPart drawnPart(std::span<const DrawOp> content, const PixelArea& area, double scale) {
    const g::Canvas::PixelPart whole{0, 0, area.width, area.height};
    Rect held;
    for (const auto& op : content) {
        if (op.kind != DrawOp::Kind::fill) return whole;
        held = held.unionWith(op.bounds);
    }
    if (held.isEmpty()) return whole;
    return partWithin(area, whole, pixelsTouched(held, scale));
}

// The pixels of `part` (of a picture at `area`) the canvas's clip may let
// through: a repaint of a few rows composites only those rows of a pane's
// picture, and no piece of it outside them under the clips left.
g::Canvas::PixelPart withinClip(const g::Canvas& canvas, const PixelArea& area, g::Canvas::PixelPart part) {
    return partWithin(area, part, pixelsTouched(canvas.clipBounds(), canvas.scale()));
}

// Whole pixels of the target that a kept layer drawn later replaces
// wholly: its content is a shadow cast by a shape its content covers
// opaquely, and it is composited straight onto the canvas (nothing but
// clips left to what they hold around it). Whatever lies beneath those
// pixels does not show: source over an opaque pixel gives that pixel.
struct OpaqueCover {
    std::size_t at = 0;  // the kept layer's push
    PixelArea pixels;
};

// The pieces of `area` outside `cover` (at most four: above, beside, below).
std::vector<PixelArea> without(const PixelArea& area, const PixelArea& cover) {
    const int left = std::max(area.x, cover.x), right = std::min(area.x + area.width, cover.x + cover.width);
    const int top = std::max(area.y, cover.y), bottom = std::min(area.y + area.height, cover.y + cover.height);
    if (right <= left || bottom <= top) return {area};
    std::vector<PixelArea> out;
    const auto add = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0) out.push_back({x, y, w, h});
    };
    add(area.x, area.y, area.width, top - area.y);
    add(area.x, top, left - area.x, bottom - top);
    add(right, top, area.x + area.width - right, bottom - top);
    add(area.x, bottom, area.width, area.y + area.height - bottom);
    return out;
}

// The pieces of `area` outside every one of `covers`.
std::vector<PixelArea> withoutCovers(const PixelArea& area, std::span<const OpaqueCover> covers) {
    std::vector<PixelArea> pieces{area};
    for (const auto& cover : covers) {
        std::vector<PixelArea> next;
        for (const auto& piece : pieces) {
            auto rest = without(piece, cover.pixels);
            next.insert(next.end(), rest.begin(), rest.end());
        }
        pieces = std::move(next);
    }
    return pieces;
}

// Those of `covers` whose kept layers are drawn after the operation at `at`.
std::span<const OpaqueCover> coversAfter(const std::vector<OpaqueCover>& covers, std::size_t at) {
    const auto after =
        std::find_if(covers.begin(), covers.end(), [at](const OpaqueCover& c) { return c.at > at; });
    return std::span<const OpaqueCover>(covers).subspan(static_cast<std::size_t>(after - covers.begin()));
}

void compositeKept(g::Canvas& canvas, const g::Image& picture, const PixelArea& area, g::Canvas::PixelPart drawn,
                   const LaterClips& later);

// Draws the kept layer whose content is `content` from its kept picture,
// under the clips left (`later`, applied where they do not cover it). False
// when the canvas is turned, moved or scaled beyond its pixel scale (the
// picture would not lie on whole pixels): it is drawn as a group then.
bool drawKept(g::Canvas& canvas, std::span<const DrawOp> content, std::optional<Rect> clip, PendingPictures* pending,
              const LaterClips& later, const BandShare* share, std::span<const OpaqueCover> coveredLater) {
    if (!onWholePixels(canvas)) return false;
    if (pending) pending->finish(content);
    g::Image picture;
    PixelArea area;
    if (share) {
        // On a band's thread: the picture the main thread found or has
        // drawn, at the area it chose, one of the two this canvas allows.
        const auto areas = keptAreas(canvas, content, clip);
        if (!areas) return true;  // nothing of it shows
        const auto found = share->kept.find(content.data());
        if (found == share->kept.end()) return false;
        auto& kept = found->second;
        if (kept.area != areas->cut && kept.area != areas->whole) return false;
        if (kept.await) kept.picture = std::exchange(kept.await, {})();
        picture = kept.picture;
        area = kept.area;
    } else {
        const auto chosen = keptArea(canvas, content, clip);
        if (!chosen) return true;  // nothing of it shows
        area = *chosen;
        picture = KeptPictures::shared().picture(content, area, canvas.scale(),
                                                 [content](g::Canvas& c) { renderOps(content, c, std::nullopt); });
    }
    if (picture.isEmpty()) return true;
    // A picture is composited one to one: the part the clips left cover
    // wholly comes out the same without them, composited in bands side by
    // side; the rest under the clips. Only the part its content drew on is
    // composited at all.
    const auto shown = withinClip(canvas, area, drawnPart(content, area, canvas.scale()));
    if (shown.width <= 0 || shown.height <= 0) return true;
    // Nor where opaque kept layers drawn later replace it wholly.
    const PixelArea onTarget{area.x + shown.x, area.y + shown.y, shown.width, shown.height};
    for (const auto& piece : withoutCovers(onTarget, coveredLater))
        compositeKept(canvas, picture, area, {piece.x - area.x, piece.y - area.y, piece.width, piece.height}, later);
    return true;
}

// Composites `drawn` (in its own pixels) of a kept picture at `area`: the
// part the clips left cover wholly without them, in bands side by side,
// the rest under the clips.
void compositeKept(g::Canvas& canvas, const g::Image& picture, const PixelArea& area, g::Canvas::PixelPart drawn,
                   const LaterClips& later) {
    const PixelArea onTarget{area.x + drawn.x, area.y + drawn.y, drawn.width, drawn.height};
    auto covered = later.left() ? coveredPart(canvas, later, onTarget)
                                : g::Canvas::PixelPart{0, 0, drawn.width, drawn.height};
    covered.x += drawn.x, covered.y += drawn.y;
    const auto underClips = [&](g::Canvas::PixelPart part) {
        if (part.width <= 0 || part.height <= 0) return;
        const bool saved = later.left() && later.applyFor(canvas, {});
        canvas.drawPixels(picture, area.x, area.y, part);
        if (saved) canvas.restore();
    };
    const PixelArea all{drawn.x, drawn.y, drawn.width, drawn.height};
    for (const auto& piece : without(all, {covered.x, covered.y, covered.width, covered.height}))
        underClips({piece.x, piece.y, piece.width, piece.height});
    if (covered.width <= 0 || covered.height <= 0) return;
    if (!canvas.blendPixels(picture, area.x, area.y, covered, blendBands, dispatch::concurrentPerform))
        canvas.drawPixels(picture, area.x, area.y, covered);
}

// The pixels of an image that an image operation draws: its source, or all
// of them.
Rect sourceOf(const DrawOp& op) {
    if (op.source) return *op.source;
    const int width = op.deferred ? op.deferred->pixelWidth() : op.raster.pixelWidth();
    const int height = op.deferred ? op.deferred->pixelHeight() : op.raster.pixelHeight();
    return Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};
}

// Whether an image is drawn one to one onto whole pixels.
bool oneToOne(const DrawOp& op, double scale) {
    const Rect source = sourceOf(op);
    const int width = static_cast<int>(source.width), height = static_cast<int>(source.height);
    const auto whole = [](double v) { return std::abs(v - std::round(v)) <= 1e-9; };
    return whole(op.rect.x * scale) && whole(op.rect.y * scale) && std::abs(op.rect.width * scale - width) <= 1e-9 &&
           std::abs(op.rect.height * scale - height) <= 1e-9 &&
           (!op.source || (whole(op.source->x) && whole(op.source->y) && whole(op.source->width) &&
                           whole(op.source->height)));
}

// Whether a kept layer (the push at `kept`, holding `content`) is drawn
// straight onto the canvas (nothing faded, moved or clipped further) and
// is an opaque shadow caster (opaqueShadow).
const ShadowEffect* opaqueCaster(const DrawOp& kept, std::span<const DrawOp> content) {
    if (!kept.layer.transform.identity() || kept.layer.clip || kept.layer.opacity != 1 || !drawnDirectly(kept.layer) ||
        kept.layer.shadow)
        return nullptr;
    return opaqueShadow(content);
}

// The pixels each kept layer of `ops` drawn from an opaque caster replaces
// wholly, found as the walk of renderOps finds them: under the clips left
// to what they hold, and no other layer.
std::vector<OpaqueCover> opaqueCovers(std::span<const DrawOp> ops, g::Canvas& canvas) {
    std::vector<OpaqueCover> out;
    if (!onWholePixels(canvas)) return out;
    LaterClips later;
    std::vector<bool> clips;  // for each layer open: whether it only clips
    int others = 0;           // layers open that do more than clip
    const double s = canvas.scale();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const auto& op = ops[i];
        if (op.kind == DrawOp::Kind::popLayer) {
            if (clips.empty()) continue;
            if (clips.back())
                later.pop();
            else
                --others;
            clips.pop_back();
            continue;
        }
        if (op.kind != DrawOp::Kind::pushLayer) continue;
        if (op.layer.kept && others == 0) {
            const std::size_t pop = closingPop(ops, i);
            if (pop >= ops.size()) break;
            if (op.standIn) {
                // Its opaque pixels, under the clips left.
                const PixelArea area = pixelsTouched(op.standIn->opaque, s);
                const auto part = later.left() ? coveredPart(canvas, later, area)
                                               : g::Canvas::PixelPart{0, 0, area.width, area.height};
                if (!op.standIn->opaque.isEmpty() && part.width > 0 && part.height > 0)
                    out.push_back({i, {area.x + part.x, area.y + part.y, part.width, part.height}});
            } else if (const auto* shadow = opaqueCaster(op, ops.subspan(i + 1, pop - i - 1))) {
                later.push(canvas, *shadow->caster);
                const PixelArea area = pixelsTouched(shadow->caster->bounds(), s);
                const auto part = coveredPart(canvas, later, area);
                later.pop();
                if (part.width > 0 && part.height > 0)
                    out.push_back({i, {area.x + part.x, area.y + part.y, part.width, part.height}});
            }
            i = pop;
            continue;
        }
        const bool only = onlyClips(op.layer);
        clips.push_back(only);
        if (only)
            later.push(canvas, *op.layer.clip);
        else
            ++others;
    }
    return out;
}

// Draws a picture drawn one to one but for the pixels kept layers drawn
// after it replace wholly (`coveredLater`): in the pieces around
// them, each the same pixels it gives drawn whole. False, drawing nothing,
// when none of it lies beneath one.
bool drawUncovered(g::Canvas& canvas, const DrawOp& op, std::span<const OpaqueCover> coveredLater,
                   const LaterClips* later, const BandShare* share) {
    const double s = canvas.scale();
    if (coveredLater.empty() || !onWholePixels(canvas) || !oneToOne(op, s)) return false;
    const PixelArea whole{static_cast<int>(std::lround(op.rect.x * s)), static_cast<int>(std::lround(op.rect.y * s)),
                          static_cast<int>(std::lround(op.rect.width * s)),
                          static_cast<int>(std::lround(op.rect.height * s))};
    const auto pieces = withoutCovers(whole, coveredLater);
    if (pieces.size() == 1 && pieces.front() == whole) return false;
    const Rect source = sourceOf(op);
    DrawOp piece = op;
    for (const auto& p : pieces) {
        piece.rect = {p.x / s, p.y / s, p.width / s, p.height / s};
        piece.bounds = piece.rect;
        piece.source = Rect{source.x + (p.x - whole.x), source.y + (p.y - whole.y), static_cast<double>(p.width),
                            static_cast<double>(p.height)};
        renderItem(canvas, piece, later, share);
    }
    return true;
}

// A stand-in is scaled by the nearest pixel, which costs little more than a
// copy: it shows only for a moment, and a frosted pane's picture is soft
// (its blurred art, its tint, its shadow), so a column or row taken twice
// shows nowhere.
constexpr g::Interpolation standInInterpolation = g::Interpolation::none;

// Draws a stand-in (StandIns) as a kept picture is composited: the part the
// clips left cover wholly without them, the rest under them, nothing where
// opaque kept layers drawn later replace it, and only within the canvas's
// clip.
void drawStandIn(g::Canvas& canvas, const StandInPicture& stand, const LaterClips& later, const BandShare* share,
                 std::span<const OpaqueCover> coveredLater) {
    const double s = canvas.scale();
    const g::Image& picture = share ? share->own(stand.picture) : stand.picture;
    const PixelArea whole = pixelsTouched(stand.rect, s);
    const auto shown = partWithin(whole, {0, 0, whole.width, whole.height}, pixelsTouched(canvas.clipBounds(), s));
    if (shown.width <= 0 || shown.height <= 0) return;
    const auto draw = [&](const PixelArea& piece, bool underClips) {
        if (piece.width <= 0 || piece.height <= 0) return;
        const Rect r{piece.x / s, piece.y / s, piece.width / s, piece.height / s};
        canvas.save();
        canvas.clip(g::Rect::make(r.x, r.y, r.width, r.height), false);
        const bool saved = underClips && later.left() && later.applyFor(canvas, r);
        canvas.drawImage(picture, g::Rect::make(stand.rect.x, stand.rect.y, stand.rect.width, stand.rect.height),
                         standInInterpolation);
        if (saved) canvas.restore();
        canvas.restore();
    };
    const PixelArea onTarget{whole.x + shown.x, whole.y + shown.y, shown.width, shown.height};
    for (const auto& piece : withoutCovers(onTarget, coveredLater)) {
        const auto covered =
            later.left() ? coveredPart(canvas, later, piece) : g::Canvas::PixelPart{0, 0, piece.width, piece.height};
        const PixelArea inside{piece.x + covered.x, piece.y + covered.y, covered.width, covered.height};
        draw(inside, false);
        for (const auto& rest : without(piece, inside)) draw(rest, true);
    }
}

void renderOps(std::span<const DrawOp> ops, g::Canvas& canvas, std::optional<Rect> clip, PendingPictures* pending,
               bool leaveClips, const Walk* walk, const BandShare* share) {
    std::vector<Pushed> stack;
    LaterClips later;
    int moved = 0;  // layers open that move what they hold
    // Where what the open layers hold may show: within their clips' bounds,
    // grown by a pixel (a drawing's edge pixel may be one the clip's edge
    // covers in part), as long as no layer around moves what it holds. A
    // drawing outside shows nowhere, so it is not drawn at all, nor a layer
    // with everything it holds: the rows of a list scrolled out of sight.
    const double pixel = 1 / std::max(canvas.scale(), 1e-9);
    // Nothing: no clip limits them.
    std::vector<std::optional<Rect>> shown{clip};
    const auto within = [&](const DrawOp& layer) -> std::optional<Rect> {
        if (moved > 0 || !layer.layer.transform.identity() || !layer.layer.clip) return shown.back();
        const Rect bounds = layer.layer.clip->bounds().insetBy(-pixel, -pixel);
        return shown.back() ? shown.back()->intersection(bounds) : bounds;
    };
    const auto outside = [&](const Rect& bounds) { return shown.back() && !bounds.intersects(*shown.back()); };
    // What kept layers drawn later replace wholly, found when an image
    // that might lie beneath one is met.
    std::optional<std::vector<OpaqueCover>> covers;
    std::size_t first = 0;
    if (walk) {
        for (std::size_t open : walk->open) {
            later.push(canvas, *ops[open].layer.clip);
            stack.push_back({.later = true});
            shown.push_back(within(ops[open]));
        }
        first = walk->from;
    }
    for (std::size_t i = first; i < ops.size(); ++i) {
        const auto& op = ops[i];
        if (walk && i == walk->keepAt && walk->keep &&
            std::all_of(stack.begin(), stack.end(), [](const Pushed& p) { return p.later; }))
            walk->keep();
        switch (op.kind) {
            case DrawOp::Kind::pushLayer: {
                if (op.layer.kept) {
                    const std::size_t pop = closingPop(ops, i);
                    if (pop < ops.size()) {
                        const auto content = ops.subspan(i + 1, pop - i - 1);
                        // Drawn straight onto the canvas, it is left out
                        // where opaque kept layers after it replace it.
                        std::span<const OpaqueCover> coveredLater;
                        const bool straight = moved == 0 && std::all_of(stack.begin(), stack.end(),
                                                                        [](const Pushed& p) { return p.later; });
                        if (straight) {
                            if (!covers) covers = opaqueCovers(ops, canvas);
                            coveredLater = coversAfter(*covers, i);
                        }
                        if (op.standIn && straight && onWholePixels(canvas)) {
                            if (!outside(op.standIn->rect))
                                drawStandIn(canvas, *op.standIn, later, share, coveredLater);
                            i = pop;
                            break;
                        }
                        if (drawKept(canvas, content, clip, pending, later, share, coveredLater)) {
                            i = pop;
                            break;
                        }
                    }
                }
                const double reach = layerReach(op.layer);
                if (outside(op.bounds.insetBy(-reach, -reach))) {
                    // Wholly outside the clips: skipped with everything it holds.
                    i = std::min(closingPop(ops, i), ops.size() - 1);
                    break;
                }
                if (leaveClips && moved == 0 && onlyClips(op.layer)) {
                    later.push(canvas, *op.layer.clip);
                    stack.push_back({.later = true});
                    shown.push_back(within(op));
                    break;
                }
                shown.push_back(within(op));
                const auto released = later.applyAll(canvas);
                Pushed p = openLayer(canvas, op);
                p.released = released;
                p.moved = !op.layer.transform.identity();
                moved += p.moved ? 1 : 0;
                stack.push_back(std::move(p));
                break;
            }
            case DrawOp::Kind::popLayer: {
                if (stack.empty()) break;
                Pushed p = std::move(stack.back());
                stack.pop_back();
                shown.pop_back();
                if (p.later) {
                    later.pop();
                    break;
                }
                const auto released = p.released;
                moved -= p.moved ? 1 : 0;
                closeLayer(canvas, std::move(p));
                if (released) {
                    canvas.restore();
                    later.release(*released);
                }
                break;
            }
            default: {
                if (outside(op.bounds)) break;  // nothing of it shows
                const LaterClips* left = later.left() ? &later : nullptr;
                if (op.kind == DrawOp::Kind::image && moved == 0 && oneToOne(op, canvas.scale()) &&
                    std::all_of(stack.begin(), stack.end(), [](const Pushed& p) { return p.later; })) {
                    if (!covers) covers = opaqueCovers(ops, canvas);
                    if (drawUncovered(canvas, op, coversAfter(*covers, i), left, share)) break;
                }
                renderItem(canvas, op, left, share);
                break;
            }
        }
    }
}

}  // namespace

namespace {

// A frame this large (in pixels) is drawn in bands of rows side by side.
constexpr long bandedFramePixels = 1L << 20;
constexpr int frameBands = 4;
// The fewest rows a band of a frame holds.
constexpr int leastBandRows = 48;


// Whether a drawing's paint gives the same pixels drawn in two bands as
// drawn whole: a plain colour, and a linear or radial gradient laid out in
// the frame's own points, which pixman works out for each pixel from where
// it lies. An elliptical gradient is a circle stretched by a transform,
// placed by the middle of the area composited.
bool cutsThrough(const Paint& paint) {
    return std::holds_alternative<Color>(paint) || std::holds_alternative<LinearGradient>(paint) ||
           std::holds_alternative<RadialGradient>(paint);
}

// Whether a canvas view's drawing paints with anything but plain colours
// (its gradients may lie under a transform of its own).
bool paintsBeyondColours(const DrawOp& op) {
    struct Probe final : CanvasContext {
        bool beyond = false;
        void fill(const PathData&, const Paint& paint, FillRule) override {
            beyond |= !std::holds_alternative<Color>(paint);
        }
        void stroke(const PathData&, const Paint& paint, const StrokeStyle&) override {
            beyond |= !std::holds_alternative<Color>(paint);
        }
        void save() override {}
        void restore() override {}
        void translate(double, double) override {}
        void rotate(double) override {}
        void scale(double, double) override {}
        void clip(const PathData&) override {}
        void setOpacity(double) override {}
    } probe;
    if (op.canvas) op.canvas(probe, {0, 0, op.rect.width, op.rect.height});
    return probe.beyond;
}

// The rows, of the target's pixels within `clip`, where a frame drawn in
// bands is cut: [rows.front(), rows.back()) in bands between each two.
// Cairo places a resampled pattern (a picture scaled, an elliptical
// gradient) for pixman by the middle of the area being composited, and a
// blur or a shadow reads beyond the pixels it draws, so no cut passes
// through what those draw, nor through text (whose glyphs may be pictures):
// every other drawing, plain colours and linear and radial gradients among
// them, gives the same pixels drawn in two bands as drawn whole. The kept
// layers' pictures are composited one to one. Empty when the frame is not
// cut.
std::vector<int> frameCuts(std::span<const DrawOp> ops, const g::Canvas& canvas, const Rect& clip) {
    const double s = canvas.scale();
    const int top = static_cast<int>(std::ceil(clip.minY() * s)), bottom = static_cast<int>(std::floor(clip.maxY() * s));
    if (top * 1.0 != clip.minY() * s || bottom * 1.0 != clip.maxY() * s) return {};
    const int rows = bottom - top;
    if (rows < 2 * leastBandRows) return {};
    std::vector<bool> blocked(static_cast<std::size_t>(rows) + 1, false);
    const auto block = [&](const Rect& b) {
        const int from = std::max(static_cast<int>(std::floor(b.minY() * s)) - 2 - top, 0);
        const int to = std::min(static_cast<int>(std::ceil(b.maxY() * s)) + 2 - top, rows);
        for (int y = from + 1; y < to; ++y) blocked[static_cast<std::size_t>(y)] = true;
    };
    std::vector<bool> moved;
    int movedDepth = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const auto& op = ops[i];
        switch (op.kind) {
            case DrawOp::Kind::pushLayer: {
                if (op.layer.kept && movedDepth == 0) {
                    const std::size_t pop = closingPop(ops, i);
                    if (pop >= ops.size()) return {};
                    i = pop;  // composited one to one from its picture
                    break;
                }
                const bool moves = !op.layer.transform.identity();
                if (movedDepth == 0 && (moves || !op.layer.trivial() || !op.layer.clipAntialiased)) {
                    const double reach = layerReach(op.layer);
                    block(op.bounds.insetBy(-reach, -reach));
                }
                moved.push_back(moves);
                movedDepth += moves ? 1 : 0;
                break;
            }
            case DrawOp::Kind::popLayer:
                if (!moved.empty()) {
                    movedDepth -= moved.back() ? 1 : 0;
                    moved.pop_back();
                }
                break;
            case DrawOp::Kind::image:
                if (!oneToOne(op, s)) block(op.bounds);
                break;
            case DrawOp::Kind::fill:
            case DrawOp::Kind::stroke:
                if (!cutsThrough(op.paint)) block(op.bounds);
                break;
            case DrawOp::Kind::canvas:
                if (paintsBeyondColours(op)) block(op.bounds);
                break;
            case DrawOp::Kind::text:
            case DrawOp::Kind::symbol: block(op.bounds); break;
        }
    }
    std::vector<int> cuts{top};
    for (int k = 1; k < frameBands; ++k) {
        const int ideal = rows * k / frameBands, reach = rows / (2 * frameBands);
        for (int d = 0; d <= reach; ++d) {
            const int y = !blocked[static_cast<std::size_t>(ideal - d)] ? ideal - d
                          : !blocked[static_cast<std::size_t>(ideal + d)] ? ideal + d
                                                                         : -1;
            if (y < 0) continue;
            if (top + y - cuts.back() >= leastBandRows && rows - y >= leastBandRows) cuts.push_back(top + y);
            break;
        }
    }
    if (cuts.size() < 2) return {};
    cuts.push_back(bottom);
    return cuts;
}

// Every picture the list draws itself (not made when drawn), once.
void collectPictures(std::span<const DrawOp> ops, std::vector<const g::Image*>& out) {
    const auto add = [&](const g::Image& picture) {
        if (!picture.isEmpty() && std::none_of(out.begin(), out.end(), [&](const g::Image* p) {
                return p->cairoSurface() == picture.cairoSurface();
            }))
            out.push_back(&picture);
    };
    for (const auto& op : ops) {
        if (op.kind == DrawOp::Kind::image && !op.deferred) add(op.raster);
        if (op.standIn) add(op.standIn->picture);
    }
}

// Draws the frame in the bands of rows `cuts` gives, side by side on the
// shared pool: each band with a canvas of its own on the target's pixels,
// clipped to its rows, drawing every operation that reaches them with its
// own wraps of the pictures. The kept layers' pictures kept already, or not
// drawn on the pool, are found first on this thread; a band waits for one
// being drawn where it meets it.
void renderInBands(std::span<const DrawOp> ops, g::Canvas& canvas, const Rect& clip, PendingPictures& pending,
                   const std::vector<int>& cuts) {
    const double s = canvas.scale();
    struct Found {
        const DrawOp* first;
        PixelArea area;
        g::Image picture;
        std::function<g::Image()> await;
    };
    std::vector<Found> found;
    forEachPictured(ops, [&](std::span<const DrawOp> content) {
        const auto area = keptArea(canvas, content, clip);
        if (!area) return;
        if (auto await = pending.awaited(content)) {
            found.push_back({content.data(), *area, {}, std::move(await)});
            return;
        }
        g::Image picture = KeptPictures::shared().picture(
            content, *area, s, [content](g::Canvas& c) { renderOps(content, c, std::nullopt); });
        found.push_back({content.data(), *area, std::move(picture), {}});
    });
    std::vector<const g::Image*> pictures;
    collectPictures(ops, pictures);
    const std::size_t bands = cuts.size() - 1;
    std::vector<BandShare> shares(bands);
    for (auto& share : shares) {
        for (const auto& f : found) {
            if (f.await)
                share.kept.emplace(f.first, BandShare::Kept{f.area, {}, f.await});
            else if (!f.picture.isEmpty())
                share.kept.emplace(f.first, BandShare::Kept{f.area, ownWrap(f.picture), {}});
        }
        for (const g::Image* p : pictures) share.pictures.emplace(p->cairoSurface(), ownWrap(*p));
    }
    g::Image& target = canvas.target();
    std::uint8_t* pixels = target.data();  // flushes what the canvas drew
    dispatch::concurrentPerform(bands, [&](std::size_t band) {
        g::Image rows = g::Image::wrap(pixels, target.pixelWidth(), target.pixelHeight(), target.stride(), s);
        if (rows.isEmpty()) return;
        g::Canvas c(rows);
        const Rect within = clip.intersection(
            {clip.x, cuts[band] / s, clip.width, (cuts[band + 1] - cuts[band]) / s});
        c.clip(within, false);
        renderOps(ops, c, within, nullptr, true, nullptr, &shares[band]);
    });
    target.markDirty();  // written through the bands' own surfaces
    pending.finishAll();  // the pictures drawn for the bands, kept
}

}  // namespace

void renderDisplayList(const DisplayList& list, g::Canvas& canvas, std::optional<Rect> clip) {
    PendingPictures pending(list.ops, canvas, clip);
    const auto size = canvas.size();
    const Rect whole = clip.value_or(Rect{0, 0, size.width, size.height});
    const double s = canvas.scale();
    // The bands' own canvases clip to their rows of `whole` alone: the
    // canvas's clip must not narrow it.
    const bool unclipped = canvas.clipBounds().contains(whole);
    if (onWholePixels(canvas) && unclipped && whole.width * whole.height * s * s >= bandedFramePixels) {
        if (const auto cuts = frameCuts(list.ops, canvas, whole); !cuts.empty()) {
            renderInBands(list.ops, canvas, whole, pending, cuts);
            return;
        }
    }
    renderOps(list.ops, canvas, clip, &pending);
}

void renderDisplayListOnOneThread(const DisplayList& list, g::Canvas& canvas, std::optional<Rect> clip) {
    PendingPictures pending(list.ops, canvas, clip);
    renderOps(list.ops, canvas, clip, &pending);
}

void renderDisplayListUnderEveryClip(const DisplayList& list, g::Canvas& canvas, std::optional<Rect> clip) {
    PendingPictures pending(list.ops, canvas, clip);
    renderOps(list.ops, canvas, clip, &pending, false);
}

std::optional<g::Canvas::PixelPart> opaqueStart(const DisplayList& list, g::Canvas& canvas) {
    if (!onWholePixels(canvas)) return std::nullopt;
    const double s = canvas.scale();
    LaterClips clips;
    for (const auto& op : list.ops) {
        if (op.kind == DrawOp::Kind::pushLayer) {
            if (!onlyClips(op.layer)) return std::nullopt;
            clips.push(canvas, *op.layer.clip);
            continue;
        }
        if (op.kind != DrawOp::Kind::image || !op.deferred || !op.deferred->opaque() || !oneToOne(op, s))
            return std::nullopt;
        const PixelArea drawn{static_cast<int>(std::lround(op.rect.x * s)), static_cast<int>(std::lround(op.rect.y * s)),
                              static_cast<int>(std::lround(op.rect.width * s)),
                              static_cast<int>(std::lround(op.rect.height * s))};
        auto part = clips.left() ? coveredPart(canvas, clips, drawn) : g::Canvas::PixelPart{0, 0, drawn.width, drawn.height};
        if (part.width <= 0 || part.height <= 0) return std::nullopt;
        // In the canvas's pixels, within them.
        const auto size = canvas.size();
        const PixelArea target{0, 0, static_cast<int>(std::lround(size.width * s)),
                               static_cast<int>(std::lround(size.height * s))};
        part = partWithin(drawn, part, target);
        if (part.width <= 0 || part.height <= 0) return std::nullopt;
        return g::Canvas::PixelPart{drawn.x + part.x, drawn.y + part.y, part.width, part.height};
    }
    return std::nullopt;
}

g::Image drawLayerPicture(std::span<const DrawOp> content, PixelArea area, double scale, int bands) {
    return LayerPicture(content, area, scale, bands).draw();
}

namespace {

// Whether a kept layer does nothing but keep its picture: a stand-in drawn
// in its place draws none of the layer's own effects.
bool onlyKeeps(const LayerEffects& l) {
    LayerEffects plain = l;
    plain.kept = false;
    return plain.trivial() && plain.transform.identity() && !plain.clip;
}

// The whole pixels of a kept layer's picture at `area` that its content
// covers opaquely, in points: those its opaque shadow's caster covers
// wholly (LayerPicture); empty when it has none.
Rect opaquePart(g::Canvas& canvas, std::span<const DrawOp> content, const PixelArea& area) {
    const auto* shadow = opaqueShadow(content);
    if (!shadow) return {};
    const double s = canvas.scale();
    LaterClips cover;
    cover.push(canvas, *shadow->caster);
    const PixelArea shape = pixelsTouched(shadow->caster->bounds(), s);
    auto covered = coveredPart(canvas, cover, shape);
    covered.x += shape.x, covered.y += shape.y;
    // Within the picture.
    const auto within = partWithin({0, 0, 0, 0}, covered, area);
    if (within.width <= 0 || within.height <= 0) return {};
    return {within.x / s, within.y / s, within.width / s, within.height / s};
}

}  // namespace

void StandIns::learn(const DisplayList& list, g::Canvas& canvas) {
    if (!onWholePixels(canvas)) return;
    const auto& kept = KeptPictures::shared();
    const std::span<const DrawOp> ops(list.ops);
    forEachPicturedLayer(ops, [&](std::size_t push, std::size_t pop) {
        const DrawOp& op = ops[push];
        if (op.owner == 0 || op.standIn || !onlyKeeps(op.layer)) return;
        const auto content = ops.subspan(push + 1, pop - push - 1);
        const auto area = keptArea(canvas, content, std::nullopt);
        if (!area) return;
        auto picture = kept.find(content, *area, canvas.scale());
        if (!picture) return;
        pictures_[op.owner] = {std::move(*picture), *area, keptExtent(content).held, opaquePart(canvas, content, *area),
                               canvas.scale()};
    });
}

bool StandIns::standIn(DisplayList& list, const g::Canvas& canvas) const {
    if (pictures_.empty() || !onWholePixels(canvas)) return false;
    const double s = canvas.scale();
    bool any = false;
    const std::span<const DrawOp> ops(list.ops);
    forEachPicturedLayer(ops, [&](std::size_t push, std::size_t pop) {
        const auto found = pictures_.find(ops[push].owner);
        if (ops[push].owner == 0 || found == pictures_.end() || found->second.scale != s || !onlyKeeps(ops[push].layer))
            return;
        const Picture& stand = found->second;
        const auto content = ops.subspan(push + 1, pop - push - 1);
        const Rect held = keptExtent(content).held;
        // A layer of the same size (moved, or drawing something else) is
        // drawn as always, as is one whose own picture is kept.
        if (held.width == stand.held.width && held.height == stand.held.height) return;
        if (held.isEmpty() || stand.held.isEmpty()) return;
        const auto area = keptArea(canvas, content, std::nullopt);
        if (!area || KeptPictures::shared().has(content, *area, s)) return;
        // The map taking where the layer held its drawing to where it holds it.
        const double sx = held.width / stand.held.width, sy = held.height / stand.held.height;
        const auto x = [&](double v) { return held.x + (v - stand.held.x) * sx; };
        const auto y = [&](double v) { return held.y + (v - stand.held.y) * sy; };
        // Whole pixels: the nearest, and those wholly within.
        const auto nearest = [s](double v) { return std::round(v * s) / s; };
        const auto in = [s](double v) { return std::ceil(v * s) / s; };
        const auto out = [s](double v) { return std::floor(v * s) / s; };
        const Rect was{stand.area.x / s, stand.area.y / s, stand.area.width / s, stand.area.height / s};
        StandInPicture drawn{stand.picture, {}, {}};
        drawn.rect = {nearest(x(was.minX())), nearest(y(was.minY())), 0, 0};
        drawn.rect.width = nearest(x(was.maxX())) - drawn.rect.x;
        drawn.rect.height = nearest(y(was.maxY())) - drawn.rect.y;
        if (!stand.opaque.isEmpty()) {
            // A pixel in, for the rounding of where each takes its colour from.
            const double pixel = 1 / s;
            const double left = in(x(stand.opaque.minX()) + pixel), top = in(y(stand.opaque.minY()) + pixel);
            const double right = out(x(stand.opaque.maxX()) - pixel), bottom = out(y(stand.opaque.maxY()) - pixel);
            if (right > left && bottom > top) drawn.opaque = {left, top, right - left, bottom - top};
        }
        list.ops[push].standIn = std::make_shared<const StandInPicture>(std::move(drawn));
        any = true;
    });
    return any;
}

void StandIns::withdraw(DisplayList& list) {
    for (auto& op : list.ops) op.standIn.reset();
}

namespace {

// An underlay watches and keeps only what is cheap to compare and to hold:
// a frame with more operations in the rectangle, or a larger rectangle, is
// drawn as it is.
constexpr std::size_t underlayMostOperations = 96;
constexpr int underlayMostPixels = 1 << 18;
// After a frame that found nothing to keep, the frames drawn before it
// watches again.
constexpr int underlayRest = 30;

struct Within {
    std::size_t index = 0;
    int depth = 0;  // the layers around it
};

// The operations that may draw within `clip`, in order: those whose bounds,
// grown by the reach of their own effects and of the layers around them,
// meet it, and the layers around those. Two lists whose operations there
// are alike, at the same depths, draw the same pixels there, as a frame's
// damage takes it.
std::vector<Within> drawingWithin(std::span<const DrawOp> ops, const Rect& clip) {
    struct Open {
        std::size_t index;
        double reach;
        bool counted;
    };
    std::vector<Within> out;
    std::vector<Open> open;
    double reach = 1;  // anti-aliasing
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const auto& op = ops[i];
        if (op.kind == DrawOp::Kind::popLayer) {
            if (!open.empty()) {
                reach -= open.back().reach;
                open.pop_back();
            }
            continue;
        }
        const double own = op.kind == DrawOp::Kind::pushLayer ? layerReach(op.layer) : 0;
        const bool meets = op.bounds.insetBy(-(reach + own), -(reach + own)).intersects(clip);
        if (meets) {
            for (std::size_t d = 0; d < open.size(); ++d) {
                if (open[d].counted) continue;
                out.push_back({open[d].index, static_cast<int>(d)});
                open[d].counted = true;
            }
            out.push_back({i, static_cast<int>(open.size())});
        }
        if (op.kind == DrawOp::Kind::pushLayer) {
            open.push_back({i, own, meets});
            reach += own;
        }
    }
    return out;
}

// The layers open at `at`, outermost first.
std::vector<std::size_t> openAt(std::span<const DrawOp> ops, std::size_t at) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < at && i < ops.size(); ++i) {
        if (ops[i].kind == DrawOp::Kind::pushLayer)
            open.push_back(i);
        else if (ops[i].kind == DrawOp::Kind::popLayer && !open.empty())
            open.pop_back();
    }
    return open;
}

}  // namespace

void renderDisplayListAfresh(const DisplayList& list, g::Canvas& canvas, const Rect& clip, Underlay& u) {
    const std::span<const DrawOp> ops = list.ops;
    g::Image& target = canvas.target();
    const double s = canvas.scale();
    const PixelArea area{static_cast<int>(std::lround(clip.x * s)), static_cast<int>(std::lround(clip.y * s)),
                         static_cast<int>(std::lround(clip.width * s)), static_cast<int>(std::lround(clip.height * s))};
    // Only a rectangle of whole pixels within the picture, drawn on as it is.
    const bool onPixels = onWholePixels(canvas) && area.x * 1.0 == clip.x * s && area.y * 1.0 == clip.y * s &&
                          area.width * 1.0 == clip.width * s && area.height * 1.0 == clip.height * s &&
                          area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 &&
                          area.x + area.width <= target.pixelWidth() && area.y + area.height <= target.pixelHeight() &&
                          area.width * area.height <= underlayMostPixels;
    if (!onPixels) {
        u.clear();
        canvas.clear();
        renderDisplayList(list, canvas, clip);
        return;
    }
    if (u.x_ != area.x || u.y_ != area.y || u.width_ != area.width || u.height_ != area.height ||
        u.targetWidth_ != target.pixelWidth() || u.targetHeight_ != target.pixelHeight()) {
        u.clear();
        u.x_ = area.x, u.y_ = area.y, u.width_ = area.width, u.height_ = area.height;
        u.targetWidth_ = target.pixelWidth(), u.targetHeight_ = target.pixelHeight();
    }
    const std::size_t rowBytes = static_cast<std::size_t>(area.width) * sizeof(std::uint32_t);
    const auto row = [&](std::uint8_t* pixels, int y) {
        return pixels + static_cast<std::size_t>(area.y + y) * static_cast<std::size_t>(target.stride()) +
               static_cast<std::size_t>(area.x) * sizeof(std::uint32_t);
    };
    const auto within = drawingWithin(ops, clip);

    if (u.holds_) {
        const std::size_t held = u.seen_.size();
        bool stands = within.size() > held;
        for (std::size_t k = 0; stands && k < held; ++k)
            stands = within[k].depth == u.seen_[k].depth && ops[within[k].index] == u.seen_[k].op;
        if (stands) {
            Walk walk{.from = within[held].index, .open = openAt(ops, within[held].index)};
            if (std::all_of(walk.open.begin(), walk.open.end(), [&](std::size_t k) { return onlyClips(ops[k].layer); })) {
                std::uint8_t* pixels = target.data();
                for (int y = 0; y < area.height; ++y)
                    std::memcpy(row(pixels, y), u.pixels_.data() + static_cast<std::size_t>(y) * area.width, rowBytes);
                target.markDirty();
                ++u.reused_;
                PendingPictures pending(ops.subspan(walk.from), canvas, clip);
                renderOps(ops, canvas, clip, &pending, true, &walk);
                return;
            }
        }
        u.holds_ = false;
        u.seen_.clear();
    }

    // Where this frame first differs from the last, in the rectangle: the
    // drawing that changes in place, or the outermost layer around it that
    // does more than clip. What lies beneath it is kept on the way.
    Walk walk;
    std::size_t beneath = 0;
    if (u.idle_ > 0) {
        --u.idle_;
    } else if (!u.seen_.empty()) {
        std::size_t first = 0;
        while (first < within.size() && first < u.seen_.size() && within[first].depth == u.seen_[first].depth &&
               ops[within[first].index] == u.seen_[first].op)
            ++first;
        if (first < within.size() && first < u.seen_.size()) {
            std::size_t at = within[first].index;
            for (std::size_t k : openAt(ops, at)) {
                if (onlyClips(ops[k].layer)) continue;
                at = k;
                break;
            }
            // The layers around a drawing that may draw there are among those that may.
            beneath = static_cast<std::size_t>(
                std::find_if(within.begin(), within.end(), [at](const Within& w) { return w.index == at; }) -
                within.begin());
            const bool drawn = std::any_of(within.begin(), within.begin() + static_cast<std::ptrdiff_t>(beneath),
                                           [&](const Within& w) {
                                               const auto& op = ops[w.index];
                                               return op.kind != DrawOp::Kind::pushLayer || op.layer.kept;
                                           });
            if (drawn) walk.keepAt = at;
        }
        if (walk.keepAt == SIZE_MAX) u.idle_ = underlayRest;
    }
    bool kept = false;
    if (walk.keepAt != SIZE_MAX) {
        walk.keep = [&] {
            const std::uint8_t* pixels = target.data();
            u.pixels_.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
            for (int y = 0; y < area.height; ++y)
                std::memcpy(u.pixels_.data() + static_cast<std::size_t>(y) * area.width,
                            row(const_cast<std::uint8_t*>(pixels), y), rowBytes);
            kept = true;
        };
    }
    canvas.clear();
    {
        PendingPictures pending(ops, canvas, clip);
        renderOps(ops, canvas, clip, &pending, true, &walk);
    }
    if (kept) {
        u.seen_.resize(beneath);  // alike in this frame and the last
        u.holds_ = true;
        return;
    }
    u.seen_.clear();
    if (u.idle_ > 0 || within.size() > underlayMostOperations) return;
    u.seen_.reserve(within.size());
    for (const auto& w : within) u.seen_.push_back({w.depth, ops[w.index]});
}

}  // namespace tarnhollow::platform::views

namespace tarnhollow::platform::views {

Size symbolSize(double pointSize) {
    auto s = g::symbols::size(pointSize);
    return {s.width, s.height};
}

}  // namespace tarnhollow::platform::views
