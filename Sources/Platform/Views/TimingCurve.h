// The cubic Bézier timing curve from (0, 0) to (1, 1): the one solver behind
// the views' `Animation::timingCurve` and the panels' own fades and glides.
#pragma once

namespace tarnhollow::platform::views {

// The curve's y at `x` (0…1), for control points (x1, y1) and (x2, y2) with
// x1 and x2 in 0…1 (so x grows with the curve's parameter, found by
// bisection).
double cubicBezierTiming(double x, double x1, double y1, double x2, double y2);

}  // namespace tarnhollow::platform::views
