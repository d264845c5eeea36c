#pragma once
// The engine's shared vocabulary: the table of supported browsers, what a
// session keeps in front (EngineTarget) and its whole configuration
// (EngineConfig), the status published after each pass (EngineStatus) with its
// problems and locked browser windows, the counts returned at the end
// (SessionStats), what a display's backdrop content is told
// (BackdropDisplayState), the error that refuses a start, and the callback
// interfaces between the engine, the app shell and the backdrop content.
//
// Everything here is plain data copied by value; the only behaviour is the
// browser lookup, the start-page prefix rule and the problem sentences.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::engine {

using Pid = std::int32_t;
using WindowNumber = std::uint32_t;
using DisplayID = std::uint32_t;
// Global window-server coordinates: points, origin at the top-left corner of
// the primary display, y downwards.
using Rect = platform::desktop::Rect;

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

// ---- Browsers -------------------------------------------------------------

enum class BrowserFamily { chromium, safari, firefox };
std::string_view toText(BrowserFamily family);
// Exactly "chromium", "safari" or "firefox" (case-sensitive).
std::optional<BrowserFamily> browserFamilyFromText(std::string_view text);

struct BrowserApp {
    std::string bundleID;
    std::string name;  // short name used in texts
    std::string fullName;
    BrowserFamily family = BrowserFamily::chromium;

    bool operator==(const BrowserApp&) const = default;

    static const BrowserApp& chrome();
    static const BrowserApp& chromeBeta();
    static const BrowserApp& chromeDev();
    static const BrowserApp& chromeCanary();
    static const BrowserApp& safari();
    static const BrowserApp& safariPreview();
    static const BrowserApp& firefox();
    static const BrowserApp& firefoxDeveloper();
    static const BrowserApp& firefoxNightly();

    // The nine supported browsers in table order.
    static const std::vector<BrowserApp>& all();
    // The first row whose bundle identifier equals `bundleID` exactly.
    static std::optional<BrowserApp> with(const std::optional<std::string>& bundleID);
};

// One tab chosen at session start, held to its prefix by the browser guard.
struct LockedPage {
    std::string tabID;
    std::int64_t tabIndex = 0;
    std::string url;
    std::string prefix;  // addresses beginning with it stay allowed
    std::string title;
    bool operator==(const LockedPage&) const = default;
};

// One chosen window of a running browser; no pages means the whole window.
struct BrowserLock {
    BrowserApp browser;
    Pid pid = 0;
    std::string windowID;
    std::vector<LockedPage> pages;

    bool isWholeWindow() const { return pages.empty(); }
    static BrowserLock wholeWindow(BrowserApp browser, Pid pid, std::string windowID);
    bool operator==(const BrowserLock&) const = default;
};

// A page the browser guard opens at session start for a browser-front target.
struct StartPage {
    // How much of the page's site stays allowed.
    enum class Scope { page, section, site };

    std::string url;
    std::string prefix;
    std::optional<Scope> scope;
    std::optional<std::string> name;  // the text the page is shown by

    // Sets `prefix` from the scope's rule.
    static StartPage withScope(std::string url, Scope scope, std::optional<std::string> name = std::nullopt);
    bool operator==(const StartPage&) const = default;
};

// A web address lower-cased and split into its host (with any port) and the
// rest from the first "/", "?" or "#"; none for schemes other than http and
// https.
struct WebParts {
    std::string host;
    std::string rest;
};
std::optional<WebParts> webParts(std::string_view url);

// An address's web site: its host part, lower-cased, with one leading "www."
// removed. Addresses that are not http or https, or have an empty host, have
// none. Start-page prefixes and the browser guard's tab locks share this rule.
std::optional<std::string> webSite(std::string_view url);

// The lock prefix of `url` for a scope: the page up to its fragment, its
// section (the folder it is in) or its site root. Addresses that are not web
// addresses keep everything before their first "#".
std::string prefixFor(StartPage::Scope scope, std::string_view url);

// ---- What a session keeps in front -------------------------------------------

struct EngineTarget {
    // An application (a whole browser is one too).
    struct App {
        std::string bundleID;
        bool operator==(const App&) const = default;
    };
    // Chosen tabs, or a whole window, of a running browser.
    struct BrowserTab {
        BrowserLock lock;
        bool operator==(const BrowserTab&) const = default;
    };
    // A browser whose front window is opened on the given start pages.
    struct BrowserFront {
        BrowserApp browser;
        std::vector<StartPage> pages;
        bool operator==(const BrowserFront&) const = default;
    };

    std::variant<App, BrowserTab, BrowserFront> value;

    static EngineTarget app(std::string bundleID) { return {App{std::move(bundleID)}}; }
    static EngineTarget browserTab(BrowserLock lock) { return {BrowserTab{std::move(lock)}}; }
    static EngineTarget browserFront(BrowserApp browser, std::vector<StartPage> pages) {
        return {BrowserFront{std::move(browser), std::move(pages)}};
    }

    const std::string& bundleID() const;
    // Absent for an app target.
    std::optional<BrowserApp> browser() const;

    bool operator==(const EngineTarget&) const = default;
};

// The whole input of one session. Never compared: a configuration is built
// once and handed over.
struct EngineConfig {
    std::vector<EngineTarget> targets;  // never empty
    std::set<std::string> allowed;      // further apps that stay visible
    bool dryRun = false;
    std::optional<Pid> browserPID;                  // a fixed browser process for every guard
    std::optional<std::string> relaunchAfterCrash;  // bundle the watcher opens again

