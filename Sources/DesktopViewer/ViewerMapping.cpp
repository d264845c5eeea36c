/*
 * Works out geometry and key events for the viewer with functions that keep no state between
 * calls. fitPicture makes the placement that desktopPoint later uses to turn a window point back
 * into a desktop point, so both must be given the same picture. damagedAreas reads the desktop's
 * answer to a frame request and clips what it names to the picture. keyDownInput combines the key
 * table, the modifier test and the flag translation to decide whether a press is sent as a key
 * event or left to text input.
 */
#include "DesktopViewer/ViewerMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarnhollow::desktopviewer {

// The smaller of the two ratios wins, so neither side outgrows the window. A 2000×1000 picture in
// a 1000×800 window has ratios 0.5 and 0.8; it becomes 1000×500 at x 0, y 150, with equal bars
// above and below.
Placement fitPicture(const ScreenPicture& picture, int windowWidth, int windowHeight) {
    // Guards the divisions below. The empty placement returned here makes desktopPoint answer none
    // for every point.
    if (picture.pixelWidth <= 0 || picture.pixelHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
    const double factor =
        std::min(double(windowWidth) / picture.pixelWidth, double(windowHeight) / picture.pixelHeight);
    const double width = picture.pixelWidth * factor, height = picture.pixelHeight * factor;
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

// Scales the offset inside the placement by desktop points per window pixel, then adds the area's
// origin. With a placement of 1000×500 at (0, 150) and an area of 2000×1000 at (-1000, 0), window
// point (250, 400) is offset (250, 250) and gives desktop point (-500, 500).
std::optional<desktop::Point> desktopPoint(const ScreenPicture& picture, const Placement& placement, double x,
                                           double y) {
    if (placement.width <= 0 || placement.height <= 0) return std::nullopt;
    const double dx = x - placement.x, dy = y - placement.y;
    // The left and top edges belong to the picture, the right and bottom ones do not. The test is
    // written as a negation so that a NaN coordinate also counts as outside.
    if (!(dx >= 0 && dx < placement.width && dy >= 0 && dy < placement.height)) return std::nullopt;
    return desktop::Point{picture.area.x + dx * (picture.area.width / placement.width),
                          picture.area.y + dy * (picture.area.height / placement.height)};
}

// The answer must be a JSON object, as value() throws on anything else.
std::vector<PixelArea> damagedAreas(const nlohmann::json& answer, int width, int height) {
    if (width <= 0 || height <= 0 || !answer.value("drawn", false)) return {};
    const PixelArea all{0, 0, width, height};
    auto damage = answer.find("damage");
    // A missing list means the whole picture, while a list that is present but empty falls through
    // to an empty result.
    if (damage == answer.end() || !damage->is_array()) return {all};
    std::vector<PixelArea> areas;
    for (const auto& part : *damage) {
        // One unreadable part ends the reading and drops the areas gathered so far, which the
        // whole picture covers anyway.
        if (!part.is_array() || part.size() != 4 ||
            !std::ranges::all_of(part, [](const nlohmann::json& n) { return n.is_number_integer(); })) {
            return {all};
        }
        // Held to the range of an int first, so that their sums cannot overflow.
        auto at = [&](std::size_t i) {
            return std::clamp<long long>(part[i].get<long long>(), std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max());
        };
        // Both corners are clipped, not the size, so a part that starts outside loses only what
        // lies outside. In a 100×40 picture, [-10, 20, 50, 30] has corners (0, 20) and (40, 40)
        // and gives x 0, y 20, width 40, height 20.
        const long long x0 = std::clamp<long long>(at(0), 0, width), y0 = std::clamp<long long>(at(1), 0, height);
        const long long x1 = std::clamp<long long>(at(0) + at(2), 0, width);
        const long long y1 = std::clamp<long long>(at(1) + at(3), 0, height);
        // Also drops parts with a zero or negative size, whose second corner is not beyond the
        // first.
        if (x1 > x0 && y1 > y0) areas.push_back({int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
    }
    return areas;
}

// The 1.0 among the ratios keeps a small desktop from being enlarged. An area of 2560×1440 with
// room for 1280×1000 gets factor 0.5 and a window of 1280×720.
std::pair<int, int> initialWindowSize(const desktop::Rect& area, int roomWidth, int roomHeight) {
    if (!(area.width > 0 && area.height > 0) || roomWidth <= 0 || roomHeight <= 0) return {960, 600};
    const double factor = std::min({1.0, roomWidth / area.width, roomHeight / area.height});
    // Rounding down stays within the room, and the lower bound of 1 keeps a very flat area from
    // ending with no height: 5000×2 in 1000×1000 would otherwise come to 1000×0.
    return {std::max(1, int(std::floor(area.width * factor))), std::max(1, int(std::floor(area.height * factor)))};
}

namespace {

// Physical keys and the desktop's codes for the same places on a US keyboard.
constexpr std::pair<SDL_Scancode, std::uint16_t> keyCodes[] = {
    {SDL_SCANCODE_A, 0},
    {SDL_SCANCODE_S, 1},
    {SDL_SCANCODE_D, 2},
    {SDL_SCANCODE_F, 3},
    {SDL_SCANCODE_H, 4},
    {SDL_SCANCODE_G, 5},
    {SDL_SCANCODE_Z, 6},
    {SDL_SCANCODE_X, 7},
    {SDL_SCANCODE_C, 8},
    {SDL_SCANCODE_V, 9},
    {SDL_SCANCODE_NONUSBACKSLASH, 10},
    {SDL_SCANCODE_B, 11},
    {SDL_SCANCODE_Q, 12},
    {SDL_SCANCODE_W, 13},
    {SDL_SCANCODE_E, 14},
    {SDL_SCANCODE_R, 15},
    {SDL_SCANCODE_Y, 16},
    {SDL_SCANCODE_T, 17},
    {SDL_SCANCODE_1, 18},
    {SDL_SCANCODE_2, 19},
    {SDL_SCANCODE_3, 20},
    {SDL_SCANCODE_4, 21},
    {SDL_SCANCODE_6, 22},
    {SDL_SCANCODE_5, 23},
    {SDL_SCANCODE_EQUALS, 24},
    {SDL_SCANCODE_9, 25},
    {SDL_SCANCODE_7, 26},
    {SDL_SCANCODE_MINUS, 27},
    {SDL_SCANCODE_8, 28},
    {SDL_SCANCODE_0, 29},
    {SDL_SCANCODE_RIGHTBRACKET, 30},
    {SDL_SCANCODE_O, 31},
    {SDL_SCANCODE_U, 32},
    {SDL_SCANCODE_LEFTBRACKET, 33},
    {SDL_SCANCODE_I, 34},
    {SDL_SCANCODE_P, 35},
    {SDL_SCANCODE_RETURN, 36},
    {SDL_SCANCODE_L, 37},
    {SDL_SCANCODE_J, 38},
    {SDL_SCANCODE_APOSTROPHE, 39},
    {SDL_SCANCODE_K, 40},
    {SDL_SCANCODE_SEMICOLON, 41},
    {SDL_SCANCODE_BACKSLASH, 42},
    {SDL_SCANCODE_COMMA, 43},
    {SDL_SCANCODE_SLASH, 44},
    {SDL_SCANCODE_N, 45},
    {SDL_SCANCODE_M, 46},
    {SDL_SCANCODE_PERIOD, 47},
    {SDL_SCANCODE_TAB, 48},
    {SDL_SCANCODE_SPACE, 49},
    {SDL_SCANCODE_GRAVE, 50},
    {SDL_SCANCODE_BACKSPACE, 51},
    {SDL_SCANCODE_ESCAPE, 53},
    {SDL_SCANCODE_RGUI, 54},
    {SDL_SCANCODE_LGUI, 55},
    {SDL_SCANCODE_LSHIFT, 56},
    {SDL_SCANCODE_CAPSLOCK, 57},
    {SDL_SCANCODE_LALT, 58},
    {SDL_SCANCODE_LCTRL, 59},
    {SDL_SCANCODE_RSHIFT, 60},
    {SDL_SCANCODE_RALT, 61},
    {SDL_SCANCODE_RCTRL, 62},
    {SDL_SCANCODE_F17, 64},
    {SDL_SCANCODE_KP_PERIOD, 65},
    {SDL_SCANCODE_KP_MULTIPLY, 67},
    {SDL_SCANCODE_KP_PLUS, 69},
    {SDL_SCANCODE_NUMLOCKCLEAR, 71},
    {SDL_SCANCODE_VOLUMEUP, 72},
    {SDL_SCANCODE_VOLUMEDOWN, 73},
    {SDL_SCANCODE_MUTE, 74},
    {SDL_SCANCODE_KP_DIVIDE, 75},
    {SDL_SCANCODE_KP_ENTER, 76},
    {SDL_SCANCODE_KP_MINUS, 78},
    {SDL_SCANCODE_F18, 79},
    {SDL_SCANCODE_F19, 80},
    {SDL_SCANCODE_KP_EQUALS, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_1, 83},
    {SDL_SCANCODE_KP_2, 84},
    {SDL_SCANCODE_KP_3, 85},
    {SDL_SCANCODE_KP_4, 86},
    {SDL_SCANCODE_KP_5, 87},
    {SDL_SCANCODE_KP_6, 88},
    {SDL_SCANCODE_KP_7, 89},
    {SDL_SCANCODE_F20, 90},
    {SDL_SCANCODE_KP_8, 91},
    {SDL_SCANCODE_KP_9, 92},
    {SDL_SCANCODE_F5, 96},
    {SDL_SCANCODE_F6, 97},
    {SDL_SCANCODE_F7, 98},
    {SDL_SCANCODE_F3, 99},
    {SDL_SCANCODE_F8, 100},
    {SDL_SCANCODE_F9, 101},
    {SDL_SCANCODE_F11, 103},
    {SDL_SCANCODE_F13, 105},
    {SDL_SCANCODE_F16, 106},
    {SDL_SCANCODE_F14, 107},
    {SDL_SCANCODE_F10, 109},
    {SDL_SCANCODE_F12, 111},
    {SDL_SCANCODE_F15, 113},
    {SDL_SCANCODE_INSERT, 114},
    {SDL_SCANCODE_HOME, 115},
    {SDL_SCANCODE_PAGEUP, 116},
    {SDL_SCANCODE_DELETE, 117},
    {SDL_SCANCODE_F4, 118},
    {SDL_SCANCODE_END, 119},
    {SDL_SCANCODE_F2, 120},
    {SDL_SCANCODE_PAGEDOWN, 121},
    {SDL_SCANCODE_F1, 122},
};

}  // namespace

// The arrows are answered by the switch and are not in the table. No code is an empty optional,
// not 0, because 0 is the code of the A key.
std::optional<std::uint16_t> keyCodeFor(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LEFT: return 123;
        case SDL_SCANCODE_RIGHT: return 124;
        case SDL_SCANCODE_DOWN: return 125;
        case SDL_SCANCODE_UP: return 126;
        default: break;
    }
    for (const auto& [key, code] : keyCodes) {
        if (key == scancode) return code;
    }
    return std::nullopt;
}

// Relies on SDL numbering the left and right Control, Shift, Alt and GUI keys in one unbroken run.
// Caps Lock lies outside that run and needs its own test.
bool isModifierKey(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) || scancode == SDL_SCANCODE_CAPSLOCK;
}

// Each KMOD mask used here covers the left and the right key, so either or both set one flag.
// Other bits, such as Num Lock, are dropped.
std::uint64_t modifierFlagsFor(std::uint16_t sdlModifiers) {
    namespace flag = desktop::modifierFlag;
    std::uint64_t flags = 0;
    if (sdlModifiers & KMOD_SHIFT) flags |= flag::shift;
    if (sdlModifiers & KMOD_CTRL) flags |= flag::control;
    if (sdlModifiers & KMOD_ALT) flags |= flag::option;
    if (sdlModifiers & KMOD_GUI) flags |= flag::command;
    if (sdlModifiers & KMOD_CAPS) flags |= flag::capsLock;
    return flags;
}

// A alone or with Shift gives none and is left to text input; Control-A gives key code 0 with the
// control flag. Return, whose symbol is below 0x20, is sent even with no modifier held.
std::optional<desktop::SyntheticInput> keyDownInput(SDL_Scancode scancode, SDL_Keycode symbol,
                                                    std::uint16_t sdlModifiers) {
    auto code = keyCodeFor(scancode);
    // Modifier keys have codes in the table too, so a found code alone does not rule them out.
    if (!code || isModifierKey(scancode)) return std::nullopt;
    const std::uint64_t modifiers = modifierFlagsFor(sdlModifiers);
    // SDL's symbols for keypad keys lie outside the printable ASCII range, so those keys are
    // recognised by scancode. Keypad Enter sits inside that scancode range but types no text,
    // hence the exception.
    const bool typesText =
        (symbol >= 0x20 && symbol < 0x7F) ||
        (scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD && scancode != SDL_SCANCODE_KP_ENTER);
    if (typesText && (modifiers & shortcutModifiers) == 0) return std::nullopt;
    return desktop::SyntheticInput{.kind = desktop::SyntheticInput::Kind::key, .keyCode = *code, .modifiers = modifiers};
}

}  // namespace tarnhollow::desktopviewer
