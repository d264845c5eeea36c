/*
 * Records shapes as a list of move, line, curve and close elements, and measures, trims and
 * hit-tests the result. Arcs, ellipses and rounded corners are reduced to the same few primitive
 * calls, which append an element and keep the current point and subpath start in step. Length and
 * trimming work on polylines flattened from the elements, while bounds and hit testing replay the
 * elements into a scratch cairo context and clear its path afterwards.
 */
#include "Platform/Graphics/Path.h"

#include <cmath>
#include <numbers>

#include "Platform/Graphics/CairoSupport.h"

namespace tarnhollow::platform::graphics {

namespace {
using std::numbers::pi;
// How far a continuous corner's easing reaches, as a share of the radius
// beyond the radius itself.
constexpr double cornerSmoothing = 0.6;
constexpr double degrees = pi / 180;

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
}  // namespace

// Gives a segment added to a new path a subpath to belong to: a first lineTo(p) records a move to
// p and then a line to p, so the elements begin with a move.
void Path::ensureStarted(Point p) {
    if (!hasCurrent_) moveTo(p);
}

void Path::moveTo(Point p) {
    elements_.push_back({Verb::move, {p, {}, {}}});
    start_ = current_ = p;
    hasCurrent_ = true;
}

void Path::lineTo(Point p) {
    ensureStarted(p);
    elements_.push_back({Verb::line, {p, {}, {}}});
    current_ = p;
}

void Path::quadTo(Point control, Point end) {
    // With no current point the curve starts at its first control point, as cairo_curve_to does.
    ensureStarted(control);
    elements_.push_back({Verb::quad, {control, end, {}}});
    current_ = end;
}

void Path::cubicTo(Point c1, Point c2, Point end) {
    ensureStarted(c1);
    elements_.push_back({Verb::cubic, {c1, c2, end}});
    current_ = end;
}

void Path::closeSubpath() {
    if (!hasCurrent_) return;
    elements_.push_back({Verb::close, {}});
    // The pen returns to the subpath's start and hasCurrent_ stays set, so a segment added next
    // continues from there without a move.
    current_ = start_;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // Angles are in radians, and with y growing downward increasing angles run clockwise. The end
    // is moved by whole turns until it lies on the side asked for: 3π/2 to 0 clockwise becomes
    // 3π/2 to 2π, a quarter turn. A sweep already in that direction is kept, even beyond a full
    // turn.
    if (clockwise) {
        while (endAngle < startAngle) endAngle += 2 * pi;
    } else {
        while (endAngle > startAngle) endAngle -= 2 * pi;
    }
    Point first{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    if (hasCurrent_) {
        // An arc continuing a subpath is joined to it by a line, left out when the two points
        // differ only by rounding.
        if (distance(current_, first) > 1e-9) lineTo(first);
    } else {
        moveTo(first);
    }
    double sweep = endAngle - startAngle;
    // Each cubic covers a quarter turn at most. The 1e-9 keeps a quarter turn that rounds slightly
    // high from being split in two, and the minimum of one avoids dividing by zero for an empty
    // sweep.
    int segments = std::max(1, int(std::ceil(std::abs(sweep) / (pi / 2) - 1e-9)));
    double delta = sweep / segments;
    // Handle length that makes a cubic follow the circle: a quarter turn gives about 0.5523 of the
    // radius. It is negative for a counterclockwise sweep, which turns both handles round to
    // match.
    double k = 4.0 / 3.0 * std::tan(delta / 4) * radius;
    double a0 = startAngle;
    for (int i = 0; i < segments; ++i) {
        double a1 = a0 + delta;
        Point p0{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
        Point p3{center.x + radius * std::cos(a1), center.y + radius * std::sin(a1)};
        Point c1{p0.x - k * std::sin(a0), p0.y + k * std::cos(a0)};
        Point c2{p3.x + k * std::sin(a1), p3.y - k * std::cos(a1)};
        cubicTo(c1, c2, p3);
        a0 = a1;
    }
}

// Runs clockwise on screen like the ellipse and the rounded rectangle, so overlapping shapes in
// one path add up under the winding rule instead of cancelling.
void Path::addRect(const Rect& r) {
    Rect s = r.standardized();
    moveTo({s.minX(), s.minY()});
    lineTo({s.maxX(), s.minY()});
    lineTo({s.maxX(), s.maxY()});
    lineTo({s.minX(), s.maxY()});
    closeSubpath();
}

void Path::addEllipse(const Rect& r) {
    Rect s = r.standardized();
    double rx = s.width / 2, ry = s.height / 2;
    // Handle length for a quarter circle of radius 1, 4/3 · tan(π/8), the value addArc works out
    // for the same turn.
    double k = 0.5522847498307936;
    Point c = s.center();
    // Starts at the trailing middle and runs clockwise, so a trimmed circle
    // grows from three o'clock like the platform's.
    moveTo({c.x + rx, c.y});
    cubicTo({c.x + rx, c.y + k * ry}, {c.x + k * rx, c.y + ry}, {c.x, c.y + ry});
    cubicTo({c.x - k * rx, c.y + ry}, {c.x - rx, c.y + k * ry}, {c.x - rx, c.y});
    cubicTo({c.x - rx, c.y - k * ry}, {c.x - k * rx, c.y - ry}, {c.x, c.y - ry});
    cubicTo({c.x + k * rx, c.y - ry}, {c.x + rx, c.y - k * ry}, {c.x + rx, c.y});
    closeSubpath();
}

void Path::addLines(const std::vector<Point>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            moveTo(points[i]);
        } else {
            lineTo(points[i]);
        }
    }
}

namespace {
// One corner, drawn clockwise on screen. `corner` is the rectangle's corner,
// `in` the unit direction of the edge arriving at it, `out` the direction of
// the edge leaving it. Each point is written as (s, t): s back along `in`
// from the corner, t forward along `out`.
struct CornerFrame {
    Point corner;
    Point in;
    Point out;
    // At the top left, where `in` is (0, -1) and `out` is (1, 0), this is (x + t, y + s). Swapping
    // s and t mirrors a point across the corner's diagonal.
    Point at(double s, double t) const { return {corner.x - s * in.x + t * out.x, corner.y - s * in.y + t * out.y}; }
};

// Draws an easing curve, a circular arc and the mirrored easing curve, using up p of each edge.
// The straight edge between two corners is the line to the next corner's beginning.
void addCorner(Path& path, const CornerFrame& f, double radius, double budget, CornerStyle style, bool first) {
    if (radius <= 0) {
        if (first) {
            path.moveTo(f.corner);
        } else {
            path.lineTo(f.corner);
        }
        return;
    }
    double smoothing = style == CornerStyle::continuous ? cornerSmoothing : 0;
    double p = (1 + smoothing) * radius;
    // Easing must not pass the budget, or neighbouring corners would overlap. Radius 20 with a
    // budget of 25 wants p = 32, so smoothing drops to 0.25 and p to 25. Once the radius equals
    // the budget no smoothing is left and the corner is a plain quarter circle.
    if (p > budget) {
        smoothing = std::max(0.0, budget / radius - 1);
        p = budget;
    }
    // The easing curves take over part of the 90° turn: smoothing 0.6 leaves 36° to the arc and
    // 27° to each side. Alpha and beta are that same side angle, so the curve meets the arc along
    // its tangent.
    double arcMeasure = 90 * (1 - smoothing);
    // The arc's extent along either edge: its chord lies at 45° to both, so the chord length is
    // divided by √2.
    double arcSection = std::sin(arcMeasure / 2 * degrees) * radius * std::sqrt(2.0);
    double alpha = (90 - arcMeasure) / 2;
    double p3ToP4 = radius * std::tan(alpha / 2 * degrees);
    double beta = 45 * smoothing;
    double c = p3ToP4 * std::cos(beta * degrees);
    double d = c * std::tan(beta * degrees);
    // Shares out what remains of p so that a + b + c + d + arcSection equals p, which puts the
    // arc's ends on the circle. Radius 10 at smoothing 0.6 has p = 16, arcSection ≈ 4.37, c ≈ 2.14
    // and d ≈ 1.09, giving b ≈ 2.80 and a ≈ 5.60.
    double b = (p - arcSection - c - d) / 3;
    double a = 2 * b;

    Point begin = f.at(p, 0);
    if (first) {
        path.moveTo(begin);
    } else {
        path.lineTo(begin);
    }
    // Without smoothing a, b, c and d are zero and the arc starts at `begin`, so the curves would
    // have no length.
    if (smoothing > 0) path.cubicTo(f.at(p - a, 0), f.at(p - a - b, 0), f.at(p - a - b - c, d));
    Point arcStart = f.at(p - a - b - c, d);
    Point arcEnd = f.at(d, p - a - b - c);
    Point center = f.at(radius, radius);
    double a0 = std::atan2(arcStart.y - center.y, arcStart.x - center.x);
    double a1 = std::atan2(arcEnd.y - center.y, arcEnd.x - center.x);
    // atan2 can put the end below the start, as from π to -π/2 at the top left; asking for
    // clockwise makes addArc add the missing turn.
    path.addArc(center, radius, a0, a1, true);
    if (smoothing > 0) path.cubicTo(f.at(0, p - a - b), f.at(0, p - a), f.at(0, p));
}
}  // namespace

void Path::addRoundedRect(const Rect& r, const CornerRadii& radii, CornerStyle style) {
    Rect s = r.standardized();
    if (s.isEmpty()) return;
    // Half the shorter side is the most one corner may use, so two always fit on an edge: in a 100
    // × 40 rectangle a radius of 30 becomes 20.
    double budget = std::min(s.width, s.height) / 2;
    auto clampRadius = [&](double v) { return std::clamp(v, 0.0, budget); };
    double x0 = s.minX(), y0 = s.minY(), x1 = s.maxX(), y1 = s.maxY();
    // The corners must follow in clockwise order, only the first with a move; closing draws the
    // last edge, up the left side.
    addCorner(*this, {{x0, y0}, {0, -1}, {1, 0}}, clampRadius(radii.topLeading), budget, style, true);
    addCorner(*this, {{x1, y0}, {1, 0}, {0, 1}}, clampRadius(radii.topTrailing), budget, style, false);
    addCorner(*this, {{x1, y1}, {0, 1}, {-1, 0}}, clampRadius(radii.bottomTrailing), budget, style, false);
    addCorner(*this, {{x0, y1}, {-1, 0}, {0, -1}}, clampRadius(radii.bottomLeading), budget, style, false);
    closeSubpath();
}

void Path::addPath(const Path& other, const AffineTransform& t) {
    for (const Element& e : other.elements_) {
        switch (e.verb) {
            case Verb::move: moveTo(t.apply(e.points[0])); break;
            case Verb::line: lineTo(t.apply(e.points[0])); break;
            case Verb::quad: quadTo(t.apply(e.points[0]), t.apply(e.points[1])); break;
            case Verb::cubic: cubicTo(t.apply(e.points[0]), t.apply(e.points[1]), t.apply(e.points[2])); break;
            case Verb::close: closeSubpath(); break;
        }
    }
}

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double radius, CornerStyle style) {
    return roundedRect(r, CornerRadii::all(radius), style);
}

