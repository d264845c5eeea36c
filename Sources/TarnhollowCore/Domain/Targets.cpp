/*
 * Turns the browsers and apps open at one moment into start-sheet rows, and derives each row's id,
 * texts and hash. `CatalogBuilder::rows` gives every window of a readable browser its own row,
 * folds the remaining listings into one row per bundle identifier, and then adds the apps that no
 * listing covers. A `TargetRow` holds exactly one of three cases, and its getters branch on that
 * case. Tab titles fall back on `URLText`, counts on the shared words. The hashes nest the same
 * way as the values: a row hashes its window or listing, which in turn hashes its tabs or windows.
 */
#include "TarnhollowCore/Domain/Targets.h"

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Hash.h"
#include "TarnhollowCore/Domain/Overloaded.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowCore/Domain/SharedWords.h"

namespace tarnhollow::core {
namespace {

constexpr std::string_view newTab = "New tab";
constexpr std::string_view notAllowedToSeeTabs = "Not allowed to see tabs";

// Merges a further copy of a browser into the row of its first copy: the
// first copy's identity and access, both window counts, no windows.
BrowserListing merged(const BrowserListing& first, const BrowserListing& further) {
    // Copying `first` keeps its pid, so the merged row keeps the id the first copy had. Counts of
    // 2 and 3 become 5.
    BrowserListing out = first;
    out.windowCount = first.windowCount + further.windowCount;
    out.windows.clear();
    out.unreadable = first.unreadable || further.unreadable;
    return out;
}

}  // namespace

// The closing dot belongs to the test: it limits the match to identifiers below that prefix.
bool BrowserRef::readsByAccessibility() const { return bundleID.starts_with("org.mozilla."); }

void to_json(nlohmann::json& json, const BrowserRef& browser) {
    json = nlohmann::json::object();
    json["bundleID"] = browser.bundleID;
    json["name"] = browser.name;
    json["fullName"] = browser.fullName;
}

void from_json(const nlohmann::json& json, BrowserRef& browser) {
    browser.bundleID = json.at("bundleID").get<std::string>();
    browser.name = json.at("name").get<std::string>();
    browser.fullName = json.at("fullName").get<std::string>();
}

TabItem TabItem::with(std::string newURL) const {
    TabItem copy = *this;
    copy.url = std::move(newURL);
    // With the flag cleared, `isLockable` depends on the new address alone.
    copy.addressHidden = false;
    return copy;
}

std::string TabItem::displayTitle() const {
    if (!title.empty()) return title;
    if (URLText::isWeb(url) || addressHidden) {
        auto shownHost = URLText::host(url);
        if (!shownHost.empty()) return shownHost;
    }
    return std::string(newTab);
}

std::string TabItem::host() const { return URLText::host(url); }

bool TabItem::isLockable() const { return URLText::isWeb(url) || addressHidden; }

// The pid keeps windows apart when two processes of one browser use the same windowID.
std::string WindowItem::id() const { return fmt::format("{}/{}/{}", browser.bundleID, pid, windowID); }

std::optional<TabItem> WindowItem::activeTab() const {
    if (tabs.empty()) return std::nullopt;
    for (const auto& candidate : tabs) {
        // Compares the tab's own `index`, which counts from 1, not its place in the vector. The
        // default `activeTabIndex` of 0 therefore matches no tab numbered that way, and the first
        // tab is returned.
        if (candidate.index == activeTabIndex) return candidate;
    }
    return tabs.front();
}

std::optional<TabItem> WindowItem::tab(std::string_view tabID) const {
    for (const auto& candidate : tabs) {
        if (candidate.id == tabID) return candidate;
    }
    return std::nullopt;
}

TargetRow TargetRow::browserWindow(WindowItem window, std::int64_t ofCount) {
    return TargetRow(BrowserWindow{std::move(window), ofCount});
}
TargetRow TargetRow::browser(BrowserListing listing) { return TargetRow(Browser{std::move(listing)}); }
TargetRow TargetRow::app(AppItem app) { return TargetRow(App{std::move(app)}); }

// The leading letter keeps the three cases apart, so a browser row and an app row never share an
// id. App ids carry no pid, so two app entries with one bundle identifier would get the same id.
std::string TargetRow::id() const {
    return std::visit(
        Overloaded{
            [](const BrowserWindow& row) { return "w:" + row.window.id(); },
            [](const Browser& row) { return fmt::format("b:{}/{}", row.listing.browser.bundleID, row.listing.pid); },
            [](const App& row) { return "a:" + row.app.bundleID; },
        },
        value_);
}

std::optional<BrowserRef> TargetRow::browser() const {
    if (auto* row = std::get_if<BrowserWindow>(&value_)) return row->window.browser;
    if (auto* row = std::get_if<Browser>(&value_)) return row->listing.browser;
    return std::nullopt;
}

bool TargetRow::isBrowser() const { return !std::holds_alternative<App>(value_); }

std::string TargetRow::bundleID() const {
    if (auto* row = std::get_if<App>(&value_)) return row->app.bundleID;
    // The `App` case has returned above, so `browser()` holds a value here. A new case in `Value`
    // needs its own answer in `browser()` before this dereference, and the one in `name`, may run
    // for it.
    return browser()->bundleID;
}

std::optional<WindowItem> TargetRow::window() const {
    if (auto* row = std::get_if<BrowserWindow>(&value_)) return row->window;
    return std::nullopt;
}

std::string TargetRow::name() const {
    if (auto* row = std::get_if<App>(&value_)) return row->app.name;
    return browser()->name;
}

std::string TargetRow::meta() const {
    auto* row = std::get_if<BrowserWindow>(&value_);
    if (!row) return {};
    // The number is shown only when it tells windows apart. Window 2 of 3 gives "  Window 2", or "
    // Incognito · Window 2"; a lone ordinary window gives an empty label. The two leading spaces
    // set the label off from the browser name before it.
    bool several = row->ofCount >= 2;
    if (row->window.incognito) {
        return several ? fmt::format("  Incognito · Window {}", row->window.index) : "  Incognito";
    }
    return several ? fmt::format("  Window {}", row->window.index) : "";
}

std::string TargetRow::subtitle() const {
    return std::visit(Overloaded{
                          [](const BrowserWindow& row) {
                              // Empty only for a window without tabs, since `activeTab` otherwise
                              // falls back on the first one.
                              auto active = row.window.activeTab();
                              return active ? active->displayTitle() : std::string{};
                          },
                          [](const Browser& row) {
                              // Denial takes precedence over the count. A browser whose access is
                              // not yet determined, or that was granted but gave no windows, still
                              // shows its window count.
                              if (row.listing.access == BrowserAccess::denied) {
                                  return std::string(notAllowedToSeeTabs);
                              }
                              return words::windows(row.listing.windowCount);
                          },
                          [](const App& row) {
                              if (row.app.windowTitle) return *row.app.windowTitle;
                              return words::windows(row.app.windowCount);
                          },
                      },
                      value_);
}

std::string TargetRow::count() const {
    auto* row = std::get_if<BrowserWindow>(&value_);
    if (!row) return {};
    return words::tabs(static_cast<std::int64_t>(row->window.tabs.size()));
}

// For example, browser A is granted with two windows, browser B is denied and runs twice with 1
// and 3 windows, and the apps are B and C. The result is two window rows for A with `ofCount` 2,
// one row for B counting 4 windows, and one row for C.
std::vector<TargetRow> CatalogBuilder::rows(const std::vector<BrowserListing>& browsers,
                                            const std::vector<AppItem>& apps) {
    std::vector<TargetRow> rows;
    // Holds positions in `rows`, not pointers, because `push_back` may move the rows. Positions
    // stay valid since rows are only appended or replaced in place.
    std::unordered_map<std::string, std::size_t> mergedRowAt;
    std::unordered_set<std::string> browserIDs;

    for (const auto& listing : browsers) {
        // Recorded before any branch, so a browser with window rows also keeps its app entry out
        // of the list.
        browserIDs.insert(listing.browser.bundleID);
        if (listing.access == BrowserAccess::granted && !listing.windows.empty()) {
            // Counts the windows read from this one process; it may differ from `windowCount`, and
            // a second process of the same browser numbers its rows on its own.
            auto ofCount = static_cast<std::int64_t>(listing.windows.size());
            for (const auto& window : listing.windows) rows.push_back(TargetRow::browserWindow(window, ofCount));
            continue;
        }
        auto found = mergedRowAt.find(listing.browser.bundleID);
        if (found == mergedRowAt.end()) {
            mergedRowAt.emplace(listing.browser.bundleID, rows.size());
            rows.push_back(TargetRow::browser(listing));
            continue;
        }
        // `std::get` finds a `Browser` here because the map records only positions where such a
        // row was pushed. `earlier` refers into the row that the next line replaces; `merged`
        // returns a separate copy before that happens.
        auto& earlier = std::get<TargetRow::Browser>(rows[found->second].value()).listing;
        rows[found->second] = TargetRow::browser(merged(earlier, listing));
    }

    for (const auto& app : apps) {
        if (browserIDs.contains(app.bundleID)) continue;
        rows.push_back(TargetRow::app(app));
    }
    return rows;
}

}  // namespace tarnhollow::core

