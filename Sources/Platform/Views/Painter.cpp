#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iterator>
#include <span>
#include <unordered_map>

#include "Platform/Views/DisplayList.h"
#include "Platform/Views/Nodes.h"
#include "Platform/Views/PaintNodes.h"
#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

// --- Transforms and lists ---

Transform Transform::rotate(double r) {
    double c = std::cos(r), s = std::sin(r);
    return {c, s, -s, c, 0, 0};
}

Transform Transform::after(const Transform& f) const {
    // (this ∘ f)(p) = this(f(p))
    return {a * f.a + c * f.b, b * f.a + d * f.b,        a * f.c + c * f.d,
            b * f.c + d * f.d, a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
}

Rect Transform::apply(const Rect& r) const {
    if (identity()) return r;
    Point p[4] = {apply(Point{r.x, r.y}), apply(Point{r.maxX(), r.y}), apply(Point{r.x, r.maxY()}),
                  apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, y0 = p[0].y, x1 = x0, y1 = y0;
    for (auto& q : p) x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool DrawOp::operator==(const DrawOp& o) const {
    if (kind != o.kind || bounds != o.bounds) return false;
    switch (kind) {
        case Kind::pushLayer: return layer == o.layer;
        case Kind::popLayer: return true;
        case Kind::fill:
            return path == o.path && paint == o.paint && paintRect == o.paintRect && rule == o.rule &&
                   antialias == o.antialias && material == o.material;
        case Kind::stroke: return path == o.path && paint == o.paint && paintRect == o.paintRect && stroke == o.stroke;
        case Kind::text: return text == o.text && textColor == o.textColor && rect == o.rect;
        case Kind::image:
            return raster.cairoSurface() == o.raster.cairoSurface() && deferred == o.deferred && rect == o.rect &&
                   source == o.source &&
                   quality == o.quality;
        case Kind::canvas: return rect == o.rect && version == o.version;
        case Kind::symbol:
            return image == o.image && rect == o.rect && symbolFont == o.symbolFont && textColor == o.textColor &&
                   secondary == o.secondary;
    }
    return false;
}

Rect DisplayList::bounds() const {
    Rect r;
    for (const auto& op : ops) r = r.unionWith(op.bounds);
    return r;
}

std::uint64_t DisplayList::newSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

std::vector<MaterialRegion> materialRegions(const DisplayList& list) {
    struct Around {
        Transform transform;  // global points to the window's
        double opacity = 1;
        std::optional<Rect> clip;  // in the window's points
    };
    std::vector<MaterialRegion> regions;
    std::vector<Around> open{Around{}};
    for (const DrawOp& op : list.ops) {
        if (op.kind == DrawOp::Kind::pushLayer) {
            const Around& outer = open.back();
            Around inner = outer;
            // The layer's transform maps what it holds, then the outer ones map that.
            inner.transform = outer.transform.after(op.layer.transform);
            inner.opacity *= op.layer.opacity;
            if (op.layer.clip) {
                Rect cut = inner.transform.apply(op.layer.clip->bounds());
                inner.clip = outer.clip ? outer.clip->intersection(cut) : cut;
            }
            open.push_back(inner);
            continue;
        }
        if (op.kind == DrawOp::Kind::popLayer) {
            if (open.size() > 1) open.pop_back();
            continue;
        }
        if (op.kind != DrawOp::Kind::fill || !op.material) continue;
        const Around& around = open.back();
        const Transform& t = around.transform;
        if (t.b != 0 || t.c != 0 || t.a <= 0 || t.d <= 0 || around.opacity <= 0) continue;
        Rect frame = t.apply(op.material->rect);
        if (around.clip) frame = frame.intersection(*around.clip);
        if (frame.isEmpty()) continue;
        const double radius = std::min(op.material->cornerRadius * std::min(t.a, t.d),
                                       std::min(frame.width, frame.height) / 2);
        regions.push_back(
            {op.material->material, frame, radius, op.material->continuousCorners, std::min(1.0, around.opacity)});
    }
    return regions;
}

namespace {

// For each operation of `list`, whether it lies inside a kept layer drawn
// from its picture: under no transform at all (a kept layer under a turn, a
// scale or a move off whole pixels is drawn as a plain group, clipped like
// any other).
std::vector<bool> keptNesting(const DisplayList& list) {
    std::vector<bool> inside(list.ops.size());
    struct Open {
        bool kept;    // this layer or one around it keeps its picture
        bool turned;  // this layer or one around it is transformed
    };
    std::vector<Open> open;
    for (std::size_t i = 0; i < list.ops.size(); ++i) {
        const auto& op = list.ops[i];
        const bool keptAround = !open.empty() && open.back().kept && !open.back().turned;
        inside[i] = keptAround;
        if (op.kind == DrawOp::Kind::pushLayer) {
            const bool turned = (!open.empty() && open.back().turned) || !op.layer.transform.identity();
            open.push_back({(!open.empty() && open.back().kept) || op.layer.kept, turned});
        } else if (op.kind == DrawOp::Kind::popLayer && !open.empty()) {
            open.pop_back();
        }
    }
    return inside;
}

// How far a layer's effects reach beyond what it holds.
double spread(const LayerEffects& l) {
    double s = l.blur * 3;
    if (l.shadow) s = std::max(s, l.shadow->radius * 3 + std::max(std::abs(l.shadow->x), std::abs(l.shadow->y)));
    return s;
}

// The layers around the records of one list, one after another: a record's
// are a stretch of it, shared by the records between two changes of layer.
using Contexts = std::vector<const DrawOp*>;

// Each drawing op with the layers around it, as one comparable record; or
// a run of ops moved unchanged from the last frame's list into the next
// (`run`), the same record in both.
struct Flat {
    const Contexts* contexts = nullptr;
    std::size_t contextAt = 0, depth = 0;  // the layers around it, in `contexts`
    const DrawOp* op = nullptr;
    const KeptRun* run = nullptr;
    Rect reach;  // ops only: a run's is worked out when it is needed
    std::span<const DrawOp* const> context() const { return {contexts->data() + contextAt, depth}; }
    bool operator==(const Flat& o) const {
        if (depth != o.depth || run != o.run) return false;
        if (!run && !(*op == *o.op)) return false;
        const auto mine = context(), theirs = o.context();
        for (std::size_t i = 0; i < depth; ++i)
            if (!(*mine[i] == *theirs[i])) return false;
        return true;
    }
};

// Where a drawing op inside the layers of `stack` may draw.
Rect reachOf(const DrawOp& op, std::span<const DrawOp* const> stack) {
    Rect reach = op.bounds;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        double s = spread((*it)->layer);
        reach = reach.insetBy(-s, -s);
    }
    return reach;
}

// Records of `list`; `runs` by where they start in it (`begin` in the last
// frame's list, `to` in the next one's). The operations of a run in the
// last frame's list are moved-from: only their kinds, bounds and layer
// numbers are read, never compared.
// `contexts` takes the layers around them; it is read, never grown, once
// the records are made.
std::vector<Flat> flatten(const DisplayList& list, const std::vector<std::pair<std::size_t, const KeptRun*>>& runs,
                          Contexts& contexts) {
    std::vector<Flat> out;
    out.reserve(list.ops.size());
    std::vector<const DrawOp*> stack;
    std::size_t at = 0;
    bool changed = true;  // the stack since it was last added to `contexts`
    const auto context = [&] {
        if (changed) {
            at = contexts.size();
            contexts.insert(contexts.end(), stack.begin(), stack.end());
            changed = false;
        }
        return at;
    };
    auto nextRun = runs.begin();
    for (std::size_t i = 0; i < list.ops.size(); ++i) {
        // Runs of nothing (an element that drew nothing) leave no record.
        while (nextRun != runs.end() && (nextRun->first < i || nextRun->second->end == nextRun->second->begin))
            ++nextRun;
        if (nextRun != runs.end() && nextRun->first == i) {
            const KeptRun* run = nextRun->second;
            out.push_back({&contexts, context(), stack.size(), nullptr, run, {}});
            i += run->end - run->begin - 1;  // a run's layers close within it
            ++nextRun;
            continue;
        }
        const auto& op = list.ops[i];
        if (op.kind == DrawOp::Kind::pushLayer) {
            stack.push_back(&op);
            changed = true;
        } else if (op.kind == DrawOp::Kind::popLayer) {
            if (!stack.empty()) stack.pop_back();
            changed = true;
        } else {
            out.push_back({&contexts, context(), stack.size(), &op, nullptr, reachOf(op, stack)});
        }
    }
    return out;
}

// Where the ops of a run starting at `first` in `list` may draw.
Rect runReach(const DisplayList& list, std::size_t first, const Flat& record) {
    Rect reach;
    const auto around = record.context();
    std::vector<const DrawOp*> stack(around.begin(), around.end());
    const std::size_t last = first + (record.run->end - record.run->begin);
    for (std::size_t i = first; i < last && i < list.ops.size(); ++i) {
        const auto& op = list.ops[i];
        if (op.kind == DrawOp::Kind::pushLayer) {
            stack.push_back(&op);
        } else if (op.kind == DrawOp::Kind::popLayer) {
            if (stack.size() > record.depth) stack.pop_back();
        } else {
            reach = reach.unionWith(reachOf(op, stack));
        }
    }
    return reach;
}

// A cheap key for finding candidates: equal records have equal keys.
std::size_t flatKey(const Flat& flat) {
    auto mix = [](std::size_t seed, double value) {
        return seed ^ (std::hash<double>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    };
    if (flat.run) {
        return mix(std::hash<const void*>{}(flat.run), static_cast<double>(flat.depth));
    }
    const Rect& r = flat.op->bounds;
    std::size_t key = std::hash<int>{}(static_cast<int>(flat.op->kind));
    key = mix(mix(mix(mix(key, r.x), r.y), r.width), r.height);
    key = mix(key, static_cast<double>(flat.depth));
    if (flat.depth > 0) {
        const Rect& layer = flat.context().back()->bounds;
        key = mix(mix(key, layer.x), layer.y);
    }
    return key;
}

// How far ahead in the old list a record's match is looked for: a run of
// old records skipped there is repainted, so a far match of one record
// (say, one drawn in a new place in the order) is left unmatched instead.
constexpr std::size_t farthestMatch = 512;

}  // namespace

std::vector<Rect> damageBetween(const DisplayList& before, const DisplayList& after,
                                const std::vector<KeptRun>& kept) {
    std::vector<std::pair<std::size_t, const KeptRun*>> runsBefore, runsAfter;
    for (const auto& run : kept) {
        runsBefore.emplace_back(run.begin, &run);
        runsAfter.emplace_back(run.to, &run);
    }
    std::sort(runsBefore.begin(), runsBefore.end());
    std::sort(runsAfter.begin(), runsAfter.end());
    Contexts contextsBefore, contextsAfter;
    auto a = flatten(before, runsBefore, contextsBefore), b = flatten(after, runsAfter, contextsAfter);
    std::vector<bool> matchedA(a.size()), matchedB(b.size());
    // Matched records keep their order in both lists, so everything drawn
    // outside the damage is drawn in the same order over the same records.
    // Each new record takes the nearest equal old one after the last match:
    // a run of records that changed, came or went (a moved block with its
    // texts and icons) costs the repaint of its own places only, and the
    // records after it still find theirs.
    std::unordered_map<std::size_t, std::vector<std::size_t>> places;
    places.reserve(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) places[flatKey(a[k])].push_back(k);
    std::size_t j = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const auto found = places.find(flatKey(b[i]));
        if (found == places.end()) continue;
        const auto& candidates = found->second;
        for (auto k = std::lower_bound(candidates.begin(), candidates.end(), j);
             k != candidates.end() && *k < j + farthestMatch; ++k) {
            if (a[*k] == b[i]) {
                matchedA[*k] = matchedB[i] = true;
                j = *k + 1;
                break;
            }
        }
    }
    std::vector<Rect> damage;
    auto add = [&](Rect r) {
        if (r.isEmpty()) return;
        for (auto& d : damage) {
            if (d.intersects(r)) {
                d = d.unionWith(r);
                return;
            }
        }
        damage.push_back(r);
    };
    // A run left unmatched (drawn in another order, or inside other layers)
    // is repainted where it was and where it is.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!matchedA[i]) add(a[i].run ? runReach(before, a[i].run->begin, a[i]) : a[i].reach);
    for (std::size_t i = 0; i < b.size(); ++i)
        if (!matchedB[i]) add(b[i].run ? runReach(after, b[i].run->to, b[i]) : b[i].reach);
    // A blur or a shadow cast from a layer's pixels depends on all of the
    // layer: repainting a part of it would blur or cast from that part alone,
    // with edges where the repaint is cut. Such a layer is repainted whole
    // wherever a change touches its reach (a shadow cast from a known shape
    // does not need it, nor a layer inside a kept picture, which is drawn
    // whole into its picture and only copied where the repaint reaches).
    const auto insideKept = keptNesting(after);
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < after.ops.size(); ++i) {
            const auto& op = after.ops[i];
            if (op.kind != DrawOp::Kind::pushLayer || insideKept[i]) continue;
            const auto& l = op.layer;
            if (!(l.blur > 0) && !(l.shadow && !l.shadow->caster)) continue;
            const double s = spread(l);
            const Rect whole = op.bounds.insetBy(-s, -s);
            for (auto& d : damage) {
                if (!d.intersects(whole)) continue;
                const Rect widened = d.unionWith(whole);
                if (widened == d) continue;
                d = widened;
                grew = true;
            }
        }
    }
    // Merge what overlaps after growing.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < damage.size() && !merged; ++i)
            for (std::size_t k = i + 1; k < damage.size() && !merged; ++k)
                if (damage[i].intersects(damage[k])) {
                    damage[i] = damage[i].unionWith(damage[k]);
                    damage.erase(damage.begin() + static_cast<long>(k));
                    merged = true;
                }
    }
    return damage;
}

