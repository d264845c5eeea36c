#include "TarnhollowEngine/Browsers/FirefoxEnforcement.h"

#include <unordered_map>
#include <unordered_set>

namespace tarnhollow::engine::firefox_enforcement {

namespace {

using Window = FirefoxSnapshot::Window;
using F = FirefoxAction;

// Where one lock's tabs are in this read.
struct Home {
    enum class Kind { busy, at, missing };
    Kind kind = Kind::missing;
    const Window* window = nullptr;  // busy: the dialog window; at: the home; missing: the lock's own, if there
    std::vector<LockedTab> here;     // at: the lock's tabs in the home, front first when there
};

bool hasTab(const Window& window, const std::string& tabID) {
    for (const auto& tab : window.tabs) {
        if (tab.id == tabID) return true;
    }
    return false;
}

Home homeOf(const TabLockState& lock, const FirefoxSnapshot& snapshot,
            const std::unordered_map<std::string, const Window*>& byID) {
    const auto own = byID.find(lock.window);
    const Window* ownWindow = own == byID.end() ? nullptr : own->second;
    if (ownWindow && ownWindow->dialog) return {Home::Kind::busy, ownWindow, {}};

    std::vector<std::pair<LockedTab, const Window*>> pairs;
    for (auto& tab : lock.locked()) {
        for (const auto& window : snapshot.windows) {
            if (hasTab(window, tab.id)) {
                pairs.emplace_back(std::move(tab), &window);
                break;
            }
        }
    }
    if (pairs.empty()) return {Home::Kind::missing, ownWindow, {}};

    // The lock stays in its own window while any of its tabs is there, else
    // it follows its tabs.
    const Window* home = pairs.front().second;
    for (const auto& [tab, window] : pairs) {
        if (window->id == lock.window) {
            home = window;
            break;
        }
    }
    Home result{Home::Kind::at, home, {}};
    for (auto& [tab, window] : pairs) {
        if (window == home) result.here.push_back(std::move(tab));
    }
    return result;
}

using ByID = std::unordered_map<std::string, const Window*>;

ByID windowsByID(const FirefoxSnapshot& snapshot) {
    ByID byID;
    for (const auto& window : snapshot.windows) byID.try_emplace(window.id, &window);
    return byID;
}

// The titles the window shows for the lock's tabs in it.
void noteTitles(const Window& w, const std::vector<LockedTab>& here, FirefoxPlan& plan) {
    for (const auto& tab : w.tabs) {
        if (tab.title.empty()) continue;
        for (const auto& mine : here) {
            if (mine.id == tab.id) plan.titles[tab.id] = tab.title;
        }
    }
}

// The window's current tab, a locked one, is held to its scope once it has
// landed: sent back when it shows a page outside.
std::vector<FirefoxAction> holdCurrentTab(const Window& w, const LockedTab& t, FirefoxPlan& plan, LockMoment now) {
    const LockedTab updated = t.landed(w.url, now);
    if (updated != t) plan.landed = updated;
    plan.tab = t.id;
    if (updated.landing.pending || w.url.empty()) return {};
    const auto also = updated.landing.also();
    if (TabLockState::inScope(w.url, updated.prefix, also)) return {};
    plan.verdict = LockVerdict::reset(w.url);
    plan.bounced = w.url;
    return {{F::SendBack{w.id, t.id, updated.prefix, also, updated.fallback}}};
}

// Another tab is current: tolerated while it shows a page of a locked tab's
// scope, else the lock's front tab (or its first) is selected again.
std::vector<FirefoxAction> switchBack(const Window& w, const TabLockState& lock, const std::vector<LockedTab>& here,
                                      FirefoxPlan& plan) {
    const LockedTab* front = nullptr;
    for (const auto& t : here) {
        if (t.id == lock.front) front = &t;
    }
    for (const auto& t : here) {
        if (TabLockState::inScope(w.url, t.prefix, t.landing.also())) {
            plan.tab = front ? lock.front : t.id;
            return {};
        }
    }
    const LockedTab& target = front ? *front : here.front();
    plan.tab = target.id;
    plan.verdict = LockVerdict::switchedBack();
    if (!w.url.empty()) plan.bounced = w.url;
    return {{F::Select{w.id, target.id}}};
}

// Holds the enforced lock of window `w` to its tabs and addresses.
std::vector<FirefoxAction> lockWindow(const Window& w, const TabLockState& lock, const std::vector<LockedTab>& here,
                                      FirefoxPlan& plan, LockMoment now) {
    noteTitles(w, here, plan);
    if (w.selected) {
        for (const auto& t : here) {
            if (t.id == *w.selected) return holdCurrentTab(w, t, plan, now);
        }
    }
    return switchBack(w, lock, here, plan);
}

// The windows kept whole that are there, in the session's order, each once.
struct PresentWhole {
    std::vector<const Window*> windows;
    std::unordered_set<std::string> ids;
};

// Also notes in the plan where each is and which are gone.
PresentWhole presentWhole(const FirefoxSession& session, const ByID& byID, FirefoxSessionPlan& result) {
    PresentWhole present;
    for (const auto& whole : session.whole) {
        const auto found = byID.find(whole.id);
        if (found == byID.end()) {
            result.wholeGone.push_back(whole.id);
            continue;
        }
        result.whole[whole.id] = SeenWindow{found->second->frame, found->second->url};
        if (present.ids.insert(whole.id).second) present.windows.push_back(found->second);
    }
    return present;
}

// At most one lost lock is opened again per pass, and only when allowed;
// a lost whole window only when there are no locks at all. The lock to open
// again, if any.
std::optional<std::size_t> chooseOpening(const std::vector<Home>& homes, const FirefoxSession& session,
                                         const PresentWhole& present, bool allowNew, FirefoxSessionPlan& result) {
    std::optional<std::size_t> reopen;
    bool anyMissing = false;
    for (std::size_t i = 0; i < homes.size(); ++i) {
        if (homes[i].kind == Home::Kind::missing) {
            anyMissing = true;
            if (allowNew) {
                reopen = i;
                result.opening = PlanOpening::lock(i);
            }
            break;
        }
    }
    if (!anyMissing && session.locks.empty() && present.ids.empty() && allowNew) {
        result.opening = PlanOpening::wholeWindow();
    }
    return reopen;
}

// The front window (the first not minimized) and every window seen.
void noteWindows(const FirefoxSnapshot& snapshot, FirefoxSessionPlan& result) {
    for (const auto& window : snapshot.windows) {
        if (!window.minimized) {
            result.front = window.id;
            break;
        }
    }
    for (const auto& window : snapshot.windows) result.seen.insert(window.id);
}

// Windows new since the previous pass while a whole window was in front
// are pop-ups of it. The first pass has nothing to compare with.
void adoptPopUps(const FirefoxSnapshot& snapshot, const FirefoxSession& session,
                 std::unordered_set<std::string>& claimed, FirefoxSessionPlan& result) {
    bool wholeWasInFront = false;
    for (const auto& whole : session.whole) wholeWasInFront = wholeWasInFront || session.lastFront == whole.id;
    if (!wholeWasInFront || snapshot.windows.empty() || session.seen.empty()) return;
    for (const auto& window : snapshot.windows) {
        if (session.seen.contains(window.id) || claimed.contains(window.id)) continue;
        result.adoptedWindows.push_back(window.id);
        result.whole[window.id] = SeenWindow{window.frame, window.url};
        claimed.insert(window.id);
    }
}

// The windows the locks hold: their homes, and the own window of the lock
// opened again.
void claimHomes(const std::vector<Home>& homes, std::optional<std::size_t> reopen,
                std::unordered_set<std::string>& claimed) {
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const Home& home = homes[i];
        if (home.kind != Home::Kind::missing || reopen == i) {
            if (home.window) claimed.insert(home.window->id);
        }
    }
}

// The own windows of lost locks (not opened again) that nothing claims.
std::vector<std::string> strays(const std::vector<Home>& homes, std::optional<std::size_t> reopen,
                                const std::unordered_set<std::string>& claimed) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const Home& home = homes[i];
        if (home.kind == Home::Kind::missing && home.window && reopen != i && !claimed.contains(home.window->id)) {
            found.push_back(home.window->id);
        }
    }
    return found;
}

