#pragma once
// The value records of the desktop's screen: how an app's own window behaves
// (its kind and flags), the events the desktop delivers to the app (pointer,
// keys, scroll, menu choices, setting changes), the menus it shows for an app,
// the display settings and the privacy permissions. Each has its JSON form
// with keys equal to its field names, read leniently (a missing key keeps its
// default).
//
// Geometry is in points; screen locations are global (origin at the top-left
// of the primary display, y downwards) and window locations are relative to
// the window's top-left corner, y downwards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::platform::desktop {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// What an own window is: an ordinary (main) window, a floating panel, the
// button of a status item in the menu bar, or a menu the desktop shows.
enum class WindowKind { window, panel, statusItem, menu };
std::string_view toText(WindowKind kind);
std::optional<WindowKind> windowKindFromText(std::string_view text);

// The blurred, translucent backgrounds the desktop paints under a window:
// what lies below, blurred, and tinted where the desktop draws the window
// itself (its menus, its dialogs). `WindowStyle::material` is one of the
// whole window; `MaterialRegion`s are parts of an own window.
enum class Material { none, hudWindow, popover, menu, sidebar, regular };
std::string_view toText(Material material);
std::optional<Material> materialFromText(std::string_view text);

// A part of an own window under which the desktop blurs what lies behind
// the window, as the platform's behind-window material does: a rounded
// rectangle in the window's points (continuous corners, or circular ones),
// and how much of the blur shows (a card fading in within its window). The
// window's own pixels there draw the material's tint over the blur; the
// desktop adds none of its own.
struct MaterialRegion {
    Material material = Material::popover;
    Rect frame;
    double cornerRadius = 0;
    bool continuousCorners = true;
    double opacity = 1;
    bool operator==(const MaterialRegion&) const = default;
};
// The most regions one window may have.
inline constexpr std::size_t maximumMaterialRegions = 64;
// At most that many, each finite, of no negative size or radius, within a
// million points, its opacity 0 to 1.
bool validMaterials(const std::vector<MaterialRegion>& regions);

// The pointer's shapes an app makes current. The desktop shows the front
// app's over its windows, the arrow elsewhere.
enum class Cursor { arrow, crosshair, openHand, closedHand, resizeUpDown, pointingHand, iBeam };
std::string_view toText(Cursor cursor);
std::optional<Cursor> cursorFromText(std::string_view text);

struct WindowStyle {
    WindowKind kind = WindowKind::window;
    bool canBecomeKey = true;
    bool canBecomeMain = true;
    // Clicking the window and making it key leave the app inactive: a panel
    // over other apps that takes the keyboard without taking the focus.
    bool nonActivating = false;
    bool ignoresMouse = false;       // clicks fall through to the window below
    bool acceptsFirstMouse = false;  // a click that activates also acts
    bool hasShadow = false;
    bool opaque = false;
    // Collection behaviour: on every space, staying put when spaces move,
    // left out of window cycling, beside full-screen apps, transient.
    bool joinsAllSpaces = false;
    bool stationary = false;
    bool ignoresCycle = false;
    bool fullScreenAuxiliary = false;
    bool transient = false;
    // A status item's pixels are a template: only their alpha counts, tinted
    // by the desktop for the appearance and the highlight.
    bool templateImage = false;
    bool highlighted = false;
    Material material = Material::none;
    bool operator==(const WindowStyle&) const = default;
};

// Keyboard modifier flags of an event, the platform's device-independent
// flags.
namespace modifierFlag {
inline constexpr std::uint64_t capsLock = 1u << 16;
inline constexpr std::uint64_t shift = 1u << 17;
inline constexpr std::uint64_t control = 1u << 18;
inline constexpr std::uint64_t option = 1u << 19;
inline constexpr std::uint64_t command = 1u << 20;
inline constexpr std::uint64_t numericPad = 1u << 21;
inline constexpr std::uint64_t function = 1u << 23;
inline constexpr std::uint64_t deviceIndependentMask = 0xFFFF0000u;
}  // namespace modifierFlag

enum class EventType {
    mouseMoved,
    mouseExited,  // the pointer left the window it was over
    leftMouseDown,
    leftMouseUp,
    rightMouseDown,
    rightMouseUp,
    leftMouseDragged,
    scrollWheel,
    keyDown,
    keyUp,
    flagsChanged,
    menuChosen,       // a menu this app popped up: the chosen item, or none when dismissed
    settingsChanged,  // a display setting or the clipboard changed
    permissionsChanged,
    accessibilityPress,  // another process pressed one of this app's published elements
    reopen,              // the app was opened again while it runs
    occlusionChanged,    // one of the app's windows became visible or stopped being so (`occlusion`)
    openPanelEnded,      // the open panel the app asked for closed: `menu` its id, `identifier` the file or empty
    // Made by the client, never sent: the connection to the desktop broke
    // and the desktop cannot be reached again.
    desktopGone,
};
std::string_view toText(EventType type);
std::optional<EventType> eventTypeFromText(std::string_view text);
bool isMouseDown(EventType type);

// Whether an own window can be seen, and if not, why: the window server's
// occlusion state. Only `visible` lets a person see any of it; every other
// value means nothing the window draws reaches the screen.
enum class WindowOcclusion {
    visible,       // on screen with some part not covered by opaque windows
    covered,       // entirely behind opaque windows, or the screen is locked
    minimized,     // in the Dock
    orderedOut,    // not on screen (never shown, ordered out or closed)
    appHidden,     // its app is hidden
    otherSpace,    // on a space that is not the active one
    offDisplays,   // its frame lies on no display
    displayAsleep  // the displays sleep
};
std::string_view toText(WindowOcclusion occlusion);
std::optional<WindowOcclusion> windowOcclusionFromText(std::string_view text);

