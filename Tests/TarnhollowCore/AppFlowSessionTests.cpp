// A running session through the app flow on the manual clock: the clock and
// its end, problems and the safety exit, the exit chord, breaks and the exit
// confirmation by difficulty, the summary and quitting.
#include <gtest/gtest.h>

#include "AppFlowFixture.h"
#include "TarnhollowCore/Domain/Copy/CopySession.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;

TEST(AppFlowSession, RunsOutAfterTwentyFiveMinutesWithASummary) {
    FlowFixture f;
    f.make();
    // The schedule window is open before the session starts, so that its editor is there to
    // receive the refresh calls counted at the end.
    f.flow->openWindow(WindowPage::schedule);
    auto session = f.runSession(25);
    f.advance(12 * 60);
    // Twelve of 25 minutes have passed, so 13:00 is left. The icon's fraction counts the time
    // done, 12/25 or 0.48, and not the time remaining.
    EXPECT_EQ(f.flow->screen().props().time, "13:00");
    EXPECT_EQ(f.flow->statusIcon(), StatusIcon::session(12.0 / 25, "13:00", false));
    // The remaining 13 minutes bring the clock to exactly 25, and the session ends by itself,
    // without a confirmation.
    f.advance(13 * 60);
    EXPECT_EQ(f.flow->phase(), Phase::summary);
    EXPECT_EQ(session->calls, std::vector<std::string>{"end: time is up"});
    EXPECT_EQ(*f.flow->summary(),
              (SessionSummary{false, 25, 25, f.launcher->plans[0].summaryTarget(), "Notes", session->stats}));
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionEnded>(),
              (std::vector<TelemetryEvent::SessionEnded>{
                  {SessionEnd{SessionOutcome::timeUp, 25, 25, ExitMode::easy, 3, 2, 4}}}));
    EXPECT_FALSE(f.flow->active());
    EXPECT_FALSE(f.flow->screen().active());
    EXPECT_TRUE(f.flow->hasFinishedASession());
    // Shown, then the session's begin and end.
    EXPECT_EQ(f.scheduleCalls, (std::vector<std::string>{"refresh", "refresh", "refresh"}));
    EXPECT_EQ(f.reservations->calls.back(), "evaluate");

    // A second session's end saves nothing more.
    f.flow->dismissSummary();
    EXPECT_EQ(f.flow->phase(), Phase::idle);
    EXPECT_FALSE(f.flow->summary());
    f.runSession(20);
    // The count is taken once the second session is running, so saves made by its start do not
    // matter and only the end is measured.
    const auto saves = f.store->saves.size();
    f.advance(20 * 60);
    EXPECT_EQ(f.flow->phase(), Phase::summary);
    EXPECT_EQ(f.store->saves.size(), saves);
}

// The ticker runs four times a second; the end time is formatted again only
// when the wall clock moves under the session, and then at once.
TEST(AppFlowSession, TheEndTimeIsFormattedAgainOnlyWhenTheWallClockMoves) {
    FlowFixture f;
    // The offset is added to the wall clock alone. The scheduler's other clock, which the session
    // counts by, keeps running evenly when the wall clock jumps.
    double jump = 0;
    int formats = 0;
    // The scheduler and the formatter are replaced before the flow exists, because runSession
    // builds it from whatever the fixture holds at that point.
    f.scheduler = std::make_shared<MainScheduler>([&f] { return f.clock.now(); },
                                                  [&f, &jump] { return Date{f.clock.nowSeconds() + jump}; });
    f.wall = WallClock(platform::foundation::Calendar::gregorian("en_US", "UTC"), [&formats](Date date) {
        ++formats;
        return wallText(date);
    });
    f.runSession(25);
    // The props are held by reference, so later reads see the current values. The end time is
    // copied on the next line to have something to compare with.
    const auto& props = f.flow->screen().props();
    const std::string ends = props.until;
    // Two seconds let the formatting done by the start settle. The next ten seconds are about
    // forty ticks, and none of them may format the end time again.
    f.advance(2);
    const int settled = formats;
    f.advance(10);
    EXPECT_EQ(formats, settled);
    EXPECT_EQ(props.until, ends);
    EXPECT_EQ(props.time, "24:48");

    // The wall clock jumps an hour ahead, and a quarter of a second is one tick. That single tick
    // must notice the jump, and format the new end time exactly once.
    jump = 3600;
    f.advance(0.25);
    EXPECT_EQ(props.until, wallText(f.scheduler->wallNow() + props.remaining));
    EXPECT_NE(props.until, ends);
    EXPECT_EQ(formats, settled + 1);
}

