#pragma once
// Which running copies of a browser are the user's own, whether a process
// still exists, and whether one is an automation copy (started by a test or
// automation tool with one of the automation launch flags). Automation copies
// are never supervised or listed; more than one user copy of a chosen browser
// is a problem the app resolves before a session.
//
// Stateless. userCopies and runningCopies ask the desktop's workspace (main
// thread); isAlive and isAutomation read only the kernel and run anywhere.

#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine::BrowserProcesses {

// The regular, not terminated running apps with exactly this bundle
// identifier, in the workspace's order, automation copies included.
std::vector<Pid> runningCopies(platform::desktop::Workspace& workspace, const std::string& bundleID);
// runningCopies without the automation copies; a copy whose arguments cannot
// be read counts as the user's.
std::vector<Pid> userCopies(platform::desktop::Workspace& workspace, const std::string& bundleID);
// No for an id of 0 or below; yes when the process exists, also when it
// belongs to another user.
bool isAlive(Pid pid);
// Yes when one of the process's arguments begins with an automation flag; no
// when they cannot be read.
bool isAutomation(Pid pid);

}  // namespace tarnhollow::engine::BrowserProcesses
