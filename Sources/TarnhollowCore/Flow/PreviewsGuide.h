#pragma once
// The small looping animation that shows how to allow Screen Recording for
// live window previews: its steps (the guide's captions are written for
// them) and its timeline.
//
// In each of the first three steps a pointer travels to a control, presses
// it, and the control then shows its effect; the last step shows the
// finished state. The guide view asks `frame(at, reduceMotion)` for the state
// at its animation time and draws it. Everything here is a pure function of
// its arguments: no state, no allocation, safe to call once per frame.

#include <array>
#include <optional>

namespace tarnhollow::core::PreviewsGuide {

// The steps the guide walks through, in order: answer the system's request,
// switch the app on in the Screen Recording list, quit and reopen, done.
enum class Step : int { allow = 0, switchOn = 1, reopen = 2, done = 3 };

inline constexpr std::array<Step, 4> allSteps{Step::allow, Step::switchOn, Step::reopen, Step::done};

// Accepts 0 to 3 only.
constexpr std::optional<Step> stepFromRawValue(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<Step>(raw);
}

// Seconds the step lasts.
constexpr double length(Step step) {
    switch (step) {
        case Step::allow: return 3.6;
        case Step::switchOn: return 4.0;
        case Step::reopen: return 3.6;
        case Step::done: return 2.6;
    }
    return 0;
}

// Seconds into the loop at which the step begins: the lengths before it.
constexpr double start(Step step) {
    double sum = 0;
    for (Step earlier : allSteps) {
        if (earlier == step) break;
        sum += length(earlier);
    }
    return sum;
}

// Every step but the last has a pointer that presses a control.
constexpr bool isAction(Step step) { return step != Step::done; }

// Seconds of one loop: the four lengths added in order (13.8).
inline constexpr double cycle = [] {
    double sum = 0;
    for (Step step : allSteps) sum += length(step);
    return sum;
}();

// What the animation shows at one moment.
struct Frame {
    Step step = Step::allow;
    double travel = 0;     // 0 at the pointer's resting place, 1 on the control
    bool pressed = false;  // the control is being pressed
    bool acted = false;    // the press has taken effect

    friend bool operator==(const Frame&, const Frame&) = default;
};

// The frame at `time` seconds; the timeline loops every `cycle` seconds and
// an infinite or undefined time counts as 0. With reduced motion the
// pointer never travels or presses; the effect simply appears.
Frame frame(double time, bool reduceMotion);

// A fast start and a long soft landing: the cubic timing curve from (0, 0)
// to (1, 1) with control points (0.22, 0.8) and (0.24, 1.0), solved for the
// given progress. The result lies in 0...1 whatever the input.
double ease(double progress);

}  // namespace tarnhollow::core::PreviewsGuide