TEST(AppFlowSession, EndingEarlyRoundsRunningMinutesAndEndsOnce) {
    // Minutes done are rounded to the nearest whole one: 12:29 counts as 12 and 12:30 as 13.
    for (const auto& [seconds, minutes] : {std::pair{12 * 60 + 29, 12}, std::pair{12 * 60 + 30, 13}}) {
        FlowFixture f;
        auto session = f.runSession(45);
        f.advance(seconds);
        f.flow->menuEnd();
        f.flow->confirmEnd();
        // The engine has not answered yet, so the phase is still ending. A second confirmation in
        // this gap must not send the engine another end.
        EXPECT_EQ(f.flow->phase(), Phase::ending);
        f.flow->confirmEnd();
        settle();
        EXPECT_EQ(session->calls, std::vector<std::string>{"end: ended early"});
        EXPECT_EQ(f.flow->summary()->minutesDone, minutes);
        EXPECT_TRUE(f.flow->summary()->early);
    }
}

TEST(AppFlowSession, SummaryNamesYourAppsForTwoApps) {
    FlowFixture f;
    // The second app is added before the flow is made, so that the sheet lists it and the row can
    // be picked by its id.
    f.catalog->catalog.apps.push_back(AppItem{"com.example.Mail", "Mail", 1, std::nullopt, 301});
    f.make();
    f.openSheet();
    f.startWith({FlowFixture::notes, "a:com.example.Mail"});
    f.answerLaunch();
    f.flow->menuEnd();
    f.flow->confirmEnd();
    settle();
    // One app is named in the summary, as Notes is in the run-out test. With two there is no
    // single name to give.
    EXPECT_EQ(f.flow->summary()->appName, "your apps");
}

// ---- Problems ------------------------------------------------------------------

