// The week grid's arithmetic as tables: the slot under a point (with the
// inputs that must never crash), the edge auto-scroll's step, a draft split
// at midnight, a moved draft following the pointer, the hour labels hidden
// by the now line, the hatched height of each column, the cursor of a
// press, and the week panel's scale, missed dots and coming-up list (with
// weeks whose totals or day indexes do not match their days).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TarnhollowUI/Schedule/DraftLayer.h"
#include "TarnhollowUI/Schedule/GridCanvas.h"
#include "TarnhollowUI/Schedule/GridChrome.h"
#include "TarnhollowUI/Schedule/WeekPanel.h"

namespace tarnhollow::ui {
namespace {

using DragStart = core::ScheduleModel::DragStart;
using platform::views::Cursor;

TEST(ScheduleGridParts, SlotUnderAPointIncludingNonsense) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double width, x, y;
        GridSlot expected;
    };
    for (const auto& c : std::vector<Case>{
             {100, 100, 0, {1, 0}},          // a boundary belongs to the right-hand column
             {100, 50, 0.375, {0, 1}},       // half a minute rounds away from zero
             {100, 50, 0.374, {0, 0}},
             {100, -30, -50, {0, 0}},        // above and left of the grid
             {100, 9000, 5000, {6, 1440}},   // below and right of it
             {0, 350, 450, {0, 600}},        // a column of no width
             {-5, 350, 450, {0, 600}},
             {nan, 350, 450, {0, 600}},
             {inf, 350, 450, {0, 600}},
             {100, nan, nan, {0, 0}},        // coordinates that are no numbers
             {100, inf, -inf, {0, 0}},
         }) {
        EXPECT_EQ(GridSlot::at({c.x, c.y}, GridMetrics{.columnWidth = c.width}), c.expected)
            << c.width << " " << c.x << " " << c.y;
    }
}

TEST(ScheduleGridParts, EdgeScrollStep) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double pointer, minY, maxY, current, maximum;
        std::optional<double> expected;
    };
    for (const auto& c : std::vector<Case>{
             {576, 0, 600, 100, 500, 106},             // 24 pt inside the bottom band: 6 pt a tick
             {600, 0, 600, 100, 500, 112},             // at the edge: the largest step
             {900, 0, 600, 100, 500, 112},             // beyond it as well
             {-40, 0, 600, 100, 500, 88},              // above the grid: up 12 a tick
             {-40, 0, 600, 5, 500, 0},                 // … until the top
             {-40, 0, 600, 0, 500, std::nullopt},      // … then nothing moves
             {590, 0, 600, 500, 500, std::nullopt},    // scrolled to the end
             {300, 0, 600, 100, 500, std::nullopt},    // the middle of the visible area
             {48, 0, 600, 100, 500, std::nullopt},     // exactly on the band's inner edge
             {40, 0, 80, 100, 500, 98},                // bands overlap: up wins
             {nan, 0, 600, 100, 500, std::nullopt},
             {576, 0, 600, 100, 0, 0},                 // content shorter than the view: back to the top
         }) {
        EXPECT_EQ(CalendarEdgeScroll::nextOffset(c.pointer, c.minY, c.maxY, c.current, c.maximum), c.expected)
            << c.pointer << " " << c.current;
    }
}

TEST(ScheduleGridParts, DraftPiecesAtMidnight) {
    using Part = DraftLayer::Part;
    struct Case {
        core::ScheduleModel::Draft draft;
        std::vector<Part> expected;
    };
    for (const auto& c : std::vector<Case>{
             {{3, 1380, 120, false}, {{3, 1380, 60, true}, {4, 0, 60, false}}},
             {{6, 1380, 120, false}, {{6, 1380, 60, true}}},  // the week's last day: cut at its end
             {{3, 1380, 60, false}, {{3, 1380, 60, true}}},   // exactly to midnight
             {{0, 600, 15, true}, {{0, 600, 15, true}}},
             {{7, 600, 15, false}, {}},                        // no such column
         }) {
        EXPECT_EQ(DraftLayer::parts(c.draft), c.expected) << c.draft.day << " " << c.draft.start;
    }
    EXPECT_EQ(DraftBlock::broken("9:00\u201310:00"), "9:00\u2013\n10:00");
}

TEST(ScheduleGridParts, MovedDraftFollowsThePointerWithinTheDay) {
    struct Case {
        bool follows, pointerFollows;
        double y, grab;
        double expected;
    };
    // Resting at 450, lowest top 1037.
    for (const auto& c : std::vector<Case>{{true, true, 500, 30, 470},
                                           {true, true, 10, 30, 0},
                                           {true, true, 1200, 30, 1037},
                                           {false, true, 500, 30, 450},
                                           {true, false, 500, 30, 450}}) {
        EXPECT_EQ(FollowsPointer::offsetY(c.follows, c.pointerFollows, c.y, c.grab, 450, 1037), c.expected);
    }
}

