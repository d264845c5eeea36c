// One pass over a Chromium-family browser: read, plan and act on the guard's
// queue; write back, count and log on the main thread.

#include <algorithm>

#include <fmt/format.h>

#include "TarnhollowEngine/Browsers/ChromeEnforcement.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"

namespace tarnhollow::engine {

namespace {

// Each branch returns the name of the alternative held, with its ids or address, as handleChrome
// prints it in a dry run. An alternative without a branch here still compiles and shows as "?".
std::string describe(const ChromeAction& action) {
    return std::visit(
        [](const auto& a) -> std::string {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, ChromeAction::CloseWindow>) return "closeWindow(" + a.window + ")";
            if constexpr (std::is_same_v<T, ChromeAction::Minimize>) return "minimize(" + a.window + ")";
            if constexpr (std::is_same_v<T, ChromeAction::Unminimize>) return "unminimize(" + a.window + ")";
            if constexpr (std::is_same_v<T, ChromeAction::CloseTab>) return "closeTab(" + a.window + ", " + a.tab + ")";
            if constexpr (std::is_same_v<T, ChromeAction::SetURL>) return "setURL(" + a.tab + ", " + a.url + ")";
            if constexpr (std::is_same_v<T, ChromeAction::ResetIfOutside>) {
                return "resetIfOutside(" + a.tab + ", " + a.url + ")";
            }
            if constexpr (std::is_same_v<T, ChromeAction::ActivateTab>)
                return "activateTab(" + a.window + ", " + a.tab + ")";
            if constexpr (std::is_same_v<T, ChromeAction::OpenWindow>) return "openWindow(" + a.url + ")";
            if constexpr (std::is_same_v<T, ChromeAction::Raise>) return "raise(" + a.window + ")";
            return "?";
        },
        action.value);
}

// Asked before the actions are applied: when apply fails, its error doesn't tell whether a window
// was already opened, so chromePass reports an attempt whenever the plan held one.
bool opensWindow(const std::vector<ChromeAction>& actions) {
    return std::any_of(actions.begin(), actions.end(),
                       [](const ChromeAction& a) { return std::holds_alternative<ChromeAction::OpenWindow>(a.value); });
}

}  // namespace

// Cuts the plan's send-backs down to the tabs in done, rebuilding resetTabs, resetFrom and
// sentBack together so they keep agreeing. With resetTabs A, B, C, a front verdict of reset and
// done holding just B, A's verdict becomes ok, C is dropped, and sentBack ends up holding B's old
// address alone.
void BrowserGuard::keepResetsDone(ChromeSessionPlan& plan, const std::set<std::string>& done) {
    for (auto& lock : plan.locks) {
        // The planner lists the front tab's send-back first; it is the verdict,
        // the others' are `sentBack`.
        const bool frontReset = lock.verdict.kind == LockVerdict::Kind::reset;
        std::vector<std::string> resetTabs;
        std::vector<std::string> sentBack;
        std::map<std::string, std::string> resetFrom;
        for (std::size_t k = 0; k < lock.resetTabs.size(); ++k) {
            const std::string& id = lock.resetTabs[k];
            const bool isFront = frontReset && k == 0;
            if (!done.contains(id)) {
                // The front tab's reset didn't act, so the verdict must stop saying so, and the
                // bounce that went with it goes too; otherwise handleChrome would pass both on as
                // if the page had been blocked.
                if (isFront) {
                    lock.verdict = LockVerdict::ok("");
                    lock.bounced.reset();
                }
                continue;
            }
            // A tab without a recorded address gets an empty one; calling at() without the
            // contains test would throw.
            const std::string from = lock.resetFrom.contains(id) ? lock.resetFrom.at(id) : "";
            resetTabs.push_back(id);
            resetFrom[id] = from;
            if (!isFront) sentBack.push_back(from);
        }
        lock.resetTabs = std::move(resetTabs);
        lock.resetFrom = std::move(resetFrom);
        lock.sentBack = std::move(sentBack);
    }
}

