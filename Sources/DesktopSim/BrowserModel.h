#pragma once
// The browsers of the simulated desktop: Safari, the Chromium family and
// Firefox running as placeholder apps, each with its windows (numbers from the
// window server, so they are listed, hide with their app and are drawn) and
// tabs, and the three ways other processes reach them:
//
// - scripting (Apple events): object references such as "window id 5 of the
//   app, its current tab" with get, set, count, make, close and activate, in
//   each family's own vocabulary, refused without the caller's Automation
//   permission; the osascript stand-in and the Scripting Bridge stand-in speak
//   it;
// - accessibility: each window's element tree (window, toolbar with the
//   address field, tab strip, tab panel with the web area), attributes,
//   settable attributes and actions, refused for a caller that is not trusted;
// - key events posted to the browser's process, which it acts on as a browser
//   does;
// - the person's pointer and keyboard on the desktop (clicks on tabs, their
//   close buttons, the new-tab button, the window's buttons and the address
//   field; Command-key shortcuts; typing), acting through the same changes as
//   the control tool's verbs. Where each part lies is BrowserLayout's.
//
// Behaviours for tests: a delay before a new window appears, a new-window
// request that opens two, redirects (an address that lands elsewhere after a
// while, every time or only the first time it loads, to the same address or a
// new one each time), hooks that change the browser after a given number of reads (races),
// a hung browser that answers no request, full-screen windows (seeded, or
// every new one) that refuse to minimize, a Chrome that refuses addresses set by script, a Firefox whose
// accessibility tree comes late or whose page takes the focus back from the
// address field or that asks before closing a window of several tabs, Firefox
// dialog and pop-up windows, per-caller permissions and
// managed preferences.
//
// Part of the desktop model: single-threaded, time from the model's clock,
// timed changes run from the model's timers. Windows and tabs are in
// BrowserModel.cpp, scripting replies in BrowserScripting.cpp, the
// accessibility tree in BrowserAccessibility.cpp, permissions in
// BrowserPermissions.cpp and input in BrowserInput.cpp.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DesktopSim/BrowserLayout.h"
#include "Platform/Desktop/AXError.h"
#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::desktopsim {

class DesktopModel;
namespace desktop = platform::desktop;

enum class BrowserKind { safari, chromium, firefox };
// The browser family of a bundle identifier; absent for other apps.
std::optional<BrowserKind> browserKind(const std::string& bundleID);

// Apple-event error numbers as the platform gives them.
namespace scriptError {
inline constexpr int notRunning = -600;
inline constexpr int cantConvert = -1700;
inline constexpr int noSuchObject = -1728;
inline constexpr int badIndex = -1719;
inline constexpr int timedOut = -1712;
inline constexpr int notAuthorized = -1743;
inline constexpr int wouldAsk = -1744;
inline constexpr int handlerFailed = -10000;
inline constexpr int accessNotAllowed = -10003;
}  // namespace scriptError
namespace axError = desktop::axError;

enum class Permission { granted, denied, notDetermined };
std::optional<Permission> permissionFromText(const std::string& text);
std::string toText(Permission permission);

struct BrowserTab {
    std::uint64_t id = 0;
    std::string url;
    std::string title;
    std::optional<std::string> redirectTo;  // where the page moves on by itself
    double redirectAt = 0;
    // Addresses the person can go back and forward to, nearest last.
    std::vector<std::string> back, forward;
};

struct BrowserWindow {
    std::uint64_t id = 0;
    desktop::WindowNumber number = 0;
    std::vector<BrowserTab> tabs;
    std::size_t current = 0;  // index into tabs
    bool minimized = false;
    bool privateWindow = false;
    bool fullScreen = false;  // refuses to minimize
    desktop::Rect bounds;
    std::optional<desktop::Rect> restoreBounds;  // the frame before full screen or a zoom
    bool addressFocused = false;
    bool addressSelected = false;  // the field's whole text is selected
    std::string typed;             // the address field's text while it has focus
    // Firefox's other window kinds: a dialog window (a window-modal dialog, no
    // tabs) and a pop-up (one page, no tab strip).
    bool dialog = false;
    bool popup = false;
    int pageReturns = 0;  // Return keys that reached the page instead of the address field
};

