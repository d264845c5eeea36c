#pragma once
// The desktop the product acts on: running apps and workspace notifications,
// the window list, displays, input idle time, exclusive hot keys, code-signature
// facts and the app's own windows (backdrops, masks, panels). Each role is a
// small interface; `Desktop` is all of them together, and is what a caller
// holds.
//
// Two implementations stand behind it: the socket client of a simulated desktop
// server (DesktopClient.h) and an in-process simulated desktop for fast unit
// tests (DesktopSim). Product code never knows which one it has.
//
// Calling rules:
// - Queries and requests are synchronous and may be called from any thread;
//   they are cheap enough for the engine's passes (four a second).
// - Notifications and hot-key presses are delivered through the poster the
//   implementation was given (the main run loop by default), never on the
//   caller's stack.
// - Nothing here throws. A desktop that cannot be reached answers as an empty
//   desktop: no apps, no windows, no displays, and false for every request.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Desktop/DesktopTypes.h"
#include "Platform/Desktop/EventMonitors.h"
#include "Platform/Desktop/OpenPanel.h"
#include "Platform/Desktop/PixelBuffer.h"
#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::platform::desktop {

// Runs work later on the owner's loop (the main run loop in the product).
using Poster = std::function<void(std::function<void()>)>;

// Ends a notification subscription when destroyed or reset.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Subscription() { cancel(); }
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel();
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// One hot-key registration. Move-only; the chord is released when the object
// is released or destroyed. A press after release reaches nobody.
class HotKeyRegistration {
public:
    HotKeyRegistration() = default;
    HotKeyRegistration(std::int32_t status, std::function<void()> release)
        : status_(status), release_(std::move(release)) {}
    ~HotKeyRegistration() { release(); }
    HotKeyRegistration(HotKeyRegistration&& other) noexcept;
    HotKeyRegistration& operator=(HotKeyRegistration&& other) noexcept;
    HotKeyRegistration(const HotKeyRegistration&) = delete;
    HotKeyRegistration& operator=(const HotKeyRegistration&) = delete;

    // 0 when the chord is held by this registration; otherwise the refusal
    // (hotKeyStatus::exists when another app holds it).
    std::int32_t status() const { return status_; }
    bool isRegistered() const { return status_ == hotKeyStatus::ok && static_cast<bool>(release_); }
    void release();

private:
    std::int32_t status_ = hotKeyStatus::invalid;
    std::function<void()> release_;
};

// Running apps, in the workspace's stable order, and what can be asked of them.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Every running app, oldest launch first. An app that ended a moment ago
    // may still be listed with `terminated` set.
    virtual std::vector<RunningApp> runningApps() = 0;
    // The running app with this process id; absent for a process the workspace
    // does not know (it may still exist as a process that is not an app).
    virtual std::optional<RunningApp> app(Pid pid) = 0;
    virtual std::optional<RunningApp> frontmostApp() = 0;
    // Both at once: one round trip where the desktop is another process.
    virtual RunningAppsAndFront runningAppsAndFront() { return {runningApps(), frontmostApp()}; }

    // Requests; each answers whether it was accepted, and the app's state is
    // seen by a later query.
    virtual bool hide(Pid pid) = 0;
    virtual bool unhide(Pid pid) = 0;
    // Gentle activation (no options): unhides, raises the app's windows within
    // their levels and makes it frontmost. Some apps ignore it.
    virtual bool activate(Pid pid) = 0;
    virtual bool terminate(Pid pid) = 0;       // polite quit
    virtual bool forceTerminate(Pid pid) = 0;  // SIGKILL

    // The installed app with this bundle identifier (its location and display
    // name), absent when the system knows none.
    virtual std::optional<InstalledApp> installedApp(const std::string& bundleID) = 0;
    // Every installed app the system knows, each with its location and
    // display name, in no particular order. None by default, for fakes that
    // know no installed apps.
    virtual std::vector<InstalledApp> installedApps() { return {}; }
    // Opens the app at a bundle location: launches it when it does not run;
    // otherwise, with `activates`, brings it forward (even when it ignores a
    // gentle activation) and has it show a window when none is on screen.
    virtual std::expected<RunningApp, DesktopError> openApplication(const std::string& bundlePath,
                                                                    const OpenOptions& options) = 0;

    // Joins the calling process as a running app (the app itself, its watcher).
    virtual std::expected<RunningApp, DesktopError> registerSelf(const SelfRegistration& self) = 0;
    virtual bool setActivationPolicy(ActivationPolicy policy) = 0;  // of the calling process
    // The calling process's icon wherever the desktop shows the app: a PNG
    // picture, or none to show its bundle's own icon again. Refused (false)
    // by a desktop that shows no icons, as by default.
    virtual bool setApplicationIconImage(const std::optional<std::vector<std::uint8_t>>& /*png*/) { return false; }

    // Workspace and screen notifications, delivered through the poster.
    virtual Subscription subscribe(std::function<void(const Notification&)> handler) = 0;
};

