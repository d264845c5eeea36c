// The main window's settings page: a scrolling page with its header
// ("Settings" and its subtitle) and two columns of settings sections, the
// window's own "General" section among them. A click anywhere in the
// content outside the always-allowed apps section closes that section's
// search list; an open list is brought to the middle when the page shows
// and at each focus request. The account and feedback rows open the
// window's own pages.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct WindowSettingsView final : platform::views::ComponentOf<WindowSettingsView> {
    explicit WindowSettingsView(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account = nullptr)
        : flow(std::move(flow)), account(std::move(account)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;  // none: the account row shows signed out
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
