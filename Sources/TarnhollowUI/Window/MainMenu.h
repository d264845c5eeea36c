// The application's main menu while the main window exists: "Tarnhollow"
// (About, Settings…, Hide, Quit), "Edit" (Undo, Redo, Cut, Copy, Paste,
// Select All) and "Window" (Close, Minimize), with their Command keys. The
// desktop's main menu is one list, so each submenu is its title (a heading
// item, which the menu bar shows) followed by its items; the desktop
// chooses an item from the menu bar or by its key equivalent and reports it
// by identifier, and `perform` runs it.
// About and Settings… are the menu's own actions; the others go to the
// handler the controller gives (the key window, or the app). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

class MainMenu {
public:
    using Item = platform::desktop::MenuItem;

    // `send` gets the actions without a target of their own: "hide:",
    // "terminate:", "undo:", "redo:", "cut:", "copy:", "paste:",
    // "selectAll:", "performClose:", "performMiniaturize:".
    MainMenu(std::shared_ptr<core::AppFlow> flow, std::function<void()> about,
             std::function<void(const std::string& action)> send)
        : flow_(std::move(flow)), about_(std::move(about)), send_(std::move(send)) {}

    platform::desktop::Menu make() const;
    static std::vector<Item> submenu(const std::string& title, std::vector<Item> items);
    // Runs the item with this identifier (its action's name); false for none.
    bool perform(const std::string& identifier);

    void settings();
    void about();

private:
    std::shared_ptr<core::AppFlow> flow_;
    std::function<void()> about_;
    std::function<void(const std::string&)> send_;
};

}  // namespace tarnhollow::ui