struct WindowListOptions {
    bool onScreenOnly = true;
    bool excludeDesktopElements = true;  // leaves out windows at or below the desktop level
    // Only this process's windows (a caller after its own, or one app's, is
    // sent a few rows instead of every window of a crowded desktop).
    std::optional<Pid> owner;
    bool operator==(const WindowListOptions&) const = default;
};

class WindowServer {
public:
    virtual ~WindowServer() = default;
    // Front-most first.
    virtual std::vector<WindowInfo> windowList(const WindowListOptions& options) = 0;
    std::vector<WindowInfo> windowList() { return windowList(WindowListOptions{}); }
    // Whether the window server knows the window, on screen or not. 0 is never a window.
    virtual bool windowExists(WindowNumber number) = 0;
};

class Displays {
public:
    virtual ~Displays() = default;
    // In screen order; the first is the primary display.
    virtual std::vector<Display> displays() = 0;
    virtual bool mainDisplayAsleep() = 0;
    // The file of a display's desktop picture (PNG or JPEG), or none: no
    // such display, no picture, or a desktop that keeps none. The path comes
    // from another process: check it before opening (a regular file, within
    // a size) and decode it as outside input.
    virtual std::optional<std::filesystem::path> desktopPicture(DisplayID /*display*/) { return std::nullopt; }
};

class InputIdle {
public:
    virtual ~InputIdle() = default;
    virtual double secondsSinceLastEvent(InputKind kind) = 0;
    // The same for several kinds in one question, in the order asked.
    virtual std::vector<double> secondsSinceLastEvents(const std::vector<InputKind>& kinds) {
        std::vector<double> seconds;
        seconds.reserve(kinds.size());
        for (InputKind kind : kinds) seconds.push_back(secondsSinceLastEvent(kind));
        return seconds;
    }
};

class HotKeys {
public:
    virtual ~HotKeys() = default;
    // Registers the chord exclusively for the calling process; `onPress` runs
    // through the poster for every press while the registration holds.
    virtual HotKeyRegistration registerHotKey(const HotKeyChord& chord, const std::string& name,
                                              std::function<void()> onPress) = 0;
};

class CodeSignature {
public:
    virtual ~CodeSignature() = default;
    // Whether the running process's code is signed by Apple itself; false for
    // a process the desktop does not know.
    virtual bool isAppleSigned(Pid pid) = 0;
};

// The calling process's own windows (backdrops, masks, panels). They are
// created ordered out and are listed under the caller's process id at their
// levels. Frames are in global coordinates.
class AppWindows {
public:
    virtual ~AppWindows() = default;
    virtual std::optional<WindowNumber> createWindow(const NewWindow& newWindow) = 0;
    virtual bool setFrame(WindowNumber number, const Rect& frame) = 0;
    virtual bool setLevel(WindowNumber number, Level level) = 0;
    // Shows the window in front of its level, whichever app is active.
    virtual bool orderFront(WindowNumber number) = 0;
    virtual bool orderOut(WindowNumber number) = 0;
    // Off the screen into the Dock, until ordered front again; a desktop
    // without a Dock orders the window out.
    virtual bool minimize(WindowNumber number) { return orderOut(number); }
    virtual bool closeWindow(WindowNumber number) = 0;
    virtual bool isVisible(WindowNumber number) = 0;

