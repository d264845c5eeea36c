// Pictures of the schedule page, light and dark, checked against the
// committed ones (docs/pictures/schedule-*.png): an empty week with the
// invitation, a busy week, the reservation editor with all its sections
// (in a tall window), with the custom repeat panel and the app picker open,
// and locked for a reservation about to start.
#include "../DriverPicture.h"
#include "ScheduleFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

class SchedulePictures : public ::testing::TestWithParam<bool> {
protected:
    void check(SchedulePageFixture& page, const std::string& name) {
        page.d().step(1);
        page.settle();
        EXPECT_TRUE(matchesCommittedPicture(page.d(), {.name = name + (GetParam() ? "-dark" : "-light")}));
    }
    // A busy week: this week's reservations, some repeating, some kept,
    // missed or overlapping.
    static void fill(WindowFlow& w) {
        w.reserve("Figma", 9 * 60, 120, core::ExitMode::breaks, -2);
        w.reserve("Mail", 8 * 60, 30, core::ExitMode::easy, -1);
        w.reserve("Xcode", 10 * 60, 90, core::ExitMode::typing, -1);
        w.reserve("Notes", 15 * 60, 60, core::ExitMode::breaks, 0);
        w.reserve("Slack", 15 * 60 + 30, 60, core::ExitMode::easy, 0);
        w.reserve("Figma", 9 * 60, 180, core::ExitMode::impossible, 1);
        w.reserve("Music", 13 * 60, 45, core::ExitMode::easy, 2);
        w.reserve("Calendar", 22 * 60 + 30, 150, core::ExitMode::breaks, 2);
        w.reserve("Mail", 11 * 60, 60, core::ExitMode::easy, 3);
    }
};

TEST_P(SchedulePictures, EmptyWeekWithTheInvitation) {
    SchedulePageFixture page(GetParam(), 2);
    check(page, "schedule-empty");
}

TEST_P(SchedulePictures, BusyWeek) {
    WindowFlow* w = nullptr;
    SchedulePageFixture page(GetParam(), 2);
    w = &page.w;
    fill(*w);
    page.model().thisWeek();
    page.settle();
    check(page, "schedule-week");
}

TEST_P(SchedulePictures, EditorSections) {
    // A tall window shows the whole form: title, when (with an overlap),
    // apps, difficulty, summary and the action row.
    SchedulePageFixture page(GetParam(), 2, v::Size{1280, 1240});
    fill(page.w);
    const auto r = page.w.reserve("Xcode", 10 * 60 + 30, 90, core::ExitMode::typing, 1);
    page.open(r.id);
    page.host()->editor()->typeName("Deep work");
    page.host()->editor()->commitName();
    page.host()->editor()->toggleApp("com.example.Notes");
    page.settle();
    check(page, "schedule-editor");

    // The custom repeat panel and the app picker open.
    page.d().click("editor-repeat");
    page.settle();
    page.d().click("editor-repeat-4");
    page.settle();
    page.d().press("editor-apps-toggle");
    page.settle();
    check(page, "schedule-editor-custom-apps");
}

TEST_P(SchedulePictures, EditorOfAReservationAboutToStart) {
    SchedulePageFixture page(GetParam(), 2);
    fill(page.w);
    for (const auto& block : page.model().week().blocks) {
        if (block.title.find("Notes") != std::string::npos) page.model().select(block);
    }
    page.settle();
    check(page, "schedule-editor-locked");
}

INSTANTIATE_TEST_SUITE_P(Appearance, SchedulePictures, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace tarnhollow::ui::uitest
