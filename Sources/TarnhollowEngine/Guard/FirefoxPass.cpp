// One pass over Firefox: read through Accessibility, plan and act on the
// guard's queue; write back, count and log on the main thread.

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowEngine/Browsers/FirefoxEnforcement.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"

namespace tarnhollow::engine {

namespace dispatch = platform::dispatch;

// Gathers what the pass needs on the calling thread and hands it to the queue by value. The result
// returns through the main run loop to handleFirefox. pinnedPID_ must be set, as it is
// dereferenced here.
void BrowserGuard::startFirefoxPass() {
    FirefoxSession state = firefox_;
    // Set on the copy alone: the pass sees which windows are resting at this moment, and firefox_
    // stays untouched.
    state.resting = minimizeLog_.resting(now());
    auto show = takeShow();
    std::weak_ptr<BrowserGuard> weak = weak_from_this();
    // The job holds a weak pointer, so a queued pass doesn't keep the guard alive; if the guard is
    // gone when the result arrives, the result is dropped. Whether new windows are allowed is
    // settled now, while the time used for planning is read when the job runs.
    queue_->async([weak, pid = *pinnedPID_, state = std::move(state), allow = allowNew(now()), dry = dryRun_, show] {
        auto result = firefoxPass(pid, state, allow, dry, show, dispatch::RunLoop::main().now());
        dispatch::RunLoop::main().post([weak, result = std::move(result)]() mutable {
            if (auto self = weak.lock()) self->handleFirefox(std::move(result));
        });
    });
}

// Plans from a single reading, with no second one for a missing lock as chromePass has. Changes go
// back in the returned plan; a failed apply sends back its message and whether an open was
// planned, but not the plan.
BrowserGuard::FirefoxPassResult BrowserGuard::firefoxPass(Pid pid, FirefoxSession state, bool allowNew, bool dryRun,
                                                          std::optional<std::pair<std::string, std::string>> show,
                                                          EngineMoment now) {
    const auto drivers = browserDrivers();
    auto driver = drivers.firefox(pid);
    if (!driver) return std::unexpected(PassFailure{.description = "can't address Firefox pid " + std::to_string(pid)});
    // Selecting before the reading makes the snapshot show the tab that was asked for.
    if (show && !dryRun) {
        if (auto shown = driver->apply({FirefoxAction{FirefoxAction::Select{show->first, show->second}}}); !shown) {
            return std::unexpected(PassFailure{.description = shown.error()});
        }
    }
    auto snapshot = drivers.readFirefox(pid);
    // A refused permission is marked apart from other read errors, so that handleFirefox can pass
    // it to health_.failure.
    if (!snapshot) {
        return std::unexpected(PassFailure{.description = snapshot.error().detail,
                                           .denied = snapshot.error().kind == FirefoxReadError::Kind::notAllowed});
    }
    auto plan = firefox_enforcement::plan(*snapshot, state, allowNew, now);
    if (dryRun) return plan;
    auto applied = driver->apply(plan.actions);
    if (!applied)
        return std::unexpected(PassFailure{.description = applied.error(), .attemptedOpen = plan.opening.has_value()});
    if (*applied) plan.opened = **applied;
    // Counts follow what the driver did: a tab already back when its
    // send-back acted was not sent back.
    if (driver->sendBacksDone() == 0) {
        for (auto& lock : plan.locks) {
            if (lock.verdict.kind != LockVerdict::Kind::reset) continue;
            lock.verdict = LockVerdict::ok("");
            lock.bounced.reset();
        }
    }
    return plan;
}

// Writes the plan back into firefox_, then counts and logs. A dry run stops before the locks are
// written back; a pause stops after the session is up to date but before verdicts and resets are
// noted.
void BrowserGuard::handleFirefox(FirefoxPassResult result) {
    if (!result) {
        if (result.error().attemptedOpen) countOpenAttempt();
        logLine(health_.failure(result.error().description, browser_.name, result.error().denied));
        finishPass();
        return;
    }
    auto& plan = *result;
    recordSuccess();
    const std::optional<std::size_t> reopened = takeInWindows(plan, firefox_.whole);
    if (dryRun_) {
        if (!plan.actions.empty()) {
            logOnce(fmt::format("[dry run] {} would: {} action(s)", browser_.name, plan.actions.size()));
        }
        finishPass();
        return;
    }
    if (plan.opening) countOpenAttempt();
    for (std::size_t i = 0; i < plan.locks.size() && i < firefox_.locks.size(); ++i) {
        const auto& lockPlan = plan.locks[i];
        // A missing lock keeps its last known window and tab instead of taking over the plan's.
        if (lockPlan.verdict.kind == LockVerdict::Kind::missing) continue;
        auto& lock = firefox_.locks[i];
        lock.window = lockPlan.window;
        lock.setTab(lockPlan.tab);
        // land takes a list, while a Firefox plan carries at most one landing for a lock, so the
        // list has one entry or none.
        noteLanded(lock.land(lockPlan.landed ? std::vector<LockedTab>{*lockPlan.landed} : std::vector<LockedTab>{}));
    }
    if (reopened && *reopened < firefox_.locks.size()) firefox_.locks[*reopened].reopened(now());
    // What this pass saw goes into the session, where the copy for the next pass picks it up.
    firefox_.seen = plan.seen;
    firefox_.lastFront = plan.front;
    for (const auto& id : plan.adoptedWindows) {
        // A window already in the list isn't added twice, which would also log the pop-up again.
        const bool known =
            std::any_of(firefox_.whole.begin(), firefox_.whole.end(), [&](const WholeWindow& w) { return w.id == id; });
        if (known) continue;
        const auto seen = plan.whole.find(id);
        firefox_.whole.push_back(WholeWindow{id, seen != plan.whole.end() ? seen->second.url : ""});
        log("kept a " + browser_.name + " window opened from a window chosen whole (a pop-up)");
    }
    for (auto& window : firefox_.whole) {
        // A whole window's fallback follows the page it shows. A window without an address in this
        // reading keeps the earlier fallback, so a blank moment doesn't wipe it.
        if (auto seen = plan.whole.find(window.id); seen != plan.whole.end() && !seen->second.url.empty()) {
            window.fallback = seen->second.url;
        }
    }
    // Set when the plan's opening was for a whole window and the driver reported the new one; an
    // opening for a tab lock leaves it empty.
    std::optional<std::string> opened;
    if (plan.opening && plan.opening->kind == PlanOpening::Kind::wholeWindow && plan.opened)
        opened = plan.opened->window;
    // True when at least one lock still has its tab or a whole window was seen. keptWhole gets
    // this along with the windows that are gone, so both sources have to be checked first.
    bool remaining = std::any_of(plan.locks.begin(), plan.locks.end(),
                                 [](const FirefoxPlan& p) { return p.verdict.kind != LockVerdict::Kind::missing; });
    if (!remaining) remaining = !plan.whole.empty();
    firefox_.whole = keptWhole(firefox_.whole, plan.wholeGone, opened, remaining);
    if (paused_) {
        finishPass();
        return;
    }
    noteMinimized(plan.minimized, browser_.name + " window(s)");
    std::set<std::string> followed;
    std::vector<std::string> resets;
    for (std::size_t i = 0; i < plan.locks.size(); ++i) {
        const auto& lockPlan = plan.locks[i];
        if (i < firefox_.locks.size()) {
            auto& lock = firefox_.locks[i];
            // An ok verdict with an address in scope becomes the page to return to; this precedes
            // noteVerdict, which receives the fallback.
            if (lockPlan.verdict.kind == LockVerdict::Kind::ok && lock.inScope(lockPlan.verdict.address)) {
                lock.setFallback(lockPlan.verdict.address);
            }
            noteVerdict(lockPlan.verdict, lock.fallback());
        }
        for (const auto& [id, title] : lockPlan.titles) liveTitles_[id] = title;
        if (lockPlan.bounced) bounced_.push_back({i, *lockPlan.bounced});
    }
    // A Firefox lock plan has one tab and its verdict, so followRedirects gets a map with a single
    // entry, the tab and the address it was sent back from. This needs its own loop: the resets
    // below can be filtered only once followed is complete.
    for (std::size_t i = 0; i < plan.locks.size() && i < firefox_.locks.size(); ++i) {
        const auto& lockPlan = plan.locks[i];
        if (lockPlan.verdict.kind != LockVerdict::Kind::reset) continue;
        auto ids = followRedirects({{lockPlan.tab, lockPlan.verdict.address}}, firefox_.locks[i]);
        followed.insert(ids.begin(), ids.end());
    }
    for (const auto& lockPlan : plan.locks) {
        if (lockPlan.verdict.kind == LockVerdict::Kind::reset && !followed.contains(lockPlan.tab)) {
            resets.push_back(lockPlan.tab);
        }
    }
    noteResets(resets, firefox_.locks);
    finishPass();
}

}  // namespace tarnhollow::engine
