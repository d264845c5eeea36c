// The app flow as the reservation centre's host: its moment, a reserved
// session's start and giving way to a reservation.
#include <gtest/gtest.h>

#include "AppFlowFixture.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;

// Writing in Safari on two saved pages, with Chrome whole and Notes.
Reservation writing() {
    Reservation made;
    // The last field tells a browser from another app. It decides whether the plan gets a browser
    // target or an app target.
    made.app = ReservedApp{safari.bundleID, "Safari", true};
    made.pages = {SavedPage{"https://a.example/", Scope::page}, SavedPage{"https://b.example/", Scope::site}};
    // Chrome is a browser with no pages of its own here, so it is planned as a whole.
    made.additionalApps = {ReservedApp{chrome.bundleID, "Chrome", true},
                           ReservedApp{"com.example.Notes", "Notes", false}};
    // Mail is also in the stored preferences of the test that builds the plan, which makes it a
    // duplicate there.
    made.allowedApps = {AllowedApp{"com.example.Music", "Music"}, AllowedApp{"com.example.Mail", "Mail"}};
    made.difficulty = ExitMode::typing;
    return made;
}

TEST(AppFlowReservationHost, MomentByPhase) {
    FlowFixture f;
    f.make();
    EXPECT_EQ(f.flow->reservationMoment(), ReservationMoment::free());
    f.openSheet();
    EXPECT_EQ(f.flow->reservationMoment(), ReservationMoment::open());
    f.flow->closeSheet();

    f.runSession(30, ExitMode::typing);
    // The flag says whether the session can give way to a reservation. A typing session that has
    // just begun can't.
    EXPECT_EQ(f.flow->reservationMoment(), ReservationMoment::session(false));
    f.flow->session(SessionProblem::notAllowed(), std::string("Notes"));
    // The same session turns to true once a problem has been reported and the clock has moved on
    // by 60.
    f.advance(60);
    EXPECT_EQ(f.flow->reservationMoment(), ReservationMoment::session(true));

    FlowFixture easy;
    easy.runSession(30, ExitMode::easy);
    EXPECT_EQ(easy.flow->reservationMoment(), ReservationMoment::session(true));
    FlowFixture breaks;
    breaks.runSession(30, ExitMode::breaks);
    // The break is taken from the end card, so the card has to be brought up first.
    breaks.flow->menuEnd();
    breaks.flow->takeBreak();
    EXPECT_EQ(breaks.flow->reservationMoment(), ReservationMoment::session(false));
    // On a break the flag is false, and asking the session to end anyway leaves the phase as it
    // was.
    breaks.flow->endSessionForReservation();
    EXPECT_EQ(breaks.flow->phase(), Phase::onBreak);
}

