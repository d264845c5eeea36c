/*
 * Finds browsers in a plan that run as several user copies, and gets a surplus copy to quit. The
 * check collects the plan's browser windows, then compares the processes they belong to with the
 * running copies of each browser. Each issue carries the process to quit, which the resolving step
 * asks to terminate and then polls for.
 */
#include "TarnhollowApp/LivePreflight.h"

#include <algorithm>
#include <set>
#include <string>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Foundation/Processes.h"

namespace tarnhollow::app {

namespace dispatch = platform::dispatch;
using core::PlanTarget;

LivePreflight::LivePreflight(std::shared_ptr<platform::desktop::Desktop> desktop,
                             std::function<bool(std::int32_t pid)> isAutomation)
    : desktop_(desktop ? std::move(desktop) : platform::desktop::sharedDesktop())
    , isAutomation_(std::move(isAutomation)) {
    if (!isAutomation_) isAutomation_ = [](std::int32_t pid) { return engine::Processes::isAutomationBrowser(pid); };
}

std::vector<std::int32_t> LivePreflight::userCopies(const std::string& bundleID) {
    std::vector<std::int32_t> copies;
    for (const auto& app : desktop_->runningApps()) {
        if (app.bundleID != bundleID || app.terminated) continue;
        // Copies started for automation are left out, so they neither raise an issue nor get
        // picked to quit.
        if (isAutomation_(app.pid)) continue;
        copies.push_back(app.pid);
    }
    return copies;
}

bool LivePreflight::isAlive(std::int32_t pid) {
    // The desktop reaps its own placeholder processes, so its word is the
    // one to take: an exited child still answers a signal until reaped.
    auto app = desktop_->app(pid);
    // A process the desktop no longer knows counts as gone, just like one marked terminated.
    return app && !app->terminated;
}

std::vector<core::PreflightIssue> LivePreflight::issues(const core::SessionPlan& plan) {
    std::vector<core::WindowItem> windows;
    // Targets of other kinds add nothing, so a plan without browser windows has no issues.
    for (const auto& target : plan.targets) {
        if (const auto* tabs = target.as<PlanTarget::BrowserTabs>()) windows.push_back(tabs->window);
        if (const auto* window = target.as<PlanTarget::BrowserWindow>()) windows.push_back(window->window);
    }
    std::set<std::int32_t> chosen;
    for (const auto& window : windows) chosen.insert(window.pid);

    std::vector<core::PreflightIssue> found;
    std::set<std::string> checked;
    for (const auto& window : windows) {
        // Several windows of one browser lead to one check and at most one issue.
        if (!checked.insert(window.browser.bundleID).second) continue;
        const auto copies = userCopies(window.browser.bundleID);
        if (copies.size() <= 1) continue;
        // When every copy holds a chosen window there is nothing to quit.
        auto other =
            std::find_if(copies.begin(), copies.end(), [&](std::int32_t pid) { return !chosen.contains(pid); });
        // With copies 100 and 200 and a chosen window in 100, the issue names 200. If windows in
        // both are chosen, nothing is reported.
        if (other != copies.end()) found.push_back(core::PreflightIssue::runningTwice(window.browser, *other));
    }
    return found;
}

core::Task<bool> LivePreflight::resolve(core::PreflightIssue issue) {
    const std::int32_t pid = issue.otherPID;
    // The copy may have quit since the issue was found; that counts as resolved.
    if (!isAlive(pid)) co_return true;
    // A normal quit: the browser may ask about its open windows.
    (void)desktop_->terminate(pid);
    // 40 checks with 0.125 seconds between them make the five seconds.
    for (int check = 0; check < 40; ++check) {
        if (!isAlive(pid)) co_return true;
        (void)co_await dispatch::sleepFor(0.125);
    }
    // One last look, since the loop ends on a pause and the copy may have gone during it.
    co_return !isAlive(pid);
}

}  // namespace tarnhollow::app
