// What stands in the way of a plan just before its session starts: a chosen
// browser window whose browser runs as more than one user copy (copies
// started for automation do not count), which the engine could not tell
// apart. Resolving such an issue asks the other copy to quit and waits up to
// five seconds for it to go; it is never forced.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::app {

class LivePreflight final : public core::PreflightService {
public:
    // A copy counts as started for automation by its launch arguments unless
    // `isAutomation` says otherwise.
    explicit LivePreflight(std::shared_ptr<platform::desktop::Desktop> desktop = nullptr,
                           std::function<bool(std::int32_t pid)> isAutomation = nullptr);

    std::vector<core::PreflightIssue> issues(const core::SessionPlan& plan) override;
    core::Task<bool> resolve(core::PreflightIssue issue) override;

    // The running user copies of a browser, in the workspace's order.
    std::vector<std::int32_t> userCopies(const std::string& bundleID);

private:
    bool isAlive(std::int32_t pid);

    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::function<bool(std::int32_t pid)> isAutomation_;
};

}  // namespace tarnhollow::app
