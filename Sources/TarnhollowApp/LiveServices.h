// Every adapter of the app, made once at start-up and gathered into the
// core's services record, with the few the application itself keeps using
// beside the flow: the launcher (whose target screen places the floating
// panels), the updater (started after the flow exists) and the account's
// panel port (a neighbour of the flow).
//
// The feedback, update and account adapters exist only when the bundle's
// information file configures them; their slots are empty otherwise and the
// core hides the feature. Every other adapter is always made.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "TarnhollowApp/AccountServices.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/EngineLauncher.h"
#include "TarnhollowApp/LiveCatalog.h"
#include "TarnhollowApp/LiveUpdates.h"
#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::app {

struct LiveServices {
    core::Services services;
    std::shared_ptr<EngineLauncher> launcher;
    std::shared_ptr<LiveUpdates> updates;  // none when the bundle names no feed
    AccountServices account;

    struct Options {
        // Asks the app to quit in its orderly way (a relaunch after a new
        // grant or an update ends with it).
        std::function<void()> terminate;
        // The executable the login item opens; this process's when empty.
        std::optional<std::filesystem::path> executable;
    };

    static LiveServices make(const Bundle& bundle, Options options);

    // The engine's reading of Firefox tab addresses (showing each tab in
    // turn through Accessibility); blocks its thread.
    static EngineLauncher::AddressReader firefoxAddressReader();
};

}  // namespace tarnhollow::app
