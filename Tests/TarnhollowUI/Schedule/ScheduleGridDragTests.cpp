// The week grid as a person uses it through the pointer: drawing a new
// reservation on an empty slot, moving and resizing one by its body and
// its bottom band in quarter-hour steps, selecting by a click, the cursors
// of hovering, and the edge auto-scroll of a held drag.
#include <map>

#include "ScheduleFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace views = platform::views;

TEST(ScheduleGrid, DrawingOnAnEmptySlotOpensANewReservationThatTheFirstAppCreates) {
    SchedulePageFixture page;
    EXPECT_TRUE(page.d().exists("schedule-invite"));
    // Thursday 16:00 to 17:30, drawn from the press down.
    page.drag(page.at(3, 16 * 60), page.at(3, 17 * 60 + 30));
    ASSERT_TRUE(page.d().exists("reservation-editor")) << page.d().dump();
    EXPECT_FALSE(page.d().exists("schedule-invite"));
    EXPECT_TRUE(page.w.center().list().empty());
    const auto subtitle = page.d().element("editor-subtitle").label;
    EXPECT_NE(subtitle.find("4:00"), std::string::npos) << subtitle;
    EXPECT_NE(subtitle.find("5:30"), std::string::npos) << subtitle;

    // A new reservation's editor opens with its app picker.
    ASSERT_TRUE(page.d().exists("editor-app-search"));
    page.d().click(views::ElementQuery{.label = "Notes"});
    page.settle();
    ASSERT_EQ(page.w.center().list().size(), 1u);
    const auto& made = page.w.center().list().front();
    EXPECT_EQ(made.start, 16 * 60);
    EXPECT_EQ(made.length, 90);
    EXPECT_EQ(made.app.bundleID, "com.example.Notes");
    EXPECT_EQ(made.day, (core::CalendarDay{2026, 12, 17}));
    EXPECT_TRUE(page.d().exists("schedule-block-" + page.model().week().blocks.front().id));
}

TEST(ScheduleGrid, ThePageIsLaidOutWhenSwitchedTo) {
    // Opened from Today, as at launch: the page and its grid take their
    // places (an arriving page once stayed blank until the window resized).
    WindowFlow w;
    w.flow->openWindow(core::WindowPage::today);
    w.settle();
    WindowMount mount(MainWindowView(w.flow), v::Size{1280, 820});
    mount.driver.click("window-nav-schedule");
    w.settle();
    mount.driver.step(1);
    EXPECT_GT(mount.driver.frame("schedule-reserve").width, 50);
    EXPECT_GT(mount.driver.frame("schedule-grid").width, 400);
}

TEST(ScheduleGrid, MovingAndResizingSaveSnappedSlotsThroughTheCenter) {
    SchedulePageFixture page;
    const auto r = page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1);  // Thursday
    page.settle();
    // Grabbed 10 minutes into its body, dropped 97 minutes lower a day later:
    // the grab distance is kept and the start snaps to the quarter hour.
    page.drag(page.at(3, 610), page.at(4, 707));
    const auto* moved = page.stored(r.id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->day, (core::CalendarDay{2026, 12, 18}));
    EXPECT_EQ(moved->start, 11 * 60 + 30);
    EXPECT_EQ(moved->length, 60);
    // The move selected it: its editor is open.
    EXPECT_TRUE(page.d().exists("reservation-editor"));

    // The bottom band (the last 7 points of the drawn block) changes the
    // length: dragged to 13:20, the end snaps to 13:15.
    const double bottom = (11 * 60 + 30 + 60) * GridMetrics::scale - 2;
    page.drag(page.at(4, (bottom - 3) / GridMetrics::scale), page.at(4, 13 * 60 + 20));
    moved = page.stored(r.id);
    EXPECT_EQ(moved->start, 11 * 60 + 30);
    EXPECT_EQ(moved->length, 105);
}

TEST(ScheduleGrid, ClicksSelectAndHoverChoosesTheCursor) {
    SchedulePageFixture page;
    const auto r = page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1);
    page.settle();
    const auto block = page.model().week().blocks.front();

    page.d().hover(page.at(3, 9 * 60));
    EXPECT_EQ(views::currentCursor(), views::Cursor::crosshair);
    page.d().hover(page.at(3, 10 * 60 + 20));
    EXPECT_EQ(views::currentCursor(), views::Cursor::openHand);
    page.d().hover(page.at(3, 10 * 60 + 56));
    EXPECT_EQ(views::currentCursor(), views::Cursor::resizeUpDown);

    // A press on the body shows the closed hand until the release; hover
    // during the press changes nothing.
    page.d().mouseDown(page.at(3, 10 * 60 + 20));
    EXPECT_EQ(views::currentCursor(), views::Cursor::closedHand);
    page.d().host().events().mouseDragged(page.at(2, 9 * 60 + 20));
    page.settle();
    page.d().host().events().mouseDragged(page.at(3, 10 * 60 + 20));
    page.settle();
    EXPECT_EQ(views::currentCursor(), views::Cursor::closedHand);
    page.d().mouseUp(page.at(3, 10 * 60 + 20));
    page.settle();
    EXPECT_EQ(views::currentCursor(), views::Cursor::arrow);
    // A click of no distance saved nothing and selected the reservation.
    EXPECT_EQ(page.stored(r.id)->start, 10 * 60);
    EXPECT_EQ(page.model().selected(), r.id);
    EXPECT_TRUE(page.d().element("schedule-block-" + block.id).traits & views::traitSelected);
    EXPECT_TRUE(page.d().exists("reservation-editor"));

    // A click on an empty slot clears the selection and makes no draft.
    page.d().click(page.at(5, 9 * 60));
    page.settle();
    EXPECT_FALSE(page.model().selected());
    EXPECT_FALSE(page.model().newDraft());
    EXPECT_TRUE(page.d().exists("week-panel"));
}

