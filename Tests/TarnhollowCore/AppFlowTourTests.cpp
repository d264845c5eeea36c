/*
 * Walks the app flow through its guided tour and the consent question, and checks the step shown,
 * whether the sheet is open, and what is counted and saved. Moves are made with tourNext() and
 * tourBack(), followed by settle() because some steps open the sheet and load its rows. The
 * consent step has to be answered before the tour goes on; a tour ended earlier leaves the
 * question to a card that a later opening brings up. The permissions step polls as the clock
 * advances, and its progress is kept in the store so that a relaunch can resume it.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "AppFlowFixture.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;
using Screen = AppFlow::TourPermissions::Screen;

// Each event holds the step and the whole seconds since the one before it, so comparing these
// checks both the path and the timing.
std::vector<TelemetryEvent::TourStepShown> steps(const FlowFixture& f) {
    return f.usage->all<TelemetryEvent::TourStepShown>();
}

// Walks from the first step with `tourNext` until `step` shows.
void walkTo(FlowFixture& f, TourStep step) {
    // The target must lie ahead and no later than the consent step. tourNext() does not leave that
    // step, so a walk to anything beyond it would loop forever.
    while (f.flow->tour() != step) {
        f.flow->tourNext();
        settle();
    }
}

TEST(AppFlowTour, NextTableOpensAndClosesTheSheet) {
    FlowFixture f;
    f.make();
    f.flow->startTourIfNeeded();
    // (step shown after `tourNext`, sheet open then)
    const std::vector<std::pair<TourStep, bool>> expected{
        {TourStep::demo, false},    {TourStep::menuBar, false},   {TourStep::targets, true},
        {TourStep::duration, true}, {TourStep::strictness, true}, {TourStep::permissions, false},
        {TourStep::limits, false},  {TourStep::consent, false},
    };
    for (const auto& [step, sheetOpen] : expected) {
        // Every step lasts 2.5 seconds, so a single step is reported as 2.
        f.advance(2.5);
        const auto before = f.flow->tour();
        f.flow->statusItemClicked();  // moves on only from the step that points at the icon
        EXPECT_EQ(f.flow->tour() != before, before == TourStep::menuBar);
        // From the menuBar step the click has already moved the tour on; another tourNext() would
        // skip the targets step.
        if (f.flow->tour() == before) f.flow->tourNext();
        settle();
        EXPECT_EQ(f.flow->tour(), step);
        // The sheet has to be open for exactly the three steps that explain it and closed again
        // for the permissions.
        EXPECT_EQ(f.flow->phase() == Phase::sheet, sheetOpen) << rawValue(step);
    }
    EXPECT_EQ(f.usage->all<TelemetryEvent::SheetOpened>().front().source, SheetSource::tour);
    EXPECT_EQ(steps(f).front(), (TelemetryEvent::TourStepShown{TourStep::welcome, 0}));
    EXPECT_EQ(steps(f).back(), (TelemetryEvent::TourStepShown{TourStep::consent, 2}));

    // The consent step is left only by answering.
    f.flow->tourNext();
    f.flow->endTour();
    // The key is used up by the tour, which still does not let go of the consent step.
    EXPECT_TRUE(f.flow->escape());
    EXPECT_EQ(f.flow->tour(), TourStep::consent);
    f.flow->answerConsent(true);
    EXPECT_EQ(f.flow->tour(), TourStep::ready);
    EXPECT_EQ(f.usage->answers, (std::vector<std::pair<bool, ConsentFrom>>{{true, ConsentFrom::tour}}));
    // Leaving the last step ends the tour and opens the sheet for real use, which is counted with
    // the source other instead of tour.
    f.flow->tourNext();
    settle();
    EXPECT_FALSE(f.flow->tour());
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    EXPECT_EQ(f.usage->all<TelemetryEvent::SheetOpened>().back().source, SheetSource::other);
    const auto ended = f.usage->all<TelemetryEvent::TourEnded>();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].finished);
    // Eight steps of 2.5 seconds make 20. Adding up the rounded steps would give 16, so the total
    // is measured on its own.
    EXPECT_EQ(ended[0].totalSeconds, 20);
    EXPECT_TRUE(f.store->stored.tourSeen);
}

// The sheet remembers its length between openings; its difficulty starts
// each opening at the default saved in the settings, the tour's included.
TEST(AppFlowTour, ALengthChosenOnTheTourIsKeptAndTheDifficultyStartsAtTheDefault) {
    FlowFixture f;
    f.make();
    f.flow->startTourIfNeeded();
    walkTo(f, TourStep::duration);
    f.flow->sheet().setDurationIndex(2);
    walkTo(f, TourStep::strictness);
    // Sets the sheet's difficulty for now and leaves the saved default alone, which is why easy is
    // back after the tour.
    f.flow->chooseExitMode(ExitMode::typing);
    EXPECT_EQ(f.flow->sheet().exitMode(), ExitMode::typing);
    walkTo(f, TourStep::consent);
    // A refusal moves the tour on just as consent does.
    f.flow->answerConsent(false);
    f.flow->tourNext();
    settle();
    ASSERT_FALSE(f.flow->tour());
    ASSERT_EQ(f.flow->phase(), Phase::sheet);
    EXPECT_EQ(f.flow->sheet().durationIndex(), 2);
    EXPECT_EQ(f.flow->sheet().exitMode(), ExitMode::easy);
    // A default chosen in the settings is what the next opening starts at.
    f.flow->setDefaultExitMode(ExitMode::breaks);
    f.flow->closeSheet();
    f.flow->openSheet(SheetSource::menuBar);
    settle();
    EXPECT_EQ(f.flow->sheet().exitMode(), ExitMode::breaks);
    EXPECT_EQ(f.flow->sheet().durationIndex(), 2);
}

TEST(AppFlowTour, BackTable) {
    // (from, shown after `tourBack`)
    const std::vector<std::pair<TourStep, TourStep>> cases{
        {TourStep::welcome, TourStep::welcome},         {TourStep::demo, TourStep::welcome},
        {TourStep::targets, TourStep::menuBar},         {TourStep::strictness, TourStep::duration},
        {TourStep::permissions, TourStep::permissions}, {TourStep::limits, TourStep::permissions},
        {TourStep::ready, TourStep::consent},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(rawValue(from));
        FlowFixture f;
        f.make();
        f.flow->startTour();
        // Relies on TourStep values being ordered as the tour runs. For ready the walk stops at
        // consent, and answering there takes the last step.
        walkTo(f, std::min(from, TourStep::consent));
        if (from == TourStep::ready) f.flow->answerConsent(false);
        const auto shown = steps(f).size();
        f.flow->tourBack();
        settle();
        EXPECT_EQ(f.flow->tour(), to);
        // A step is counted again when it is shown again. At welcome and permissions the tour
        // stays where it is, so nothing is added.
        EXPECT_EQ(steps(f).size(), shown + (from == to ? 0 : 1));
        // Going back has to move the sheet too: from targets to menuBar closes it, from strictness
        // to duration leaves it open.
        EXPECT_EQ(f.flow->phase() == Phase::sheet, onSheet(to));
    }
}

TEST(AppFlowTour, SkippingFromTheSheetClosesItAndOwesTheConsentCard) {
    FlowFixture f;
    f.make();
    f.flow->startTour();
    walkTo(f, TourStep::duration);
    f.flow->openSheet(SheetSource::menuBar);  // already open
    f.flow->endTour();
    EXPECT_EQ(f.flow->phase(), Phase::idle);
    const auto ended = f.usage->all<TelemetryEvent::TourEnded>();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].finished);
    EXPECT_EQ(ended[0].lastStep, TourStep::duration);
    EXPECT_TRUE(f.store->stored.tourSeen);
    // Skipping leaves the question unanswered but does not raise the card at once.
    EXPECT_FALSE(f.flow->consentCardOwed());

    // Opening the sheet afterwards owes the card; it is answered once.
    f.openSheet();
    EXPECT_TRUE(f.flow->consentCardShown());
    // The key is used up and the sheet stays open, so the question cannot be closed without an
    // answer.
    EXPECT_TRUE(f.flow->escape());  // held by the card
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    f.flow->answerConsent(false);
    EXPECT_FALSE(f.flow->consentCardOwed());
    f.flow->answerConsent(true);  // no card: nothing
    // One answer, marked as coming from the card. The later call finds no card and must not
    // overwrite the refusal.
    EXPECT_EQ(f.usage->answers, (std::vector<std::pair<bool, ConsentFrom>>{{false, ConsentFrom::updateCard}}));
}

TEST(AppFlowConsent, OfferedOnlyAfterTheTourAndOutsideSessions) {
    FlowFixture f;
    f.make();
    f.flow->startTourIfNeeded();
    f.flow->openWindow(WindowPage::today);  // during the tour
    EXPECT_FALSE(f.flow->consentCardOwed());
    f.flow->endTour();
    f.runSession();
    f.flow->openWindow(WindowPage::settings);  // during a session
    EXPECT_FALSE(f.flow->consentCardOwed());
    f.flow->menuEnd();
    f.flow->confirmEnd();
    settle();
    // The session is over although its summary still shows, and that is enough for the card to be
    // owed.
    f.flow->openWindow(WindowPage::today);
    EXPECT_TRUE(f.flow->consentCardOwed());
    // A card owed when a tour starts waits behind it.
    f.flow->dismissSummary();
    f.flow->startTour();
    EXPECT_FALSE(f.flow->consentCardShown());
    EXPECT_TRUE(f.flow->consentCardOwed());

    f.flow->setUsageCounts(true);
    f.flow->deleteUsageData();
    f.flow->viewedWhatIsSent();
    f.flow->recoveryRan(2, 1);
    // Counts how often the report reader is called, since its empty result leaves nothing else to
    // check.
    int reads = 0;
    f.flow->countCrashReports([&reads](Date) {
        ++reads;
        return std::vector<CrashReport>{};
    });
    EXPECT_EQ(f.usage->answers.back(), (std::pair<bool, ConsentFrom>{true, ConsentFrom::settings}));
    EXPECT_EQ(f.usage->deletions, 1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(f.usage->all<TelemetryEvent::RecoveryRan>(), (std::vector<TelemetryEvent::RecoveryRan>{{2, 1}}));
    EXPECT_EQ(f.usage->all<TelemetryEvent::PageViewed>().back().page, TelemetryPage::whatIsSent);
}

TEST(AppFlowTour, NeedsRestartCountedOnceAndResumedAcrossARelaunch) {
    FlowFixture f;
    f.permissions->installed = {chrome, safari};
    // One browser has refused access and the other has not been asked yet, so the same call takes
    // a different way for each.
    f.permissions->states[safari.bundleID] = BrowserAccess::denied;
    f.permissions->states[chrome.bundleID] = BrowserAccess::notDetermined;
    f.make();
    f.flow->startTour();
    walkTo(f, TourStep::permissions);
    ASSERT_EQ(f.flow->tourPermissions().browsers.size(), 2u);
    f.flow->tourAllowPreviews();
    EXPECT_EQ(f.flow->tourPermissions().screen, Screen::waiting);
    // The resume mark and the setting are saved while the answer is still open, because the system
    // may need the app restarted before the grant takes effect.
    EXPECT_TRUE(f.store->stored.tourResume);
    EXPECT_TRUE(f.store->stored.realPreviews);
    // Six seconds without a grant are taken to mean that a restart is needed. The next six add
    // nothing, so the result is counted once.
    f.advance(6);
    EXPECT_TRUE(f.flow->tourPermissions().screenNeedsRestart);
    f.advance(6);
    const auto results = f.usage->all<TelemetryEvent::PermissionResult>();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result, PermissionAnswer::needsRestart);
    EXPECT_EQ(results[0].secondsToAnswer, 6);

    // A denied browser opens its settings; a pending one is asked once.
    f.flow->tourAllow(safari);
    f.flow->tourAllow(chrome);
    f.flow->tourAllow(chrome);
    settle();
    EXPECT_EQ(f.permissions->settingsOpened, std::vector<std::string>{safari.bundleID});
    EXPECT_EQ(f.permissions->requested, std::vector<std::string>{chrome.bundleID});
    // An answer that leaves access undecided ends the asking but counts as no result; the one
    // event is still the restart notice.
    f.permissions->answers.open(BrowserAccess::notDetermined);
    EXPECT_FALSE(f.flow->tourPermissions().browsers[0].asking);
    EXPECT_EQ(f.usage->all<TelemetryEvent::PermissionResult>().size(), 1u);

    // Uninstalled browsers leave the card at the next poll.
    f.permissions->installed = {chrome};
    f.advance(1);
    EXPECT_EQ(f.flow->tourPermissions().browsers.size(), 1u);

    // The reopen: the next launch resumes on this step with a fresh clock.
    f.flow->tourRestartForPreviews();
    EXPECT_EQ(f.previews->calls.back(), "relaunch");
    // Plays the next launch: a second fixture that takes over nothing but the stored preferences.
    FlowFixture next;
    next.store->stored = f.store->stored;
    next.make();
    next.flow->startTourIfNeeded();
    EXPECT_EQ(next.flow->tour(), TourStep::permissions);
    // One event with zero seconds shows that the earlier steps were not replayed and the old run's
    // time was not carried over.
    EXPECT_EQ(steps(next), (std::vector<TelemetryEvent::TourStepShown>{{TourStep::permissions, 0}}));
    next.flow->tourNext();
    // Moving past the step clears the mark, so a later launch does not come back to it.
    EXPECT_FALSE(next.store->stored.tourResume);
}

TEST(AppFlowTour, GrantSeenByThePollBeatsTheRestartCheck) {
    FlowFixture f;
    f.make();
    f.flow->startTour();
    walkTo(f, TourStep::permissions);
    f.flow->tourAllowPreviews();
    f.advance(2.5);
    f.previews->allowed = true;
    // This passes the six-second mark where a restart would be announced. The tick at 3 seconds
    // has seen the grant first, so that check must stay silent.
    f.advance(4);
    const auto results = f.usage->all<TelemetryEvent::PermissionResult>();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result, PermissionAnswer::granted);
    EXPECT_EQ(results[0].secondsToAnswer, 3);
    EXPECT_EQ(f.flow->tourPermissions().screen, Screen::allowed);
    EXPECT_FALSE(f.flow->tourPermissions().screenNeedsRestart);
}

TEST(AppFlowTour, DemoBackdropPretendsThirtyOneMinutesLeft) {
    FlowFixture f;
    f.make();
    const BackdropProps props = f.flow->tourDemoBackdrop();
    EXPECT_EQ(props.kind, BackdropKind::timer);
    EXPECT_EQ(props.time, "31:28");
    // 1888 seconds are 31 minutes and 28 seconds, so the shown end time and the time left agree.
    EXPECT_EQ(props.until, wallText(f.scheduler->wallNow() + 1888));
    EXPECT_DOUBLE_EQ(props.fraction, 0.3);
    EXPECT_EQ(props.quote.text, "It is not that we have a short time to live, but that we waste a lot of it.");
}

TEST(AppFlowTour, StartFromSettingsOnlyOutsideASession) {
    FlowFixture f;
    f.runSession();
    f.flow->startTour();
    EXPECT_FALSE(f.flow->tour());
    f.flow->menuEnd();
    f.flow->confirmEnd();
    settle();
    ASSERT_EQ(f.flow->phase(), Phase::summary);
    // Starting from the summary puts it away and goes on in the idle phase.
    f.flow->startTour();
    EXPECT_EQ(f.flow->phase(), Phase::idle);
    EXPECT_EQ(f.flow->tour(), TourStep::welcome);
    // The phase is idle, but a tour counts as busy, so reservations and updates hold back.
    EXPECT_EQ(f.flow->reservationMoment(), ReservationMoment::busy());
    EXPECT_FALSE(f.flow->isQuiet());
}

}  // namespace
}  // namespace tarnhollow::testing::flow