// Minimizes the windows nothing claims, pop-ups and resting ones aside; a
// lost lock's own window, held for nothing, goes down even when it is a
// pop-up or resting.
void minimizeUnclaimed(const FirefoxSnapshot& snapshot, const FirefoxSession& session, const ByID& byID,
                       const std::unordered_set<std::string>& claimed, const std::vector<std::string>& strays,
                       FirefoxSessionPlan& result) {
    auto isStray = [&](const std::string& id) { return std::find(strays.begin(), strays.end(), id) != strays.end(); };
    auto minimize = [&](const std::string& id) {
        result.actions.push_back(FirefoxAction::minimize(id));
        result.minimized.push_back(id);
    };
    for (const auto& window : snapshot.windows) {
        if (claimed.contains(window.id) || isStray(window.id) || window.minimized || window.popup ||
            session.resting.contains(window.id)) {
            continue;
        }
        minimize(window.id);
    }
    for (const auto& id : strays) {
        if (const auto found = byID.find(id); found != byID.end() && !found->second->minimized) minimize(id);
    }
}

// Of several locks homed in one window, the one whose tab is current: its
// index by window.
std::unordered_map<std::string, std::size_t> actingLocks(const std::vector<Home>& homes) {
    std::unordered_map<std::string, std::size_t> acting;
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const Home& home = homes[i];
        if (home.kind != Home::Kind::at || !home.window->selected) continue;
        for (const auto& tab : home.here) {
            if (tab.id == *home.window->selected) acting[home.window->id] = i;
        }
    }
    return acting;
}