// Works on its own copy of the session and changes nothing in chrome_; what the pass learned
// travels back in the plan, or in a PassFailure, to handleChrome.
BrowserGuard::ChromePassResult BrowserGuard::chromePass(ChromeDriverBox& box, Pid pid, ChromeSession state,
                                                        bool allowNew, bool dryRun,
                                                        std::optional<std::pair<std::string, std::string>> show,
                                                        bool titles, EngineMoment now) {
    auto* driver = box.driver(pid);
    if (!driver) return std::unexpected(PassFailure{.description = "can't address Chrome pid " + std::to_string(pid)});
    // Turns a driver error into the pass's failure. The plan and the open flag are passed in just
    // for a failed apply, since some of its actions may have run by then; the earlier failures
    // happen before the plan is acted on.
    const auto fail = [](const ChromeDriverError& error, std::optional<ChromeSessionPlan> plan = std::nullopt,
                         bool attemptedOpen = false) {
        return std::unexpected(PassFailure{error.description, attemptedOpen,
                                           error.kind == ChromeDriverError::Kind::race, std::move(plan), false});
    };
    // Comes before the reading, so that the snapshot and the plan made from it already see this
    // tab in front.
    if (show && !dryRun) {
        if (auto shown = driver->apply({ChromeAction{ChromeAction::ActivateTab{show->first, show->second}}}); !shown) {
            return fail(shown.error());
        }
    }
    // A browser that changes in mid-reading gets one immediate second try. A second race is
    // returned as it is and ends the pass.
    const auto read = [&](const std::function<bool(const std::string&)>& filter) {
        auto snapshot = driver->snapshot(filter, titles);
        if (!snapshot && snapshot.error().kind == ChromeDriverError::Kind::race)
            snapshot = driver->snapshot(filter, titles);
        return snapshot;
    };
    const auto own = state.sessionWindows();
    // Narrows the reading to the session's own windows and ones not known yet. With own window 1
    // and known windows 1, 2 and 3, a new window 4 passes the filter together with 1, while 2 and
    // 3 don't.
    auto snapshot = read([&](const std::string& id) { return own.contains(id) || !state.knownWindows.contains(id); });
    if (!snapshot) return fail(snapshot.error());
    auto plan = chrome_enforcement::plan(*snapshot, state, allowNew, now);
    // A lock that looks missing in the narrow reading may have its tab in one of the windows left
    // out. The plan is therefore made again from a full reading before anything is applied, and
    // the first plan is dropped.
    const bool lockMissing = std::any_of(plan.locks.begin(), plan.locks.end(), [](const ChromePlan& p) {
        return p.verdict.kind == LockVerdict::Kind::opened || p.verdict.kind == LockVerdict::Kind::missing;
    });
    if (lockMissing) {
        auto full = read([](const std::string&) { return true; });
        if (!full) return fail(full.error());
        plan = chrome_enforcement::plan(*full, state, allowNew, now);
    }
    // The plan goes back with its actions unapplied, so that handleChrome can list them.
    if (dryRun) return plan;
    const bool attemptedOpen = opensWindow(plan.actions);
    auto applied = driver->apply(plan.actions);
    if (!applied) return fail(applied.error(), plan, attemptedOpen);
    if (*applied) plan.opened = **applied;
    // Counts follow what the driver did: a tab that came back by itself
    // before its reset acted was not sent back.
    keepResetsDone(plan, driver->resetTabsDone());
    return plan;
}