Painter::Painter(DisplayList& list, DisplayList& last, std::uint64_t paint)
    : list_(list), last_(&last), paint_(paint) {
    list_.serial = DisplayList::newSerial();
}

// Where `e`'s operations lie in the list `serial`: its own record when it was
// drawn or kept into that list; else found through the ancestors whose
// operations moved on whole since the record was made (each keeps where it
// was last drawn afresh, and a record made then lies at the same distance
// from its start ever since). Only the element's own record moves when it is
// kept, so keeping a large subtree costs no walk of it.
std::optional<Element::Drawn> recordIn(const Element& e, std::uint64_t serial) {
    Element::Drawn r = e.drawn;
    if (r.list == 0) return std::nullopt;
    for (const Element* y = e.parent; y && r.list != serial; y = y->parent) {
        const Element::Drawn& a = y->drawn;
        if (a.list == 0 || a.origin != r.list) continue;
        if (r.begin < a.originBegin || r.end - a.originBegin > a.end - a.begin) return std::nullopt;
        r.end = a.begin + (r.end - a.originBegin);
        r.begin = a.begin + (r.begin - a.originBegin);
        r.list = a.list;
    }
    if (r.list != serial) return std::nullopt;
    return r;
}

bool Painter::keep(Element& e) {
    if (!last_ || last_->serial == 0) return false;
    const auto found = recordIn(e, last_->serial);
    if (!found) return false;
    const Element::Drawn& d = *found;
    if (e.drawChange > d.paint || d.paint < e.graph.drewAllAfter()) return false;
    if (d.presented != e.presentedFrame || !(d.transform == transform()) || d.end > last_->ops.size()) return false;
    const std::size_t to = list_.ops.size();
    list_.ops.insert(list_.ops.end(), std::make_move_iterator(last_->ops.begin() + static_cast<long>(d.begin)),
                     std::make_move_iterator(last_->ops.begin() + static_cast<long>(d.end)));
    kept_.push_back({d.begin, d.end, to});
    // The element's record follows its operations into the new list; those
    // of its descendants are found through it (`recordIn`).
    e.drawn = d;
    e.drawn.list = list_.serial;
    e.drawn.begin = to;
    e.drawn.end = to + (d.end - d.begin);
    return true;
}

