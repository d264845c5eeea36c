// A test aid that plays the user's part in the update window so a test
// build can be carried through a whole update without anybody clicking:
// once a second it presses Install on an offered update and Relaunch on a
// ready one, through the same update-centre operations the window uses.
// It runs only when the build's own information file asks for it (a
// TNUpdateAwaySeconds entry and TNUpdateRehearseWindow true); a user
// setting alone never starts it.
#pragma once

#include <functional>
#include <memory>

#include "TarnhollowApp/Bundle.h"
#include "TarnhollowCore/Flow/UpdateCenter.h"
#include "TarnhollowCore/Services/Scheduler.h"

namespace tarnhollow::app {

class UpdateRehearsal {
public:
    static bool wanted(const Bundle& bundle);
    // Starts the repeating press when wanted; the centre is held weakly.
    // Answers the timer's handle (none when not wanted).
    static std::shared_ptr<core::Cancellable> start(const Bundle& bundle, std::weak_ptr<core::UpdateCenter> center,
                                                    core::Scheduler& scheduler);
    // One look at the window, pressing what it offers.
    static void tick(core::UpdateCenter& center);
};

}  // namespace tarnhollow::app
