#pragma once
// The state of the simulated desktop: installed apps, running apps (each a real
// process), windows with levels and z-order, displays, input idle times, hot
// keys and the notifications that changes send. Both the server and the
// in-process desktop run on it, so the two behave alike.
//
// The model is single-threaded and does no I/O of its own: processes go through
// a `ProcessHost`, time comes from the clock it was given, and notifications
// and hot-key presses leave through the sink, synchronously, from inside the
// operation that caused them. Timed behaviour (an app that unhides itself, a
// slow quit) waits in the model's timers until its owner calls runTimers().

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "DesktopSim/AppIcons.h"
#include "DesktopSim/BrowserModel.h"
#include "DesktopSim/OpenPanelLayout.h"
#include "DesktopSim/Placeholders.h"
#include "DesktopSim/ProcessIdentity.h"
#include "DesktopSim/SystemDialogs.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::desktopsim {

namespace desktop = platform::desktop;

// One hot-key registration as the model keeps it. `client` tells the server
// which connection to deliver presses to; 0 is the in-process owner or a
// simulated app.
struct HotKeyHold {
    std::uint64_t id = 0;
    desktop::Pid owner = 0;
    desktop::HotKeyChord chord;
    std::string name;
    std::uint64_t client = 0;
    bool operator==(const HotKeyHold&) const = default;
};

// An event for the processes that own windows: for `target` alone, or (no
// target) for every process but `except` (a click in another app, a changed
// setting).
struct EventDelivery {
    std::optional<desktop::Pid> target;
    desktop::Pid except = 0;
    desktop::DesktopEvent event;
};

struct ModelSink {
    std::function<void(const desktop::Notification&)> notification;
    std::function<void(const HotKeyHold&)> hotKeyPressed;
    std::function<void(const EventDelivery&)> event;
    // An answer was given or reset (DesktopPrivacy.cpp): storedPrivacy() changed.
    std::function<void()> privacyChanged;
};

class DesktopModel {
public:
    using Clock = std::function<double()>;  // seconds on a monotonic clock

    // How long an app that ended stays listed with `terminated` set.
    static constexpr double terminatedRetention = 2.0;

    DesktopModel(ProcessHost& host, Clock clock, ModelSink sink);
    ~DesktopModel();
    DesktopModel(const DesktopModel&) = delete;
    DesktopModel& operator=(const DesktopModel&) = delete;

    // Installed apps.
    void install(desktop::InstalledApp app);
    std::optional<desktop::InstalledApp> installed(const std::string& bundleID) const;
    const std::vector<desktop::InstalledApp>& installedApps() const;

    // Running apps.
    std::expected<desktop::RunningApp, desktop::DesktopError> launch(
        const std::string& bundleID, const desktop::OpenOptions& options,
        const std::optional<std::vector<desktop::NewWindow>>& windows = std::nullopt);
    std::expected<desktop::RunningApp, desktop::DesktopError> open(const std::string& bundlePath,
                                                                   const desktop::OpenOptions& options);
    // A process joining by itself: known by its bundle when it runs from one
    // (never as another), else by what it says only when claims are
    // believed (setBelievesClaimedIdentities); likewise its claim to a
    // platform signature (isAppleSigned), which otherwise only the desktop's
    // own scenario apps have.
    std::expected<desktop::RunningApp, desktop::DesktopError> registerProcess(desktop::Pid pid,
                                                                              const desktop::SelfRegistration& self);
    bool setPolicy(desktop::Pid pid, desktop::ActivationPolicy policy);
    // Icons (DesktopIcons.cpp). What a running app set as its icon, a PNG
    // (none: its bundle's own again); false for no live app or no picture.
    bool setAppIcon(desktop::Pid pid, std::optional<std::vector<std::uint8_t>> png);
    // Where the icon of a running app, or of an app known by the key its
    // privacy records use (a bundle identifier, "pid N"), is found.
    IconSource iconOf(desktop::Pid pid) const;
    IconSource iconOf(const std::string& controller) const;
    // Changes whenever an app's icon does.
    std::uint64_t iconGeneration() const { return iconGeneration_; }
    std::vector<desktop::RunningApp> runningApps() const;
    std::optional<desktop::RunningApp> app(desktop::Pid pid) const;
    std::optional<desktop::RunningApp> frontmost() const;
    bool hide(desktop::Pid pid);
    bool unhide(desktop::Pid pid);
    bool activate(desktop::Pid pid, bool force);
    bool terminate(desktop::Pid pid);
    bool forceTerminate(desktop::Pid pid);
    bool isAppleSigned(desktop::Pid pid) const;
    // Whether the process is one of the desktop's own stand-ins for an app.
    bool isPlaceholder(desktop::Pid pid) const;
    // Called with what the host reports: the process is gone.
    void processExited(desktop::Pid pid);
    // The live apps that are processes of their own (they registered
    // themselves), not the desktop's placeholders.
    std::vector<desktop::Pid> selfRegisteredApps() const;

