/*
 * Builds the menu bar as one flat list, in which a heading item opens each submenu, and carries
 * out the commands chosen from it. The identifier links the two halves: settings and about are
 * handled here, while those ending in a colon are passed to the send callback.
 */
#include "TarnhollowUI/Window/MainMenu.h"

#include "TarnhollowCore/Domain/Copy/Copy.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace Copy = core::Copy;

namespace {

MainMenu::Item menuItem(std::string_view title, std::string action, std::string key,
                        std::uint64_t modifiers = desktop::modifierFlag::command) {
    // An item without a key equivalent carries no modifiers either.
    const std::uint64_t held = key.empty() ? 0 : modifiers;
    return MainMenu::Item{.title = std::string(title),
                          .identifier = std::move(action),
                          .keyEquivalent = std::move(key),
                          .keyModifiers = held};
}

MainMenu::Item separator() { return MainMenu::Item{.separator = true}; }

}  // namespace

// The disabled heading marks where a submenu starts in the flat list, so it has to come before its
// items.
std::vector<MainMenu::Item> MainMenu::submenu(const std::string& title, std::vector<Item> items) {
    std::vector<Item> all{Item{.title = title, .enabled = false, .heading = true}};
    all.insert(all.end(), items.begin(), items.end());
    return all;
}

desktop::Menu MainMenu::make() const {
    using namespace desktop::modifierFlag;
    desktop::Menu menu;
    auto add = [&menu](std::vector<Item> items) { menu.items.insert(menu.items.end(), items.begin(), items.end()); };
    add(submenu(std::string(Copy::appName),
                {menuItem(Copy::aboutMenu, "about", ""), separator(), menuItem(Copy::settingsMenu, "settings", ","),
                 separator(), menuItem(Copy::hideMenu, "hide:", "h"), separator(),
                 menuItem(Copy::quitMenu, "terminate:", "q")}));
    add(submenu(std::string(Copy::editMenu),
                {menuItem(Copy::undoMenu, "undo:", "z"), menuItem(Copy::redoMenu, "redo:", "z", command | shift),
                 separator(), menuItem(Copy::cutMenu, "cut:", "x"), menuItem(Copy::copyMenu, "copy:", "c"),
                 menuItem(Copy::pasteMenu, "paste:", "v"), menuItem(Copy::selectAllMenu, "selectAll:", "a")}));
    add(submenu(std::string(Copy::windowMenu), {menuItem(Copy::closeMenu, "performClose:", "w"),
                                                menuItem(Copy::minimizeMenu, "performMiniaturize:", "m")}));
    return menu;
}

bool MainMenu::perform(const std::string& identifier) {
    // These two have no colon and would be turned down by the loop below.
    if (identifier == "settings") {
        settings();
        return true;
    }
    if (identifier == "about") {
        about();
        return true;
    }
    for (const auto& item : make().items) {
        // Separators and headings have an empty identifier, so an empty request would match them;
        // the test for it must also come before back(), which needs a character. Names not in the
        // menu fall through to false.
        if (item.identifier == identifier && !identifier.empty() && identifier.back() == ':') {
            if (send_) send_(identifier);
            return true;
        }
    }
    return false;
}

void MainMenu::settings() { flow_->openWindow(core::WindowPage::settings); }

void MainMenu::about() {
    // Without a callback the command does nothing, yet perform still reports it as handled.
    if (about_) about_();
}

}  // namespace tarnhollow::ui
