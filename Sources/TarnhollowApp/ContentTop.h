// Where a browser window's web content begins, read from the browser's
// accessibility tree: the session islands hang from that edge, just below
// the tab strip, address bar and bookmarks bar, whatever their height in
// that browser and window. The same walk serves every browser family.
//
// The accessibility window matching the window server's window (left edge,
// width and bottom edge within 2 points; its top is not compared) is
// walked breadth first, level by level in one request per level: at most
// 800 elements and 10 levels, web areas never entered. The content top is
// the lower of the topmost web area's top and the lowest toolbar's or tab
// group's bottom (each at least half the window wide, a web area at least
// 100 points high), kept only when it lies in the window's upper half.
//
// One hung browser must not hold up the islands of every other browser,
// which share one reading queue: each request may wait 0.25 s and the whole
// walk 1 s. A browser that ran out of time is reported as such, so the
// island asks again on its next tick. Stateless; blocks, so it runs off the
// main thread. All coordinates are window-list ones (y down).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowUI/Islands/IslandController.h"

namespace tarnhollow::app::content_top {

using platform::graphics::Rect;

// Seconds one request may wait, and the whole walk.
inline constexpr double callTimeout = 0.25;
inline constexpr double walkDeadline = 1.0;

// The content top from the rectangles found, or none when it is not in
// the window's upper half (or nothing was found).
std::optional<double> top(const std::vector<Rect>& web, const std::vector<Rect>& toolbars, const Rect& window);

// Reads the content top of the window of process `pid` with the given
// window-server bounds. Nothing when this process is not trusted for
// Accessibility, the browser gives no window list or no matching window.
ui::ContentTopRead read(const std::shared_ptr<platform::desktop::Desktop>& desktop, std::int32_t pid,
                        const Rect& window);

// The reader the islands take, over the shared desktop.
ui::ContentTopReader reader(std::shared_ptr<platform::desktop::Desktop> desktop = nullptr);

}  // namespace tarnhollow::app::content_top
