#include "TarnhollowEngine/Browsers/ChromeEnforcement.h"

#include <unordered_map>
#include <unordered_set>

#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine::chrome_enforcement {

namespace {

using Window = ChromeSnapshot::Window;
using A = ChromeAction;

struct Located {
    LockedTab tab;
    const Window* window = nullptr;
};

bool isBlank(std::string_view url) { return url.empty() || text::asciiLowercased(url) == "about:blank"; }

// The plan for one lock in its window. `first` is set for the first lock to
// claim the window this pass: only it closes extra tabs and switches tabs.
ChromePlan lockWindow(const Window& w, const TabLockState& lock, const ChromeSession& session,
                      const std::vector<LockedTab>& present, const std::unordered_set<std::string>& otherLocks,
                      bool first, LockMoment now) {
    const auto active = w.activeTab();
    auto isPresent = [&](const std::string& id) {
        for (const auto& tab : present) {
            if (tab.id == id) return true;
        }
        return false;
    };

    // A locked tab the user switched to is taken as the front.
    const LockedTab* front = nullptr;
    if (active) {
        for (const auto& tab : present) {
            if (tab.id == active->id) {
                front = &tab;
                break;
            }
        }
    }
    if (!front) {
        for (const auto& tab : present) {
            if (tab.id == lock.front) {
                front = &tab;
                break;
            }
        }
    }
    if (!front) front = &present.front();

    ChromePlan plan;
    plan.verdict = LockVerdict::ok("");
    plan.window = w.id;
    plan.tab = front->id;
    plan.frame = w.bounds;

    // Tabs opened during the session: closed, a blank one after its grace; a
    // page inside a locked tab's scope is moved into that tab.
    std::optional<std::pair<const LockedTab*, std::string>> move;
    if (first) {
        for (const auto& t : w.tabs) {
            if (session.knownTabs.contains(t.id) || isPresent(t.id) || otherLocks.contains(t.id)) continue;
            if (!move) {
                auto test = [&](const LockedTab& candidate) {
                    if (!move && TabLockState::inScope(t.url, candidate.prefix, candidate.landing.also())) {
                        move.emplace(&candidate, t.url);
                    }
                };
                test(*front);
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
    }

    std::unordered_map<std::string, std::string> current;
    for (const auto& tab : present) current[tab.id] = "";
    for (const auto& t : w.tabs) {
        if (auto found = current.find(t.id); found != current.end() && found->second.empty()) found->second = t.url;
    }

    if (move && current[move->first->id] != move->second) {
        plan.actions.push_back({A::SetURL{w.id, move->first->id, move->second}});
        current[move->first->id] = move->second;
        front = move->first;
    }
    plan.tab = front->id;
    plan.verdict = LockVerdict::ok(current[front->id]);

    for (const auto& t : w.tabs) {
        if (!t.title.empty() && isPresent(t.id)) plan.titles[t.id] = t.title;
    }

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
    check(*front, true);
    for (const auto& tab : present) {
        if (tab.id != front->id) check(tab, false);
    }

    if (first && active && active->id != front->id && !otherLocks.contains(active->id)) {
        plan.actions.push_back({A::ActivateTab{w.id, front->id}});
        if (!frontSentBack && session.knownTabs.contains(active->id)) plan.verdict = LockVerdict::switchedBack();
        if (text::asciiLowercased(active->url).starts_with("http")) {
            bool inside = false;
            for (const auto& tab : present) inside = inside || TabLockState::inScope(active->url, tab.prefix, {});
            if (!inside) plan.bounced = active->url;
        }
    }
    return plan;
}

void minimizeUnlessIdle(ChromeSessionPlan& plan, const ChromeSession& session, const Window& window) {
    if (window.minimized || session.resting.contains(window.id)) return;
    plan.actions.push_back(ChromeAction::minimize(window.id));
    plan.minimized.push_back(window.id);
}

}  // namespace

ChromeSessionPlan plan(const ChromeSnapshot& snapshot, const ChromeSession& session, bool allowNew, LockMoment now) {
    ChromeSessionPlan result;

    std::unordered_map<std::string, const Window*> byID;
    for (const auto& window : snapshot.windows) byID.try_emplace(window.id, &window);
    auto windowOfTab = [&](const std::string& tabID) -> const Window* {
        for (const auto& window : snapshot.windows) {
            for (const auto& tab : window.tabs) {
                if (tab.id == tabID) return &window;
            }
        }
        return nullptr;
    };

    // Where each lock's tabs are, front candidate first.
    std::vector<std::vector<Located>> located(session.locks.size());
    std::vector<const Window*> lockWindows(session.locks.size(), nullptr);
    for (std::size_t i = 0; i < session.locks.size(); ++i) {
        for (auto& tab : session.locks[i].locked()) {
            if (const Window* window = windowOfTab(tab.id)) located[i].push_back({std::move(tab), window});
        }
        if (!located[i].empty()) lockWindows[i] = located[i].front().window;
    }

    std::unordered_set<std::string> presentWhole;
    std::vector<const Window*> presentWholeWindows;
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
        if (presentWhole.insert(whole.id).second) presentWholeWindows.push_back(&window);
    }

    bool missing = false;
    std::optional<std::size_t> missingLock;
    for (std::size_t i = 0; i < lockWindows.size(); ++i) {
        if (!lockWindows[i]) {
            missingLock = i;
            break;
        }
    }
    if (missingLock) {
        missing = true;
        if (allowNew) result.opening = PlanOpening::lock(*missingLock);
    } else if (session.locks.empty() && presentWhole.empty()) {
        missing = true;
        if (allowNew) result.opening = PlanOpening::wholeWindow();
    }

    std::unordered_set<std::string> sessionWindows(presentWhole.begin(), presentWhole.end());
    for (const Window* window : lockWindows) {
        if (window) sessionWindows.insert(window->id);
    }
    for (const auto& window : snapshot.windows) {
        if (!window.minimized) {
            result.front = window.id;
            break;
        }
    }

    // Pop-ups of a window kept whole join it.
    bool wholeWasInFront = false;
    for (const auto& whole : session.whole) wholeWasInFront = wholeWasInFront || session.lastFront == whole.id;
    if (wholeWasInFront) {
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
    for (const auto& window : snapshot.windows) {
        if (sessionWindows.contains(window.id)) continue;
        if (missing || session.isKnown(window) || window.tabs.empty()) {
            minimizeUnlessIdle(result, session, window);
            continue;
        }
        for (const auto& tab : window.tabs) result.actions.push_back({ChromeAction::CloseTab{window.id, tab.id}});
        result.windowsClosed += 1;
    }

    std::unordered_set<std::string> claimed;
    for (std::size_t i = 0; i < session.locks.size(); ++i) {
        const TabLockState& lock = session.locks[i];
        const Window* w = lockWindows[i];
        if (!w) {
            ChromePlan lost;
            const bool reopening = result.opening && *result.opening == PlanOpening::lock(i);
            lost.verdict = reopening ? LockVerdict::opened() : LockVerdict::missing();
            lost.window = lock.window;
            lost.tab = lock.front;
            result.locks.push_back(std::move(lost));
            continue;
        }
        if (presentWhole.contains(w->id)) {
            ChromePlan held;
            held.verdict = LockVerdict::ok("");
            held.window = w->id;
            held.tab = located[i].front().tab.id;
            held.frame = w->bounds;
            result.locks.push_back(std::move(held));
            continue;
        }
        const bool first = claimed.insert(w->id).second;
        if (first && w->minimized) result.actions.push_back(ChromeAction::unminimize(w->id));
        std::vector<LockedTab> present;
        for (const auto& entry : located[i]) {
            if (entry.window == w) present.push_back(entry.tab);
        }
        std::unordered_set<std::string> otherLocks;
        for (std::size_t j = 0; j < located.size(); ++j) {
            if (j == i) continue;
            for (const auto& entry : located[j]) {
                if (entry.window->id == w->id) otherLocks.insert(entry.tab.id);
            }
        }
        ChromePlan lockPlan = lockWindow(*w, lock, session, present, otherLocks, first, now);
        for (auto& action : lockPlan.actions) result.actions.push_back(std::move(action));
        lockPlan.actions.clear();
        result.tabsClosed += lockPlan.tabsClosed;
        lockPlan.tabsClosed = 0;
        result.locks.push_back(std::move(lockPlan));
    }

    for (const Window* window : presentWholeWindows) {
        if (window->minimized) result.actions.push_back(ChromeAction::unminimize(window->id));
    }

    if (result.opening) {
        std::string url;
        if (result.opening->kind == PlanOpening::Kind::lock) {
            url = session.locks[result.opening->index].fallback();
        } else if (!session.whole.empty()) {
            url = session.whole.front().fallback;
        }
        result.actions.push_back({ChromeAction::OpenWindow{std::move(url)}});
    }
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
