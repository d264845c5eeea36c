// The three rows that close the settings surfaces:
//
// - `SettingsAccountRow`: signed in, the avatar, the name and the provider
//   line with a "Sign out" capsule (its own hit area, which only signs out);
//   signed out, the mascot of the chosen app icon and "Sign in". A click on
//   the row calls `open` when given (the main window's own account page),
//   else the flow's account form.
// - `FeedbackRow`: opens the feedback form (or `open`).
// - `DiagnosticsFooter`: the version line and the diagnostics export link,
//   after the flow's export state; nothing at all without a diagnostics
//   service.
//
// The mascot is the chosen style's, else frost's, else none.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct SettingsAccountRow final : platform::views::ComponentOf<SettingsAccountRow> {
    SettingsAccountRow(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account,
                       std::function<void()> open = {})
        : flow(std::move(flow)), account(std::move(account)), open(std::move(open)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;  // none: always signed out
    std::function<void()> open;
    platform::views::View body() const override;

    // "Signed in with Apple", "… Google", "… email".
    static std::string providerLine(core::SignInProvider provider);
};

struct FeedbackRow final : platform::views::ComponentOf<FeedbackRow> {
    explicit FeedbackRow(std::shared_ptr<core::AppFlow> flow, std::function<void()> open = {})
        : flow(std::move(flow)), open(std::move(open)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::function<void()> open;
    platform::views::View body() const override;
};

struct DiagnosticsFooter final : platform::views::ComponentOf<DiagnosticsFooter> {
    explicit DiagnosticsFooter(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
