#pragma once
// Plane geometry in points, with the origin at the top-left and y growing
// downward, as everything in Graphics, the view layer and the desktop
// measures it. A canvas maps points to pixels by its scale. The value types
// are header-only, so the desktop's records use them without linking the
// drawing library.

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarnhollow::platform::graphics {

struct Point {
    double x = 0;
    double y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend Size operator*(Size s, double k) { return {s.width * k, s.height * k}; }
    friend bool operator==(const Size&, const Size&) = default;
};

// Distances inward from each edge; negative values grow a rectangle.
struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
    double horizontal() const { return leading + trailing; }
    double vertical() const { return top + bottom; }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A rectangle by its top-left corner and size. Sizes are meant to be
// non-negative: the edges are read as they stand (maxX is x + width), a
// rectangle without positive area is empty, and insetting past the middle
// leaves a negative, empty size. `standardized` turns a rectangle given by
// two arbitrary corners into one with a non-negative size.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static constexpr Rect make(double x, double y, double w, double h) { return {x, y, w, h}; }

    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point center() const { return {midX(), midY()}; }
    // No positive area (zero, negative or NaN size).
    bool isEmpty() const { return !(width > 0 && height > 0); }

    // Same area with a non-negative size.
    Rect standardized() const {
        return make(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
    }
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    Rect inset(const EdgeInsets& e) const {
        return {x + e.leading, y + e.top, width - e.horizontal(), height - e.vertical()};
    }
    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    // An empty rectangle at the origin when the two do not overlap.
    Rect intersection(const Rect& o) const {
        if (isEmpty() || o.isEmpty()) return {};
        double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (!(x1 > x0 && y1 > y0)) return {};
        return make(x0, y0, x1 - x0, y1 - y0);
    }
    // An empty rectangle adds nothing.
    Rect unionWith(const Rect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        return make(x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0);
    }
    // Whether the two share an area of positive size.
    bool intersects(const Rect& o) const {
        return !isEmpty() && !o.isEmpty() && x < o.maxX() && o.x < maxX() && y < o.maxY() && o.y < maxY();
    }
    // Half-open: the right and bottom edges are outside.
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
    bool contains(const Rect& o) const { return o.x >= x && o.maxX() <= maxX() && o.y >= y && o.maxY() <= maxY(); }
    // The smallest rectangle on whole units containing this one.
    Rect integral() const {
        Rect s = standardized();
        double x0 = std::floor(s.x), y0 = std::floor(s.y);
        return make(x0, y0, std::ceil(s.maxX()) - x0, std::ceil(s.maxY()) - y0);
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// A point given as fractions of a rectangle's size: (0,0) is top-leading,
// (1,1) bottom-trailing.
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;

    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint topTrailing() { return {1, 0}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint bottomLeading() { return {0, 1}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }

    Point in(const Rect& r) const { return {r.x + x * r.width, r.y + y * r.height}; }
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static constexpr AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive angles turn clockwise on screen (y grows downward).
    static AffineTransform rotation(double radians);
    // Scale or rotation about an anchor point instead of the origin.
    static AffineTransform scaling(double sx, double sy, Point anchor);
    static AffineTransform rotation(double radians, Point anchor);

    // This transform applied first, then `next`.
    AffineTransform then(const AffineTransform& next) const;
    AffineTransform inverted() const;  // identity when not invertible
    bool isIdentity() const { return *this == AffineTransform{}; }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// Where content of a given aspect goes inside a frame: scaled to fit whole
// (letterboxed) or to fill (overflowing, to be clipped), placed by alignment.
Rect aspectFit(Size content, const Rect& frame, UnitPoint alignment = UnitPoint::center());
Rect aspectFill(Size content, const Rect& frame, UnitPoint alignment = UnitPoint::center());

}  // namespace tarnhollow::platform::graphics