TEST(ScheduleGrid, ADragStepRepaintsOnlyAroundTheLiftedBlock) {
    // A busy Thursday of hour-long blocks back to back, and blocks on
    // Saturday and Sunday: moving the first one a little repaints its old
    // and new place with its shadow, not the blocks further down the day
    // nor the other days nor the editor beside the grid.
    SchedulePageFixture page;
    for (int hour = 10; hour <= 14; ++hour) page.w.reserve("Notes", hour * 60, 60, core::ExitMode::breaks, 1);
    page.w.reserve("Mail", 10 * 60, 60, core::ExitMode::breaks, 3);
    page.w.reserve("Mail", 10 * 60, 60, core::ExitMode::breaks, 4);
    page.settle();
    std::map<std::string, v::Rect> frames;
    for (const auto& block : page.model().week().blocks) {
        const auto key = std::to_string(block.dayIndex) + "/" + std::to_string(block.start / 60);
        frames[key] = page.d().frame("schedule-block-" + block.id);
    }
    ASSERT_EQ(frames.size(), 7u);

    const views::Point grab = page.at(3, 10 * 60 + 20);
    page.d().host().events().pointerMoved(grab);
    page.d().mouseDown(grab);
    page.d().host().events().mouseDragged({grab.x, grab.y + 2});
    page.settle();
    page.d().step(1);
    std::vector<v::Rect> damage;
    page.d().host().onDamage = [&](const std::vector<v::Rect>& rects) {
        damage.insert(damage.end(), rects.begin(), rects.end());
    };
    page.d().host().events().mouseDragged({grab.x, grab.y + 3});
    page.settle();
    ASSERT_FALSE(damage.empty()) << "the lifted block did not move";
    for (const char* far : {"3/14", "5/10", "6/10"}) {
        for (const auto& d : damage) EXPECT_FALSE(d.intersects(frames[far])) << far << " repainted";
    }
    for (const auto& d : damage) EXPECT_LT(d.maxX(), page.grid().maxX()) << "the editor repainted";
    page.d().mouseUp({grab.x, grab.y + 3});
    page.settle();
}

TEST(ScheduleGrid, AHeldDragScrollsAtTheEdgeAndFollowsTheContent) {
    // At the display scale of the desktop.
    SchedulePageFixture page(false, 2);
    const auto viewport = page.d().frame("schedule-scroll");
    const double startOffset = viewport.y - page.grid().y;  // canvas y at the visible top
    // The grid opens at 7:20 with the anchor rows' 8-point inset above it.
    EXPECT_NEAR(startOffset, 440 * GridMetrics::scale - GridMetrics::inset, 1.0);

    // Draw from Thursday 9:00 and hold the pointer 24 points inside the
    // bottom band: each tick scrolls 6 points and sends the slot under it.
    const views::Point press = page.at(3, 9 * 60);
    page.d().host().events().pointerMoved(press);
    page.d().mouseDown(press);
    const views::Point held{press.x, viewport.maxY() - 24};
    page.d().host().events().mouseDragged(held);
    page.settle();
    ASSERT_TRUE(page.model().draft());
    const auto before = *page.model().draft();
    const double gridBefore = page.grid().y;
    page.d().step(10.0 / 60);
    page.settle();
    const double scrolled = gridBefore - page.grid().y;
    EXPECT_NEAR(scrolled, 60, 12.1);
    ASSERT_TRUE(page.model().draft());
    const auto after = *page.model().draft();
    EXPECT_GT(after.length, before.length);
    EXPECT_EQ(after.start, before.start);

    // Back onto the slot the pointer itself last reported: the model has
    // moved on with the scroll, so this slot must reach it again.
    const double lastMinute = std::round((held.y - gridBefore) / GridMetrics::scale);
    page.d().host().events().mouseDragged({press.x, page.grid().y + lastMinute * GridMetrics::scale});
    page.settle();
    EXPECT_EQ(page.model().draft()->length, before.length);
    page.d().mouseUp({press.x, page.grid().y + lastMinute * GridMetrics::scale});
    page.settle();
    // Released, the timer stops: nothing scrolls any more.
    const double resting = page.grid().y;
    page.d().step(0.5);
    page.settle();
    EXPECT_EQ(page.grid().y, resting);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
