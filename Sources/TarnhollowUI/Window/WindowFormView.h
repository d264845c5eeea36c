// The feedback and account forms inside the main window, on their pages:
// centred, at most 560 points wide, with the environment telling the form
// it is in the window (`FormInWindowKey`); `formPanel` is the frame a form
// puts itself in, 430 points wide (on a glass surface when `surfaced`)
// when it floats and centred in the window otherwise.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct FormInWindowKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

platform::views::View formPanel(platform::views::View form, bool surfaced, bool inWindow);

struct WindowFormView final : platform::views::ComponentOf<WindowFormView> {
    explicit WindowFormView(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account = nullptr)
        : flow(std::move(flow)), account(std::move(account)) {}
    std::shared_ptr<core::AppFlow> flow;
    // The account model the account form draws; none: the sign-in choices.
    std::shared_ptr<core::AccountFlow> account;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
