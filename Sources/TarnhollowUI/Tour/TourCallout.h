// The compact card that explains the menu-bar icon and the three start-sheet
// steps while the real sheet stays usable. Its surface is placed by the
// surface controller (under the icon, or beside the sheet level with the
// explained control); the scrim's ring makes the link, so the callout draws
// no arrow. It keeps showing the last callout step it explained while its
// surface fades out after the tour moves elsewhere.
#pragma once

#include <memory>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// The step a callout shows: the current one when it is a callout step,
// else the last callout step shown.
core::TourStep calloutStep(std::optional<core::TourStep> current, core::TourStep last);

struct TourCallout final : platform::views::ComponentOf<TourCallout> {
    explicit TourCallout(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