    // Kind and flags (panel or window, key, mouse, shadow, spaces …).
    virtual bool setStyle(WindowNumber number, const WindowStyle& style) = 0;
    virtual bool setAlpha(WindowNumber number, double alpha) = 0;
    // Makes an own window the key window (the keyboard's target); a window
    // that cannot become key is refused. Only a non-activating window leaves
    // the app inactive.
    virtual bool makeKey(WindowNumber number) = 0;
    // The key window when it is one of the caller's.
    virtual std::optional<WindowNumber> keyWindow() = 0;

    // The window's pixels: a buffer of its frame's size at a whole scale (1
    // to 4), shared with the desktop, which reads it whenever it composes.
    // Refused for a window of another process, a buffer of another size or a
    // buffer that cannot be shared.
    virtual std::expected<void, DesktopError> attachPixels(WindowNumber number,
                                                           std::shared_ptr<PixelBuffer> buffer) = 0;
    // The rectangles (in points, window coordinates) the app redrew. A
    // served desktop is told them without answering (DesktopClient): true
    // once passed on, whatever the desktop makes of them (a window gone, say).
    virtual bool damage(WindowNumber number, const std::vector<Rect>& rects) = 0;
    // Where the desktop blurs what lies behind the window (its behind-window
    // materials; none: nowhere), replacing what it was told before. A served
    // desktop is told them without answering, as damage is. Refused for
    // more than `maximumMaterialRegions` or regions that are not finite.
    virtual bool setMaterials(WindowNumber number, const std::vector<MaterialRegion>& regions) = 0;
};

// The menu bar along the top of the primary display, and the menus the
// desktop shows for an app. A status item is an own window of the kind
// `statusItem` that the desktop places (right to left, the first rightmost);
// its owner gives it a width and pixels, and receives its clicks. Close it
// with closeWindow.
class MenuBar {
public:
    virtual ~MenuBar() = default;
    virtual std::optional<WindowNumber> addStatusItem(double width) = 0;
    virtual bool setStatusItemWidth(WindowNumber item, double width) = 0;
    // Shows a menu under a rectangle (a status item's frame); the choice, or
    // none when it is dismissed, comes back as a `menuChosen` event with the
    // menu's id. One menu is open at a time: a new one closes the old.
    virtual std::expected<std::uint64_t, DesktopError> popUpMenu(const Menu& menu, const Rect& under) = 0;
    virtual bool closeMenu(std::uint64_t menu) = 0;
    // The app's main menu: its menus (each a `heading` item and the items
    // after it) are drawn in the menu bar after the app's name while it is
    // in front, and open on a click or by keys; while one of the app's
    // windows is key (or the app is frontmost without a key window), a key
    // press with an enabled item's equivalent and modifiers chooses the
    // item instead of reaching the window. A choice comes back as a
    // `menuChosen` event with this menu's id and the item's index in it.
    // An empty menu removes it.
    virtual std::expected<std::uint64_t, DesktopError> setMainMenu(const Menu& menu) = 0;
};

// The desktop's open panel (OpenPanel.h): shown for the calling app, which
// hears the person's choice as an `openPanelEnded` event with the id this
// answers. One panel is open at a time on the desktop.
class FilePanels {
public:
    virtual ~FilePanels() = default;
    virtual std::expected<std::uint64_t, DesktopError> beginOpenPanel(const OpenPanelOptions& options) {
        (void)options;
        return std::unexpected(DesktopError{"this desktop shows no open panel"});
    }
};