    // Windows.
    std::vector<desktop::WindowInfo> windows(const desktop::WindowListOptions& options) const;
    bool windowExists(desktop::WindowNumber number) const;
    std::optional<desktop::Pid> windowOwner(desktop::WindowNumber number) const;
    // A new window in front of its level, shown as asked.
    std::optional<desktop::WindowNumber> createWindow(desktop::Pid owner, const desktop::NewWindow& newWindow);
    bool closeWindow(desktop::WindowNumber number);
    // Closes every window of a process (its last connection went away).
    void closeWindowsOf(desktop::Pid pid);
    bool setFrame(desktop::WindowNumber number, const desktop::Rect& frame);
    bool setLevel(desktop::WindowNumber number, desktop::Level level);
    bool orderFront(desktop::WindowNumber number);
    bool orderOut(desktop::WindowNumber number);
    // Off the screen into the Dock until it is ordered front again.
    bool minimize(desktop::WindowNumber number);
    bool isVisible(desktop::WindowNumber number) const;

    // Occlusion (DesktopOcclusion.cpp): whether a window can be seen, and if
    // not, why. Covering counts opaque windows in front at full alpha: the
    // windows the desktop draws itself (other apps', its own dialogs) and an
    // app's own windows that declare themselves opaque, each less the
    // rounded corners that let what is behind show.
    desktop::WindowOcclusion occlusion(desktop::WindowNumber number) const;
    // Tells the owner of every app window (not a placeholder's, a menu or a
    // status item) whose occlusion differs from the last one told, as an
    // `occlusionChanged` event; a window is taken to start ordered out. The
    // server and the in-process desktop call it after every batch of
    // operations, so a change is told once, whatever caused it.
    void reportOcclusion();
    bool setTitle(desktop::WindowNumber number, const std::string& title);
    std::string windowTitle(desktop::WindowNumber number) const;

    // How own windows behave, and their opacity.
    bool setStyle(desktop::WindowNumber number, const desktop::WindowStyle& style);
    std::optional<desktop::WindowStyle> style(desktop::WindowNumber number) const;
    // Where an own window's behind-window materials lie (ScreenTypes.h);
    // refused for regions `validMaterials` refuses.
    bool setMaterials(desktop::WindowNumber number, const std::vector<desktop::MaterialRegion>& regions);
    std::vector<desktop::MaterialRegion> materials(desktop::WindowNumber number) const;
    bool setAlpha(desktop::WindowNumber number, double alpha);

    // The screen: pointer, buttons, modifiers and the key window, the menu
    // bar with its status items and the menus shown for apps, settings, the
    // clipboard and privacy permissions (DesktopScreen.cpp).
    static constexpr double menuBarHeight = 24;
    desktop::Point mouseLocation() const { return pointer_; }
    std::uint64_t modifierFlags() const { return modifiers_; }
    std::optional<desktop::WindowNumber> keyWindow() const;
    bool makeKey(desktop::Pid caller, desktop::WindowNumber number);
    // The cursor each app made current, and the one shown: the front app's
    // while the pointer is over (or pressed in) one of its windows, else the
    // arrow.
    void setCursor(desktop::Pid caller, desktop::Cursor cursor);
    desktop::Cursor shownCursor() const;
    // The window that takes a click at a point: front to back, skipping
    // windows that ignore the mouse or are wholly transparent.
    std::optional<desktop::WindowNumber> windowAt(desktop::Point point) const;
    std::expected<void, desktop::DesktopError> perform(const desktop::SyntheticInput& input);

