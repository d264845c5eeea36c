// Whether this launch of the app happened at login. The app shell asks it at
// start-up and tells the flow, which opens the main window only for a launch
// the user made.
#pragma once

#include <optional>

namespace tarnhollow::core {

struct LoginLaunch {
    // Seconds after the start of the login session within which a launch
    // still counts as one at login.
    static constexpr double grace = 120;

    // True when the launch is marked as the opening of a login item;
    // otherwise when the login session's age is known, at least 0 and less
    // than `grace` (an absent, negative or not-a-number age gives false).
    static constexpr bool isAtLogin(bool markedAsLoginItem, std::optional<double> sessionAge) {
        if (markedAsLoginItem) return true;
        if (!sessionAge) return false;
        return *sessionAge >= 0 && *sessionAge < grace;  // false for NaN
    }
};

}  // namespace tarnhollow::core
