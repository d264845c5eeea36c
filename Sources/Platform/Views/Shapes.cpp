/*
 * Turns descriptions of shapes into paths, answers whether a point lies in a shape, and wraps
 * shapes as views to fill or stroke. The modifiers return changed copies, and nothing is outlined
 * until `path` is given a rectangle: it insets the rectangle, builds the outline with the
 * `PathData` helpers, and trims the result last. `contains` works from formulas instead of that
 * outline, so a change to a kind's geometry has to be made in both. A `PathData` keeps verbs and
 * points in two lists that must stay in step, as a reader takes points in the order of the verbs.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Views/Nodes.h"
#include "Platform/Views/PaintNodes.h"

namespace tarnhollow::platform::views {

std::vector<GradientStop> stopsOf(const std::vector<Color>& colors) {
    std::vector<GradientStop> stops;
    // Stops are spread evenly from 0 to 1: three colours land at 0, 0.5 and 1. A single colour
    // goes at 0, which avoids dividing zero by zero.
    for (std::size_t i = 0; i < colors.size(); ++i)
        stops.push_back({colors[i], colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0});
    return stops;
}

void PathData::arc(Point c, double radius, double a0, double a1, bool clockwise) {
    // Cubic pieces of at most a quarter turn each.
    double sweep = a1 - a0;
    // Clockwise means a growing angle, so a sweep of the wrong sign gets one full turn added or
    // taken off. From 3π/2 to 0 clockwise, -3π/2 becomes π/2: a quarter turn through the top of
    // the angle range.
    if (clockwise && sweep < 0) sweep += 2 * std::numbers::pi;
    if (!clockwise && sweep > 0) sweep -= 2 * std::numbers::pi;
    // The small subtraction keeps rounding from adding a piece when the sweep is an exact number
    // of quarter turns. At least one piece remains for a zero sweep, so the division below is
    // defined.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / pieces;
    Point start{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
    // An arc added to an open subpath is joined to it by a straight line; otherwise it starts a
    // subpath of its own.
    if (verbs.empty() || verbs.back() == Verb::close)
        moveTo(start);
    else
        lineTo(start);
    // Length of the control arms as a share of the radius; a quarter turn gives about 0.5523. It
    // carries the sign of `step`, so the arms also point the right way when the angle falls.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = a0;
    for (int i = 0; i < pieces; ++i) {
        double b = a + step;
        Point p0{c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
        Point p3{c.x + radius * std::cos(b), c.y + radius * std::sin(b)};
        // The controls lie on the tangents at the two ends, ahead of `p0` and behind `p3`, so
        // neighbouring pieces meet without a kink.
        Point c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
        Point c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
        cubicTo(c1, c2, p3);
        a = b;
    }
}

void PathData::addRect(const Rect& r) {
    moveTo({r.x, r.y});
    lineTo({r.maxX(), r.y});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.x, r.maxY()});
    close();
}

void PathData::addEllipse(const Rect& r) {
    // The control arm for a quarter turn, the value `arc` computes for one; scaled by each half
    // axis it serves ellipses as well as circles.
    double k = 0.5522847498;
    double rx = r.width / 2, ry = r.height / 2, cx = r.midX(), cy = r.midY();
    moveTo({cx + rx, cy});
    cubicTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    cubicTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    cubicTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    cubicTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    close();
}

void PathData::addPath(const PathData& other) {
    // Both lists are appended whole and in order, so the added verbs still find their own points.
    verbs.insert(verbs.end(), other.verbs.begin(), other.verbs.end());
    points.insert(points.end(), other.points.begin(), other.points.end());
}

Rect PathData::bounds() const {
    if (points.empty()) return {};
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    // Control points count too, so the box holds the curve but may be larger. A cubic from (0,0)
    // to (10,0) with controls (0,10) and (10,10) rises to 7.5, yet the box is 10 high.
    for (auto p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

PathData roundedRectPath(const Rect& r, std::array<double, 4> radii, CornerStyle style) {
    PathData p;
    // Half the shorter side is the most a corner may reach, so two corners sharing an edge cannot
    // overlap.
    double limit = std::min(r.width, r.height) / 2;
    // How far a corner reaches along its edges, and where its controls sit
    // (measured from the corner point). Continuous corners reach further and
    // bend more tightly at their middle.
    auto reach = [&](double radius) {
        // With radius 10 a continuous corner reaches 12.8 along each edge and a circular one 10,
        // before the limit applies.
        double k = style == CornerStyle::continuous ? radius * 1.28 : radius;
        return std::min(k, limit);
    };
    auto control = [&](double radius, double k) {
        if (style == CornerStyle::continuous) return k * 0.19;
        // A circular corner of radius 10 puts its controls about 4.48 from the corner point, the
        // usual quarter circle. The lower bound on the divisor keeps a zero radius from dividing
        // by zero.
        return radius - radius * 0.5522847498 * (k / std::max(radius, 1e-9));
    };
    // Radii run top left, top right, bottom right, bottom left. A negative one reaches 0, and such
    // a corner is left square because its curve is skipped below.
    double tl = reach(std::max(0.0, radii[0])), tr = reach(std::max(0.0, radii[1]));
    double br = reach(std::max(0.0, radii[2])), bl = reach(std::max(0.0, radii[3]));
    double ctl = control(std::min(radii[0], limit), tl), ctr = control(std::min(radii[1], limit), tr);
    double cbr = control(std::min(radii[2], limit), br), cbl = control(std::min(radii[3], limit), bl);
    p.moveTo({r.x + tl, r.y});
    p.lineTo({r.maxX() - tr, r.y});
    if (tr > 0) p.cubicTo({r.maxX() - ctr, r.y}, {r.maxX(), r.y + ctr}, {r.maxX(), r.y + tr});
    p.lineTo({r.maxX(), r.maxY() - br});
    if (br > 0) p.cubicTo({r.maxX(), r.maxY() - cbr}, {r.maxX() - cbr, r.maxY()}, {r.maxX() - br, r.maxY()});
    p.lineTo({r.x + bl, r.maxY()});
    if (bl > 0) p.cubicTo({r.x + cbl, r.maxY()}, {r.x, r.maxY() - cbl}, {r.x, r.maxY() - bl});
    p.lineTo({r.x, r.y + tl});
    if (tl > 0) p.cubicTo({r.x, r.y + ctl}, {r.x + ctl, r.y}, {r.x + tl, r.y});
    p.close();
    return p;
}

Shape Shape::rectangle() { return Shape(); }
Shape Shape::roundedRectangle(double radius, CornerStyle style) {
    return roundedRectangle({radius, radius, radius, radius}, style);
}
Shape Shape::roundedRectangle(std::array<double, 4> radii, CornerStyle style) {
    Shape s;
    s.kind_ = Kind::roundedRectangle;
    s.radii_ = radii;
    s.style_ = style;
    // `path` and `contains` read the radii from `data_`, not from `radii_`, so the two must be set
    // together.
    s.data_ = {radii[0], radii[1], radii[2], radii[3]};
    return s;
}
Shape Shape::capsule(CornerStyle style) {
    Shape s;
    s.kind_ = Kind::capsule;
    s.style_ = style;
    return s;
}
Shape Shape::circle() {
    Shape s;
    s.kind_ = Kind::circle;
    return s;
}
Shape Shape::ellipse() {
    Shape s;
    s.kind_ = Kind::ellipse;
    return s;
}
Shape Shape::custom(std::function<PathData(const Rect&, const std::vector<double>&)> path, std::vector<double> data) {
    Shape s;
    s.kind_ = Kind::custom;
    // The function is held by pointer, so copies of the shape share it and equality can compare
    // the pointers.
    s.custom_ =
        std::make_shared<const std::function<PathData(const Rect&, const std::vector<double>&)>>(std::move(path));
    s.data_ = std::move(data);
    return s;
}
Shape Shape::inset(double amount) const {
    auto s = *this;
    // Insets add up: 2 and then 3 gives 5.
    s.inset_ += amount;
    return s;
}
Shape Shape::trim(double from, double to) const {
    auto s = *this;
    // A later trim replaces an earlier one, and both ends are kept within 0 to 1.
    s.trimFrom_ = std::clamp(from, 0.0, 1.0);
    s.trimTo_ = std::clamp(to, 0.0, 1.0);
    return s;
}
Shape Shape::fillRule(FillRule rule) const {
    auto s = *this;
    s.rule_ = rule;
    return s;
}

bool Shape::operator==(const Shape& o) const {
    // Two custom shapes are equal only if they share one function object: separate `custom` calls
    // give unequal shapes even for the same code, while copies of one shape stay equal.
    return kind_ == o.kind_ && radii_ == o.radii_ && style_ == o.style_ && custom_ == o.custom_ && data_ == o.data_ &&
           inset_ == o.inset_ && trimFrom_ == o.trimFrom_ && trimTo_ == o.trimTo_ && rule_ == o.rule_;
}

namespace {

// The path flattened to polylines (one per subpath), for trimming.
std::vector<std::vector<Point>> flatten(const PathData& path) {
    std::vector<std::vector<Point>> out;
    std::size_t i = 0;
    Point cur{}, start{};
    for (auto v : path.verbs) {
        switch (v) {
            case PathData::Verb::move:
                cur = start = path.points[i++];
                out.push_back({cur});
                break;
            case PathData::Verb::line:
                cur = path.points[i++];
                // A line with no move before it starts from the origin.
                if (out.empty()) out.push_back({start});
                out.back().push_back(cur);
                break;
            case PathData::Verb::quad: {
                Point c = path.points[i++], p = path.points[i++];
                // Sixteen straight steps stand for the curve. `cur` must stay at the curve's start
                // until the loop ends, since each step is computed from it.
                for (int k = 1; k <= 16; ++k) {
                    double t = k / 16.0, u = 1 - t;
                    out.back().push_back(
                        {u * u * cur.x + 2 * u * t * c.x + t * t * p.x, u * u * cur.y + 2 * u * t * c.y + t * t * p.y});
                }
                cur = p;
                break;
            }
            case PathData::Verb::cubic: {
                Point c1 = path.points[i++], c2 = path.points[i++], p = path.points[i++];
                for (int k = 1; k <= 16; ++k) {
                    double t = k / 16.0, u = 1 - t;
                    out.back().push_back(
                        {u * u * u * cur.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p.x,
                         u * u * u * cur.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p.y});
                }
                cur = p;
                break;
            }
            case PathData::Verb::close:
                // Closing adds the edge back to the start, so that edge counts in the length being
                // trimmed.
                if (!out.empty()) out.back().push_back(start);
                cur = start;
                break;
        }
    }
    return out;
}

PathData trimmed(const PathData& path, double from, double to) {
    auto lines = flatten(path);
    double total = 0;
    for (auto& l : lines)
        for (std::size_t k = 1; k < l.size(); ++k) total += std::hypot(l[k].x - l[k - 1].x, l[k].y - l[k - 1].y);
    PathData out;
    if (total <= 0 || to <= from) return out;
    // The fractions become distances along all subpaths taken together. For a 10 by 10 rectangle,
    // 0.3 to 0.45 of the length 40 is 12 to 18, which leaves the right edge from 2 to 8 below its
    // top.
    double a = from * total, b = to * total, walked = 0;
    for (auto& l : lines) {
        // Reset for each subpath, so that kept parts of separate subpaths are not joined by a
        // line.
        bool open = false;
        for (std::size_t k = 1; k < l.size(); ++k) {
            double len = std::hypot(l[k].x - l[k - 1].x, l[k].y - l[k - 1].y);
            double s0 = walked, s1 = walked + len;
            // Advanced before the test below, because skipped segments count toward the distance
            // too.
            walked = s1;
            if (s1 < a || s0 > b || len <= 0) continue;
            double t0 = std::max(0.0, (a - s0) / len), t1 = std::min(1.0, (b - s0) / len);
            Point p0{lerp(l[k - 1].x, l[k].x, t0), lerp(l[k - 1].y, l[k].y, t0)};
            Point p1{lerp(l[k - 1].x, l[k].x, t1), lerp(l[k - 1].y, l[k].y, t1)};
            if (!open) {
                out.moveTo(p0);
                open = true;
            }
            out.lineTo(p1);
        }
    }
    return out;
}

}  // namespace

PathData Shape::path(const Rect& full) const {
    Rect r = full.insetBy(inset_, inset_);
    PathData p;
    switch (kind_) {
        case Kind::rectangle: p.addRect(r); break;
        case Kind::roundedRectangle: {
            std::array<double, 4> radii{data_.size() > 0 ? data_[0] : 0, data_.size() > 1 ? data_[1] : 0,
                                        data_.size() > 2 ? data_[2] : 0, data_.size() > 3 ? data_[3] : 0};
            // Radii shrink with the inset so the curves keep their centres: radius 10 inset by 4
            // becomes 6, and an inset beyond the radius gives a square corner.
            for (auto& v : radii) v = std::max(0.0, v - inset_);
            p = roundedRectPath(r, radii, style_);
            break;
        }
        case Kind::capsule: {
            double rad = std::min(r.width, r.height) / 2;
            p = roundedRectPath(r, {rad, rad, rad, rad}, CornerStyle::circular);
            break;
        }
        case Kind::circle: {
            double d = std::min(r.width, r.height);
            p.addEllipse({r.midX() - d / 2, r.midY() - d / 2, d, d});
            break;
        }
        case Kind::ellipse: p.addEllipse(r); break;
        case Kind::custom: p = (*custom_)(r, data_); break;
    }
    // Trimming turns curves into short lines, so the full range skips it and keeps the true
    // curves.
    if (trimFrom_ > 0 || trimTo_ < 1) p = trimmed(p, trimFrom_, trimTo_);
    return p;
}

bool Shape::contains(const Rect& full, Point pt) const {
    Rect r = full.insetBy(inset_, inset_);
    if (!r.contains(pt)) return false;
    switch (kind_) {
        case Kind::rectangle:
        case Kind::custom: return true;
        case Kind::circle: {
            double d = std::min(r.width, r.height) / 2;
            return std::hypot(pt.x - r.midX(), pt.y - r.midY()) <= d;
        }
        case Kind::ellipse: {
            // Scaled by the half axes, the ellipse becomes a unit circle. In a 100 by 40 rectangle
            // at the origin, (90,30) gives 0.64 + 0.25 = 0.89, inside.
            double dx = (pt.x - r.midX()) / (r.width / 2), dy = (pt.y - r.midY()) / (r.height / 2);
            return dx * dx + dy * dy <= 1;
        }
        case Kind::capsule:
        case Kind::roundedRectangle: {
            double rad = kind_ == Kind::capsule ? std::min(r.width, r.height) / 2 : (data_.empty() ? 0 : data_[0]);
            rad = std::min(rad, std::min(r.width, r.height) / 2);
            // The nearest point of the rectangle left after taking the radius off each side; the
            // shape is all that lies within the radius of it. For a 100 by 40 capsule at the
            // origin, (5,5) is nearest to (20,20), about 21.2 away and so outside the radius of
            // 20.
            double cx = std::clamp(pt.x, r.x + rad, r.maxX() - rad);
            double cy = std::clamp(pt.y, r.y + rad, r.maxY() - rad);
            return std::hypot(pt.x - cx, pt.y - cy) <= rad + 1e-9;
        }
    }
    return true;
}

View Shape::fill(Paint paint) const {
    auto n = std::make_shared<ShapeNode>();
    // The node takes its own copy of the shape. The mode is left at the node's default here, while
    // the stroking methods set it.
    n->shape = *this;
    n->paint = std::move(paint);
    return View(n);
}

View Shape::stroke(Paint paint, StrokeStyle style) const {
    auto n = std::make_shared<ShapeNode>();
    n->shape = *this;
    n->mode = ShapeNode::Mode::stroke;
    n->paint = std::move(paint);
    n->style = std::move(style);
    return View(n);
}

View Shape::stroke(Paint paint, double lineWidth) const { return stroke(std::move(paint), StrokeStyle{lineWidth}); }
View Shape::strokeBorder(Paint paint, double lineWidth) const {
    return strokeBorder(std::move(paint), StrokeStyle{lineWidth});
}

View Shape::strokeBorder(Paint paint, StrokeStyle style) const {
    auto n = std::make_shared<ShapeNode>();
    n->shape = *this;
    // The mode is all that differs from `stroke` here; the outline itself is not inset at this
    // point.
    n->mode = ShapeNode::Mode::strokeBorder;
    n->paint = std::move(paint);
    n->style = std::move(style);
    return View(n);
}

}  // namespace tarnhollow::platform::views
