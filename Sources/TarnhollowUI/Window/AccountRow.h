// The row at the foot of the main window's sidebar: the signed-in person's
// avatar and name (a button to the account page; "TN" and the app's name
// while signed out) and the settings button. It is marked selected on the
// settings, feedback and account pages; the settings image takes the accent
// only on the settings page. It keeps only its hover flag.
#pragma once

#include <memory>
#include <optional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/Account.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct AccountRow final : platform::views::ComponentOf<AccountRow> {
    AccountRow(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account)
        : flow(std::move(flow)), account(std::move(account)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;  // none: always signed out
    platform::views::View body() const override;

    bool selected() const;
    // The avatar's letters and the name beside it.
    static std::string avatarText(const std::optional<core::Account>& account);
    static std::string nameText(const std::optional<core::Account>& account);
};

}  // namespace tarnhollow::ui
