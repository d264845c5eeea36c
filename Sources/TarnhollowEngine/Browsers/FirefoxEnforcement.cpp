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

// Holds the enforced lock of window `w` to its tabs and addresses.
std::vector<FirefoxAction> lockWindow(const Window& w, const TabLockState& lock, const std::vector<LockedTab>& here,
                                      FirefoxPlan& plan, LockMoment now) {
    for (const auto& tab : w.tabs) {
        if (tab.title.empty()) continue;
        for (const auto& mine : here) {
            if (mine.id == tab.id) plan.titles[tab.id] = tab.title;
        }
    }

    if (w.selected) {
        for (const auto& t : here) {
            if (t.id != *w.selected) continue;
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
    }

    const LockedTab* front = nullptr;
    for (const auto& t : here) {
        if (t.id == lock.front) front = &t;
    }
    // A tab showing a page of a locked tab's scope is tolerated.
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

}  // namespace

FirefoxSessionPlan plan(const FirefoxSnapshot& snapshot, const FirefoxSession& session, bool allowNew, LockMoment now) {
    FirefoxSessionPlan result;

    std::unordered_map<std::string, const Window*> byID;
    for (const auto& window : snapshot.windows) byID.try_emplace(window.id, &window);

    std::vector<const Window*> presentWhole;
    std::unordered_set<std::string> presentSet;
    for (const auto& whole : session.whole) {
        const auto found = byID.find(whole.id);
        if (found == byID.end()) {
            result.wholeGone.push_back(whole.id);
            continue;
        }
        result.whole[whole.id] = SeenWindow{found->second->frame, found->second->url};
        if (presentSet.insert(whole.id).second) presentWhole.push_back(found->second);
    }
    std::unordered_set<std::string> claimed = presentSet;

    std::vector<Home> homes;
    homes.reserve(session.locks.size());
    for (const auto& lock : session.locks) homes.push_back(homeOf(lock, snapshot, byID));

    // At most one lost lock is opened again per pass, and only when allowed;
    // a lost whole window only when there are no locks at all.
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
    if (!anyMissing && session.locks.empty() && presentSet.empty() && allowNew) {
        result.opening = PlanOpening::wholeWindow();
    }

    for (const auto& window : snapshot.windows) {
        if (!window.minimized) {
            result.front = window.id;
            break;
        }
    }
    for (const auto& window : snapshot.windows) result.seen.insert(window.id);

    // Windows new since the previous pass while a whole window was in front
    // are pop-ups of it. The first pass has nothing to compare with.
    bool wholeWasInFront = false;
    for (const auto& whole : session.whole) wholeWasInFront = wholeWasInFront || session.lastFront == whole.id;
    if (wholeWasInFront && !snapshot.windows.empty() && !session.seen.empty()) {
        for (const auto& window : snapshot.windows) {
            if (session.seen.contains(window.id) || claimed.contains(window.id)) continue;
            result.adoptedWindows.push_back(window.id);
            result.whole[window.id] = SeenWindow{window.frame, window.url};
            claimed.insert(window.id);
        }
    }

    for (std::size_t i = 0; i < homes.size(); ++i) {
        const Home& home = homes[i];
        if (home.kind != Home::Kind::missing || reopen == i) {
            if (home.window) claimed.insert(home.window->id);
        }
    }
    std::vector<std::string> strays;
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const Home& home = homes[i];
        if (home.kind == Home::Kind::missing && home.window && reopen != i && !claimed.contains(home.window->id)) {
            strays.push_back(home.window->id);
        }
    }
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
    // A lost lock's own window, held for nothing, goes down even when it is a
    // pop-up or resting.
    for (const auto& id : strays) {
        if (const auto found = byID.find(id); found != byID.end() && !found->second->minimized) minimize(id);
    }

    // Of several locks homed in one window, the one whose tab is current acts.
    std::unordered_map<std::string, std::size_t> frontLock;
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const Home& home = homes[i];
        if (home.kind != Home::Kind::at || !home.window->selected) continue;
        for (const auto& tab : home.here) {
            if (tab.id == *home.window->selected) frontLock[home.window->id] = i;
        }
    }

    std::unordered_set<std::string> handled;
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const Home& home = homes[i];
        const TabLockState& lock = session.locks[i];
        FirefoxPlan lockPlan;
        switch (home.kind) {
            case Home::Kind::at: {
                const Window& w = *home.window;
                lockPlan.verdict = LockVerdict::ok(w.url);
                lockPlan.window = w.id;
                lockPlan.tab = home.here.front().id;
                lockPlan.frame = w.frame;
                const bool first = handled.insert(w.id).second;
                if (w.minimized && first) result.actions.push_back(FirefoxAction::unminimize(w.id));
                const auto chosen = frontLock.find(w.id);
                const bool enforced =
                    !presentSet.contains(w.id) && (chosen != frontLock.end() ? chosen->second == i : first);
                if (enforced) {
                    for (auto& action : lockWindow(w, lock, home.here, lockPlan, now)) {
                        result.actions.push_back(std::move(action));
                    }
                }
                break;
            }
            case Home::Kind::busy: {
                const Window& w = *home.window;
                lockPlan.verdict = LockVerdict::ok("");
                lockPlan.window = w.id;
                lockPlan.tab = lock.front;
                lockPlan.frame = w.frame;
                if (w.minimized && handled.insert(w.id).second) {
                    result.actions.push_back(FirefoxAction::unminimize(w.id));
                }
                break;
            }
            case Home::Kind::missing:
                lockPlan.verdict = reopen == i ? LockVerdict::opened() : LockVerdict::missing();
                lockPlan.window = lock.window;
                lockPlan.tab = lock.front;
                break;
        }
        result.locks.push_back(std::move(lockPlan));
    }

    for (const Window* window : presentWhole) {
        if (window->minimized && handled.insert(window->id).second) {
            result.actions.push_back(FirefoxAction::unminimize(window->id));
        }
    }

    if (result.opening && result.opening->kind == PlanOpening::Kind::wholeWindow) {
        result.actions.push_back({F::OpenWindow{session.whole.empty() ? "" : session.whole.front().fallback}});
    } else if (result.opening) {
        const std::size_t k = result.opening->index;
        const std::string& url = session.locks[k].fallback();
        if (const Window* own = homes[k].window) {
            if (own->minimized) result.actions.push_back(FirefoxAction::unminimize(own->id));
            result.actions.push_back({F::OpenTab{own->id, url}});
        } else {
            result.actions.push_back({F::OpenWindow{url}});
        }
    }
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