// A lock homed in a window: held to its tabs there when it acts for the
// window; the window brought back from the Dock by the first lock homed in
// it.
FirefoxPlan lockAtHome(const Home& home, const TabLockState& lock, bool first, bool acts, LockMoment now,
                       std::vector<FirefoxAction>& actions) {
    const Window& w = *home.window;
    FirefoxPlan lockPlan;
    lockPlan.verdict = LockVerdict::ok(w.url);
    lockPlan.window = w.id;
    lockPlan.tab = home.here.front().id;
    lockPlan.frame = w.frame;
    if (w.minimized && first) actions.push_back(FirefoxAction::unminimize(w.id));
    if (acts) {
        for (auto& action : lockWindow(w, lock, home.here, lockPlan, now)) actions.push_back(std::move(action));
    }
    return lockPlan;
}

// A lock whose window shows a dialog: left alone, but for coming back from
// the Dock.
FirefoxPlan lockBusy(const Home& home, const TabLockState& lock, std::unordered_set<std::string>& handled,
                     std::vector<FirefoxAction>& actions) {
    const Window& w = *home.window;
    FirefoxPlan lockPlan;
    lockPlan.verdict = LockVerdict::ok("");
    lockPlan.window = w.id;
    lockPlan.tab = lock.front;
    lockPlan.frame = w.frame;
    if (w.minimized && handled.insert(w.id).second) actions.push_back(FirefoxAction::unminimize(w.id));
    return lockPlan;
}

FirefoxPlan lockLost(const TabLockState& lock, bool reopening) {
    FirefoxPlan lockPlan;
    lockPlan.verdict = reopening ? LockVerdict::opened() : LockVerdict::missing();
    lockPlan.window = lock.window;
    lockPlan.tab = lock.front;
    return lockPlan;
}

// The plan of each lock, in the session's order, and the actions of those
// that act. Of several locks homed in one window, the one whose tab is
// current acts, else the first; none in a window kept whole. `handled`
// holds the windows brought back from the Dock (or left there) so far.
void planLocks(const FirefoxSession& session, const std::vector<Home>& homes, std::optional<std::size_t> reopen,
               const PresentWhole& present, LockMoment now, std::unordered_set<std::string>& handled,
               FirefoxSessionPlan& result) {
    const auto acting = actingLocks(homes);
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const Home& home = homes[i];
        const TabLockState& lock = session.locks[i];
        switch (home.kind) {
            case Home::Kind::at: {
                const std::string& id = home.window->id;
                const bool first = handled.insert(id).second;
                const auto chosen = acting.find(id);
                const bool acts = !present.ids.contains(id) && (chosen != acting.end() ? chosen->second == i : first);
                result.locks.push_back(lockAtHome(home, lock, first, acts, now, result.actions));
                break;
            }
            case Home::Kind::busy: result.locks.push_back(lockBusy(home, lock, handled, result.actions)); break;
            case Home::Kind::missing: result.locks.push_back(lockLost(lock, reopen == i)); break;
        }
    }
}