    std::optional<desktop::WindowNumber> addStatusItem(desktop::Pid owner, double width);
    bool setStatusItemWidth(desktop::WindowNumber item, double width);
    std::vector<desktop::WindowNumber> statusItems() const { return statusItems_; }
    std::expected<std::uint64_t, desktop::DesktopError> popUpMenu(desktop::Pid owner, const desktop::Menu& menu,
                                                                  const desktop::Rect& under);
    bool closeMenu(desktop::Pid caller, std::uint64_t menu);
    // An app's main menu, for its key equivalents; an empty one removes it.
    std::expected<std::uint64_t, desktop::DesktopError> setMainMenu(desktop::Pid owner, const desktop::Menu& menu);
    // The item whose key equivalent a key press with these modifiers is.
    static std::optional<int> keyEquivalentItem(const desktop::Menu& menu, std::uint16_t keyCode,
                                                std::uint64_t modifiers);
    std::optional<desktop::OpenMenu> openMenu() const;
    // Chooses an item of the open menu by identifier, or by title when no
    // identifier matches; the choice goes back to the menu's owner.
    std::expected<void, desktop::DesktopError> chooseMenuItem(const std::string& identifierOrTitle);
    // Where each row of a menu lies in its window (separators included).
    static std::vector<desktop::Rect> menuRows(const desktop::Menu& menu, double width);
    static double menuWidth(const desktop::Menu& menu);

    desktop::DesktopSettings settings() const { return settings_; }
    void setSettings(const desktop::DesktopSettings& settings);
    std::optional<std::string> clipboardText() const { return clipboard_; }
    void setClipboardText(const std::string& text);
    // What apps asked the screen reader to speak: the last `spokenKept`,
    // oldest first, as `dump` lists them.
    struct Spoken {
        desktop::Pid pid = 0;
        std::string text;
        int priority = 50;
    };
    static constexpr std::size_t spokenKept = 20;
    void announce(desktop::Pid pid, std::string text, int priority);
    const std::deque<Spoken>& spoken() const { return spoken_; }

