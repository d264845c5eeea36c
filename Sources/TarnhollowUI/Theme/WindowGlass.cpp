#include "TarnhollowUI/Theme/WindowGlass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

namespace g = platform::graphics;
using namespace platform::views;

WindowGlass WindowGlass::make(g::Size size, int shapes) { return {size, shapes, WindowArt::strokes(size)}; }

WindowGlass WindowGlass::fittingSpace(int shapes) { return {{0, 0}, shapes, {}, true}; }

WindowGlassKey::Value WindowGlassKey::defaultValue() {
    static const WindowGlass glass = WindowGlass::make({0, 0}, 35);
    return glass;
}

PaneTintOpacities paneTintOpacities(PaneTint tint, int shapes) {
    double k = shapes / 100.0;
    struct Row {
        double a, b, c, d;
    };
    static constexpr Row rows[] = {{0.68, 0.34, 0.52, 0.24}, {0.70, 0.36, 0.55, 0.26}, {0.82, 0.50, 0.66, 0.38}};
    const Row& r = rows[static_cast<int>(tint)];
    return {r.a + (r.b - r.a) * k, r.c + (r.d - r.c) * k};
}

double Backdrop::pixelScale(int shapes) { return std::min(8 / blurRadius(shapes), 1.0); }

namespace {

// Saturation 1.5 about the luminance weights 0.213, 0.715, 0.072. Linear
// without a bias, so it applies to premultiplied pixels as they are.
void saturate(g::Image& image) {
    static constexpr double m[3][3] = {{1.3935, -0.3575, -0.036}, {-0.1065, 1.1425, -0.036}, {-0.1065, -0.3575, 1.464}};
    // The sizes read once: the loop runs over every pixel of the art.
    const int width = image.pixelWidth(), height = image.pixelHeight(), stride = image.stride();
    std::uint8_t* base = image.data();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t px = row[x];
            const double a = (px >> 24) & 0xFF, r = (px >> 16) & 0xFF, gr = (px >> 8) & 0xFF, b = px & 0xFF;
            const auto ch = [&](int i) {
                // Rounded half up, as lround rounds what is not negative,
                // without its call per channel; negatives end at 0 either way.
                const double v = m[i][0] * r + m[i][1] * gr + m[i][2] * b;
                return static_cast<std::uint32_t>(std::min(std::max(v + 0.5, 0.0), a));
            };
            row[x] = (px & 0xFF000000u) | (ch(0) << 16) | (ch(1) << 8) | ch(2);
        }
    }
}

}  // namespace

std::pair<int, int> Backdrop::pixelSize() const {
    double q = pixelScale(glass.shapes);
    return {static_cast<int>(std::ceil(frame.width * q)), static_cast<int>(std::ceil(frame.height * q))};
}

std::optional<g::Image> Backdrop::render() const {
    double k = glass.shapes / 100.0;
    double blur = blurRadius(glass.shapes);
    double q = pixelScale(glass.shapes);
    auto [w, h] = pixelSize();
    if (w < 1 || h < 1) return std::nullopt;
    int m = static_cast<int>(std::ceil(3 * blur * q));
    g::Image bitmap = g::Image::create(w + 2 * m, h + 2 * m, 1);
    if (bitmap.isEmpty()) return std::nullopt;
    g::Rect area = frame.insetBy(-m / q, -m / q);
    {
        g::Canvas canvas(bitmap);
        canvas.scaleBy(q, q);
        canvas.translate(-area.minX(), -area.minY());
        canvas.fill(area, g::Color::hex(WindowArt::ground(dark)));
        if (glass.shapes > 0 && (glass.size.width != 0 || glass.size.height != 0))
            WindowArt::paint(canvas, glass.strokes, k, area);
    }
    // Edge pixels extend outward, so the pane's sides do not darken.
    g::blur(bitmap, blur * q, g::EdgeMode::clamp);
    saturate(bitmap);
    g::Image out = g::Image::create(w, h, q);
    if (out.isEmpty()) return std::nullopt;
    g::Canvas canvas(out);
    canvas.drawImage(bitmap, g::Rect::make(0, 0, w / q, h / q), g::Interpolation::none, g::Rect::make(m, m, w, h));
    return out;
}

namespace {
struct CacheState {
    std::list<std::pair<Backdrop, std::shared_ptr<const g::DeferredImage>>> entries;  // least recently used first
};
CacheState& cache() {
    static CacheState state;
    return state;
}
// Counted where the art is blurred, which may be a worker thread.
std::atomic<std::size_t> rendered{0};
}  // namespace