// Brings back the whole windows still minimized that no lock brought back.
void unminimizeWhole(const PresentWhole& present, std::unordered_set<std::string>& handled,
                     FirefoxSessionPlan& result) {
    for (const Window* window : present.windows) {
        if (window->minimized && handled.insert(window->id).second) {
            result.actions.push_back(FirefoxAction::unminimize(window->id));
        }
    }
}

// What opens the chosen lost lock or whole window: a tab in the lock's own
// window when it is still there, else a window.
void openChosen(const FirefoxSession& session, const std::vector<Home>& homes, FirefoxSessionPlan& result) {
    if (!result.opening) return;
    if (result.opening->kind == PlanOpening::Kind::wholeWindow) {
        result.actions.push_back({F::OpenWindow{session.whole.empty() ? "" : session.whole.front().fallback}});
        return;
    }
    const std::size_t k = result.opening->index;
    const std::string& url = session.locks[k].fallback();
    if (const Window* own = homes[k].window) {
        if (own->minimized) result.actions.push_back(FirefoxAction::unminimize(own->id));
        result.actions.push_back({F::OpenTab{own->id, url}});
    } else {
        result.actions.push_back({F::OpenWindow{url}});
    }
}

}  // namespace

FirefoxSessionPlan plan(const FirefoxSnapshot& snapshot, const FirefoxSession& session, bool allowNew, LockMoment now) {
    FirefoxSessionPlan result;
    const ByID byID = windowsByID(snapshot);
    const PresentWhole present = presentWhole(session, byID, result);
    std::vector<Home> homes;
    homes.reserve(session.locks.size());
    for (const auto& lock : session.locks) homes.push_back(homeOf(lock, snapshot, byID));
    const std::optional<std::size_t> reopen = chooseOpening(homes, session, present, allowNew, result);
    noteWindows(snapshot, result);

    std::unordered_set<std::string> claimed = present.ids;
    adoptPopUps(snapshot, session, claimed, result);
    claimHomes(homes, reopen, claimed);
    minimizeUnclaimed(snapshot, session, byID, claimed, strays(homes, reopen, claimed), result);

    std::unordered_set<std::string> handled;
    planLocks(session, homes, reopen, present, now, handled, result);
    unminimizeWhole(present, handled, result);
    openChosen(session, homes, result);
    return result;
}

std::vector<FirefoxAction> restore(const FirefoxSnapshot& snapshot, const std::set<std::string>& keepMinimized) {
    return firefoxRestoreActions(snapshot, keepMinimized);
}

std::expected<std::vector<LockedTab>, std::string> settleLandings(TabLockState& lock, const ReadAddress& read,
                                                                  const std::function<LockMoment()>& now,
                                                                  const std::function<void(double seconds)>& sleep) {
    std::vector<LockedTab> changed;
    for (;;) {
        std::vector<std::string> pending;
        for (const auto& tab : lock.tabs) {
            if (tab.landing.pending) pending.push_back(tab.id);
        }
        if (pending.empty()) return changed;
        for (const auto& id : pending) {
            const auto address = read(id);
            if (!address) return std::unexpected(address.error());
            for (const auto& tab : lock.tabs) {
                if (tab.id != id) continue;
                const LockedTab updated = tab.landed(address->value_or(""), now());
                for (auto& tabChanged : lock.land({updated})) changed.push_back(std::move(tabChanged));
                break;
            }
        }
        sleep(0.1);
    }
}

}  // namespace tarnhollow::engine::firefox_enforcement