TEST(AppFlowProblems, RepeatedReportsCountOnceAndTheWaitOnlyGrows) {
    FlowFixture f;
    f.runSession(60, ExitMode::impossible);
    const Date t = f.scheduler->now();
    // Twenty equal reports stand for an engine that repeats itself. They count as one problem, and
    // its start stays at the first report.
    for (int i = 0; i < 20; ++i) f.flow->session(SessionProblem::notResponding(), std::string("Notes"));
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionProblemSeen>().size(), 1u);
    EXPECT_EQ(f.flow->screen().message(), Copy::message(SessionProblem::notResponding(), "Notes", false));
    EXPECT_TRUE(f.flow->screen().targetHidden());
    EXPECT_EQ(f.flow->statusIcon(), StatusIcon::attention("60:00", false));

    f.advance(30);
    // A different problem takes over the message but keeps the start of the trouble, so a change
    // of problem cannot set the user's wait back to zero.
    f.flow->session(SessionProblem::reopening(), std::string("Notes"));
    EXPECT_EQ(f.flow->active()->problemSince, t);
    EXPECT_EQ(f.flow->active()->safetyExitAfter, 180);
    // The wait runs from the first report: 30 plus 149 seconds is 179, one short of 180. The next
    // second opens the safety exit.
    f.advance(149);
    EXPECT_FALSE(f.flow->safetyExitOpen());
    f.advance(1);
    EXPECT_TRUE(f.flow->safetyExitOpen());
    EXPECT_EQ(f.flow->screen().message(), Copy::message(SessionProblem::reopening(), "Notes", true));
    EXPECT_EQ(f.flow->statusIcon().text(), "57:00");
    // With the safety exit open, the icon goes back from attention to the ordinary session form.
    // The time reads 57:00, since three of 60 minutes have passed.
    EXPECT_TRUE(std::holds_alternative<StatusIcon::Session>(f.flow->statusIcon().value()));

    // The same problem for another app: a new message, no new count.
    f.flow->session(SessionProblem::reopening(), std::string("Mail"));
    // The two counts are the first problem and the reopening one. The app's name is not part of
    // what makes a problem new.
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionProblemSeen>().size(), 2u);
    EXPECT_EQ(f.flow->screen().message(), Copy::message(SessionProblem::reopening(), "Mail", true));

    // An empty report means that the trouble is over. It clears the start and the wait together,
    // so the next problem begins its wait from now.
    f.flow->session(std::nullopt, std::nullopt);
    EXPECT_EQ(f.flow->active()->safetyExitAfter, 0);
    EXPECT_FALSE(f.flow->active()->problemSince);
    EXPECT_EQ(f.flow->screen().message(), std::nullopt);
    // No app is named in this report, so the message falls back to the session's own app, Notes.
    f.flow->session(SessionProblem::keepsClosing());
    EXPECT_EQ(f.flow->active()->problemSince, f.scheduler->now());
    EXPECT_EQ(f.flow->screen().message(), Copy::message(SessionProblem::keepsClosing(), "Notes", false));
}

TEST(AppFlowProblems, CountNamesTheBrowserOfTheTargetTheAppPointsAt) {
    FlowFixture f;
    f.make();
    f.openSheet();
    // The app is picked before the window, so the order of picking is not what puts Safari first
    // in the plan.
    f.startWith({FlowFixture::notes, FlowFixture::safariWindow9});
    f.answerLaunch();
    // The plan lists the Safari window first; an unknown app falls back to it.
    f.flow->session(SessionProblem::notAllowed(), std::string("Notes"));
    f.flow->session(SessionProblem::keepsClosing(), std::string("Nowhere"));
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionProblemSeen>(),
              (std::vector<TelemetryEvent::SessionProblemSeen>{{ProblemKind::notAllowed, std::nullopt},
                                                               {ProblemKind::keepsClosing, TelemetryBrowser::safari}}));
}

TEST(AppFlowProblems, SafetyExitEndsAnImpossibleSessionOnlyAfterTheWait) {
    FlowFixture f;
    auto session = f.runSession(60, ExitMode::impossible);
    f.flow->session(SessionProblem::notAllowed(), std::string("Notes"));
    // The card opens even in an impossible session. Confirming on it is what gets refused, until
    // this problem has lasted 60 seconds.
    f.flow->menuEnd();
    f.advance(59);
    f.flow->confirmEnd();
    EXPECT_EQ(f.flow->phase(), Phase::session);
    // The refused confirmation leaves the card up, so the same card can be confirmed one second
    // later.
    EXPECT_TRUE(f.flow->confirming());
    f.advance(1);
    f.flow->confirmEnd();
    settle();
    EXPECT_EQ(f.flow->phase(), Phase::summary);
    EXPECT_EQ(session->calls, std::vector<std::string>{"end: ended early"});
}

// ---- The exit chord ----------------------------------------------------------------

