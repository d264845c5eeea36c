/*
 * Drives an AppFlow built over fakes and checks that the window's page, the feedback and account
 * forms and the schedule host stay in step. A test puts its fake services on the fixture before
 * make(), then acts through the flow as the interface would. Results are read back from the window
 * state, the recorded telemetry and the log of schedule calls. The window tests follow forms and
 * pages as they open, move and close. The schedule tests follow a host that lives no longer than
 * the open window, and the sources handed to its editor, which may outlive the flow.
 */
#include <gtest/gtest.h>

#include "AppFlowFixture.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;

// Reduces the recorded PageViewed events to their pages, so that a test compares the whole list
// and notices an extra view as well as a missing one.
std::vector<TelemetryPage> pagesViewed(const FlowFixture& f) {
    std::vector<TelemetryPage> pages;
    for (const auto& viewed : f.usage->all<TelemetryEvent::PageViewed>()) pages.push_back(viewed.page);
    return pages;
}

// Call this before make(). Without the feedback service, or without a way to sign in, openWindow
// shows settings in place of the form page. One offered provider is enough for the account page.
void withServices(FlowFixture& f) {
    f.feedback = std::make_shared<FakeFeedback>();
    f.accountService = std::make_shared<FakeAccountService>();
    f.accountService->offered = {IdentityProvider::google};
}

TEST(AppFlowWindow, ReturnPageAcrossFeedbackAccountAndClose) {
    FlowFixture f;
    withServices(f);
    f.make();
    WindowState& window = f.flow->window();
    f.flow->openWindow(WindowPage::schedule);
    f.flow->openWindow(WindowPage::feedback);
    EXPECT_TRUE(f.flow->feedback());
    f.flow->openWindow(WindowPage::account);
    EXPECT_FALSE(f.flow->feedback());
    EXPECT_TRUE(f.account->isOpen());
    // Feedback was the page just before account, yet the way back leads to schedule: a form page
    // does not become the return page when another form replaces it.
    EXPECT_EQ(window.returnPage(), WindowPage::schedule);
    f.flow->accountBack();  // closes the form
    EXPECT_EQ(window.page(), WindowPage::schedule);
    EXPECT_TRUE(window.isOpen());

    // A form that closes while the window shows another page leaves it alone.
    f.flow->openWindow(WindowPage::today);
    f.openSheet();
    // With the sheet open, feedback floats over it instead of taking over the window, so the
    // window is still on today when the form closes.
    f.flow->openFeedback(std::nullopt);
    EXPECT_TRUE(f.flow->feedbackOverSheet());
    f.flow->closeFeedback();
    EXPECT_EQ(window.page(), WindowPage::today);

    // Closing the window drops a form shown in it.
    f.flow->openWindow(WindowPage::feedback);
    f.flow->closeWindow();
    EXPECT_FALSE(f.flow->feedback());
    EXPECT_FALSE(window.isOpen());
}

TEST(AppFlowWindow, FallbacksToSettingsWithoutServices) {
    struct Case {
        WindowPage asked;
        bool feedback;
        bool providers;
        bool emailLink;
        WindowPage shown;
    };
    // Feedback depends on its own service alone. Account needs a provider or the email link,
    // either one being enough, and a feedback service does not help it. Today needs nothing.
    const std::vector<Case> cases{
        {WindowPage::feedback, false, true, false, WindowPage::settings},
        {WindowPage::feedback, true, false, false, WindowPage::feedback},
        {WindowPage::account, true, false, false, WindowPage::settings},
        {WindowPage::account, false, false, true, WindowPage::account},
        {WindowPage::account, false, true, false, WindowPage::account},
        {WindowPage::today, false, false, false, WindowPage::today},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.asked));
        FlowFixture f;
        if (c.feedback) f.feedback = std::make_shared<FakeFeedback>();
        if (c.providers || c.emailLink) {
            f.accountService = std::make_shared<FakeAccountService>();
            if (c.providers) f.accountService->offered = {IdentityProvider::apple};
            f.accountService->emailLink = c.emailLink;
        }
        f.make();
        f.flow->openWindow(c.asked);
        EXPECT_EQ(f.flow->window().page(), c.shown);
        // Telemetry counts the page that was shown, not the one asked for: asking for feedback
        // without its service records one view of settings and none of feedback.
        EXPECT_EQ(pagesViewed(f), std::vector<TelemetryPage>{telemetryPage(c.shown)});
        // Comparing the two conditions checks both directions: the form exists when its page
        // shows, and a fallback to settings leaves no form behind. The account line below does the
        // same.
        EXPECT_EQ(f.flow->feedback().has_value(), c.shown == WindowPage::feedback);
        EXPECT_EQ(f.account->isOpen(), c.shown == WindowPage::account);
    }
}

