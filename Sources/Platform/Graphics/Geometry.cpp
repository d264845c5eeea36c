#include "Platform/Graphics/Geometry.h"

namespace tarnhollow::platform::graphics {

Rect Rect::insetBy(double dx, double dy) const {
    Rect s = standardized();
    double w = std::max(0.0, s.size.width - 2 * dx);
    double h = std::max(0.0, s.size.height - 2 * dy);
    return make(s.origin.x + dx, s.origin.y + dy, w, h);
}

Rect Rect::inset(const EdgeInsets& e) const {
    Rect s = standardized();
    double w = std::max(0.0, s.size.width - e.leading - e.trailing);
    double h = std::max(0.0, s.size.height - e.top - e.bottom);
    return make(s.origin.x + e.leading, s.origin.y + e.top, w, h);
}

Rect Rect::intersection(const Rect& other) const {
    double x0 = std::max(minX(), other.minX());
    double y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX());
    double y1 = std::min(maxY(), other.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return make(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::unionWith(const Rect& other) const {
    if (isEmpty()) return other.standardized();
    if (other.isEmpty()) return standardized();
    double x0 = std::min(minX(), other.minX());
    double y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX());
    double y1 = std::max(maxY(), other.maxY());
    return make(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

bool Rect::contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }

bool Rect::contains(const Rect& o) const {
    return o.minX() >= minX() && o.maxX() <= maxX() && o.minY() >= minY() && o.maxY() <= maxY();
}

Rect Rect::integral() const {
    double x0 = std::floor(minX()), y0 = std::floor(minY());
    double x1 = std::ceil(maxX()), y1 = std::ceil(maxY());
    return make(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::rotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::scaling(double sx, double sy, Point anchor) {
    return translation(-anchor.x, -anchor.y).then(scaling(sx, sy)).then(translation(anchor.x, anchor.y));
}

AffineTransform AffineTransform::rotation(double radians, Point anchor) {
    return translation(-anchor.x, -anchor.y).then(rotation(radians)).then(translation(anchor.x, anchor.y));
}

AffineTransform AffineTransform::then(const AffineTransform& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return {};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect AffineTransform::apply(const Rect& r) const {
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}), apply(Point{r.minX(), r.maxY()}),
                  apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

namespace {
Rect placeScaled(Size content, const Rect& frame, UnitPoint alignment, bool fill) {
    if (content.width <= 0 || content.height <= 0) return frame;
    double kx = frame.width() / content.width;
    double ky = frame.height() / content.height;
    double k = fill ? std::max(kx, ky) : std::min(kx, ky);
    double w = content.width * k, h = content.height * k;
    return Rect::make(frame.minX() + (frame.width() - w) * alignment.x,
                      frame.minY() + (frame.height() - h) * alignment.y, w, h);
}
}  // namespace

Rect aspectFit(Size content, const Rect& frame, UnitPoint alignment) {
    return placeScaled(content, frame, alignment, false);
}

Rect aspectFill(Size content, const Rect& frame, UnitPoint alignment) {
    return placeScaled(content, frame, alignment, true);
}

}  // namespace tarnhollow::platform::graphics
