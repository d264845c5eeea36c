#pragma once
// What the Chromium-family guard remembers across passes (ChromeSession) and
// what one pass of its planner decides (ChromeSessionPlan, one ChromePlan per
// locked window). Windows and tabs are named by the browser's text ids, so a
// plan is made and checked without a browser. The window list read and the
// driver's actions are in BrowserDrivers.h.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Browsers/TabLockState.h"

namespace tarnhollow::engine {

// A window the session keeps whole (every tab allowed).
struct WholeWindow {
    std::string id;
    std::string fallback;  // what a replacement opens on; reported when no tab is active
    bool operator==(const WholeWindow&) const = default;
};

// What a pass saw of a whole window.
struct SeenWindow {
    std::optional<Rect> frame;
    std::string url;
    bool operator==(const SeenWindow&) const = default;
};

using OpenedWindow = OpenedTab;

struct ChromeSession {
    std::vector<TabLockState> locks;
    std::vector<WholeWindow> whole;
    std::set<std::string> knownWindows;
    std::set<std::string> knownTabs;
    std::set<std::string> startMinimized;
    std::optional<std::string> lastFront;
    std::set<std::string> resting;  // never minimized by a pass

    ChromeSession() = default;
    // A session of one lock, taking the lock's baseline.
    explicit ChromeSession(TabLockState lock);

    // Takes what the snapshot shows as the user's own.
    void adoptBaseline(const ChromeSnapshot& snapshot);
    // The user's window: there at the baseline, or holding a baseline tab or a locked tab.
    bool isKnown(const ChromeSnapshot::Window& window) const;
    // Each lock's window (when not let go) and each whole window.
    std::set<std::string> sessionWindows() const;

    bool operator==(const ChromeSession&) const = default;
};

// Sets a lock's baseline from a snapshot, as ChromeSession::adoptBaseline does.
void adoptBaseline(TabLockState& lock, const ChromeSnapshot& snapshot);

struct ChromePlan {
    std::vector<ChromeAction> actions;
    LockVerdict verdict;
    std::string window;
    std::string tab;
    std::vector<std::string> minimized;
    std::optional<Rect> frame;
    std::int64_t windowsClosed = 0;
    std::int64_t tabsClosed = 0;
    std::map<std::string, std::string> othersInScope;
    std::vector<std::string> sentBack;
    std::vector<std::string> resetTabs;
    std::map<std::string, std::string> resetFrom;
    std::vector<LockedTab> landings;
    std::map<std::string, LockMoment> blankTabs;
    std::optional<std::string> bounced;
    std::map<std::string, std::string> titles;
    bool operator==(const ChromePlan&) const = default;
};

// A replacement window a pass opens: for the lock at an index, or a whole window.
struct PlanOpening {
    enum class Kind { lock, wholeWindow };
    Kind kind = Kind::lock;
    std::size_t index = 0;

    static PlanOpening lock(std::size_t index) { return {Kind::lock, index}; }
    static PlanOpening wholeWindow() { return {Kind::wholeWindow, 0}; }
    bool operator==(const PlanOpening&) const = default;
};

struct ChromeSessionPlan {
    std::vector<ChromeAction> actions;
    std::vector<ChromePlan> locks;
    std::map<std::string, SeenWindow> whole;
    std::vector<std::string> wholeGone;
    std::set<std::string> adoptedTabs;
    std::vector<std::string> adoptedWindows;
    std::optional<std::string> front;
    std::vector<std::string> minimized;
    std::int64_t windowsClosed = 0;
    std::int64_t tabsClosed = 0;
    std::optional<PlanOpening> opening;
    std::optional<OpenedWindow> opened;
    bool operator==(const ChromeSessionPlan&) const = default;
};

// Stops the locks whose window was missing in this plan from claiming it.
void letGoWindows(ChromeSession& session, const ChromeSessionPlan& plan);

}  // namespace tarnhollow::engine