    // Accessibility trees apps publish for their own windows, read and
    // pressed by processes trusted for Accessibility; the privacy
    // permissions (DesktopPrivacy.cpp).
    bool publishAccessibility(desktop::Pid owner, desktop::WindowNumber window, const nlohmann::json& tree);
    bool hasPublishedAccessibility(desktop::Pid pid) const;
    // {"pid": P, "windows": [{"window": N, "tree": …}]}.
    std::expected<nlohmann::json, desktop::DesktopError> readAccessibility(desktop::Pid caller, desktop::Pid target);
    std::expected<void, desktop::DesktopError> pressAccessibility(desktop::Pid caller, desktop::Pid target,
                                                                  const std::string& identifier);
    bool setTrusted(desktop::Pid pid, bool trusted);
    // The trust check with the prompt option: a process not trusted is shown
    // the system's Accessibility prompt (once while it is open). Its buttons
    // grant nothing: "Open System Settings" opens the Accessibility page,
    // where the person turns the app's switch on, and "Deny" only closes it.
    bool requestTrust(desktop::Pid pid);
    desktop::PermissionState permission(desktop::Pid pid, desktop::Permission kind);
    // Asking for an undetermined permission shows the system's prompt (one per
    // process and permission), which the person answers later.
    // Accessibility is never undetermined: asking for it is `requestTrust`.
    desktop::PermissionState requestPermission(desktop::Pid pid, desktop::Permission kind);
    bool setPermission(desktop::Pid pid, desktop::Permission kind, desktop::PermissionState state);
    // Automation of the app with the target bundle identifier: the record the
    // simulated browsers check, asked and prompted for like the others.
    desktop::PermissionState automationPermission(desktop::Pid pid, const std::string& target);
    desktop::PermissionState requestAutomationPermission(desktop::Pid pid, const std::string& target);
    bool setAutomationPermission(desktop::Pid pid, const std::string& target, desktop::PermissionState state);
    // Who a process is (DesktopPrivacy.cpp). Its bundle from its executable
    // (ProcessIdentity.h), as the platform reads it from the code: none for
    // a process outside a bundle and for the desktop's own executable.
    std::optional<BundleIdentity> bundleIdentity(desktop::Pid pid);
    // The client a bundle's code is to the privacy records, as the platform
    // knows an app by its identifier and its code signature: the bare
    // identifier for code sealed by the key this desktop keeps for that
    // identifier (the first key it met it with), wherever the bundle lies;
    // "ID~KEY" (the key's first 16 hexadecimal digits) for code sealed by
    // another key, and "ID@BUNDLE-PATH" for code no seal vouches for: other
    // apps under a borrowed name, each with grants of its own. A process
    // from a bundle is so never known by its process id alone.
    std::string privacyClient(const BundleIdentity& code);
    // privacyClient() of the process's bundle, when it has one.
    std::optional<std::string> bundleClient(desktop::Pid pid);
    // The client a registered, running app is: its bundle's, else its bundle
    // identifier, else "pid N"; none for a process that is no running app.
    std::optional<std::string> appClient(desktop::Pid pid) const;
    // Where the digests of the apps' executables are kept across desktops
    // (ProcessIdentities); without, they are read again by every desktop.
    void keepCodeDigestsIn(std::filesystem::path file) { identities_.keepDigestsIn(std::move(file)); }
    // How the digests of executables are read (ProcessIdentities): on a
    // reader of the caller's, off the desktop's loop, and what it found.
    void readCodeWith(std::function<void(ProcessIdentities::CodeToRead)> reader) {
        identities_.readCodeWith(std::move(reader));
    }
    void codeRead(const ProcessIdentities::FileKey& file, const std::optional<std::string>& sha256) {
        identities_.codeRead(file, sha256);
    }
    // The executable whose digest the identity of `pid` waits for, if any.
    std::optional<ProcessIdentities::FileKey> awaitedCode(desktop::Pid pid);
    // The desktop's own program: never an app's identity.
    void setOwnProgram(OwnProgram program) { ownProgram_ = std::move(program); }
    // Whether a process that runs `file` runs the desktop's own program.
    bool runsOwnProgram(const std::optional<ExecutableFile>& file) const { return ownProgram_.runs(file); }
    // Whether a process from no bundle that registers with a bundle
    // identifier is taken at its word: a model in a test's own process (the
    // in-process desktop) and a desktop served for tests, whose test process
    // stands in for apps. A server for a person sets it off: such a process
    // is then known by its process id alone. Either way a process from a
    // bundle can register as that bundle's app only.
    void setBelievesClaimedIdentities(bool believes) { believesClaims_ = believes; }

    // The privacy store: every answer given on this desktop (a prompt, the
    // settings window, the control tool) to an app known by its bundle
    // identifier or as another app under one (privacyClient()), with the
    // key each identifier's code was sealed by. A scenario's permissions
    // only seed; restorePrivacy() puts the store's answers over them.
    //   {"format": 1, "signers": {ID: KEY}, "bundles": {ID: PATH},
    //    "answers": [{"service", "client", "target"?, "state"}]}
    // "bundles" comes from stores written before bundles were sealed: the
    // identifier's answers were given to code at that path, and the first
    // sealed code met there gives the identifier its key.
    nlohmann::json storedPrivacy() const;
    // Takes what a store holds. Every field is read through the checked
    // conversion: a store of the wrong shape anywhere is taken not at all
    // and its fault answered; a record of the right shape that names what
    // this desktop doesn't know (a service, a client known by its process)
    // is left out and the first such is answered.
    std::optional<std::string> restorePrivacy(const nlohmann::json& stored);
    // As the platform's reset: every answer of `client` for one service, or
    // for all, forgotten (asked again next time). Answers how many went. A
    // bare identifier takes the other apps under that name with it, and a
    // reset of all of them the key kept for it.
    int resetPermissions(const std::string& client, std::optional<desktop::Permission> service);

    struct Prompt {
        std::uint64_t id = 0;
        desktop::Pid pid = 0;
        std::string controller;
        desktop::Permission permission = desktop::Permission::screenRecording;
        std::string target;  // the app an Automation prompt is about
    };
    std::vector<Prompt> prompts() const { return prompts_; }
    std::expected<void, desktop::DesktopError> answerPrompt(std::uint64_t id, bool allow);

