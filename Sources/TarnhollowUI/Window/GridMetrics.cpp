/*
 * Turns reservations into rectangles and presses into drags, with the same lane pitch and block
 * height for both, so that a press lands on the block drawn there. Bad widths, coordinates and
 * lane counts are replaced first, and the rest of the arithmetic relies on that.
 */
#include "TarnhollowUI/Window/GridMetrics.h"

#include <algorithm>
#include <cmath>

namespace tarnhollow::ui {

using core::ScheduleBlock;
using DragStart = core::ScheduleModel::DragStart;
using platform::graphics::Rect;

namespace {

double saneWidth(double width) { return std::isfinite(width) && width > 0 ? width : 0; }
double saneCoordinate(double value) { return std::isfinite(value) ? value : 0; }
std::int64_t saneLanes(std::int64_t count) { return std::max<std::int64_t>(1, count); }

double blockHeight(const ScheduleBlock& block) {
    return std::max(6.0, GridMetrics::scale * static_cast<double>(block.length) - 2);
}

// The lane pitch: a lane's width plus the 2-point gap after it.
double lanePitch(double width, std::int64_t lanes) { return (std::max(0.0, width - 6) + 2) / static_cast<double>(lanes); }

}  // namespace

Rect GridMetrics::blockFrame(const ScheduleBlock& block) const {
    const double width = saneWidth(columnWidth);
    const auto lanes = saneLanes(block.laneCount);
    const double span = std::max(0.0, width - 6);
    const double left = static_cast<double>(block.dayIndex) * width + 3 +
                        static_cast<double>(block.lane) * lanePitch(width, lanes);
    // In a column of 108 points with two lanes the span is 102, each lane is 50 wide and the pitch
    // is 52, so the second lane runs from 55 to 105.
    const double laneWidth = std::max(0.0, (span - 2 * static_cast<double>(lanes - 1)) / static_cast<double>(lanes));
    return Rect::make(left, scale * static_cast<double>(block.start), laneWidth, blockHeight(block));
}

DragStart GridMetrics::target(platform::graphics::Point point, const std::vector<ScheduleBlock>& blocks) const {
    const double width = saneWidth(columnWidth);
    const double x = saneCoordinate(point.x), y = saneCoordinate(point.y);
    // Clamped before the cast, so a press beside the grid counts for the nearest day.
    const auto day = width > 0 ? static_cast<std::int64_t>(std::clamp(std::floor(x / width), 0.0, 6.0)) : 0;
    const auto minute = static_cast<std::int64_t>(std::clamp(std::round(y / scale), 0.0, 1440.0));
    for (const auto& block : blocks) {
        if (block.dayIndex != day) continue;
        const double top = scale * static_cast<double>(block.start);
        const double bottom = top + blockHeight(block);
        if (y < top || y > bottom) continue;
        const double pitch = lanePitch(width, saneLanes(block.laneCount));
        const double left = static_cast<double>(day) * width + 3 + static_cast<double>(block.lane) * pitch;
        // Tests the whole pitch, so the gap after a lane belongs to that lane.
        if (x < left || x > left + pitch) continue;
        // Tested before the move: a block of 12 minutes or less is at most 7 points high and can
        // only be resized.
        if (bottom - y <= resizeBand) return DragStart::resize(block.id);
        return DragStart::move(block.id, static_cast<std::int64_t>(std::floor(y / scale)));
    }
    return DragStart::create(day, minute);
}

}  // namespace tarnhollow::ui