void Painter::drew(Element& e, std::size_t begin, const Transform& transform) {
    ++painted_;
    if (list_.serial == 0) return;
    e.drawn = {list_.serial, paint_, begin, list_.ops.size(), transform, e.presentedFrame, list_.serial, begin};
}

void Painter::pushLayer(const LayerEffects& effects, const Rect& bounds, std::uint64_t owner) {
    // Made with its effects rather than given them afterwards: g++ 12 takes
    // the copy assignment over a default shadow's empty caster for a read of
    // what was never set.
    DrawOp op{.kind = DrawOp::Kind::pushLayer, .bounds = transform().apply(bounds), .layer = effects, .owner = owner};
    pushed_.push_back(list_.ops.size());
    list_.ops.push_back(std::move(op));
    transforms_.push_back(effects.transform.after(transform()));
}

void Painter::popLayer() {
    DrawOp op;
    op.kind = DrawOp::Kind::popLayer;
    if (!pushed_.empty()) {
        std::size_t at = pushed_.back();
        pushed_.pop_back();
        if (transform().identity()) {
            Rect content;
            for (std::size_t i = at + 1; i < list_.ops.size(); ++i) content = content.unionWith(list_.ops[i].bounds);
            list_.ops[at].layer.contentBounds = content;
        }
    }
    list_.ops.push_back(std::move(op));
    if (transforms_.size() > 1) transforms_.pop_back();
}

