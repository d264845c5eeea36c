// The week grid's geometry, shared by all its layers: 0.75 points a minute,
// seven day columns of `columnWidth`, a block's rectangle in its column and
// lane, and the hit test that tells which drag a press on the grid begins
// (a new reservation on an empty slot, a move on a block's body, a resize on
// its bottom 7 points). Coordinates are the grid canvas's: x = 0 at the left
// edge of the first day column, y = 0 at minute 0, y growing downwards.
// Nothing here divides by zero or trusts a number: a column width that is
// not a positive finite number, a coordinate that is not finite, or a lane
// count below one are taken as their nearest sane value.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Graphics/Geometry.h"
#include "TarnhollowCore/Domain/WeekSchedule.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"

namespace tarnhollow::ui {

struct GridMetrics {
    double columnWidth = 0;

    static constexpr double scale = 0.75;  // points a minute
    static constexpr double dayHeight = 1080;
    static constexpr double gutter = 44;
    static constexpr double inset = 8;  // above minute 0 and below minute 1440
    static constexpr double resizeBand = 7;

    // The drawn rectangle of a block.
    platform::graphics::Rect blockFrame(const core::ScheduleBlock& block) const;
    // The drag a press at `point` begins.
    core::ScheduleModel::DragStart target(platform::graphics::Point point,
                                          const std::vector<core::ScheduleBlock>& blocks) const;

    bool operator==(const GridMetrics&) const = default;
};

}  // namespace tarnhollow::ui
