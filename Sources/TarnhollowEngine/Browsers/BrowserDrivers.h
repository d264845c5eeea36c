#pragma once
// What the rest of the engine uses of the Chromium and Firefox drivers, and
// the value records they speak in. Recovery puts back the browser windows a
// session minimized, also in the watcher and at the next launch, when no
// browser guard exists: for a Chromium-family browser through a Chrome driver,
// for Firefox through the Firefox reader and driver. The live drivers register
// themselves with setBrowserDrivers(); until they do, no browser is reachable
// (no Chrome driver can be made, every Firefox read fails as not responding).
//
// The drivers are synchronous and may block for their time limit; call them
// off the main thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {

// The window and tab of the last window an apply() opened.
struct OpenedTab {
    std::string window;
    std::string tab;
    bool operator==(const OpenedTab&) const = default;
};

// ---- Chromium family -------------------------------------------------------------

// A window, its tab and the tab's address.
struct ChromePlace {
    std::string window;
    std::string tab;
    std::string url;
    bool operator==(const ChromePlace&) const = default;
};

// One read of a Chromium-family browser.
struct ChromeSnapshot {
    struct Tab {
        std::string id;
        std::string url;
        std::string title;  // "" when titles were not read
        bool operator==(const Tab&) const = default;
    };
    struct Window {
        std::string id;
        bool minimized = false;
        std::int64_t activeTabIndex = 1;  // 1-based
        bool incognito = false;
        std::vector<Tab> tabs;  // empty when the read skipped them
        std::optional<Rect> bounds;

        // The tab at activeTabIndex when inside the list, else the first tab.
        std::optional<Tab> activeTab() const;
        bool operator==(const Window&) const = default;
    };
    std::vector<Window> windows;  // front window first
    bool operator==(const ChromeSnapshot&) const = default;
};

// One step for the Chrome driver.
struct ChromeAction {
    struct CloseWindow {
        std::string window;
        bool operator==(const CloseWindow&) const = default;
    };
    struct Minimize {
        std::string window;
        bool operator==(const Minimize&) const = default;
    };
    struct Unminimize {
        std::string window;
        bool operator==(const Unminimize&) const = default;
    };
    struct CloseTab {
        std::string window;
        std::string tab;
        bool operator==(const CloseTab&) const = default;
    };
    struct SetURL {
        std::string window;
        std::string tab;
        std::string url;
        bool operator==(const SetURL&) const = default;
    };
    struct ResetIfOutside {
        std::string window;
        std::string tab;
        std::string prefix;
        std::vector<std::string> also;
        std::string url;
        bool operator==(const ResetIfOutside&) const = default;
    };
    struct ActivateTab {
        std::string window;
        std::string tab;
        bool operator==(const ActivateTab&) const = default;
    };
    struct OpenWindow {
        std::string url;
        bool operator==(const OpenWindow&) const = default;
    };
    // The window comes in front of the browser's other windows; the browser
    // is not activated.
    struct Raise {
        std::string window;
        bool operator==(const Raise&) const = default;
    };

    std::variant<CloseWindow, Minimize, Unminimize, CloseTab, SetURL, ResetIfOutside, ActivateTab, OpenWindow, Raise>
        value;

    static ChromeAction unminimize(std::string window) { return {Unminimize{std::move(window)}}; }
    static ChromeAction minimize(std::string window) { return {Minimize{std::move(window)}}; }
    static ChromeAction raise(std::string window) { return {Raise{std::move(window)}}; }
    bool operator==(const ChromeAction&) const = default;
};

// A failed Chrome driver call. A race (the windows changed while they were
// read) is worth repeating; any other failure is not.
struct ChromeDriverError {
    enum class Kind { failure, race };
    Kind kind = Kind::failure;
    std::string description;
    bool operator==(const ChromeDriverError&) const = default;
};

// What is used of a Chrome driver (one browser process, addressed by pid).
class ChromeDriving {
public:
    virtual ~ChromeDriving() = default;
    // Reads every window; tabs only of the windows `includeTabs` accepts,
    // titles only when `titles` is set.
    virtual std::expected<ChromeSnapshot, ChromeDriverError> snapshot(
        const std::function<bool(const std::string& windowID)>& includeTabs, bool titles) = 0;
    // Performs the actions in order, stopping at the first failure (for an
    // unminimize of an unknown window: "can't find window <id>").
    virtual std::expected<std::optional<OpenedTab>, ChromeDriverError> apply(
        const std::vector<ChromeAction>& actions) = 0;

