#include "TarnhollowEngine/SelfTest/SelfTestText.h"

#include <fmt/format.h>

namespace tarnhollow::engine::selftest_text {

namespace {

template <class T, class F>
std::string list(const std::vector<T>& items, F&& each) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += each(items[i]);
    }
    return out + "]";
}

template <class T>
std::string list(const std::vector<T>& items) {
    return list(items, [](const T& item) { return text(item); });
}

std::string ids(const std::vector<std::string>& items) {
    return list(items, [](const std::string& item) { return quoted(item); });
}

template <class V, class F>
std::string map(const std::map<std::string, V>& items, F&& each) {
    if (items.empty()) return "[:]";
    std::string out = "[";
    bool first = true;
    for (const auto& [key, value] : items) {
        if (!first) out += ", ";
        first = false;
        out += quoted(key) + ": " + each(value);
    }
    return out + "]";
}

std::string flag(bool value) { return value ? "true" : "false"; }

std::string lockedTab(const LockedTab& tab) {
    return fmt::format("LockedTab(id: {}, prefix: {}, fallback: {}, title: {}, landed: {}, followed: {})",
                       quoted(tab.id), quoted(tab.prefix), quoted(tab.fallback), quoted(tab.title),
                       optional(tab.landing.landed), optional(tab.landing.followed));
}

}  // namespace

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

std::string text(const Rect& rect) { return fmt::format("({}, {}, {}, {})", rect.x, rect.y, rect.width, rect.height); }

std::string text(const LockVerdict& verdict) {
    switch (verdict.kind) {
        case LockVerdict::Kind::ok: return "ok(" + quoted(verdict.address) + ")";
        case LockVerdict::Kind::reset: return "reset(from: " + quoted(verdict.address) + ")";
        case LockVerdict::Kind::switchedBack: return "switchedBack";
        case LockVerdict::Kind::opened: return "opened";
        case LockVerdict::Kind::missing: return "missing";
    }
    return "?";
}

std::string text(const std::vector<LockVerdict>& verdicts) { return list(verdicts); }

std::string text(const ChromeAction& action) {
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ChromeAction::CloseWindow>) return "closeWindow(" + quoted(a.window) + ")";
            if constexpr (std::is_same_v<A, ChromeAction::Minimize>) return "minimize(" + quoted(a.window) + ")";
            if constexpr (std::is_same_v<A, ChromeAction::Unminimize>) return "unminimize(" + quoted(a.window) + ")";
            if constexpr (std::is_same_v<A, ChromeAction::CloseTab>) {
                return "closeTab(window: " + quoted(a.window) + ", tab: " + quoted(a.tab) + ")";
            }
            if constexpr (std::is_same_v<A, ChromeAction::SetURL>) {
                return "setURL(window: " + quoted(a.window) + ", tab: " + quoted(a.tab) + ", url: " + quoted(a.url) +
                       ")";
            }
            if constexpr (std::is_same_v<A, ChromeAction::ResetIfOutside>) {
                return "resetIfOutside(window: " + quoted(a.window) + ", tab: " + quoted(a.tab) +
                       ", prefix: " + quoted(a.prefix) + ", also: " + ids(a.also) + ", url: " + quoted(a.url) + ")";
            }
            if constexpr (std::is_same_v<A, ChromeAction::ActivateTab>) {
                return "activateTab(window: " + quoted(a.window) + ", tab: " + quoted(a.tab) + ")";
            }
            if constexpr (std::is_same_v<A, ChromeAction::OpenWindow>) return "openWindow(url: " + quoted(a.url) + ")";
            if constexpr (std::is_same_v<A, ChromeAction::Raise>) return "raise(window: " + quoted(a.window) + ")";
            return "?";
        },
        action.value);
}

std::string text(const FirefoxAction& action) {
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, FirefoxAction::Minimize>) return "minimize(" + quoted(a.window) + ")";
            if constexpr (std::is_same_v<A, FirefoxAction::Unminimize>) return "unminimize(" + quoted(a.window) + ")";
            if constexpr (std::is_same_v<A, FirefoxAction::Select>) {
                return "select(window: " + quoted(a.window) + ", tab: " + quoted(a.tab) + ")";
            }
            if constexpr (std::is_same_v<A, FirefoxAction::SendBack>) {
                return "sendBack(window: " + quoted(a.window) + ", tab: " + quoted(a.tab) +
                       ", prefix: " + quoted(a.prefix) + ", also: " + ids(a.also) + ", url: " + quoted(a.url) + ")";
            }
            if constexpr (std::is_same_v<A, FirefoxAction::OpenTab>) {
                return "openTab(window: " + quoted(a.window) + ", url: " + quoted(a.url) + ")";
            }
            if constexpr (std::is_same_v<A, FirefoxAction::OpenWindow>) return "openWindow(url: " + quoted(a.url) + ")";
            return "?";
        },
        action.value);
}

