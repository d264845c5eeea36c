/*
 * Filters the workspace's app list by bundle identifier, activation policy and termination state,
 * then drops automation copies by a check on each process's arguments.
 */
#include "TarnhollowEngine/Browsers/BrowserProcesses.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "TarnhollowEngine/Foundation/Processes.h"

namespace tarnhollow::engine::BrowserProcesses {

std::vector<Pid> runningCopies(platform::desktop::Workspace& workspace, const std::string& bundleID) {
    std::vector<Pid> pids;
    for (const auto& app : workspace.runningApps()) {
        if (app.bundleID == bundleID && app.policy == platform::desktop::ActivationPolicy::regular && !app.terminated) {
            pids.push_back(app.pid);
        }
    }
    return pids;
}

std::vector<Pid> userCopies(platform::desktop::Workspace& workspace, const std::string& bundleID) {
    auto pids = runningCopies(workspace, bundleID);
    std::erase_if(pids, [](Pid pid) { return isAutomation(pid); });
    return pids;
}

bool isAlive(Pid pid) {
    // kill gives 0 and negative ids a process-group meaning, so they mustn't reach it.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing; EPERM means the process exists but may not be signalled.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool isAutomation(Pid pid) { return Processes::isAutomationBrowser(pid); }

}  // namespace tarnhollow::engine::BrowserProcesses
