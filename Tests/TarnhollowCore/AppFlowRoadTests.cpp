// The app flow from construction to a running session: the saved record,
// the start action, the permission and preflight steps, the launch and the
// moment a session begins.
#include <gtest/gtest.h>

#include "AppFlowFixture.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;
using Step = AppFlow::Permission::Step;
using Origin = AppFlow::Permission::Origin;

// ---- Construction ---------------------------------------------------------------

// Without ports of its own the flow runs the real update and usage-count
// centres; with every optional service absent they have nothing to reach.
TEST(AppFlowConstruction, FirstStartSavesOnceAndASecondSavesNothing) {
    FlowFixture f;
    f.store->stored.quoteIndex = 2;
    auto flow = AppFlow::create(f.services(), nullptr);
    // One save is expected, and it carries the first-launch moment. The stored quote index of 2 is
    // set beforehand so that the equality check below covers a record that already held something.
    ASSERT_EQ(f.store->saves.size(), 1u);
    EXPECT_TRUE(f.store->saves[0].telemetry.firstLaunch.has_value());
    EXPECT_EQ(flow->preferences(), f.store->stored);
    ASSERT_TRUE(flow->updates() && flow->telemetry());
    EXPECT_FALSE(flow->updates()->available());

    // A second flow starts from what the first one saved. The first-launch moment is already in
    // the record, so construction has nothing to add and must not write.
    FlowFixture again;
    again.store->stored = f.store->stored;
    auto second = AppFlow::create(again.services(), nullptr);
    EXPECT_TRUE(again.store->saves.empty());
    EXPECT_EQ(second->preferences(), again.store->stored);
    EXPECT_EQ(second->updateMoment(), UpdateMoment::quiet);
    second->openSheet(SheetSource::menuBar);
    settle();
    EXPECT_EQ(second->sheet().rows().size(), 4u);
    // An open sheet makes the update moment busy, where it was quiet just before. The click on the
    // status item then closes the sheet again and brings the flow back to idle.
    EXPECT_EQ(second->updateMoment(), UpdateMoment::busy);
    second->statusItemClicked();
    EXPECT_EQ(second->phase(), AppFlow::Phase::idle);
}

TEST(AppFlowConstruction, PermissionCardTexts) {
    struct Case {
        Step step;
        Origin origin;
        std::string status;
        std::string primary;
    };
    // Granted is the step listed for both origins, because its button says what comes next: a
    // start goes on to the session, while the panel goes back to choosing a tab.
    const Case cases[] = {
        {Step::explain, Origin::start, "Not set up yet", "Continue"},
        {Step::waiting, Origin::panel, "Waiting for macOS…", "Continue"},
        {Step::denied, Origin::start, "Not allowed", "Check again"},
        {Step::granted, Origin::start, "Allowed ✓", "Start session"},
        {Step::granted, Origin::panel, "Allowed ✓", "Choose a tab"},
    };
    for (const auto& c : cases) {
        const AppFlow::Permission card{chrome, c.step, c.origin, false};
        EXPECT_EQ(card.status(), c.status);
        EXPECT_EQ(card.primaryLabel(), c.primary);
    }
}

// ---- The start action --------------------------------------------------------------

TEST(AppFlowStart, NothingPickedCountsTheBlockAndStaysOnTheSheet) {
    FlowFixture f;
    f.make();
    f.openSheet();
    f.flow->start();
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    // The refused start leaves the phase alone, so the counted event is the evidence that the
    // press was handled and not lost.
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionStartBlocked>(),
              std::vector<TelemetryEvent::SessionStartBlocked>{{StartBlock::nothingPicked}});
}

TEST(AppFlowStart, ScheduledTabPlansTheWeekInstead) {
    FlowFixture f;
    f.make();
    f.openSheet();
    // A row is picked first, so an empty selection cannot be the reason that no session starts;
    // the scheduled tab alone sends the start to the schedule page.
    f.flow->sheet().togglePick(FlowFixture::notes);
    f.flow->setSheetTab(StartSheetModel::Tab::scheduled);
    f.flow->start();
    EXPECT_EQ(f.flow->phase(), Phase::idle);
    EXPECT_EQ(f.flow->window().page(), WindowPage::schedule);
    EXPECT_TRUE(f.flow->window().isOpen());
    EXPECT_TRUE(f.launcher->plans.empty());
}

