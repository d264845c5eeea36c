// The targets in each pass: which running apps are live targets, which one is
// held in front, whether it shows a window, which guard may bring its browser
// forward, showing targets found hidden, and reopening targets that have gone
// (with the one problem the status reports).

#include <algorithm>

#include "Platform/System/ProcessFacts.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {

SessionEngine::TargetChoice SessionEngine::chooseTargets(const std::vector<AppFact>& candidates) {
    TargetChoice choice;
    // A blocked browser is no live target: it is hidden like any other app.
    for (const auto& fact : candidates) {
        if (isTarget(fact) && !isBlocked(fact) && fact.pid > 0 && platform::system::processExists(fact.pid)) {
            choice.live.push_back(fact);
        }
    }

    std::optional<Pid> frontPID;
    if (auto front = reads_.front()) frontPID = front->pid;
    auto withPID = [&](std::optional<Pid> pid) -> std::optional<AppFact> {
        if (!pid) return std::nullopt;
        auto found = std::ranges::find(choice.live, *pid, &AppFact::pid);
        if (found == choice.live.end()) return std::nullopt;
        return *found;
    };

    if (front_.first) {
        choice.front = preferred(choice.live);
    } else {
        // The user's own pick among the targets wins, then the last one seen
        // in front, then the configuration's order.
        choice.front = withPID(frontPID);
        if (!choice.front) choice.front = withPID(front_.lastTarget);
        if (!choice.front) choice.front = preferred(choice.live);
    }

    if (choice.front && front_.first) {
        front_.first = false;
        if (frontPID != choice.front->pid && !config_.dryRun) {
            desktop().activate(choice.front->pid);
            reads_.changed(choice.front->pid);
        }
    }
    if (choice.front && frontPID == choice.front->pid) front_.lastTarget = choice.front->pid;
    return choice;
}

void SessionEngine::trackTargetOffScreen(const std::optional<AppFact>& front,
                                         const std::vector<ScreenWindow>& windows) {
    const bool showsWindow = front && std::ranges::any_of(windows, [&](const ScreenWindow& window) {
                                 return !window.foreign && window.pid == front->pid && window.layer >= 0 &&
                                        window.bounds.width >= 50 && window.bounds.height >= 50 && window.alpha > 0;
                             });
    if (!front || showsWindow) {
        front_.targetOffScreenSince.reset();
    } else if (!front_.targetOffScreenSince) {
        front_.targetOffScreenSince = now();
    }
}

void SessionEngine::setGuardsMayActivate(const std::optional<AppFact>& front) {
    for (const auto& guard : browsers_) {
        const auto pinned = guard->pinnedPID();
        guard->setMayActivate(!front || (pinned && *pinned == front->pid));
    }
}

void SessionEngine::unhideFoundHidden(const std::vector<AppFact>& foundHidden) {
    for (const auto& fact : foundHidden) {
        if (config_.dryRun) {
            logOnce("[dry run] would unhide " + name(fact.bundleID));
        } else {
            desktop().unhide(fact.pid);
            reads_.changed(fact.pid);
        }
    }
}

SessionEngine::PassProblem SessionEngine::restartGoneTargets(const std::vector<AppFact>& live, bool hasFront) {
    PassProblem result;
    // The first problem found wins: guards before app targets, each in order.
    auto report = [&](EngineProblem problem, const std::string& app) {
        if (result.problem) return;
        result.problem = std::move(problem);
        result.problemApp = app;
    };
    auto isLive = [&](Pid pid) { return std::ranges::any_of(live, [&](const AppFact& f) { return f.pid == pid; }); };

    for (const auto& guard : browsers_) {
        const auto& health = guard->health();
        if (!health.healthy()) {
            // A browser with a problem is neither reopened nor protected.
            if (auto problem = health.reported()) report(*problem, guard->browser().name);
            continue;
        }
        const auto pinned = guard->pinnedPID();
        if (pinned && isLive(*pinned)) continue;
        report(EngineProblem::targetReopening(), guard->browser().name);
        if (config_.dryRun) {
            logOnce("[dry run] would relaunch " + guard->browser().name);
        } else {
            guard->launchUserCopy(!hasFront);
        }
    }

    for (const auto& bundleID : appTargets_) {
        if (std::ranges::any_of(live, [&](const AppFact& f) { return f.bundleID == bundleID; })) continue;
        const auto& breakers = relaunchBreakersFor();
        auto breaker = breakers.find(bundleID);
        if (breaker != breakers.end() && breaker->second.exhausted()) {
            report(EngineProblem::targetKeepsClosing(), name(bundleID));
            continue;
        }
        report(EngineProblem::targetReopening(), name(bundleID));
        relaunchApp(bundleID, !hasFront);
    }
    return result;
}

}  // namespace tarnhollow::engine
