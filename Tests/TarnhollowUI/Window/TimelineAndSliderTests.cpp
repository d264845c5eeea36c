// The today timeline's arithmetic and the background-shapes slider's
// mapping, as tables; and the timeline's handle keys on the page.
#include "TarnhollowUI/Window/FocusTodayTimeline.h"
#include "TarnhollowUI/Window/ShapesSlider.h"
#include "TarnhollowUI/Window/BackgroundShapesRow.h"
#include "WindowFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace views = platform::views;
using G = TimelineGeometry;

// Times are minutes since midnight, so 08:07 is 487 and 14:07 is 847. These cases fix the scale
// the later ones rely on: 0.75 points per minute, plus 32 points of height that belong to no
// minute.
TEST(FocusTodayTimeline, TopHeightHoursAndOpeningFollowTheClock) {
    // 08:07: starts now, first row at 09:00.
    EXPECT_EQ(G::top(487), 487);
    EXPECT_DOUBLE_EQ(G::contentHeight(487), (1440 - 487) * 0.75 + 32);
    EXPECT_EQ(G::hours(487).front(), 540);
    EXPECT_EQ(G::openingMinute(487, 487), 487);
    // 14:07: starts at 10:00, first row 11:00, last 24:00, opens at 13:45.
    EXPECT_EQ(G::top(847), 600);
    // From 10:00 to midnight is 840 minutes, so 840 * 0.75 + 32 = 662.
    EXPECT_DOUBLE_EQ(G::contentHeight(600), 662);
    EXPECT_EQ(G::hours(600).front(), 660);
    EXPECT_EQ(G::hours(600).back(), 1440);
    EXPECT_EQ(G::openingMinute(847, 600), 825);
}

