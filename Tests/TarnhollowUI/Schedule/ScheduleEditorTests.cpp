// The reservation editor beside the grid, used through its controls: the
// name, the day and times, the overlap row with "Move it", the repeat menu
// and the custom repeat panel, the apps, the difficulty, the lock of a
// reservation about to start, and deleting with the page toast's Undo.
// The window is tall enough that the whole form is on screen.
#include "ScheduleFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace views = platform::views;
using Kind = core::ReservationRepeat::Kind;

struct EditorPage : SchedulePageFixture {
    EditorPage() : SchedulePageFixture(false, 1, v::Size{1280, 1500}) {}
    void click(const std::string& id) {
        d().click(id);
        settle();
    }
    void pressQuery(const views::ElementQuery& query) {
        auto node = d().element(query);
        if (node.defaultAction) node.defaultAction();
        settle();
    }
    void click(const views::ElementQuery& query) {
        d().click(query);
        settle();
    }
};

TEST(ScheduleEditor, NameDayAndTimes) {
    EditorPage page;
    const auto r = page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1);  // Thursday 10:00
    page.open(r.id);
    ASSERT_TRUE(page.d().exists("reservation-editor"));
    EXPECT_NE(page.texts("editor-done").find("Done"), std::string::npos);

    // Typing alone changes nothing; Return names the reservation.
    page.d().focus("editor-name");
    page.d().type("Deep work");
    page.settle();
    EXPECT_FALSE(page.stored(r.id)->name);
    page.d().key(views::Key::returnKey);
    page.settle();
    EXPECT_EQ(page.stored(r.id)->name, "Deep work");

    page.click(views::ElementQuery{.label = "Later start"});
    EXPECT_EQ(page.stored(r.id)->start, 10 * 60 + 15);
    EXPECT_EQ(page.stored(r.id)->length, 60);  // the end moved along
    page.click(views::ElementQuery{.label = "Later end"});
    EXPECT_EQ(page.stored(r.id)->length, 75);
    page.click(views::ElementQuery{.label = "Next day"});
    EXPECT_EQ(page.stored(r.id)->day, (core::CalendarDay{2026, 12, 18}));
    EXPECT_NE(page.d().element("editor-length").label.find("1 h 15 min"), std::string::npos);
}

TEST(ScheduleEditor, OverlapRowMovesToTheNextFreeQuarterHour) {
    EditorPage page;
    page.w.reserve("Mail", 10 * 60, 60, core::ExitMode::breaks, 1);
    const auto r = page.w.reserve("Notes", 10 * 60 + 30, 60, core::ExitMode::breaks, 1);
    page.open(r.id);
    // A clash shows one notice row, the overlap row under the times with its
    // "Move it"; the title group shows none for a clash.
    const auto notices = page.d().findAll({.identifier = "editor-notice"});
    ASSERT_EQ(notices.size(), 1u) << page.d().dump();
    EXPECT_NE(page.texts("editor-notice").find("Overlaps Mail"), std::string::npos);
    EXPECT_TRUE(views::findFirst(notices.front(), {.identifier = "editor-move-it"})) << "the overlap row has no Move it";
    page.click("editor-move-it");
    EXPECT_EQ(page.stored(r.id)->start, 11 * 60);
    EXPECT_FALSE(page.d().exists("editor-notice"));
}

TEST(ScheduleEditor, RepeatMenuAndCustomPanel) {
    EditorPage page;
    const auto r = page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1);  // a Thursday
    page.open(r.id);
    EXPECT_NE(page.d().element("editor-repeat").label.find("Does not repeat"), std::string::npos);

    page.click("editor-repeat");
    page.click("editor-repeat-1");  // Every day
    EXPECT_EQ(page.stored(r.id)->repeats.kind(), Kind::daily);
    EXPECT_FALSE(page.d().exists("editor-custom"));
    // Every day can't be stepped by days.
    EXPECT_TRUE(page.d().element(views::ElementQuery{.label = "Next day"}).traits & views::traitNotEnabled);

    page.click("editor-repeat");
    page.click("editor-repeat-4");  // Custom…: Thursdays, every week, no end; the panel opens
    ASSERT_TRUE(page.d().exists("editor-custom")) << page.d().dump();
    auto rule = page.stored(r.id)->repeats.customRule();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->weekdays, (std::set<std::int64_t>{5}));

    page.pressQuery(views::ElementQuery{.label = "Thursday"});  // the only day stays
    // Inside the popover the controls are worked by their accessibility
    // actions: a pointer click there does not reach them yet.
    page.pressQuery(views::ElementQuery{.label = "Tuesday"});
    page.pressQuery(views::ElementQuery{.label = "More"});
    page.d().press("editor-ends-after");
    page.settle();
    rule = page.stored(r.id)->repeats.customRule();
    EXPECT_EQ(rule->weekdays, (std::set<std::int64_t>{3, 5}));
    EXPECT_EQ(rule->everyWeeks, 2);
    EXPECT_EQ(rule->endOn, (core::CalendarDay{2026, 12, 17}));
    EXPECT_TRUE(page.d().exists("editor-end-date"));
    page.pressQuery(views::ElementQuery{.label = "Never"});
    EXPECT_FALSE(page.stored(r.id)->repeats.customRule()->endOn);
    EXPECT_FALSE(page.d().exists("editor-end-date"));
}