    // The desktop's own windows for privacy (SystemDialogs.h): a prompt on
    // screen for each open question, and the settings window where a person
    // switches permissions, both owned by the desktop's own process, whose
    // accessibility tree lists them. A click on one, or a press through
    // accessibility, works them as the person would.
    static constexpr desktop::Level dialogLevel = 100;  // under menus, over every app's panels
    void setSystemPid(desktop::Pid pid) { systemPid_ = pid; }
    desktop::Pid systemPid() const { return systemPid_; }
    // Opens the settings window at a page, or brings it forward there. The
    // caller's app is listed on that page from now on, for Automation with
    // `target` (a bundle identifier), so that it can be switched on before
    // it ever asked.
    bool openSettings(desktop::Pid caller, desktop::Permission page, const std::string& target);
    bool settingsOpen() const { return settingsWindow_.has_value(); }
    // Where the desktop's own words lie (SystemTexts.h) and the person's
    // preferred languages they are said in; none: English.
    struct SystemTexts {
        std::optional<std::filesystem::path> folder;
        std::vector<std::string> languages;
    };
    void setSystemTexts(SystemTexts texts);
    const SystemTexts& systemTexts() const { return systemTexts_; }
    // Screen Recording's words for an app, read once per app name.
    desktop::ScreenRecordingText screenRecordingText(const std::string& appName) const;
    // The quit-and-reopen alert, shown when a person switches Screen
    // Recording on for an app that is running: its window, when shown.
    std::optional<desktop::WindowNumber> quitAlert() const;
    // What one of the desktop's own windows shows; none for any other window.
    std::optional<Dialog> dialog(desktop::WindowNumber number) const;
    std::expected<void, desktop::DesktopError> pressDialog(desktop::WindowNumber number, const std::string& identifier);

    // The open panel (DesktopOpenPanel.cpp, OpenPanelLayout.h): the
    // desktop's own window in which the person picks one file for the app
    // that asked, browsing the folders it reads; modal for that app (its
    // other windows take no clicks, its keys go to the panel). The choice,
    // or a cancel, goes back to the app as an `openPanelEnded` event; one
    // panel is open at a time.
    std::expected<std::uint64_t, desktop::DesktopError> beginOpenPanel(desktop::Pid owner,
                                                                       const desktop::OpenPanelOptions& options);
    struct ShownOpenPanel {
        std::uint64_t id = 0;
        desktop::Pid owner = 0;
        desktop::WindowNumber window = 0;
        OpenPanelView view;
    };
    std::optional<ShownOpenPanel> openPanel() const;

    // The menu bar's titles (DesktopMenuBar.cpp): the front app's name, then
    // the menus of its main menu, each with where it lies in the bar and
    // which items of the main menu it holds. A click on one, or Control-F2,
    // opens it as a menu under it; Left and Right move to the next one.
    struct MenuBarTitle {
        std::string title;
        desktop::Rect frame;
        bool appName = false;    // the bold name: the app's own menu when its first menu has its name
        std::vector<int> items;  // indexes in the main menu; none for a name that opens nothing
        bool operator==(const MenuBarTitle&) const = default;
    };
    std::vector<MenuBarTitle> menuBarTitles() const;
    // The title whose menu is open, if a menu of the bar is.
    std::optional<std::size_t> openMenuBarTitle() const;

    // The browsers among the running apps. Reading one may set up its state,
    // so the const form hands out the same model.
    BrowserModel& browsers() { return *browsers_; }
    BrowserModel& browsers() const { return *browsers_; }

    // Displays.
    std::vector<desktop::Display> displays() const;
    // Replaces the displays without a notification (a scenario's start).
    bool setDisplays(std::vector<desktop::Display> displays);
    std::optional<desktop::Display> addDisplay(std::optional<desktop::Rect> bounds);
    bool removeDisplay(desktop::DisplayID id);
    bool moveDisplay(desktop::DisplayID id, const desktop::Rect& bounds);
    // A display's desktop picture: a file already checked as a picture
    // (DisplayPicture.h), or none for the plain wallpaper. False for an
    // unknown display. A display that goes takes its picture with it.
    bool setDisplayPicture(desktop::DisplayID id, std::optional<std::filesystem::path> file);
    std::optional<std::filesystem::path> displayPicture(desktop::DisplayID id) const;
    bool mainDisplayAsleep() const { return displayAsleep_; }
    void setDisplaySleep(bool asleep);

