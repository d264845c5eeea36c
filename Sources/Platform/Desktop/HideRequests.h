#pragma once
// Hiding many apps at once. A hide is a request the desktop answers, and one
// request an app, each waiting for its answer before the next goes out, costs
// a round trip an app on a served desktop: at the start of a session on a
// full desktop that is most of the time until the other apps are gone. A
// desktop that can take them all together has the `HideRequests` role: the
// socket client (DesktopClient.h) writes every request before it reads any
// answer, and the desktop carries them out in order on that one connection,
// so the lot costs about one round trip. The answers are still read, each
// with its request: a refusal is not lost.

#include <vector>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::platform::desktop {

class HideRequests {
public:
    virtual ~HideRequests() = default;
    // Asks each app to hide, in order; whether each request was accepted (as
    // `Workspace::hide` answers it), in the same order.
    virtual std::vector<bool> hideAll(const std::vector<Pid>& pids) = 0;
};

// Through the workspace's own `HideRequests` when it has that role, else one
// `hide` after another; the answers in the order of `pids` either way.
std::vector<bool> hideAll(Workspace& workspace, const std::vector<Pid>& pids);

}  // namespace tarnhollow::platform::desktop
