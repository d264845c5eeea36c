// The main window's settings page: a scrolling page with its header
// ("Settings" and its subtitle) and two columns of settings sections, the
// window's own "General" section among them. A click anywhere in the
// content outside the always-allowed apps section closes that section's
// search list. The sections shared with the start sheet's settings page
// fill the columns' slots as they are built.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct WindowSettingsView final : platform::views::ComponentOf<WindowSettingsView> {
    explicit WindowSettingsView(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
