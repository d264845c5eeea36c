#pragma once
// How the desktop draws a simulated browser's window: a title bar with the
// window buttons, the tab strip (the current tab raised, a private window
// darker), the toolbar with the address field showing the current address,
// and the page: its title on a page-coloured area. Page titles and
// addresses are drawn as plain text, never as markup.

#include <optional>
#include <string>
#include <vector>

#include "DesktopSim/BrowserModel.h"
#include "Platform/Graphics/Canvas.h"

namespace tarnhollow::desktopsim {

// Height of the title bar the desktop draws on other apps' windows.
inline constexpr double titleBarHeight = 28;
// Heights of a browser window's tab strip and toolbar below its title bar;
// the page fills the rest. The accessibility tree gives the same frames.
inline constexpr double tabStripHeight = 34;
inline constexpr double toolbarHeight = 40;

struct BrowserWindowPicture {
    BrowserKind kind = BrowserKind::safari;
    std::string appName;
    struct Tab {
        std::string title;
        std::string url;
        bool operator==(const Tab&) const = default;
    };
    std::vector<Tab> tabs;
    std::size_t current = 0;
    bool privateWindow = false;
    bool operator==(const BrowserWindowPicture&) const = default;
};

class DesktopModel;
// The picture of a browser window of the desktop; absent for other windows.
std::optional<BrowserWindowPicture> browserWindowPicture(const DesktopModel& model, desktop::WindowNumber number);

// Draws the window into `frame` (points, in the canvas's coordinates).
void drawBrowserWindow(platform::graphics::Canvas& canvas, const platform::graphics::Rect& frame,
                       const BrowserWindowPicture& picture);

}  // namespace tarnhollow::desktopsim
