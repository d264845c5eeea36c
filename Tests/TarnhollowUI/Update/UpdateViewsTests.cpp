// The update window through its states against the real update centre (on
// a scripted engine): an offer with its ways to put it off, skip it or
// install it; the install from the turning ring to ready and relaunching;
// a failed update; an important offer; what's new. Also the pieces with
// rules of their own (ring, later menu hover), the summary line and the
// settings block with its version card.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Update/FormsViewFixture.h"
#include "TarnhollowUI/Update/UpdateLines.h"
#include "TarnhollowUI/Update/UpdatePieces.h"
#include "TarnhollowUI/Update/UpdateWindowView.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace Copy = core::Copy;
using core::UpdateEvent;
using core::UpdateLater;
using core::UpdateOffer;
using WindowKind = core::UpdateCenter::Window::Kind;

// Drives the update views by feeding offers and engine events to the real update centre and by
// clicking what is drawn. After a change the tests redraw so that the views read the centre again,
// then step the clock to the middle or past the end of an animation. They check both sides: the
// centre's window kind and preferences, and the elements, labels and drawn text. The small pure
// functions behind the ring, menu hover and download bar are tested as tables of numbers or direct
// calls, with no scene.
UpdateOffer offerOf(std::string version, std::vector<std::string> notes = {"Faster start", "Fewer clicks"},
                    bool important = false, std::optional<std::string> consequence = std::nullopt) {
    return UpdateOffer{std::move(version), std::move(notes), important, std::move(consequence)};
}

// The inherited constructor lets a test edit the stored preferences before the flow is made, as
// the what's new test does.
struct UpdateWindowScene : FormsScene {
    using FormsScene::FormsScene;
    void show() { mount(UpdateWindowView(shared()), {440, 420}); }
    // The engine finds a version nobody asked for.
    void found(const UpdateOffer& offer) {
        // The second argument says whether a person asked for the check. The redraw shows the
        // window and the step of one second lets its entrance finish, so tests start from a
        // resting layout.
        updates().updateFound(offer, false);
        redraw();
        driver->step(1);
    }
    // Empty when the centre has no window. Comparing the result with a kind then fails the check
    // instead of reading a missing window.
    std::optional<WindowKind> shown() {
        auto window = updates().window();
        return window ? std::optional(window->kind) : std::nullopt;
    }
};

TEST(UpdateWindow, WithoutAWindowNothingIsDrawn) {
    UpdateWindowScene s;
    s.show();
    EXPECT_FALSE(s.shown());
    // The display list itself must be empty, which is stricter than finding no named elements.
    EXPECT_TRUE(s.driver->host().displayList().ops.empty());
}

TEST(UpdateWindow, AnOfferShowsItsNotesAndTheCheckboxFollowsTheCentre) {
    UpdateWindowScene s;
    s.show();
    s.found(offerOf("2.0"));
    ASSERT_EQ(s.shown(), WindowKind::available);
    EXPECT_TRUE(s.driver->exists("update-window-available"));
    EXPECT_TRUE(s.has(Copy::updateIsHere("2.0")));
    EXPECT_TRUE(s.has(Copy::youHave("1.0")));
    EXPECT_NE(s.driver->element("update-notes").label.find("Fewer clicks"), std::string::npos);

    // Clicked once each way. The value is read after a redraw, so it shows what the centre holds
    // and not just what the click did to the view.
    EXPECT_EQ(s.driver->element("update-automatic-checkbox").value, "off");
    s.driver->click("update-automatic-checkbox");
    s.redraw();
    EXPECT_TRUE(s.updates().automatic());
    EXPECT_EQ(s.driver->element("update-automatic-checkbox").value, "on");
    s.driver->click("update-automatic-checkbox");
    s.redraw();
    EXPECT_FALSE(s.updates().automatic());
}

TEST(UpdateWindow, AnOfferWithoutNotesHasNoNotesCard) {
    UpdateWindowScene s;
    s.show();
    s.found(offerOf("2.0", {}));
    EXPECT_TRUE(s.driver->exists("update-window-available"));
    EXPECT_FALSE(s.driver->exists("update-notes"));
}

