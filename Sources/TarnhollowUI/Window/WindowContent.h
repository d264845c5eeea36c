// The page the main window shows beside its sidebar, by the flow's window
// page: focus now for today, the schedule frame, the settings page, or the
// feedback and account forms on a pane. A change of page slides the new one
// up 8 points as it fades in (a spring; a short ease-out under Reduce
// Motion).
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct WindowContent final : platform::views::ComponentOf<WindowContent> {
    explicit WindowContent(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account = nullptr)
        : flow(std::move(flow)), account(std::move(account)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;  // for the account form
    platform::views::View body() const override;
    // Equal for the same flows: all it shows comes from them (observed), so
    // the window laid out again leaves it as it was.
    bool sameInputs(const platform::views::Component& other) const override;
};

}  // namespace tarnhollow::ui
