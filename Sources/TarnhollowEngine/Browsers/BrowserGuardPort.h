#pragma once
// What the session engine and the recovery upkeep use of a browser guard: one
// supervisor per supervised browser process, used on the main thread, doing
// its browser input and output on its own serial queue. The real guard
// implements BrowserGuardPort; the engine creates guards through a
// BrowserGuardFactory and never shares one between engines.
//
// Also here, because both sides of that line speak them: the session windows
// a guard reports, its health, and its entry in the recovery record.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {

// A moment of the engine clock: a reading of the uptime clock (which stops
// while the machine sleeps), in nanoseconds.
using EngineMoment = platform::dispatch::Nanos;

// One session window of a browser as its guard reports it.
struct SessionWindow {
    struct State {
        enum class Kind { at, unknown, gone };
        Kind kind = Kind::gone;
        Rect frame;  // for `at`: the frame as the browser reports it

        static State at(Rect frame) { return {Kind::at, frame}; }
        static State unknown() { return {Kind::unknown, {}}; }
        static State gone() { return {Kind::gone, {}}; }
        bool operator==(const State&) const = default;
    };

    State state;
    std::string key;  // the browser's own window id; empty for a lone `gone`
    // Safari only: the id read as a window-server number, and its other windows.
    std::optional<WindowNumber> number;
    std::optional<std::set<WindowNumber>> others;
    bool operator==(const SessionWindow&) const = default;
};

// A guard's health: transient problems while checks fail, a sticky one for
// the rest of the session, and loop rests.
struct BrowserHealth {
    struct Rest {
        EngineProblem problem;
        EngineMoment until = 0;
        bool operator==(const Rest&) const = default;
    };

    std::int64_t failures = 0;
    std::optional<EngineProblem> transient;
    std::optional<EngineProblem> sticky;
    std::optional<std::string> stickyReason;
    std::optional<Rest> resting;
    std::int64_t rests = 0;

    // How long a loop rest lasts, and how many failures in a row make a problem.
    static constexpr double restSeconds = 20;
    static constexpr std::int64_t failuresToProblem = 3;

    // No transient problem, no sticky problem, no rest in progress.
    bool healthy() const { return !transient && !sticky && !resting; }

    // The rules that change it (Safety.cpp); each answers a line to log, if any.
    // A failed browser check: refused access (`denied`, or without it an error
    // text holding the refused-automation code) is a problem at once, anything
    // else from the third failure in a row.
    std::optional<std::string> failure(const std::string& error, const std::string& appName,
                                       std::optional<bool> denied = std::nullopt);
    // Ends a rest whose time is up.
    std::optional<std::string> wake(EngineMoment now);
    // Starts a loop rest; the third of a session trips instead.
    std::optional<std::string> rest(const std::string& reason, EngineProblem problem, EngineMoment now);
    // Stops the guard for the rest of the session; the first trip stands.
    std::optional<std::string> trip(const std::string& reason, EngineProblem problem);
    // What the status reports: sticky, else resting, else transient.
    std::optional<EngineProblem> reported() const;
    bool operator==(const BrowserHealth&) const = default;
};

// A browser's entry in the recovery record (the record nests it as
// RecoveryRecord::Browser).
struct RecoveryBrowser {
    std::string bundleID;
    Pid pid = 0;
    bool chromium = false;
    std::vector<std::string> restore;                       // Chromium family: windows to bring back
    std::optional<std::vector<std::string>> keepMinimized;  // Safari: windows to leave minimized
    std::optional<bool> firefox;                            // true for Firefox, absent otherwise
    bool operator==(const RecoveryBrowser&) const = default;
};

// One locked window as the guard holds it: its pages and the one in front.
struct GuardTabWindow {
    std::vector<SessionTabWindow::Page> pages;
    std::int64_t front = 0;
    bool operator==(const GuardTabWindow&) const = default;
};

// A page the guard sent back, by lock index.
struct BouncedPage {
    std::size_t lockIndex = 0;
    std::string url;
    bool operator==(const BouncedPage&) const = default;
};

// A page to bring to the front at the next pass.
struct PendingShow {
    std::size_t lockIndex = 0;
    std::size_t pageIndex = 0;
    bool operator==(const PendingShow&) const = default;
};

class BrowserGuardPort {
public:
    template <class T>
    using Task = platform::dispatch::Task<T>;

    virtual ~BrowserGuardPort() = default;

    // The guard's browser row, fixed for its life.
    virtual const BrowserApp& browser() const = 0;
    // The browser process supervised; absent while there is none.
    virtual std::optional<Pid> pinnedPID() const = 0;

    // Readies the guard to hold the locked windows and tabs of one browser
    // process; a complete user message when it cannot.
    virtual Task<std::optional<std::string>> prepare(std::vector<BrowserLock> locks) = 0;
    // Readies the guard to hold a front window opened on the start pages.
    virtual Task<std::optional<std::string>> prepareFront(std::vector<StartPage> pages) = 0;
    // Stops the guard and undoes its preparation; never fails.
    virtual Task<void> abandon() = 0;

    // Main thread, at the start of every pass: keeps or finds the pinned process.
    virtual void refreshPin(bool rescan) = 0;
    // Main thread, never waits: starts one pass on the guard's queue when due.
    virtual void tick() = 0;
    virtual EngineMoment lastRun() const = 0;
    // Setting the distant past lets the next tick() run at once.
    virtual void setLastRun(EngineMoment moment) = 0;

    virtual const BrowserHealth& health() const = 0;
    bool healthy() const { return health().healthy(); }

    // Opens the user's copy of the browser (rate-limited), without waiting.
    virtual void launchUserCopy(bool activate) = 0;
    // Whether a Safari window the guard opens may come to the front.
    virtual void setMayActivate(bool mayActivate) = 0;
    // Asks the pinned process to come forward, without waiting.
    virtual void activatePinned() = 0;

    // Never empty: before the guard's first pass one entry in state `unknown`
    // with an empty key; with no session window one `gone` entry.
    virtual std::vector<SessionWindow> sessionWindows() const = 0;
    // One entry per locked window, in lock order.
    virtual std::vector<GuardTabWindow> tabWindows() const = 0;
    // The pages sent back since the last call; the list is emptied.
    virtual std::vector<BouncedPage> takeBounced() = 0;
    virtual void setPendingShow(std::optional<PendingShow> show) = 0;
    virtual std::int64_t pagesSentBack() const = 0;
    virtual std::int64_t reopens() const = 0;

    virtual bool paused() const = 0;
    virtual void setPaused(bool paused) = 0;
    virtual bool inFlight() const = 0;
    // Returns when no pass is in flight.
    virtual Task<void> idle() = 0;
    // Un-minimizes what the guard minimized; false only when that failed and
    // the browser still runs.
    virtual Task<bool> restoreMinimized() = 0;
    // Pauses, waits for the pass in flight, restores; answers the restore.
    virtual Task<bool> stop() = 0;
    // Takes what is open now as the user's own (after a break).
    virtual Task<bool> refreshBaseline(Pid pid) = 0;
    // The guard's entry for the recovery record; absent with no pinned
    // process, in a dry run, or paused with no restore pending.
    virtual std::optional<RecoveryBrowser> recoveryInfo() const = 0;
};

// Creates the supervisor of one browser: its row, the session's dry-run flag
// and the configuration's fixed browser process. Does no browser work yet.
using BrowserGuardFactory = std::function<std::shared_ptr<BrowserGuardPort>(const BrowserApp& browser, bool dryRun,
                                                                            std::optional<Pid> fixedPID)>;

}  // namespace tarnhollow::engine