TEST(UpdateWindow, TheLaterMenuOpensClosesAndPutsTheOfferOff) {
    UpdateWindowScene s;
    s.show();
    s.found(offerOf("2.0"));
    EXPECT_EQ(s.driver->element("update-later").value, "closed");
    // The rows of a closed menu do not exist at all, so a row can be clicked only after the menu
    // has been opened.
    EXPECT_FALSE(s.driver->exists("update-later-tomorrowMorning"));
    s.driver->click("update-later");
    s.driver->step(0.5);
    EXPECT_EQ(s.driver->element("update-later").value, "open");
    // The expected rows come from the centre's own choices for an equal offer, and each identifier
    // ends in the name of its choice, as in update-later-inAWeek.
    for (const auto choice : s.updates().laterChoices(offerOf("2.0"))) {
        EXPECT_TRUE(s.driver->exists("update-later-" + std::string(core::name(choice))));
    }
    // The menu opens above the button row.
    EXPECT_LT(s.driver->frame("update-later-inAWeek").maxY(), s.driver->frame("update-later").minY() + 1);
    // A second click on the same button closes the menu without choosing; half a second later its
    // rows have left.
    s.driver->click("update-later");
    s.driver->step(0.5);
    EXPECT_FALSE(s.driver->exists("update-later-inAWeek"));

    s.driver->click("update-later");
    s.driver->step(0.5);
    s.driver->click("update-later-inAWeek");
    s.redraw();
    s.driver->step(1);
    EXPECT_FALSE(s.shown());
    // Stops here if no reminder was stored, because the next line reads through it. The reminder
    // carries the version, so it belongs to this offer.
    ASSERT_TRUE(s.updates().preferences().reminder);
    EXPECT_EQ(s.updates().preferences().reminder->version, "2.0");
}

TEST(UpdateWindow, SkipForgetsTheVersion) {
    UpdateWindowScene s;
    s.show();
    s.found(offerOf("2.0"));
    s.driver->click("update-skip");
    s.redraw();
    EXPECT_FALSE(s.shown());
    // The skip is remembered as a version string, not as a general switch against updates.
    EXPECT_EQ(s.updates().preferences().skipped, "2.0");
}

TEST(UpdateWindow, AnInstallRunsFromTheTurningRingToRelaunching) {
    UpdateWindowScene s;
    s.show();
    const auto offer = offerOf("2.0");
    s.found(offer);
    s.driver->click("update-install-and-relaunch");
    s.redraw();
    s.driver->step(0.5);
    ASSERT_EQ(s.shown(), WindowKind::installing);
    EXPECT_TRUE(s.driver->exists("update-window-installing"));
    EXPECT_FALSE(s.driver->exists("update-window-available"));

    // A download with no fraction yet reads "Starting"; once a fraction of 0.4 arrives, the same
    // ring reads "40 percent".
    s.updates().update(UpdateEvent::Downloading{offer, std::nullopt});
    s.redraw();
    EXPECT_EQ(s.driver->element({.label = "Update"}).value, "Starting");
    EXPECT_EQ(s.label("update-title"), Copy::installing("2.0"));

    s.updates().update(UpdateEvent::Downloading{offer, 0.4});
    s.redraw();
    EXPECT_EQ(s.driver->element({.label = "Update"}).value, "40 percent");
    // The relaunch button must stay away until the centre is ready, however far the download has
    // come.
    EXPECT_FALSE(s.driver->exists("update-relaunch-now"));

    s.updates().update(UpdateEvent::Ready{offer});
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.shown(), WindowKind::ready);
    // Ready is a new window kind but keeps the installing layout, so the identifier stays and only
    // the contents change.
    EXPECT_TRUE(s.driver->exists("update-window-installing"));
    // The Ready event carries no fraction; the full ring follows from the state itself.
    EXPECT_EQ(s.driver->element({.label = "Update"}).value, "100 percent");
    EXPECT_EQ(s.label("update-title"), Copy::updateReady("2.0"));
    EXPECT_TRUE(s.driver->exists("update-relaunch-when-i-quit"));

    s.driver->click("update-relaunch-now");
    s.redraw();
    s.driver->step(1);
    EXPECT_EQ(s.shown(), WindowKind::relaunching);
    EXPECT_EQ(s.label("update-title"), std::string(Copy::relaunching));
    EXPECT_FALSE(s.driver->exists("update-relaunch-now"));
    // One install is counted over the whole run, so the relaunch click does not ask for a second
    // one.
    EXPECT_EQ(s.updateService->installs, 1);
}

