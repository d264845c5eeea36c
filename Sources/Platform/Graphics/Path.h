#pragma once
// A path in points: subpaths of lines and quadratic and cubic Bézier curves.
// Arcs, ellipses and rounded corners are turned into cubics as they are
// added, so a path is only ever those four verbs and close; transforms and
// trimming then apply to every path alike.

#include <vector>

#include "Platform/Graphics/Geometry.h"

namespace tarnhollow::platform::graphics {

enum class FillRule { nonZero, evenOdd };

// Circular corners are quarter circles. Continuous corners ease into the
// straight edges (curvature grows gradually), reaching about 1.6 × the radius
// along each edge, as the platform's "continuous" rounded rectangles do.
enum class CornerStyle { circular, continuous };

struct CornerRadii {
    double topLeading = 0;
    double bottomLeading = 0;
    double bottomTrailing = 0;
    double topTrailing = 0;

    static constexpr CornerRadii all(double r) { return {r, r, r, r}; }
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};

class Path {
public:
    enum class Verb { move, line, quad, cubic, close };
    struct Element {
        Verb verb;
        Point points[3];  // move, line: [0]; quad: control, end; cubic: control 1, control 2, end
        friend bool operator==(const Element&, const Element&) = default;
    };

    Path() = default;

    static Path rect(const Rect& r);
    // Radii larger than half the shorter side are reduced to it.
    static Path roundedRect(const Rect& r, double radius, CornerStyle style = CornerStyle::continuous);
    static Path roundedRect(const Rect& r, const CornerRadii& radii, CornerStyle style = CornerStyle::continuous);
    // Fully rounded ends along the shorter side.
    static Path capsule(const Rect& r, CornerStyle style = CornerStyle::continuous);
    // The largest circle centred in `r`.
    static Path circle(const Rect& r);
    static Path ellipse(const Rect& r);

    void moveTo(Point p);
    // A line, curve or arc with no current point starts a subpath at its start.
    void lineTo(Point p);
    void quadTo(Point control, Point end);
    void cubicTo(Point control1, Point control2, Point end);
    // Angles in radians from the +x axis; on screen (y down) increasing angles
    // turn clockwise. Connects with a line from the current point.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);
    void closeSubpath();

    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, const CornerRadii& radii, CornerStyle style);
    void addEllipse(const Rect& r);
    void addLines(const std::vector<Point>& points);
    void addPath(const Path& other, const AffineTransform& transform = AffineTransform::identity());

    Path transformed(const AffineTransform& t) const;
    // The part between two fractions of the whole length (0…1), as a shape's
    // trim draws it; empty when from ≥ to.
    Path trimmed(double from, double to) const;
    double length() const;

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    // The bounds of the outline (curves at their extremes, not their controls).
    Rect bounds() const;
    bool contains(Point p, FillRule rule = FillRule::nonZero) const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    void ensureStarted(Point p);

    std::vector<Element> elements_;
    Point start_;
    Point current_;
    bool hasCurrent_ = false;
};

}  // namespace tarnhollow::platform::graphics
