#pragma once
// Where the parts of a simulated browser window lie: the title bar with its
// close, minimize and zoom buttons, the tab strip with each tab, its close
// button and the new-tab button, the toolbar with the address field, and the
// page. One pure function of the window's frame and its tab count, so that
// the picture draws the parts where the pointer finds them and the
// accessibility elements report the same frames. Rectangles are in the
// coordinates of the frame given (the screen's, for a window's bounds).

#include <cstddef>
#include <vector>

#include "Platform/Desktop/DesktopTypes.h"
#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::desktopsim {

namespace desktop = platform::desktop;

// Height of the title bar the desktop draws on other apps' windows.
inline constexpr double titleBarHeight = 28;
// Heights of a browser window's tab strip and toolbar below its title bar;
// the page fills the rest.
inline constexpr double tabStripHeight = 34;
inline constexpr double toolbarHeight = 40;

struct BrowserLayoutInput {
    desktop::Rect frame;
    std::size_t tabs = 0;
    bool tabStrip = true;  // a pop-up or a dialog shows none
};

struct BrowserLayout {
    desktop::Rect titleBar, closeButton, minimizeButton, zoomButton;
    desktop::Rect tabStrip;  // empty without one; so are the tabs and the new-tab button
    std::vector<desktop::Rect> tabs, tabCloseButtons;
    desktop::Rect newTabButton;
    desktop::Rect toolbar, addressField;
    desktop::Rect page;
};

BrowserLayout browserLayout(const BrowserLayoutInput& input);

// The part of a window a point lies on (a tab's index for `tab` and
// `tabClose`); `none` outside the window.
struct BrowserHit {
    enum class Part { none, titleBar, close, minimize, zoom, tabStrip, tab, tabClose, newTab, toolbar, address, page };
    Part part = Part::none;
    std::size_t tab = 0;
    bool operator==(const BrowserHit&) const = default;
};
BrowserHit browserHit(const BrowserLayout& layout, desktop::Point point);

}  // namespace tarnhollow::desktopsim