// Mid-way through a change both the leaving layout or text and the arriving
// one are drawn, each part faded; the arriving one lies where it will rest.
TEST(UpdateWindow, ANewLayoutAndANewProgressTitleCrossFade) {
    UpdateWindowScene s;
    s.show();
    const auto offer = offerOf("2.0");
    s.found(offer);
    const std::string skip(Copy::skipThisVersion);
    // Proves the text is drawn at rest. Without this, finding it gone at the end would prove
    // nothing.
    ASSERT_TRUE(textDrawn(s.driver->host().displayList(), skip));
    s.driver->click("update-install-and-relaunch");
    s.redraw();
    // A tenth of a second lands inside the fade. The bounds of 0.05 and 0.95 rule out its two ends
    // without fixing the curve between them.
    s.driver->step(0.1);
    auto out = textDrawn(s.driver->host().displayList(), skip);
    auto in = textDrawn(s.driver->host().displayList(), Copy::installing("2.0"));
    ASSERT_TRUE(out) << "the offer's layout still fades out";
    ASSERT_TRUE(in);
    EXPECT_GT(out->opacity, 0.05);
    EXPECT_LT(out->opacity, 0.95);
    EXPECT_GT(in->opacity, 0.05);
    EXPECT_LT(in->opacity, 0.95);
    // The leaving layout is still drawn but no longer has elements, so a click cannot reach its
    // buttons during the fade.
    EXPECT_FALSE(s.driver->exists("update-skip")) << "gone for assistive technology and the pointer";
    const v::Rect midTitle = s.driver->frame("update-title");
    EXPECT_GT(midTitle.width, 0);
    s.driver->step(1);
    EXPECT_FALSE(textDrawn(s.driver->host().displayList(), skip));

    // Ready: the title fades from one text to the next, in place.
    s.updates().update(UpdateEvent::Downloading{offer, 0.4});
    s.redraw();
    // Lets the download state come to rest, so that the fade measured next belongs to the change
    // of title alone.
    s.driver->step(1);
    s.updates().update(UpdateEvent::Ready{offer});
    s.redraw();
    s.driver->step(0.08);
    out = textDrawn(s.driver->host().displayList(), Copy::installing("2.0"));
    in = textDrawn(s.driver->host().displayList(), Copy::updateReady("2.0"));
    ASSERT_TRUE(out);
    ASSERT_TRUE(in);
    // The leaving title has an upper bound only: it must have begun to fade, and how far it has
    // gone is left open.
    EXPECT_LT(out->opacity, 0.95);
    EXPECT_GT(in->opacity, 0.05);
    EXPECT_LT(in->opacity, 0.95);
    // Even in mid-fade the title element answers with the arriving text.
    EXPECT_EQ(s.label("update-title"), Copy::updateReady("2.0"));
    s.driver->step(1);
    EXPECT_FALSE(textDrawn(s.driver->host().displayList(), Copy::installing("2.0")));
}