Path Path::roundedRect(const Rect& r, const CornerRadii& radii, CornerStyle style) {
    Path p;
    p.addRoundedRect(r, radii, style);
    return p;
}

// This radius equals the whole corner budget, which leaves no room for easing, so the ends are
// half circles in either style.
Path Path::capsule(const Rect& r, CornerStyle style) { return roundedRect(r, std::min(r.width, r.height) / 2, style); }

Path Path::circle(const Rect& r) {
    double d = std::min(r.width, r.height);
    return ellipse(Rect::make(r.midX() - d / 2, r.midY() - d / 2, d, d));
}

Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

Path Path::transformed(const AffineTransform& t) const {
    Path p;
    p.addPath(*this, t);
    return p;
}

namespace {
// Subpaths flattened into polylines, for lengths and trimming.
struct Polyline {
    std::vector<Point> points;
};

// Curves are sampled at even steps of t, two pieces per unit of control polygon length, between 2
// and 512: a polygon 10 long gives 20. The polygon is never shorter than the curve, so the count
// errs on the fine side.
std::vector<Polyline> flatten(const std::vector<Path::Element>& elements) {
    std::vector<Polyline> lines;
    Point current, start;
    auto open = [&](Point p) {
        lines.push_back({{p}});
        current = start = p;
    };
    auto add = [&](Point p) {
        if (lines.empty()) open(current);
        lines.back().points.push_back(p);
        current = p;
    };
    for (const Path::Element& e : elements) {
        switch (e.verb) {
            case Path::Verb::move: open(e.points[0]); break;
            case Path::Verb::line: add(e.points[0]); break;
            case Path::Verb::quad: {
                Point p0 = current;
                double hull = distance(p0, e.points[0]) + distance(e.points[0], e.points[1]);
                int n = std::clamp(int(std::ceil(hull * 2)), 2, 512);
                for (int i = 1; i <= n; ++i) {
                    double t = double(i) / n, u = 1 - t;
                    add(p0 * (u * u) + e.points[0] * (2 * u * t) + e.points[1] * (t * t));
                }
                break;
            }
            case Path::Verb::cubic: {
                Point p0 = current;
                double hull =
                    distance(p0, e.points[0]) + distance(e.points[0], e.points[1]) + distance(e.points[1], e.points[2]);
                int n = std::clamp(int(std::ceil(hull * 2)), 2, 512);
                for (int i = 1; i <= n; ++i) {
                    double t = double(i) / n, u = 1 - t;
                    add(p0 * (u * u * u) + e.points[0] * (3 * u * u * t) + e.points[1] * (3 * u * t * t) +
                        e.points[2] * (t * t * t));
                }
                break;
            }
            case Path::Verb::close:
                // The closing edge becomes a real segment, so it counts in lengths and can be
                // trimmed.
                if (!lines.empty()) add(start);
                // A later segment without a move starts from the subpath's start.
                lines.push_back({{start}});
                current = start;
                break;
        }
    }
    // Drops lone points, left by a move with nothing after it or by the restart after a close.
    std::erase_if(lines, [](const Polyline& l) { return l.points.size() < 2; });
    return lines;
}

double polylineLength(const Polyline& l) {
    double total = 0;
    for (std::size_t i = 1; i < l.points.size(); ++i) total += distance(l.points[i - 1], l.points[i]);
    return total;
}
}  // namespace