struct Redirect {
    std::string from;  // an address, or a prefix when it ends with "*"
    std::string to;
    double after = 0;
    bool once = false;      // moves a page on only the first time it loads (a sign-in trip)
    bool numbered = false;  // `to` gets the count of its moves appended: a new address each time
    bool used = false;
    std::int64_t moves = 0;
};

// What a person typed into the address field turned into the address the
// browser loads: an address with its scheme as typed, a host or address
// without one over https, anything else (a word, words) a search on the
// family's search page.
std::string addressForTyped(BrowserKind kind, const std::string& typed);

// Test behaviours of one browser.
struct BrowserKnobs {
    double newWindowDelay = 0;       // seconds before a requested window appears
    bool twoNewWindows = false;      // the next new-window request opens two
    bool hung = false;               // answers no scripting or accessibility request
    bool refuseAddresses = false;    // a script setting a tab's address fails
    double treeDelay = 0;            // Firefox lists no windows until this long after its tree is switched on
    bool pageTakesFocus = false;     // Firefox's page takes the focus back from the address field
    bool confirmClose = false;       // closing a window of several tabs asks first (a dialog window)
    bool fullScreenWindows = false;  // windows opened from now on are full screen (refuse to minimize)
    std::vector<Redirect> redirects;
    std::map<std::string, std::string> titles;  // page titles by address
};

// The outcome of a scripting or accessibility request: a value, an error with
// its platform number, or no answer at all (a hung browser).
struct AutomationAnswer {
    nlohmann::json value;
    int error = 0;
    std::string message;
    bool unanswered = false;
    static AutomationAnswer ok(nlohmann::json value) { return {std::move(value), 0, {}, false}; }
    static AutomationAnswer fail(int number, std::string message) {
        return {nullptr, number, std::move(message), false};
    }
    nlohmann::json toJSON() const;
};

class BrowserModel {
public:
    using Clock = std::function<double()>;
    BrowserModel(DesktopModel& desktop, Clock clock);

    // Whether the process is a running browser of the desktop.
    bool isBrowser(desktop::Pid pid);

    // Seeds a browser from a scenario entry: {"windows": [{"tabs": [{"url", "title"}], "current": 1,
    // "minimized", "private", "fullScreen", "bounds", "dialog", "popup"}], "knobs": {...}}. Replaces its windows.
    // A tab's title is the page's own: any browser that loads that address later shows it too.
    std::optional<std::string> seed(desktop::Pid pid, const nlohmann::json& description);
    // Permissions and policies: {"automation": {"default": "granted", "promptAnswer": "granted",
    // "grants": [{"controller", "target", "state"}]}; a prompt answer "person" leaves the question to
    // the person, on the desktop's prompt, "accessibility": {"default": true, "trusted": {...}},
    // "managedPreferences": {"<bundle id>": {"<key>": value}}}.
    std::optional<std::string> configure(const nlohmann::json& description);

    // The person at the browser (the control tool) and hooks. Errors are texts.
    std::expected<nlohmann::json, std::string> person(const nlohmann::json& request);
    std::expected<nlohmann::json, std::string> state(desktop::Pid pid);
    // The record of browser `pid`'s window `number` as `state` describes it,
    // without making the description: the desktop reads it for every
    // browser window each time it composes. None for another window; it
    // holds until the browser next changes.
    const BrowserWindow* windowRecord(desktop::Pid pid, desktop::WindowNumber number);

