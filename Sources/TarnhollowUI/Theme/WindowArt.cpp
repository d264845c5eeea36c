/*
 * Keeps one fixed design in reference coordinates, built on first use, and derives everything
 * drawn from it. `strokes` makes a fitted copy for a window size, and `paint` draws such a list on
 * a canvas, skipping what misses the requested area. List order is kept throughout and is the
 * painting order, so later strokes lie over earlier ones.
 */
#include "TarnhollowUI/Theme/WindowArt.h"

#include <algorithm>
#include <numbers>

namespace tarnhollow::ui {

namespace g = platform::graphics;

namespace {

// `x` and `y` are the top-left corner of the bounding square and `side` is the diameter:
// `circle(190, 444, 256)` is centred at (318, 572).
g::Path circle(double x, double y, double side) { return g::Path::ellipse(g::Rect::make(x, y, side, side)); }

g::Path polyline(std::initializer_list<g::Point> points, bool closed) {
    g::Path p;
    bool first = true;
    for (auto pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    if (closed) p.closeSubpath();
    return p;
}

std::vector<WindowArt::Stroke> makeDesign() {
    using S = WindowArt::Stroke;
    std::vector<S> d;
    d.push_back(S{polyline({{905, 70}, {1040, 318}, {742, 292}}, true), 0xF2B63A, 9, 0.85, {}});
    d.push_back(S{circle(190, 444, 256), 0x3867E8, 10, 0.8, {}});
    d.push_back(S{circle(1114, 662, 108), 0x3867E8, 7, 0.75, {}});
    g::Path arch;
    arch.moveTo({470, 150});
    // The arc starts at angle pi, at x = 562 - 92 = 470, exactly the point moved to, so no extra
    // line joins them.
    arch.addArc({562, 150}, 92, std::numbers::pi, 2 * std::numbers::pi, true);
    d.push_back(S{arch, 0xE25A78, 9, 0.8, {}});
    d.push_back(S{circle(144, 86, 64), 0x2E9E6A, 7, 0.75, {}});
    g::Path plus;
    // Two separate subpaths in one stroke, crossing at (1010, 568), so the plus is fitted about
    // its centre as one shape.
    plus.moveTo({1010, 528});
    plus.lineTo({1010, 608});
    plus.moveTo({970, 568});
    plus.lineTo({1050, 568});
    d.push_back(S{plus, 0x7A6FF0, 9, 0.85, {}});
    d.push_back(S{polyline({{40, 790}, {430, 400}}, false), 0xF2B63A, 5, 0.9, {}});
    g::Path curve;
    curve.moveTo({690, 812});
    curve.cubicTo({860, 640}, {1010, 760}, {1260, 420});
    d.push_back(S{curve, 0x3867E8, 4, 0.8, {}});
    g::Path wave;
    wave.moveTo({70, 330});
    wave.quadTo({98, 296}, {126, 330});
    wave.quadTo({154, 364}, {182, 330});
    wave.quadTo({210, 296}, {238, 330});
    d.push_back(S{wave, 0xE25A78, 6, 0.85, {}});
    d.push_back(S{polyline({{470, 372}, {530, 272}, {590, 372}}, true), 0x3867E8, 7, 0.8, {}});
    // Round caps add half the width, 2.5, to both ends of each 1-point dash, giving dots about 6
    // long with gaps of 9.
    d.push_back(S{circle(856, 678, 148), 0x2E9E6A, 5, 0.95, {1, 14}});
    d.push_back(S{polyline({{1120, 40}, {1260, 200}}, false), 0x7A6FF0, 4, 0.8, {}});
    d.push_back(S{circle(618, 448, 44), 0xF2B63A, 6, 0.85, {}});
    return d;
}

}  // namespace

const std::vector<WindowArt::Stroke>& WindowArt::design() {
    static const std::vector<Stroke> strokes = makeDesign();
    return strokes;
}

std::vector<WindowArt::Stroke> WindowArt::strokes(g::Size size) {
    // At 2560 × 820, `sx` is 2 and `sy` and `s` are 1: the circle centred at (318, 572) moves to
    // (636, 572) and keeps its size.
    double sx = size.width / referenceWidth, sy = size.height / referenceHeight, s = std::min(sx, sy);
    std::vector<Stroke> out;
    out.reserve(design().size());
    for (const auto& stroke : design()) {
        auto b = stroke.path.bounds();
        double cx = b.midX(), cy = b.midY();
        // Each shape is centred on the origin before scaling; scaling it in place would also move
        // its centre by `s`, and the final translation would then land elsewhere.
        auto fit = g::AffineTransform::translation(-cx, -cy)
                       .then(g::AffineTransform::scaling(s, s))
                       .then(g::AffineTransform::translation(cx * sx, cy * sy));
        Stroke fitted = stroke;
        fitted.path = stroke.path.transformed(fit);
        fitted.width = stroke.width * s;
        // Dashes shrink with the line width, so the dotted circle keeps its pattern at any size.
        for (auto& d : fitted.dash) d *= s;
        out.push_back(std::move(fitted));
    }
    return out;
}

void WindowArt::paint(g::Canvas& canvas, const std::vector<Stroke>& strokes, double strength, const g::Rect& area) {
    canvas.save();
    for (const auto& stroke : strokes) {
        // A stroke collapsed to nothing (the art fitted to a zero size) draws
        // nothing, and a dash of zero lengths is one the renderer refuses.
        if (!(stroke.width > 0)) continue;
        // Negative insets enlarge the bounds by the full width, twice what a round-joined stroke
        // reaches beyond its path, so a stroke touching `area` only with its edge is still drawn.
        auto grown = stroke.path.bounds().insetBy(-stroke.width, -stroke.width);
        if (!grown.intersects(area)) continue;
        g::StrokeStyle style;
        style.lineWidth = stroke.width;
        style.cap = g::LineCap::round;
        style.join = g::LineJoin::round;
        style.dash = stroke.dash;
        canvas.stroke(stroke.path, g::Color::hex(stroke.hex, stroke.opacity * strength), style);
    }
    canvas.restore();
}

}  // namespace tarnhollow::ui