TEST(AppFlowStart, RemembersTheLengthBeforeAnyStep) {
    FlowFixture f;
    f.make();
    f.openSheet();
    f.flow->sheet().setDurationIndex(2);
    f.flow->sheet().togglePick(FlowFixture::notes);
    f.flow->start();
    // The length is saved inside start itself, before the loop gets a turn. It is also the first
    // save of this fixture, so neither construction nor opening the sheet wrote anything.
    ASSERT_EQ(f.store->saves.size(), 1u);
    EXPECT_EQ(f.store->saves[0].durationIndex, 2);
    ASSERT_EQ(f.launcher->plans.size(), 0u);  // the launch runs on the next turn
    settle();
    ASSERT_EQ(f.launcher->plans.size(), 1u);
    // Index 2 in the list of lengths reaches the launcher as 90 minutes.
    EXPECT_EQ(f.launcher->plans[0].minutes, 90);
}

TEST(AppFlowStart, TwoBrowsersWithoutPermissionAreAskedInPlanOrder) {
    FlowFixture f;
    f.permissions->states = {{chrome.bundleID, BrowserAccess::notDetermined},
                             {safari.bundleID, BrowserAccess::notDetermined}};
    f.make();
    f.openSheet();
    f.startWith({FlowFixture::chromeWindow7, FlowFixture::safariWindow9});
    ASSERT_EQ(f.flow->phase(), Phase::permission);
    // Both browsers still need an answer, but one step is shown at a time, and Chrome comes first
    // as it does in the plan.
    EXPECT_EQ(*f.flow->permission(), (AppFlow::Permission{chrome, Step::explain, Origin::start, false}));

    f.flow->permissionPrimary();
    EXPECT_EQ(f.flow->permission()->step, Step::waiting);
    f.flow->permissionPrimary();  // one request at a time
    f.permissions->states[chrome.bundleID] = BrowserAccess::granted;
    // The clock moves while the request is open. These four seconds are the 4 expected in the
    // permission result below, so the time is measured from the request to its answer.
    f.advance(4);
    f.permissions->answers.open(BrowserAccess::granted);
    EXPECT_EQ(f.permissions->requested, std::vector<std::string>{chrome.bundleID});
    EXPECT_EQ(f.flow->permission()->step, Step::granted);
    EXPECT_EQ(f.usage->all<TelemetryEvent::PermissionResult>(),
              (std::vector<TelemetryEvent::PermissionResult>{{PermissionKind::automation, TelemetryBrowser::chrome,
                                                              PermissionAnswer::granted, 4, PermissionFrom::sheet}}));

    // On a granted step that came from a start, the button carries the start on. Chrome no longer
    // stands in the way, so the flow stops again at Safari with a new step.
    f.flow->permissionPrimary();
    EXPECT_EQ(f.flow->phase(), Phase::permission);
    EXPECT_EQ(f.flow->permission()->browser, safari);
    // Each stop on the way counts as a block of its own: one for Chrome and one for Safari,
    // although the user pressed start once.
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionStartBlocked>().size(), 2u);
}

TEST(AppFlowStart, WholeBrowserNeedsNoPermission) {
    FlowFixture f;
    // Chrome is denied outright, so a start that asked about it would stop at the permission step.
    // Picking the browser as a whole has to get past that.
    f.permissions->states = {{chrome.bundleID, BrowserAccess::denied}};
    // The windows must be gone before the sheet opens and loads the catalog, or the row picked
    // below would not be listed.
    f.catalog->catalog.browsers[0].windows.clear();  // listed as one whole-browser row
    f.make();
    f.openSheet();
    f.startWith({"b:com.google.Chrome/100"});
    EXPECT_EQ(f.flow->phase(), Phase::starting);
}

