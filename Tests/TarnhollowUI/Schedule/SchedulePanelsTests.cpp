// The schedule page's header and two of its side panels: the week buttons
// stop at the first and last week they may show (drawn faded and deaf there)
// and Command-N reserves an app; the panel of a past reservation reports its
// outcome and offers its next time only when there is one; the editor of a
// reservation deleted under it shows only the toast that brings it back.
#include "ScheduleFixture.h"
#include "TarnhollowUI/ComponentFixture.h"
#include "TarnhollowUI/Schedule/ReservationEditorView.h"
#include "TarnhollowUI/Schedule/WeekPanel.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace views = platform::views;
using State = core::ScheduleBlock::State;

struct PastPanelCase {
    const char* name;
    State state;
    std::string fullTitle;
    bool repeats;
    bool stored;  // the block belongs to a stored reservation
    std::vector<std::string> apps;
    const char* outcome;
    const char* sentence;
    const char* title;
    const char* names;
    bool next;
};

TEST(SchedulePastPanel, ReportsTheOutcomeAndOffersTheNextTimeOnlyWhenThereIsOne) {
    const PastPanelCase cases[] = {
        {"live", State::live, "", true, true, {"Mail", "Notes"}, "Kept", "Its session started for this reservation.",
         "Notes", "Mail and Notes", true},
        {"kept, once", State::kept, "Deep work", false, true, {"Notes"}, "Kept",
         "Its session started for this reservation.", "Deep work", "Notes", false},
        {"missed", State::missed, "", true, true, {"Notes"}, "Missed",
         "Its time passed and no session started for it.", "Notes", "Notes", true},
        {"upcoming, no reservation", State::upcoming, "", true, false, {}, "Missed",
         "Its time passed and no session started for it.", "Notes", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::ScheduleBlock block;
        block.title = "Notes";
        block.fullTitle = c.fullTitle;
        block.app = {"com.example.Notes", "Notes", false};
        for (const auto& name : c.apps) block.apps.push_back({"com.example." + name, name, false});
        block.state = c.state;
        block.repeats = c.repeats;
        if (c.stored) block.reservation = platform::foundation::UUID::random();
        block.begins = platform::foundation::Date{819122400};  // Wednesday 16 December 2026, 14:00 UTC
        int done = 0, next = 0;
        Mount panel(PastReservationView({.block = block,
                                         .calendar = platform::foundation::Calendar::gregorian("en_US", "UTC"),
                                         .onDone = [&done] { ++done; },
                                         .onNext = [&next] { ++next; }}),
                    {372, 640});
        auto& d = panel.driver;
        EXPECT_TRUE(d.find({.label = c.title}));
        EXPECT_TRUE(d.find({.label = "Dec 16, 2:00\u202FPM"}) || d.find({.label = "Dec 16, 2:00 PM"}))
            << "the date line has a weekday or a year, or no time\n" << d.dump();
        EXPECT_TRUE(d.find({.label = c.outcome}));
        EXPECT_TRUE(d.find({.label = c.sentence}));
        EXPECT_TRUE(d.find({.label = "Past reservations can't be changed."}));
        EXPECT_TRUE(d.find({.label = c.names})) << d.dump();
        const auto nextButton = d.find({.traits = v::traitButton, .where = [](const v::AccessibilityNode& n) {
                                            return n.label.starts_with("Next time");
                                        }});
        ASSERT_EQ(nextButton.has_value(), c.next) << d.dump();
        if (nextButton) {
            d.click(v::Point{nextButton->frame.midX(), nextButton->frame.midY()});
            d.settle();
            EXPECT_EQ(next, 1);
        }
        // Done fills the width at the foot of the column.
        const auto doneButton = d.element({.label = "Done", .traits = v::traitButton});
        EXPECT_NEAR(doneButton.frame.height, 52, 0.5);
        EXPECT_NEAR(doneButton.frame.width, 372 - 32, 0.5);
        EXPECT_NEAR(doneButton.frame.maxY(), 640 - 16, 0.5);
        d.click(v::Point{doneButton.frame.midX(), doneButton.frame.midY()});
        d.settle();
        EXPECT_EQ(done, 1);
    }
}

TEST(ScheduleHeader, WeekButtonsStopAtTheirEndsAndCommandNReserves) {
    SchedulePageFixture page;
    auto& d = page.d();
    auto enabled = [&](const std::string& id) { return !(d.element(id).traits & v::traitNotEnabled); };
    auto press = [&](const std::string& id) {
        d.click(id);
        page.settle();
    };
    ASSERT_EQ(page.model().weekOffset(), 0);
    press("schedule-previous");
    EXPECT_EQ(page.model().weekOffset(), -1);
    // One week back is the first: previous is faded and takes no click.
    EXPECT_FALSE(enabled("schedule-previous"));
    const auto previous = d.frame("schedule-previous");
    EXPECT_NEAR(effectsOver(d.host().displayList(), previous).opacity, 0.4, 1e-6);
    press("schedule-previous");
    EXPECT_EQ(page.model().weekOffset(), -1);
    press("schedule-this-week");
    EXPECT_EQ(page.model().weekOffset(), 0);
    EXPECT_TRUE(enabled("schedule-previous"));
    EXPECT_NEAR(effectsOver(d.host().displayList(), previous).opacity, 1, 1e-6);

    for (int week = 1; week <= 8; ++week) {
        ASSERT_TRUE(enabled("schedule-next")) << week;
        press("schedule-next");
    }
    EXPECT_EQ(page.model().weekOffset(), 8);
    EXPECT_FALSE(enabled("schedule-next")) << "eight weeks ahead is the last";
    press("schedule-next");
    EXPECT_EQ(page.model().weekOffset(), 8);
    EXPECT_TRUE(enabled("schedule-this-week"));
    press("schedule-this-week");
    EXPECT_EQ(page.model().weekOffset(), 0);

    // Command-N is the "Reserve an app" button: a new reservation's editor.
    ASSERT_FALSE(page.host()->editor());
    d.host().events().key(views::KeyPress{views::Key::character, "n", views::modCommand});
    page.settle();
    ASSERT_TRUE(page.host()->editor());
    EXPECT_FALSE(page.host()->editor()->isCreated());
    EXPECT_TRUE(d.exists("reservation-editor"));
}

TEST(ScheduleEditorPanel, ADeletedReservationShowsOnlyItsToastUntilUndone) {
    SchedulePageFixture page;
    const auto r = page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1);
    page.open(r.id);
    const auto editor = page.host()->editor();
    ASSERT_TRUE(editor);
    // The panel as it stands while the page has not yet taken it away.
    Mount panel(ReservationEditorView(editor), {372, 700});
    auto& d = panel.driver;
    ASSERT_TRUE(d.exists("editor-done"));
    editor->deleteReservation();
    page.settle();
    d.settle();
    ASSERT_TRUE(editor->isDeleted());
    EXPECT_FALSE(d.exists("editor-done")) << "the form stayed under a deleted reservation";
    ASSERT_EQ(d.findAll({.identifier = "editor-toast"}).size(), 1u) << "the toast is shown once";
    EXPECT_NE(SchedulePageFixture::texts(d.element("editor-toast")).find("Deleted \u201CNotes\u201D"), std::string::npos);
    // Centred in the panel, between two equal spaces.
    const auto toast = d.frame("editor-toast");
    EXPECT_NEAR(toast.midY(), 350, 1);

    d.click("editor-undo");
    page.settle();
    d.settle();
    EXPECT_FALSE(editor->isDeleted());
    EXPECT_TRUE(d.exists("editor-done")) << "the form did not come back";
    EXPECT_FALSE(d.exists("editor-toast"));

    // Deleted again with the toast dismissed: the panel is empty.
    editor->deleteReservation();
    editor->dismissToast();
    page.settle();
    d.settle();
    EXPECT_FALSE(d.exists("editor-toast"));
    EXPECT_FALSE(d.exists("editor-done"));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