TEST(AppFlowWindow, ReopeningTheShownPageCountsNothingButRaises) {
    FlowFixture f;
    f.make();
    f.flow->openWindow(WindowPage::settings);
    f.flow->openWindow(WindowPage::settings);
    EXPECT_EQ(pagesViewed(f), std::vector<TelemetryPage>{TelemetryPage::settings});
    // Both openWindow calls raise the window, though only the first counted as a page view. The
    // showWindow call below brings the count to 3.
    EXPECT_EQ(f.flow->window().raised(), 2);

    // Showing an open window only raises it; a closed one opens on today.
    f.flow->showWindow();
    EXPECT_EQ(f.flow->window().page(), WindowPage::settings);
    EXPECT_EQ(f.flow->window().raised(), 3);
    f.flow->closeWindow();
    f.flow->showWindow();
    EXPECT_EQ(f.flow->window().page(), WindowPage::today);
}

TEST(AppFlowWindow, LaunchOpensTodayUnlessAtLogin) {
    for (const bool atLogin : {false, true}) {
        FlowFixture f;
        f.make();
        f.flow->appLaunched(atLogin, 840);
        // The launch is recorded in both cases, with the flag and the number passed on unchanged.
        // Only the opening of the window depends on atLogin.
        EXPECT_EQ(f.usage->all<TelemetryEvent::AppLaunched>(),
                  (std::vector<TelemetryEvent::AppLaunched>{{atLogin, 840}}));
        EXPECT_EQ(f.flow->window().isOpen(), !atLogin);
    }
}

TEST(AppFlowWindow, FloatingFormMovesIntoTheWindowWithItsDraft) {
    FlowFixture f;
    withServices(f);
    f.make();
    f.openSheet();
    f.flow->openFeedback(FeedbackKind::bug);
    f.flow->editFeedback([](FeedbackDraft& d) { d.message = "It froze"; });
    // A copy of the whole form, with its bug kind and the typed message. Comparing against it
    // later shows that moving into the window started no new draft.
    const auto floating = f.flow->feedback();
    f.flow->openWindow(WindowPage::feedback);
    EXPECT_EQ(f.flow->feedback(), floating);
    EXPECT_FALSE(f.flow->feedbackOverSheet());
    // The sheet closing leaves the form shown in the window.
    f.flow->closeSheet();
    EXPECT_EQ(f.flow->feedback(), floating);
}

TEST(AppFlowSchedule, HostMadeOnDemandAndDroppedWithTheWindow) {
    FlowFixture f;
    f.make();
    f.flow->openWindow(WindowPage::today);
    EXPECT_EQ(f.hostsMade, 0);
    f.flow->openWindow(WindowPage::schedule);
    f.flow->openWindow(WindowPage::schedule);  // already shown: no second refresh
    f.flow->openWindow(WindowPage::settings);  // the host stays, hidden
    EXPECT_FALSE(f.schedule->shown);
    f.flow->openWindow(WindowPage::schedule);
    EXPECT_EQ(f.hostsMade, 1);
    f.flow->closeWindow();
    EXPECT_FALSE(f.flow->scheduleHost());
    f.flow->openWindow(WindowPage::schedule);
    EXPECT_EQ(f.hostsMade, 2);
    // The first refresh comes from opening schedule and the second from returning to it after
    // settings. Hiding the host logs nothing; closing the window flushes it before it is dropped.
    // The last refresh belongs to the second host.
    EXPECT_EQ(f.scheduleCalls, (std::vector<std::string>{"refresh", "refresh", "flush", "refresh"}));
}

TEST(AppFlowSchedule, ShowingAndReservingCloseTheSheetExceptInTheTour) {
    FlowFixture f;
    f.make();
    f.openSheet();
    f.flow->showOnSchedule(std::nullopt);
    EXPECT_EQ(f.flow->phase(), Phase::idle);
    EXPECT_EQ(f.flow->window().page(), WindowPage::schedule);
    f.flow->reserveAnApp();
    // The page opens first, which gives the refresh, and then the request reaches the host;
    // nullopt is logged as "show none". Reserving adds no second refresh because schedule is
    // already on show.
    EXPECT_EQ(f.scheduleCalls, (std::vector<std::string>{"refresh", "show none", "reserve"}));

    FlowFixture t;
    t.make();
    t.flow->startTour();
    // During the tour the request has no visible effect: the window stays closed and no host is
    // made.
    t.flow->reserveAnApp();
    EXPECT_FALSE(t.flow->window().isOpen());
    EXPECT_EQ(t.hostsMade, 0);
}

