/*
 * Builds the targets of a session plan, words them for display and merges the targets of a browser
 * that has saved pages. Each target holds one of five alternatives, and its questions are answered
 * by visiting that value or by trying the alternatives that matter. The plan answers from its
 * targets: with one it passes on that target's own words, with several it joins app names and
 * counts. `combineBrowserPages` is the step here that rewrites the list.
 */
#include "TarnhollowCore/Domain/Plan.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

#include <fmt/format.h>

#include "TarnhollowCore/Domain/Overloaded.h"
#include "TarnhollowCore/Domain/SharedWords.h"

namespace tarnhollow::core {
namespace {

// Null for an app target, otherwise a pointer into the target itself, usable only while that
// target lives unchanged. The first lambda spells out its return type because `std::visit` needs
// the same type from every case, and a bare `nullptr` would have its own.
const BrowserRef* browserOf(const PlanTarget& target) {
    return std::visit(Overloaded{
                          [](const PlanTarget::App&) -> const BrowserRef* { return nullptr; },
                          [](const PlanTarget::BrowserTabs& t) { return &t.window.browser; },
                          [](const PlanTarget::BrowserWindow& t) { return &t.window.browser; },
                          [](const PlanTarget::BrowserWhole& t) { return &t.browser; },
                          [](const PlanTarget::BrowserPages& t) { return &t.browser; },
                      },
                      target.value());
}

// The one saved-pages target that stands for every target of a browser.
PlanTarget mergedPages(const std::vector<PlanTarget>& targets, const std::string& bundleID) {
    // Pages keep the order in which they are first met, and an equal page is added once. Chosen
    // tabs become saved pages with their address and scope.
    std::vector<SavedPage> pages;
    std::optional<BrowserRef> browser;
    auto addPage = [&pages](SavedPage page) {
        if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(std::move(page));
    };
    // Only saved-pages and chosen-tabs targets set `browser`, and the last of them wins. The
    // caller must pass a bundle ID that has a saved-pages target, or the dereference at the end
    // has no value to read.
    for (const auto& target : targets) {
        if (target.bundleID() != bundleID) continue;
        if (auto* saved = target.as<PlanTarget::BrowserPages>()) {
            browser = saved->browser;
            for (const auto& page : saved->pages) addPage(page);
        } else if (auto* tabs = target.as<PlanTarget::BrowserTabs>()) {
            browser = tabs->window.browser;
            for (const auto& chosen : tabs->tabs) addPage(SavedPage{chosen.tab.url, chosen.scope});
        }
    }
    // A saved-pages target of this browser exists, so `browser` is set.
    return PlanTarget::browserPages(*browser, std::move(pages));
}

}  // namespace

std::string ChosenTab::prefix() const { return core::prefix(scope, tab.url); }

PlanTarget PlanTarget::app(AppItem app) { return PlanTarget(App{std::move(app)}); }
PlanTarget PlanTarget::browserTabs(WindowItem window, std::vector<ChosenTab> tabs) {
    return PlanTarget(BrowserTabs{std::move(window), std::move(tabs)});
}
PlanTarget PlanTarget::browserWindow(WindowItem window) { return PlanTarget(BrowserWindow{std::move(window)}); }
PlanTarget PlanTarget::browserWhole(BrowserRef browser) { return PlanTarget(BrowserWhole{std::move(browser)}); }
PlanTarget PlanTarget::browserPages(BrowserRef browser, std::vector<SavedPage> pages) {
    return PlanTarget(BrowserPages{std::move(browser), std::move(pages)});
}
// An empty list means the whole browser here, so this factory makes no saved-pages target without
// pages; `browserPages` does not check.
PlanTarget PlanTarget::browser(BrowserRef browser, std::vector<SavedPage> pages) {
    if (pages.empty()) return browserWhole(std::move(browser));
    return browserPages(std::move(browser), std::move(pages));
}

std::string PlanTarget::bundleID() const {
    if (auto* target = as<App>()) return target->app.bundleID;
    // Not null here: the app case has returned, and `browserOf` gives an address for each of the
    // others.
    return browserOf(*this)->bundleID;
}

std::string PlanTarget::appName() const {
    if (auto* target = as<App>()) return target->app.name;
    return browserOf(*this)->name;
}

// Saved pages and whole browsers belong to no particular window, so they give nothing, and
// `subtitle` then shows the app name alone.
std::optional<WindowItem> PlanTarget::window() const {
    if (auto* target = as<BrowserTabs>()) return target->window;
    if (auto* target = as<BrowserWindow>()) return target->window;
    return std::nullopt;
}

// Counts the tabs or pages the user picked, not those open: a whole window or a whole browser adds
// 0.
std::int64_t PlanTarget::tabCount() const {
    if (auto* target = as<BrowserTabs>()) return static_cast<std::int64_t>(target->tabs.size());
    if (auto* target = as<BrowserPages>()) return static_cast<std::int64_t>(target->pages.size());
    return 0;
}

std::string PlanTarget::title() const {
    return std::visit(Overloaded{
                          [](const App& t) { return t.app.windowTitle.value_or(t.app.name); },
                          [](const BrowserTabs& t) {
                              // A single tab is shown by its own title; 3 tabs are shown as a
                              // count.
                              if (t.tabs.size() == 1) return t.tabs.front().tab.displayTitle();
                              return words::tabs(static_cast<std::int64_t>(t.tabs.size()));
                          },
                          [](const BrowserWindow& t) {
                              auto active = t.window.activeTab();
                              // Without an active tab the general words for a whole window stand
                              // in. They are made a `std::string` so that every case returns the
                              // same type.
                              return active ? active->displayTitle() : std::string(words::wholeWindow);
                          },
                          [](const BrowserWhole& t) { return words::allOf(t.browser.name); },
                          [](const BrowserPages& t) {
                              if (t.pages.size() == 1) return t.pages.front().display();
                              return words::tabs(static_cast<std::int64_t>(t.pages.size()));
                          },
                      },
                      value_);
}

std::string PlanTarget::subtitle() const {
    auto shown = window();
    if (!shown) return appName();
    // An incognito window is named as such in place of its number.
    if (shown->incognito) return shown->browser.name + " · Incognito";
    return fmt::format("{} · Window {}", shown->browser.name, shown->index);
}

SessionPlan::SessionPlan(std::vector<PlanTarget> targets, std::int64_t minutes, ExitMode exitMode,
                         std::vector<std::string> allowed, BackdropChoice backdrop, std::vector<SessionTask> tasks)
    : targets(std::move(targets))
    , minutes(minutes)
    , exitMode(exitMode)
    , allowed(std::move(allowed))
    , backdrop(std::move(backdrop))
    , tasks(std::move(tasks)) {
    // `this->` is needed: the parameter of the same name has been moved from by now. The check
    // matters because `target()` takes the front of the list, which is undefined for an empty one.
    assert(!this->targets.empty() && "a plan needs at least one target");
}

SessionPlan::SessionPlan(PlanTarget target, std::int64_t minutes, ExitMode exitMode, std::vector<std::string> allowed,
                         BackdropChoice backdrop, std::vector<SessionTask> tasks)
    : SessionPlan(std::vector<PlanTarget>{std::move(target)}, minutes, exitMode, std::move(allowed),
                  std::move(backdrop), std::move(tasks)) {}

const PlanTarget& SessionPlan::target() const { return targets.front(); }

// Several targets of one app give its name once, so the size of this list is also the number of
// apps in `subtitle`.
std::vector<std::string> SessionPlan::appNames() const {
    std::vector<std::string> names;
    names.reserve(targets.size());
    for (const auto& each : targets) names.push_back(each.appName());
    return words::distinct(names);
}

std::string SessionPlan::appName() const { return fmt::format("{}", fmt::join(appNames(), ", ")); }

std::int64_t SessionPlan::tabCount() const {
    std::int64_t count = 0;
    for (const auto& each : targets) count += each.tabCount();
    return count;
}

// Two apps and 3 picked tabs give both names, a dot and the tab count; without picked tabs the
// names stand alone.
std::string SessionPlan::title() const {
    if (targets.size() == 1) return target().title();
    std::string out = appName();
    auto tabs = tabCount();
    if (tabs >= 1) out += " · " + words::tabs(tabs);
    return out;
}

std::string SessionPlan::subtitle() const {
    if (targets.size() == 1) return target().subtitle();
    std::int64_t windows = 0;
    // Adds one for each target that carries a window. Chosen tabs of one window plus an app give 2
    // apps, 1 window and the number of those tabs.
    for (const auto& each : targets) windows += each.window() ? 1 : 0;
    return words::pickSummary(static_cast<std::int64_t>(appNames().size()), windows, tabCount());
}

std::string SessionPlan::summaryTarget() const {
    if (targets.size() == 1) return target().title() + " · " + target().appName();
    // The title of several targets already begins with the app names, so none is added.
    return title();
}

// Finds the browsers that have saved pages first, then rebuilds the list with one merged target
// for each. Tabs of browser X, app Y, saved pages of X become saved pages of X, app Y. Browsers
// without saved pages keep their targets as they are.
void SessionPlan::combineBrowserPages() {
    std::unordered_set<std::string> withPages;
    for (const auto& each : targets) {
        if (each.as<PlanTarget::BrowserPages>()) withPages.insert(each.bundleID());
    }
    if (withPages.empty()) return;

    std::vector<PlanTarget> combined;
    std::unordered_set<std::string> placed;
    for (const auto& each : targets) {
        auto bundle = each.bundleID();
        if (!withPages.contains(bundle)) {
            combined.push_back(each);
            continue;
        }
        // `second` is true only the first time a browser is met, so the merged target takes the
        // place of its first target and the later ones are left out. `mergedPages` reads the full
        // old list each time, which is why `targets` is replaced only after the loop.
        if (placed.insert(bundle).second) combined.push_back(mergedPages(targets, bundle));
    }
    targets = std::move(combined);
}

}  // namespace tarnhollow::core