std::string text(const ChromePlan& plan) {
    return fmt::format(
        "ChromePlan(actions: {}, verdict: {}, window: {}, tab: {}, minimized: {}, frame: {}, windowsClosed: {}, "
        "tabsClosed: {}, othersInScope: {}, sentBack: {}, resetTabs: {}, resetFrom: {}, landings: {}, blankTabs: {}, "
        "bounced: {}, titles: {})",
        list(plan.actions), text(plan.verdict), quoted(plan.window), quoted(plan.tab), ids(plan.minimized),
        optional(plan.frame), plan.windowsClosed, plan.tabsClosed, text(plan.othersInScope), ids(plan.sentBack),
        ids(plan.resetTabs), text(plan.resetFrom), list(plan.landings, lockedTab),
        map(plan.blankTabs, [](LockMoment at) { return std::to_string(at); }), optional(plan.bounced),
        text(plan.titles));
}

std::string text(const FirefoxPlan& plan) {
    return fmt::format(
        "FirefoxPlan(actions: {}, verdict: {}, window: {}, tab: {}, minimized: {}, frame: {}, bounced: {}, "
        "titles: {}, landed: {})",
        list(plan.actions), text(plan.verdict), quoted(plan.window), quoted(plan.tab), ids(plan.minimized),
        optional(plan.frame), optional(plan.bounced), text(plan.titles),
        plan.landed ? "Optional(" + lockedTab(*plan.landed) + ")" : "nil");
}

std::string text(const ChromeSnapshot::Tab& tab) {
    return fmt::format("Tab(id: {}, url: {}, title: {})", quoted(tab.id), quoted(tab.url), quoted(tab.title));
}

std::string text(const ChromeSnapshot::Window& window) {
    return fmt::format("Window(id: {}, minimized: {}, activeTabIndex: {}, incognito: {}, tabs: {}, bounds: {})",
                       quoted(window.id), flag(window.minimized), window.activeTabIndex, flag(window.incognito),
                       list(window.tabs), optional(window.bounds));
}

std::string text(const ChromeSnapshot& snapshot) { return "ChromeSnapshot(windows: " + list(snapshot.windows) + ")"; }

std::string text(const FirefoxSnapshot::Window& window) {
    return fmt::format(
        "Window(id: {}, title: {}, minimized: {}, isPrivate: {}, tabs: {}, selected: {}, url: {}, frame: {}, "
        "dialog: {}, popup: {})",
        quoted(window.id), quoted(window.title), flag(window.minimized), flag(window.isPrivate),
        list(window.tabs,
             [](const FirefoxSnapshot::Tab& tab) {
                 return "Tab(id: " + quoted(tab.id) + ", title: " + quoted(tab.title) + ")";
             }),
        optional(window.selected), quoted(window.url), optional(window.frame), flag(window.dialog), flag(window.popup));
}

std::string text(const FirefoxSnapshot& snapshot) { return "FirefoxSnapshot(windows: " + list(snapshot.windows) + ")"; }

std::string text(const OpenedTab& opened) {
    return "(window: " + quoted(opened.window) + ", tab: " + quoted(opened.tab) + ")";
}

std::string text(const EngineProblem& problem) {
    switch (problem.kind) {
        case EngineProblem::Kind::browserPageKeptLeaving:
            return "browserPageKeptLeaving(site: " + quoted(problem.site) + ")";
        case EngineProblem::Kind::targetReopening: return "targetReopening";
        case EngineProblem::Kind::targetKeepsClosing: return "targetKeepsClosing";
        case EngineProblem::Kind::browserNotAllowed: return "browserNotAllowed";
        case EngineProblem::Kind::browserNotResponding: return "browserNotResponding";
        case EngineProblem::Kind::browserSafetyStop: return "browserSafetyStop";
    }
    return "?";
}

std::string text(const std::vector<std::string>& items) { return ids(items); }

std::string text(const std::map<std::string, std::string>& items) {
    return map(items, [](const std::string& value) { return quoted(value); });
}

std::string optional(const std::optional<std::string>& value) {
    return value ? "Optional(" + quoted(*value) + ")" : "nil";
}

}  // namespace tarnhollow::engine::selftest_text