    // Input idle time.
    double idleSeconds(desktop::InputKind kind) const;
    void setIdle(double seconds);
    void setIdle(desktop::InputKind kind, double seconds);

    // Hot keys.
    struct HotKeyResult {
        std::int32_t status = desktop::hotKeyStatus::invalid;
        std::uint64_t id = 0;
    };
    HotKeyResult registerHotKey(desktop::Pid owner, std::uint64_t client, const desktop::HotKeyChord& chord,
                                const std::string& name);
    // Releases a registration; only its owner may.
    bool unregisterHotKey(std::uint64_t id, desktop::Pid owner);
    void releaseHotKeysOfClient(std::uint64_t client);
    // The user presses a chord: every registration of it is told. Answers the
    // owner. A key typed on the keyboard (`perform`) is offered the same way
    // before any window or menu sees it.
    std::optional<desktop::Pid> press(const desktop::HotKeyChord& chord);
    std::vector<HotKeyHold> hotKeys() const;

    // The system.
    void switchSpace();
    void sleepSystem();
    void wakeSystem();
    // Notifies only when the state changes.
    void setScreenLocked(bool locked);
    bool screenLocked() const { return screenLocked_; }

    // Timed behaviour.
    std::optional<double> nextTimer() const;
    void runTimers();

    std::string dump() const;

private:
    struct AppRecord {
        desktop::RunningApp app;
        bool appleSigned = false;
        bool placeholder = false;
        desktop::AppBehaviour behaviour;
        std::optional<desktop::NewWindow> reopenWindow;  // what it shows when opened without a window
        double terminatedAt = 0;
        std::uint64_t hideGeneration = 0;
        std::optional<desktop::WindowNumber> keptWindow;  // stays on screen while hidden
        bool quitting = false;
        std::shared_ptr<const SetIcon> icon;  // the one it set for itself
        std::optional<std::string> client;  // privacyClient() of a process from a bundle
    };
    struct Window {
        desktop::WindowNumber number = 0;
        desktop::Pid pid = 0;
        desktop::Level level = 0;
        desktop::Rect bounds;
        double alpha = 1.0;
        bool shown = true;  // ordered in (not ordered out, not minimized)
        std::string title;
        std::uint64_t stamp = 0;  // raise order within a level; larger is further front
        desktop::WindowStyle style;
        int space = 1;  // the space it was last shown on
        bool minimized = false;
        std::vector<desktop::MaterialRegion> materials;
    };
    struct MenuState {
        desktop::OpenMenu open;
        desktop::Rect frame;
        // A menu of the menu bar: its title, and each row's index in the
        // app's main menu.
        std::optional<std::size_t> barTitle;
        std::vector<int> mainItems;
    };
    struct OpenPanelState {
        ShownOpenPanel shown;
        std::vector<std::string> endings;
        std::filesystem::path home;
        double scrolled = 0;  // a wheel's points not yet a whole row
    };