TEST(AppFlowStart, DeniedThenAllowedInSettingsAndALateAnswerIsDropped) {
    FlowFixture f;
    f.permissions->states = {{chrome.bundleID, BrowserAccess::notDetermined}};
    f.make();
    f.openSheet();
    f.startWith({FlowFixture::chromeWindow7});
    f.flow->permissionPrimary();
    f.permissions->answers.open(BrowserAccess::denied);
    // The refusal moves the step to denied and turns the last field true; in the explain step of
    // the two-browser test that field is still false.
    EXPECT_EQ(*f.flow->permission(), (AppFlow::Permission{chrome, Step::denied, Origin::start, true}));

    f.flow->permissionPrimary();  // still denied: nothing changes
    EXPECT_EQ(f.flow->permission()->step, Step::denied);
    f.flow->openPermissionSettings();
    EXPECT_EQ(f.permissions->settingsOpened, std::vector<std::string>{chrome.bundleID});
    // Only the recorded state changes here and no new answer is opened, so the grant found by the
    // next press comes from reading the state again.
    f.permissions->states[chrome.bundleID] = BrowserAccess::granted;
    f.flow->permissionPrimary();
    EXPECT_EQ(f.flow->permission()->step, Step::granted);

    // An answer that comes after the user left the step changes nothing.
    f.permissions->states[chrome.bundleID] = BrowserAccess::notDetermined;
    // The picks survive the way back to the sheet: the plain start that follows reaches the
    // permission step without choosing a row again.
    f.flow->backToSheet();
    f.flow->start();
    f.flow->permissionPrimary();
    // The user leaves while the request is waiting. The grant that arrives next belongs to a step
    // that is gone, so it may neither reopen the step nor start a session.
    f.flow->backToSheet();
    f.permissions->answers.open(BrowserAccess::granted);
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    EXPECT_FALSE(f.flow->permission());
    // The two results are the refusal and the grant found by checking again. The late answer is
    // not counted.
    EXPECT_EQ(f.usage->all<TelemetryEvent::PermissionResult>().size(), 2u);
}

TEST(AppFlowStart, PanelGrantReturnsToTheSheetAndReloads) {
    FlowFixture f;
    f.permissions->states = {{chrome.bundleID, BrowserAccess::granted}};
    f.make();
    f.openSheet();
    f.flow->sheet().openPanel(FlowFixture::chromeWindow7);
    f.flow->allowTabs();
    ASSERT_EQ(f.flow->permission()->origin, Origin::panel);
    // The count is taken after the sheet's own loading, so the one extra load expected below
    // belongs to the return from the permission step.
    const int loads = f.catalog->loads;
    f.flow->permissionPrimary();
    settle();
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    EXPECT_EQ(f.catalog->loads, loads + 1);
    // The loop has settled by now, so a launch queued by the grant would have shown up. A grant
    // asked for from the panel only leads back to the sheet.
    EXPECT_TRUE(f.launcher->plans.empty());
}

TEST(AppFlowStart, AnEditorsAllowTabsRefusedMidStepLeavesTheSheetsStepReturningToTheSheet) {
    FlowFixture f;
    f.permissions->states = {{chrome.bundleID, BrowserAccess::granted}};
    f.make();
    f.flow->openWindow(WindowPage::schedule);
    ASSERT_TRUE(f.sources);
    // The sources are handed over when the schedule window opens. Keeping a copy lets the test
    // call the editor's side later, while the sheet has its own step open.
    const ScheduleSources sources = *f.sources;
    f.openSheet();
    f.flow->sheet().openPanel(FlowFixture::chromeWindow7);
    f.flow->allowTabs();
    ASSERT_EQ(f.flow->phase(), Phase::permission);
    // The editor asks while a step is already open: nothing begins.
    sources.allowTabs(ReservedApp{chrome.bundleID, chrome.name, true});
    // The refused request must leave the origin untouched, because the origin decides where the
    // primary button leads. Overwritten, it would take the user away from the sheet that asked.
    ASSERT_EQ(f.flow->permission()->origin, Origin::panel);
    f.flow->permissionPrimary();
    settle();
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
}

// ---- Preflight -------------------------------------------------------------------