namespace {

// Where a fill of `shape` may change a pixel. A radial gradient that ends
// in a clear colour pads with it beyond its end circle, and Canvas::fill
// cuts it there, a pixel or two out: a glow over a pane then touches only
// the rows its circle reaches, and a kept picture of it holds only those.
// Its top and left are moved in by whole even points only, so such a
// picture lies on the same even pixels as one of the whole shape would
// (the reduced gradient's samples are placed by them). Under a transform
// that scales or turns, all of the shape.
Rect fillReach(const Rect& shape, const Paint& paint, const Rect& paintRect, const Transform& transform) {
    const auto* r = std::get_if<RadialGradient>(&paint);
    if (!r || r->stops.empty() || !(r->endRadius >= std::max(0.0, r->startRadius)) || transform.a != 1 ||
        transform.b != 0 || transform.c != 0 || transform.d != 1)
        return shape;
    // Padding takes the stop added last at the greatest location.
    const GradientStop* last = &r->stops.front();
    for (const auto& stop : r->stops)
        if (std::clamp(stop.location, 0.0, 1.0) >= std::clamp(last->location, 0.0, 1.0)) last = &stop;
    if (last->color.alpha > 0) return shape;
    const Point center = r->center.in(paintRect);
    constexpr double grow = 4;  // beyond the canvas's cut, two pixels at half a pixel a point or more
    const double reach = r->endRadius + grow;
    const auto inward = [](double edge, double cut) { return cut > edge ? edge + 2 * std::floor((cut - edge) / 2) : edge; };
    const double left = inward(shape.minX(), center.x - reach), top = inward(shape.minY(), center.y - reach);
    const double right = std::min(shape.maxX(), center.x + reach), bottom = std::min(shape.maxY(), center.y + reach);
    if (!(right > left && bottom > top)) return shape;
    return {left, top, right - left, bottom - top};
}

}  // namespace