TEST(AppFlowExitChord, ArmConfirmSummonAndTheArmedMessage) {
    FlowFixture f;
    f.runSession(60, ExitMode::impossible);
    f.flow->session(SessionProblem::keepsClosing(), std::string("Notes"));
    f.flow->statusItemClicked();
    ASSERT_TRUE(f.flow->menuOpen());

    f.flow->sessionExitHotKeyPressed();
    EXPECT_EQ(f.flow->screen().message(), "This session can’t be ended early.");
    // Three seconds after the press the armed message is gone and the problem's message is back.
    // The arming has lapsed too, which is why the next press is logged as armed again.
    f.advance(3);
    EXPECT_EQ(f.flow->screen().message(), Copy::message(SessionProblem::keepsClosing(), "Notes", false));

    f.flow->sessionExitHotKeyPressed();
    f.advance(1);
    // This press comes one second after arming, while the chord is still armed, so it opens the
    // card. The open menu closes to make room for it.
    f.flow->sessionExitHotKeyPressed();
    EXPECT_TRUE(f.flow->confirming());
    EXPECT_FALSE(f.flow->menuOpen());
    EXPECT_EQ(f.flow->confirmSummons(), 1);
    // With the card already open, a further press neither arms nor ends anything. It raises the
    // summon count, from 1 to 2.
    f.flow->sessionExitHotKeyPressed();
    EXPECT_EQ(f.flow->confirmSummons(), 2);
    EXPECT_EQ(f.logLines, (std::vector<std::string>{"exit hot key: armed", "exit hot key: armed",
                                                    "exit hot key: confirm", "exit hot key: summon"}));
}

TEST(AppFlowExitChord, PressesOutsideASessionAreOnlyLogged) {
    FlowFixture f;
    f.runSession(30, ExitMode::breaks);
    f.flow->menuEnd();
    f.flow->takeBreak();
    // During a break the phase is not session, so the chord must not arm. Otherwise a press made
    // now could count towards an exit after the break.
    f.flow->sessionExitHotKeyPressed();
    EXPECT_EQ(f.logLines, std::vector<std::string>{"exit hot key pressed outside a session (onBreak)"});
    EXPECT_FALSE(f.flow->active()->exit.armedUntil());
}

// ---- Exit confirmation by difficulty ---------------------------------------------

TEST(AppFlowExitFlow, ConfirmEndByDifficulty) {
    const std::string passage(ExitRules::passage);
    struct Case {
        ExitMode mode;
        std::string typed;
        bool ends;
    };
    // The typing mode is tried one character short and then complete, so a nearly finished passage
    // is shown to be refused. Breaks and impossible keep the card open whatever is typed.
    const Case cases[] = {
        {ExitMode::easy, "", true},        {ExitMode::typing, passage.substr(0, passage.size() - 1), false},
        {ExitMode::typing, passage, true}, {ExitMode::breaks, "", false},
        {ExitMode::impossible, "", false},
    };
    for (const auto& c : cases) {
        FlowFixture f;
        f.runSession(30, c.mode);
        f.flow->menuEnd();
        // The text grows by two characters a call, as 2, 4, 6 and so on, because a whole passage
        // arriving at once is refused as pasted. An empty text skips the loop.
        for (std::size_t length = 2; length <= c.typed.size(); length += 2) f.flow->typed(c.typed.substr(0, length));
        // Steps of two miss the last character of an odd length. The two typing cases differ by
        // one character, so one of them needs this extra call.
        if (c.typed.size() % 2 == 1) f.flow->typed(c.typed);
        f.flow->confirmEnd();
        settle();
        EXPECT_EQ(f.flow->phase(), c.ends ? Phase::summary : Phase::session) << static_cast<int>(c.mode);
        EXPECT_EQ(f.flow->confirming(), !c.ends);
    }
}

TEST(AppFlowExitFlow, PastedPassageIsRefused) {
    FlowFixture f;
    f.runSession(30, ExitMode::typing);
    f.flow->menuEnd();
    // The passage itself is correct here; only its arrival in one piece is wrong. The typing error
    // is set and the confirmation that follows does not end the session.
    f.flow->typed(std::string(ExitRules::passage));
    EXPECT_TRUE(f.flow->active()->exit.typeError());
    f.flow->confirmEnd();
    EXPECT_EQ(f.flow->phase(), Phase::session);
}