std::shared_ptr<const g::DeferredImage> BackdropCache::deferred(const Backdrop& b) {
    auto& c = cache();
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
        if (it->first == b) {
            // A render that came to nothing is not kept: this evaluation
            // tries again.
            if (it->second->made() && it->second->image().isEmpty()) {
                c.entries.erase(it);
                break;
            }
            c.entries.splice(c.entries.end(), c.entries, it);
            return c.entries.back().second;
        }
    auto [w, h] = b.pixelSize();
    if (w < 1 || h < 1) return nullptr;
    auto image = std::make_shared<const g::DeferredImage>(w, h, Backdrop::pixelScale(b.glass.shapes), [b] {
        ++rendered;
        return b.render().value_or(g::Image());
    });
    c.entries.emplace_back(b, image);
    if (c.entries.size() > 8) c.entries.pop_front();
    return image;
}

std::optional<g::Image> BackdropCache::image(const Backdrop& b) {
    auto d = deferred(b);
    if (!d) return std::nullopt;
    if (d->image().isEmpty()) {
        std::erase_if(cache().entries, [&](const auto& entry) { return entry.second == d; });
        return std::nullopt;
    }
    return d->image();
}

std::size_t BackdropCache::count() { return cache().entries.size(); }
std::size_t BackdropCache::renders() { return rendered; }
void BackdropCache::clear() {
    cache() = {};
    rendered = 0;
}

namespace {

// The same outline run the other way round (moves, lines and curves).
g::Path reversed(const g::Path& path) {
    g::Path out;
    const auto& els = path.elements();
    std::size_t i = 0;
    while (i < els.size()) {
        std::size_t start = i++;
        while (i < els.size() && els[i].verb != g::Path::Verb::move) ++i;
        // Subpath [start, i): a move, segments, maybe a close.
        std::vector<g::Point> ends{els[start].points[0]};
        for (std::size_t j = start + 1; j < i; ++j) {
            const auto& e = els[j];
            if (e.verb == g::Path::Verb::line)
                ends.push_back(e.points[0]);
            else if (e.verb == g::Path::Verb::quad)
                ends.push_back(e.points[1]);
            else if (e.verb == g::Path::Verb::cubic)
                ends.push_back(e.points[2]);
        }
        bool closed = els[i - 1].verb == g::Path::Verb::close;
        out.moveTo(ends.back());
        std::size_t k = ends.size() - 1;
        for (std::size_t j = i; j-- > start + 1;) {
            const auto& e = els[j];
            if (e.verb == g::Path::Verb::close || e.verb == g::Path::Verb::move) continue;
            g::Point to = ends[k - 1];
            if (e.verb == g::Path::Verb::line)
                out.lineTo(to);
            else if (e.verb == g::Path::Verb::quad)
                out.quadTo(e.points[0], to);
            else
                out.cubicTo(e.points[1], e.points[0], to);
            --k;
        }
        if (closed) out.closeSubpath();
    }
    return out;
}

}  // namespace

g::Path topEdgeLight(const g::Rect& rect, double radius) {
    // The rounded rectangle with the moved copy run the other way: under the
    // non-zero rule their overlap cancels and the 1-pt crescent along the top
    // remains. The copy's 1-pt overhang below the rectangle is filled too, so
    // it is drawn clipped to the rectangle.
    auto outer = g::Path::roundedRect(rect, radius, g::CornerStyle::continuous);
    auto inner = g::Path::roundedRect(rect.offsetBy(0, 1), radius, g::CornerStyle::continuous);
    g::Path out = outer;
    out.addPath(reversed(inner));
    return out;
}

