/*
 * Turns a list of process ids into one accepted flag each, through the workspace's batch hide when
 * the cast finds that role.
 */
#include "Platform/Desktop/HideRequests.h"

namespace tarnhollow::platform::desktop {

std::vector<bool> hideAll(Workspace& workspace, const std::vector<Pid>& pids) {
    if (auto* together = dynamic_cast<HideRequests*>(&workspace)) return together->hideAll(pids);
    std::vector<bool> accepted;
    accepted.reserve(pids.size());
    for (Pid pid : pids) accepted.push_back(workspace.hide(pid));
    return accepted;
}

}  // namespace tarnhollow::platform::desktop
