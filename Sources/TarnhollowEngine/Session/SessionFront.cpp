// Holding the target in front: the log of front changes, bringing the target
// back when another app takes the front (gently, then through the launcher or
// its browser guard), asking a target with no window to show one, and
// reopening an app target that quit.

#include <algorithm>
#include <string>

#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {

namespace {

using platform::desktop::RunningApp;

// The guard that supervises this very process of its browser, if any.
BrowserGuardPort* pinningGuard(const std::vector<std::shared_ptr<BrowserGuardPort>>& guards,
                               const std::optional<std::string>& bundleID, Pid pid) {
    if (!bundleID) return nullptr;
    for (const auto& guard : guards) {
        if (guard->browser().bundleID == *bundleID && guard->pinnedPID() == pid) return guard.get();
    }
    return nullptr;
}

}  // namespace

void SessionEngine::traceFrontmost() {
    auto front = reads_.front();
    if (!front || front->pid == front_.lastFrontPID) return;
    front_.lastFrontPID = front->pid;
    log("front \u2192 " + describe(*front));
}

void SessionEngine::bringToFront(const RunningApp& target) {
    auto front = reads_.front();
    if (!front) return;
    const std::string targetName = name(target.bundleID);

    // The target itself, this app's own panels, a system prompt or an allowed
    // app in front is no intrusion.
    const AppFact frontFact = facts_.fact(*front);
    bool otherInFront = true;
    if (frontFact.bundleID && isTarget(frontFact) && !isBlocked(frontFact)) {
        otherInFront = false;
    } else if (front->pid == myPID_) {
        otherInFront = false;
    } else if (frontFact.essential) {
        otherInFront = false;
    } else if (front->bundleID && config_.allowed.contains(*front->bundleID)) {
        otherInFront = false;
    }

    if (otherInFront && config_.dryRun) {
        logOnce("[dry run] would bring " + targetName + " to the front");
        return;
    }
    const auto request = front_.activation.next(otherInFront, now());
    if (!request) return;

    desktop().activate(target.pid);
    reads_.changed(target.pid);
    log("bringing " + targetName + " back (front was " + describe(*front) + ")");
    if (*request == ActivationPacing::Request::gentle) return;

    if (!target.bundlePath) return;
    const AppFact targetFact = facts_.fact(target);
    if (auto* guard = pinningGuard(browsers_, targetFact.bundleID, target.pid)) {
        log("activation was ignored; asking " + targetName + " pid " + std::to_string(target.pid) + " to come forward");
        guard->activatePinned();
        reads_.changed(target.pid);
        return;
    }
    log("activation was ignored; asking LaunchServices to bring " + targetName + " forward");
    (void)desktop().openApplication(*target.bundlePath, platform::desktop::OpenOptions{.activates = true});
    reads_.changed(target.pid);
}

void SessionEngine::restoreIfOffScreen(const RunningApp& target) {
    // A supervised browser's windows are its guard's business.
    if (pinningGuard(browsers_, target.bundleID, target.pid) != nullptr) return;
    if (config_.dryRun || !front_.targetOffScreenSince) return;
    const EngineMoment moment = now();
    if (secondsBetween(*front_.targetOffScreenSince, moment) < 2.0) return;
    if (secondsBetween(front_.lastRestore, moment) < 5.0) return;
    // Only while the target is in front and still shows nothing.
    auto front = reads_.front();
    if (!front || front->pid != target.pid) return;
    if (!target.bundlePath) return;

    front_.lastRestore = moment;
    log(name(target.bundleID) + " has no window on screen; asking it to show one");
    (void)desktop().openApplication(*target.bundlePath, platform::desktop::OpenOptions{.activates = true});
    reads_.changed(target.pid);
}

void SessionEngine::relaunchApp(const std::string& bundleID, bool activate) {
    // A dry run counts too (its log shows the pacing) but opens nothing, so
    // it counts apart from the reopens that happen.
    auto& breakers = relaunchBreakersFor();
    auto found = breakers.find(bundleID);
    RateBreaker breaker = found == breakers.end() ? RateBreaker(3.0, 5) : found->second;
    if (!breaker.allows(now())) return;

    auto installed = desktop().installedApp(bundleID);
    if (!installed || installed->bundlePath.empty()) return;

    const auto running = desktop().runningApps();
    const bool dying = std::ranges::any_of(
        running, [&](const RunningApp& app) { return app.bundleID == bundleID && !app.terminated; });

    auto waiting = front_.quitWaits.find(bundleID);
    QuitWait wait = waiting == front_.quitWaits.end() ? QuitWait{} : waiting->second;
    if (wait.ready(dying, now())) {
        breaker.record(now());
        breakers[bundleID] = breaker;
        log(name(bundleID) + " is not running; reopening it (" + std::to_string(breaker.count) + "/" +
            std::to_string(breaker.maxCount) + ")");
        if (!config_.dryRun) {
            (void)desktop().openApplication(installed->bundlePath,
                                            platform::desktop::OpenOptions{.activates = activate});
            reads_.frontMayHaveChanged();
        }
    }
    front_.quitWaits[bundleID] = wait;
}

std::map<std::string, RateBreaker>& SessionEngine::relaunchBreakersFor() {
    return config_.dryRun ? front_.dryRunRelaunchBreakers : front_.relaunchBreakers;
}

}  // namespace tarnhollow::engine
