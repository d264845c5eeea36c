// The account panel: a header row (back button, "Sign in" or "Account")
// over one stage view at a time, drawn from the account model's panel:
// the sign-in choices or the e-mail step, the wait for a provider, the
// request to check the inbox, or the signed-in card. It holds no state of
// its own; each control makes one call on the account model (the back
// button on the app flow). Without a panel it shows the sign-in choices.
// Shown floating (430 points on glass) and in the main window (at most
// 560 points, `FormInWindowKey` set).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/Account.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct AccountView final : platform::views::ComponentOf<AccountView> {
    AccountView(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account)
        : flow(std::move(flow)), account(std::move(account)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;
    platform::views::View body() const override;
};

// The panel's title: "Account" once signed in or on an e-mail step of the
// signed-in account, else "Sign in".
std::string accountPanelTitle(const core::AccountFlow::AccountPanel& panel);

// The signed-in card: greeting, the account on a rounded card, the panel's
// error, "Done" and the sign-out and two-click delete controls.
struct SignedInCard final : platform::views::ComponentOf<SignedInCard> {
    SignedInCard(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account,
                 core::Account signedIn, bool confirmingDelete, std::optional<std::string> error)
        : flow(std::move(flow)),
          account(std::move(account)),
          signedIn(std::move(signedIn)),
          confirmingDelete(confirmingDelete),
          error(std::move(error)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;
    core::Account signedIn;
    bool confirmingDelete;
    std::optional<std::string> error;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