TEST(ScheduleEditor, ANewReservationOnSaturdayMadeToRepeatOnWeekdaysLeavesSaturday) {
    EditorPage page;
    page.drag(page.at(5, 15 * 60), page.at(5, 16 * 60 + 30));
    ASSERT_TRUE(page.d().exists("reservation-editor"));
    ASSERT_TRUE(page.model().draft());
    EXPECT_EQ(page.model().draft()->day, 5);

    page.click("editor-repeat");
    page.click("editor-repeat-2");  // Every weekday
    // It will first run on Monday of next week: its block leaves Saturday
    // and the editor says so before an app is picked.
    EXPECT_FALSE(page.model().draft()) << "still drawn on day " << page.model().draft()->day;
    EXPECT_NE(page.d().element("editor-subtitle").label.find("Dec 21"), std::string::npos)
        << page.d().element("editor-subtitle").label;
    page.click(views::ElementQuery{.label = "Notes"});
    ASSERT_EQ(page.w.center().list().size(), 1u);
    EXPECT_EQ(page.w.center().list().front().day, (core::CalendarDay{2026, 12, 21}));
    EXPECT_TRUE(page.model().week().blocks.empty());
}

TEST(ScheduleEditor, AppsAndDifficulty) {
    EditorPage page;
    const auto r = page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1);
    page.w.reserve("Mail", 14 * 60, 60, core::ExitMode::easy, 2);
    page.open(r.id);

    page.click("editor-apps-toggle");
    ASSERT_TRUE(page.d().exists("editor-app-search"));
    page.d().focus("editor-app-search");
    page.d().type("fig");
    page.settle();
    EXPECT_NE(page.d().element("editor-app-hint").label.find("Return adds Figma"), std::string::npos);
    page.d().key(views::Key::returnKey);
    page.settle();
    ASSERT_EQ(page.stored(r.id)->apps().size(), 2u);
    // With two apps each chip can be removed.
    page.click(views::ElementQuery{.label = "Remove Notes"});
    ASSERT_EQ(page.stored(r.id)->apps().size(), 1u);
    EXPECT_EQ(page.stored(r.id)->app.bundleID, "com.example.Figma");

    // The slider's far end, then the same difficulty for every reservation.
    const auto slider = page.d().element(views::ElementQuery{.label = "Escape difficulty", .traits = views::traitAdjustable});
    page.d().click(views::Point{slider.frame.maxX() - 4, slider.frame.midY()});
    page.settle();
    EXPECT_EQ(page.stored(r.id)->difficulty, core::ExitMode::impossible);
    ASSERT_TRUE(page.d().exists("editor-difficulty-all"));
    page.click("editor-difficulty-all");
    for (const auto& each : page.w.center().list()) EXPECT_EQ(each.difficulty, core::ExitMode::impossible);
    EXPECT_FALSE(page.d().exists("editor-difficulty-all"));
}

TEST(ScheduleEditor, AReservationAboutToStartOnlyGrows) {
    EditorPage page;
    // 14:07 now: 14:30 starts in 23 minutes.
    const auto r = page.w.reserve("Notes", 14 * 60 + 30, 60, core::ExitMode::typing, 0);
    page.open(r.id);
    ASSERT_TRUE(page.d().exists("editor-lock"));
    EXPECT_NE(page.d().element("editor-lock").label.find("Starts in 23m."), std::string::npos);
    EXPECT_TRUE(page.d().element(views::ElementQuery{.label = "Later start"}).traits & views::traitNotEnabled);
    EXPECT_TRUE(page.d().element("editor-delete").traits & views::traitNotEnabled);
    page.click(views::ElementQuery{.label = "Later end"});
    EXPECT_EQ(page.stored(r.id)->length, 75);
    // The slider refuses anything below the saved difficulty.
    const auto slider = page.d().element(views::ElementQuery{.label = "Escape difficulty", .traits = views::traitAdjustable});
    page.d().click(views::Point{slider.frame.minX() + 4, slider.frame.midY()});
    page.settle();
    EXPECT_EQ(page.stored(r.id)->difficulty, core::ExitMode::typing);
}

TEST(ScheduleEditor, DeleteAndUndoFromThePageToast) {
    EditorPage page;
    const auto r = page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1);
    page.open(r.id);
    page.click("editor-delete");
    EXPECT_EQ(page.stored(r.id), nullptr);
    ASSERT_TRUE(page.d().exists("editor-toast"));
    EXPECT_NE(page.texts("editor-toast").find("Deleted"), std::string::npos) << page.d().dump();
    EXPECT_FALSE(page.d().exists("reservation-editor"));
    page.click("editor-undo");
    ASSERT_NE(page.stored(r.id), nullptr);
    EXPECT_EQ(page.stored(r.id)->start, 10 * 60);
    EXPECT_FALSE(page.d().exists("editor-toast"));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
