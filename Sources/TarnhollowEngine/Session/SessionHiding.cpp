// Hiding the apps a session must not show: the hiding step of the pass, the
// write-ahead record of what is about to be hidden, the rate-limited hide
// request, apps that say they are hidden but keep a window on screen, and the
// log of system prompts left in view.

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "Platform/Desktop/HideRequests.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/HidePolicy.h"
#include "TarnhollowEngine/Session/SessionEngine.h"
#include "TarnhollowEngine/Session/UserActivity.h"

namespace tarnhollow::engine {

namespace {

using platform::desktop::RunningApp;

long long wholeTowardZero(double value) { return static_cast<long long>(std::trunc(value)); }

// The app as the workspace sees it in this pass. A light pass works from
// cached facts, and whether an app is hidden changes between re-reads.
RunningApp currentApp(PassReads& reads, const AppFact& fact) {
    if (auto app = reads.app(fact.pid)) return *app;
    return fact.app;
}

}  // namespace

std::vector<AppFact> SessionEngine::hideApps(const std::vector<AppFact>& candidates, const std::vector<AppFact>& live,
                                             const std::vector<ScreenWindow>& windows,
                                             const std::vector<Coverage::Display>& displays,
                                             const std::set<DisplayID>& uncovered) {
    std::vector<AppFact> foundHidden;
    std::vector<std::pair<RunningApp, double>> batch;
    hideNotes_.hiddenThisPass.clear();

    for (const auto& fact : candidates) {
        const bool isLive = std::ranges::any_of(live, [&](const AppFact& target) { return target.pid == fact.pid; });
        RunningApp app = fact.app;
        bool hidden = false;
        if ((fact.regular && !fact.essential) || isLive) {
            app = currentApp(reads_, fact);
            hidden = app.hidden;
        }
        if (isLive && hidden) foundHidden.push_back(fact);

        const bool allowed = fact.bundleID && config_.allowed.contains(*fact.bundleID);
        const auto decision = HidePolicy::decide(isTarget(fact), isBlocked(fact), fact.regular, fact.essential, hidden,
                                                 Coverage::displays(fact.pid, windows, displays), uncovered, allowed);
        switch (decision.kind) {
            case HidePolicy::Decision::Kind::target:
            case HidePolicy::Decision::Kind::leaveAlone: break;
            case HidePolicy::Decision::Kind::alreadyHidden:
                hiding_.attempts.erase(fact.pid);
                hiding_.seenHidden.insert(fact.pid);
                break;
            case HidePolicy::Decision::Kind::hide: {
                if (hiding_.seenHidden.erase(fact.pid) > 0) {
                    // It was hidden and has shown itself again.
                    if (++hideNotes_.bounces[fact.pid] == 3) {
                        log(describe(app) + " keeps un-hiding itself (native full screen?)");
                    }
                }
                if (decision.after > HidePolicy::promptInterval && hideNotes_.loggedGentle.insert(fact.pid).second) {
                    log(fmt::format("{} is visible only on covered displays; re-hiding it every {} s", describe(app),
                                    wholeTowardZero(decision.after)));
                }
                batch.emplace_back(std::move(app), decision.after);
                break;
            }
        }
    }

    // One record write for the whole batch, however many apps appeared.
    std::vector<RunningApp> apps;
    apps.reserve(batch.size());
    for (const auto& [app, interval] : batch) apps.push_back(app);
    record(apps);
    // Every request goes out before any answer is awaited: one round trip for
    // the batch, however many apps it holds. A refusal is seen as today, by a
    // later pass that finds the app still visible.
    std::vector<const RunningApp*> due;
    std::vector<Pid> pids;
    for (const auto& [app, interval] : batch) {
        if (hideIsDue(app, interval, true)) {
            due.push_back(&app);
            pids.push_back(app.pid);
        }
        hideNotes_.hiddenThisPass.insert(app.pid);
    }
    if (!pids.empty()) (void)platform::desktop::hideAll(desktop(), pids);
    for (const RunningApp* app : due) askedToHide(*app, true);
    return foundHidden;
}

void SessionEngine::record(const std::vector<RunningApp>& apps) {
    if (config_.dryRun) return;
    std::vector<Pid> fresh;
    for (const auto& app : apps) {
        if (hiding_.recorded.contains(app.pid)) continue;
        hiding_.recorded[app.pid] = app.bundleID;
        fresh.push_back(app.pid);
    }
    if (fresh.empty()) return;
    if (!saveRecovery()) {
        // An app the saved record does not list must not count as recorded.
        for (Pid pid : fresh) hiding_.recorded.erase(pid);
    }
}

void SessionEngine::hide(const RunningApp& app, double minInterval, bool recording) {
    if (!hideIsDue(app, minInterval, recording)) return;
    desktop().hide(app.pid);
    askedToHide(app, recording);
}

bool SessionEngine::hideIsDue(const RunningApp& app, double minInterval, bool recording) {
    if (config_.dryRun) {
        logOnce("[dry run] would hide " + describe(app));
        return false;
    }
    auto last = hiding_.lastAttempt.find(app.pid);
    if (secondsBetween(last == hiding_.lastAttempt.end() ? distantPast : last->second, now()) < minInterval)
        return false;
    if (!recording) return true;
    if (!hiding_.recorded.contains(app.pid)) record({app});
    if (hiding_.recorded.contains(app.pid)) return true;
    logOnce("not hiding " + describe(app) + " yet: the safety record couldn't be saved");
    return false;
}

void SessionEngine::askedToHide(const RunningApp& app, bool recording) {
    const Pid pid = app.pid;
    hiding_.lastAttempt[pid] = now();
    reads_.changed(pid);
    if (recording) {
        // Without recording (a stray window of an app the session did not
        // hide) the app is not taken over and is not shown at the end.
        hiding_.hiddenByUs.insert(pid);
        hideNotes_.everHidden.insert(pid);
    }

    const std::int64_t attempts = ++hiding_.attempts[pid];
    if (attempts == 5) {
        log(describe(app) + " keeps refusing to hide");
    } else if (attempts == 1 && hideNotes_.loggedHide.insert(pid).second) {
        log("hid " + describe(app));
    }
}

void SessionEngine::hideStrayWindows(const std::vector<ScreenWindow>& windows, const std::set<DisplayID>& uncovered,
                                     const std::vector<Coverage::Display>& displays,
                                     const std::map<Pid, AppFact>& byPID) {
    if (config_.dryRun) return;
    std::set<Pid> examined;
    for (const auto& window : windows) {
        if (window.layer != 0 || !window.substantial() || window.pid == myPID_) continue;
        if (examined.contains(window.pid) || hideNotes_.hiddenThisPass.contains(window.pid)) continue;

        auto found = byPID.find(window.pid);
        if (found == byPID.end() || !found->second.regular) continue;
        const AppFact& fact = found->second;
        if (isTarget(fact) || fact.essential) continue;
        if (fact.bundleID && config_.allowed.contains(*fact.bundleID)) continue;

        examined.insert(window.pid);
        const RunningApp app = currentApp(reads_, fact);
        if (!app.hidden) continue;

        logOnce(fmt::format("{} says it's hidden but still has a window on screen at {},{} {}\u00D7{}", describe(app),
                            wholeTowardZero(window.bounds.minX()), wholeTowardZero(window.bounds.minY()),
                            wholeTowardZero(window.bounds.width), wholeTowardZero(window.bounds.height)));
        // On a covered display the backdrop already hides the window.
        const bool onUncovered = std::ranges::any_of(displays, [&](const Coverage::Display& display) {
            return uncovered.contains(display.id) && display.bounds.intersects(window.bounds);
        });
        if (onUncovered) hide(app, HidePolicy::promptInterval, hiding_.hiddenByUs.contains(window.pid));
    }
}

void SessionEngine::logPromptOwners(const std::vector<ScreenWindow>& windows, const std::map<Pid, AppFact>& byPID) {
    std::set<Pid> owners;
    for (const auto& window : windows) {
        if (!window.substantial() || window.layer < 0) continue;
        auto found = byPID.find(window.pid);
        if (found != byPID.end() && found->second.essential) owners.insert(window.pid);
    }
    if (owners == hideNotes_.lastPromptOwners) return;
    hideNotes_.lastPromptOwners = owners;
    if (owners.empty()) {
        log("no system prompt on screen");
        return;
    }
    std::string line = "leaving system prompt(s) visible: ";
    bool first = true;
    for (Pid pid : owners) {
        if (!first) line += ", ";
        first = false;
        line += describe(byPID.at(pid).app);
    }
    log(std::move(line));
}

double SessionEngine::userIdleSeconds() const { return UserActivity::idleSeconds(desktop()); }

}  // namespace tarnhollow::engine
