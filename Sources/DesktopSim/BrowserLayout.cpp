#include "DesktopSim/BrowserLayout.h"

#include <algorithm>

namespace tarnhollow::desktopsim {

namespace {

constexpr double buttonSize = 12;
constexpr double stripInset = 8;    // the tabs' room starts and ends this far in
constexpr double tabGap = 4;        // between two tabs
constexpr double tabTop = 5;        // from the strip's top to a tab's
constexpr double widestTab = 220;
constexpr double newTabSize = 24;   // the square new-tab button after the last tab
constexpr double tabCloseSize = 16;
constexpr double addressInset = 70;  // the address field's distance from either side
constexpr double addressMargin = 7;  // above and below it in the toolbar

}  // namespace

BrowserLayout browserLayout(const BrowserLayoutInput& input) {
    const auto& f = input.frame;
    BrowserLayout out;
    out.titleBar = {f.x, f.y, f.width, titleBarHeight};
    out.closeButton = {f.x + 12, f.y + 8, buttonSize, buttonSize};
    out.minimizeButton = {f.x + 32, f.y + 8, buttonSize, buttonSize};
    out.zoomButton = {f.x + 52, f.y + 8, buttonSize, buttonSize};
    double top = f.y + titleBarHeight;
    if (input.tabStrip) {
        out.tabStrip = {f.x, top, f.width, tabStripHeight};
        const double room = std::max(0.0, f.width - 2 * stripInset - newTabSize - tabGap);
        const double width =
            input.tabs == 0 ? 0 : std::min(widestTab, room / static_cast<double>(input.tabs));
        const double height = tabStripHeight - tabTop;
        for (std::size_t i = 0; i < input.tabs; ++i) {
            const desktop::Rect tab{f.x + stripInset + width * static_cast<double>(i), top + tabTop,
                                    std::max(0.0, width - tabGap), height};
            out.tabs.push_back(tab);
            // A tab too narrow for its close button keeps it on its right end all the same.
            const double side = std::min(tabCloseSize, tab.width);
            out.tabCloseButtons.push_back(
                {tab.x + tab.width - side - std::min(6.0, tab.width - side), tab.y + (height - side) / 2, side, side});
        }
        out.newTabButton = {f.x + stripInset + width * static_cast<double>(input.tabs),
                            top + tabTop + (height - newTabSize) / 2, newTabSize, newTabSize};
        top += tabStripHeight;
    }
    out.toolbar = {f.x, top, f.width, toolbarHeight};
    out.addressField = {f.x + addressInset, top + addressMargin, std::max(0.0, f.width - 2 * addressInset),
                        toolbarHeight - 2 * addressMargin};
    top += toolbarHeight;
    out.page = {f.x, top, f.width, std::max(0.0, f.y + f.height - top)};
    return out;
}

BrowserHit browserHit(const BrowserLayout& layout, desktop::Point at) {
    using Part = BrowserHit::Part;
    const platform::graphics::Point point{at.x, at.y};
    // The buttons within the bars first, then the bars themselves.
    if (layout.closeButton.contains(point)) return {Part::close};
    if (layout.minimizeButton.contains(point)) return {Part::minimize};
    if (layout.zoomButton.contains(point)) return {Part::zoom};
    if (layout.titleBar.contains(point)) return {Part::titleBar};
    for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
        if (layout.tabCloseButtons[i].contains(point)) return {Part::tabClose, i};
        if (layout.tabs[i].contains(point)) return {Part::tab, i};
    }
    if (layout.newTabButton.contains(point)) return {Part::newTab};
    if (layout.tabStrip.contains(point)) return {Part::tabStrip};
    if (layout.addressField.contains(point)) return {Part::address};
    if (layout.toolbar.contains(point)) return {Part::toolbar};
    if (layout.page.contains(point)) return {Part::page};
    return {};
}

}  // namespace tarnhollow::desktopsim
