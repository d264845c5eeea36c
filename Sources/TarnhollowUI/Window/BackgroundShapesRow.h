// The settings row that sets how much of the window's line art shows
// through the panes: a label with its detail, and "Off", a continuous
// slider and "Bold" in 220 points. The slider writes through ShapesSlider
// to the flow (which snaps and saves); accessibility steps it by one.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct BackgroundShapesRow final : platform::views::ComponentOf<BackgroundShapesRow> {
    explicit BackgroundShapesRow(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
