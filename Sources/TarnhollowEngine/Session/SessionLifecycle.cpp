// Breaks and the end of a session: everything the session imposed is lifted
// at a break and put back when it ends; at the end everything is given back
// for good, checked, and what would not come back is left to the leftover
// retries rather than forgotten.

#include <fmt/format.h>

#include "Platform/Dispatch/MainThread.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;

namespace {

constexpr int confirmChecks = 15;
constexpr int confirmAskAgainAt = 8;
constexpr double confirmStep = 0.1;
constexpr double secondConfirmDelay = 3.0;
constexpr double pendingSettle = 1.5;

std::map<Pid, desktop::RunningApp> runningByPID(desktop::Workspace& workspace) {
    std::map<Pid, desktop::RunningApp> running;
    for (auto& app : workspace.runningApps()) running.emplace(app.pid, std::move(app));  // the first listed wins
    return running;
}

std::vector<RecoveryRecord::HiddenApp> stillHidden(desktop::Workspace& workspace,
                                                   const std::vector<RecoveryRecord::HiddenApp>& apps) {
    auto running = runningByPID(workspace);
    std::vector<RecoveryRecord::HiddenApp> still;
    for (const auto& entry : apps) {
        auto it = running.find(entry.pid);
        if (it == running.end()) continue;
        const auto& app = it->second;
        // A process id that another app took over is not ours to show.
        if (app.terminated || app.bundleID != entry.bundleID) continue;
        if (app.hidden) still.push_back(entry);
    }
    return still;
}

void askToUnhide(desktop::Workspace& workspace, const std::vector<RecoveryRecord::HiddenApp>& apps) {
    auto running = runningByPID(workspace);
    for (const auto& entry : apps) {
        if (running.contains(entry.pid)) workspace.unhide(entry.pid);
    }
}

dispatch::Task<Recovery::Outcome> restoreInBackground(RecoveryRecord record) {
    auto background = Recovery::currentHooks().background;
    co_return co_await dispatch::withContinuation<Recovery::Outcome>(
        [&](dispatch::Continuation<Recovery::Outcome> done) {
            background([record, done] { done.resume(Recovery::restore(record, pendingSettle)); });
        });
}

}  // namespace

int SessionEngine::unhideWhatWeHid() {
    int count = 0;
    if (!config_.dryRun) {
        for (const auto& app : desktop().runningApps()) {
            if (!hiding_.hiddenByUs.contains(app.pid) || app.terminated) continue;
            desktop().unhide(app.pid);
            ++count;
        }
    }
    hiding_ = {};
    return count;
}

dispatch::Task<std::vector<RecoveryRecord::HiddenApp>> SessionEngine::confirmUnhidden(
    std::vector<RecoveryRecord::HiddenApp> apps) {
    auto self = shared_from_this();
    if (apps.empty()) co_return apps;
    auto still = stillHidden(desktop(), apps);
    askToUnhide(desktop(), still);
    for (int check = 1; check <= confirmChecks; ++check) {
        if (still.empty()) break;
        (void)co_await dispatch::sleepFor(confirmStep);
        still = stillHidden(desktop(), apps);
        if (check == confirmAskAgainAt) askToUnhide(desktop(), still);
    }
    co_return still;
}

dispatch::Task<void> SessionEngine::pause() {
    platform::dispatch::requireMainThread();
    auto self = shared_from_this();
    if (!started_ || ended_ || paused_) co_return;
    paused_ = true;
    cover_.backdrops.tearDown();
    cover_.masks.tearDown();
    (void)unhideWhatWeHid();
    for (const auto& guard : browsers_) {
        guard->setPaused(true);
        if (guard->inFlight()) co_await guard->idle();
        (void)co_await guard->restoreMinimized();
    }
    if (!config_.dryRun) (void)saveRecovery();
    log("session paused (break)");
}

dispatch::Task<void> SessionEngine::resume() {
    platform::dispatch::requireMainThread();
    auto self = shared_from_this();
    if (!started_ || ended_ || !paused_) co_return;
    for (const auto& guard : browsers_) {
        if (auto pid = guard->pinnedPID()) {
            if (!co_await guard->refreshBaseline(*pid)) {
                log("couldn't read " + guard->browser().name +
                    " after the break; nothing will be closed until it answers");
            }
        }
        guard->setPaused(false);
    }
    if (ended_) co_return;
    paused_ = false;
    // The first status after a break reaches the delegate even when it equals
    // the one before.
    lastStatus_.reset();
    log("session resumed");
    reconcile(true);
}

dispatch::Task<SessionStats> SessionEngine::end(std::string reason) {
    platform::dispatch::requireMainThread();
    auto self = shared_from_this();
    if (ended_) co_return stats();
    ended_ = true;

    if (timer_) timer_->cancel();
    timer_.reset();
    observers_.clear();  // each subscription ends as it goes
    hotKey_->invalidate();
    cover_.backdrops.tearDown();
    cover_.masks.tearDown();

    std::vector<RecoveryRecord::HiddenApp> hidden;
    for (const auto& [pid, bundleID] : hiding_.recorded) hidden.push_back({pid, bundleID});
    const int unhid = unhideWhatWeHid();

    std::vector<RecoveryRecord::Browser> leftovers;
    for (const auto& guard : browsers_) {
        if (co_await guard->stop()) continue;
        if (auto info = guard->recoveryInfo()) {
            leftovers.push_back(
                {info->bundleID, info->pid, info->chromium, info->restore, info->keepMinimized, info->firefox});
        }
    }

    if (!config_.dryRun) {
        std::vector<RecoveryRecord::Browser> unfinished;
        RecoveryRecord owed;
        owed.version = RecoveryRecord::currentVersion;
        owed.ownerPID = myPID_;
        owed.pending = record_.pendingRestores;
        if (owed.listsAnything()) {
            // Made first, awaited as a named local: see prepare().
            auto restoring = restoreInBackground(owed);
            auto outcome = co_await std::move(restoring);
            unfinished = std::move(outcome.unfinished);
        }

        auto confirming = confirmUnhidden(hidden);
        auto still = co_await std::move(confirming);
        if (!still.empty()) {
            (void)co_await dispatch::sleepFor(secondConfirmDelay);
            auto confirmingAgain = confirmUnhidden(still);
            still = co_await std::move(confirmingAgain);
        }

        std::vector<RecoveryRecord::Browser> all = leftovers;
        all.insert(all.end(), unfinished.begin(), unfinished.end());
        if (!all.empty() || !still.empty()) {
            log(
                fmt::format("{} app(s) still hidden and {} browser restore(s) left after the session; tried again "
                            "every 15 s",
                            still.size(), all.size()));
            RecoveryRecord record = makeRecord({}, {});
            record.hidden = still;
            record.browser.reset();
            record.pending = all;
            record.focusOff.reset();
            (void)Recovery::write(record, recoveryFolder());
            Recovery::retryLeftovers(myPID_);
        } else {
            Recovery::clear(myPID_, recoveryFolder());
        }
        record_.watcher->stop();
    }

    activity_.reset();
    log(fmt::format("session ended ({}); unhid {} app(s)", reason, unhid));
    co_return stats();
}

}  // namespace tarnhollow::engine