    AppRecord* live(desktop::Pid pid);
    const AppRecord* live(desktop::Pid pid) const;
    const AppRecord* listed(desktop::Pid pid) const;
    Window* window(desktop::WindowNumber number);
    const Window* window(desktop::WindowNumber number) const;
    bool onScreen(const Window& window) const;
    // Shown on the active space: its own, or every space.
    bool onActiveSpace(const Window& window) const;
    // Front-most first; with `owner`, only that process's windows (in the
    // same order, sorted alone).
    std::vector<const Window*> zOrdered(std::optional<Pid> owner = std::nullopt) const;
    desktop::WindowOcclusion occlusionIn(const Window& window, const std::vector<const Window*>& ordered) const;
    // Whether the desktop paints the window's whole body opaque over what lies behind it.
    bool covers(const Window& window) const;
    desktop::RunningApp snapshot(const AppRecord& record) const;
    void notify(desktop::NotificationKind kind, const AppRecord* record = nullptr);
    void setFront(desktop::Pid pid);
    void passFrontOn(desktop::Pid leaving);
    void raiseWindowsOf(desktop::Pid pid);
    void showAWindow(AppRecord& record);
    void showAgain(AppRecord& record);
    void markTerminated(desktop::Pid pid);
    void prune();
    void after(double seconds, std::function<void()> action);
    // Drops what the screen held of a closed window.
    void forgetWindow(desktop::WindowNumber number);
    void emit(std::optional<desktop::Pid> target, desktop::Pid except, desktop::DesktopEvent event);
    desktop::DesktopEvent eventFor(desktop::EventType type, const Window* window) const;
    void movePointer(desktop::Point to, bool dragging);
    void mouseDown(bool right, int count);
    void mouseUp(bool right);
    void deliverKey(std::uint16_t keyCode, std::uint64_t modifiers, const std::string& characters);
    // Tells every registration of the chord; answers the first owner, none
    // when nobody holds it.
    std::optional<desktop::Pid> offerToHotKeys(const desktop::HotKeyChord& chord);
    void layOutStatusItems();
    void dismissMenu(std::optional<int> chosen);
    bool menuKey(std::uint16_t keyCode);
    // Opens a title's menu of the menu bar (closing any other menu).
    bool openMenuBarMenu(std::size_t title);
    // A click in the menu bar's strip: true when the bar took it.
    bool menuBarClick(desktop::Point at);
    // The open panel: what a press of one of its elements, and a key, do.
    // A press through accessibility (a row: the first selects it, the next opens it).
    void pressOpenPanel(const std::string& identifier);
    // A click of the pointer, the `count`th of a series.
    void clickOpenPanel(const DialogElement& element, int count);
    void openPanelKey(std::uint16_t keyCode, std::uint64_t modifiers, const std::string& characters);
    // A wheel over the panel moves its list (notched: three rows a notch;
    // precise: by points), the selection left where it was.
    void scrollOpenPanel(double deltaY, bool precise);
    void showOpenPanelFolder(const std::filesystem::path& folder);
    void openOpenPanelPath(const std::filesystem::path& path);
    // Closes the panel and tells its owner what was chosen (none: cancelled).
    void endOpenPanel(std::optional<std::filesystem::path> chosen, bool tell = true);
    std::string dumpMenuBarAndPanel() const;
    // Privacy records by controller (the app holding them), each change
    // announced to `tell`.
    // Takes a prompt off the screen without an answer; its app stays listed
    // on the prompt's page of the settings window.
    void dismissPrompt(const Prompt& prompt);
    void recordPermission(const std::string& controller, desktop::Permission kind, const std::string& target,
                          desktop::PermissionState state, const std::vector<desktop::Pid>& tell);
    std::vector<desktop::Pid> processesOf(const std::string& controller) const;
    // A process known by its id alone that asked is watched, so that its
    // questions go with it.
    void askedBy(const std::string& controller);
    // Keeps an answer for the store when its client is an app known by its
    // bundle identifier.
    void rememberAnswer(const std::string& controller, desktop::Permission kind, const std::string& target,
                        desktop::PermissionState state);
    // Sets a record as an answer sets it, telling nobody.
    void applyRecord(const std::string& controller, desktop::Permission kind, const std::string& target,
                     desktop::PermissionState state);
    // The name a client is shown by: its app's, else (another app under a
    // borrowed identifier) that identifier's app's, else the client itself.
    std::string appName(const std::string& client) const;
    std::string clientOf(const AppRecord& record) const;
    // `client` and, when it is a bare identifier, every other app known
    // under it, as the records hold them.
    std::vector<std::string> clientsUnder(const std::string& client) const;
    SettingsPage settingsPage() const;
    // Shows a window for every open prompt and closes those of answered ones;
    // fits the settings window to its page.
    void refreshDialogs();
    std::optional<desktop::WindowNumber> showDialog(const Dialog& dialog, double top, double offset);

