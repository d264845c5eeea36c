#pragma once
// The user's windows and tabs of one running browser, as the start sheet
// lists them for picking: Safari through a one-shot script, the Chromium
// family through the registered Chrome driver, Firefox through the registered
// Firefox reader. Also whether this app may automate a browser (Apple events),
// asked without or with the system's prompt.
//
// Stateless and synchronous: a listing blocks its caller while the browser
// answers (for Safari the whole script run, for the Chromium family each
// event, is held to the time-out), so call it off the main thread. The
// session itself never uses this: the browser guard reads browsers its own way.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"

namespace tarnhollow::engine {

struct BrowserTabInfo {
    std::string id;  // the browser's tab id; for Safari the tab's position ("1", "2", ...)
    std::int64_t index = 1;
    std::string title;
    std::string url;             // empty when hidden
    bool addressHidden = false;  // Firefox shows only the selected tab's address
    bool operator==(const BrowserTabInfo&) const = default;
};

struct BrowserWindowInfo {
    std::string id;
    std::int64_t index = 1;  // position counting from 1; windows without tabs keep their number
    bool minimized = false;
    bool incognito = false;  // always false for Safari
    std::int64_t activeTabIndex = 1;
    std::vector<BrowserTabInfo> tabs;  // never empty in a listing

    // The tab at activeTabIndex, else the first tab; none without tabs.
    std::optional<BrowserTabInfo> activeTab() const;
    bool operator==(const BrowserWindowInfo&) const = default;
};

struct BrowserCatalogError {
    std::string description;
    bool notAllowed = false;  // the Automation (or, for Firefox, Accessibility) permission is missing
    bool operator==(const BrowserCatalogError&) const = default;
};

namespace BrowserCatalog {

// Runs a one-shot script text with its arguments and time limit.
using ScriptRunner =
    std::function<ScriptResult(const std::string& script, const std::vector<std::string>& arguments, double timeout)>;

// The browser's windows with their tabs, in the browser's window order.
// Without a runner Safari's script goes through runOSA.
std::expected<std::vector<BrowserWindowInfo>, BrowserCatalogError> windows(const BrowserApp& browser, Pid pid,
                                                                           double timeout,
                                                                           const ScriptRunner& run = {});

// Safari's catalogue reply (a JSON array of {"id", "minimized", "current",
// "tabs": [{"title", "url"}]}). A reply that can't be read is described by
// its size only: it holds the user's tab titles.
std::expected<std::vector<BrowserWindowInfo>, BrowserCatalogError> parseSafariList(const std::string& reply);
std::vector<BrowserWindowInfo> chromeWindows(const ChromeSnapshot& snapshot);
std::vector<BrowserWindowInfo> firefoxWindows(const FirefoxSnapshot& snapshot);

}  // namespace BrowserCatalog

// Whether this app may send Apple events to a browser.
struct AutomationAccess {
    enum class Kind { unknown, granted, denied, notDetermined, notRunning };
    Kind kind = Kind::unknown;
    std::int32_t code = 0;  // the system's status, kept for `unknown`

    // 0 granted, -1743 denied, -1744 not asked yet, -600 not running, else unknown.
    static AutomationAccess fromStatus(std::int32_t status);
    bool operator==(const AutomationAccess&) const = default;
};

namespace AutomationPermission {

// The Automation page of Privacy & Security in System Settings.
inline constexpr const char* settingsURL = "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";

// Asks the desktop, showing its consent prompt when `ask` is set and the
// user has not answered yet (that blocks until they do).
AutomationAccess determine(const std::shared_ptr<platform::desktop::Desktop>& desktop, const std::string& bundleID,
                           bool ask);
inline AutomationAccess status(const std::shared_ptr<platform::desktop::Desktop>& desktop,
                               const std::string& bundleID) {
    return determine(desktop, bundleID, false);
}
inline AutomationAccess request(const std::shared_ptr<platform::desktop::Desktop>& desktop,
                                const std::string& bundleID) {
    return determine(desktop, bundleID, true);
}

}  // namespace AutomationPermission

}  // namespace tarnhollow::engine