TEST(UpdateWindow, AFailedUpdateSaysWhyAndTriesAgain) {
    UpdateWindowScene s;
    s.show();
    const auto offer = offerOf("2.0");
    s.found(offer);
    s.driver->click("update-install-and-relaunch");
    // The failure comes straight after the click, with no download event between, so the centre
    // must accept it from the very start of an install.
    s.updates().update(UpdateEvent::Failed{core::UpdateFailure::offline});
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.shown(), WindowKind::failed);
    const auto cause = Copy::failureCause(core::UpdateFailure::offline);
    const auto line = s.label("update-failure");
    // The label and the text of the cause are looked for separately inside one element, which
    // leaves the wording that joins them free.
    EXPECT_NE(line.find(cause.label), std::string::npos);
    EXPECT_NE(line.find(cause.text), std::string::npos);
    EXPECT_TRUE(s.has(Copy::stillWorking("1.0")));

    s.driver->click("update-website");
    s.redraw();
    EXPECT_EQ(s.updateService->pagesOpened, 1);
}

TEST(UpdateWindow, FailedTryAgainAsksForTheInstallAgain) {
    UpdateWindowScene s;
    s.show();
    s.found(offerOf("2.0"));
    s.driver->click("update-install-and-relaunch");
    s.updates().update(UpdateEvent::Failed{core::UpdateFailure::other});
    s.redraw();
    s.driver->step(1);
    s.driver->click("update-try-again");
    s.redraw();
    s.driver->step(1);
    // The click alone brings the installing window back; no engine event is sent after it.
    EXPECT_EQ(s.shown(), WindowKind::installing);
}

TEST(UpdateWindow, AnImportantOfferPressesAndRemindsTonight) {
    UpdateWindowScene s;
    s.show();
    // The offer has a note but no consequence. The window therefore shows the fallback
    // consequence, and it leaves the notes card out although there is a note.
    s.found(offerOf("2.1", {"x"}, true));
    ASSERT_EQ(s.shown(), WindowKind::important);
    EXPECT_TRUE(s.driver->exists("update-window-important"));
    EXPECT_EQ(s.label("update-consequence"), Copy::importantFallback("2.1"));
    EXPECT_TRUE(s.has("Important"));
    EXPECT_FALSE(s.driver->exists("update-notes"));
    EXPECT_FALSE(s.driver->exists("update-skip"));
    // Clicked without opening a menu first: an important offer has this choice as a button of its
    // own.
    s.driver->click("update-later-tonight");
    s.redraw();
    EXPECT_FALSE(s.shown());
    ASSERT_TRUE(s.updates().preferences().reminder);
}

TEST(UpdateWindow, WhatsNewAfterAnUpdateClosesWithGotIt) {
    // Each turn needs a fresh scene, because the flow is given its stored preferences when it is
    // made. The flag decides between the two lines that tell how the update came about.
    for (const bool asked : {true, false}) {
        UpdateWindowScene s([asked](core::Preferences& p) {
            // What's new shows for the version now running.
            p.updates.incoming = core::WhatsNew{"1.0", {"Calmer colours"}, asked, std::nullopt};
        });
        s.updates().statusItemClicked();
        s.show();
        ASSERT_EQ(s.shown(), WindowKind::whatsNew);
        EXPECT_TRUE(s.driver->exists("update-window-whats-new"));
        EXPECT_TRUE(s.has(Copy::whatsNewIn("1.0")));
        EXPECT_TRUE(s.has(std::string(asked ? Copy::updatedJustNow : Copy::updatedAutomatically)));
        s.driver->click("update-got-it");
        s.redraw();
        EXPECT_FALSE(s.shown());
    }
}

TEST(UpdatePieces, TheRingHoldsItsArcAndReadsItsPercent) {
    // The arc and the reading treat the fraction differently. The arc is held between 0.02 and 1,
    // so 0.0 still shows a sliver and 1.7 a full ring, while the reading is not held and says "170
    // percent". Halves round up: 0.125 is 12.5 and reads "13 percent". With no fraction the arc is
    // a fixed 0.22.
    struct Case {
        std::optional<double> fraction;
        double shown;
        std::string reading;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, 0.22, "Starting"},
                                           {0.0, 0.02, "0 percent"},
                                           {0.125, 0.125, "13 percent"},
                                           {0.5, 0.5, "50 percent"},
                                           {1.0, 1.0, "100 percent"},
                                           {1.7, 1.0, "170 percent"}}) {
        EXPECT_DOUBLE_EQ(ringShownFraction(c.fraction), c.shown);
        EXPECT_EQ(ringReading(c.fraction), c.reading);
    }
}