    ProcessHost& host_;
    Clock clock_;
    ModelSink sink_;
    std::vector<desktop::InstalledApp> installed_;  // in the order they were installed
    std::unordered_map<std::string, std::size_t> installedIndex_;  // bundle identifier -> place in installed_
    std::list<AppRecord> apps_;  // launch order; records stay where they are
    // The live record of each running process, for lookups by process id.
    std::unordered_map<desktop::Pid, AppRecord*> live_;
    std::vector<desktop::Pid> activation_;  // most recently active first
    std::uint64_t iconGeneration_ = 0;
    std::optional<desktop::Pid> front_;
    std::map<desktop::WindowNumber, Window> windows_;
    std::map<desktop::WindowNumber, desktop::WindowOcclusion> toldOcclusion_;  // by window, as last told
    // Spaces: the person switches between two; a window lives on the one it
    // was shown on unless it joins all of them.
    static constexpr int spaceCount = 2;
    int space_ = 1;
    desktop::WindowNumber nextWindow_ = 1;
    std::uint64_t nextStamp_ = 1;
    std::vector<desktop::Display> displays_;
    std::map<desktop::DisplayID, std::filesystem::path> displayPictures_;
    bool displayAsleep_ = false;
    bool screenLocked_ = false;
    std::map<desktop::InputKind, double> lastEvent_;
    std::vector<HotKeyHold> hotKeys_;
    std::uint64_t nextHotKey_ = 1;
    std::multimap<double, std::function<void()>> timers_;
    std::unique_ptr<BrowserModel> browsers_;

    desktop::Point pointer_;
    std::uint64_t modifiers_ = 0;
    std::optional<desktop::WindowNumber> keyWindow_;
    std::optional<desktop::WindowNumber> hovered_;  // the window under the pointer
    std::optional<desktop::WindowNumber> pressed_;  // the window that took the mouse-down
    std::map<desktop::Pid, desktop::Cursor> cursors_;  // what each app made current
    bool pressedRight_ = false;
    std::vector<desktop::WindowNumber> statusItems_;  // rightmost first
    std::optional<MenuState> menu_;
    std::uint64_t nextMenu_ = 1;
    struct MainMenu {
        std::uint64_t id = 0;
        desktop::Menu menu;
    };
    std::map<desktop::Pid, MainMenu> mainMenus_;
    std::optional<OpenPanelState> openPanel_;
    std::uint64_t nextOpenPanel_ = 1;
    desktop::DesktopSettings settings_;
    std::optional<std::string> clipboard_;
    std::deque<Spoken> spoken_;
    std::map<desktop::WindowNumber, nlohmann::json> accessibility_;  // published trees by window
    std::map<std::pair<std::string, desktop::Permission>, desktop::PermissionState> permissions_;  // by controller
    std::vector<Prompt> prompts_;
    std::uint64_t nextPrompt_ = 1;
    OwnProgram ownProgram_;
    bool believesClaims_ = true;
    // What makes code an identifier's own (privacyClient()): the key its
    // code was first met sealed by, or, from a store of before seals, the
    // bundle its answers were given to until sealed code is met there.
    struct Signer {
        std::optional<std::string> key;
        std::optional<std::filesystem::path> legacyBundle;
    };
    std::map<std::string, Signer> signers_;
    ProcessIdentities identities_;
    // The answers the store keeps: (service, client, target) → state.
    std::map<std::tuple<desktop::Permission, std::string, std::string>, desktop::PermissionState> answers_;
    desktop::Pid systemPid_ = 0;
    std::map<std::uint64_t, desktop::WindowNumber> promptWindows_;  // by prompt
    struct SettingsWindow {
        desktop::WindowNumber number = 0;
        desktop::Permission page = desktop::Permission::automation;
    };
    std::optional<SettingsWindow> settingsWindow_;
    SystemTexts systemTexts_;
    mutable std::map<std::string, desktop::ScreenRecordingText> screenWords_;  // by app name
    struct QuitAlert {
        desktop::WindowNumber number = 0;
        desktop::Pid pid = 0;  // the app to quit and open again
        std::string name;
    };
    std::optional<QuitAlert> quitAlert_;
    // Apps quitting to be opened again, and how (placeholders by identifier).
    std::map<desktop::Pid, std::variant<std::string, Relaunch>> reopening_;
    void askToQuitAndReopen(desktop::Pid pid);
    void quitAndReopen(desktop::Pid pid);
    void reopenIfAsked(desktop::Pid pid);
    PromptQuestion question(const Prompt& prompt) const;
    // Apps that opened a page of the settings window (page, controller,
    // target), listed there from then on.
    std::set<std::tuple<desktop::Permission, std::string, std::string>> listedInSettings_;
};

}  // namespace tarnhollow::desktopsim
