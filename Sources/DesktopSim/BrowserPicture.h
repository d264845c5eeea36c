#pragma once
// How the desktop draws a simulated browser's window: a title bar with the
// window buttons, the tab strip (the current tab raised, each tab with its
// close button, the new-tab button after the last; a private window darker),
// the toolbar with the address field showing the current address (or, while
// it has the focus, a focus ring and what is typed, selected or with a
// caret), and the page: its title on a page-coloured area. Dark in the
// desktop's dark appearance, as a private window always is. Every part lies
// where BrowserLayout puts it. Page titles and addresses are drawn as plain
// text, never as markup.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DesktopSim/BrowserLayout.h"
#include "DesktopSim/BrowserModel.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::desktopsim {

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
    bool darkAppearance = false;  // the desktop's appearance is dark
    bool tabStrip = true;  // none on a pop-up or a dialog
    bool addressFocused = false;
    bool addressSelected = false;
    std::string typed;  // the address field's text while it has the focus
    bool operator==(const BrowserWindowPicture&) const = default;
};

class DesktopModel;
// The picture of a browser window of the desktop; absent for other windows.
std::optional<BrowserWindowPicture> browserWindowPicture(const DesktopModel& model, desktop::WindowNumber number);

// Lays out one line of the window's text: a compositor hands its cache of
// laid-out lines, as the same titles and addresses are drawn again and again.
using BrowserTextLayout = std::function<platform::graphics::TextLayout(
    const std::string& content, const platform::graphics::TextStyle& style, double width)>;

// Draws the window into `frame` (points, in the canvas's coordinates); each
// line laid out anew without `layOut`.
void drawBrowserWindow(platform::graphics::Canvas& canvas, const platform::graphics::Rect& frame,
                       const BrowserWindowPicture& picture, const BrowserTextLayout& layOut = {});

}  // namespace tarnhollow::desktopsim
