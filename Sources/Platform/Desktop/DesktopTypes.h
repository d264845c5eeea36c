#pragma once
// The value records the desktop stand-in speaks in: running apps, windows,
// displays, input kinds, workspace notifications, hot-key chords and the
// description of an installed app. Shared by the product side (the role
// interfaces in Desktop.h), the socket client and the simulated desktop, so
// each record has its JSON form here with keys equal to its field names.
//
// Geometry is in the window server's global coordinates: points, origin at the
// top-left corner of the primary display, y growing downwards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Graphics/Geometry.h"

namespace tarnhollow::platform::desktop {

using Pid = std::int32_t;
using WindowNumber = std::uint32_t;
using DisplayID = std::uint32_t;
// A window level. Wider than the platform's 32 bits so that "level + 1" above
// the maximum level cannot overflow in callers' arithmetic.
using Level = std::int64_t;

struct DesktopError {
    std::string message;
    bool operator==(const DesktopError&) const = default;
};

// The graphics layer's rectangle (plain x, y, width, height).
using graphics::Rect;

enum class ActivationPolicy { regular, accessory, prohibited };
std::string_view toText(ActivationPolicy policy);
std::optional<ActivationPolicy> activationPolicyFromText(std::string_view text);

// One running app as the workspace lists it.
struct RunningApp {
    Pid pid = 0;
    std::optional<std::string> bundleID;
    std::optional<std::string> name;        // the localized name
    std::optional<std::string> bundlePath;  // the bundle's location
    std::optional<std::string> version;     // the bundle's short version, when it told one
    ActivationPolicy policy = ActivationPolicy::regular;
    bool hidden = false;
    bool active = false;  // frontmost
    bool terminated = false;
    // When the process started (the kernel's start time, in clock ticks since
    // boot), as the workspace recorded it at launch; absent when unknown. With
    // the process id it names one process: a reused id has a later start.
    std::optional<std::uint64_t> startTime;
    bool operator==(const RunningApp&) const = default;
};

// One window as the window server lists it.
struct WindowInfo {
    WindowNumber number = 0;  // unique, never 0
    Pid pid = 0;              // owning process
    Level level = 0;
    Rect bounds;
    double alpha = 1.0;
    bool onScreen = true;
    std::string title;
    bool operator==(const WindowInfo&) const = default;
};

struct Display {
    DisplayID id = 0;
    Rect bounds;
    bool operator==(const Display&) const = default;
};

// The kinds of input event whose idle time is kept, by the platform's event
// type numbers.
enum class InputKind : int {
    leftMouseDown = 1,
    rightMouseDown = 3,
    mouseMoved = 5,
    leftMouseDragged = 6,
    keyDown = 10,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
};
std::string_view toText(InputKind kind);
std::optional<InputKind> inputKindFromText(std::string_view text);
const std::vector<InputKind>& allInputKinds();

enum class NotificationKind {
    appLaunched,
    appActivated,
    appHidden,
    appUnhidden,
    appTerminated,
    activeSpaceChanged,
    willSleep,
    didWake,
    screensDidWake,
    screenParametersChanged,
    screenLocked,
    screenUnlocked,
};
std::string_view toText(NotificationKind kind);
std::optional<NotificationKind> notificationKindFromText(std::string_view text);

// A workspace or screen notification; `app` is set for the app notifications.
struct Notification {
    NotificationKind kind = NotificationKind::appLaunched;
    std::optional<RunningApp> app;
    bool operator==(const Notification&) const = default;
};

// A hot-key chord: the platform's virtual key code (US layout) and modifier
// mask (command 0x0100, shift 0x0200, option 0x0800, control 0x1000).
struct HotKeyChord {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    bool operator==(const HotKeyChord&) const = default;
};

// Status codes of a hot-key registration, as the platform's event manager
// gives them.
namespace hotKeyStatus {
inline constexpr std::int32_t ok = 0;
inline constexpr std::int32_t exists = -9878;       // the chord is held by another app
inline constexpr std::int32_t invalid = -9879;      // no such registration
inline constexpr std::int32_t unavailable = -9870;  // the desktop could not be reached
}  // namespace hotKeyStatus

// A window to open, as a scenario or a control request describes it.
struct NewWindow {
    Rect bounds{100, 100, 800, 600};
    Level level = 0;
    double alpha = 1.0;
    bool onScreen = true;
    std::string title;
    bool operator==(const NewWindow&) const = default;
};

// How a simulated app misbehaves, for tests.
struct AppBehaviour {
    bool refusesHide = false;  // hide() answers false and nothing changes
    // Once hidden, unhide() answers false and it stays hidden: a request from
    // another app is declined. It still shows itself when activated (as when
    // the user brings it forward) and when it unhides on its own (unhidesAfter).
    bool refusesUnhide = false;
    std::optional<double> unhidesAfter;    // shows itself again this many seconds after a hide
    bool hiddenKeepsWindow = false;        // reports hidden but leaves its first window on screen
    bool ignoresGentleActivation = false;  // activate() without force changes nothing
    double quitDelay = 0;                  // a polite quit takes this many seconds
    bool noWindow = false;                 // never shows a window, not even when opened again
    bool operator==(const AppBehaviour&) const = default;
};

// An app the simulated desktop knows how to launch.
struct InstalledApp {
    std::string bundleID;
    std::string name;
    std::string bundlePath;
    ActivationPolicy policy = ActivationPolicy::regular;
    bool appleSigned = false;
    std::vector<NewWindow> windows;  // opened at launch
    AppBehaviour behaviour;
    bool operator==(const InstalledApp&) const = default;
};

// How an app is opened through the workspace.
struct OpenOptions {
    bool activates = true;               // false: opened in the background
    std::vector<std::string> arguments;  // command-line arguments of a new process
    // A new process of the app even when one runs (which opening would
    // otherwise only bring forward).
    bool createsNewInstance = false;
    bool operator==(const OpenOptions&) const = default;
};

// What a process tells the desktop about itself when it joins as a running app.
struct SelfRegistration {
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
    std::optional<std::string> bundlePath;
    ActivationPolicy policy = ActivationPolicy::regular;
    bool appleSigned = false;
    std::optional<std::string> version;  // the bundle's short version
    bool operator==(const SelfRegistration&) const = default;
};

void to_json(nlohmann::json& j, const RunningApp& value);
void from_json(const nlohmann::json& j, RunningApp& value);
void to_json(nlohmann::json& j, const WindowInfo& value);
void from_json(const nlohmann::json& j, WindowInfo& value);
void to_json(nlohmann::json& j, const Display& value);
void from_json(const nlohmann::json& j, Display& value);
void to_json(nlohmann::json& j, const Notification& value);
void from_json(const nlohmann::json& j, Notification& value);
void to_json(nlohmann::json& j, const HotKeyChord& value);
void from_json(const nlohmann::json& j, HotKeyChord& value);
void to_json(nlohmann::json& j, const NewWindow& value);
void from_json(const nlohmann::json& j, NewWindow& value);
void to_json(nlohmann::json& j, const AppBehaviour& value);
void from_json(const nlohmann::json& j, AppBehaviour& value);
void to_json(nlohmann::json& j, const InstalledApp& value);
void from_json(const nlohmann::json& j, InstalledApp& value);
void to_json(nlohmann::json& j, const OpenOptions& value);
void from_json(const nlohmann::json& j, OpenOptions& value);
void to_json(nlohmann::json& j, const SelfRegistration& value);
void from_json(const nlohmann::json& j, SelfRegistration& value);

// The running apps with the one in front, read together.
struct RunningAppsAndFront {
    std::vector<RunningApp> apps;
    std::optional<RunningApp> front;
};

// The window list with the displays it lies on, read together.
struct WindowsAndDisplays {
    std::vector<WindowInfo> windows;
    std::vector<Display> displays;
};

}  // namespace tarnhollow::platform::desktop

// The rectangle's JSON form, {"x", "y", "width", "height"}; beside the type
// so that argument-dependent lookup finds it.
namespace tarnhollow::platform::graphics {
void to_json(nlohmann::json& j, const Rect& value);
void from_json(const nlohmann::json& j, Rect& value);
}  // namespace tarnhollow::platform::graphics
