// What views draw with: colours, gradients, shapes and stroke styles, as
// plain comparable values. The host turns them into cairo drawing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/Views/Geometry.h"
#include "Platform/Views/Text.h"

namespace tarnhollow::platform::views {

class View;

struct GradientStop {
    Color color;
    double location = 0;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// Evenly spread stops from colours.
std::vector<GradientStop> stopsOf(const std::vector<Color>& colors);

struct LinearGradient {
    std::vector<GradientStop> stops;
    UnitPoint start = UnitPoint::top(), end = UnitPoint::bottom();
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

struct RadialGradient {
    std::vector<GradientStop> stops;
    UnitPoint center;
    double startRadius = 0, endRadius = 1;  // points
    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// A radial gradient stretched to the shape's bounds: radii are fractions of
// half the width and half the height.
struct EllipticalGradient {
    std::vector<GradientStop> stops;
    UnitPoint center;
    double startFraction = 0, endFraction = 1;
    friend bool operator==(const EllipticalGradient&, const EllipticalGradient&) = default;
};

// The foreground style of the environment (for shapes without a fill of their own).
struct ForegroundStyle {
    friend bool operator==(const ForegroundStyle&, const ForegroundStyle&) = default;
};

using Paint = std::variant<Color, LinearGradient, RadialGradient, EllipticalGradient, ForegroundStyle>;

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

enum class CornerStyle { circular, continuous };
enum class FillRule { nonZero, evenOdd };

// A path as plain data: verbs with their points.
struct PathData {
    enum class Verb : std::uint8_t { move, line, quad, cubic, close };
    std::vector<Verb> verbs;
    std::vector<Point> points;

    void moveTo(Point p) {
        verbs.push_back(Verb::move);
        points.push_back(p);
    }
    void lineTo(Point p) {
        verbs.push_back(Verb::line);
        points.push_back(p);
    }
    void quadTo(Point control, Point p) {
        verbs.push_back(Verb::quad);
        points.push_back(control);
        points.push_back(p);
    }
    void cubicTo(Point c1, Point c2, Point p) {
        verbs.push_back(Verb::cubic);
        points.push_back(c1);
        points.push_back(c2);
        points.push_back(p);
    }
    void close() { verbs.push_back(Verb::close); }
    // An arc of the circle about `center`, angles in radians, clockwise on
    // screen (y down) when `clockwise`; joined to the current point by a line.
    void arc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);
    void addRect(const Rect& r);
    void addEllipse(const Rect& r);
    void addPath(const PathData& other);
    bool empty() const { return verbs.empty(); }
    Rect bounds() const;
    friend bool operator==(const PathData&, const PathData&) = default;
};

// Shapes: a path made to fit a rectangle.
class Shape {
public:
    enum class Kind { rectangle, roundedRectangle, capsule, circle, ellipse, custom };

    static Shape rectangle();
    static Shape roundedRectangle(double radius, CornerStyle style = CornerStyle::continuous);
    // Radii per corner: top leading, top trailing, bottom trailing, bottom leading.
    static Shape roundedRectangle(std::array<double, 4> radii, CornerStyle style = CornerStyle::continuous);
    static Shape capsule(CornerStyle style = CornerStyle::continuous);
    static Shape circle();
    static Shape ellipse();
    // A shape of its own, as a path in the rectangle; `data` is compared so
    // that the shape's own numbers can be animated.
    static Shape custom(std::function<PathData(const Rect&, const std::vector<double>& data)> path,
                        std::vector<double> data = {});

    Shape inset(double amount) const;
    Shape trim(double from, double to) const;
    Shape fillRule(FillRule rule) const;

    PathData path(const Rect& r) const;
    bool contains(const Rect& r, Point p) const;
    Kind kind() const { return kind_; }
    const std::vector<double>& data() const { return data_; }
    Shape withData(std::vector<double> d) const {
        auto s = *this;
        s.data_ = std::move(d);
        return s;
    }
    double trimFrom() const { return trimFrom_; }
    double trimTo() const { return trimTo_; }
    FillRule rule() const { return rule_; }
    CornerStyle cornerStyle() const { return style_; }
    double insetAmount() const { return inset_; }
    bool operator==(const Shape& other) const;

    // Shapes as views.
    View fill(Paint paint = ForegroundStyle{}) const;
    View stroke(Paint paint, StrokeStyle style = {}) const;
    View stroke(Paint paint, double lineWidth) const;
    View strokeBorder(Paint paint, StrokeStyle style = {}) const;
    View strokeBorder(Paint paint, double lineWidth) const;

private:
    Kind kind_ = Kind::rectangle;
    std::array<double, 4> radii_{};
    CornerStyle style_ = CornerStyle::circular;
    std::shared_ptr<const std::function<PathData(const Rect&, const std::vector<double>&)>> custom_;
    std::vector<double> data_;
    double inset_ = 0;
    double trimFrom_ = 0, trimTo_ = 1;
    FillRule rule_ = FillRule::nonZero;
};

// A path of a rounded rectangle; continuous corners are a smooth
// ("squircle") approximation reaching further along the edges.
PathData roundedRectPath(const Rect& r, std::array<double, 4> radii, CornerStyle style);

}  // namespace tarnhollow::platform::views