    // Apple events. `caller` is the process the desktop's peer check named.
    AutomationAnswer script(desktop::Pid caller, const nlohmann::json& request);
    // Whether `caller` may send Apple events to the app with this bundle identifier:
    // 0, -1743, -1744 or -600; asking settles an undetermined permission, or,
    // when the person answers prompts, shows the desktop's prompt and answers
    // -1744 until they do.
    int automationPermission(desktop::Pid caller, const std::string& bundleID, bool ask);
    // The record itself, running or not: what the controller may do to the target.
    Permission automationRecord(const std::string& controller, const std::string& target) const;
    // Accessibility: element attributes, settable attributes, actions, key events.
    AutomationAnswer accessibility(desktop::Pid caller, const nlohmann::json& request);
    bool accessibilityTrusted(desktop::Pid caller);
    // The records by controller, for the desktop's settings window.
    bool trusted(const std::string& controller) const;
    std::vector<std::string> trustedControllers() const;
    const std::map<std::pair<std::string, std::string>, Permission>& automationRecords() const { return automation_; }
    // A reset: the controller's trust, or its automation records for every
    // target, forgotten; answers how many records went.
    int forgetTrust(const std::string& controller) { return int(trusted_.erase(controller)); }
    int forgetAutomation(const std::string& controller) {
        return int(std::erase_if(automation_, [&](const auto& entry) { return entry.first.first == controller; }));
    }
    // An app's managed preference (set by policy); null when none is set.
    nlohmann::json managedPreference(const std::string& bundleID, const std::string& key) const;

    // The person's pointer and keyboard (BrowserInput.cpp). A press of the
    // left button at a screen point on one of the browser's windows, already
    // activated and made key by the desktop; a key press with the
    // characters it types (US layout) for the browser's key window, or its
    // front window when it has none. False when the process is not a
    // running browser.
    bool pointerDown(desktop::Pid pid, desktop::WindowNumber number, desktop::Point at, std::uint64_t modifiers);
    bool keyDown(desktop::Pid pid, std::optional<desktop::WindowNumber> number, std::uint16_t keyCode,
                 std::uint64_t modifiers, const std::string& characters);
    // Where the parts of a browser window lie on the screen; absent for
    // other windows.
    std::optional<BrowserLayout> layout(desktop::WindowNumber number);

    // Text lines for the desktop's dump.
    std::string dump();

    std::optional<double> nextTimer() const;
    void runTimers();

    // Who is asking: the nearest ancestor of `pid` (itself included) that is a
    // running app of the desktop or runs from an app's bundle, named as the
    // privacy records know it (DesktopModel::appClient, ::bundleClient); a
    // registered app without a bundle identifier is "pid N" of its process,
    // and so is a process none of whose ancestors is an app.
    std::string controllerOf(desktop::Pid pid);
    // A process that registered may be another app now.
    void forgetController(desktop::Pid pid) { controllers_.erase(pid); }
    // So may every process, once an identifier's key is settled or forgotten.
    void forgetControllers() { controllers_.clear(); }
    // Automation prompts shown so far: "controller → target".
    const std::vector<std::string>& prompts() const { return prompts_; }

private:
    struct Hook {
        int afterReads = 1;
        nlohmann::json action;
    };
    struct Browser {
        desktop::Pid pid = 0;
        BrowserKind kind = BrowserKind::safari;
        std::string bundleID;
        std::string name;
        std::vector<BrowserWindow> windows;  // front to back
        BrowserKnobs knobs;
        std::vector<Hook> hooks;
        std::vector<double> pendingWindows;  // when requested windows appear
        std::uint64_t nextID = 1;
        std::set<std::uint64_t> ownNumbers;
        std::optional<double> treeAt;  // when the accessibility tree was switched on
    };