TEST(FocusTodayTimeline, DraggedLengthsRoundLimitAndIgnoreNonsense) {
    struct Case {
        std::int64_t origin;
        double moved;
        std::int64_t now, length;
    };
    const std::vector<Case> cases{
        {60, 0, 847, 60},       {60, 22.5, 847, 90},    {60, -100, 847, 5},   {60, 1e9, 847, 593},
        {60, 2.0, 847, 60},     {5, 30, 1438, 2},       {60, NAN, 847, 60},   {60, INFINITY, 847, 60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(G::draggedLength(c.origin, c.moved, c.now), c.length) << c.origin << " " << c.moved;
    }
}

// A pointer 10 points from either end of a 400-point view scrolls by 12 points towards that end;
// in the middle there is no step at all, which differs from a step of zero.
TEST(FocusTodayTimeline, EdgeScrollStepsAndOverlaps) {
    EXPECT_EQ(G::edgeStep(10, 400), -12.0);
    EXPECT_EQ(G::edgeStep(390, 400), 12.0);
    EXPECT_FALSE(G::edgeStep(200, 400).has_value());
    // On an anchor, one step down moves 15 minutes, up 20 (cut toward zero).
    EXPECT_EQ(G::edgeTarget(150, 12, 600), 600 + 215);
    // 150 points lie 200 minutes below the top. Down gives 162 / 0.75 = 216, cut to 215; up gives
    // 138 / 0.75 = 184, cut to 180.
    EXPECT_EQ(G::edgeTarget(150, -12, 600), 600 + 180);
    EXPECT_EQ(G::edgeTarget(0, -12, 600), 600);
    // However far the scroll would go, the target stops at 1435, the last five-minute mark before
    // midnight, just as the line above stops at the top.
    EXPECT_EQ(G::edgeTarget(1e6, 12, 600), 1435);

    core::ScheduleBlock under{.title = "Under", .start = 800, .length = 60};
    core::ScheduleBlock later{.title = "Later", .start = 870, .length = 30};
    core::ScheduleBlock over{.title = "Over", .start = 700, .length = 100};
    // The session covers 847 to 892. Over has ended at 800, while Under (800 to 860) and Later
    // (870 to 900) both overlap, and the first of them is reported. With 20 minutes the session
    // ends at 867, before Later begins.
    EXPECT_EQ(G::overlap({over, under, later}, 847, 45)->title, "Under");
    EXPECT_EQ(G::overlap({over, later}, 847, 45)->title, "Later");
    EXPECT_FALSE(G::overlap({over, later}, 847, 20).has_value());
}

// The rows form a chain, each starting from the length the one before left: arrows change it by 5
// minutes and the page keys by 30, with down meaning longer.
TEST(FocusTodayTimeline, HandleKeysWriteTheModelLength) {
    WindowFlow w;
    WindowMount mount(FocusTodayTimeline(w.flow), {372, 400});
    auto& d = mount.driver;
    w.flow->setFocusNowLength(60);
    d.focus("focus-now-length-handle");
    struct Step {
        views::Key key;
        std::int64_t length;
    };
    for (const auto& s : std::vector<Step>{{views::Key::downArrow, 65},
                                           {views::Key::pageDown, 95},
                                           {views::Key::upArrow, 90},
                                           {views::Key::pageUp, 60}}) {
        EXPECT_TRUE(d.key(s.key));
        w.settle();
        EXPECT_EQ(w.flow->focusNowMinutes(), s.length);
    }
    w.flow->setFocusNowLength(5);
    // At the minimum the key still counts as handled, though the length stays at 5.
    EXPECT_TRUE(d.key(views::Key::upArrow));
    EXPECT_EQ(w.flow->focusNowMinutes(), 5);
    d.settle();
    EXPECT_EQ(d.element("focus-now-length-handle").value, "5 min");
}

TEST(FocusTodayTimeline, DraggingTheHandlePreviewsThenWritesOnce) {
    WindowFlow w;
    w.flow->setFocusNowLength(60);
    WindowMount mount(FocusTodayTimeline(w.flow), {372, 600});
    auto& d = mount.driver;
    d.step(0.5);
    const auto handle = d.frame("focus-now-length-handle");
    const views::Point from{handle.x + handle.width / 2, handle.y + handle.height / 2};
    // 45 points at 0.75 points per minute are 60 minutes, which takes the length from 60 to 120.
    d.drag(from, {from.x, from.y + 45}, 6);  // 60 minutes further down
    w.settle();
    EXPECT_EQ(w.flow->focusNowMinutes(), 120);
}

// Positions go to the nearest multiple of five (12.4 to 10, 12.6 to 15) and are held within 0 and
// 100; NaN becomes 0.
TEST(ShapesSlider, PositionsSnapToFiveAndStepsOutsideADrag) {
    struct Setting {
        double position;
        std::int64_t setting;
    };
    for (const auto& s : std::vector<Setting>{
             {12.4, 10}, {12.6, 15}, {97, 95}, {98, 100}, {-3, 0}, {140, 100}, {NAN, 0}}) {
        EXPECT_EQ(ShapesSlider::setting(s.position), s.setting) << s.position;
    }
    struct Slide {
        double position;
        std::int64_t stored;
    };
    // Outside a drag a small move is a whole step; a large one lands as is.
    for (const auto& s : std::vector<std::pair<Slide, std::int64_t>>{
             {{37, 35}, 40}, {{36, 35}, 40}, {{39.9, 35}, 40}, {{34, 35}, 30}, {{80, 35}, 80}, {{35, 35}, 35}}) {
        // A new slider for each row keeps drag state from carrying over. Rounding alone would turn
        // 37 back into the stored 35 and lose the move, so a small move goes one full step in its
        // direction, to 40.
        ShapesSlider slider;
        EXPECT_EQ(slider.slide(s.first.position, s.first.stored), s.second);
    }
    // During a drag the knob glides while the setting is stored rounded.
    ShapesSlider slider{.dragged = std::nullopt, .editing = true};
    // The calls from here on share one slider, so their order matters. slide returns 62, a whole
    // number not snapped to five, and keeps 61.7 for the knob. A stored 60 is what 61.7 snaps to,
    // so shown still gives the dragged position; 70 does not match it and wins.
    EXPECT_EQ(slider.slide(61.7, 35), 62);
    EXPECT_DOUBLE_EQ(slider.shown(60), 61.7);
    // The stored value changed elsewhere: the knob shows it, and the next
    // move is a step.
    EXPECT_DOUBLE_EQ(slider.shown(70), 70);
    // 62 is 8 away from the stored 70, more than one step, so it lands as is even though the drag
    // state is dropped.
    EXPECT_EQ(slider.slide(62, 70), 62);
    EXPECT_FALSE(slider.editing);
}

TEST(ShapesSlider, TheRowStepsAndDragsTheStoredSetting) {
    WindowFlow w;
    WindowMount mount(BackgroundShapesRow(w.flow), {700, 80});
    auto& d = mount.driver;
    EXPECT_EQ(d.element("setting-background-shapes").value, "35 percent");
    auto node = d.element("setting-background-shapes");
    ASSERT_TRUE(node.adjust);
    node.adjust(true);
    w.settle();
    EXPECT_EQ(w.flow->preferences().backgroundShapes, 40);
    d.settle();
    EXPECT_EQ(d.element("setting-background-shapes").value, "40 percent");
    // A drag to the far right end.
    const auto track = d.frame("setting-background-shapes");
    // The drag ends 30 points beyond the track, so the result also shows that the setting stops at
    // 100.
    d.drag({track.x + 10, track.y + track.height / 2}, {track.maxX() + 30, track.y + track.height / 2}, 5);
    w.settle();
    EXPECT_EQ(w.flow->preferences().backgroundShapes, 100);
}

TEST(ShapesSlider, AFocusedSliderTakesTheArrowKeysAsWholeSteps) {
    WindowFlow w;
    WindowMount mount(BackgroundShapesRow(w.flow), {700, 80});
    auto& d = mount.driver;
    auto stored = [&] { return w.flow->preferences().backgroundShapes; };
    EXPECT_FALSE(d.key(views::Key::rightArrow)) << "unfocused, the slider leaves the key to others";
    EXPECT_EQ(stored(), 35);
    // A click on the knob gives it focus and leaves the setting as it is.
    const auto track = d.frame("setting-background-shapes");
    // 35 percent along the track is where the knob stands for the starting setting of 35.
    d.click(views::Point{track.x + track.width * 0.35, track.midY()});
    w.settle();
    ASSERT_EQ(stored(), 35);
    struct Case {
        views::Key key;
        std::int64_t from, to;
    };
    const Case cases[] = {
        {views::Key::rightArrow, 35, 40}, {views::Key::upArrow, 40, 45},   {views::Key::leftArrow, 45, 40},
        {views::Key::downArrow, 40, 35},  {views::Key::rightArrow, 100, 100}, {views::Key::leftArrow, 0, 0},
        {views::Key::downArrow, 5, 0},
    };
    // Each row stores its own starting value through the flow, then settles flow and driver so
    // that the key acts on that value and not on the previous row's. At 0 and 100 the key is still
    // taken although nothing changes.
    for (const auto& c : cases) {
        w.flow->setBackgroundShapes(c.from);
        w.settle();
        d.settle();
        EXPECT_TRUE(d.key(c.key));
        w.settle();
        d.settle();
        EXPECT_EQ(stored(), c.to) << c.from;
        EXPECT_EQ(d.element("setting-background-shapes").value, std::to_string(c.to) + " percent");
    }
    // Other keys are not the slider's.
    EXPECT_FALSE(d.key(views::Key::space));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
