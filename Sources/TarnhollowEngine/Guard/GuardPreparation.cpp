// Readying a guard before its first pass: locking chosen tabs and windows,
// opening start pages in a window of the guard's own, and (re)launching the
// browser under its breaker.

#include <algorithm>
#include <ctime>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowEngine/Browsers/BrowserProcesses.h"
#include "TarnhollowEngine/Browsers/BrowserScripts.h"
#include "TarnhollowEngine/Browsers/FirefoxEnforcement.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"

namespace tarnhollow::engine {

namespace dispatch = platform::dispatch;
using dispatch::secondsToNanos;

namespace {

// Added to Safari errors whose text contains -1743; other script errors are shown without it.
const std::string automationAdvice =
    "\nAllow it in System Settings \u2192 Privacy & Security \u2192 Automation (under the app you ran Tarnhollow "
    "from), then try again.";

// The window and tab of the first lock that names pages: the tab brought to
// the front before the first pass.
std::optional<std::pair<std::string, std::string>> firstLockedTab(const std::vector<BrowserLock>& locks) {
    // A lock without pages stands for a whole window and names no tab, so the search passes over
    // it. When there are only such locks, nothing is brought to the front.
    for (const auto& lock : locks) {
        if (!lock.pages.empty()) return std::pair{lock.windowID, lock.pages.front().tabID};
    }
    return std::nullopt;
}

// A session's tab locks and whole windows from the chosen locks; a whole
// window returns to `wholeFallback` of its id.
void lockChosen(const std::vector<BrowserLock>& locks,
                const std::function<std::string(const std::string&)>& wholeFallback,
                std::vector<TabLockState>& tabLocks, std::vector<WholeWindow>& whole) {
    for (const auto& lock : locks) {
        // An empty page list is what marks a window as chosen whole. It gets no tab lock, just its
        // id and the address to return to.
        if (lock.pages.empty()) {
            whole.push_back({lock.windowID, wholeFallback(lock.windowID)});
            continue;
        }
        // The first page's tab starts as the lock's front tab, the same one firstLockedTab picks
        // from the first lock with pages. The tabs keep the order of the pages, and each starts
        // with its page's own address as fallback.
        TabLockState state{.window = lock.windowID, .front = lock.pages.front().tabID};
        for (const auto& page : lock.pages) {
            state.tabs.push_back({.id = page.tabID, .prefix = page.prefix, .fallback = page.url, .title = page.title});
        }
        tabLocks.push_back(std::move(state));
    }
}

// Dumping through JSON puts quotes around an address and escapes those inside it, giving for
// instance ["a", "b"]. The dump throws on text that isn't valid UTF-8.
std::string quotedList(const std::vector<std::string>& addresses) {
    std::string text = "[";
    for (std::size_t i = 0; i < addresses.size(); ++i) text += (i ? ", " : "") + nlohmann::json(addresses[i]).dump();
    return text + "]";
}

std::string joinedPids(const std::vector<Pid>& pids) {
    std::string text;
    for (const Pid pid : pids) text += (text.empty() ? "" : ", ") + std::to_string(pid);
    return text;
}

// Seconds since the process started, when the kernel knows.
std::optional<double> secondsRunning(Pid pid) {
    // The start time is in clock ticks since boot, so it is divided by the ticks per second and
    // taken from the time since boot. A start at 50000 ticks with 100 ticks a second is 500 s; at
    // 512.5 s since boot the process has run for 12.5 s.
    const auto start = Processes::startTime(pid);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    timespec boot{};
    // Without a start time, a usable tick rate or a clock reading there is no answer; this also
    // keeps a zero out of the division below. prepareFront treats no answer as a browser that has
    // just started.
    if (!start || ticks <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return std::nullopt;
    return static_cast<double>(boot.tv_sec) + boot.tv_nsec / 1e9 - static_cast<double>(*start) / ticks;
}

// Is every chosen tab (looked up across all windows) and whole window there?
bool choiceIsThere(const std::vector<BrowserLock>& locks, const ChromeSnapshot& snapshot) {
    // Tab ids go into one set for the whole browser, so a chosen tab that was dragged to another
    // window still counts as there. A window chosen whole has to exist under its own id.
    std::set<std::string> windows, tabs;
    for (const auto& window : snapshot.windows) {
        windows.insert(window.id);
        for (const auto& tab : window.tabs) tabs.insert(tab.id);
    }
    for (const auto& lock : locks) {
        if (lock.pages.empty() && !windows.contains(lock.windowID)) return false;
        for (const auto& page : lock.pages) {
            if (!tabs.contains(page.tabID)) return false;
        }
    }
    return true;
}

// What a dry run would open in a new window of the browser.
std::string wouldOpen(const std::vector<StartPage>& pages, const std::string& browser) {
    std::vector<std::string> addresses;
    for (const auto& page : pages) addresses.push_back(page.url);
    return "[dry run] would open " + quotedList(addresses) + " in a new " + browser + " window";
}

// ---- Firefox's start pages, on the guard's queue

using FirefoxStarter = std::function<std::unique_ptr<FirefoxStarting>(Pid pid)>;
using Pause = std::function<void(double seconds)>;

// The Firefox window a session starts in: the reading it started from, the
// window and its tabs with their pages, and whether the start opened it.
struct FirefoxStart {
    // Taken before the start pages are opened, so a window the start opens isn't in it.
    // frontFirefox reads from it which windows were minimized at the start.
    FirefoxSnapshot reading;
    std::string window;
    bool opened = false;
    // The tab meant to be in front comes first, the others in the order of the start pages.
    std::vector<TabLockState::Opened> tabs;
};
// Carries the new window's id when opening a later tab fails, so that frontFirefox can close the
// half-filled window; failures before a window exists leave it empty.
struct FirefoxStartFailure {
    FirefoxDriverError error;
    std::optional<std::string> openedWindow;  // closed before the failure is reported
};
using FirefoxStarted = std::expected<FirefoxStart, FirefoxStartFailure>;

std::unexpected<FirefoxStartFailure> startFailed(FirefoxDriverError error) {
    return std::unexpected(FirefoxStartFailure{std::move(error), {}});
}

// Windows a fresh Firefox restores keep appearing for a while: reads until
// two successful readings agree on a count that isn't 0 (ten pauses at
// most). Nothing when the last reading failed.
std::optional<FirefoxSnapshot> settledReading(FirefoxStarting& driver, const Pause& pause) {
    // The last successful reading. A failed one doesn't replace it, so the counts on both sides of
    // a gap can still agree.
    std::optional<FirefoxSnapshot> previous;
    bool lastFailed = false;
    if (auto first = driver.read()) previous = std::move(*first);
    for (int i = 0; i < 10; ++i) {
        pause(1.0);
        auto next = driver.read();
        lastFailed = !next;
        if (!next) continue;
        // Two empty readings don't settle, since a starting browser may not have its windows yet.
        // With window counts 0, 0, 2, 3, 3 the loop ends at the second 3, after four pauses. The
        // sizes are compared before next is moved into previous.
        const bool settled = !next->windows.empty() && previous && previous->windows.size() == next->windows.size();
        previous = std::move(*next);
        if (settled) break;
    }
    // If ten pauses pass without agreement, the latest reading is used as it is. An empty answer
    // makes startFirefox read once more, which yields either a snapshot or an error to report.
    if (lastFailed) return std::nullopt;
    return previous;
}

// The session on the page the person has in front: the first window not
// minimized, not private, that shows one.
FirefoxStarted frontPageStart(const FirefoxSnapshot& reading) {
    const auto front = std::find_if(reading.windows.begin(), reading.windows.end(),
                                    [](const auto& w) { return !w.minimized && !w.isPrivate && !w.url.empty(); });
    // The first window that fits decides: if it has no selected tab the start fails, and no later
    // window is tried.
    if (front == reading.windows.end() || !front->selected) {
        return startFailed({"Firefox has no page in front. Open the page first.", {}});
    }
    // The window belongs to the person, so opened is false: a later failure doesn't close it, and
    // its page isn't put through settleStartPages.
    return FirefoxStart{reading, front->id, false, {{*front->selected, front->url}}};
}

// The start pages opened in a new window, one tab each.
FirefoxStarted openStartPages(FirefoxStarting& driver, FirefoxSnapshot reading, const std::vector<StartPage>& pages) {
    // pages must not be empty, as its front is read at once; startFirefox makes sure of that. The
    // pair answered by the driver holds the window's id first and the tab's id second.
    auto window = driver.openWindow(pages.front().url);
    if (!window) return startFailed(window.error());
    FirefoxStart result{std::move(reading), window->first, true, {{window->second, pages.front().url}}};
    for (std::size_t i = 1; i < pages.size(); ++i) {
        auto tab = driver.openTab(window->first, pages[i].url);
        // From here on a window exists, so the failure names it for closing.
        if (!tab) return std::unexpected(FirefoxStartFailure{tab.error(), window->first});
        result.tabs.push_back({tab->second, pages[i].url});
    }
    return result;
}

// Reads Firefox (waiting for a fresh one's windows when `wait` is set),
// then opens the start pages, or takes the page in front without any (or in
// a dry run).
FirefoxStarted startFirefox(const FirefoxStarter& start, const Pause& pause, Pid pid,
                            const std::vector<StartPage>& pages, bool wait, bool dry) {
    auto driver = start(pid);
    if (!driver) return startFailed({"can't address Firefox pid " + std::to_string(pid), {}});
    std::optional<FirefoxSnapshot> reading;
    if (wait) reading = settledReading(*driver, pause);
    if (!reading) {
        auto read = driver->read();
        if (!read) return startFailed(read.error());
        reading = std::move(*read);
    }
    // A dry run takes the page in front even when start pages are given, so nothing is opened.
    if (pages.empty() || dry) return frontPageStart(*reading);
    return openStartPages(*driver, std::move(*reading), pages);
}

using SettledStart = std::expected<std::pair<TabLockState, std::vector<LockedTab>>, FirefoxDriverError>;

// Lets the start pages of a window the start opened land (they may redirect
// as they load), then shows the lock's front tab. Answers the lock as they
// landed and the tabs that landed elsewhere.
SettledStart settleStartPages(const FirefoxStarter& start, const Pause& pause,
                              const std::function<EngineMoment()>& clock, Pid pid, const TabLockState& lock) {
    // Runs as its own job on the queue after startFirefox has finished, so it asks for a driver
    // again. It works on a copy of the lock, and the caller takes that over only on success.
    auto driver = start(pid);
    if (!driver) return std::unexpected(FirefoxDriverError{"can't address Firefox pid " + std::to_string(pid), {}});
    TabLockState settled = lock;
    // The callback can pass on just a text, so the full driver error is kept here. Without it the
    // kind of read failure would be lost, and frontFirefox couldn't tell a refused permission from
    // another error.
    std::optional<FirefoxDriverError> failure;
    const auto read = [&](const std::string& tab) -> std::expected<std::optional<std::string>, std::string> {
        auto shown = driver->shownAddress(tab, settled.window);
        if (!shown) {
            failure = shown.error();
            return std::unexpected(shown.error().description);
        }
        return *shown;
    };
    auto changed = firefox_enforcement::settleLandings(settled, read, clock, pause);
    if (!changed) return std::unexpected(failure.value_or(FirefoxDriverError{changed.error(), {}}));
    // The further tabs were opened after the first one, so the front tab is pressed last, once the
    // landings are done.
    if (auto pressed = driver->press(settled.front); !pressed) return std::unexpected(pressed.error());
    return std::pair{std::move(settled), std::move(*changed)};
}

std::set<std::string> minimizedWindows(const FirefoxSnapshot& reading) {
    std::set<std::string> minimized;
    for (const auto& window : reading.windows) {
        if (window.minimized) minimized.insert(window.id);
    }
    return minimized;
}

}  // namespace

// ---- Chosen tabs and windows ----------------------------------------------------------------

BrowserGuard::Task<std::optional<std::string>> BrowserGuard::prepare(std::vector<BrowserLock> locks) {
    // The first lock's process stands for the whole choice, as it is the one pinned below. An
    // empty choice gets pid 0, because front() must not be called on an empty list.
    const Pid pid = locks.empty() ? 0 : locks.front().pid;
    if (!BrowserProcesses::isAlive(pid)) co_return browser_.name + " isn\u2019t running any more.";
    pin(pid);
    // Chosen Safari pages go into one new window however many locks there are, so Safari counts as
    // one. For the other families the allowance grows with the locks: one lock gives 5.0 and 5,
    // four locks give 1.25 and 20.
    const std::size_t n = browser_.family == BrowserFamily::safari ? 1 : locks.size();
    newWindowBreaker_ = RateBreaker(5.0 / static_cast<double>(n), static_cast<std::int64_t>(5 * n));
    for (const auto& lock : locks) {
        if (lock.pages.empty()) {
            log(fmt::format("supervising {} pid {}; window {} whole", browser_.name, pid, lock.windowID));
        }
        for (const auto& page : lock.pages) {
            log(fmt::format("supervising {} pid {}; locking {} (scope {})", browser_.name, pid, page.url, page.prefix));
        }
    }
    switch (browser_.family) {
        case BrowserFamily::chromium: co_return co_await prepareChrome(std::move(locks));
        case BrowserFamily::safari: co_return co_await prepareSafariLocks(std::move(locks));
        case BrowserFamily::firefox: co_return co_await prepareFirefox(std::move(locks));
    }
    co_return std::nullopt;
}

// Reads and checks the choice on the queue, then builds the session after the co_await. The
// reading has three outcomes: an error, an empty Read when something chosen is gone, or the
// snapshot from which firefox_ is filled.
BrowserGuard::Task<std::optional<std::string>> BrowserGuard::prepareFirefox(std::vector<BrowserLock> locks) {
    struct Failure {
        std::string error;
        bool accessibilityRefused = false;
    };
    using Read = std::optional<FirefoxSnapshot>;  // none: the choice is gone
    const auto first = firstLockedTab(locks);
    const Pid pid = *pinnedPID_;
    // The job works on copies of the pid, the locks and the dry-run flag, so it reads no guard
    // members while it runs on the queue.
    auto queuedRead = [pid, locks, first, dry = dryRun_]() -> std::expected<Read, Failure> {
        const auto drivers = browserDrivers();
        auto read = drivers.readFirefox(pid);
        if (!read)
            return std::unexpected(
                Failure{read.error().detail, read.error().kind == FirefoxReadError::Kind::notAllowed});
        // The same test as choiceIsThere, made on a Firefox snapshot: chosen tabs are looked up
        // across the windows, whole windows by id.
        std::set<std::string> windows, tabs;
        for (const auto& window : read->windows) {
            windows.insert(window.id);
            for (const auto& tab : window.tabs) tabs.insert(tab.id);
        }
        for (const auto& lock : locks) {
            if (lock.pages.empty() && !windows.contains(lock.windowID)) return Read{};
            for (const auto& page : lock.pages) {
                if (!tabs.contains(page.tabID)) return Read{};
            }
        }
        // Comes after the check of the full choice, so a choice that is partly gone leaves the
        // browser's front tab as it was.
        if (!dry && first) {
            auto driver = drivers.firefox(pid);
            if (!driver) return std::unexpected(Failure{"can't address Firefox pid " + std::to_string(pid)});
            if (auto pressed = driver->apply({FirefoxAction{FirefoxAction::Select{first->first, first->second}}});
                !pressed) {
                return std::unexpected(Failure{pressed.error()});
            }
        }
        return Read{std::move(*read)};
    };
    auto read = co_await onQueue<std::expected<Read, Failure>>(queuedRead);
    prepared_ = true;
    if (!read) {
        co_return "Can\u2019t control " + browser_.name + ": " + read.error().error +
            hint(read.error().error, read.error().accessibilityRefused);
    }
    if (!*read) co_return closed(locks);
    const FirefoxSnapshot& snapshot = **read;
    FirefoxSession session;
    for (const auto& window : snapshot.windows) {
        // The reading was made before the first chosen tab was selected, so it still tells which
        // tab the person had in front of that window.
        if (first && window.id == first->first && window.selected)
            frontBefore_ = std::pair{window.id, *window.selected};
        if (window.minimized) session.startMinimized.insert(window.id);
    }
    // A window chosen whole has no page of its own to return to, so it starts with the address it
    // showed in this reading.
    lockChosen(
        locks,
        [&](const std::string& id) {
            std::string fallback;
            for (const auto& window : snapshot.windows) {
                if (window.id == id) fallback = window.url;
            }
            return fallback;
        },
        session.locks, session.whole);
    firefox_ = std::move(session);
    co_return std::nullopt;
}

// Follows the same steps as prepareFirefox, but through the driver box that chromePass is also
// given. The filter lets every window through here, as a chosen tab may have moved to another one.
BrowserGuard::Task<std::optional<std::string>> BrowserGuard::prepareChrome(std::vector<BrowserLock> locks) {
    struct Read {
        std::optional<ChromeSnapshot> snapshot;  // none: the choice is gone
    };
    const auto first = firstLockedTab(locks);
    const Pid pid = *pinnedPID_;
    auto queued1 = [box = drivers_, pid, locks, first, dry = dryRun_]() -> std::expected<Read, std::string> {
        auto* driver = box->driver(pid);
        if (!driver) return std::unexpected("can't address " + std::to_string(pid));
        auto snapshot = driver->snapshot([](const std::string&) { return true; }, false);
        if (!snapshot) return std::unexpected(snapshot.error().description);
        if (!choiceIsThere(locks, *snapshot)) return Read{};
        // Selecting waits until the choice is known to be complete, and the returned snapshot
        // still shows the state before it.
        if (!dry && first) {
            if (auto selected = driver->select(first->first, first->second); !selected) {
                return std::unexpected(selected.error().description);
            }
        }
        return Read{std::move(*snapshot)};
    };
    auto read = co_await onQueue<std::expected<Read, std::string>>(queued1);
    prepared_ = true;
    if (!read) co_return "Can\u2019t control " + browser_.name + ": " + read.error();
    if (!read->snapshot) co_return closed(locks);
    const ChromeSnapshot& snapshot = *read->snapshot;
    // Remembers the tab that was active in the first locked window before the guard selected its
    // own.
    if (first) {
        for (const auto& window : snapshot.windows) {
            if (window.id != first->first) continue;
            if (auto active = window.activeTab()) frontBefore_ = std::pair{window.id, active->id};
        }
    }
    ChromeSession session;
    lockChosen(
        locks,
        [&](const std::string& id) {
            std::string fallback;
            for (const auto& window : snapshot.windows) {
                if (window.id != id) continue;
                if (auto active = window.activeTab()) fallback = active->url;
            }
            return fallback;
        },
        session.locks, session.whole);
    // The reading that proved the choice also serves as the session's baseline, so both describe
    // the same moment.
    session.adoptBaseline(snapshot);
    chrome_ = std::move(session);
    co_return std::nullopt;
}

// Splits the choice in two: pages from the locks are flattened into one list that prepareSafari
// opens in a window of the guard's own, while windows chosen whole stay where they are and are
// kept by id.
BrowserGuard::Task<std::optional<std::string>> BrowserGuard::prepareSafariLocks(std::vector<BrowserLock> locks) {
    std::vector<SafariPage> pages;
    std::vector<std::string> whole;
    for (const auto& lock : locks) {
        if (lock.pages.empty()) whole.push_back(lock.windowID);
        for (const auto& page : lock.pages) pages.push_back({page.prefix, page.url, page.title, {}});
    }
    if (dryRun_) {
        std::vector<std::string> addresses;
        for (const auto& page : pages) addresses.push_back(page.lastGood);
        log(fmt::format("[dry run] would open {} in a new Safari window, keeping {} whole", quotedList(addresses),
                        whole.size()));
        prepared_ = true;
        co_return std::nullopt;
    }
    const Pid pid = *pinnedPID_;
    // A hung Safari must not stall the session's preparation: the baseline
    // run gets a time limit, as opening does.
    auto queued2 = [runScript = hooks_.runScript, pid] {
        return runScript(BrowserScripts::safariBaseline, {std::to_string(pid), ""}, 10.0);
    };
    auto read = co_await onQueue<ScriptResult>(queued2);
    prepared_ = true;
    const auto baseline = read.ok ? SafariReply::Baseline::parse(read.output) : std::nullopt;
    if (!baseline) {
        // Two different failures end here: the script failed and gives its own error, or it ran
        // and its answer couldn't be parsed. In the second case the reply goes through
        // unloggedReply before it is shown.
        const std::string error = read.ok ? "unexpected answer " + unloggedReply(read.output) : read.error;
        co_return "Can\u2019t control Safari: " + error +
            (error.find("-1743") != std::string::npos ? automationAdvice : "");
    }
    // Whole windows alone are checked against the baseline. Chosen pages are opened afresh, so
    // their old tabs needn't exist any more.
    for (const auto& id : whole) {
        const bool there = std::any_of(baseline->windows.begin(), baseline->windows.end(),
                                       [&](const SafariReply::Baseline::Window& w) { return w.id == id; });
        if (!there) co_return closed(locks);
    }
    safariWhole_ = whole;
    // With pages to open, the baseline read here is passed along so that it isn't read twice, and
    // prepareSafari does the rebasing once it knows the new window.
    if (!pages.empty()) co_return co_await prepareSafari(pid, std::move(pages), *baseline);
    // With whole windows alone the guard has no window of its own. A window id left over here
    // would make rebaseSafari skip that window in the baseline.
    safariWindow_.clear();
    rebaseSafari(*baseline, true);
    co_return std::nullopt;
}

// Opens the pages in one new window and fills the Safari state from it. The callers may hand over
// a baseline; without one it is read here first, so that it shows the windows as they were before
// the guard's own was added.
BrowserGuard::Task<std::optional<std::string>> BrowserGuard::prepareSafari(
    Pid pid, std::vector<SafariPage> pages, std::optional<SafariReply::Baseline> before) {
    if (!before) {
        auto queued3 = [runScript = hooks_.runScript, pid] {
            return runScript(BrowserScripts::safariBaseline, {std::to_string(pid), ""}, 10.0);
        };
        auto read = co_await onQueue<ScriptResult>(queued3);
        before = read.ok ? SafariReply::Baseline::parse(read.output) : std::nullopt;
        if (!before) {
            const std::string error = read.ok ? "unexpected answer " + unloggedReply(read.output) : read.error;
            co_return "Can\u2019t control Safari: " + error +
                (error.find("-1743") != std::string::npos ? automationAdvice : "");
        }
    }
    std::vector<std::string> addresses;
    for (const auto& page : pages) addresses.push_back(page.lastGood);
    auto queued4 = [open = hooks_.openSafariWindow, pid, addresses] { return open(pid, addresses, true); };
    auto result = co_await onQueue<ScriptResult>(queued4);
    const auto opened = result.ok ? SafariReply::parseOpen(result.output) : std::nullopt;
    if (!opened)
        co_return "Can\u2019t open the page in Safari: " + (result.ok ? unloggedReply(result.output) : result.error);
    // The order of these steps counts: rebaseSafari leaves safariWindow_ out of the baseline, so
    // the id must be set first, and it clears safariSignatures_, so the new signatures can be
    // stored only afterwards.
    safariWindow_ = opened->window;
    rebaseSafari(*before, true);
    const EngineMoment at = now();
    for (auto& page : pages) {
        // A landing that is still pending is timed from the opening of the window, not from when
        // the page entry was made, because reading the baseline and running the script may have
        // taken a while in between.
        if (page.landing.pending) page.landing.pending->opened = at;
    }
    safariPages_ = std::move(pages);
    safariSignatures_ = opened->signatures;
    safariFront_ = 0;
    std::string list;
    for (const auto& address : addresses) list += (list.empty() ? "" : ", ") + address;
    log("session window " + safariWindow_ + ": " + list);
    prepared_ = true;
    co_return std::nullopt;
}

// Rebuilds the set of windows that aren't the guard's own. The windows minimized at the start are
// recorded on the first call; later calls just remove ids that are gone. With a and b recorded and
// a later baseline of b and a minimized c, only b stays.
void BrowserGuard::rebaseSafari(const SafariReply::Baseline& baseline, bool first) {
    safariBaselineIDs_.clear();
    std::set<std::string> minimized;
    for (const auto& window : baseline.windows) {
        if (window.id == safariWindow_) continue;
        safariBaselineIDs_.insert(window.id);
        if (window.minimized) minimized.insert(window.id);
    }
    if (first) {
        safariStartMinimized_ = std::move(minimized);
    } else {
        std::erase_if(safariStartMinimized_, [&](const std::string& id) { return !safariBaselineIDs_.contains(id); });
    }
    safariSignatures_.clear();
}

// ---- Start pages ------------------------------------------------------------------------------

BrowserGuard::Task<std::optional<std::string>> BrowserGuard::prepareFront(std::vector<StartPage> pages) {
    // Copies driven by automation are kept apart from the user's own: they may be running, but
    // they are never picked unless a fixed pid names one.
    CopyList found = copies();
    std::vector<Pid> others = found.automation;
    // A fixed pid wins over the normal choice, and the remaining copies of both kinds become
    // others. With user copies 10 and 20, automation copy 30 and fixed pid 20, others is 10 and 30
    // and the user list is just 20.
    if (fixedPID_) {
        const auto app = hooks_.desktop ? hooks_.desktop->app(*fixedPID_) : std::nullopt;
        // The pid must still belong to this browser: a process that is gone, has another bundle id
        // or has terminated is refused. Without a desktop hook the app can't be looked up, which
        // ends the same way.
        if (!app || app->bundleID != browser_.bundleID || app->terminated) {
            co_return fmt::format("pid {} is not a running {}.", *fixedPID_, browser_.name);
        }
        others.clear();
        for (const Pid pid : found.user) {
            if (pid != *fixedPID_) others.push_back(pid);
        }
        for (const Pid pid : found.automation) {
            if (pid != *fixedPID_) others.push_back(pid);
        }
        found.user = {*fixedPID_};
    }
    if (found.user.empty()) {
        if (dryRun_) co_return browser_.name + " isn't running (a dry run doesn't start it).";
        launchUserCopy(true);
        const EngineMoment launched = now();
        // Looks again four times a second for up to 15 seconds. launchUserCopy may also return
        // without launching; then the list stays empty and the start ends below with the message
        // that the browser didn't start.
        while (found.user.empty() && now() - launched < secondsToNanos(15)) {
            (void)co_await dispatch::sleepFor(0.25);
            found = copies();
        }
        // The copies may have changed during the wait, so the list to ignore is taken from the
        // latest look.
        others = found.automation;
    }
    // With two normal copies there is no telling which one is meant, so the start stops and asks
    // instead of picking one.
    if (found.user.size() > 1) {
        co_return "Several normal copies of " + browser_.name + " are running (pids " + joinedPids(found.user) +
            "). Quit the extra one and try again.";
    }
    if (found.user.empty()) co_return browser_.name + " didn't start.";
    const Pid pid = found.user.front();
    pin(pid);
    log(fmt::format("supervising {} pid {}", browser_.name, pid) +
        (others.empty() ? "" : " (ignoring other copies " + joinedPids(others) + "; they get hidden)"));
    bool wait = false;
    if (!dryRun_) {
        const auto running = secondsRunning(pid);
        // A browser that has run for 12.5 seconds is waited for, one that has run for 40 isn't. An
        // unknown age counts as fresh, since waiting costs seconds while a reading made too early
        // would miss windows still being restored.
        if (!running || *running < 30) {
            wait = true;
            log(browser_.name + " has just started: waiting for the windows it restores before reading what's yours");
        }
    }
    switch (browser_.family) {
        case BrowserFamily::chromium: co_return co_await frontChrome(std::move(pages), wait);
        case BrowserFamily::safari: co_return co_await frontSafari(std::move(pages), wait);
        case BrowserFamily::firefox: co_return co_await frontFirefox(std::move(pages), wait);
    }
    co_return std::nullopt;
}

// Opens the start pages, or takes the page in front, in one queued job, then builds the lock and
// session after the co_await. Failures after the window was opened carry its id, so it is closed
// before the message is returned.
BrowserGuard::Task<std::optional<std::string>> BrowserGuard::frontChrome(std::vector<StartPage> pages, bool wait) {
    struct Started {
        ChromeSnapshot baseline;
        std::string window;
        bool opened = false;
        std::vector<TabLockState::Opened> tabs;
    };
    struct Failed {
        std::string error;
        std::optional<std::string> openedWindow;  // closed before the failure is reported
    };
    const Pid pid = *pinnedPID_;
    if (dryRun_ && !pages.empty()) {
        std::vector<std::string> addresses;
        for (const auto& page : pages) addresses.push_back(page.url);
        log("[dry run] would open " + quotedList(addresses) + " in a new Chrome window");
    }
    auto queued5 = [pid, pages, wait, dry = dryRun_, pause = hooks_.pause]() -> std::expected<Started, Failed> {
        // The chrome factory may be unset, and calling an empty std::function would throw, so it
        // is tested first; both cases end in the same error.
        auto made = browserDrivers().chrome ? browserDrivers().chrome(pid, 300.0) : nullptr;
        if (!made) return std::unexpected(Failed{"can't address Chrome pid " + std::to_string(pid), {}});
        auto& driver = *made;
        const auto none = [](const std::string&) { return false; };
        if (wait) {
            // Unlike settledReading, a failed reading takes the place of the previous one, so two
            // successes right after one another are needed to settle. These readings serve only to
            // wait; the baseline is read afresh below.
            auto previous = driver.snapshot(none, false);
            for (int i = 0; i < 10; ++i) {
                pause(1.0);
                auto next = driver.snapshot(none, false);
                const bool settled =
                    previous && next && !next->windows.empty() && previous->windows.size() == next->windows.size();
                previous = std::move(next);
                if (settled) break;
            }
        }
        // Read before anything is opened, so the guard's own window and tabs aren't in it. The
        // search for the added tabs below depends on that.
        auto baseline = driver.snapshot([](const std::string&) { return true; }, false);
        if (!baseline) return std::unexpected(Failed{baseline.error().description, {}});
        if (pages.empty() || dry) {
            auto front = driver.capture();
            if (!front) return std::unexpected(Failed{front.error().description, {}});
            return Started{std::move(*baseline), front->window, false, {{front->tab, front->url}}};
        }
        auto window = driver.openWindow(pages.front().url);
        if (!window) return std::unexpected(Failed{window.error().description, {}});
        // For failures once the window exists. It adds the window's id, which a plain Failed
        // without it would leave open in the browser.
        const auto after = [&](std::string error) { return std::unexpected(Failed{std::move(error), window->window}); };
        for (std::size_t i = 1; i < pages.size(); ++i) {
            if (auto added = driver.addTab(window->window, pages[i].url); !added)
                return after(added.error().description);
        }
        // Puts the first page's tab in front again after the others were added. With a single page
        // there is nothing to switch back from.
        if (pages.size() > 1) {
            if (auto selected = driver.select(window->window, window->tab); !selected) {
                return after(selected.error().description);
            }
        }
        auto reading = driver.snapshot([](const std::string&) { return true; }, false);
        if (!reading) return after(reading.error().description);
        // The ids of the added tabs are found by comparison: a tab counts as added if it is in the
        // new window, isn't the first tab and wasn't in the baseline. The last test leaves out an
        // older tab that was moved into the window.
        std::set<std::string> known;
        for (const auto& w : baseline->windows) {
            for (const auto& t : w.tabs) known.insert(t.id);
        }
        std::vector<std::string> added;
        for (const auto& w : reading->windows) {
            if (w.id != window->window) continue;
            for (const auto& t : w.tabs) {
                if (t.id != window->tab && !known.contains(t.id)) added.push_back(t.id);
            }
        }
        // Tabs and pages are paired by position below, so a count that differs would tie a tab to
        // the wrong page. Three start pages must give exactly two added tabs.
        if (added.size() != pages.size() - 1) {
            return after(fmt::format("opened {} of {} more tabs", added.size(), pages.size() - 1));
        }
        Started result{std::move(*baseline), window->window, true, {{window->tab, pages.front().url}}};
        // Index i in added belongs to page i + 1, as page 0 is already in the first tab. This
        // relies on the window listing its tabs in the order they were added.
        for (std::size_t i = 0; i < added.size(); ++i) result.tabs.push_back({added[i], pages[i + 1].url});
        return result;
    };
    auto started = co_await onQueue<std::expected<Started, Failed>>(queued5);
    if (!started) {
        if (started.error().openedWindow) co_await closeStartWindow(*started.error().openedWindow);
        co_return cantControl(started.error().error);
    }
    // In a dry run the tab is the one the person has in front, not a start page, so the start
    // pages and their prefixes aren't matched against it.
    auto lock =
        TabLockState::starting(started->window, started->tabs, dryRun_ ? std::vector<StartPage>{} : pages, now());
    // A start page outside its own prefix can't be locked. The window is closed only if the start
    // opened it; one that was already there stays.
    if (!lock) {
        if (started->opened) co_await closeStartWindow(started->window);
        co_return "The start page " + lock.error().url + " doesn't begin with the prefix " + lock.error().prefix + ".";
    }
    ChromeSession session(*lock);
    session.adoptBaseline(started->baseline);
    chrome_ = std::move(session);
    // Set just for a window the start opened, so a page taken over in place isn't mistaken for one
    // of the guard's windows.
    openedWindow_ = started->opened ? std::optional(started->window) : std::nullopt;
    prepared_ = true;
    for (const auto& tab : chrome_.locks.front().tabs) {
        log("session window " + started->window + ", tab " + tab.id + ": " + tab.fallback);
    }
    co_return std::nullopt;
}

// Prepares the list of pages and leaves the opening to prepareSafari. Without start pages, the
// page in front is opened again in the guard's own window, whereas Chrome and Firefox lock that
// tab where it is.
BrowserGuard::Task<std::optional<std::string>> BrowserGuard::frontSafari(std::vector<StartPage> pages, bool wait) {
    if (dryRun_) {
        std::vector<std::string> addresses;
        for (const auto& page : pages) addresses.push_back(page.url);
        log("[dry run] would open " + quotedList(addresses) + " in a new Safari window");
        co_return std::nullopt;
    }
    const Pid pid = *pinnedPID_;
    std::optional<SafariReply::Baseline> baseline;
    // A baseline is read here just for a fresh browser, where the windows must settle first.
    // Otherwise it stays empty and prepareSafari reads it.
    if (wait) {
        auto queued6 = [runScript = hooks_.runScript, pause = hooks_.pause, pid] {
            const auto readOnce = [&]() -> std::optional<SafariReply::Baseline> {
                // The limit is shorter than the 10.0 used elsewhere because up to eleven of these
                // runs can follow one another, with ten pauses between them.
                const auto read = runScript(BrowserScripts::safariBaseline, {std::to_string(pid), ""}, 2.0);
                return read.ok ? SafariReply::Baseline::parse(read.output) : std::nullopt;
            };
            auto previous = readOnce();
            for (int i = 0; i < 10; ++i) {
                pause(1.0);
                auto next = readOnce();
                const bool settled =
                    previous && next && !next->windows.empty() && previous->windows.size() == next->windows.size();
                previous = std::move(next);
                if (settled) break;
            }
            // May be empty if the last run failed; prepareSafari then reads the baseline itself
            // with the longer limit.
            return previous;
        };
        baseline = co_await onQueue<std::optional<SafariReply::Baseline>>(queued6);
    }
    std::vector<SafariPage> safari;
    const EngineMoment at = now();
    if (pages.empty()) {
        // A hung Safari must not stall the start: the front-page read gets a limit.
        auto queued7 = [runScript = hooks_.runScript, pid] {
            return runScript(BrowserScripts::safariFrontPage, {std::to_string(pid)}, 10.0);
        };
        auto front = co_await onQueue<ScriptResult>(queued7);
        const auto captured = front.ok ? SafariReply::parseCapture(front.output) : std::nullopt;
        if (!captured) {
            const std::string error = front.ok ? "unexpected answer " + unloggedReply(front.output) : front.error;
            co_return "Can't control Safari: " + error +
                (error.find("-1743") != std::string::npos ? automationAdvice : "");
        }
        // The captured address becomes a start page limited to its own page scope, so it goes
        // through the same steps as one that was asked for.
        const StartPage page{
            captured->url, prefixFor(StartPage::Scope::page, captured->url), StartPage::Scope::page, {}};
        safari.push_back(safariPage(page, at));
    } else {
        for (const auto& page : pages) safari.push_back(safariPage(page, at));
    }
    co_return co_await prepareSafari(pid, std::move(safari), baseline);
}

// Runs two jobs on the queue one after the other: startFirefox opens or finds the window, and
// settleStartPages waits for the landings. Between them the lock is built from the start pages,
// and firefox_ is set only once both have succeeded.
BrowserGuard::Task<std::optional<std::string>> BrowserGuard::frontFirefox(std::vector<StartPage> pages, bool wait) {
    const Pid pid = *pinnedPID_;
    if (dryRun_ && !pages.empty()) log(wouldOpen(pages, "Firefox"));
    auto queued = [start = hooks_.firefoxStart, pause = hooks_.pause, pid, pages, wait, dry = dryRun_] {
        return startFirefox(start, pause, pid, pages, wait, dry);
    };
    auto started = co_await onQueue<FirefoxStarted>(queued);
    if (!started) {
        // A window left by a start that failed halfway is closed before the error is returned.
        if (started.error().openedWindow) co_await closeStartWindow(*started.error().openedWindow);
        const auto& error = started.error().error;
        co_return cantControl(error.description, error.read == FirefoxReadError::Kind::notAllowed);
    }
    auto lock =
        TabLockState::starting(started->window, started->tabs, dryRun_ ? std::vector<StartPage>{} : pages, now());
    if (!lock) {
        if (started->opened) co_await closeStartWindow(started->window);
        co_return "The start page " + lock.error().url + " doesn't begin with the prefix " + lock.error().prefix + ".";
    }
    // Only a window the start opened has pages still loading. A page taken over from the front is
    // already where it should be.
    if (started->opened) {
        // Start pages may redirect as they load: they settle before the
        // first pass judges them.
        auto settle = [start = hooks_.firefoxStart, pause = hooks_.pause, clock = hooks_.queueNow, pid, lock = *lock] {
            return settleStartPages(start, pause, clock, pid, lock);
        };
        auto settled = co_await onQueue<SettledStart>(settle);
        if (!settled) {
            co_await closeStartWindow(started->window);
            co_return cantControl(settled.error().description,
                                  settled.error().read == FirefoxReadError::Kind::notAllowed);
        }
        noteLanded(settled->second);
        *lock = std::move(settled->first);
    }
    FirefoxSession session;
    session.locks.push_back(*lock);
    // Comes from the reading made before the start pages were opened, so it tells how the person
    // had left the windows.
    session.startMinimized = minimizedWindows(started->reading);
    firefox_ = std::move(session);
    openedWindow_ = started->opened ? std::optional(started->window) : std::nullopt;
    prepared_ = true;
    for (const auto& tab : firefox_.locks.front().tabs) {
        log("session window " + started->window + ", tab " + tab.id + ": " + tab.fallback);
    }
    co_return std::nullopt;
}

// Callers wait for this before returning their error, so the window is dealt with before the
// failure is reported. Closing is a best effort: a failure is logged and doesn't change the
// caller's message. Safari has no branch and answers false.
BrowserGuard::Task<void> BrowserGuard::closeStartWindow(std::string window) {
    if (!pinnedPID_) co_return;
    auto queued8 = [family = browser_.family, box = drivers_, firefoxStart = hooks_.firefoxStart, pid = *pinnedPID_,
                    window] {
        if (family == BrowserFamily::firefox) {
            auto driver = firefoxStart(pid);
            return driver && driver->close(window).has_value();
        }
        if (family != BrowserFamily::chromium) return false;
        auto* driver = box->driver(pid);
        return driver && driver->closeWindow(window).has_value();
    };
    const bool closedIt = co_await onQueue<bool>(queued8);
    log(closedIt ? "closed the " + browser_.name + " window the start had opened"
                 : "couldn't close the " + browser_.name + " window the start had opened");
}

// Starts the browser if the breaker allows it. The limits are tested before the desktop and the
// installed app are looked up, and a launch is counted only after these tests, so a call that came
// too soon or found no app doesn't use one up.
void BrowserGuard::launchUserCopy(bool activate) {
    if (fixedPID_) {
        trip("The test browser is gone; Tarnhollow doesn't relaunch it.", EngineProblem::browserSafetyStop());
        return;
    }
    // The count isn't lowered here, so with a maxCount of 3 the fourth call trips the guard
    // however much time has passed. This precedes the interval test, which would otherwise just
    // return.
    if (launchBreaker_.count >= launchBreaker_.maxCount) {
        trip(fmt::format("{} had to be relaunched {} times, so Tarnhollow stopped relaunching it.", browser_.name,
                         launchBreaker_.maxCount),
             EngineProblem::browserSafetyStop());
        return;
    }
    const EngineMoment at = now();
    // distantPast marks that there was no launch yet; testing it first keeps that marker out of
    // the subtraction. A call within the interval returns quietly, and a later one can try again.
    if (launchBreaker_.last != distantPast && at - launchBreaker_.last < secondsToNanos(launchBreaker_.minInterval)) {
        return;
    }
    if (!hooks_.desktop) return;
    const auto installed = hooks_.desktop->installedApp(browser_.bundleID);
    if (!installed) return;
    launchBreaker_.count += 1;
    launchBreaker_.last = at;
    reopens_ += 1;
    log(fmt::format("launching {} ({}/{})", browser_.name, launchBreaker_.count, launchBreaker_.maxCount));
    // Opening would only bring forward a running automation copy (one a
    // test or a tool drives): ask for a copy of the user's own then.
    (void)hooks_.desktop->openApplication(
        installed->bundlePath,
        platform::desktop::OpenOptions{.activates = activate, .createsNewInstance = !copies().automation.empty()});
}

// ---- The live factory ----------------------------------------------------------------------------

BrowserGuardFactory liveBrowserGuards(std::shared_ptr<platform::desktop::Desktop> desktop) {
    // The lambda holds its own share of the desktop, so the factory stays usable after this
    // function returns. Guards made by it share that desktop and get the defaults for the other
    // hooks.
    return [desktop](const BrowserApp& browser, bool dryRun,
                     std::optional<Pid> fixedPID) -> std::shared_ptr<BrowserGuardPort> {
        return BrowserGuard::make(browser, dryRun, fixedPID, GuardHooks{.desktop = desktop});
    };
}

}  // namespace tarnhollow::engine
