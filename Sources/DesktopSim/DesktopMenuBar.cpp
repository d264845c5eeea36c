// The menu bar's titles: the front app's name and the menus of its main
// menu, laid out along the primary display's top edge; what a click on
// them and the keys do, and the lines `ctl dump` gives of the bar and of
// the open panel.

#include <algorithm>

#include <fmt/format.h>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Desktop/WindowLevels.h"

namespace tarnhollow::desktopsim {

using desktop::Pid;
using desktop::Point;

namespace {

constexpr double nameLeft = 30;
constexpr double titlePadding = 10;

// A title's width at the menu bar's font, from an average advance: the
// picture centres nothing on it, so a little slack only spaces the titles.
double titleWidth(const std::string& title, bool bold) {
    std::size_t characters = 0;
    for (unsigned char c : title) characters += (c & 0xC0) != 0x80 ? 1 : 0;
    return double(characters) * (bold ? 7.8 : 7.2) + 2 * titlePadding;
}

bool inside(const desktop::Rect& r, Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

}  // namespace

std::vector<DesktopModel::MenuBarTitle> DesktopModel::menuBarTitles() const {
    auto front = frontmost();
    if (!front || displays_.empty()) return {};
    const auto& bar = displays_.front().bounds;
    const std::string name = front->name.value_or(front->bundleID.value_or(""));
    // The main menu's menus: a heading and the items after it.
    std::vector<MenuBarTitle> menus;
    if (auto found = mainMenus_.find(front->pid); found != mainMenus_.end()) {
        const auto& items = found->second.menu.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].heading) {
                menus.push_back({.title = items[i].title});
            } else if (!menus.empty()) {
                menus.back().items.push_back(int(i));
            }
        }
    }
    std::vector<MenuBarTitle> titles;
    MenuBarTitle own{.title = name, .appName = true};
    // The app's first menu, named as the app, is the bold name itself.
    if (!menus.empty() && menus.front().title == name) {
        own.items = std::move(menus.front().items);
        menus.erase(menus.begin());
    }
    double x = bar.minX() + nameLeft;
    own.frame = {x, bar.minY(), titleWidth(own.title, true), menuBarHeight};
    x = own.frame.maxX();
    titles.push_back(std::move(own));
    for (auto& menu : menus) {
        menu.frame = {x, bar.minY(), titleWidth(menu.title, false), menuBarHeight};
        x = menu.frame.maxX();
        titles.push_back(std::move(menu));
    }
    return titles;
}

std::optional<std::size_t> DesktopModel::openMenuBarTitle() const {
    if (!menu_) return std::nullopt;
    return menu_->barTitle;
}

bool DesktopModel::openMenuBarMenu(std::size_t title) {
    const auto titles = menuBarTitles();
    auto front = frontmost();
    if (title >= titles.size() || titles[title].items.empty() || !front) return false;
    auto found = mainMenus_.find(front->pid);
    if (found == mainMenus_.end()) return false;
    desktop::Menu menu;
    for (int index : titles[title].items) menu.items.push_back(found->second.menu.items[std::size_t(index)]);
    if (!popUpMenu(front->pid, menu, titles[title].frame)) return false;
    menu_->open.id = found->second.id;
    menu_->barTitle = title;
    menu_->mainItems = titles[title].items;
    return true;
}

bool DesktopModel::menuBarClick(Point at) {
    if (displays_.empty()) return false;
    const auto titles = menuBarTitles();
    auto title = std::ranges::find_if(titles, [&](const MenuBarTitle& t) { return inside(t.frame, at); });
    // A name that opens nothing leaves the click to what lies below, as
    // before apps had menus in the bar.
    if (title == titles.end() || (title->items.empty() && !menu_)) return false;
    // A window above the menu bar's level takes its own clicks.
    if (auto hit = windowAt(at); hit && window(*hit)->level >= desktop::levelForKey(desktop::LevelKey::mainMenu)) {
        if (!menu_ || *hit != menu_->open.window) return false;
    }
    const std::size_t index = std::size_t(title - titles.begin());
    const bool panelUp = openPanel_ && frontmost() && frontmost()->pid == openPanel_->shown.owner;
    if ((menu_ && menu_->barTitle == index) || title->items.empty() || panelUp) {
        if (menu_) dismissMenu(std::nullopt);
        return true;
    }
    openMenuBarMenu(index);
    return true;
}

std::string DesktopModel::dumpMenuBarAndPanel() const {
    std::string out;
    const auto titles = menuBarTitles();
    if (titles.empty()) {
        out += "Menu bar: no app in front\n";
    } else {
        out += fmt::format("Menu bar: \"{}\"", titles.front().title);
        std::string menus;
        for (const auto& title : titles) {
            if (!title.items.empty()) menus += fmt::format(" \"{}\"", title.title);
        }
        out += menus.empty() ? ", no menus" : ", menus" + menus;
        if (auto open = openMenuBarTitle()) out += fmt::format(", \"{}\" open", titles[*open].title);
        out += "\n  titles at x:";
        for (const auto& title : titles) {
            out += fmt::format(" \"{}\" {:.0f}-{:.0f}", title.title, title.frame.minX(), title.frame.maxX());
        }
        out += "\n";
    }
    if (openPanel_) {
        const auto& shown = openPanel_->shown;
        out += fmt::format("Open panel #{} for pid {}: window #{}, folder {}{}\n", shown.id, shown.owner,
                           shown.window, shown.view.shownFolder,
                           shown.view.typed.empty() ? "" : fmt::format(", typed \"{}\"", shown.view.typed));
        for (std::size_t i = 0; i < shown.view.entries.size(); ++i) {
            const auto& entry = shown.view.entries[i];
            out += fmt::format("  {} {}{}\n", entry.folder ? "folder" : "file", entry.name,
                               shown.view.selected == i ? " (selected)" : "");
        }
        if (shown.view.entries.empty()) out += "  (nothing to open here)\n";
        if (!shown.view.message.empty()) out += fmt::format("  says: {}\n", shown.view.message);
    }
    return out;
}

}  // namespace tarnhollow::desktopsim
