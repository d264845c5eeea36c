// The account's share of the app's services, made once at start-up: the
// account client (only when the information file names a usable account
// server), the account panel's model over it, and the panel's port through
// which the app flow opens, closes and refreshes it.
//
// The caller puts `client` into the services record's account slot and
// `port` among the flow's neighbours. Main thread only.
#pragma once

#include <memory>

#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/LiveAccount.h"
#include "TarnhollowCore/Flow/AccountFlow.h"

namespace tarnhollow::app {

struct AccountServices {
    // None when the app has no account features.
    std::shared_ptr<LiveAccount> client;
    // Always made; without a client it offers nothing and does nothing.
    std::shared_ptr<core::AccountFlow> model;
    std::shared_ptr<core::AccountPanelPort> port;

    // With the installed app's options (the app's log, the file keychain,
    // the user's browser).
    static AccountServices make(const Bundle& bundle);
    static AccountServices make(const Bundle& bundle, LiveAccount::Options options);
};

}  // namespace tarnhollow::app
