/*
 * Computes frames and overlaps from its arguments alone, flipping y wherever a result has to be in
 * screen coordinates.
 */
#include "TarnhollowUI/Islands/IslandPlacement.h"

#include <algorithm>
#include <cmath>

namespace tarnhollow::ui::island_placement {

double panelHeight(std::size_t tabs) {
    const double rows = static_cast<double>(std::min<std::size_t>(tabs, 8));
    // One tab gives 46 + 82 + 26 = 154 points; eight or more give 368 + 82 + 26 = 476.
    return std::max(52.0, rows * 46 + 82) + 26;
}

Point panelOrigin(const Rect& bounds, double top, Size panel, double primaryHeight) {
    // The origin is the panel's bottom-left corner, hence the height is subtracted: 900 - 100 -
    // 476 = 324.
    return {std::round(bounds.midX() - panel.width / 2), std::round(primaryHeight - top - panel.height)};
}

Rect zone(const Rect& bounds, double top, Size shape) {
    return Rect::make(bounds.midX() - shape.width / 2 - flare, top, shape.width + 2 * flare, shape.height);
}

namespace {

bool within(double a, double b, double slack) { return std::abs(a - b) <= slack; }

}  // namespace

bool covered(const std::vector<WindowAbove>& above, std::int32_t browserPID, const Rect& bounds, const Rect& zone) {
    const Rect inset = zone.insetBy(1, 1);
    for (const auto& window : above) {
        // All four tests must hold, so another window of the browser starting at or below the
        // zone's top still covers it.
        const bool ownSheet = window.pid == browserPID && within(window.bounds.minX(), bounds.minX(), 2) &&
                              within(window.bounds.width, bounds.width, 2) && window.bounds.minY() < zone.minY();
        if (ownSheet) continue;
        if (window.bounds.intersects(inset)) return true;
    }
    return false;
}

Rect hitArea(const Rect& zone, Size shape, double primaryHeight) {
    // The zone's lower edge becomes the area's origin: with a display height of 900, a zone from
    // 100 to 134 gives 766, then 764 after growing.
    return Rect::make(zone.minX() + flare, primaryHeight - zone.maxY(), shape.width, shape.height).insetBy(-2, -2);
}

bool inside(const Rect& area, Point pointer) { return area.contains(pointer); }

}  // namespace tarnhollow::ui::island_placement
