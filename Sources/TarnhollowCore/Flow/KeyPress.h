// The keys the application handles itself, and the kind of window that
// holds the key focus when one is pressed.
#pragma once

#include <cstdint>
#include <optional>

namespace tarnhollow::core {

enum class KeyPress { escape, enter, up, down, left, right, backspace, space };

// From the key codes the interface reports (the desktop's virtual key
// numbering); none for every key that is not the flow's business.
constexpr std::optional<KeyPress> keyPress(std::uint16_t keyCode) {
    switch (keyCode) {
        case 53: return KeyPress::escape;
        case 36:
        case 76: return KeyPress::enter;
        case 126: return KeyPress::up;
        case 125: return KeyPress::down;
        case 123: return KeyPress::left;
        case 124: return KeyPress::right;
        case 51: return KeyPress::backspace;
        case 49: return KeyPress::space;
        default: return std::nullopt;
    }
}

// `surface`: one of the floating panels; `main`: the main window; `other`:
// any other window, or none.
enum class KeyWindow { surface, main, other };

}  // namespace tarnhollow::core
