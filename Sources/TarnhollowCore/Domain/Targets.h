// The core's picture of what is open at one moment (the catalogue) and the
// start sheet's rows built from it.
//
// The catalogue adapter of the app shell reads running apps and supported
// browsers (with their windows and tabs) into a `Catalog`; `CatalogBuilder`
// turns one into `TargetRow`s, the list the start sheet shows. Everything
// here is a plain value: compared field by field in declaration order, and
// hashed over the same fields where a type is hashable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnhollow::core {

// One supported browser (an entry of the engine's browser table).
struct BrowserRef {
    std::string bundleID;
    std::string name;      // short name, "Chrome"
    std::string fullName;  // application name, "Google Chrome"

    // The Firefox family, whose windows are read through Accessibility.
    bool readsByAccessibility() const;

    friend bool operator==(const BrowserRef&, const BrowserRef&) = default;
};

// JSON: {"bundleID", "name", "fullName"}, all three required strings.
void to_json(nlohmann::json& json, const BrowserRef& browser);
void from_json(const nlohmann::json& json, BrowserRef& browser);

// Whether the system lets this application automate a browser.
enum class BrowserAccess { granted, notDetermined, denied };

// One tab of a browser window.
struct TabItem {
    std::string id;          // the tab's identity within its window
    std::int64_t index = 0;  // position in the window, from 1
    std::string title;       // may be empty
    std::string url;         // empty when the browser does not reveal it
    bool addressHidden = false;

    // A copy with the given address, no longer hidden.
    TabItem with(std::string newURL) const;
    // The title a list shows: the title, else the host of a web address,
    // else "New tab".
    std::string displayTitle() const;
    // The host without a leading "www."; empty when the address has none.
    std::string host() const;
    // Whether the tab can be held to its site: a web page, or an address
    // the browser hides (taken for a web page).
    bool isLockable() const;

    friend bool operator==(const TabItem&, const TabItem&) = default;
};

// One browser window with its tabs.
struct WindowItem {
    BrowserRef browser;
    std::int32_t pid = 0;
    std::string windowID;
    std::int64_t index = 0;  // position among the browser's windows, from 1
    bool incognito = false;
    std::int64_t activeTabIndex = 0;
    std::vector<TabItem> tabs;

    // bundle identifier "/" pid "/" windowID
    std::string id() const;
    // The tab whose index is activeTabIndex, else the first tab.
    std::optional<TabItem> activeTab() const;
    // The first tab with exactly this id.
    std::optional<TabItem> tab(std::string_view tabID) const;

    friend bool operator==(const WindowItem&, const WindowItem&) = default;
};

// One running app that has windows (never a supported browser).
struct AppItem {
    std::string bundleID;
    std::string name;
    std::int64_t windowCount = 0;
    std::optional<std::string> windowTitle;  // front-most non-empty title
    std::int32_t pid = 0;

    const std::string& id() const { return bundleID; }

    friend bool operator==(const AppItem&, const AppItem&) = default;
};

// One running process of a supported browser, with what could be read.
struct BrowserListing {
    BrowserRef browser;
    std::int32_t pid = 0;
    BrowserAccess access = BrowserAccess::notDetermined;
    std::int64_t windowCount = 0;     // counted by the window server
    std::vector<WindowItem> windows;  // empty when not read
    bool unreadable = false;          // granted, but reading failed

    friend bool operator==(const BrowserListing&, const BrowserListing&) = default;
};

// What is open at one moment.
struct Catalog {
    std::vector<BrowserListing> browsers;
    std::vector<AppItem> apps;

    friend bool operator==(const Catalog&, const Catalog&) = default;
};

// One row of the start sheet: a readable browser window, a browser whose
// windows are not listed one by one, or another app.
class TargetRow {
public:
    struct BrowserWindow {
        WindowItem window;
        std::int64_t ofCount = 0;  // windows read from that process
        friend bool operator==(const BrowserWindow&, const BrowserWindow&) = default;
    };
    struct Browser {
        BrowserListing listing;
        friend bool operator==(const Browser&, const Browser&) = default;
    };
    struct App {
        AppItem app;
        friend bool operator==(const App&, const App&) = default;
    };
    using Value = std::variant<BrowserWindow, Browser, App>;

    static TargetRow browserWindow(WindowItem window, std::int64_t ofCount);
    static TargetRow browser(BrowserListing listing);
    static TargetRow app(AppItem app);

    const Value& value() const { return value_; }
    // 0 browserWindow, 1 browser, 2 app.
    std::size_t caseIndex() const { return value_.index(); }

    std::string id() const;  // "w:<window id>", "b:<bundle>/<pid>", "a:<bundle>"
    std::optional<BrowserRef> browser() const;
    bool isBrowser() const;
    std::string bundleID() const;
    std::optional<WindowItem> window() const;
    std::string name() const;
    std::string meta() const;      // window label after the browser name
    std::string subtitle() const;  // the row's second line
    std::string count() const;     // tab count of a window row

    friend bool operator==(const TargetRow&, const TargetRow&) = default;

private:
    explicit TargetRow(Value value) : value_(std::move(value)) {}
    Value value_;
};

// Turns a catalogue into start-sheet rows: browser rows first (in listing
// order), then the apps that are not listed browsers.
struct CatalogBuilder {
    static std::vector<TargetRow> rows(const std::vector<BrowserListing>& browsers, const std::vector<AppItem>& apps);
};

}  // namespace tarnhollow::core

template <>
struct std::hash<tarnhollow::core::BrowserRef> {
    std::size_t operator()(const tarnhollow::core::BrowserRef& value) const noexcept;
};
template <>
struct std::hash<tarnhollow::core::TabItem> {
    std::size_t operator()(const tarnhollow::core::TabItem& value) const noexcept;
};
template <>
struct std::hash<tarnhollow::core::WindowItem> {
    std::size_t operator()(const tarnhollow::core::WindowItem& value) const noexcept;
};
template <>
struct std::hash<tarnhollow::core::AppItem> {
    std::size_t operator()(const tarnhollow::core::AppItem& value) const noexcept;
};
template <>
struct std::hash<tarnhollow::core::BrowserListing> {
    std::size_t operator()(const tarnhollow::core::BrowserListing& value) const noexcept;
};
template <>
struct std::hash<tarnhollow::core::TargetRow> {
    std::size_t operator()(const tarnhollow::core::TargetRow& value) const noexcept;
};