// Events for the app: pointer, keys and scrolling in its own windows (in
// window coordinates), copies of mouse-downs in other apps (`inOtherApp`,
// for global monitors), menu choices and setting changes. Delivered through
// the poster.
class AppInput {
public:
    virtual ~AppInput() = default;
    virtual Subscription subscribeEvents(std::function<void(const DesktopEvent&)> handler) = 0;
    // A local monitor (EventMonitors.h): sees the app's own key, pointer and
    // scroll events of the kinds in `mask` before any subscriber, and may
    // change or consume them. Ends when the subscription does.
    virtual Subscription addLocalMonitor(EventMask mask, LocalMonitor monitor) = 0;
    virtual Point mouseLocation() = 0;
    virtual std::uint64_t modifierFlags() = 0;
    // Makes `cursor` the calling app's current cursor, which the desktop
    // shows while the app is in front and the pointer over its windows.
    virtual bool setCursor(Cursor /*cursor*/) { return false; }
};

// The person's display settings and the text clipboard.
class SystemSettings {
public:
    virtual ~SystemSettings() = default;
    virtual DesktopSettings settings() = 0;
    virtual std::optional<std::string> clipboardText() = 0;
    virtual bool setClipboardText(const std::string& text) = 0;
    // The folder of the desktop's own words by language (SystemTexts.h),
    // which its windows say; none when it keeps none.
    virtual std::optional<std::filesystem::path> systemTextsFolder() { return std::nullopt; }
};

// Accessibility across processes: an app publishes the trees of its own
// windows (JSON elements: "role", "identifier", "label", "value", "frame",
// "actions" such as "AXPress", "children"); a process trusted for
// Accessibility reads another's and presses its elements, which reaches the
// owner as an `accessibilityPress` event.
class AppAccessibility {
public:
    virtual ~AppAccessibility() = default;
    // Replaces the window's tree; an empty text withdraws it. Refused for a
    // window of another process or a tree that is not well formed.
    virtual bool publishAccessibility(WindowNumber window, const std::string& tree) = 0;
    // {"pid": P, "windows": [{"window": N, "frame": …, "tree": …}]}.
    virtual std::expected<std::string, DesktopError> readAccessibility(Pid pid) = 0;
    virtual std::expected<void, DesktopError> pressAccessibility(Pid pid, const std::string& identifier) = 0;
    // Asks the screen reader to speak `text` now (priority 50 is the
    // medium level); the desktop keeps the last ones it was asked to speak.
    virtual bool announce(const std::string& /*text*/, int /*priority*/) { return false; }
};

// The privacy permissions of the calling process. Asking for one not yet
// determined shows the system's prompt; the answer comes later, with a
// `permissionsChanged` event.
class Privacy {
public:
    virtual ~Privacy() = default;
    virtual PermissionState permission(Permission kind) = 0;
    virtual PermissionState requestPermission(Permission kind) = 0;
    // Automation of another app (sending it Apple events), per target bundle
    // identifier; asking for one not yet determined shows the system's prompt
    // as above.
    virtual PermissionState automationPermission(const std::string& target) = 0;
    virtual PermissionState requestAutomationPermission(const std::string& target) = 0;
    // Opens the desktop's settings window at a permission's page, where the
    // person switches it on or off; the calling app is listed there (for
    // Automation beside `target`, a bundle identifier) even before it asked.
    // False where the desktop has no such window.
    virtual bool openSettings(Permission page, const std::string& target) {
        (void)page;
        (void)target;
        return false;
    }
    // A window's picture as it looks on screen, as PNG bytes no larger than
    // the given pixels (kept in proportion); refused without Screen Recording.
    virtual std::expected<std::vector<std::uint8_t>, DesktopError> windowPicture(WindowNumber window, int maxWidth,
                                                                                 int maxHeight) = 0;
};

// Apple events, accessibility and posted key events, carried by the desktop to
// the app they address (the simulated browsers). A request is a JSON text
// (DesktopSim/BrowserModel.h describes them); the answer is the result's JSON
// text, {"value": …} or {"error": {"number", "message"}}. An error when the
// desktop cannot be reached or gives no answer within `timeout` seconds (an
// app that hangs). The Scripting Bridge and Accessibility stand-ins speak it.
class Automation {
public:
    virtual ~Automation() = default;
    virtual std::expected<std::string, DesktopError> automate(const std::string& request, double timeout) = 0;
};