namespace {
namespace foundation = tarnhollow::platform::foundation;
}

std::size_t std::hash<tarnhollow::core::BrowserRef>::operator()(
    const tarnhollow::core::BrowserRef& value) const noexcept {
    return foundation::hashValues(value.bundleID, value.name, value.fullName);
}

std::size_t std::hash<tarnhollow::core::TabItem>::operator()(const tarnhollow::core::TabItem& value) const noexcept {
    return foundation::hashValues(value.id, value.index, value.title, value.url, value.addressHidden);
}

// Fields used here must also take part in `operator==`, or equal windows could hash differently.
// Tabs are mixed in one by one, in list order.
std::size_t std::hash<tarnhollow::core::WindowItem>::operator()(
    const tarnhollow::core::WindowItem& value) const noexcept {
    std::size_t seed = foundation::hashValues(value.browser, value.pid, value.windowID, value.index, value.incognito,
                                              value.activeTabIndex);
    for (const auto& tab : value.tabs) foundation::hashAppend(seed, tab);
    return seed;
}

std::size_t std::hash<tarnhollow::core::AppItem>::operator()(const tarnhollow::core::AppItem& value) const noexcept {
    std::size_t seed = foundation::hashValues(value.bundleID, value.name, value.windowCount);
    // An absent title has no string to hash, so a fixed number takes its place.
    foundation::hashCombine(seed, value.windowTitle ? std::hash<std::string>{}(*value.windowTitle) : 0x5a17);
    foundation::hashAppend(seed, value.pid);
    return seed;
}

std::size_t std::hash<tarnhollow::core::BrowserListing>::operator()(
    const tarnhollow::core::BrowserListing& value) const noexcept {
    std::size_t seed =
        foundation::hashValues(value.browser, value.pid, static_cast<int>(value.access), value.windowCount);
    for (const auto& window : value.windows) foundation::hashAppend(seed, window);
    foundation::hashAppend(seed, value.unreadable);
    return seed;
}

std::size_t std::hash<tarnhollow::core::TargetRow>::operator()(const tarnhollow::core::TargetRow& row) const noexcept {
    // Starting from the case index lets the kind of row count in the hash, not just its contents.
    std::size_t seed = row.caseIndex();
    using Row = tarnhollow::core::TargetRow;
    if (auto* window = std::get_if<Row::BrowserWindow>(&row.value())) {
        foundation::hashAppend(seed, window->window);
        foundation::hashAppend(seed, window->ofCount);
    } else if (auto* browser = std::get_if<Row::Browser>(&row.value())) {
        foundation::hashAppend(seed, browser->listing);
    } else if (auto* app = std::get_if<Row::App>(&row.value())) {
        foundation::hashAppend(seed, app->app);
    }
    return seed;
}