// Takes in the outcome of chromePass and calls finishPass on every path out. The order matters: a
// dry run leaves before attempts are counted or the plan is remembered, and a pause leaves after
// that bookkeeping but before the logging and verdicts.
void BrowserGuard::handleChrome(ChromePassResult result) {
    if (!result) {
        auto& failure = result.error();
        // A failed pass may still have opened a window, so the attempt counts here as it does
        // after a success.
        if (failure.attemptedOpen) countOpenAttempt();
        if (failure.plan) remember(*failure.plan);
        if (failure.race) {
            racesInARow_ += 1;
            // Races one to nine end the pass with a log line and no health failure. The tenth sets
            // the count back to 0 and goes on to health_.failure like other errors. A failure that
            // isn't a race leaves the count as it is.
            if (racesInARow_ <= 9) {
                logOnce(browser_.name + " changed while being read (twice in a row); next pass reads again");
                finishPass();
                return;
            }
            racesInARow_ = 0;
        }
        logLine(health_.failure(failure.description, browser_.name));
        finishPass();
        return;
    }
    auto& plan = *result;
    racesInARow_ = 0;
    recordSuccess();
    const std::optional<std::size_t> reopened = takeInWindows(plan, chrome_.whole);

    if (dryRun_) {
        if (!plan.actions.empty()) {
            std::string list;
            for (const auto& action : plan.actions) list += (list.empty() ? "" : ", ") + describe(action);
            logOnce("[dry run] " + browser_.name + " would: [" + list + "]");
        }
        finishPass();
        return;
    }
    if (plan.opening) countOpenAttempt();
    remember(plan);
    if (reopened && *reopened < chrome_.locks.size()) chrome_.locks[*reopened].reopened(now());
    // The pass may have been under way when the pause came. What it did to the windows has been
    // remembered above; its verdicts, titles and counts are dropped.
    if (paused_) {
        finishPass();
        return;
    }
    noteMinimized(plan.minimized, "of your " + browser_.name + " window(s)");
    if (plan.windowsClosed > 0) {
        log(fmt::format("closed {} {} window(s) opened during the session", plan.windowsClosed, browser_.name));
    }
    if (plan.tabsClosed > 0) log(fmt::format("closed {} tab(s) opened during the session", plan.tabsClosed));
    for (std::size_t i = 0; i < plan.locks.size(); ++i) {
        const auto& lockPlan = plan.locks[i];
        for (const auto& address : lockPlan.sentBack) {
            pagesSentBack_ += 1;
            log("blocked " + address + " in a chosen tab behind \u2192 back to its own site");
        }
        // The plan was made from a copy of the session, so its lock index is checked against the
        // current list before use.
        if (i < chrome_.locks.size()) {
            auto& lock = chrome_.locks[i];
            // The fallback moves along just with pages that were judged ok and lie in the lock's
            // scope, so a blocked address can't become the page to return to. It is set before
            // noteVerdict, which is handed the current fallback.
            if (lockPlan.verdict.kind == LockVerdict::Kind::ok && lock.inScope(lockPlan.verdict.address)) {
                lock.setFallback(lockPlan.verdict.address);
            }
            noteVerdict(lockPlan.verdict, lock.fallback());
        }
        for (const auto& [id, title] : lockPlan.titles) liveTitles_[id] = title;
        if (lockPlan.bounced) bounced_.push_back({i, *lockPlan.bounced});
    }
    // Redirects are followed for the whole set of locks first. The ids that followRedirects
    // answers are then left out of the resets handed to noteResets. By now resetFrom holds just
    // the tabs the driver really sent back.
    std::set<std::string> followed;
    for (std::size_t i = 0; i < plan.locks.size() && i < chrome_.locks.size(); ++i) {
        auto ids = followRedirects(plan.locks[i].resetFrom, chrome_.locks[i]);
        followed.insert(ids.begin(), ids.end());
    }
    std::vector<std::string> resets;
    for (const auto& lock : plan.locks) {
        for (const auto& id : lock.resetTabs) {
            if (!followed.contains(id)) resets.push_back(id);
        }
    }
    noteResets(resets, chrome_.locks);
    finishPass();
}

}  // namespace tarnhollow::engine