enum class ScrollPhase { none, began, changed, ended, cancelled, mayBegin };
std::string_view toText(ScrollPhase phase);
std::optional<ScrollPhase> scrollPhaseFromText(std::string_view text);

// One event as the app receives it.
struct DesktopEvent {
    EventType type = EventType::mouseMoved;
    WindowNumber window = 0;  // the own window it is for; 0 for none (a click in another app)
    Point location;           // in the window's coordinates (screen coordinates without a window)
    Point screenLocation;
    std::uint64_t modifiers = 0;
    int clickCount = 0;
    // A copy of a mouse-down in another app, for a global monitor.
    bool inOtherApp = false;
    // When the desktop took the input: seconds of the uptime clock
    // (CLOCK_MONOTONIC, which every process on the machine shares); 0 when
    // unknown. An event can reach the app after what it caused has.
    double timestamp = 0;
    // Keys.
    std::uint16_t keyCode = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    // Scrolling: lines for notched wheels, points for precise ones.
    double deltaX = 0;
    double deltaY = 0;
    bool precise = false;
    ScrollPhase phase = ScrollPhase::none;
    ScrollPhase momentumPhase = ScrollPhase::none;
    // menuChosen: the menu and the chosen item's index and identifier (none
    // when the menu was dismissed). accessibilityPress: the element.
    std::uint64_t menu = 0;
    std::optional<int> itemIndex;
    std::string identifier;
    // occlusionChanged: the window's state now.
    WindowOcclusion occlusion = WindowOcclusion::visible;
    bool operator==(const DesktopEvent&) const = default;
};

struct MenuItem {
    std::string title;
    std::string identifier;
    std::string keyEquivalent;
    std::uint64_t keyModifiers = 0;
    bool enabled = true;
    bool separator = false;
    // In a main menu: the title of a menu in the menu bar, whose items are
    // those after it up to the next heading.
    bool heading = false;
    bool operator==(const MenuItem&) const = default;
};

struct Menu {
    std::vector<MenuItem> items;
    bool operator==(const Menu&) const = default;
};

// The menu on screen, as the control tool lists it.
struct OpenMenu {
    std::uint64_t id = 0;
    Pid owner = 0;
    WindowNumber window = 0;
    Menu menu;
    std::optional<int> highlighted;
    bool operator==(const OpenMenu&) const = default;
};

enum class Appearance { light, dark };
std::string_view toText(Appearance appearance);
std::optional<Appearance> appearanceFromText(std::string_view text);

struct DesktopSettings {
    Appearance appearance = Appearance::light;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool operator==(const DesktopSettings&) const = default;
};

enum class Permission { accessibility, screenRecording, automation };
std::string_view toText(Permission permission);
std::optional<Permission> permissionFromText(std::string_view text);

enum class PermissionState { notDetermined, denied, granted };
std::string_view toText(PermissionState state);
std::optional<PermissionState> permissionStateFromText(std::string_view text);

// An input the simulated person makes (the control tool, tests, the viewer).
struct SyntheticInput {
    // mouseDown and mouseUp are a click's halves for a person at the live
    // viewer: a button held down (the `count`th click of a series) while
    // moves in between drag, then let go.
    enum class Kind { move, click, drag, scroll, key, type, mouseDown, mouseUp };
    Kind kind = Kind::move;
    Point at;
    Point to;  // drag's end
    bool right = false;
    int count = 1;
    double deltaX = 0;
    double deltaY = 0;
    bool precise = false;
    ScrollPhase phase = ScrollPhase::none;
    ScrollPhase momentumPhase = ScrollPhase::none;
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;
    std::string text;
    bool operator==(const SyntheticInput&) const = default;
};
std::string_view toText(SyntheticInput::Kind kind);
std::optional<SyntheticInput::Kind> syntheticInputKindFromText(std::string_view text);

// The characters a key makes on the US layout, without and with Shift; empty
// for keys that make none (arrows, function keys).
std::string charactersForKey(std::uint16_t keyCode, bool shift);
// The key that types a character on the US layout, and whether it needs Shift.
std::optional<std::pair<std::uint16_t, bool>> keyForCharacter(char c);
// The hot-key chord a key typed with these event modifier flags makes: the
// same key code, and the flags as the event manager's modifier mask. Only
// Command, Shift, Option and Control take part; Caps Lock, Function and the
// numeric-pad flag do not change which chord a key is.
HotKeyChord hotKeyChordFor(std::uint16_t keyCode, std::uint64_t modifierFlags);

void to_json(nlohmann::json& j, const Point& value);
void from_json(const nlohmann::json& j, Point& value);
void to_json(nlohmann::json& j, const MaterialRegion& value);
void from_json(const nlohmann::json& j, MaterialRegion& value);
void to_json(nlohmann::json& j, const WindowStyle& value);
void from_json(const nlohmann::json& j, WindowStyle& value);
void to_json(nlohmann::json& j, const DesktopEvent& value);
void from_json(const nlohmann::json& j, DesktopEvent& value);
void to_json(nlohmann::json& j, const MenuItem& value);
void from_json(const nlohmann::json& j, MenuItem& value);
void to_json(nlohmann::json& j, const Menu& value);
void from_json(const nlohmann::json& j, Menu& value);
void to_json(nlohmann::json& j, const OpenMenu& value);
void from_json(const nlohmann::json& j, OpenMenu& value);
void to_json(nlohmann::json& j, const DesktopSettings& value);
void from_json(const nlohmann::json& j, DesktopSettings& value);
void to_json(nlohmann::json& j, const SyntheticInput& value);
void from_json(const nlohmann::json& j, SyntheticInput& value);

}  // namespace tarnhollow::platform::desktop
