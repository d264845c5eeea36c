#pragma once
// What the Firefox guard remembers from pass to pass (FirefoxSession) and
// what one pass of its planner decides (FirefoxSessionPlan, one FirefoxPlan
// per locked window). The Firefox lock never closes a tab or a window: tabs
// outside it are switched away from, windows outside it minimized, and a
// locked tab that wandered off is sent back by typing its address.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Browsers/ChromePlan.h"
#include "TarnhollowEngine/Browsers/TabLockState.h"

namespace tarnhollow::engine {

struct FirefoxSession {
    std::vector<TabLockState> locks;
    std::vector<WholeWindow> whole;
    std::set<std::string> startMinimized;  // left minimized when windows are given back
    std::set<std::string> seen;            // every window of the previous pass
    std::optional<std::string> lastFront;  // the previous pass's front window
    std::set<std::string> resting;         // not minimized this pass
    bool operator==(const FirefoxSession&) const = default;
};

struct FirefoxPlan {
    std::vector<FirefoxAction> actions;  // empty as planned: the pass's list holds them
    LockVerdict verdict;
    std::string window;
    std::string tab;
    std::vector<std::string> minimized;
    std::optional<Rect> frame;
    std::optional<std::string> bounced;
    std::map<std::string, std::string> titles;
    std::optional<LockedTab> landed;  // the current locked tab when its landing changed
    bool operator==(const FirefoxPlan&) const = default;
};

struct FirefoxSessionPlan {
    std::vector<FirefoxAction> actions;
    std::vector<FirefoxPlan> locks;
    std::map<std::string, SeenWindow> whole;
    std::vector<std::string> wholeGone;
    std::vector<std::string> minimized;
    std::optional<PlanOpening> opening;
    std::optional<OpenedWindow> opened;
    std::vector<std::string> adoptedWindows;
    std::optional<std::string> front;
    std::set<std::string> seen;
    bool operator==(const FirefoxSessionPlan&) const = default;
};

}  // namespace tarnhollow::engine