TEST(AppFlowPreflight, ResolvedFailedAndRetried) {
    FlowFixture f;
    const auto issue = PreflightIssue::runningTwice(chrome, 4242);
    f.preflight->found = {issue};
    f.make();
    f.openSheet();
    f.startWith({FlowFixture::chromeWindow7});
    ASSERT_EQ(f.flow->phase(), Phase::preflight);
    EXPECT_EQ(f.flow->preflight()->issue, issue);
    EXPECT_EQ(f.usage->all<TelemetryEvent::SessionStartBlocked>(),
              std::vector<TelemetryEvent::SessionStartBlocked>{{StartBlock::preflightRunningTwice}});

    // The second resolve and the start both arrive while the first resolve is running. Neither may
    // get through, so the preflight sees one resolve and the step stays in resolving.
    f.flow->resolvePreflight();
    f.flow->resolvePreflight();
    f.flow->preflightStart();
    settle();
    EXPECT_EQ(f.preflight->resolves, 1);
    EXPECT_TRUE(f.flow->preflight()->resolving);
    // A failed resolve keeps the same issue on screen but clears the resolving flag. Without that
    // the retry below would be ignored like the second press above.
    f.preflight->answers.open(false);
    EXPECT_EQ(f.flow->preflight()->issue, issue);
    EXPECT_FALSE(f.flow->preflight()->resolving);

    f.flow->resolvePreflight();
    // The issue is removed before the successful answer, so that a check made after the resolve
    // comes back clear and the start can pass.
    f.preflight->found.clear();
    f.preflight->answers.open(true);
    EXPECT_EQ(f.flow->preflight()->issue, std::nullopt);
    f.flow->preflightStart();
    settle();
    EXPECT_EQ(f.flow->phase(), Phase::starting);
    // One plan in total also shows that the start pressed during the first resolve was dropped and
    // not kept for later.
    EXPECT_EQ(f.launcher->plans.size(), 1u);
}

TEST(AppFlowPreflight, BackingOutOfAReservationsStartReopensTheSheetFromIt) {
    FlowFixture f;
    f.preflight->found = {PreflightIssue::runningTwice(chrome, 4242)};
    f.make();
    f.openSheet();
    f.startWith({FlowFixture::chromeWindow7});
    // The flag is set only after the start has stopped at the preflight, so the flow has to ask
    // about the reservation at the moment of backing out.
    f.reservations->starting = true;
    f.flow->backToSheet();
    settle();
    EXPECT_EQ(f.reservations->calls.back(), "did not start: It was stopped before its session started.");
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
    EXPECT_FALSE(f.flow->preflight());
    // The sheet was opened once by the user and now a second time. The last event names the
    // reservation as the source, which tells the two openings apart.
    EXPECT_EQ(f.usage->all<TelemetryEvent::SheetOpened>().back().source, SheetSource::reservation);
}

// ---- Launch and begin --------------------------------------------------------------

TEST(AppFlowLaunch, BackdropShowsTheFullTimeBeforeTheLauncherAnswers) {
    FlowFixture f;
    f.make();
    f.openSheet();
    f.customLength(25);
    f.startWith({FlowFixture::notes});
    EXPECT_EQ(f.flow->phase(), Phase::starting);
    const auto& props = f.flow->screen().props();
    EXPECT_EQ(props.time, "25:00");
    // Twenty-five minutes are 1500 seconds, and the end time is the wall clock now plus those
    // 1500. The backdrop shows them all before there is a session, so the screen is not active
    // yet.
    EXPECT_EQ(props.remaining, 1500);
    EXPECT_EQ(props.until, wallText(f.scheduler->wallNow() + 1500));
    EXPECT_EQ(props.fraction, 0);
    EXPECT_FALSE(f.flow->screen().active());
}