TEST(AppFlowSchedule, EditorSourcesReadTheCatalogueAndGoEmptyWithTheFlow) {
    FlowFixture f;
    f.apps->installed = {{"com.google.Chrome", "Google Chrome (installed)"}, {"com.example.Mail", "Mail"}};
    f.make();
    f.flow->openWindow(WindowPage::schedule);
    ASSERT_TRUE(f.sources);
    // A copy, so that the same sources can still be called once the flow has been reset below.
    ScheduleSources sources = *f.sources;
    EXPECT_TRUE(sources.openApps().empty());  // no catalogue read yet

    f.catalog->catalog.browsers[0].windows[0].tabs = {
        TabItem{"a", 0, "Notes", "file:///tmp/notes.txt", false},
        TabItem{"b", 1, "Docs", "HTTPS://docs.example.com", false},
        TabItem{"c", 2, "Hidden", "chrome://settings", true},
    };
    // Opening the sheet is what gets the catalogue read, so the tabs have to be set before this
    // call. Until then openApps() was empty.
    f.openSheet();
    const auto open = sources.openApps();
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0], (ReservedApp{chrome.bundleID, chrome.name, true}));
    EXPECT_EQ(open[2], (ReservedApp{"com.example.Notes", "Notes", false}));
    const auto installed = sources.installedApps();
    // The installed list names this app "Google Chrome (installed)", yet the entry equals the one
    // among the open apps, so the same app looks alike in both lists.
    EXPECT_EQ(installed[0], (ReservedApp{chrome.bundleID, chrome.name, true}));
    EXPECT_EQ(installed[1], (ReservedApp{"com.example.Mail", "Mail", false}));
    std::vector<std::string> tabIDs;
    for (const auto& tab : sources.openTabs(open[0])) tabIDs.push_back(tab.id);
    // Tab a, with its file address, is left out. Tab b counts although its scheme is in capitals,
    // and c counts too. t4 was not set above; it comes from the rest of the fixture's catalogue.
    EXPECT_EQ(tabIDs, (std::vector<std::string>{"b", "c", "t4"}));
    EXPECT_EQ(sources.openWindows(open[0]).size(), 2u);

    // From here on the sources have no flow behind them. They must answer with empty lists,
    // version 0 and an error, not reach into the destroyed object.
    f.flow.reset();
    EXPECT_TRUE(sources.openApps().empty());
    EXPECT_TRUE(sources.installedApps().empty());
    EXPECT_TRUE(sources.openTabs(open[0]).empty());
    EXPECT_TRUE(sources.alwaysAllowed().empty());
    EXPECT_EQ(sources.openVersion(), 0);
    const auto page = dispatch::blockOn(sources.resolvePage(WindowItem{}, TabItem{}));
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().message, "Tarnhollow is closing.");
}

TEST(AppFlowSchedule, EditAlwaysOpensSettingsWithThePickerFocused) {
    FlowFixture f;
    f.make();
    f.flow->openWindow(WindowPage::schedule);
    f.sources->editAlways();
    EXPECT_EQ(f.flow->window().page(), WindowPage::settings);
    EXPECT_TRUE(f.flow->allowedPicker().isOpen());
    EXPECT_EQ(f.flow->allowedPicker().focusRequests(), 1);
}

TEST(AppFlowSchedule, OwnCentreHostsTheWeekModelAndServesToday) {
    FlowFixture f;
    // Created by hand with a null first neighbour. This flow serves a today model of its own,
    // whereas the one built by make() at the end of the test returns null.
    f.flow = AppFlow::create(f.services(), {}, AppFlow::Neighbours{nullptr, f.updates, f.usage, {}, f.account});
    const TodayModel* first = f.flow->today();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.flow->today(), first);  // the same inputs: built once
    f.flow->showOnSchedule(std::nullopt);
    ASSERT_TRUE(f.flow->scheduleHost());
    EXPECT_TRUE(f.flow->scheduleHost()->isShown());
    EXPECT_FALSE(f.flow->handle(KeyPress::escape, false, KeyWindow::main));  // no editor open
    // A new draft opens the editor; escapes step back through it until it
    // is done, each one consumed.
    f.flow->reserveAnApp();
    settle();
    int consumed = 0;
    // The cap of 8 keeps the test from looping forever if escape were consumed every time. Ending
    // below 8 therefore proves that an escape finally went unconsumed.
    while (consumed < 8 && f.flow->handle(KeyPress::escape, false, KeyWindow::main)) {
        ++consumed;
        settle();
    }
    EXPECT_GE(consumed, 1);
    EXPECT_LT(consumed, 8);
    f.flow->closeWindow();
    EXPECT_FALSE(f.flow->scheduleHost());

    FlowFixture ported;
    ported.make();
    EXPECT_EQ(ported.flow->today(), nullptr);
}

}  // namespace
}  // namespace tarnhollow::testing::flow