void Painter::fill(const PathData& path, const Paint& paint, const Rect& paintRect, FillRule rule, bool antialias) {
    DrawOp op;
    op.kind = DrawOp::Kind::fill;
    op.path = path;
    op.paint = paint;
    op.paintRect = paintRect;
    op.rule = rule;
    op.antialias = antialias;
    op.bounds = transform().apply(fillReach(path.bounds(), paint, paintRect, transform()));
    list_.ops.push_back(std::move(op));
}

void Painter::fillMaterial(const PathData& path, const Color& tint, const MaterialMark& mark) {
    fill(path, tint, path.bounds());
    list_.ops.back().material = mark;
}

void Painter::stroke(const PathData& path, const Paint& paint, const Rect& paintRect, const StrokeStyle& style) {
    DrawOp op;
    op.kind = DrawOp::Kind::stroke;
    op.path = path;
    op.paint = paint;
    op.paintRect = paintRect;
    op.stroke = style;
    double w = style.lineWidth / 2 + (style.lineJoin == LineJoin::miter ? style.lineWidth * 2 : 0) + 1;
    op.bounds = transform().apply(path.bounds().insetBy(-w, -w));
    list_.ops.push_back(std::move(op));
}

void Painter::text(const TextRequest& request, const Rect& rect, const Color& color) {
    DrawOp op;
    op.kind = DrawOp::Kind::text;
    op.text = request;
    op.rect = rect;
    op.textColor = color;
    // Glyphs may overhang their box a little (italics, accents).
    op.bounds = transform().apply(rect.insetBy(-2, -2));
    list_.ops.push_back(std::move(op));
}

void Painter::image(const graphics::Image& raster, const Rect& rect, std::optional<Rect> source,
                    ImageQuality quality) {
    DrawOp op;
    op.kind = DrawOp::Kind::image;
    op.raster = raster;
    op.source = source;
    op.quality = quality;
    op.rect = rect;
    op.bounds = transform().apply(rect);
    list_.ops.push_back(std::move(op));
}

void Painter::image(std::shared_ptr<const graphics::DeferredImage> deferred, const Rect& rect,
                    std::optional<Rect> source, ImageQuality quality) {
    image(graphics::Image(), rect, source, quality);
    list_.ops.back().deferred = std::move(deferred);
}

void Painter::canvas(const Rect& rect, CanvasDraw draw, std::uint64_t version) {
    DrawOp op;
    op.kind = DrawOp::Kind::canvas;
    op.rect = rect;
    op.canvas = std::move(draw);
    op.version = version;
    op.bounds = transform().apply(rect);
    list_.ops.push_back(std::move(op));
}

void Painter::symbol(const std::string& name, const Rect& box, const Font& font, const Color& color,
                     std::optional<Color> secondary) {
    DrawOp op;
    op.kind = DrawOp::Kind::symbol;
    op.image = name;
    op.rect = box;
    op.symbolFont = font;
    op.textColor = color;
    op.secondary = secondary;
    op.bounds = transform().apply(box);
    list_.ops.push_back(std::move(op));
}

// --- Painting the tree ---