TEST(AppFlowLaunch, FailureShowsOnTheSheetOrGoesToTheReservation) {
    struct Case {
        std::string row;
        bool reservation;
        std::optional<TelemetryBrowser> browser;
    };
    // The browser in the error event follows the picked target: Safari for its window and none for
    // an app. The third case repeats the first with a reservation behind the start.
    const Case cases[] = {
        {FlowFixture::notes, false, std::nullopt},
        {FlowFixture::safariWindow9, false, TelemetryBrowser::safari},
        {FlowFixture::notes, true, std::nullopt},
    };
    for (const auto& c : cases) {
        FlowFixture f;
        f.make();
        f.openSheet();
        f.startWith({c.row});
        f.reservations->starting = c.reservation;
        // The launcher's text is passed on word for word, which is why it can name Chrome although
        // no case picks it.
        f.launcher->answers.open(std::unexpected(LaunchError("Chrome didn't open.")));
        EXPECT_EQ(f.usage->all<TelemetryEvent::ErrorHandled>(),
                  (std::vector<TelemetryEvent::ErrorHandled>{
                      {ErrorArea::sessionStart, ErrorCode::launchFailed, c.browser, false}}));
        EXPECT_FALSE(f.flow->busy());
        // With a reservation behind the start there may be no sheet on screen to show the error,
        // so the reason goes to the reservation and the flow returns to idle.
        if (c.reservation) {
            EXPECT_EQ(f.flow->phase(), Phase::idle);
            EXPECT_EQ(f.flow->sheet().error(), std::nullopt);
            EXPECT_EQ(f.reservations->calls.back(), "did not start: Chrome didn't open.");
        } else {
            EXPECT_EQ(f.flow->phase(), Phase::sheet);
            EXPECT_EQ(f.flow->sheet().error(), "Chrome didn't open.");
        }
    }
}

TEST(AppFlowLaunch, BeginCountsTheStartAndHandsTheSessionItsDeadline) {
    FlowFixture f;
    f.store->stored.quoteIndex = -1;
    f.make();
    f.openSheet();
    f.flow->sheet().setExitMode(ExitMode::breaks);
    f.customLength(20);
    f.startWith({FlowFixture::chromeWindow7, FlowFixture::chromeWindow8, FlowFixture::notes});
    f.reservations->starting = true;
    // The launcher takes 0.3 seconds to answer, which becomes the 300 milliseconds in the start
    // event.
    f.advance(0.3);
    auto session = f.answerLaunch();

    ASSERT_EQ(f.flow->phase(), Phase::session);
    const auto started = f.usage->all<TelemetryEvent::SessionStarted>();
    ASSERT_EQ(started.size(), 1u);
    // Two Chrome windows and one app are picked. The browser is listed once however many of its
    // windows take part, while the windows are counted one by one.
    EXPECT_EQ(started[0].start.browsers, std::vector<TelemetryBrowser>{TelemetryBrowser::chrome});
    EXPECT_EQ(started[0].start.counts.windows, 2);
    EXPECT_EQ(started[0].start.counts.apps, 1);
    EXPECT_TRUE(started[0].start.fromReservation);
    EXPECT_EQ(started[0].start.startMs, 300);
    EXPECT_EQ(f.reservations->calls.back(), "started");
    EXPECT_EQ(f.flow->preferences().quoteIndex, 0);
    EXPECT_TRUE(f.flow->screen().active());
    EXPECT_EQ(session->events().get(), f.flow.get());
    // Twenty minutes plus the two breaks still available.
    EXPECT_EQ(session->deadlines, std::vector<double>{1200 + 600});
    EXPECT_EQ(f.flow->active()->exit.breaksLeft(), 2);
}

TEST(AppFlowLaunch, QuoteMovesOnFromTheLastToTheFirst) {
    // An index of -1 wraps to the last quote, so it shows the same one as index 2. Both then move
    // on to 0.
    for (std::int64_t start : {2, -1}) {
        FlowFixture f;
        f.store->stored.quoteIndex = start;
        f.runSession();
        EXPECT_EQ(f.flow->preferences().quoteIndex, 0) << start;
        EXPECT_EQ(f.launcher->plans[0].backdrop.quote, Quote::at(2));
    }
}

TEST(AppFlowLaunch, PermissionStepNeverOpensOverASession) {
    FlowFixture f;
    f.runSession();
    // The request comes from outside the sheet while a session is running. It has to be turned
    // down, since a permission step would replace the session phase.
    f.flow->allowFocusNowTabs(chrome);
    EXPECT_EQ(f.flow->phase(), Phase::session);
    EXPECT_FALSE(f.flow->permission());
}

}  // namespace
}  // namespace tarnhollow::testing::flow
