/*
 * Turns what three browser families report into one list of windows with their tabs, and maps an
 * Apple event status to a kind of access. windows() picks the route by family: Chromium and
 * Firefox snapshots come from the registered drivers and go through chromeWindows() or
 * firefoxWindows(), Safari's script output through parseSafariList(). A failure on any route
 * becomes a BrowserCatalogError, whose flag tells missing permission from other causes.
 */
#include "TarnhollowEngine/Browsers/BrowserCatalog.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/ScriptingBridge/ScriptingBridge.h"
#include "TarnhollowEngine/Browsers/BrowserScripts.h"

namespace tarnhollow::engine {

using nlohmann::json;

// Matches the index stored in the tab, not its place in the vector, so a value no tab carries,
// such as 0, falls through to the first tab.
std::optional<BrowserTabInfo> BrowserWindowInfo::activeTab() const {
    for (const auto& tab : tabs) {
        if (tab.index == activeTabIndex) return tab;
    }
    if (tabs.empty()) return std::nullopt;
    return tabs.front();
}

namespace {

// Chrome driver and script failures arrive as text, so the denied status (-1743, as in fromStatus)
// is searched for anywhere in the message.
bool refused(const std::string& error) { return error.find("-1743") != std::string::npos; }

}  // namespace

namespace BrowserCatalog {

std::vector<BrowserWindowInfo> chromeWindows(const ChromeSnapshot& snapshot) {
    std::vector<BrowserWindowInfo> result;
    std::int64_t index = 0;
    for (const auto& window : snapshot.windows) {
        ++index;  // windows without tabs keep their place in the numbering
        if (window.tabs.empty()) continue;
        // The active index is copied unchanged; it fits because the tabs are numbered from 1 in
        // snapshot order. With the second of three windows empty, the results carry 1 and 3.
        BrowserWindowInfo info{window.id, index, window.minimized, window.incognito, window.activeTabIndex, {}};
        std::int64_t k = 0;
        for (const auto& tab : window.tabs) info.tabs.push_back({tab.id, ++k, tab.title, tab.url, false});
        result.push_back(std::move(info));
    }
    return result;
}

std::vector<BrowserWindowInfo> firefoxWindows(const FirefoxSnapshot& snapshot) {
    std::vector<BrowserWindowInfo> result;
    for (const auto& window : snapshot.windows) {
        if (window.tabs.empty()) continue;
        // Numbered from the entries already listed, so a skipped window leaves no gap: with the
        // second of three empty, the results carry 1 and 2. The active index stays 1 when no tab
        // is the selected one.
        BrowserWindowInfo info{
            window.id, static_cast<std::int64_t>(result.size()) + 1, window.minimized, window.isPrivate, 1, {}};
        std::int64_t k = 0;
        bool found = false;
        for (const auto& tab : window.tabs) {
            ++k;
            // The snapshot holds one address per window, given here to the tab whose id is
            // selected; without a selection every address in the window is hidden.
            const bool shown = window.selected && tab.id == *window.selected;
            if (shown && !found) info.activeTabIndex = k;
            found = found || shown;
            info.tabs.push_back({tab.id, k, tab.title, shown ? window.url : "", !shown});
        }
        result.push_back(std::move(info));
    }
    return result;
}

std::expected<std::vector<BrowserWindowInfo>, BrowserCatalogError> parseSafariList(const std::string& reply) {
    const auto unexpected = [&] {
        return std::unexpected(BrowserCatalogError{"unexpected answer from Safari (" + std::to_string(reply.size()) +
                                                       " bytes; not logged: it holds your tab titles)",
                                                   false});
    };
    const auto parsed = platform::foundation::json::parse(reply);
    if (!parsed || !parsed->is_array()) return unexpected();
    const json& list = *parsed;
    std::vector<BrowserWindowInfo> result;
    // at() throws on a missing key and get() on a wrong type; both land in the catch below, so one
    // bad window rejects the whole reply.
    try {
        for (const auto& window : list) {
            BrowserWindowInfo info{
                window.at("id").get<std::string>(),       static_cast<std::int64_t>(result.size()) + 1,
                window.at("minimized").get<bool>(),       false,
                platform::foundation::json::wholeNumberAt<std::int64_t>(window, "current"), {}};
            std::int64_t k = 0;
            for (const auto& tab : window.at("tabs")) {
                ++k;
                info.tabs.push_back({std::to_string(k), k, tab.at("title").get<std::string>(),
                                     tab.at("url").get<std::string>(), false});
            }
            result.push_back(std::move(info));
        }
    } catch (const json::exception&) {
        return unexpected();
    }
    return result;
}

std::expected<std::vector<BrowserWindowInfo>, BrowserCatalogError> windows(const BrowserApp& browser, Pid pid,
                                                                           double timeout, const ScriptRunner& run) {
    switch (browser.family) {
        case BrowserFamily::chromium: {
            auto driver = browserDrivers().chrome(pid, timeout);
            if (!driver) {
                return std::unexpected(
                    BrowserCatalogError{"can't address " + browser.name + " pid " + std::to_string(pid), false});
            }
            // Tabs are asked for in every window because chromeWindows() drops a window without
            // them. A race is reported like any other failure, not retried here.
            auto snapshot = driver->snapshot([](const std::string&) { return true; }, true);
            if (!snapshot) {
                return std::unexpected(
                    BrowserCatalogError{snapshot.error().description, refused(snapshot.error().description)});
            }
            return chromeWindows(*snapshot);
        }
        case BrowserFamily::safari: {
            const auto result = run ? run(BrowserScripts::safariCatalog, {std::to_string(pid)}, timeout)
                                    : runOSA(BrowserScripts::safariCatalog, {std::to_string(pid)}, timeout);
            if (!result.ok) return std::unexpected(BrowserCatalogError{result.error, refused(result.error)});
            return parseSafariList(result.output);
        }
        case BrowserFamily::firefox: {
            // The reader takes no time limit, so `timeout` has no effect on this route. Its error
            // carries a kind, so no text search is needed.
            auto snapshot = browserDrivers().readFirefox(pid);
            if (!snapshot) {
                return std::unexpected(BrowserCatalogError{
                    snapshot.error().detail, snapshot.error().kind == FirefoxReadError::Kind::notAllowed});
            }
            return firefoxWindows(*snapshot);
        }
    }
    // Reached only when the family matches no case above; the caller gets an empty list, not an
    // error.
    return std::vector<BrowserWindowInfo>{};
}

}  // namespace BrowserCatalog

// The raw status is kept for every kind, so two different unknown codes stay unequal under ==.
AutomationAccess AutomationAccess::fromStatus(std::int32_t status) {
    switch (status) {
        case 0: return {Kind::granted, status};
        case -1743: return {Kind::denied, status};
        case -1744: return {Kind::notDetermined, status};
        case -600: return {Kind::notRunning, status};
        default: return {Kind::unknown, status};
    }
}

namespace AutomationPermission {

AutomationAccess determine(const std::shared_ptr<platform::desktop::Desktop>& desktop, const std::string& bundleID,
                           bool ask) {
    return AutomationAccess::fromStatus(platform::scripting::determinePermissionToAutomate(desktop, bundleID, ask));
}

}  // namespace AutomationPermission

}  // namespace tarnhollow::engine