TEST(AppFlowReservationHost, EveryOperationThatMovesTheAppEndsWithOneLook) {
    using Flow = FlowFixture;
    using Step = std::function<void(Flow&)>;
    const Step idle = [](Flow&) {};
    const Step sheetOpen = [](Flow& f) { f.openSheet(); };
    const Step inTour = [](Flow& f) { f.flow->startTour(); };
    // welcome, demo, menu bar, then targets with the sheet open under it
    const Step tourOnSheet = [](Flow& f) {
        f.flow->startTour();
        for (int i = 0; i < 3; ++i) f.flow->tourNext();
        // A failed assert here leaves only this lambda, not the test that called it.
        ASSERT_EQ(f.flow->phase(), Phase::sheet);
    };
    struct Case {
        const char* operation;
        Step before;
        Step run;
        // Read inside the callback, so it also proves that the look comes after the phase has
        // changed, not before.
        ReservationMoment moment;  // what the look sees
    };
    // Operations that close the sheet must look when the flow is already free, and those that
    // enter the tour or start a session when it is busy.
    const Case cases[] = {
        {"status item opens the sheet", idle, [](Flow& f) { f.flow->statusItemClicked(); }, ReservationMoment::open()},
        {"tour starts", idle, [](Flow& f) { f.flow->startTour(); }, ReservationMoment::busy()},
        {"tour next", inTour, [](Flow& f) { f.flow->tourNext(); }, ReservationMoment::busy()},
        {"tour back",
         [](Flow& f) {
             f.flow->startTour();
             f.flow->tourNext();
         },
         [](Flow& f) { f.flow->tourBack(); }, ReservationMoment::busy()},
        {"tour ends off the sheet", inTour, [](Flow& f) { f.flow->endTour(); }, ReservationMoment::free()},
        {"tour ends on the sheet", tourOnSheet, [](Flow& f) { f.flow->endTour(); }, ReservationMoment::free()},
        {"escape ends the tour", inTour, [](Flow& f) { f.flow->escape(); }, ReservationMoment::free()},
        {"plan your week", sheetOpen, [](Flow& f) { f.flow->planYourWeek(); }, ReservationMoment::free()},
        {"reserve an app", idle, [](Flow& f) { f.flow->reserveAnApp(); }, ReservationMoment::free()},
        {"show on schedule", sheetOpen, [](Flow& f) { f.flow->showOnSchedule(std::nullopt); },
         ReservationMoment::free()},
        {"escape closes the sheet", sheetOpen, [](Flow& f) { f.flow->escape(); }, ReservationMoment::free()},
        {"escape key on the surface", sheetOpen,
         [](Flow& f) { f.flow->handle(KeyPress::escape, false, KeyWindow::surface); }, ReservationMoment::free()},
        {"start", sheetOpen,
         [](Flow& f) {
             // The pick is part of the measured run, so it must cause no look of its own.
             f.flow->sheet().togglePick(FlowFixture::notes);
             f.flow->start();
         },
         ReservationMoment::busy()},
        {"window from the sheet", sheetOpen, [](Flow& f) { f.flow->openWindowFromSheet(); },
         ReservationMoment::free()},
        {"click outside", sheetOpen, [](Flow& f) { f.flow->clickedOutside(); }, ReservationMoment::free()},
        {"click in the main window", sheetOpen, [](Flow& f) { f.flow->clickedInMainWindow(); },
         ReservationMoment::free()},
        {"update installs or relaunches", sheetOpen, [](Flow& f) { f.flow->clearForUpdate(); },
         ReservationMoment::free()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        FlowFixture f;
        f.make();
        c.before(f);
        // Finishes the work of the preparing step before the callback is set, so that its looks
        // are not counted.
        settle();
        std::vector<ReservationMoment> looks;
        f.reservations->onEvaluate = [&] { looks.push_back(f.flow->reservationMoment()); };
        c.run(f);
        // There is no settle() before this check, so the look must have happened by the time the
        // operation returns. A second look fails the row even if it sees the same moment.
        EXPECT_EQ(looks, std::vector<ReservationMoment>{c.moment});
        // The callback refers to looks, which is destroyed before the fixture. Clearing it keeps a
        // late evaluation from writing to a vector that is gone.
        f.reservations->onEvaluate = nullptr;
    }
}

TEST(AppFlowReservationHost, BeginBuildsThePlanFromTheReservation) {
    FlowFixture f;
    f.store->stored.allowed = {AllowedApp{"com.example.Mail", "Mail"}};
    f.make();
    f.openSheet();
    f.flow->beginReservation(writing(), 40);
    // The phase changes at once, while the plan reaches the launcher only by the time settle() is
    // done.
    EXPECT_EQ(f.flow->phase(), Phase::starting);
    for (const auto& call : f.reservations->calls) EXPECT_FALSE(call.starts_with("did not start")) << call;
    settle();
    ASSERT_EQ(f.launcher->plans.size(), 1u);
    const SessionPlan& plan = f.launcher->plans[0];
    // The reserved app comes first, then the additional ones in their order. Safari has saved
    // pages, Chrome has none and Notes is no browser, which gives the three kinds of target.
    EXPECT_EQ(plan.targets,
              (std::vector<PlanTarget>{
                  PlanTarget::browserPages(BrowserRef{safari.bundleID, "Safari", "Safari"}, writing().pages),
                  PlanTarget::browserWhole(BrowserRef{chrome.bundleID, "Chrome", "Chrome"}),
                  PlanTarget::app(AppItem{"com.example.Notes", "Notes", 0, std::nullopt, 0})}));
    EXPECT_EQ(plan.minutes, 40);
    EXPECT_EQ(plan.exitMode, ExitMode::typing);
    // Stored Mail joined with the reservation's Music and Mail gives two entries, as Mail counts
    // once.
    EXPECT_EQ(plan.allowed, (std::vector<std::string>{"com.example.Mail", "com.example.Music"}));
}

TEST(AppFlowReservationHost, BeginFromTheSummaryOrDuringASession) {
    FlowFixture f;
    auto session = f.runSession(20);
    f.flow->beginReservation(writing(), 40);
    // A running session is not replaced: the refusal is reported with its reason, and the phase
    // stays as it was.
    EXPECT_EQ(f.reservations->calls.back(), "did not start: Tarnhollow was busy starting or ending a session.");
    EXPECT_EQ(f.flow->phase(), Phase::session);

    f.flow->endSessionForReservation();
    settle();
    EXPECT_EQ(session->calls, std::vector<std::string>{"end: ended early"});
    ASSERT_EQ(f.flow->phase(), Phase::summary);
    f.reservations->starting = true;
    f.flow->beginReservation(writing(), 40);
    // The summary gives way at once, before the launch has made progress.
    EXPECT_FALSE(f.flow->summary());
    settle();
    // One plan from runSession() and one from the reservation; the refused attempt added none.
    EXPECT_EQ(f.launcher->plans.size(), 2u);
    f.answerLaunch();
    EXPECT_EQ(f.flow->phase(), Phase::session);
    EXPECT_EQ(f.reservations->calls.back(), "started");
}

}  // namespace
}  // namespace tarnhollow::testing::flow