TEST(UpdatePieces, MovingAcrossTheLaterMenuLeavesOneRowLitWhateverTheOrderOfReports) {
    using Hover = std::optional<UpdateLater>;
    const auto tonight = UpdateLater::tonight, week = UpdateLater::inAWeek;
    // Entering a row lights it whatever was lit before. Leaving a row clears the light only if
    // that row is the lit one, so a late leave of tonight keeps inAWeek lit.
    struct Case {
        Hover before;
        UpdateLater row;
        bool inside;
        Hover after;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, tonight, true, tonight},
                                           {tonight, week, true, week},
                                           // The first row's leave comes after the second row's enter.
                                           {week, tonight, false, week},
                                           {week, week, false, std::nullopt},
                                           {std::nullopt, week, false, std::nullopt}}) {
        EXPECT_EQ(laterHoverAfter(c.before, c.row, c.inside), c.after);
    }
}

TEST(UpdatePieces, TheLaterMenuListsItsChoicesAndStaysOpenWhenOneIsChosen) {
    FormsScene s;
    std::vector<UpdateLater> chosen;
    // The menu is mounted alone, with a callback that only collects. It reports the choice and
    // stays; closing it is up to the view that holds it.
    s.mount(LaterMenu({UpdateLater::tonight, UpdateLater::inAWeek}, [&](UpdateLater c) { chosen.push_back(c); }),
            {260, 200});
    // The rows keep the order of the given list, from top to bottom.
    EXPECT_LT(s.driver->frame("update-later-tonight").midY(), s.driver->frame("update-later-inAWeek").midY());
    EXPECT_EQ(s.label("update-later-tonight"), Copy::later(UpdateLater::tonight));
    s.driver->click("update-later-inAWeek");
    EXPECT_EQ(chosen, std::vector{UpdateLater::inAWeek});
    EXPECT_TRUE(s.driver->exists("update-later-tonight"));
}

TEST(SummaryUpdateLine, LaterPutsOffUntilTonightOrTomorrowByImportance) {
    for (const bool important : {true, false}) {
        FormsScene s;
        const auto offer = offerOf("2.0", {}, important);
        // The centre is told of the offer as well as the line, because the Later button acts on
        // the centre's reminder.
        s.updates().updateFound(offer, false);
        s.mount(SummaryUpdateLine(s.shared(), offer), {340, 120});
        EXPECT_EQ(s.has("Important"), important);
        EXPECT_TRUE(s.has(Copy::updateAvailable("2.0")));
        s.driver->click("summary-update-later");
        s.redraw();
        const auto& reminder = s.updates().preferences().reminder;
        ASSERT_TRUE(reminder);
        // The expected time is worked out by the same centre, so the test names the choice and not
        // a clock time.
        EXPECT_EQ(reminder->when, s.updates().reminderDate(important ? UpdateLater::tonight
                                                                     : UpdateLater::tomorrowMorning));
    }
}

TEST(UpdatesSection, SwitchesGiveTheThreePoliciesAndTheCardItsControl) {
    FormsScene s;
    s.mount(UpdatesSection(s.shared()), {420, 420});
    EXPECT_TRUE(s.driver->exists("settings-updates"));
    EXPECT_TRUE(s.driver->exists("update-check-now"));
    // The starting policy is to tell about updates without installing them. Switching tell-me off
    // leaves checking by hand, and the automatic switch then replaces both.
    EXPECT_FALSE(s.updates().automatic());
    EXPECT_TRUE(s.driver->exists("toggle-tell-me"));
    EXPECT_FALSE(s.driver->exists("updates-only-when-you-check"));

    s.driver->click("toggle-tell-me");
    s.redraw();
    s.driver->step(1);
    EXPECT_FALSE(s.updates().preferences().notify);
    EXPECT_TRUE(s.driver->exists("updates-only-when-you-check"));

    s.driver->click("toggle-install-automatically");
    s.redraw();
    s.driver->step(1);
    EXPECT_TRUE(s.updates().automatic());
    EXPECT_FALSE(s.driver->exists("toggle-tell-me"));
    EXPECT_FALSE(s.driver->exists("updates-only-when-you-check"));
    // Turning on automatic installs hides the tell-me switch but keeps its stored answer, which
    // was off.
    EXPECT_FALSE(s.updates().preferences().notify);

    s.driver->click("update-check-now");
    s.redraw();
    EXPECT_EQ(s.updateService->checks, 1);
    EXPECT_EQ(s.label("update-line"), std::string(Copy::checkingForUpdates));
    // The button leaves while a check runs, so a second check cannot be started from the card.
    EXPECT_FALSE(s.driver->exists("update-check-now"));
}