namespace {

Transform scaleAbout(double sx, double sy, Point anchor) {
    return Transform::translate(anchor.x, anchor.y)
        .after(Transform::scale(sx, sy))
        .after(Transform::translate(-anchor.x, -anchor.y));
}

Transform rotateAbout(double radians, Point anchor) {
    return Transform::translate(anchor.x, anchor.y)
        .after(Transform::rotate(radians))
        .after(Transform::translate(-anchor.x, -anchor.y));
}

}  // namespace

namespace {

// Where the element is drawn: its own (possibly animating) frame from its
// parent's presented origin.
void presentFrame(Element& e) {
    Point origin = e.parent ? e.parent->presentedFrame.origin() : Point{};
    auto rel = e.current(channelFrame);
    if (rel.size() == 4)
        e.presentedFrame = {origin.x + rel[0], origin.y + rel[1], rel[2], rel[3]};
    else
        e.presentedFrame = e.frame;
}

// A subtree faded out completely draws nothing, but where it lies is still
// read (accessibility, the pointer): a view arriving with a fade has its
// frames from its first frame, not from its first visible one.
void presentFramesOnly(Element& e) {
    if (e.inactive) return;
    presentFrame(e);
    for (auto& c : e.children) presentFramesOnly(*c);
}

}  // namespace

namespace {

void paintAfresh(Element& e, Painter& painter) {
    bool layered = false;
    if (e.activeTransition) {
        double activeness = e.current(channelTransition, 0);
        if (activeness > 0) {
            auto fx = e.activeTransition->effect(activeness, !e.isRemoving(), e.presentedFrame.size());
            LayerEffects l;
            l.opacity = std::clamp(fx.opacity, 0.0, 1.0);
            l.blur = fx.blur;
            Point anchor = fx.scaleAnchor.in(e.presentedFrame);
            l.transform = Transform::translate(fx.offset.x, fx.offset.y).after(scaleAbout(fx.scale, fx.scale, anchor));
            if (l.opacity <= 0) {
                for (auto& c : e.children) presentFramesOnly(*c);
                return;
            }
            painter.pushLayer(l, e.presentedFrame);
            layered = true;
        } else if (!e.isRemoving() && !e.animating()) {
            e.activeTransition.reset();
        }
    }
    e.node->paint(e, painter);
    if (layered) painter.popLayer();
    if (!e.parent) paintPresentations(e, painter);
}

}  // namespace

void paintElement(Element& e, Painter& painter) {
    if (e.inactive) return;
    presentFrame(e);
    if (painter.keep(e)) return;
    const std::size_t begin = painter.list().ops.size();
    const Transform transform = painter.transform();
    paintAfresh(e, painter);
    painter.drew(e, begin, transform);
}

void Node::paint(Element& e, Painter& painter) const {
    draw(e, painter);
    for (auto& c : e.children) paintElement(*c, painter);
}

void LayerNode::paint(Element& e, Painter& painter) const {
    for (Element* c : drawingOrder(e)) paintElement(*c, painter);
}

namespace {

// Where a text whose frame is on its way (`shown`, animated towards its
// laid-out size `laid`) draws the lines of its layout: as wide and high as
// it was laid out, from the frame's top, along it as its lines align.
Rect laidOutTextBox(const Rect& shown, Size laid, TextAlignment alignment) {
    if (shown.size() == laid) return shown;
    const double along = alignment == TextAlignment::leading  ? 0
                         : alignment == TextAlignment::center ? 0.5
                                                              : 1;
    return {shown.x + (shown.width - laid.width) * along, shown.y, laid.width, laid.height};
}

}  // namespace

