/*
 * Composes, inverts and applies affine transforms, and scales content into frames. Anchored forms
 * are chains of `then`, so its order, left operand first, carries the rest.
 */
#include "Platform/Graphics/Geometry.h"

namespace tarnhollow::platform::graphics {

AffineTransform AffineTransform::rotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::scaling(double sx, double sy, Point anchor) {
    // Moves the anchor to the origin, scales there, and moves it back, so the anchor itself stays
    // put.
    return translation(-anchor.x, -anchor.y).then(scaling(sx, sy)).then(translation(anchor.x, anchor.y));
}

AffineTransform AffineTransform::rotation(double radians, Point anchor) {
    return translation(-anchor.x, -anchor.y).then(rotation(radians)).then(translation(anchor.x, anchor.y));
}

// Order matters: scaling by 2 then moving by 10 gives tx = 10, the reverse gives 20.
AffineTransform AffineTransform::then(const AffineTransform& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return {};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset is carried through the inverse matrix and negated, undoing the move made after
    // the linear part.
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect AffineTransform::apply(const Rect& r) const {
    // All four corners are needed, since rotation can make any of them the extreme.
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
    // Content without area has no aspect to keep and would divide by zero.
    if (content.width <= 0 || content.height <= 0) return frame;
    double kx = frame.width / content.width;
    double ky = frame.height / content.height;
    double k = fill ? std::max(kx, ky) : std::min(kx, ky);
    double w = content.width * k, h = content.height * k;
    // When filling, the slack is negative: 200×100 centred in 100×100 starts at x = -50.
    return Rect::make(frame.x + (frame.width - w) * alignment.x, frame.y + (frame.height - h) * alignment.y, w, h);
}
}  // namespace

Rect aspectFit(Size content, const Rect& frame, UnitPoint alignment) {
    return placeScaled(content, frame, alignment, false);
}

Rect aspectFill(Size content, const Rect& frame, UnitPoint alignment) {
    return placeScaled(content, frame, alignment, true);
}

}  // namespace tarnhollow::platform::graphics