TEST(UpdatesSection, TheCardsLineAndControlCrossFadeWhenTheyChange) {
    FormsScene s;
    s.mount(UpdatesSection(s.shared()), {420, 420});
    // The old line and the button's frame are taken before the click, since neither can be asked
    // for once the card has changed.
    const std::string before = s.label("update-line");
    const v::Rect checkNow = s.driver->frame("update-check-now");
    s.driver->click("update-check-now");
    s.redraw();
    s.driver->step(0.1);
    const auto out = textDrawn(s.driver->host().displayList(), before);
    const auto in = textDrawn(s.driver->host().displayList(), std::string(Copy::checkingForUpdates));
    ASSERT_TRUE(out) << "the old line fades out";
    ASSERT_TRUE(in);
    EXPECT_GT(out->opacity, 0.05);
    EXPECT_LT(out->opacity, 0.95);
    EXPECT_GT(in->opacity, 0.05);
    EXPECT_LT(in->opacity, 0.95);
    // The check button scales out from where it stood.
    const auto pill = textDrawn(s.driver->host().displayList(), std::string(Copy::checkNow));
    ASSERT_TRUE(pill);
    // The shrinking button is compared with the frame recorded at rest; a slide to another place
    // would leave that frame.
    EXPECT_TRUE(inside(pill->bounds, checkNow));
    s.driver->step(1);
    EXPECT_FALSE(textDrawn(s.driver->host().displayList(), before));
    EXPECT_FALSE(textDrawn(s.driver->host().displayList(), std::string(Copy::checkNow)));
}

TEST(UpdatesSection, ADownloadShowsItsBarAndNoServiceNoBlock) {
    {
        FormsScene s;
        const auto offer = offerOf("2.0");
        // The install is asked for before the engine reports its version, and the offer then
        // arrives as one that was asked for. The section is mounted only once the download is
        // under way.
        s.updates().install();
        s.updates().updateFound(offer, true);
        s.updates().update(UpdateEvent::Downloading{offer, 0.125});
        s.mount(UpdatesSection(s.shared()), {420, 420});
        EXPECT_EQ(s.driver->element("update-download").value, "13 percent");
    }
    // The fill is held between 4 points and the full width: for a width of 200, a fraction of -1
    // gives 4, 0.5 gives 100 and 3 gives 200.
    EXPECT_DOUBLE_EQ(downloadBarFill(200, -1), 4);
    EXPECT_DOUBLE_EQ(downloadBarFill(200, 0.5), 100);
    EXPECT_DOUBLE_EQ(downloadBarFill(200, 3), 200);

    FormsScene s;
    // Drops the scene's own pointer only; the flow was handed the service when it was made.
    s.updateService.reset();
    s.mount(UpdatesSection(s.shared()), {420, 420});
    // The block keeps the service the flow was given: a flow without one
    // shows nothing, heading included.
    tarnhollow::testing::flow::FlowFixture bare;
    // Must come before make(), which builds the flow from what the fixture holds at that moment.
    bare.updates = nullptr;
    bare.make();
    s.mount(UpdatesSection(bare.flow), {420, 420});
    EXPECT_FALSE(s.driver->exists("settings-updates"));
    EXPECT_FALSE(s.has(std::string(Copy::updates)));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
