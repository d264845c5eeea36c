/*
 * Wraps the view in an input node that holds one character key press with its modifiers and the
 * action to run for it.
 */
#include "TarnhollowUI/Window/WindowShortcut.h"

#include "Platform/Views/Input.h"

namespace tarnhollow::ui {

using namespace platform::views;

View withShortcut(View view, std::string characters, unsigned modifiers, std::function<void()> action) {
    InputHandlers handlers;
    handlers.shortcut = KeyPress{Key::character, std::move(characters), modifiers};
    handlers.shortcutAction = std::move(action);
    return View(std::make_shared<InputNode>(std::move(view), std::move(handlers)));
}

}  // namespace tarnhollow::ui