void TextNode::draw(Element& e, Painter& painter) const {
    auto& measurer = e.graph.measurer();
    auto ideal = measurer.measure(request(e, std::nullopt));
    // A text keeps the lines its layout gave it. While its frame animates
    // (words coming or changing with an animation) those lines move with
    // it: wrapped again at each step's width, a frame growing from nothing
    // would draw them a character or two a line, far below its box. What
    // the text may touch is the box its lines fill, so that the frames
    // after it repaint all it drew.
    const Rect box = laidOutTextBox(e.presentedFrame, e.frame.size(), e.env->multilineTextAlignment);
    auto req = request(e, box.width >= ideal.size.width - 0.01 ? std::nullopt : std::optional(box.width));
    auto fg = e.env->foreground();
    auto c = e.animate(channelText, {fg.red, fg.green, fg.blue, fg.alpha});
    Color color(c[0], c[1], c[2], c[3]);
    // A content change still fading: the old text out, the new one in.
    auto fade = e.channels.find(channelText + 1);
    auto* change = std::any_cast<TextChange>(&e.memo);
    if (change && fade != e.channels.end() && fade->second.running &&
        !fade->second.animation.finished(e.graph.now() - fade->second.start)) {
        double p = std::clamp(e.current(channelText + 1, 1), 0.0, 1.0);
        bool numeric = e.env->contentTransition == ContentTransition::numericText;
        double rise = numeric ? e.presentedFrame.height * 0.6 : 0;
        auto oldReq = req;
        oldReq.runs = change->previous;
        for (auto& run : oldReq.runs)
            if (!run.font) run.font = e.env->font;
        oldReq.width.reset();
        // The old words on one line a paragraph, from the frame's corner.
        const Size old = measurer.measure(oldReq).size;
        const Rect oldBox{e.presentedFrame.x, e.presentedFrame.y, old.width, old.height};
        bool up = change->up;
        LayerEffects out;
        out.opacity = 1 - p;
        out.transform = Transform::translate(0, (up ? -rise : rise) * p);
        painter.pushLayer(out, oldBox.unionWith(e.presentedFrame));
        painter.text(oldReq, oldBox, color);
        painter.popLayer();
        LayerEffects in;
        in.opacity = p;
        in.transform = Transform::translate(0, (up ? rise : -rise) * (1 - p));
        painter.pushLayer(in, box.unionWith(e.presentedFrame));
        painter.text(req, box, color);
        painter.popLayer();
        return;
    }
    painter.text(req, box, color);
}

void ShapeNode::draw(Element& e, Painter& painter) const {
    Rect r = e.presentedFrame;
    Shape s = shape;
    if (!s.data().empty()) s = s.withData(e.animate(channelCustom, s.data()).toVector());
    auto trim = e.animate(channelTrim, {s.trimFrom(), s.trimTo()});
    s = s.trim(trim[0], trim[1]);
    Paint p = paint;
    if (std::holds_alternative<ForegroundStyle>(p)) p = Color(e.env->foreground());
    if (auto* c = std::get_if<Color>(&p)) {
        auto v = e.animate(channelFill, {c->red, c->green, c->blue, c->alpha});
        p = Color(v[0], v[1], v[2], v[3]);
    }
    if (mode == Mode::fill) {
        painter.fill(s.path(r), p, r, s.rule());
        return;
    }
    StrokeStyle st = style;
    auto sv = e.animate(channelStroke, {st.lineWidth, st.dashPhase});
    st.lineWidth = sv[0];
    st.dashPhase = sv[1];
    if (mode == Mode::strokeBorder) s = s.inset(st.lineWidth / 2);
    painter.stroke(s.path(r), p, r, st);
}

bool ShapeNode::hitsOwnContent(const Element& e, Point p) const {
    if (mode == Mode::fill) return shape.contains(e.presentedFrame, p);
    // A stroked shape is its line: what it encloses stays open to the views
    // beneath (a border laid over a card leaves the card's buttons working).
    const double width = style.lineWidth;
    const Shape outer = mode == Mode::stroke ? shape.inset(-width / 2) : shape;
    const Shape inner = mode == Mode::stroke ? shape.inset(width / 2) : shape.inset(width);
    return outer.contains(e.presentedFrame, p) && !inner.contains(e.presentedFrame, p);
}

// --- Effects ---

namespace {
// The environment a foreground colour last made, and from which.
struct ForegroundMade {
    std::shared_ptr<const EnvironmentValues> from, made;
    Color color;
};
}  // namespace

std::shared_ptr<const EnvironmentValues> EffectNode::environmentBelow(
    Element& e, std::shared_ptr<const EnvironmentValues> inherited) const {
    if (kind != Kind::foreground) return inherited;
    const Color color{values[0], values[1], values[2], values[3]};
    // The same colour over the same environment hands the subtree the
    // values it made last time: the components below see no change.
    if (const auto* last = std::any_cast<ForegroundMade>(&e.memo); last && last->from == inherited &&
                                                                    last->color == color)
        return last->made;
    auto changed = std::make_shared<EnvironmentValues>(*inherited);
    changed->foregroundColor = color;
    e.memo = ForegroundMade{std::move(inherited), changed, color};
    return changed;
}

void EffectNode::update(Element& e, ViewGraph&) const {
    e.env = environmentBelow(e, e.env);
    e.reconcile(children);
}

