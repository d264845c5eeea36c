/*
 * Replaces the baseline of a session or a lock, meaning the windows, tabs and minimized windows
 * that count as the user's own, and tests later windows against it. A session also claims windows
 * for its locks, and letGoWindows ends such a claim once a plan finds the window missing.
 */
#include "TarnhollowEngine/Browsers/ChromePlan.h"

namespace tarnhollow::engine {

namespace {

template <class Target>
void takeBaseline(Target& target, const ChromeSnapshot& snapshot) {
    target.knownWindows.clear();
    target.knownTabs.clear();
    target.startMinimized.clear();
    for (const auto& window : snapshot.windows) {
        target.knownWindows.insert(window.id);
        for (const auto& tab : window.tabs) target.knownTabs.insert(tab.id);
        if (window.minimized) target.startMinimized.insert(window.id);
    }
}

}  // namespace

ChromeSession::ChromeSession(TabLockState lock)
    : knownWindows(lock.knownWindows), knownTabs(lock.knownTabs), startMinimized(lock.startMinimized) {
    // The initializers above have already copied the three sets, so moving the lock away here
    // loses nothing.
    locks.push_back(std::move(lock));
}

void ChromeSession::adoptBaseline(const ChromeSnapshot& snapshot) { takeBaseline(*this, snapshot); }

void adoptBaseline(TabLockState& lock, const ChromeSnapshot& snapshot) { takeBaseline(lock, snapshot); }

bool ChromeSession::isKnown(const ChromeSnapshot::Window& window) const {
    if (knownWindows.contains(window.id)) return true;
    // A window with a new id is still known when a baseline or locked tab sits in it.
    for (const auto& tab : window.tabs) {
        if (knownTabs.contains(tab.id)) return true;
        for (const auto& lock : locks) {
            for (const auto& locked : lock.tabs) {
                if (locked.id == tab.id) return true;
            }
        }
    }
    return false;
}

std::set<std::string> ChromeSession::sessionWindows() const {
    std::set<std::string> result;
    for (const auto& lock : locks) {
        if (!lock.window.empty()) result.insert(lock.window);
    }
    for (const auto& window : whole) result.insert(window.id);
    return result;
}

void letGoWindows(ChromeSession& session, const ChromeSessionPlan& plan) {
    // Plans and locks pair up by index, and the shorter list ends the loop. An empty window id
    // makes sessionWindows skip the lock.
    for (std::size_t i = 0; i < plan.locks.size() && i < session.locks.size(); ++i) {
        if (plan.locks[i].verdict.kind == LockVerdict::Kind::missing) session.locks[i].window.clear();
    }
}

}  // namespace tarnhollow::engine
