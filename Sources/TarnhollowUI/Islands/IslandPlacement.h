// Where a session island goes and when it may show, as pure functions of
// the browser window's bounds, its content top and the windows above it.
//
// Two coordinate spaces meet here. Window-list coordinates (the window
// server's bounds, the island's zone, the windows above) have their origin
// at the top-left of the primary display with y growing down; screen
// coordinates (panel frames, the pointer) have it at the bottom-left with y
// growing up. With H the primary display's height, screen y = H − y.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Graphics/Geometry.h"

namespace tarnhollow::ui::island_placement {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// A window lying above the browser window: its owner and bounds
// (window-list coordinates).
struct WindowAbove {
    std::int32_t pid = 0;
    Rect bounds;
    friend bool operator==(const WindowAbove&, const WindowAbove&) = default;
};

inline constexpr double panelWidth = 492;
// Room either side of the island's shape for its flares.
inline constexpr double flare = 10;

// The panel's height for a window of `tabs` tabs: room for up to eight rows
// of the open face and the island's shadow.
double panelHeight(std::size_t tabs);

// The panel's origin in screen coordinates: its top edge on the content top
// (`top`, window-list y) and centred on the window, each coordinate rounded
// to a whole point (halves away from zero).
Point panelOrigin(const Rect& bounds, double top, Size panel, double primaryHeight);

// The island's shape with its flares, in window-list coordinates.
Rect zone(const Rect& bounds, double top, Size shape);

// Whether a window above covers the island's zone. A window of the same
// browser aligned with the guarded one (left edge and width within 2
// points) whose top lies above the zone's top is the guarded window's own
// sheet or tab bar and never covers it; an overlap of 1 point or less along
// the zone's edges does not count.
bool covered(const std::vector<WindowAbove>& above, std::int32_t browserPID, const Rect& bounds, const Rect& zone);

// The area that takes the pointer, in screen coordinates: the shape without
// its flares, grown by 2 points on every side.
Rect hitArea(const Rect& zone, Size shape, double primaryHeight);
// Whether a screen point lies in the area.
bool inside(const Rect& area, Point pointer);

}  // namespace tarnhollow::ui::island_placement
