// The steps of the onboarding tour, in order. The app flow will carry this
// enumeration as `AppFlow::Tour` (an alias of `TourStep`); the text
// catalogue gives each step its card, the flow decides which step shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tarnhollow::core {

enum class TourStep : std::int64_t {
    welcome = 0,
    demo = 1,
    menuBar = 2,
    targets = 3,
    duration = 4,
    strictness = 5,
    permissions = 6,
    limits = 7,
    consent = 8,
    ready = 9,
};

inline constexpr std::array<TourStep, 10> allTourSteps{
    TourStep::welcome,    TourStep::demo,        TourStep::menuBar, TourStep::targets, TourStep::duration,
    TourStep::strictness, TourStep::permissions, TourStep::limits,  TourStep::consent, TourStep::ready};

constexpr std::int64_t rawValue(TourStep step) { return static_cast<std::int64_t>(step); }

constexpr std::optional<TourStep> tourStepFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 9) return std::nullopt;
    return static_cast<TourStep>(raw);
}

// The steps explained on the open start sheet.
constexpr bool onSheet(TourStep step) {
    return step == TourStep::targets || step == TourStep::duration || step == TourStep::strictness;
}

// The steps whose overlay cuts a hole around an item.
constexpr bool pointsAtSomething(TourStep step) { return step == TourStep::menuBar || onSheet(step); }

// What the demo step pretends: 1888 seconds left (31:28), 0.3 of it passed.
inline constexpr double tourDemoRemaining = 1888;
inline constexpr double tourDemoFraction = 0.3;

}  // namespace tarnhollow::core