TEST(AppFlowExitFlow, EscapeClosesTheMenuThenTheCard) {
    FlowFixture f;
    f.runSession();
    f.flow->menuEnd();
    f.flow->statusItemClicked();
    ASSERT_TRUE(f.flow->menuOpen() && f.flow->confirming());
    // Escape closes one layer a press, the menu before the card under it. The result says whether
    // there was something to close, so the third press returns false.
    EXPECT_TRUE(f.flow->escape());
    EXPECT_TRUE(f.flow->confirming());
    EXPECT_TRUE(f.flow->escape());
    EXPECT_FALSE(f.flow->confirming());
    EXPECT_FALSE(f.flow->escape());
}

// ---- Breaks ---------------------------------------------------------------------

TEST(AppFlowBreaks, TwoBreaksPauseTheClockAndReachTheEngineInOrder) {
    FlowFixture f;
    auto session = f.runSession(30, ExitMode::breaks);
    f.advance(10 * 60);
    f.flow->takeBreak();  // the card is closed: declined
    EXPECT_EQ(f.flow->phase(), Phase::session);

    f.flow->menuEnd();
    f.flow->takeBreak();
    EXPECT_EQ(f.flow->phase(), Phase::onBreak);
    EXPECT_FALSE(f.flow->screen().active());
    // The deadline covers the 20 minutes left, the five-minute break just begun and the one still
    // unused: 1200 + 300 + 300 = 1800 seconds.
    EXPECT_EQ(session->deadlines.back(), 20 * 60 + 300 + 300);
    f.advance(100);
    // A hundred seconds into a break of 300, 200 are left, shown as 3:20.
    EXPECT_EQ(f.flow->statusIcon(), StatusIcon::onBreak("Break 3:20"));
    f.advance(49);
    f.flow->endBreak();  // 2 minutes 29 seconds into the break
    EXPECT_EQ(f.flow->phase(), Phase::session);
    // The session clock stood still during the break, so the full 20 minutes remain.
    EXPECT_EQ(f.flow->active()->clock.remaining(f.flow->now()), 20 * 60);
    // Ending a break early gives nothing back. The deadline keeps room for the one unused break:
    // 1200 + 300 seconds.
    EXPECT_EQ(session->deadlines.back(), 20 * 60 + 300);

    f.flow->menuEnd();
    f.flow->takeBreak();
    f.advance(299.9);
    EXPECT_EQ(f.flow->phase(), Phase::onBreak);
    // The last tenth of a second completes the 300, and the break ends without a call to endBreak.
    f.advance(0.1);
    EXPECT_EQ(f.flow->phase(), Phase::session);
    f.flow->menuEnd();
    f.flow->takeBreak();  // none left
    EXPECT_EQ(f.flow->phase(), Phase::session);

    // Each entry holds whether the break began, its number and its minutes. A beginning gives the
    // planned 5; an end gives the time taken, so 149 seconds round to 2 and a full break gives 5.
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionBreak>(),
              (std::vector<TelemetryEvent::SessionBreak>{{true, 1, 5}, {false, 1, 2}, {true, 2, 5}, {false, 2, 5}}));
    EXPECT_EQ(session->calls, (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
}

TEST(AppFlowBreaks, BackToFocusAtTwoAndAHalfMinutesCountsThree) {
    FlowFixture f;
    auto session = f.runSession(30, ExitMode::breaks);
    f.flow->menuEnd();
    f.flow->takeBreak();
    f.flow->endBreak();  // same turn: the engine still hears pause, then resume
    settle();
    // The calls wait for the loop, so both are pending at once here. Their order must hold, or the
    // engine would be left paused while the session runs.
    EXPECT_EQ(session->calls, (std::vector<std::string>{"pause", "resume"}));
    f.flow->menuEnd();
    f.flow->takeBreak();
    // The break ended at once has still used up the first, so this one is number 2. Its 150
    // seconds are exactly two and a half minutes and round up to 3, where 149 gave 2.
    f.advance(150);
    f.flow->endBreak();
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionBreak>().back(), (TelemetryEvent::SessionBreak{false, 2, 3}));
}

