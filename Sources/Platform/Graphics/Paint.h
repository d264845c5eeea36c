#pragma once
// What fills or strokes a shape: a colour or a gradient, and how strokes look.

#include <variant>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

namespace tarnhollow::platform::graphics {

struct Gradient {
    struct Stop {
        Color color;
        double location = 0;  // 0…1 along the gradient
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    std::vector<Stop> stops;

    // Colours spread evenly from 0 to 1.
    static Gradient evenly(const std::vector<Color>& colors);
    // Interpolated stop by stop (colours and locations) for animation; a
    // gradient with fewer stops repeats its last.
    Gradient mixed(const Gradient& other, double t) const;
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

// Points are in the canvas's coordinates at the time of painting.
struct LinearGradient {
    Gradient gradient;
    Point start;
    Point end;

    // From unit points of a frame (top→bottom is UnitPoint::top() → bottom()).
    static LinearGradient in(const Rect& frame, Gradient g, UnitPoint start, UnitPoint end) {
        return {std::move(g), start.in(frame), end.in(frame)};
    }
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

struct RadialGradient {
    Gradient gradient;
    Point center;
    double startRadius = 0;
    double endRadius = 0;
    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// A radial gradient stretched to a frame's aspect: the radii are shares of
// the frame's width across and of its height down (0.5 reaches the edges from
// the middle).
struct EllipticalGradient {
    Gradient gradient;
    Rect frame;
    UnitPoint center = UnitPoint::center();
    double startRadiusFraction = 0;
    double endRadiusFraction = 0.5;
    friend bool operator==(const EllipticalGradient&, const EllipticalGradient&) = default;
};

using Paint = std::variant<Color, LinearGradient, RadialGradient, EllipticalGradient>;

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash;  // on, off, on, … lengths in points; empty is solid
    double dashPhase = 0;

    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

enum class BlendMode { normal, multiply, screen, overlay, darken, lighten, plusLighter, destinationOut, sourceAtop };

}  // namespace tarnhollow::platform::graphics