    // What the browser guard uses besides; a driver that offers none of it
    // fails them with "not supported".
    using Done = std::expected<void, ChromeDriverError>;
    // The tabs the last apply() really sent back (a reset re-checks its tab
    // as it acts and leaves one that came back by itself alone).
    virtual std::set<std::string> resetTabsDone() const { return {}; }
    // Shows the window with the tab active, in front, and the browser active.
    virtual Done select(const std::string& window, const std::string& tab);
    virtual Done closeWindow(const std::string& window);
    virtual Done addTab(const std::string& window, const std::string& url);
    // The browser comes to the front.
    virtual Done activate();
    // The front window, its active tab and that tab's address.
    virtual std::expected<ChromePlace, ChromeDriverError> capture();
    // Opens a window on the address; closes it again when that fails after
    // it appeared.
    virtual std::expected<ChromePlace, ChromeDriverError> openWindow(const std::string& url);
};

// ---- Firefox ---------------------------------------------------------------------

struct FirefoxSnapshot {
    struct Tab {
        std::string id;
        std::string title;
        bool operator==(const Tab&) const = default;
    };
    struct Window {
        std::string id;
        std::string title;
        bool minimized = false;
        bool isPrivate = false;
        std::vector<Tab> tabs;
        std::optional<std::string> selected;
        std::string url;
        std::optional<Rect> frame;
        bool dialog = false;
        bool popup = false;
        bool operator==(const Window&) const = default;
    };
    std::vector<Window> windows;
    bool operator==(const FirefoxSnapshot&) const = default;
};

struct FirefoxReadError {
    enum class Kind { notAllowed, notResponding, unrecognized };
    Kind kind = Kind::notResponding;
    std::string detail;  // the user-facing text, also the description
    bool operator==(const FirefoxReadError&) const = default;
};

struct FirefoxAction {
    struct Minimize {
        std::string window;
        bool operator==(const Minimize&) const = default;
    };
    struct Unminimize {
        std::string window;
        bool operator==(const Unminimize&) const = default;
    };
    struct Select {
        std::string window;
        std::string tab;
        bool operator==(const Select&) const = default;
    };
    struct SendBack {
        std::string window;
        std::string tab;
        std::string prefix;
        std::vector<std::string> also;
        std::string url;
        bool operator==(const SendBack&) const = default;
    };
    struct OpenTab {
        std::string window;
        std::string url;
        bool operator==(const OpenTab&) const = default;
    };
    struct OpenWindow {
        std::string url;
        bool operator==(const OpenWindow&) const = default;
    };

    std::variant<Minimize, Unminimize, Select, SendBack, OpenTab, OpenWindow> value;

    static FirefoxAction unminimize(std::string window) { return {Unminimize{std::move(window)}}; }
    static FirefoxAction minimize(std::string window) { return {Minimize{std::move(window)}}; }
    bool operator==(const FirefoxAction&) const = default;
};

// What is used of a Firefox driver (one process, through the shared registry
// of Accessibility elements).
class FirefoxDriving {
public:
    virtual ~FirefoxDriving() = default;
    virtual Pid pid() const = 0;
    // Send-backs that really typed an address.
    virtual std::int64_t sendBacksDone() const = 0;
    // Performs the actions in order, stopping at the first failure ("Firefox
    // refused AXMinimized (AXError <code>)", "Firefox element <id> is gone").
    virtual std::expected<std::optional<OpenedTab>, std::string> apply(const std::vector<FirefoxAction>& actions) = 0;
};

// The restore rule of the Firefox planner: one unminimize for each minimized
// window of the snapshot not in `keepMinimized`, in snapshot order.
std::vector<FirefoxAction> firefoxRestoreActions(const FirefoxSnapshot& snapshot,
                                                 const std::set<std::string>& keepMinimized);

// ---- The registered drivers -------------------------------------------------------

struct BrowserDrivers {
    // A Chrome driver for the process with this reply time limit (seconds);
    // null when none can be made for the process.
    std::function<std::unique_ptr<ChromeDriving>(Pid pid, double timeout)> chrome;
    // The live read of a Firefox process through the shared registry.
    std::function<std::expected<FirefoxSnapshot, FirefoxReadError>(Pid pid)> readFirefox;
    // A Firefox driver for the process on the shared registry; null when none
    // can be made.
    std::function<std::unique_ptr<FirefoxDriving>(Pid pid)> firefox;
};

// The drivers registered for this process (a copy; safe from any thread).
BrowserDrivers browserDrivers();
// Registers the live drivers (or fakes, in tests). Missing members fall back
// to the unreachable defaults.
void setBrowserDrivers(BrowserDrivers drivers);
// Drivers that reach no browser.
BrowserDrivers unreachableBrowserDrivers();

}  // namespace tarnhollow::engine
