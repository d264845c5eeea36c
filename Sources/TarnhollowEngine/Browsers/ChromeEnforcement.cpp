#include "TarnhollowEngine/Browsers/ChromeEnforcement.h"

#include <unordered_map>
#include <unordered_set>

#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine::chrome_enforcement {

namespace {

using Window = ChromeSnapshot::Window;
using Tab = ChromeSnapshot::Tab;
using A = ChromeAction;
using Addresses = std::unordered_map<std::string, std::string>;  // by locked tab

struct Located {
    LockedTab tab;
    const Window* window = nullptr;
};

bool isBlank(std::string_view url) { return url.empty() || text::asciiLowercased(url) == "about:blank"; }

bool holds(const std::vector<LockedTab>& tabs, const std::string& id) {
    for (const auto& tab : tabs) {
        if (tab.id == id) return true;
    }
    return false;
}

// The lock's tab in front: a locked tab the user switched to, else the
// lock's front tab when it is here, else its first one here.
const LockedTab* frontTab(const std::optional<Tab>& active, const TabLockState& lock,
                          const std::vector<LockedTab>& present) {
    if (active) {
        for (const auto& tab : present) {
            if (tab.id == active->id) return &tab;
        }
    }
    for (const auto& tab : present) {
        if (tab.id == lock.front) return &tab;
    }
    return &present.front();
}

// A page of a locked tab's scope opened in a new tab: moved into that tab.
struct TabMove {
    const LockedTab* into = nullptr;
    std::string url;
};

// Tabs opened during the session: closed, a blank one after its grace. The
// first that shows a page inside a locked tab's scope (the front one's
// first) is also moved into that tab.
std::optional<TabMove> closeNewTabs(const Window& w, const TabLockState& lock, const ChromeSession& session,
                                    const std::vector<LockedTab>& present,
                                    const std::unordered_set<std::string>& otherLocks, const LockedTab& front,
                                    LockMoment now, ChromePlan& plan) {
    std::optional<TabMove> move;
    for (const auto& t : w.tabs) {
        if (session.knownTabs.contains(t.id) || holds(present, t.id) || otherLocks.contains(t.id)) continue;
        if (!move) {
            auto test = [&](const LockedTab& candidate) {
                if (!move && TabLockState::inScope(t.url, candidate.prefix, candidate.landing.also())) {
                    move = TabMove{&candidate, t.url};
                }
            };
            test(front);
            for (const auto& tab : present) test(tab);
        }
        bool close = true;
        if (isBlank(t.url)) {
            const auto seen = lock.blankSince.find(t.id);
            const LockMoment since = seen == lock.blankSince.end() ? now : seen->second;
            plan.blankTabs[t.id] = since;
            close = now - since >= platform::dispatch::secondsToNanos(blankGraceSeconds);
        }
        if (close) {
            plan.actions.push_back({A::CloseTab{w.id, t.id}});
            plan.tabsClosed += 1;
        }
    }
    return move;
}

// The address each of the lock's tabs here shows ("" for none).
Addresses currentAddresses(const Window& w, const std::vector<LockedTab>& present) {
    Addresses current;
    for (const auto& tab : present) current[tab.id] = "";
    for (const auto& t : w.tabs) {
        if (auto found = current.find(t.id); found != current.end() && found->second.empty()) found->second = t.url;
    }
    return current;
}

void noteTitles(const Window& w, const std::vector<LockedTab>& present, ChromePlan& plan) {
    for (const auto& t : w.tabs) {
        if (!t.title.empty() && holds(present, t.id)) plan.titles[t.id] = t.title;
    }
}

// Each landed tab of the lock (the front first) showing a page outside its
// scope is reset; tells whether the front one was.
bool resetOutside(const Window& w, const LockedTab& front, const std::vector<LockedTab>& present, Addresses& current,
                  LockMoment now, ChromePlan& plan) {
    bool frontSentBack = false;
    auto check = [&](const LockedTab& tab, bool isFront) {
        const std::string& address = current[tab.id];
        const LockedTab updated = tab.landed(address, now);
        if (updated != tab) plan.landings.push_back(updated);
        if (updated.landing.pending) return;
        const auto also = updated.landing.also();
        if (TabLockState::inScope(address, updated.prefix, also)) {
            if (!isFront) plan.othersInScope[tab.id] = address;
            return;
        }
        plan.actions.push_back({A::ResetIfOutside{w.id, tab.id, updated.prefix, also, updated.fallback}});
        plan.resetTabs.push_back(tab.id);
        plan.resetFrom[tab.id] = address;
        if (isFront) {
            plan.verdict = LockVerdict::reset(address);
            plan.bounced = address;
            frontSentBack = true;
        } else {
            plan.sentBack.push_back(address);
        }
    };
    check(front, true);
    for (const auto& tab : present) {
        if (tab.id != front.id) check(tab, false);
    }
    return frontSentBack;
}

// Another tab in front, not another lock's: the lock's front tab is
// activated again, and a web page it showed outside every locked tab's
// scope counts as bounced.
void activateFront(const Window& w, const std::optional<Tab>& active, const LockedTab& front,
                   const std::vector<LockedTab>& present, const ChromeSession& session,
                   const std::unordered_set<std::string>& otherLocks, bool frontSentBack, ChromePlan& plan) {
    if (!active || active->id == front.id || otherLocks.contains(active->id)) return;
    plan.actions.push_back({A::ActivateTab{w.id, front.id}});
    if (!frontSentBack && session.knownTabs.contains(active->id)) plan.verdict = LockVerdict::switchedBack();
    if (text::asciiLowercased(active->url).starts_with("http")) {
        bool inside = false;
        for (const auto& tab : present) inside = inside || TabLockState::inScope(active->url, tab.prefix, {});
        if (!inside) plan.bounced = active->url;
    }
}

// The plan for one lock in its window. `first` is set for the first lock to
// claim the window this pass: only it closes extra tabs and switches tabs.
ChromePlan lockWindow(const Window& w, const TabLockState& lock, const ChromeSession& session,
                      const std::vector<LockedTab>& present, const std::unordered_set<std::string>& otherLocks,
                      bool first, LockMoment now) {
    const auto active = w.activeTab();
    const LockedTab* front = frontTab(active, lock, present);
    ChromePlan plan;
    plan.window = w.id;
    plan.frame = w.bounds;
    const auto move = first ? closeNewTabs(w, lock, session, present, otherLocks, *front, now, plan) : std::nullopt;
    Addresses current = currentAddresses(w, present);
    if (move && current[move->into->id] != move->url) {
        plan.actions.push_back({A::SetURL{w.id, move->into->id, move->url}});
        current[move->into->id] = move->url;
        front = move->into;
    }
    plan.tab = front->id;
    plan.verdict = LockVerdict::ok(current[front->id]);
    noteTitles(w, present, plan);
    const bool frontSentBack = resetOutside(w, *front, present, current, now, plan);
    if (first) activateFront(w, active, *front, present, session, otherLocks, frontSentBack, plan);
    return plan;
}

void minimizeUnlessIdle(ChromeSessionPlan& plan, const ChromeSession& session, const Window& window) {
    if (window.minimized || session.resting.contains(window.id)) return;
    plan.actions.push_back(ChromeAction::minimize(window.id));
    plan.minimized.push_back(window.id);
}

// Where each lock's tabs are, front candidate first, and the window of its
// first one (none for a lock none of whose tabs is there).
struct Locations {
    std::vector<std::vector<Located>> tabs;
    std::vector<const Window*> windows;
};

Locations locate(const ChromeSnapshot& snapshot, const ChromeSession& session) {
    auto windowOfTab = [&](const std::string& tabID) -> const Window* {
        for (const auto& window : snapshot.windows) {
            for (const auto& tab : window.tabs) {
                if (tab.id == tabID) return &window;
            }
        }
        return nullptr;
    };
    Locations where{std::vector<std::vector<Located>>(session.locks.size()),
                    std::vector<const Window*>(session.locks.size(), nullptr)};
    for (std::size_t i = 0; i < session.locks.size(); ++i) {
        for (auto& tab : session.locks[i].locked()) {
            if (const Window* window = windowOfTab(tab.id)) where.tabs[i].push_back({std::move(tab), window});
        }
        if (!where.tabs[i].empty()) where.windows[i] = where.tabs[i].front().window;
    }
    return where;
}

// The windows kept whole that are there, in the session's order, each once.
struct PresentWhole {
    std::vector<const Window*> windows;
    std::unordered_set<std::string> ids;
};

// Also notes in the plan where each is, its tabs as adopted, and which are
// gone.
PresentWhole presentWhole(const ChromeSnapshot& snapshot, const ChromeSession& session, ChromeSessionPlan& result) {
    std::unordered_map<std::string, const Window*> byID;
    for (const auto& window : snapshot.windows) byID.try_emplace(window.id, &window);
    PresentWhole present;
    for (const auto& whole : session.whole) {
        const auto found = byID.find(whole.id);
        if (found == byID.end()) {
            result.wholeGone.push_back(whole.id);
            continue;
        }
        const Window& window = *found->second;
        const auto active = window.activeTab();
        result.whole[whole.id] = SeenWindow{window.bounds, active ? active->url : whole.fallback};
        for (const auto& tab : window.tabs) result.adoptedTabs.insert(tab.id);
        if (present.ids.insert(whole.id).second) present.windows.push_back(&window);
    }
    return present;
}

// Whether something of the session is missing: the first lock none of whose
// tabs is there, else the whole window when the session has nothing else;
// opened again when allowed.
bool chooseOpening(const Locations& where, const ChromeSession& session, const PresentWhole& present, bool allowNew,
                   ChromeSessionPlan& result) {
    for (std::size_t i = 0; i < where.windows.size(); ++i) {
        if (!where.windows[i]) {
            if (allowNew) result.opening = PlanOpening::lock(i);
            return true;
        }
    }
    if (session.locks.empty() && present.ids.empty()) {
        if (allowNew) result.opening = PlanOpening::wholeWindow();
        return true;
    }
    return false;
}

// The front window: the first not minimized.
void noteFront(const ChromeSnapshot& snapshot, ChromeSessionPlan& result) {
    for (const auto& window : snapshot.windows) {
        if (!window.minimized) {
            result.front = window.id;
            break;
        }
    }
}

// Pop-ups of a window kept whole join it.
void adoptPopUps(const ChromeSnapshot& snapshot, const ChromeSession& session,
                 std::unordered_set<std::string>& sessionWindows, ChromeSessionPlan& result) {
    bool wholeWasInFront = false;
    for (const auto& whole : session.whole) wholeWasInFront = wholeWasInFront || session.lastFront == whole.id;
    if (!wholeWasInFront) return;
    for (const auto& window : snapshot.windows) {
        if (sessionWindows.contains(window.id) || session.isKnown(window)) continue;
        result.adoptedWindows.push_back(window.id);
        for (const auto& tab : window.tabs) result.adoptedTabs.insert(tab.id);
        const auto active = window.activeTab();
        result.whole[window.id] = SeenWindow{window.bounds, active ? active->url : ""};
        sessionWindows.insert(window.id);
    }
}

// Everything else: the user's windows are minimized; windows opened during
// the session are closed tab by tab (minimized while something is missing,
// or when their tabs were not read).
void putAwayOthers(const ChromeSnapshot& snapshot, const ChromeSession& session,
                   const std::unordered_set<std::string>& sessionWindows, bool missing, ChromeSessionPlan& result) {
    for (const auto& window : snapshot.windows) {
        if (sessionWindows.contains(window.id)) continue;
        if (missing || session.isKnown(window) || window.tabs.empty()) {
            minimizeUnlessIdle(result, session, window);
            continue;
        }
        for (const auto& tab : window.tabs) result.actions.push_back({ChromeAction::CloseTab{window.id, tab.id}});
        result.windowsClosed += 1;
    }
}

// The plan of a lock in window `w`, which other locks' tabs may share.
ChromePlan lockIn(const Window& w, std::size_t i, const Locations& where, const TabLockState& lock,
                  const ChromeSession& session, bool first, LockMoment now) {
    std::vector<LockedTab> present;
    for (const auto& entry : where.tabs[i]) {
        if (entry.window == &w) present.push_back(entry.tab);
    }
    std::unordered_set<std::string> otherLocks;
    for (std::size_t j = 0; j < where.tabs.size(); ++j) {
        if (j == i) continue;
        for (const auto& entry : where.tabs[j]) {
            if (entry.window->id == w.id) otherLocks.insert(entry.tab.id);
        }
    }
    return lockWindow(w, lock, session, present, otherLocks, first, now);
}

// The plan of each lock, in the session's order, and the actions of those
// in their windows: a lost lock waits or is opened again, one in a window
// kept whole is left to it, and the first lock to claim a window brings it
// back from the Dock.
void planLocks(const ChromeSession& session, const Locations& where, const PresentWhole& present, LockMoment now,
               ChromeSessionPlan& result) {
    std::unordered_set<std::string> claimed;
    for (std::size_t i = 0; i < session.locks.size(); ++i) {
        const TabLockState& lock = session.locks[i];
        const Window* w = where.windows[i];
        if (!w) {
            ChromePlan lost;
            const bool reopening = result.opening && *result.opening == PlanOpening::lock(i);
            lost.verdict = reopening ? LockVerdict::opened() : LockVerdict::missing();
            lost.window = lock.window;
            lost.tab = lock.front;
            result.locks.push_back(std::move(lost));
            continue;
        }
        if (present.ids.contains(w->id)) {
            ChromePlan held;
            held.verdict = LockVerdict::ok("");
            held.window = w->id;
            held.tab = where.tabs[i].front().tab.id;
            held.frame = w->bounds;
            result.locks.push_back(std::move(held));
            continue;
        }
        const bool first = claimed.insert(w->id).second;
        if (first && w->minimized) result.actions.push_back(ChromeAction::unminimize(w->id));
        ChromePlan lockPlan = lockIn(*w, i, where, lock, session, first, now);
        for (auto& action : lockPlan.actions) result.actions.push_back(std::move(action));
        lockPlan.actions.clear();
        result.tabsClosed += lockPlan.tabsClosed;
        lockPlan.tabsClosed = 0;
        result.locks.push_back(std::move(lockPlan));
    }
}

// The window that opens the chosen lost lock or whole window again.
void openChosen(const ChromeSession& session, ChromeSessionPlan& result) {
    if (!result.opening) return;
    std::string url;
    if (result.opening->kind == PlanOpening::Kind::lock) {
        url = session.locks[result.opening->index].fallback();
    } else if (!session.whole.empty()) {
        url = session.whole.front().fallback;
    }
    result.actions.push_back({ChromeAction::OpenWindow{std::move(url)}});
}

}  // namespace