double Path::length() const {
    double total = 0;
    for (const Polyline& l : flatten(elements_)) total += polylineLength(l);
    return total;
}

// The shares are of the length of all subpaths together. The full range returns the path with its
// curves and closes intact; a partial one returns open polylines, and an empty or reversed one
// nothing.
Path Path::trimmed(double from, double to) const {
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    Path out;
    if (from >= to) return out;
    if (from == 0 && to == 1) return *this;
    std::vector<Polyline> lines = flatten(elements_);
    double total = 0;
    for (const Polyline& l : lines) total += polylineLength(l);
    if (total <= 0) return out;
    double begin = from * total, end = to * total;
    // Runs on across subpaths: with lines of 10 and 30 trimmed from 0.5 to 1, drawing begins at
    // 20, which is 10 into the second.
    double walked = 0;
    for (const Polyline& l : lines) {
        bool drawing = false;
        for (std::size_t i = 1; i < l.points.size(); ++i) {
            Point a = l.points[i - 1], b = l.points[i];
            double len = distance(a, b);
            double s0 = walked, s1 = walked + len;
            walked = s1;
            // Skipping zero lengths also protects lerp from dividing by zero.
            if (s1 < begin || s0 > end || len == 0) continue;
            auto lerp = [&](double s) { return a + (b - a) * ((s - s0) / len); };
            Point p = s0 < begin ? lerp(begin) : a;
            Point q = s1 > end ? lerp(end) : b;
            // Each subpath's first visible piece gets its own move, so gaps between subpaths are
            // not bridged.
            if (!drawing) {
                out.moveTo(p);
                drawing = true;
            }
            out.lineTo(q);
        }
    }
    return out;
}

Rect Path::bounds() const {
    if (elements_.empty()) return {};
    cairo_t* cr = detail::scratchContext();
    detail::appendPath(cr, *this);
    double x0, y0, x1, y1;
    // Measures the outline alone, without any stroke width.
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_new_path(cr);
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

bool Path::contains(Point p, FillRule rule) const {
    if (elements_.empty()) return false;
    cairo_t* cr = detail::scratchContext();
    // Set on every call, since the answer for overlapping or nested subpaths depends on it. Cairo
    // treats open subpaths as closed when filling.
    cairo_set_fill_rule(cr, detail::toCairo(rule));
    detail::appendPath(cr, *this);
    bool inside = cairo_in_fill(cr, p.x, p.y);
    cairo_new_path(cr);
    return inside;
}

}  // namespace tarnhollow::platform::graphics