// ---- Quitting ------------------------------------------------------------------

TEST(AppFlowShutdown, QuitDuringASessionEndsItWithoutASummary) {
    FlowFixture f;
    f.make();
    f.flow->openWindow(WindowPage::schedule);
    auto session = f.runSession(30);
    f.advance(10 * 60);
    // The call blocks until shutdown has finished, so the checks below need no settling of the
    // loop.
    dispatch::blockOn(f.flow->shutdown());
    EXPECT_EQ(session->calls, std::vector<std::string>{"end: Tarnhollow quit"});
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionEnded>(),
              (std::vector<TelemetryEvent::SessionEnded>{
                  {SessionEnd{SessionOutcome::quit, 10, 30, ExitMode::easy, 3, 2, 4}}}));
    EXPECT_FALSE(f.flow->summary());
    // The flush comes last, after the refreshes that the session caused, and it goes to the
    // schedule window opened at the beginning.
    EXPECT_EQ(f.scheduleCalls.back(), "flush");
}

TEST(AppFlowShutdown, QuitWaitsForAPendingEnd) {
    FlowFixture f;
    auto session = f.runSession(30);
    // The fake session now holds back its answer to the end call, which keeps the flow in ending
    // while the quit arrives.
    session->holdEnd = true;
    f.flow->menuEnd();
    f.flow->confirmEnd();
    settle();
    bool done = false;
    // The flow and the flag are passed as arguments, not captured. The lambda object is gone after
    // this statement, while the coroutine keeps its parameters until it finishes.
    [](AppFlow& flow, bool& done) -> Task<void> {
        co_await flow.shutdown();
        done = true;
    }(*f.flow, done)
                                         .detach();
    settle();
    EXPECT_FALSE(done);
    // Opening the answer lets the pending end finish, and the waiting shutdown completes with it.
    session->ending.open(SessionStatsSummary{});
    EXPECT_TRUE(done);
    // Shutdown joins the end already under way and does not send another. The outcome therefore
    // stays ended early and does not become a quit.
    EXPECT_EQ(session->calls, std::vector<std::string>{"end: ended early"});
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionEnded>().size(), 1u);
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionEnded>()[0].end.outcome, SessionOutcome::endedEarly);
}

TEST(AppFlowShutdown, QuitWhileStartingCancelsTheSessionTheLauncherReturns) {
    FlowFixture f;
    f.make();
    f.openSheet();
    f.startWith({FlowFixture::notes});
    bool done = false;
    [](AppFlow& flow, bool& done) -> Task<void> {
        co_await flow.shutdown();
        done = true;
    }(*f.flow, done)
                                         .detach();
    // Quitting moves the phase on at once, although the launcher has not answered. Shutdown has to
    // wait for that answer, because a session may still come back that must be ended.
    EXPECT_EQ(f.flow->phase(), Phase::ending);
    auto session = f.answerLaunch();
    EXPECT_TRUE(done);
    EXPECT_EQ(session->calls, std::vector<std::string>{"end: cancelled"});
    // The session never began, so no minutes are done of the 45 planned, and the three figures at
    // the end are zero.
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionEnded>(),
              (std::vector<TelemetryEvent::SessionEnded>{
                  {SessionEnd{SessionOutcome::cancelled, 0, 45, ExitMode::easy, 0, 0, 0}}}));
    // After the quit neither of these ways to start again may work; the phase stays at ending.
    f.flow->startFocusNow();
    f.flow->openSheet(SheetSource::menuBar);
    EXPECT_EQ(f.flow->phase(), Phase::ending);
}

// ---- Menu-bar icon --------------------------------------------------------------