TEST(ScheduleGridParts, ChromeLabelsAndHatching) {
    // Hour 9 hides at 08:55, shows at 08:50; hour 8 hides from 07:51 to 08:09;
    // midnight never shows; no now minute shows every other hour.
    EXPECT_FALSE(HourGutter::shows(9, 535));
    EXPECT_TRUE(HourGutter::shows(9, 530));
    EXPECT_TRUE(HourGutter::shows(8, 470));
    EXPECT_FALSE(HourGutter::shows(8, 471));
    EXPECT_FALSE(HourGutter::shows(8, 489));
    EXPECT_TRUE(HourGutter::shows(8, 490));
    EXPECT_TRUE(HourGutter::shows(23, 1439));
    EXPECT_FALSE(HourGutter::shows(0, std::nullopt));
    EXPECT_TRUE(HourGutter::shows(1, std::nullopt));

    using V = std::vector<double>;
    EXPECT_EQ(GridLines::hatchHeights(std::nullopt, 600, true, 1080), V(7, 1080));   // last week
    EXPECT_EQ(GridLines::hatchHeights(std::nullopt, 600, false, 1080), V(7, 0));     // a week ahead
    EXPECT_EQ(GridLines::hatchHeights(2, 0, false, 1080), (V{1080, 1080, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GridLines::hatchHeights(2, 600, false, 1080), (V{1080, 1080, 450, 0, 0, 0, 0}));
    EXPECT_EQ(NowLine::label(0), "00:00");
    EXPECT_EQ(NowLine::label(1439), "23:59");

    EXPECT_EQ(GestureTrack::cursorFor(std::nullopt), Cursor::arrow);
    EXPECT_EQ(GestureTrack::cursorFor(DragStart::create(1, 2)), Cursor::crosshair);
    EXPECT_EQ(GestureTrack::cursorFor(DragStart::move("a", 3)), Cursor::openHand);
    EXPECT_EQ(GestureTrack::cursorFor(DragStart::resize("a")), Cursor::resizeUpDown);
}

core::ScheduleBlock panelBlock(std::string id, std::int64_t day, std::int64_t start, std::int64_t length,
                               core::ScheduleBlock::State state, double begins, std::int64_t occurrence = 0) {
    core::ScheduleBlock block;
    block.id = std::move(id);
    block.dayIndex = day;
    block.start = start;
    block.length = length;
    block.occurrenceLength = occurrence ? occurrence : length;
    block.state = state;
    block.begins = platform::foundation::Date{begins};
    return block;
}

TEST(ScheduleGridParts, WeekPanelScaleMissedAndComingUp) {
    auto totals = [](std::vector<std::int64_t> planned) {
        std::vector<core::DayTotals> all;
        for (auto p : planned) all.push_back(core::DayTotals{.planned = p});
        return all;
    };
    EXPECT_EQ(WeekPanelView::scale({}), 60);
    EXPECT_EQ(WeekPanelView::scale(totals({45, 0})), 60);
    EXPECT_EQ(WeekPanelView::scale(totals({60})), 60);
    EXPECT_EQ(WeekPanelView::scale(totals({61, 30})), 61);
    EXPECT_EQ(WeekPanelView::scale(totals({90, 180})), 180);

    using State = core::ScheduleBlock::State;
    core::WeekSchedule week;
    week.days.assign(7, core::CalendarDay{2026, 12, 14});
    week.blocks = {panelBlock("missed-a", 1, 60, 30, State::missed, 10), panelBlock("missed-b", 1, 120, 30, State::missed, 20),
                   panelBlock("stray", 9, 0, 30, State::missed, 30),  // a day index past the week
                   panelBlock("begun", 2, 600, 60, State::upcoming, 100),
                   panelBlock("late", 3, 1380, 60, State::upcoming, 200, 120),
                   panelBlock("late-b", 4, 0, 60, State::upcoming, 200, 120),  // after midnight: never listed
                   panelBlock("u1", 4, 600, 60, State::upcoming, 300), panelBlock("u2", 5, 600, 60, State::upcoming, 400),
                   panelBlock("u3", 6, 600, 60, State::upcoming, 500), panelBlock("u4", 6, 700, 60, State::upcoming, 600)};
    EXPECT_EQ(WeekPanelView::missedPerDay(week), (std::vector<std::int64_t>{0, 2, 0, 0, 0, 0, 0}));
    auto ids = [](const std::vector<core::ScheduleBlock>& blocks) {
        std::vector<std::string> all;
        for (const auto& b : blocks) all.push_back(b.id);
        return all;
    };
    EXPECT_EQ(ids(WeekPanelView::upcoming(week, std::nullopt)), (std::vector<std::string>{"begun", "late", "u1", "u2"}));
    // A block beginning exactly now is listed; one that began before is not.
    EXPECT_EQ(ids(WeekPanelView::upcoming(week, platform::foundation::Date{200})),
              (std::vector<std::string>{"late", "u1", "u2", "u3"}));
    // A block on a day the week does not have gets no time line.
    EXPECT_EQ(WeekPanelView::timeLine(week.blocks[2], week, platform::foundation::Calendar::gregorian("en_US", "UTC")),
              "");
}

}  // namespace
}  // namespace tarnhollow::ui