    // A configuration of one target.
    static EngineConfig withTarget(EngineTarget target, std::set<std::string> allowed, bool dryRun,
                                   std::optional<Pid> browserPID = std::nullopt,
                                   std::optional<std::string> relaunchAfterCrash = std::nullopt);
    // The first target. Precondition: `targets` is not empty.
    const EngineTarget& target() const { return targets.front(); }
};

// ---- Status -----------------------------------------------------------------

// A condition the user must be told about.
struct EngineProblem {
    enum class Kind {
        browserPageKeptLeaving,  // carries the site that kept sending the page away
        targetReopening,
        targetKeepsClosing,
        browserNotAllowed,
        browserNotResponding,
        browserSafetyStop,
    };

    Kind kind = Kind::targetReopening;
    std::string site;  // only for browserPageKeptLeaving; empty otherwise

    static EngineProblem browserPageKeptLeaving(std::string site) {
        return {Kind::browserPageKeptLeaving, std::move(site)};
    }
    static EngineProblem targetReopening() { return {Kind::targetReopening, {}}; }
    static EngineProblem targetKeepsClosing() { return {Kind::targetKeepsClosing, {}}; }
    static EngineProblem browserNotAllowed() { return {Kind::browserNotAllowed, {}}; }
    static EngineProblem browserNotResponding() { return {Kind::browserNotResponding, {}}; }
    static EngineProblem browserSafetyStop() { return {Kind::browserSafetyStop, {}}; }

    // The engine's sentence for its log.
    std::string text(std::string_view appName) const;

    bool operator==(const EngineProblem&) const = default;
};

// One locked browser window as the session interface shows it.
struct SessionTabWindow {
    struct Page {
        std::string title;
        std::string url;
        bool operator==(const Page&) const = default;
    };

    // Bundle identifier, "/", position among the guard's tab windows.
    std::string id;
    BrowserApp browser;
    Pid pid = 0;
    std::vector<Page> pages;
    std::int64_t front = 0;
    std::optional<WindowNumber> windowNumber;

    bool operator==(const SessionTabWindow&) const = default;
};

// The id of a locked browser window: "com.apple.Safari/0".
std::string tabWindowID(std::string_view bundleID, std::size_t index);

struct EngineStatus {
    std::optional<EngineProblem> problem;
    std::optional<std::string> problemApp;  // absent: the session's target
    std::vector<Rect> targetFrames;
    std::vector<SessionTabWindow> tabWindows;
    bool operator==(const EngineStatus&) const = default;
};

// Why a session, or a diagnostics archive, could not be made; the message is
// shown as it stands.
struct EngineStartError {
    std::string message;
    const std::string& description() const { return message; }
    bool operator==(const EngineStartError&) const = default;
};

// What a session handled, returned when it ends.
struct SessionStats {
    std::int64_t appsKeptAway = 0;
    std::int64_t appsOpenedDuringSession = 0;
    std::int64_t pagesSentBack = 0;
    std::int64_t reopens = 0;
    bool operator==(const SessionStats&) const = default;
};

// What the content of one display's backdrop window is told.
struct BackdropDisplayState {
    DisplayID displayID = 0;
    Size size;
    bool isPrimary = false;
    bool isCovered = false;
    // Target frames clipped to the display, moved so that its top-left
    // corner is the origin.
    std::vector<Rect> targetFrames;
    bool targetAnywhere = false;
    bool operator==(const BackdropDisplayState&) const = default;
};

// ---- Callbacks ----------------------------------------------------------------

class SessionEngine;

// How the engine reports to the app shell; called on the main thread.
class SessionEngineDelegate {
public:
    virtual ~SessionEngineDelegate() = default;
    // After each published pass.
    virtual void engineDidUpdate(SessionEngine& engine, const EngineStatus& status) = 0;
    // The emergency exit chord was pressed; ending the session is the
    // delegate's decision.
    virtual void engineExitHotKeyPressed(SessionEngine& engine) = 0;
    // A browser guard sent a page back into its scope.
    virtual void engineDidSendBack(SessionEngine& engine, const std::string& url, const std::string& tabWindowID) {
        (void)engine;
        (void)url;
        (void)tabWindowID;
    }
};

// What one display's backdrop window shows. The view layer is not part of the
// engine: the content draws itself into the window the engine made for it,
// which it learns through attach().
class BackdropContent {
public:
    virtual ~BackdropContent() = default;
    // The backdrop window this content fills (and follows when it resizes).
    virtual void attach(WindowNumber window) = 0;
    virtual void update(const BackdropDisplayState& state) = 0;
};

class BackdropContentFactory {
public:
    virtual ~BackdropContentFactory() = default;
    virtual std::shared_ptr<BackdropContent> makeContent() = 0;
};

}  // namespace tarnhollow::engine

template <>
struct std::hash<tarnhollow::engine::BrowserFamily> {
    std::size_t operator()(tarnhollow::engine::BrowserFamily family) const noexcept;
};
template <>
struct std::hash<tarnhollow::engine::BrowserApp> {
    std::size_t operator()(const tarnhollow::engine::BrowserApp& app) const noexcept;
};
template <>
struct std::hash<tarnhollow::engine::StartPage::Scope> {
    std::size_t operator()(tarnhollow::engine::StartPage::Scope scope) const noexcept;
};