TEST(AppFlowStatusItem, IconOutsideASession) {
    FlowFixture f;
    f.make();
    EXPECT_EQ(f.flow->statusIcon(), StatusIcon::idle(false));
    // A reservation's badge takes the place of the idle icon. The flag beside it follows the
    // sheet, true while it is open, and works the same with or without a badge.
    f.reservations->badgeText = "Writing in 5 min";
    EXPECT_EQ(f.flow->statusIcon(), StatusIcon::reserved("Writing in 5 min", false));
    f.openSheet();
    EXPECT_EQ(f.flow->statusIcon(), StatusIcon::reserved("Writing in 5 min", true));
    f.reservations->badgeText.reset();
    EXPECT_EQ(f.flow->statusIcon(), StatusIcon::idle(true));
}

TEST(AppFlowStatusItem, ClickByPhase) {
    FlowFixture f;
    f.make();
    // The updates port now reports that it had a card to close. That uses up the click, so the
    // sheet does not open until the next one.
    f.updates->cardAnswer = true;
    f.flow->statusItemClicked();  // a what's-new card closes instead
    EXPECT_EQ(f.flow->phase(), Phase::idle);
    f.updates->cardAnswer = false;
    f.flow->statusItemClicked();
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    f.flow->sheet().clearPicks();
    f.flow->statusItemClicked();
    EXPECT_EQ(f.flow->phase(), Phase::idle);

    auto session = f.runSession();
    f.flow->statusItemClicked();
    EXPECT_TRUE(f.flow->menuOpen());
    EXPECT_EQ(f.flow->statusIcon(), StatusIcon::session(0, "25:00", true));
    f.flow->statusItemClicked();
    EXPECT_FALSE(f.flow->menuOpen());
    f.flow->menuEnd();
    f.flow->confirmEnd();
    // The loop has not run since the confirmation, so the end is still pending when this click
    // arrives.
    f.flow->statusItemClicked();  // ending: nothing
    EXPECT_EQ(f.flow->phase(), Phase::ending);
    settle();
    // From the summary a click goes straight to a new sheet and drops the summary, with no
    // separate dismissal needed.
    f.flow->statusItemClicked();
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    EXPECT_FALSE(f.flow->summary());
    EXPECT_EQ(f.updates->calls.back(), "clear check");
}

TEST(AppFlowStatusItem, MenuCommandsOpenSettingsOverTheSheet) {
    FlowFixture f;
    f.runSession();
    EXPECT_FALSE(f.flow->canOpenFromMenu());
    // The command reports the refusal through its result, and the page stays on main, so settings
    // do not turn up later when the session is over.
    EXPECT_FALSE(f.flow->openSettingsFromMenu());
    EXPECT_EQ(f.flow->page(), AppFlow::Page::main);
    f.flow->menuEnd();
    f.flow->confirmEnd();
    settle();

    // Without an update service the menu's check does nothing, and the summary stays in place.
    f.updates->service = false;
    f.flow->checkForUpdatesFromMenu();
    EXPECT_EQ(f.flow->phase(), Phase::summary);
    // Settings are a page of the sheet, so opening them from the summary opens the sheet as well.
    // That opening is counted too, with the hot key as its source.
    EXPECT_TRUE(f.flow->openSettingsFromMenu());
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    EXPECT_EQ(f.flow->page(), AppFlow::Page::settings);
    settle();
    EXPECT_EQ(f.usage->all<TelemetryEvent::SheetOpened>().back().source, SheetSource::hotKey);

    f.updates->service = true;
    f.flow->checkForUpdatesFromMenu();
    EXPECT_TRUE(f.flow->settingsRevealsUpdates());
    EXPECT_EQ(f.updates->calls.back(), "check now");
    // Escape on the settings page is handled by going back to the main page.
    EXPECT_TRUE(f.flow->escape());
    EXPECT_EQ(f.flow->page(), AppFlow::Page::main);
}

}  // namespace
}  // namespace tarnhollow::testing::flow
