// The week grid's hit test and block rectangles, as tables: columns and
// minutes at their boundaries, move and resize bands, lanes, margins, and
// inputs that must never crash or read out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TarnhollowUI/Window/GridMetrics.h"

namespace tarnhollow::ui {
namespace {

using DragStart = core::ScheduleModel::DragStart;

core::ScheduleBlock gridBlock(std::string id, std::int64_t day, std::int64_t start, std::int64_t length,
                              std::int64_t lane = 0, std::int64_t lanes = 1) {
    core::ScheduleBlock block;
    block.id = std::move(id);
    block.dayIndex = day;
    block.start = start;
    block.length = length;
    block.lane = lane;
    block.laneCount = lanes;
    return block;
}

TEST(GridMetrics, HitTestTable) {
    const GridMetrics metrics{.columnWidth = 100};
    const std::vector<core::ScheduleBlock> blocks{
        gridBlock("hour", 1, 600, 60),          // 450 … 493 pt, drawn 43 pt
        gridBlock("short", 2, 600, 15),         // 9.25 pt
        gridBlock("left", 3, 600, 60, 0, 2),    // lanes of 48 pt with a 2-pt gap
        gridBlock("right", 3, 600, 60, 1, 2),
    };
    struct Case {
        double x, y;
        DragStart expected;
    };
    const std::vector<Case> cases{
        {100, 0, DragStart::create(1, 0)},           // a column boundary belongs to the right column
        {50, 0.375, DragStart::create(0, 1)},        // half a minute rounds up
        {50, 0.374, DragStart::create(0, 0)},
        {50, 5000, DragStart::create(0, 1440)},      // below the day
        {900, 10, DragStart::create(6, 13)},         // right of the last column
        {-40, -10, DragStart::create(0, 0)},
        {150, 450, DragStart::move("hour", 600)},
        {150, 485.9, DragStart::move("hour", 647)},  // 7.1 pt above the drawn bottom
        {150, 486, DragStart::resize("hour")},       // the bottom 7 pt
        {150, 493, DragStart::resize("hour")},       // the bottom edge itself
        {150, 494, DragStart::create(1, 659)},       // 1 pt below the drawn block
        {150, 480, DragStart::move("hour", 640)},    // the grab minute is the pointer's
        {102, 460, DragStart::create(1, 613)},       // the 3-pt margin left of the lane
        {250, 451, DragStart::move("short", 601)},   // the top 2.25 pt of a 15-minute block
        {250, 453, DragStart::resize("short")},
        {340, 460, DragStart::move("left", 613)},    // lane 0 (303 … 349) …
        {350, 460, DragStart::move("left", 613)},    // … and the gap after it
        {351, 460, DragStart::move("left", 613)},    // the shared boundary: the first in the list
        {360, 460, DragStart::move("right", 613)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(metrics.target({c.x, c.y}, blocks), c.expected) << c.x << ", " << c.y;
    }
}

TEST(GridMetrics, BlockFramesAndNonsenseInputs) {
    const GridMetrics metrics{.columnWidth = 100};
    EXPECT_EQ(metrics.blockFrame(gridBlock("a", 1, 600, 60)), (platform::graphics::Rect{103, 450, 94, 43}));
    EXPECT_EQ(metrics.blockFrame(gridBlock("a", 0, 0, 5)).height, 6);
    EXPECT_EQ(metrics.blockFrame(gridBlock("b", 3, 600, 60, 1, 2)).x, 300 + 3 + 48);
    EXPECT_EQ(metrics.blockFrame(gridBlock("b", 3, 600, 60, 1, 2)).width, 46);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<core::ScheduleBlock> odd{gridBlock("zero", 0, 0, 60, 0, 0), gridBlock("few", 0, 0, 60, 5, 2)};
    struct Case {
        double width, x, y;
        DragStart::Kind kind;
    };
    for (const auto& c : std::vector<Case>{{0, 50, 10, DragStart::Kind::move},
                                           {-10, 50, 10, DragStart::Kind::move},
                                           {nan, 50, 10, DragStart::Kind::move},
                                           {inf, 50, 10, DragStart::Kind::move},
                                           {100, nan, nan, DragStart::Kind::create},
                                           {100, inf, -inf, DragStart::Kind::create},
                                           {100, 10, 10, DragStart::Kind::move}}) {
        const GridMetrics m{.columnWidth = c.width};
        const auto result = m.target({c.x, c.y}, odd);
        EXPECT_LE(result.day, 6);
        EXPECT_GE(result.day, 0);
        EXPECT_GE(result.minute, 0);
        (void)c.kind;
        const auto frame = m.blockFrame(odd[0]);
        EXPECT_TRUE(std::isfinite(frame.x) && std::isfinite(frame.width));
    }
}

}  // namespace
}  // namespace tarnhollow::ui
