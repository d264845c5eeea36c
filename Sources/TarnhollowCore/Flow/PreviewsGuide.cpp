/*
 * Turns a time in seconds into the state of the looping pointer animation. frame folds the time
 * into one loop, finds the step that covers it and reads the pointer's travel, press and effect
 * from the seconds since that step began. ease shapes the travel by solving a Bézier curve
 * numerically. Nothing is kept between calls.
 */
#include "TarnhollowCore/Flow/PreviewsGuide.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace tarnhollow::core::PreviewsGuide {

namespace {

// Pointer timing inside an action step, in seconds from the step's start.
constexpr double restUntil = 0.5;
constexpr double travelTime = 1.2;
constexpr double pressAt = restUntil + travelTime;  // 1.7
constexpr double actAt = 2.0;

// With reduced motion the effect appears after a short pause instead.
constexpr double reducedActAt(Step step) { return step == Step::switchOn ? 2.0 : 1.8; }

double loopTime(double time) {
    if (!std::isfinite(time)) return 0;
    double rest = std::fmod(time, cycle);
    // fmod keeps the sign of the time, so -1 becomes 12.8 here instead of a negative offset.
    return rest < 0 ? rest + cycle : rest;
}

Step stepAt(double loop) {
    // Going backwards, the first start not after loop wins: 8.0 skips done (11.2) and stops at
    // reopen (7.6).
    for (Step step : allSteps | std::views::reverse) {
        if (start(step) <= loop) return step;
    }
    return Step::allow;
}

// The curve's coordinates at parameter s.
double curveX(double s) {
    const double u = 1 - s;
    return 3 * u * u * s * 0.22 + 3 * u * s * s * 0.24 + s * s * s;
}
double curveY(double s) {
    const double u = 1 - s;
    return 3 * u * u * s * 0.8 + 3 * u * s * s + s * s * s;
}

}  // namespace

Frame frame(double time, bool reduceMotion) {
    const double loop = loopTime(time);
    const Step step = stepAt(loop);
    if (step == Step::done) return Frame{Step::done, 1, false, true};

    const double elapsed = loop - start(step);
    if (reduceMotion) return Frame{step, 1, false, elapsed >= reducedActAt(step)};

    double travel = 1;
    if (elapsed <= restUntil) {
        travel = 0;
    } else if (elapsed < pressAt) {
        travel = ease((elapsed - restUntil) / travelTime);
    }
    return Frame{step, travel, elapsed >= pressAt && elapsed < actAt, elapsed >= actAt};
}

double ease(double progress) {
    double low = 0;
    double high = 1;
    // curveX rises with s, so halving works; 30 rounds narrow s to about one billionth.
    for (int round = 0; round < 30; ++round) {
        const double middle = (low + high) / 2;
        if (progress > curveX(middle)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return std::clamp(curveY((low + high) / 2), 0.0, 1.0);
}

}  // namespace tarnhollow::core::PreviewsGuide
