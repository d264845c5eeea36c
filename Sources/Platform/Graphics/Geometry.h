#pragma once
// Plane geometry in points, with the origin at the top-left and y growing
// downward, as everything in Graphics and the view layer measures it. A
// canvas maps points to pixels by its scale.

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

struct Rect {
    Point origin;
    Size size;

    static constexpr Rect make(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // Same area with a non-negative size.
    Rect standardized() const { return make(minX(), minY(), width(), height()); }
    Rect insetBy(double dx, double dy) const;
    Rect inset(const EdgeInsets& e) const;
    Rect offsetBy(double dx, double dy) const { return {{origin.x + dx, origin.y + dy}, size}; }
    // An empty rectangle when the two do not overlap.
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // Half-open: the right and bottom edges are outside.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;
    // The smallest rectangle on whole units containing this one.
    Rect integral() const;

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

    Point in(const Rect& r) const { return {r.origin.x + x * r.size.width, r.origin.y + y * r.size.height}; }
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
