// Pictures of every page of the main window, light and dark, checked
// against the committed ones (docs/pictures/window-*.png): the focus-now
// page empty, with picks and with a browser's tab checklist open, the
// schedule frame and the settings page.
#include "TarnhollowUI/DriverPicture.h"
#include "TarnhollowUI/Window/MainWindowView.h"
#include "WindowFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

// The bool parameter picks the appearance, true for dark and false for light. Each test brings a
// WindowFlow into the state to be shown and ends in check, so whatever the flow holds by then is
// what gets drawn.
class MainWindowPictures : public ::testing::TestWithParam<bool> {
protected:
    // The view is mounted only here, after the flow is prepared, and the driver steps once before
    // the comparison. The appearance goes into the name, so "window-schedule" is compared as
    // window-schedule-light in one run and window-schedule-dark in the other; a renamed picture
    // needs both committed files renamed.
    void check(WindowFlow& fixture, const std::string& name) {
        WindowMount mount(MainWindowView(fixture.flow), {1280, 820}, GetParam(), 2);
        mount.driver.step(1);
        EXPECT_TRUE(matchesCommittedPicture(mount.driver, {.name = name + (GetParam() ? "-dark" : "-light")}));
    }
};

TEST_P(MainWindowPictures, FocusNowEmpty) {
    // A reservation missed at 13:30 shows on the timeline in the schedule's look.
    WindowFlow w(windowFixtureMoment, [](core::Preferences& stored) {
        core::OccurrenceRecord missed;
        // The id differs on every run, so the picture can only match as long as nothing drawn
        // depends on it.
        missed.reservation = platform::foundation::UUID::random();
        missed.title = "Music";
        missed.app = core::ReservedApp{"com.example.Music", "Music", false};
        missed.day = core::CalendarDay{2026, 12, 16};
        // Minutes since midnight: 810, so with its length of 60 the record ends at 870, which is
        // 14:30.
        missed.start = 13 * 60 + 30;
        missed.length = 60;
        missed.outcome = core::OccurrenceRecord::Outcome::missed;
        stored.reservationLog.records = {missed};
    });
    w.reserve("Figma", 16 * 60, 90);
    w.reserve("Xcode", 9 * 60, 60, core::ExitMode::impossible, 1);
    w.flow->openWindow(core::WindowPage::today);
    w.settle();
    check(w, "window-focus-now");
}

TEST_P(MainWindowPictures, FocusNowPicked) {
    WindowFlow w;
    w.reserve("Figma", 15 * 60, 90);
    w.flow->openWindow(core::WindowPage::today);
    w.flow->prepareFocusNow();
    w.settle();
    w.flow->pickFocusNowApp({"com.example.Notes", "Notes"});
    w.flow->pickFocusNowApp({"com.example.Mail", "Mail"});
    w.flow->setFocusNowLength(90);
    w.settle();
    check(w, "window-focus-now-picked");
}

TEST_P(MainWindowPictures, FocusNowChecklist) {
    WindowFlow w;
    w.flow->openWindow(core::WindowPage::today);
    w.flow->prepareFocusNow();
    w.settle();
    w.flow->pickFocusNowApp({"com.example.Notes", "Notes"});
    w.flow->setFocusNowWhole(false, tarnhollow::testing::flow::chrome);
    w.settle();
    // The parsed page is dereferenced unchecked, so this literal has to be an address that
    // SavedPage::parse accepts.
    w.flow->addFocusNowPage(*core::SavedPage::parse("docs.example.com/guide"), tarnhollow::testing::flow::chrome);
    w.settle();
    check(w, "window-focus-now-checklist");
}

TEST_P(MainWindowPictures, Schedule) {
    WindowFlow w;
    w.flow->openWindow(core::WindowPage::schedule);
    w.settle();
    check(w, "window-schedule");
}

TEST_P(MainWindowPictures, Settings) {
    WindowFlow w;
    w.flow->openWindow(core::WindowPage::settings);
    w.settle();
    check(w, "window-settings");
}

// Bool() runs each test with false and true, and the lambda ends the test's name in light or dark,
// as in FocusNowEmpty/dark.
INSTANTIATE_TEST_SUITE_P(Appearances, MainWindowPictures, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace tarnhollow::ui::uitest
