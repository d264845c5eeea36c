// A keyboard shortcut on any view of the main window: a character with its
// modifiers (Command-1, Command-F) runs the action from anywhere in the
// window while the view is on screen.
#pragma once

#include <functional>
#include <string>

#include "Platform/Views/View.h"

namespace tarnhollow::ui {

platform::views::View withShortcut(platform::views::View view, std::string characters, unsigned modifiers,
                                   std::function<void()> action);

}  // namespace tarnhollow::ui
