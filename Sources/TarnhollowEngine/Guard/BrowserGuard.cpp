// The guard's core: construction and its defaults, the pin, the pass loop,
// ending, reporting, and the bookkeeping every pass ends with.

#include "TarnhollowEngine/Guard/BrowserGuard.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Browsers/BrowserProcesses.h"
#include "TarnhollowEngine/Browsers/BrowserScripts.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Session/UserActivity.h"

namespace tarnhollow::engine {

namespace dispatch = platform::dispatch;
using dispatch::secondsToNanos;

namespace {

// dump throws when a string is not valid UTF-8. The whole list then becomes an empty array, so the
// exception does not leave the pass that was building its arguments.
std::string jsonArray(const std::vector<std::string>& items) {
    try {
        return nlohmann::json(items).dump();
    } catch (const nlohmann::json::exception&) {
        return "[]";
    }
}

}  // namespace

// ---- Driver box -------------------------------------------------------------------

ChromeDriving* ChromeDriverBox::driver(Pid pid, double timeout) {
    // Keeps one driver, for the pid asked for last; a repeated call returns it, and the timeout
    // then has no effect. For another pid the old driver is dropped before the new one is made, so
    // a failed creation leaves the box empty and the next call tries again. The box stays the
    // owner: the pointer is good until a call with another pid or the end of the box.
    if (current_ && pid_ == pid) return current_.get();
    current_.reset();
    auto made = browserDrivers().chrome ? browserDrivers().chrome(pid, timeout) : nullptr;
    if (!made) return nullptr;
    current_ = std::move(made);
    pid_ = pid;
    return current_.get();
}

// ---- Construction -------------------------------------------------------------------

std::shared_ptr<BrowserGuard> BrowserGuard::make(BrowserApp browser, bool dryRun, std::optional<Pid> fixedPID,
                                                 GuardHooks hooks) {
    // The guard needs a shared_ptr as its owner. tick calls shared_from_this, and the passes hand
    // their results back through weak_from_this, which would stay empty without such an owner.
    return std::make_shared<BrowserGuard>(std::move(browser), dryRun, fixedPID, std::move(hooks));
}

// Fills the hooks the caller left empty with real implementations and keeps those that were given.
// The order matters: the default for openSafariWindow copies the safari and runScript hooks, so
// both must be set before it. Without a desktop the defaults report no running copies and an idle
// time of 0.
BrowserGuard::BrowserGuard(BrowserApp browser, bool dryRun, std::optional<Pid> fixedPID, GuardHooks hooks)
    : browser_(std::move(browser))
    , dryRun_(dryRun)
    , fixedPID_(fixedPID)
    , hooks_(std::move(hooks))
    , queue_(std::make_shared<dispatch::SerialQueue>("tarnhollow.browser"))
    , drivers_(std::make_shared<ChromeDriverBox>())
    , safariScripts_(std::make_shared<ScriptWorker>(BrowserScripts::workerFunctions())) {
    auto desktop = hooks_.desktop;
    if (!hooks_.runningCopies) {
        hooks_.runningCopies = [desktop, bundleID = browser_.bundleID] {
            return desktop ? BrowserProcesses::runningCopies(*desktop, bundleID) : std::vector<Pid>{};
        };
    }
    if (!hooks_.safari) {
        // Captures the worker and not the guard, so that a queued call can still finish after the
        // guard is gone.
        hooks_.safari = [worker = safariScripts_](const std::string& function,
                                                  const std::vector<std::string>& arguments, double timeout) {
            return worker->call(function, arguments, timeout);
        };
    }
    if (!hooks_.runScript) {
        hooks_.runScript = [](const std::string& script, const std::vector<std::string>& arguments, double timeout) {
            return runOSA(script, arguments, timeout);
        };
    }
    if (!hooks_.openSafariWindow) {
        // Opening runs through the worker; when it fails after its window
        // appeared (a time-out, an unreadable reply), the new window is
        // closed so that no stray session window is left behind.
        hooks_.openSafariWindow = [safari = hooks_.safari, runScript = hooks_.runScript](
                                      Pid pid, const std::vector<std::string>& addresses, bool activate) {
            const std::string id = std::to_string(pid);
            const auto windowIDs = [&]() -> std::optional<std::set<std::string>> {
                const auto read = safari("safariBaseline", {id, ""}, 5.0);
                const auto baseline = read.ok ? SafariReply::Baseline::parse(read.output) : std::nullopt;
                if (!baseline) return std::nullopt;
                std::set<std::string> ids;
                for (const auto& window : baseline->windows) ids.insert(window.id);
                return ids;
            };
            // The list from before the attempt is what tells a new window from the user's own. If
            // it can't be read, nothing is closed after a failure.
            const auto before = windowIDs();
            auto result = safari("safariOpen", {id, jsonArray(addresses), activate ? "1" : "0"}, 10.0);
            if (result.ok && SafariReply::parseOpen(result.output)) return result;
            if (before) {
                if (const auto after = windowIDs()) {
                    std::vector<std::string> added;
                    // set_difference needs sorted input, which the two sets provide.
                    std::set_difference(after->begin(), after->end(), before->begin(), before->end(),
                                        std::back_inserter(added));
                    // Closes a window only when exactly one id is new. With 11 and 12 before and
                    // 11, 12 and 15 after, window 15 is closed; with two new ids one could be the
                    // user's, so both stay. The failed result is returned either way.
                    if (added.size() == 1) runScript(BrowserScripts::safariCloseWindow, {id, added.front()}, 5.0);
                }
            }
            return result;
        };
    }
    if (!hooks_.isAutomation) hooks_.isAutomation = [](Pid pid) { return BrowserProcesses::isAutomation(pid); };
    if (!hooks_.firefoxStart) {
        hooks_.firefoxStart = [desktop](Pid pid) -> std::unique_ptr<FirefoxStarting> {
            return std::make_unique<FirefoxDriver>(
                pid, FirefoxRegistry::shared(),
                FirefoxAccess{desktop ? desktop : platform::desktop::sharedDesktop(), {}});
        };
    }
    if (!hooks_.pause) {
        hooks_.pause = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    }
    if (!hooks_.queueNow) hooks_.queueNow = [] { return dispatch::RunLoop::main().now(); };
    if (!hooks_.idleSeconds) {
        hooks_.idleSeconds = [desktop] { return desktop ? UserActivity::idleSeconds(*desktop) : 0.0; };
    }
    if (!hooks_.inputIdle) {
        hooks_.inputIdle = [desktop] { return desktop ? UserActivity::inputIdleSeconds(*desktop) : 0.0; };
    }
}

BrowserGuard::~BrowserGuard() {
    // The worker's process goes with its last owner; a pass still queued
    // holds its own reference to it.
    queue_->async([worker = safariScripts_] { worker->stop(); });
}

EngineMoment BrowserGuard::now() const { return dispatch::RunLoop::main().now(); }

// Takes an optional so that the answers of health_ can be passed straight in: no line means that
// there is nothing to log.
void BrowserGuard::logLine(const std::optional<std::string>& line) const {
    if (line) log(*line);
}

// ---- The pin --------------------------------------------------------------------------

BrowserGuard::CopyList BrowserGuard::copies() const {
    // Puts each running copy in one of two lists, by the isAutomation hook. refreshPin chooses
    // from the user list, so one copy run by a test tool beside one of the user's own still leaves
    // a clear choice.
    CopyList list;
    for (const Pid pid : hooks_.runningCopies())
        (hooks_.isAutomation(pid) ? list.automation : list.user).push_back(pid);
    return list;
}

void BrowserGuard::pin(Pid pid) {
    pinnedPID_ = pid;
    // Cleared first, so that the start time of an earlier pid can't be compared with the new one
    // when neither source below has an answer.
    pinnedStart_.reset();
    if (hooks_.desktop) {
        if (auto app = hooks_.desktop->app(pid)) pinnedStart_ = app->startTime;
    }
    if (!pinnedStart_) pinnedStart_ = Processes::startTime(pid);
}

// The pinned pid still names the browser copy that was pinned: a reused pid
// (another program, or a later start) does not.
bool BrowserGuard::pinnedStillOurs() const {
    if (!pinnedPID_ || !BrowserProcesses::isAlive(*pinnedPID_)) return false;
    // From here on a missing fact keeps the pin: no desktop, no entry for the app, or no bundle id
    // or start time to compare. Only a difference that both sides show drops it.
    if (!hooks_.desktop) return true;
    const auto app = hooks_.desktop->app(*pinnedPID_);
    if (!app) return true;
    if (app->bundleID && *app->bundleID != browser_.bundleID) return false;
    return !(pinnedStart_ && app->startTime && *app->startTime != *pinnedStart_);
}

// Keeps a pin that still holds. Otherwise, without a fixed pid, it moves to the user's copy if
// there is exactly one; with none or several, a lost pin is cleared and nothing is chosen. A fixed
// pid that is gone is cleared but not replaced. With nothing pinned and rescan false it returns
// before listing any processes.
void BrowserGuard::refreshPin(bool rescan) {
    if (pinnedStillOurs()) return;
    if (!pinnedPID_ && !rescan) return;
    if (!fixedPID_) {
        const auto user = copies().user;
        if (user.size() == 1) {
            // A pid reused by a later copy of the browser is a new copy too.
            log(fmt::format("supervising {} pid {}", browser_.name, user.front()));
            // Makes the next working tick read a baseline from the new copy before it enforces
            // anything. The ids held by a prepared session came from the old process, so they are
            // dropped as well.
            baselineStale_ = true;
            if (prepared_) forgetIDs();
            pin(user.front());
            return;
        }
        if (!pinnedPID_) return;
        log(fmt::format("{} pid {} is gone", browser_.name, *pinnedPID_));
        pinnedPID_.reset();
        return;
    }
    if (!pinnedPID_) return;
    log(fmt::format("test browser pid {} is gone", *pinnedPID_));
    pinnedPID_.reset();
}

void BrowserGuard::forgetIDs() {
    switch (browser_.family) {
        case BrowserFamily::chromium:
            for (auto& lock : chrome_.locks) lock.forgetIDs();
            // Only the id is emptied; the fallback address stays, as it is still wanted when a new
            // window has to be opened.
            for (auto& whole : chrome_.whole) whole.id.clear();
            chromeEverMinimized_.clear();
            // Tells refreshBaseline to take the next snapshot as it is. Otherwise it would filter
            // by the startMinimized ids of the process that ended.
            relaunched_ = true;
            break;
        case BrowserFamily::firefox:
            for (auto& lock : firefox_.locks) lock.forgetIDs();
            for (auto& whole : firefox_.whole) whole.id.clear();
            break;
        case BrowserFamily::safari: break;
    }
}

void BrowserGuard::finishPass() {
    inFlight_ = false;
    // The list is moved out and the flag cleared before any waiter runs. A waiter resumes a
    // coroutine, which may go on at once and wait again; adding to the list while it is being
    // walked would break the loop.
    auto waiters = std::move(idleWaiters_);
    idleWaiters_.clear();
    for (auto& waiter : waiters) waiter();
}

void BrowserGuard::trip(const std::string& reason, EngineProblem problem) {
    logLine(health_.trip(reason, std::move(problem)));
}

// ---- The pass loop ------------------------------------------------------------------------

bool BrowserGuard::allowNew(EngineMoment at) const {
    // Allows another window while the count is under its maximum and the last attempt is at least
    // minInterval ago. distantPast stands for no attempt yet and passes without the subtraction.
    // countOpenAttempt moves both values.
    return newWindowBreaker_.count < newWindowBreaker_.maxCount &&
           (newWindowBreaker_.last == distantPast ||
            at - newWindowBreaker_.last >= secondsToNanos(newWindowBreaker_.minInterval));
}

std::optional<std::pair<std::string, std::string>> BrowserGuard::takeShow() {
    // The request is used up even when it can't be met. Indexes that don't fit the current locks
    // yield nothing, so a choice made for an earlier set of tabs is not tried again on a later
    // pass.
    const auto show = std::exchange(pendingShow_, std::nullopt);
    if (!show) return std::nullopt;
    const auto& locks = browser_.family == BrowserFamily::firefox ? firefox_.locks : chrome_.locks;
    if (show->lockIndex >= locks.size() || show->pageIndex >= locks[show->lockIndex].tabs.size()) return std::nullopt;
    return std::pair{locks[show->lockIndex].window, locks[show->lockIndex].tabs[show->pageIndex].id};
}

// One step of the pass loop, on the main loop's clock. Work starts only with a pinned copy, no
// pause, no rest or sticky stop, and no earlier pass in flight. A stale baseline takes the place
// of the enforcing pass, so the browser is not judged against what was open in another copy or
// before a break.
void BrowserGuard::tick() {
    const EngineMoment at = now();
    logLine(health_.wake(at));
    if (paused_ || health_.sticky || health_.resting || !pinnedPID_ || inFlight_) return;
    // The least time between passes: 1 s after more than 20 s of idleness, otherwise 0.2 s. A tick
    // 0.6 s after the last run therefore returns at 25 s idle, but goes on at 5 s idle.
    const double spacing = hooks_.idleSeconds() > 20.0 ? 1.0 : 0.2;
    if (lastRun_ != distantPast && at - lastRun_ < secondsToNanos(spacing)) return;
    // finishPass is what clears this flag. A path that ended a pass without calling it would keep
    // all later ticks out and leave idle() waiting.
    inFlight_ = true;
    lastRun_ = at;
    if (baselineStale_) {
        // The lambda has no captures and takes the guard and pid as parameters. Parameters are
        // copied into the coroutine's frame, while captures would belong to the lambda object,
        // which is gone at the end of this statement. The shared pointer keeps the guard alive
        // until finishPass has run.
        [](std::shared_ptr<BrowserGuard> self, Pid pid) -> Task<void> {
            (void)co_await self->refreshBaseline(pid);
            self->finishPass();
        }(shared_from_this(), *pinnedPID_)
                                                               .detach();
        return;
    }
    switch (browser_.family) {
        case BrowserFamily::chromium: startChromePass(); break;
        case BrowserFamily::safari: startSafariPass(); break;
        case BrowserFamily::firefox: startFirefoxPass(); break;
    }
}

void BrowserGuard::startChromePass() {
    // The pass runs on the serial queue with a copy of the session state, so changes made on the
    // main loop meanwhile don't reach it. Its result is posted back to the main loop for
    // handleChrome, or dropped when the guard no longer exists.
    ChromeSession state = chrome_;
    state.resting = minimizeLog_.resting(now());
    auto show = takeShow();
    const EngineMoment at = now();
    // Titles are asked for at most every 2 s, so at a spacing of 0.2 s about one pass in ten reads
    // them. The time is noted when the read is requested, so a pass that fails is not followed by
    // an earlier retry.
    const bool titles = lastTitleRead_ == distantPast || at - lastTitleRead_ >= secondsToNanos(2.0);
    if (titles) lastTitleRead_ = at;
    std::weak_ptr<BrowserGuard> weak = weak_from_this();
    queue_->async([weak, box = drivers_, pid = *pinnedPID_, state = std::move(state), allow = allowNew(at),
                   dry = dryRun_, show, titles] {
        auto result = chromePass(*box, pid, state, allow, dry, show, titles, dispatch::RunLoop::main().now());
        dispatch::RunLoop::main().post([weak, result = std::move(result)]() mutable {
            if (auto self = weak.lock()) self->handleChrome(std::move(result));
        });
    });
}

std::string BrowserGuard::safariPageRecords(EngineMoment at) const {
    nlohmann::json pages = nlohmann::json::array();
    for (const auto& page : safariPages_) {
        nlohmann::json record{{"prefix", page.prefix}, {"fallback", page.lastGood}};
        const auto& pending = page.landing.pending;
        // A pending landing is passed on until giveUpSeconds after its page was opened. From then
        // on the key is left out, although the record itself is not changed here.
        if (pending && at < pending->opened + secondsToNanos(Landing::giveUpSeconds)) {
            record["landing"] = pending->requested;
        }
        if (page.landing.landed) record["landed"] = *page.landing.landed;
        if (page.landing.followed) record["followed"] = *page.landing.followed;
        pages.push_back(std::move(record));
    }
    try {
        return pages.dump();
    } catch (const nlohmann::json::exception&) {
        return "[]";
    }
}

// Sends Safari's pass to the serial queue and posts the reply back for handleSafari. A dry run
// asks for a snapshot with nothing but the pid; a real run adds the session's whole state, since
// the script call is given no other link to the guard's fields.
void BrowserGuard::startSafariPass() {
    const EngineMoment at = now();
    const Pid pid = *pinnedPID_;
    std::string function = dryRun_ ? "safariSnapshot" : "safariEnforce";
    std::vector<std::string> arguments{std::to_string(pid)};
    if (!dryRun_) {
        const auto resting = minimizeLog_.resting(at);
        // The arguments are told apart by position, so their order is part of the agreement with
        // safariEnforce. Flags travel as 1 or 0, and -1 says that no page was asked to be shown.
        arguments.insert(arguments.end(),
                         {safariWindow_, safariPageRecords(at), allowNew(at) ? "1" : "0", jsonArray(safariSignatures_),
                          std::to_string(safariFront_), jsonArray(safariWhole_), jsonArray(safariSeen_),
                          safariWholeInFront_ ? "1" : "0", jsonArray({resting.begin(), resting.end()}),
                          pendingShow_ ? std::to_string(pendingShow_->pageIndex) : "-1"});
    }
    // Cleared before the reply is known, and in a dry run too, so a request is sent at most once.
    pendingShow_.reset();
    std::weak_ptr<BrowserGuard> weak = weak_from_this();
    // The pid travels with the pass, because the pin can move to another copy while the script
    // runs.
    queue_->async([weak, safari = hooks_.safari, function, arguments, pid] {
        auto result = safari(function, arguments, 2.0);
        dispatch::RunLoop::main().post([weak, result = std::move(result), pid]() mutable {
            if (auto self = weak.lock()) self->handleSafari(std::move(result), pid);
        });
    });
}

// Reads the browser on the serial queue and takes what is open now as the new starting point. A
// failed read is reported to health_ and leaves baselineStale_ set, so that a later tick tries
// again in place of an enforcing pass. Success clears the failure count and the flag.
BrowserGuard::Task<bool> BrowserGuard::refreshBaseline(Pid pid) {
    std::optional<std::string> error;
    switch (browser_.family) {
        case BrowserFamily::chromium: {
            auto queued1 = [box = drivers_, pid]() -> std::expected<ChromeSnapshot, std::string> {
                auto* driver = box->driver(pid);
                if (!driver) return std::unexpected("can't address " + std::to_string(pid));
                auto snapshot = driver->snapshot([](const std::string&) { return true; }, false);
                if (!snapshot) return std::unexpected(snapshot.error().description);
                return *snapshot;
            };
            auto read = co_await onQueue<std::expected<ChromeSnapshot, std::string>>(queued1);
            if (!read) {
                error = read.error();
            } else if (relaunched_) {
                chrome_.adoptBaseline(*read);
                relaunched_ = false;
            } else {
                // The same copy is answering after a break. Windows hidden by the session are
                // minimized now, and counting them as the user's would make restoreMinimized leave
                // them hidden. So the earlier set is kept, less the windows that are gone: with a
                // and b before, and b and c known now, only b remains.
                const auto before = chrome_.startMinimized;
                chrome_.adoptBaseline(*read);
                std::set<std::string> kept;
                for (const auto& id : before) {
                    if (chrome_.knownWindows.contains(id)) kept.insert(id);
                }
                chrome_.startMinimized = std::move(kept);
            }
            break;
        }
        case BrowserFamily::safari: {
            auto queued2 = [safari = hooks_.safari, pid, window = safariWindow_] {
                return safari("safariBaseline", {std::to_string(pid), window}, 5.0);
            };
            auto read = co_await onQueue<ScriptResult>(queued2);
            const auto baseline = read.ok ? SafariReply::Baseline::parse(read.output) : std::nullopt;
            if (baseline) {
                rebaseSafari(*baseline, false);
            } else {
                error = read.ok ? "unexpected answer: " + unloggedReply(read.output) : read.error;
            }
            break;
        }
        case BrowserFamily::firefox: {
            auto queuedFirefox = [pid]() -> std::expected<FirefoxSnapshot, std::string> {
                auto read = browserDrivers().readFirefox(pid);
                if (!read) return std::unexpected(read.error().detail);
                return *read;
            };
            auto read = co_await onQueue<std::expected<FirefoxSnapshot, std::string>>(queuedFirefox);
            if (!read) {
                error = read.error();
            } else {
                // Ids are dropped when their window is gone, but none are added. A window found
                // minimized at this point is not taken for one that was so at the start.
                std::set<std::string> still;
                for (const auto& window : read->windows) {
                    if (firefox_.startMinimized.contains(window.id)) still.insert(window.id);
                }
                firefox_.startMinimized = std::move(still);
            }
            break;
        }
    }
    if (error) {
        baselineStale_ = true;
        logLine(health_.failure(*error, browser_.name));
        co_return false;
    }
    recordSuccess();
    // Tested before the flag is cleared, so the line appears for a baseline that was stale and not
    // for a routine read.
    if (baselineStale_) log(browser_.name + " answered again; what was open during the break now counts as yours");
    baselineStale_ = false;
    co_return true;
}

// ---- Ending and reporting ------------------------------------------------------------------

BrowserGuard::Task<void> BrowserGuard::idle() {
    // Returns at once when no pass is running, and otherwise suspends until finishPass runs the
    // stored callback. It does not keep new passes from starting; stop sets paused_ first for that
    // reason.
    if (!inFlight_) co_return;
    co_await dispatch::withContinuation<void>(
        [this](dispatch::Continuation<void> done) { idleWaiters_.push_back([done] { done.resume(); }); });
}

// Gives back the windows hidden for the session and leaves those that were minimized before it.
// With nothing pinned, or in a dry run, there is nothing to undo and the answer is true. False
// means that windows may still be hidden in a browser that is still running.
BrowserGuard::Task<bool> BrowserGuard::restoreMinimized() {
    if (!pinnedPID_ || dryRun_) co_return true;
    const Pid pid = *pinnedPID_;
    bool failed = false;
    // Logs how many windows a driver put back, or why it could not.
    const auto noteRestored = [this](const std::expected<std::int64_t, std::string>& restored) {
        if (!restored) {
            log("couldn't restore " + browser_.name + " windows: " + restored.error());
            return false;
        }
        if (*restored > 0) log(fmt::format("restored {} of your {} window(s)", *restored, browser_.name));
        return true;
    };
    switch (browser_.family) {
        case BrowserFamily::chromium: {
            auto queued3 = [box = drivers_, pid, state = chrome_]() -> std::expected<std::int64_t, std::string> {
                auto* driver = box->driver(pid);
                if (!driver) return std::unexpected("can't address " + std::to_string(pid));
                const auto unknown = [&](const std::string& id) { return !state.knownWindows.contains(id); };
                auto snapshot = driver->snapshot(unknown, false);
                // A race gets one more try; a second one is reported like any other failure.
                if (!snapshot && snapshot.error().kind == ChromeDriverError::Kind::race) {
                    snapshot = driver->snapshot(unknown, false);
                }
                if (!snapshot) return std::unexpected(snapshot.error().description);
                const auto own = state.sessionWindows();
                // A window given back comes to the front, as a person's
                // un-minimizing does. They are given back from the back of
                // the browser's list to its front, so they keep their order
                // among themselves, and the window in front now is raised
                // after them: the chosen window stays the browser's first.
                std::vector<ChromeAction> actions;
                std::optional<std::string> front;
                for (const auto& window : snapshot->windows) {
                    if (!front && !window.minimized) front = window.id;
                    // Gives back only windows the session state knows. The session's own windows
                    // and those minimized at the start are left as they are.
                    if (window.minimized && !own.contains(window.id) && state.isKnown(window) &&
                        !state.startMinimized.contains(window.id)) {
                        // Inserting at the front reverses the list. With A, B and D minimized, in
                        // that order, the actions run D, B, A, so A comes up last and stands ahead
                        // of the other two.
                        actions.insert(actions.begin(), ChromeAction::unminimize(window.id));
                    }
                }
                if (actions.empty()) return 0;
                // Counted before the raise is added, so that the log tells how many windows came
                // back and not how many actions ran.
                const auto restored = static_cast<std::int64_t>(actions.size());
                if (front) actions.push_back(ChromeAction::raise(*front));
                if (auto applied = driver->apply(actions); !applied)
                    return std::unexpected(applied.error().description);
                return restored;
            };
            auto restored = co_await onQueue<std::expected<std::int64_t, std::string>>(queued3);
            failed = !noteRestored(restored);
            break;
        }
        case BrowserFamily::safari: {
            // Safari's script is told which windows to leave minimized, the reverse of the
            // Chromium branch, which names those to give back. Ids 4 and 9 are sent as 4,9.
            std::vector<std::string> keep(safariStartMinimized_.begin(), safariStartMinimized_.end());
            std::string joined;
            for (const auto& id : keep) joined += (joined.empty() ? "" : ",") + id;
            auto queued4 = [safari = hooks_.safari, pid, joined] {
                return safari("safariRestore", {std::to_string(pid), joined}, 5.0);
            };
            auto result = co_await onQueue<ScriptResult>(queued4);
            if (result.ok) {
                log("restored " + result.output + " Safari window(s)");
            } else {
                log("couldn't restore Safari windows: " + result.error);
                failed = true;
            }
            break;
        }
        case BrowserFamily::firefox: {
            auto queuedRestore = [pid, keep = firefox_.startMinimized]() -> std::expected<std::int64_t, std::string> {
                auto read = browserDrivers().readFirefox(pid);
                if (!read) return std::unexpected(read.error().detail);
                // The actions are worked out from the reading alone, so no driver is made when
                // nothing has to be restored.
                const auto actions = firefoxRestoreActions(*read, keep);
                if (actions.empty()) return 0;
                auto driver = browserDrivers().firefox(pid);
                if (!driver) return std::unexpected("can't address Firefox pid " + std::to_string(pid));
                if (auto applied = driver->apply(actions); !applied) return std::unexpected(applied.error());
                return static_cast<std::int64_t>(actions.size());
            };
            auto restored = co_await onQueue<std::expected<std::int64_t, std::string>>(queuedRestore);
            failed = !noteRestored(restored);
            break;
        }
    }
    // A failure stays open only while the process lives; once the browser is gone there is nothing
    // left to restore, and the answer is true. While restorePending_ is set, recoveryInfo goes on
    // giving a record even after stop.
    restorePending_ = failed && BrowserProcesses::isAlive(pid);
    co_return !restorePending_;
}

// The order counts. paused_ keeps new passes out, idle waits for the running one, and only then
// are windows restored; otherwise a late pass could hide them again. The worker is stopped last,
// because the default Safari restore goes through it.
BrowserGuard::Task<bool> BrowserGuard::stop() {
    paused_ = true;
    co_await idle();
    const bool restored = co_await restoreMinimized();
    queue_->async([worker = safariScripts_] { worker->stop(); });
    co_return restored;
}

// Ends the guard and takes back what the start of the session changed: it closes the window that
// was opened and, for Chromium and Firefox, selects the tab that was in front before. For Safari
// it closes the session window. These last steps are best effort, as their results are ignored.
BrowserGuard::Task<void> BrowserGuard::abandon() {
    (void)co_await stop();
    if (!pinnedPID_ || dryRun_) co_return;
    const Pid pid = *pinnedPID_;
    if (openedWindow_) {
        // The exchange empties openedWindow_ before the wait, so a second call does not try to
        // close the same window again.
        const std::string window = *std::exchange(openedWindow_, std::nullopt);
        co_await closeStartWindow(window);
    }
    auto queued5 = [family = browser_.family, box = drivers_, pid, front = frontBefore_, window = safariWindow_,
                    runScript = hooks_.runScript] {
        if (family == BrowserFamily::chromium && front) {
            if (auto* driver = box->driver(pid)) (void)driver->select(front->first, front->second);
        } else if (family == BrowserFamily::firefox && front) {
            if (auto driver = browserDrivers().firefox(pid)) {
                (void)driver->apply({FirefoxAction{FirefoxAction::Select{front->first, front->second}}});
            }
        } else if (family == BrowserFamily::safari && !window.empty()) {
            (void)runScript(BrowserScripts::safariCloseWindow, {std::to_string(pid), window}, 5.0);
        }
        return true;
    };
    (void)co_await onQueue<bool>(queued5);
}

// Describes what would have to be undone if the program ended now. There is nothing to describe
// without a pin, in a dry run, or after a stop whose restore is not pending.
std::optional<RecoveryBrowser> BrowserGuard::recoveryInfo() const {
    if (!pinnedPID_ || dryRun_ || (paused_ && !restorePending_)) return std::nullopt;
    RecoveryBrowser info{.bundleID = browser_.bundleID, .pid = *pinnedPID_};
    switch (browser_.family) {
        case BrowserFamily::chromium: {
            info.chromium = true;
            // Collects windows that are known or were ever minimized here, then removes those
            // minimized at the start and the session's own. With a, b and c known, d minimized
            // later, b minimized at the start and c in the session, the record lists a and d.
            std::set<std::string> restore = chrome_.knownWindows;
            restore.insert(chromeEverMinimized_.begin(), chromeEverMinimized_.end());
            for (const auto& id : chrome_.startMinimized) restore.erase(id);
            for (const auto& id : chrome_.sessionWindows()) restore.erase(id);
            info.restore.assign(restore.begin(), restore.end());
            break;
        }
        case BrowserFamily::safari:
            // Here the list means the opposite of the Chromium one: these windows are to stay
            // minimized.
            info.keepMinimized = std::vector<std::string>(safariStartMinimized_.begin(), safariStartMinimized_.end());
            break;
        case BrowserFamily::firefox: info.firefox = true; break;
    }
    return info;
}

// Builds the list from remembered state, without asking the browser. Safari gives a single window
// holding all its pages, or none when there are no pages; the other families give one window per
// lock. Windows chosen whole are not included.
std::vector<GuardTabWindow> BrowserGuard::tabWindows() const {
    std::vector<GuardTabWindow> windows;
    if (browser_.family == BrowserFamily::safari) {
        if (safariPages_.empty()) return windows;
        GuardTabWindow window{.front = safariFront_};
        for (const auto& page : safariPages_) window.pages.push_back({page.title, page.lastGood});
        windows.push_back(std::move(window));
        return windows;
    }
    for (const auto& lock : browser_.family == BrowserFamily::firefox ? firefox_.locks : chrome_.locks) {
        // -1 stays when no tab matches the lock's front tab. Otherwise the first match gives the
        // index, so tabs 5, 8 and 9 with front 8 give 1.
        GuardTabWindow window{.front = -1};
        for (std::size_t i = 0; i < lock.tabs.size(); ++i) {
            const auto& tab = lock.tabs[i];
            const auto title = liveTitles_.find(tab.id);
            // A title in liveTitles_ wins over the one stored with the tab.
            window.pages.push_back({title != liveTitles_.end() ? title->second : tab.title, tab.fallback});
            if (window.front < 0 && tab.id == lock.front) window.front = static_cast<std::int64_t>(i);
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

// Hands the pages over and leaves the list empty, so a page is not reported again by the next
// call.
std::vector<BouncedPage> BrowserGuard::takeBounced() { return std::exchange(bounced_, {}); }

// Queued behind passes already waiting, and does nothing after a sticky stop; a pause or a rest
// does not prevent it. Firefox is brought forward through the desktop and not through a driver, so
// without a desktop nothing happens for it.
void BrowserGuard::activatePinned() {
    if (!pinnedPID_ || dryRun_ || health_.sticky) return;
    queue_->async([family = browser_.family, box = drivers_, pid = *pinnedPID_, runScript = hooks_.runScript,
                   desktop = hooks_.desktop] {
        switch (family) {
            case BrowserFamily::chromium:
                if (auto* driver = box->driver(pid)) (void)driver->activate();
                break;
            case BrowserFamily::safari:
                (void)runScript(BrowserScripts::safariActivate, {std::to_string(pid)}, 2.0);
                break;
            case BrowserFamily::firefox:
                if (desktop) (void)desktop->activate(pid);
                break;
        }
    });
}

// ---- Bookkeeping -----------------------------------------------------------------------------

void BrowserGuard::countOpenAttempt() {
    // Notes one attempt for the breaker. Reaching the maximum trips it at once: with a maxCount of
    // 3 the third attempt does so, and allowNew refuses for as long as the count stays there.
    newWindowBreaker_.count += 1;
    newWindowBreaker_.last = now();
    reopens_ += 1;
    if (newWindowBreaker_.count >= newWindowBreaker_.maxCount) tripReopen();
}

void BrowserGuard::tripReopen() {
    trip(fmt::format("Tarnhollow had to reopen the {} window {} times, so it stopped and keeps {} hidden.",
                     browser_.name, newWindowBreaker_.maxCount, browser_.name),
         EngineProblem::browserSafetyStop());
}

void BrowserGuard::recordSuccess() {
    // The count is reset on every success, so only failures in a row add up. The line is logged
    // only when a transient problem was standing.
    health_.failures = 0;
    if (!health_.transient) return;
    health_.transient.reset();
    log(browser_.name + " is responding again");
}

void BrowserGuard::noteVerdict(const LockVerdict& verdict, const std::string& lastGood) {
    switch (verdict.kind) {
        case LockVerdict::Kind::ok: break;
        case LockVerdict::Kind::reset:
            pagesSentBack_ += 1;
            log("blocked " + verdict.address + " \u2192 back to " + lastGood);
            break;
        case LockVerdict::Kind::switchedBack:
            pagesSentBack_ += 1;
            log("switched back to the locked tab");
            break;
        case LockVerdict::Kind::opened:
            log(fmt::format("locked tab was gone; opened it again ({}/{}) with {}", newWindowBreaker_.count,
                            newWindowBreaker_.maxCount, lastGood));
            break;
        case LockVerdict::Kind::missing:
            // With attempts left, a missing tab means that minInterval has yet to pass, which can
            // last for many passes; logOnce keeps that to one line. With none left, the breaker
            // trips here too.
            if (newWindowBreaker_.count < newWindowBreaker_.maxCount) {
                logOnce("locked tab is missing; waiting before opening it again");
            } else {
                tripReopen();
            }
            break;
    }
}

void BrowserGuard::noteSentBack(const std::vector<std::string>& addresses) {
    for (const auto& address : addresses) {
        pagesSentBack_ += 1;
        log("blocked " + address + " in a chosen tab behind \u2192 back to its own site");
    }
}

void BrowserGuard::noteLanded(const std::vector<LockedTab>& tabs) {
    for (const auto& tab : tabs) logLanded("tab " + tab.id, tab.landing.landed);
}

void BrowserGuard::logLanded(const std::string& name, const std::optional<std::string>& landed) {
    log(name + " first landed off its prefix (a redirect); " + landed.value_or("") + " is allowed too from now on");
}

void BrowserGuard::logFollowed(const std::string& name, const std::string& site, const std::string& to) {
    log(name + " (" + site + ") kept being sent to " + to +
        " by the site itself, with nobody touching the Mac: that page is allowed for it from now on, instead of "
        "sending it back forever");
}

void BrowserGuard::noteSessionWindows(const std::vector<LockWindow>& locks,
                                      const std::vector<std::pair<std::string, std::optional<Rect>>>& whole) {
    // Moved out and kept, because the new list looks up the last known places in it. Swapping in
    // an empty list without keeping this one would lose the position of a window that gives no
    // frame in this pass.
    const auto previous = std::move(sessionWindows_);
    std::vector<SessionWindow> windows;
    const auto entry = [&](const std::string& id, const std::optional<Rect>& frame) {
        if (frame) return SessionWindow{SessionWindow::State::at(*frame), id, {}, {}};
        const auto old =
            std::find_if(previous.begin(), previous.end(), [&](const SessionWindow& w) { return w.key == id; });
        // The old place is used only if it was a real one. It goes into the new list as a place
        // again, so it carries on through several passes without a frame. A window that never had
        // one is unknown.
        if (old != previous.end() && old->state.kind == SessionWindow::State::Kind::at) {
            logOnce(browser_.name + " didn't say where a session window is; using where it last was");
            return SessionWindow{old->state, id, {}, {}};
        }
        return SessionWindow{SessionWindow::State::unknown(), id, {}, {}};
    };
    for (const auto& lock : locks) {
        // A lock whose tab is missing or was only just opened counts as gone for this pass,
        // whatever window id it holds.
        if (lock.verdict.kind == LockVerdict::Kind::opened || lock.verdict.kind == LockVerdict::Kind::missing) {
            windows.push_back(SessionWindow{SessionWindow::State::gone(), "", {}, {}});
        } else {
            windows.push_back(entry(lock.window, lock.frame));
        }
    }
    for (const auto& [id, frame] : whole) windows.push_back(entry(id, frame));
    // The list is not left empty: with no locks and no whole windows, one gone entry stands for
    // the session.
    if (windows.empty()) windows.push_back(SessionWindow{SessionWindow::State::gone(), "", {}, {}});
    sessionWindows_ = std::move(windows);
}

// Works out the windows chosen whole after a pass. A newly opened window replaces them all and
// takes over the first one's fallback. If nothing closed, or nothing of the session remains, the
// list stays as it is, so that fallback is still there for a later opening. Otherwise the closed
// ones drop out: 7 and 8 with 8 gone leaves 7.
std::vector<WholeWindow> BrowserGuard::keptWhole(const std::vector<WholeWindow>& whole,
                                                 const std::vector<std::string>& gone,
                                                 const std::optional<std::string>& opened, bool remaining) {
    if (opened) {
        log("no " + browser_.name + " window of the session was left; opened a new one, whole");
        return {WholeWindow{*opened, whole.empty() ? "" : whole.front().fallback}};
    }
    if (!remaining || gone.empty()) return whole;
    log(fmt::format("{} {} window(s) chosen whole closed; the session goes on without them", gone.size(),
                    browser_.name));
    std::vector<WholeWindow> kept;
    for (const auto& window : whole) {
        if (std::find(gone.begin(), gone.end(), window.id) == gone.end()) kept.push_back(window);
    }
    return kept;
}

// Writes the outcome of a Chromium pass back into the session state, from which the next pass
// takes its copy. Locks come first, then adopted windows and their fallbacks, and the pruning of
// whole windows last.
void BrowserGuard::remember(const ChromeSessionPlan& plan) {
    chromeEverMinimized_.insert(plan.minimized.begin(), plan.minimized.end());
    // Plans and locks are matched by position; testing both sizes keeps a plan made for another
    // number of locks within bounds.
    for (std::size_t i = 0; i < plan.locks.size() && i < chrome_.locks.size(); ++i) {
        const auto& lockPlan = plan.locks[i];
        // A missing lock keeps its old state, so a later pass still has its tabs and addresses to
        // work from.
        if (lockPlan.verdict.kind == LockVerdict::Kind::missing) continue;
        auto& lock = chrome_.locks[i];
        lock.window = lockPlan.window;
        lock.blankSince = lockPlan.blankTabs;
        const auto landed = lock.land(lockPlan.landings);
        lock.noteInScope(lockPlan.othersInScope);
        lock.setTab(lockPlan.tab);
        noteLanded(landed);
    }
    chrome_.knownTabs.insert(plan.adoptedTabs.begin(), plan.adoptedTabs.end());
    letGoWindows(chrome_, plan);
    chrome_.lastFront = plan.front;
    for (const auto& id : plan.adoptedWindows) {
        // A window that was adopted earlier must not be listed twice.
        const bool known =
            std::any_of(chrome_.whole.begin(), chrome_.whole.end(), [&](const WholeWindow& w) { return w.id == id; });
        if (known) continue;
        const auto seen = plan.whole.find(id);
        chrome_.whole.push_back(WholeWindow{id, seen != plan.whole.end() ? seen->second.url : ""});
        log("kept a " + browser_.name + " window opened from a window chosen whole (a pop-up)");
    }
    for (auto& window : chrome_.whole) {
        // The fallback follows the window from page to page. An empty address is passed over, so
        // the last usable one stays.
        if (auto seen = plan.whole.find(window.id); seen != plan.whole.end() && !seen->second.url.empty()) {
            window.fallback = seen->second.url;
        }
    }
    std::optional<std::string> opened;
    if (plan.opening && plan.opening->kind == PlanOpening::Kind::wholeWindow && plan.opened)
        opened = plan.opened->window;
    // A lock counts as still there unless its tab was missing or had to be opened again; failing
    // that, any whole window seen in this pass will do. keptWhole needs this to tell a session
    // that lost some windows from one that lost them all.
    bool remaining = std::any_of(plan.locks.begin(), plan.locks.end(), [](const ChromePlan& p) {
        return p.verdict.kind != LockVerdict::Kind::opened && p.verdict.kind != LockVerdict::Kind::missing;
    });
    if (!remaining) remaining = !plan.whole.empty();
    // Runs last, so it sees the windows adopted above, and a newly opened window takes over a
    // fallback that is already up to date.
    chrome_.whole = keptWhole(chrome_.whole, plan.wholeGone, opened, remaining);
}

void BrowserGuard::noteMinimized(const std::vector<std::string>& ids, const std::string& label) {
    // The log sorts the ids: the first group is counted in one line, while each stubborn window
    // gets a line of its own.
    const auto recorded = minimizeLog_.record(ids, now());
    if (!recorded.first.empty())
        log(fmt::format("minimized {} {} until the session ends", recorded.first.size(), label));
    for (const auto& id : recorded.stubborn) {
        log(browser_.name + " window " + id +
            " won't stay minimized (full screen?); asked again every 10 s and covered meanwhile, logged once");
    }
}

// Finds pages that a site keeps forcing on a chosen tab and allows them. Each address a tab was
// sent back from is reported to siteRedirects_ with the idle time; only when that agrees and the
// lock accepts the page does the tab id go into the result.
std::set<std::string> BrowserGuard::followRedirects(const std::map<std::string, std::string>& resetFrom,
                                                    TabLockState& lock) {
    std::set<std::string> followed;
    if (resetFrom.empty()) return followed;
    const double idle = hooks_.inputIdle();
    const EngineMoment at = now();
    for (const auto& [tabID, address] : resetFrom) {  // a map: ascending tab ids
        const auto tab =
            std::find_if(lock.tabs.begin(), lock.tabs.end(), [&](const LockedTab& t) { return t.id == tabID; });
        // The tab may belong to another lock; it is skipped before the sighting is recorded.
        if (tab == lock.tabs.end()) continue;
        const std::string prefix = tab->prefix;
        // For the log, the landing's own name comes first, then the site of the prefix, then the
        // whole prefix.
        const std::string name = tab->landing.name ? *tab->landing.name : TabLockState::site(prefix).value_or(prefix);
        if (!siteRedirects_.sighting(tabID, address, prefix, at, idle)) continue;
        const std::string page = SiteRedirects::page(address);
        if (lock.follow(tabID, page, address)) {
            followed.insert(tabID);
            logFollowed("tab " + tabID, name, page);
        }
    }
    return followed;
}

void BrowserGuard::noteResets(const std::vector<std::string>& keys,
                              const std::function<std::optional<std::string>(const std::string&)>& name) {
    // Records the tabs or pages sent back in this pass. Most calls end here with no key; when one
    // has come back too often, the guard rests and says which page is to blame, or names the
    // browser if nothing better is found.
    const EngineMoment at = now();
    const auto key = resetLoop_.record(keys, at);
    if (!key) return;
    const std::string label = name(*key).value_or(browser_.name);
    // Forgets the times counted for this page, so that after the rest it must reach the limit
    // afresh and a single reset does not bring on the next rest.
    resetLoop_.recent.times.erase(*key);
    const std::string reason = fmt::format("{} was sent back {} times in {} s: it keeps leaving by itself.", label,
                                           ResetLoop::limit, static_cast<int>(ResetLoop::windowSeconds));
    logLine(health_.rest(reason, EngineProblem::browserPageKeptLeaving(label), at));
}

void BrowserGuard::noteResets(const std::vector<std::string>& tabIDs, const std::vector<TabLockState>& locks) {
    // Supplies the lookup from tab id to name. It is called only once a tab has reached the limit,
    // so the search through the locks costs nothing on an ordinary pass.
    noteResets(tabIDs, [&locks](const std::string& key) -> std::optional<std::string> {
        for (const auto& lock : locks) {
            for (const auto& tab : lock.tabs) {
                if (tab.id != key) continue;
                if (tab.landing.name) return tab.landing.name;
                return TabLockState::site(tab.prefix).value_or(tab.prefix);
            }
        }
        return std::nullopt;
    });
}

std::string BrowserGuard::closed(const std::vector<BrowserLock>& locks) {
    // The tests go from the narrowest case outwards. One lock with one page is a single tab; any
    // other choice that has pages may be a tab or a window; locks without pages are windows chosen
    // whole. One lock with two pages gets the second text, and an empty list the last.
    if (locks.size() == 1 && locks.front().pages.size() == 1) return "That tab was closed. Pick it again.";
    if (std::any_of(locks.begin(), locks.end(), [](const BrowserLock& lock) { return !lock.pages.empty(); })) {
        return "A tab or window you chose was closed. Pick them again.";
    }
    if (locks.size() == 1) return "That window was closed. Pick it again.";
    return "A window you chose was closed. Pick your windows again.";
}

std::string BrowserGuard::hint(const std::string& error, bool accessibilityRefused) {
    // Tested first, so the Accessibility text wins when both causes apply. An error that fits
    // neither gets no hint.
    if (accessibilityRefused) {
        return "\nAllow it in System Settings \u2192 Privacy & Security \u2192 Accessibility (Tarnhollow, or the app "
               "you "
               "ran it from), then try again.";
    }
    if (error.find("-1743") != std::string::npos) {
        return "\nAllow it in System Settings \u2192 Privacy & Security \u2192 Automation (under the app you ran "
               "Tarnhollow from), then try again.";
    }
    return "";
}

std::string BrowserGuard::cantControl(const std::string& error, bool accessibilityRefused) const {
    return "Can't control " + browser_.name + ": " + error + hint(error, accessibilityRefused);
}

}  // namespace tarnhollow::engine
