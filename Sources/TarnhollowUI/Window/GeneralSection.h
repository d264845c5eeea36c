// The window settings page's "General" section: the background-shapes
// slider, and below it the open-at-login and real-previews switches.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct GeneralSection final : platform::views::ComponentOf<GeneralSection> {
    explicit GeneralSection(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