void EffectNode::paint(Element& e, Painter& painter) const {
    if (kind == Kind::foreground) {
        Node::paint(e, painter);
        return;
    }
    int channel = channelOpacity + static_cast<int>(kind);
    const ChannelValues v = values.empty() ? ChannelValues{} : e.animate(channel, values);
    LayerEffects l;
    Rect r = e.presentedFrame;
    switch (kind) {
        case Kind::foreground: break;
        case Kind::opacity:
            l.opacity = std::clamp(v[0], 0.0, 1.0);
            if (l.opacity <= 0) {
                for (auto& c : e.children) presentFramesOnly(*c);
                return;
            }  // nothing to see
            break;
        case Kind::brightness: l.brightness = v[0]; break;
        case Kind::saturation: l.saturation = v[0]; break;
        case Kind::scale: l.transform = scaleAbout(v[0], v[1], anchor.in(r)); break;
        case Kind::rotation: l.transform = rotateAbout(v[0], anchor.in(r)); break;
        case Kind::blur:
            l.blur = std::max(0.0, v[0]);
            l.blurOpaque = flag;
            break;
        case Kind::shadow:
            l.shadow = ShadowEffect{Color(v[0], v[1], v[2], v[3]), v[4], v[5], v[6]};
            if (shape) {
                l.shadow->caster = shape->path(r);
                l.shadow->covered = flag;
            }
            break;
        case Kind::clip:
            l.clip = shape->path(r);
            l.clipAntialiased = flag;
            break;
        case Kind::mask:
            l.maskPaint = Paint(*gradient);
            l.maskRect = r;
            break;
        case Kind::group: l.group = true; break;
        case Kind::kept: l.kept = flag; break;
    }
    bool needed = !l.trivial() || !l.transform.identity() || l.clip;
    if (needed) painter.pushLayer(l, r, l.kept ? e.serial : 0);
    Node::paint(e, painter);
    if (needed) painter.popLayer();
}

namespace {
View effect(const View& v, EffectNode::Kind k, std::vector<double> values, UnitPoint anchor = {}, bool flag = false) {
    auto n = std::make_shared<EffectNode>(v, k);
    n->values = std::move(values);
    n->anchor = anchor;
    n->flag = flag;
    return View(n);
}
}  // namespace

View ViewModifiers::foreground(Color c) const {
    return effect(asView(), EffectNode::Kind::foreground, {c.red, c.green, c.blue, c.alpha});
}
View ViewModifiers::opacity(double v) const { return effect(asView(), EffectNode::Kind::opacity, {v}); }
View ViewModifiers::brightness(double v) const { return effect(asView(), EffectNode::Kind::brightness, {v}); }
View ViewModifiers::saturation(double v) const { return effect(asView(), EffectNode::Kind::saturation, {v}); }
View ViewModifiers::scaleEffect(double s, UnitPoint a) const {
    return effect(asView(), EffectNode::Kind::scale, {s, s}, a);
}
View ViewModifiers::scaleEffect(double sx, double sy, UnitPoint a) const {
    return effect(asView(), EffectNode::Kind::scale, {sx, sy}, a);
}
View ViewModifiers::rotationEffect(double r, UnitPoint a) const {
    return effect(asView(), EffectNode::Kind::rotation, {r}, a);
}
View ViewModifiers::blur(double radius, bool opaque) const {
    return effect(asView(), EffectNode::Kind::blur, {radius}, {}, opaque);
}
View ViewModifiers::shadow(Color c, double radius, double x, double y) const {
    return effect(asView(), EffectNode::Kind::shadow, {c.red, c.green, c.blue, c.alpha, radius, x, y});
}
View ViewModifiers::shadow(Color c, double radius, double x, double y, const Shape& caster, bool covered) const {
    auto n = std::make_shared<EffectNode>(asView(), EffectNode::Kind::shadow);
    n->values = {c.red, c.green, c.blue, c.alpha, radius, x, y};
    n->shape = caster;
    n->flag = covered;
    return View(n);
}
View ViewModifiers::clipShape(const Shape& shape, bool antialiased) const {
    auto n = std::make_shared<EffectNode>(asView(), EffectNode::Kind::clip);
    n->shape = shape;
    n->flag = antialiased;
    return View(n);
}
View ViewModifiers::clipped(bool antialiased) const { return clipShape(Shape::rectangle(), antialiased); }
View ViewModifiers::mask(const LinearGradient& gradient) const {
    auto n = std::make_shared<EffectNode>(asView(), EffectNode::Kind::mask);
    n->gradient = gradient;
    return View(n);
}
View ViewModifiers::compositingGroup() const { return effect(asView(), EffectNode::Kind::group, {}); }
View ViewModifiers::keepsPicture(bool keep) const { return effect(asView(), EffectNode::Kind::kept, {}, {}, keep); }

}  // namespace tarnhollow::platform::views