namespace {

struct BackdropImage final : ComponentOf<BackdropImage> {
    Backdrop backdrop;
    // The pane's geometry reader makes one on every layout: the same art in
    // the same place is the same picture.
    bool sameInputs(const Component& other) const override {
        const auto* same = dynamic_cast<const BackdropImage*>(&other);
        return same && same->backdrop == backdrop;
    }
    View body() const override {
        const auto& env = environment();
        bool resizing = env.get<WindowResizingKey>();
        auto held = state<std::optional<Backdrop>>(std::nullopt);
        const Backdrop& shown = resizing && *held ? **held : backdrop;
        // Made when first drawn: the panes of a window drawn afresh blur
        // their art side by side, on the threads drawing their pictures.
        auto image = BackdropCache::deferred(shown);
        // Blurred, so a smooth scale-up shows the same as a sharp one.
        View v = image ? View(RasterImage(image).resizable().interpolation(ImageQuality::smooth)) : EmptyView();
        auto catchUp = [held, resizing, b = backdrop] {
            if (!resizing) held.set(b);
        };
        return v.onAppear(catchUp)
            .onChange(resizing,
                      std::function<void(const bool&, const bool&)>([catchUp](const bool&, const bool&) { catchUp(); }))
            .onChange(backdrop, std::function<void(const Backdrop&, const Backdrop&)>(
                                    [catchUp](const Backdrop&, const Backdrop&) { catchUp(); }));
    }
};

struct PaneGlass final : ComponentOf<PaneGlass> {
    View content;
    PaneTint tint = PaneTint::regular;
    double radius = 0;
    View body() const override {
        const auto& env = environment();
        const auto& p = env.get<PaletteKey>();
        WindowGlass glass = env.get<WindowGlassKey>();
        auto tints = paneTintOpacities(tint, glass.shapes);
        Shape shape = Shape::roundedRectangle(radius, CornerStyle::continuous);
        View ground;
        if (env.reduceTransparency) {
            ground = Shape::rectangle().fill(p.cardTop);
        } else {
            bool dark = p.dark;
            ground = ZStack({GeometryReader([glass, dark](const GeometryProxy& g) -> View {
                                 auto f = g.frame(WindowGlass::space);
                                 const auto space = g.spaceSize(WindowGlass::space);
                                 BackdropImage image;
                                 image.backdrop = {glass.in({space.width, space.height}),
                                                   g::Rect::make(f.x, f.y, f.width, f.height), dark};
                                 return image;
                             }),
                             Shape::rectangle().fill(LinearGradient{
                                 stopsOf({p.paneTop().opacity(tints.top), p.paneBottom().opacity(tints.bottom)}),
                                 UnitPoint::top(), UnitPoint::bottom()})});
        }
        bool dense = tint == PaneTint::dense;
        // Cast by the shape the ground fills opaquely (the art behind the
        // tint is opaque wherever the shape is), so the wide blur is done
        // once and kept while the pane keeps its size, and none of it is
        // drawn where the ground covers it. The ground with its shadow is
        // kept as one picture: a hover or a text changing on the pane
        // composites it again instead of scaling the art up, tinting and
        // casting anew. While the window is being resized every frame
        // misses it, and the panes' pictures are then drawn side by side on
        // worker threads while the window's own thread draws what lies
        // under them, the same pixels a still frame of that size shows.
        ground = ground.clipShape(shape)
                     .compositingGroup()
                     .shadow(Palette::shadowInk().opacity(dense ? 0.18 : 0.13), dense ? 35 : 28, 0, dense ? 30 : 24,
                             shape, !env.reduceTransparency)
                     .keepsPicture();
        double r = radius;
        View light = Shape::custom([r](const Rect& rect, const std::vector<double>&) {
                         auto path = topEdgeLight(g::Rect::make(rect.x, rect.y, rect.width, rect.height), r);
                         PathData d;
                         for (const auto& e : path.elements()) {
                             switch (e.verb) {
                                 case g::Path::Verb::move: d.moveTo({e.points[0].x, e.points[0].y}); break;
                                 case g::Path::Verb::line: d.lineTo({e.points[0].x, e.points[0].y}); break;
                                 case g::Path::Verb::quad:
                                     d.quadTo({e.points[0].x, e.points[0].y}, {e.points[1].x, e.points[1].y});
                                     break;
                                 case g::Path::Verb::cubic:
                                     d.cubicTo({e.points[0].x, e.points[0].y}, {e.points[1].x, e.points[1].y},
                                               {e.points[2].x, e.points[2].y});
                                     break;
                                 case g::Path::Verb::close: d.close(); break;
                             }
                         }
                         return d;
                     })
                         .fill(p.paneTop().opacity(0.95))
                         .clipShape(shape);
        View edges = ZStack({light, shape.strokeBorder(p.hairline, hairlineWidth(p))}).allowsHitTesting(false);
        return content.clipShape(shape).background(ground).overlay(edges);
    }
};

}  // namespace

View paneGlass(View content, PaneTint tint, double radius) {
    PaneGlass g;
    g.content = std::move(content);
    g.tint = tint;
    g.radius = radius;
    return g;
}

}  // namespace tarnhollow::ui