// Scripting the simulated world: what the user, other apps and the hardware
// do. Tests and the control tool use it; product code never does.
class SimulationControl {
public:
    virtual ~SimulationControl() = default;
    virtual bool install(const InstalledApp& app) = 0;
    virtual std::expected<RunningApp, DesktopError> launch(const std::string& bundleID, const OpenOptions& options) = 0;
    virtual void setIdle(double seconds) = 0;  // every input kind
    virtual void setIdle(InputKind kind, double seconds) = 0;
    virtual void setDisplaySleep(bool asleep) = 0;
    virtual std::optional<Display> addDisplay(std::optional<Rect> bounds) = 0;
    virtual bool removeDisplay(DisplayID id) = 0;
    virtual bool moveDisplay(DisplayID id, const Rect& bounds) = 0;
    // The user presses a chord; answers the process it was delivered to.
    virtual std::optional<Pid> press(const HotKeyChord& chord) = 0;
    // Another app takes a chord exclusively; answers the registration status.
    virtual std::int32_t holdHotKey(Pid pid, const HotKeyChord& chord) = 0;
    // Windows of any process (another app opening, closing, moving or
    // minimizing a window).
    virtual std::optional<WindowNumber> openWindow(Pid pid, const NewWindow& newWindow) = 0;
    virtual bool closeWindowOf(WindowNumber number) = 0;
    virtual bool moveWindow(WindowNumber number, const Rect& frame) = 0;
    virtual bool setWindowOnScreen(WindowNumber number, bool onScreen) = 0;
    // The person at the screen: pointer, clicks, drags, scrolling, keys and
    // typing; a menu open on screen and choosing from it; the settings.
    virtual std::expected<void, DesktopError> input(const SyntheticInput& input) = 0;
    virtual std::optional<OpenMenu> openMenu() = 0;
    virtual std::expected<void, DesktopError> chooseMenuItem(const std::string& identifierOrTitle) = 0;
    virtual bool changeSettings(const DesktopSettings& settings) = 0;
    // Privacy: a process's permission set outright (Accessibility trust
    // included), and the system's prompts waiting for an answer.
    virtual bool setPermission(Pid pid, Permission kind, PermissionState state) = 0;
    virtual bool setAutomationPermission(Pid pid, const std::string& target, PermissionState state) = 0;
    virtual std::expected<void, DesktopError> answerPrompt(std::uint64_t prompt, bool allow) = 0;
    virtual void switchSpace() = 0;
    virtual void sleepSystem() = 0;
    virtual void wakeSystem() = 0;
    // The user locks or unlocks the screen (told only on a change).
    virtual void setScreenLocked(bool locked) = 0;
    // A readable picture: apps, windows front to back, displays, hot keys.
    virtual std::string dump() = 0;
};

class Desktop : public Workspace,
                public WindowServer,
                public Displays,
                public InputIdle,
                public HotKeys,
                public CodeSignature,
                public AppWindows,
                public MenuBar,
                public FilePanels,
                public AppInput,
                public SystemSettings,
                public AppAccessibility,
                public Privacy,
                public Automation,
                public SimulationControl {
public:
    using WindowServer::windowList;
    // Both at once: one round trip where the desktop is another process.
    virtual WindowsAndDisplays windowsAndDisplays(const WindowListOptions& options) {
        return {windowList(options), displays()};
    }
};

// Picking the implementation.
//
// openDesktop(): with TARNHOLLOW_DESKTOP set, a socket client of that server;
// otherwise the embedded desktop made by the factory the app registered;
// without one, a client of nothing (an empty desktop).
using DesktopFactory = std::function<std::shared_ptr<Desktop>()>;
void setEmbeddedDesktopFactory(DesktopFactory factory);
std::shared_ptr<Desktop> openDesktop();

// The process-wide desktop, opened with openDesktop() on first use; tests and
// the app's start-up may set it.
std::shared_ptr<Desktop> sharedDesktop();
void setSharedDesktop(std::shared_ptr<Desktop> desktop);

// The name of the environment variable that holds the server's socket path.
inline constexpr const char* desktopSocketVariable = "TARNHOLLOW_DESKTOP";

}  // namespace tarnhollow::platform::desktop