ChromeSessionPlan plan(const ChromeSnapshot& snapshot, const ChromeSession& session, bool allowNew, LockMoment now) {
    ChromeSessionPlan result;
    const Locations where = locate(snapshot, session);
    const PresentWhole present = presentWhole(snapshot, session, result);
    const bool missing = chooseOpening(where, session, present, allowNew, result);

    std::unordered_set<std::string> sessionWindows(present.ids.begin(), present.ids.end());
    for (const Window* window : where.windows) {
        if (window) sessionWindows.insert(window->id);
    }
    noteFront(snapshot, result);
    adoptPopUps(snapshot, session, sessionWindows, result);
    putAwayOthers(snapshot, session, sessionWindows, missing, result);

    planLocks(session, where, present, now, result);
    for (const Window* window : present.windows) {
        if (window->minimized) result.actions.push_back(ChromeAction::unminimize(window->id));
    }
    openChosen(session, result);
    return result;
}

std::vector<ChromeAction> restore(const ChromeSnapshot& snapshot, const ChromeSession& session) {
    const auto sessionWindows = session.sessionWindows();
    std::vector<ChromeAction> actions;
    for (const auto& window : snapshot.windows) {
        if (window.minimized && !sessionWindows.contains(window.id) && session.isKnown(window) &&
            !session.startMinimized.contains(window.id)) {
            actions.push_back(ChromeAction::unminimize(window.id));
        }
    }
    return actions;
}

}  // namespace tarnhollow::engine::chrome_enforcement
