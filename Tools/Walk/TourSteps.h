#pragma once
// Which step of the onboarding tour a running app shows, read from the
// elements it publishes: the walk and the app's speed benchmark both step
// through the tour this way.

#include <optional>
#include <string>

#include "LiveApp.h"
#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::tools {

// The surface showing the card of `step` now, or empty: the callout, titled
// with the step's title, for the steps that point at something; otherwise
// the card named after the step.
inline std::string surfaceShowingTourStep(LiveApp& app, core::TourStep step) {
    if (core::pointsAtSomething(step)) {
        const std::string title(core::Copy::tour(step).title);
        auto found = app.element("tour-callout", title, "surface-tourCallout");
        return found ? found->window : "";
    }
    // The scrim goes on drawing the card of the step it showed while it
    // fades out, and the demo's card is drawn on the demo's own surface: a
    // fading scrim is not the surface to press.
    if (step == core::TourStep::demo) {
        auto found = app.element("tour-demo", "", "surface-tourDemo");
        return found ? found->window : "";
    }
    auto found =
        app.element(step == core::TourStep::consent ? "consent-card" : "tour-" + std::string(core::caseName(step)));
    return found ? found->window : "";
}

// The step the app shows now, if any.
inline std::optional<core::TourStep> tourStepShown(LiveApp& app) {
    for (auto step : core::allTourSteps) {
        if (!surfaceShowingTourStep(app, step).empty()) return step;
    }
    return std::nullopt;
}

}  // namespace tarnhollow::tools