    Browser* browser(desktop::Pid pid);
    void sync(Browser& browser);
    BrowserWindow* window(Browser& browser, std::uint64_t id);
    BrowserWindow& openWindow(Browser& browser, const std::string& url, bool privateWindow);
    void requestNewWindow(Browser& browser, bool privateWindow);
    BrowserTab& openTab(Browser& browser, BrowserWindow& window, const std::string& url, bool select);
    void navigate(Browser& browser, BrowserTab& tab, const std::string& url);
    void closeTab(Browser& browser, BrowserWindow& window, std::size_t index);
    void closeWindow(Browser& browser, std::uint64_t id);
    // The changes a person's input, the control tool's verbs and
    // accessibility presses share.
    void selectTab(Browser& browser, BrowserWindow& window, std::size_t index);
    // Loads an address in a tab as a person or a script does (back remembers where it was).
    void load(Browser& browser, BrowserWindow& window, std::size_t index, const std::string& url);
    // Back (-1) or forward (+1) in the current tab's history.
    void travel(Browser& browser, BrowserWindow& window, int direction);
    // The window's close button: closes it, or asks first in a dialog window.
    void pressClose(Browser& browser, BrowserWindow& window);
    // The green button: full screen on and off, or with Option a zoom to the display's visible area and back.
    void pressZoom(Browser& browser, BrowserWindow& window, bool zoomOnly);
    void focusAddress(Browser& browser, BrowserWindow& window);
    BrowserLayout layoutOf(const BrowserWindow& window) const;
    bool setMinimized(Browser& browser, BrowserWindow& window, bool minimized);
    void raise(Browser& browser, std::uint64_t id);
    void retitle(Browser& browser, BrowserWindow& window);
    std::string titleFor(const Browser& browser, const std::string& url) const;
    std::string newTabAddress(const Browser& browser) const;
    void countRead(Browser& browser);
    nlohmann::json describe(const Browser& browser) const;

    // Scripting.
    struct Target;
    AutomationAnswer resolve(Browser& browser, const nlohmann::json& ref, Target& target);
    AutomationAnswer get(Browser& browser, const Target& target, const std::string& property);
    AutomationAnswer set(Browser& browser, const Target& target, const std::string& property,
                         const nlohmann::json& value);
    AutomationAnswer make(Browser& browser, const Target& target, const std::string& className,
                          const nlohmann::json& properties);
    nlohmann::json refTo(const Browser& browser, const BrowserWindow& window,
                         std::optional<std::size_t> tab = std::nullopt) const;

    // Accessibility.
    AutomationAnswer axAttribute(Browser& browser, const std::string& element, const std::string& attribute);
    AutomationAnswer axAppAttribute(Browser& browser, const std::string& attribute);
    AutomationAnswer axWindowAttribute(Browser& browser, BrowserWindow& window, const std::string& attribute);
    AutomationAnswer axSet(Browser& browser, const std::string& element, const std::string& attribute,
                           const nlohmann::json& value);
    AutomationAnswer axPerform(Browser& browser, const std::string& element, const std::string& action);
    AutomationAnswer postKey(Browser& browser, const nlohmann::json& request);
    void key(Browser& browser, BrowserWindow* window, std::uint32_t keyCode, std::uint64_t flags,
             const std::string& chars);
    nlohmann::json axTree(Browser& browser, const std::string& element, int depth);
    BrowserWindow* focusedWindow(Browser& browser);
    bool treeShown(const Browser& browser) const;
    void makeKind(BrowserWindow& window, bool dialog, bool popup);

    DesktopModel& desktop_;
    Clock clock_;
    std::map<desktop::Pid, Browser> browsers_;
    std::map<std::string, std::string> pageTitles_;  // the web's pages: their titles by address, as seeded
    Permission automationDefault_ = Permission::granted;
    std::optional<Permission> promptAnswer_ = Permission::granted;  // none: the person answers
    std::map<std::pair<std::string, std::string>, Permission> automation_;
    bool trustDefault_ = true;
    std::map<std::string, bool> trusted_;
    std::map<std::string, nlohmann::json> managed_;  // by bundle identifier
    std::vector<std::string> prompts_;
    std::map<desktop::Pid, std::pair<std::uint64_t, std::string>> controllers_;  // by start time
};

}  // namespace tarnhollow::desktopsim
