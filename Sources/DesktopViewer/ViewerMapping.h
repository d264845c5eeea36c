#pragma once
// What the viewer works out between its window and the desktop: where the
// screen's picture lies in the window (scaled to fit, centred), which desktop
// point a window point shows, which parts of the picture the desktop says it
// changed, and which of the desktop's key codes and modifier flags a
// person's key stands for.

#include <cstdint>
#include <optional>
#include <vector>

#include <SDL_keyboard.h>
#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopTypes.h"
#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::desktopviewer {

namespace desktop = platform::desktop;

// A rectangle of window pixels.
struct Placement {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
};

// The screen's picture as the desktop drew it: `area` is the part of the
// desktop it shows (all displays as arranged), `pixelWidth`×`pixelHeight`
// its size.
struct ScreenPicture {
    desktop::Rect area;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// The picture scaled (up or down, keeping its proportions) to the largest
// size the window holds, centred; empty for an empty window or picture.
Placement fitPicture(const ScreenPicture& picture, int windowWidth, int windowHeight);

// The desktop point a window point shows; none outside the picture.
std::optional<desktop::Point> desktopPoint(const ScreenPicture& picture, const Placement& placement, double x,
                                           double y);

// A rectangle of the picture's pixels.
struct PixelArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelArea&) const = default;
};

// The parts of a `width`×`height` picture a screenFrame answer says were
// drawn: its "damage" clipped to the picture, empty parts left out; all of
// it when the answer names none (a desktop that says nothing of its parts),
// nothing when nothing was drawn. A part that cannot be read counts as all
// of the picture, as the pixels are there to be taken.
std::vector<PixelArea> damagedAreas(const nlohmann::json& answer, int width, int height);

// A window size that shows the picture whole within the room given, at most
// at one window pixel per desktop point.
std::pair<int, int> initialWindowSize(const desktop::Rect& area, int roomWidth, int roomHeight);

// The desktop's key code (US layout positions) for a physical key; none for
// keys it has no code for.
std::optional<std::uint16_t> keyCodeFor(SDL_Scancode scancode);
bool isModifierKey(SDL_Scancode scancode);
// Super is Command, Alt is Option.
std::uint64_t modifierFlagsFor(std::uint16_t sdlModifiers);
// The modifiers that make a key that types text a shortcut instead.
inline constexpr std::uint64_t shortcutModifiers =
    desktop::modifierFlag::command | desktop::modifierFlag::control | desktop::modifierFlag::option;
// The key event the viewer sends for a key a person pressed (`symbol` is the
// key's meaning on their layout); none for a modifier key alone, a key the
// desktop has no code for, or a key that types text with no shortcut modifier
// held (that text comes as text input). A chord such as Control-Option-
// Super-Shift-E is a key event the desktop offers to its hot keys.
std::optional<desktop::SyntheticInput> keyDownInput(SDL_Scancode scancode, SDL_Keycode symbol,
                                                    std::uint16_t sdlModifiers);

}  // namespace tarnhollow::desktopviewer
