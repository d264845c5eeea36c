// The keys the application handles itself, and the kind of window that
// holds the key focus when one is pressed.
#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Desktop/KeyCodes.h"

namespace tarnhollow::core {

enum class KeyPress { escape, enter, up, down, left, right, backspace, space };

// From the key codes the interface reports (the desktop's virtual key
// numbering); none for every key that is not the flow's business.
constexpr std::optional<KeyPress> keyPress(std::uint16_t keyCode) {
    namespace code = platform::desktop::keyCode;
    switch (keyCode) {
        case code::escape: return KeyPress::escape;
        case code::returnKey:
        case code::keypadEnter: return KeyPress::enter;
        case code::upArrow: return KeyPress::up;
        case code::downArrow: return KeyPress::down;
        case code::leftArrow: return KeyPress::left;
        case code::rightArrow: return KeyPress::right;
        case code::deleteBackward: return KeyPress::backspace;
        case code::space: return KeyPress::space;
        default: return std::nullopt;
    }
}

// `surface`: one of the floating panels; `main`: the main window; `other`:
// any other window, or none.
enum class KeyWindow { surface, main, other };

}  // namespace tarnhollow::core
