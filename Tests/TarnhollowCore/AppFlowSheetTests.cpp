// The start sheet's lifecycle and catalogue through the app flow, and the
// focus-now page that shares its picks.
#include <gtest/gtest.h>

#include "AppFlowFixture.h"
#include "TarnhollowCore/Flow/FocusNowModel.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;
using Menu = StartSheetModel::Menu;

// ---- Opening and closing ------------------------------------------------------------

TEST(AppFlowSheet, OpenedAndClosedWithTheirCounts) {
    FlowFixture f;
    f.make();
    // Catalogue loads now wait at a gate, so the time between opening the sheet and its rows is
    // under the test's control.
    f.catalog->hold = true;
    f.flow->openSheet(SheetSource::window);
    f.advance(0.0304);
    // The opening is counted when the rows arrive, with the wait in whole milliseconds: 0.0304
    // seconds becomes 30.
    f.catalog->held.open(f.catalog->catalog);
    EXPECT_EQ(f.usage->all<TelemetryEvent::SheetOpened>(),
              (std::vector<TelemetryEvent::SheetOpened>{{SheetSource::window, 30}}));

    // Reopening while open keeps the first opening's time and counts nothing.
    f.advance(5);
    f.flow->openSheet(SheetSource::menuBar);
    settle();
    f.catalog->held.open(f.catalog->catalog);
    EXPECT_EQ(f.usage->all<TelemetryEvent::SheetOpened>().size(), 1u);
    f.advance(5);
    // Starts from no picks so that the closing event reports exactly one.
    f.flow->sheet().clearPicks();
    f.flow->sheet().togglePick(FlowFixture::notes);
    f.flow->closeSheet();
    EXPECT_EQ(f.flow->phase(), Phase::idle);
    // About ten seconds have passed since the first opening, which falls under 30. Timed from the
    // reopening it would be five and land in under10.
    EXPECT_EQ(f.usage->all<TelemetryEvent::SheetClosed>(),
              (std::vector<TelemetryEvent::SheetClosed>{{SecondsOpen::under30, 1}}));
    // Closing the sheet makes the reservation centre look again at what is due.
    EXPECT_EQ(f.reservations->calls.back(), "evaluate");
    EXPECT_TRUE(f.store->saves.empty());  // the length did not change
}

TEST(AppFlowSheet, SecondsOpenBuckets) {
    // Upper bounds are exclusive: 9.9 is still under10, while 10 moves on to under30 and 300 to
    // longer. A negative time, as after a clock set back, falls in the lowest bucket.
    const std::pair<double, SecondsOpen> cases[] = {
        {-1, SecondsOpen::under10},   {9.9, SecondsOpen::under10},  {10, SecondsOpen::under30},
        {59.9, SecondsOpen::under60}, {299, SecondsOpen::under300}, {300, SecondsOpen::longer},
    };
    for (const auto& [seconds, bucket] : cases) EXPECT_EQ(secondsOpen(seconds), bucket) << seconds;
}

TEST(AppFlowSheet, ClosedBeforeItsRowsArriveCountsNoOpening) {
    FlowFixture f;
    f.make();
    f.catalog->hold = true;
    f.flow->openSheet(SheetSource::menuBar);
    settle();
    // The load is still waiting at the gate, so there is no load time to report and no opening to
    // count.
    f.flow->closeSheet();
    f.catalog->held.open(f.catalog->catalog);
    EXPECT_TRUE(f.usage->all<TelemetryEvent::SheetOpened>().empty());
    // The late answer is not wasted: its four rows and the new catalogue version are taken in
    // although the sheet is closed.
    EXPECT_EQ(f.flow->sheet().rows().size(), 4u);
    EXPECT_EQ(f.flow->catalog().version(), 1);
}

TEST(AppFlowSheet, ANewerLoadSupersedesAnOlderOne) {
    FlowFixture f;
    f.make();
    f.catalog->hold = true;
    f.flow->openSheet(SheetSource::menuBar);
    settle();
    f.flow->reloadCatalog();
    settle();
    // One app and no browsers, so its rows cannot be mistaken for those of the fixture's own
    // catalogue.
    Catalog only{{}, {AppItem{"com.example.Mail", "Mail", 1, std::nullopt, 301}}};
    f.catalog->held.open(f.catalog->catalog);  // the older load, superseded
    // The older answer arrives first and must be ignored; otherwise the list would show outdated
    // rows until the newer one came.
    EXPECT_TRUE(f.flow->sheet().rows().empty());
    f.catalog->held.open(only);
    ASSERT_EQ(f.flow->sheet().rows().size(), 1u);
    EXPECT_EQ(f.flow->sheet().rows()[0].id(), "a:com.example.Mail");
    // The version rises once, for the load that was used.
    EXPECT_EQ(f.flow->catalog().version(), 1);
}

TEST(AppFlowSheet, OpeningDuringASessionDoesNothing) {
    FlowFixture f;
    f.runSession();
    f.flow->openSheet(SheetSource::menuBar);
    EXPECT_EQ(f.flow->phase(), Phase::session);
    EXPECT_FALSE(f.flow->canStart());
}

TEST(AppFlowSheet, MenuItemsLengthAndWholeToggle) {
    FlowFixture f;
    f.make();
    f.openSheet();
    // A reference into the flow, so it shows the effect of the calls on f.flow below.
    auto& sheet = f.flow->sheet();

    sheet.toggleMenu(Menu::duration);
    // Item 3 of the length menu opens the wheel for a custom length and keeps the menu open. A
    // preset such as item 0 is taken at once and closes it.
    f.flow->chooseMenuItem(3);
    EXPECT_TRUE(sheet.customWheelOpen());
    EXPECT_EQ(sheet.menu(), Menu::duration);
    f.flow->chooseMenuItem(0);
    EXPECT_EQ(sheet.durationIndex(), 0);
    EXPECT_FALSE(sheet.menu());
    sheet.toggleMenu(Menu::difficulty);
    // The same call serves whichever menu is open: item 3 means the impossible mode here and the
    // custom wheel above.
    f.flow->chooseMenuItem(3);
    EXPECT_EQ(sheet.exitMode(), ExitMode::impossible);
    EXPECT_FALSE(sheet.menu());
    f.flow->chooseMenuItem(1);  // no menu open
    EXPECT_EQ(sheet.exitMode(), ExitMode::impossible);

    sheet.togglePick(FlowFixture::chromeWindow7);
    f.flow->setWhole(false);
    EXPECT_FALSE(sheet.cursorWhole());
    f.flow->toggleWhole();
    EXPECT_TRUE(sheet.cursorWhole());
    // Toggling a window that is already whole unpicks it. The first toggle went from chosen tabs
    // to whole, so the call goes forward and does not swing back to tabs.
    f.flow->toggleWhole();
    EXPECT_FALSE(sheet.isPicked(FlowFixture::chromeWindow7));

    f.flow->closeSheet();
    // Closing makes a single save, for the changed length. The difficulty chosen on the sheet
    // holds for this opening and stays out of the preferences.
    ASSERT_EQ(f.store->saves.size(), 1u);
    EXPECT_EQ(f.store->saves[0].durationIndex, 0);
    EXPECT_EQ(f.store->saves[0].exitMode, ExitMode::easy);  // the saved difficulty is not touched
}

TEST(AppFlowSheet, CanStartNeedsTheNowTabAValidLengthAndAPick) {
    FlowFixture f;
    f.make();
    f.openSheet();
    f.flow->sheet().togglePick(FlowFixture::notes);
    EXPECT_TRUE(f.flow->canStart());
    f.flow->setSheetTab(StartSheetModel::Tab::scheduled);
    EXPECT_FALSE(f.flow->canStart());
    f.flow->setSheetTab(StartSheetModel::Tab::now);
    Preferences invalid = f.flow->preferences();
    // Index 3 selects the custom length, and zero minutes is not a valid one, so there is neither
    // a start nor an end time to show.
    invalid.durationIndex = 3;
    invalid.customMinutes = "0";
    // Goes straight into the sheet without passing the store, which leaves the saved preferences
    // valid.
    f.flow->sheet().prepare(invalid);
    EXPECT_FALSE(f.flow->canStart());
    EXPECT_EQ(f.flow->endsAtText(), std::nullopt);

    f.flow->closeSheet();
    // Planning opens the separate window at the schedule; the flow's phase stays idle because no
    // sheet is involved.
    f.flow->planYourWeek();
    EXPECT_TRUE(f.flow->window().isOpen());
    EXPECT_EQ(f.flow->window().page(), WindowPage::schedule);
    EXPECT_EQ(f.flow->phase(), Phase::idle);
}

TEST(AppFlowSheet, FocusNowCatalogueAddsWholeBrowsersAndInstalledApps) {
    FlowFixture f;
    const BrowserRef firefox{"org.mozilla.firefox", "Firefox", "Firefox"};
    f.permissions->installed = {firefox};
    // Denied access does not hide a browser: it still gets a row, and the row carries the denial.
    f.permissions->states = {{firefox.bundleID, BrowserAccess::denied}};
    f.apps->installed = {
        {"org.mozilla.firefox", "Firefox"}, {"com.example.Notes", "Notes"}, {"com.example.Maps", "Maps"}};
    f.make();
    f.flow->prepareFocusNow();
    settle();
    std::vector<std::string> ids;
    for (const auto& row : f.flow->sheet().rows()) ids.push_back(row.id());
    // Order matters: windows, running apps, whole browsers, then installed apps. Notes and Firefox
    // are also in the installed list but already have rows, so Maps is the one app added at the
    // end.
    EXPECT_EQ(ids,
              (std::vector<std::string>{FlowFixture::chromeWindow7, FlowFixture::chromeWindow8,
                                        FlowFixture::safariWindow9, FlowFixture::notes, "b:com.google.Chrome/100",
                                        "b:com.apple.Safari/200", "b:org.mozilla.firefox/0", "a:com.example.Maps"}));
    const auto* firefoxRow = std::get_if<TargetRow::Browser>(&f.flow->sheet().rows()[6].value());
    ASSERT_NE(firefoxRow, nullptr);
    EXPECT_EQ(firefoxRow->listing.access, BrowserAccess::denied);
    const auto* maps = std::get_if<TargetRow::App>(&f.flow->sheet().rows()[7].value());
    ASSERT_NE(maps, nullptr);
    // Maps is known from the installed list and not from the running apps, so it has no process
    // and its pid is 0.
    EXPECT_EQ(maps->app.pid, 0);

    // Opening the start sheet goes back to its own rows.
    f.flow->openSheet(SheetSource::menuBar);
    settle();
    // Back to four rows: the whole browsers and the installed apps belong to the focus-now page.
    EXPECT_EQ(f.flow->sheet().rows().size(), 4u);
}

// ---- Focus-now page ---------------------------------------------------------------

TEST(FocusNowLength, RoundsToFiveAndStopsAtMidnight) {
    struct Case {
        std::int64_t value;
        std::int64_t minute;
        std::int64_t length;
    };
    // The value is rounded to five with a minimum of five, then capped by the minutes left until
    // 1440. 13 gives 15; 90 at minute 1380 gives 60. The cap comes last, so 30 at 1438 gives 2,
    // and at 1440, with nothing left, the result is still 1.
    const Case cases[] = {
        {0, 600, 5},    {2, 600, 5},   {12, 600, 10}, {13, 600, 15}, {22, 600, 20}, {23, 600, 25}, {-7, 600, 5},
        {90, 1380, 60}, {30, 1438, 2}, {30, 1439, 1}, {30, 1440, 1}, {480, 0, 480}, {17, 0, 15},   {18, 0, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FocusNowModel::length(c.value, c.minute), c.length) << c.value << "@" << c.minute;
}

TEST(AppFlowFocusNow, MinutesFollowTheEndTime) {
    FlowFixture f;
    // Half past eleven at night on the wall clock's calendar.
    f.reservations->moment = f.wall.calendar().date({2026, 12, 16, 23, 30, 0, 1});
    f.make();
    f.flow->prepareFocusNow();
    EXPECT_EQ(f.flow->focusNowMinutes(), 30);  // 60 capped at midnight
    const Date now = f.reservations->moment;
    // Seconds ahead become whole minutes, rounded down: 119 gives 1 and 120 gives 2. A time in the
    // past gives the minimum of 1, and nine hours stop at the 30 minutes left before midnight.
    // Nothing is rounded to five here.
    const std::pair<double, std::int64_t> cases[] = {{30, 1}, {119, 1}, {120, 2}, {-60, 1}, {9 * 3600, 30}};
    for (const auto& [ahead, minutes] : cases) {
        f.flow->setFocusNowUntil(now + ahead);
        EXPECT_EQ(f.flow->focusNowMinutes(), minutes) << ahead;
    }
    // Moves the day to ten in the morning so midnight no longer limits the length, and 47 shows
    // plain rounding to 45.
    f.reservations->moment = f.wall.calendar().date({2026, 12, 16, 10, 0, 0, 1});
    f.flow->setFocusNowLength(47);
    EXPECT_EQ(f.flow->focusNowMinutes(), 45);
}

TEST(AppFlowFocusNow, PickingAndUnpickingApps) {
    FlowFixture f;
    f.make();
    f.flow->prepareFocusNow();
    settle();
    // Removes any picks made by preparing the page, so the pick order below starts empty.
    f.flow->sheet().clearPicks();
    f.flow->pickFocusNowApp({"com.example.Notes", "Notes"});
    f.flow->pickFocusNowApp({chrome.bundleID, "Chrome"});
    EXPECT_TRUE(f.flow->sheet().isPicked("b:com.google.Chrome/100"));  // whole, not a window
    EXPECT_TRUE(f.flow->focusNowWhole(chrome.bundleID));
    EXPECT_EQ(f.flow->focusNowPickOrder(), (std::vector<std::string>{"com.example.Notes", chrome.bundleID}));
    // An app without a row cannot be picked, so the two earlier picks are all there is.
    f.flow->pickFocusNowApp({"com.example.Nowhere", "Nowhere"});
    EXPECT_EQ(f.flow->focusNowSelected().size(), 2u);

    f.flow->pickFocusNowApp({"com.example.Notes", "Notes"});  // a second tap unpicks
    EXPECT_EQ(f.flow->focusNowSelected(), std::set<std::string>{chrome.bundleID});
    EXPECT_EQ(f.flow->focusNowPickOrder(), std::vector<std::string>{chrome.bundleID});
}

TEST(AppFlowFocusNow, SavedPagesAndChosenTabsOfABrowser) {
    FlowFixture f;
    f.make();
    f.flow->prepareFocusNow();
    settle();
    f.flow->sheet().clearPicks();
    const SavedPage docs{"https://docs.example.com/", Scope::section};
    f.flow->pickFocusNowApp({chrome.bundleID, "Chrome"});
    f.flow->addFocusNowPage(docs, chrome);
    // The same page with the same scope is kept once. The same address with another scope is a
    // page of its own, which makes two.
    f.flow->addFocusNowPage(docs, chrome);
    f.flow->addFocusNowPage(SavedPage{docs.url, Scope::site}, chrome);
    EXPECT_EQ(f.flow->focusNowPages().at(chrome.bundleID).size(), 2u);
    EXPECT_FALSE(f.flow->focusNowWhole(chrome.bundleID));  // the whole pick made way

    // Toggling a tab picks it on its window; toggling it again unpicks the window.
    const WindowItem window7 = f.catalog->catalog.browsers[0].windows[0];
    f.flow->toggleFocusNowTab("t2", window7);
    EXPECT_EQ(f.flow->sheet().picks().at(FlowFixture::chromeWindow7), StartSheetModel::Pick::tabs({"t2"}));
    f.flow->toggleFocusNowTab("t2", window7);
    // Taking away the last chosen tab removes the window's pick altogether, so no window stays
    // picked with an empty set of tabs.
    EXPECT_FALSE(f.flow->sheet().isPicked(FlowFixture::chromeWindow7));

    // Chosen tabs with saved pages: the panel opens on the first window and no tab is chosen.
    f.flow->setFocusNowWhole(false, chrome);
    EXPECT_TRUE(f.flow->sheet().panelOpen());
    EXPECT_EQ(f.flow->sheet().cursorRowID(), FlowFixture::chromeWindow7);
    EXPECT_FALSE(f.flow->sheet().isPicked(FlowFixture::chromeWindow7));

    // A page is removed by address and scope together, so both entries need a call of their own.
    f.flow->removeFocusNowPage(docs, chrome);
    f.flow->removeFocusNowPage(SavedPage{docs.url, Scope::site}, chrome);
    EXPECT_TRUE(f.flow->focusNowSelected().empty());
    // The browser keeps its place in the pick order even while nothing of it is selected, so the
    // order list alone does not tell what is picked.
    EXPECT_EQ(f.flow->focusNowPickOrder(), std::vector<std::string>{chrome.bundleID});

    // Without saved pages the window gets its default tab; whole drops it all.
    f.flow->setFocusNowWhole(false, chrome);
    EXPECT_TRUE(f.flow->sheet().isPicked(FlowFixture::chromeWindow7));
    f.flow->addFocusNowPage(docs, chrome);
    // A whole browser covers its windows and pages, so the window pick and the saved pages are
    // both cleared.
    f.flow->setFocusNowWhole(true, chrome);
    EXPECT_TRUE(f.flow->focusNowWhole(chrome.bundleID));
    EXPECT_FALSE(f.flow->sheet().isPicked(FlowFixture::chromeWindow7));
    EXPECT_FALSE(f.flow->focusNowPages().contains(chrome.bundleID));
}

TEST(AppFlowFocusNow, StartTakesTheLengthAndTheSavedPages) {
    FlowFixture f;
    // In the morning the 35 minutes fit before midnight and are not cut short.
    f.reservations->moment = f.wall.calendar().date({2026, 12, 16, 10, 0, 0, 1});
    f.make();
    f.flow->prepareFocusNow();
    settle();
    f.flow->sheet().clearPicks();
    f.flow->setFocusNowLength(35);
    f.flow->pickFocusNowApp({"com.example.Notes", "Notes"});
    const SavedPage docs{"https://docs.example.com/", Scope::page};
    f.flow->addFocusNowPage(docs, safari);
    // A browser without a row cannot become a target, so its page is left out of the plan and the
    // rest still starts.
    f.flow->addFocusNowPage(docs, BrowserRef{"com.example.NoRow", "NoRow", "NoRow"});
    f.flow->startFocusNow();
    settle();
    ASSERT_EQ(f.launcher->plans.size(), 1u);
    const SessionPlan& plan = f.launcher->plans[0];
    EXPECT_EQ(plan.minutes, 35);
    // Targets come in the order of picking: the app first, then the browser with its saved page.
    EXPECT_EQ(plan.targets, (std::vector<PlanTarget>{PlanTarget::app(f.catalog->catalog.apps[0]),
                                                     PlanTarget::browserPages(safari, {docs})}));
}

TEST(AppFlowFocusNow, StartWithOnlyPagesOfAnUnlistedBrowserStartsNothing) {
    FlowFixture f;
    f.make();
    f.flow->prepareFocusNow();
    settle();
    f.flow->sheet().clearPicks();
    f.flow->addFocusNowPage(SavedPage{"https://a.example/", Scope::page}, BrowserRef{"com.example.X", "X", "X"});
    f.flow->startFocusNow();
    settle();
    // Pages of a browser without a row give no target, and a plan with no targets must not reach
    // the launcher. The flow is left in the sheet phase, not in a session.
    EXPECT_TRUE(f.launcher->plans.empty());
    EXPECT_EQ(f.flow->phase(), Phase::sheet);
}

TEST(AppFlowFocusNow, StartOutsideTheQuietPhasesDoesNothing) {
    FlowFixture f;
    f.runSession();
    f.flow->startFocusNow();
    EXPECT_EQ(f.flow->phase(), Phase::session);
    // The one plan is the running session's own.
    EXPECT_EQ(f.launcher->plans.size(), 1u);
}

TEST(AppFlowFocusNow, AllowingTabsReturnsToTheWindowNotTheSheet) {
    FlowFixture f;
    f.permissions->states = {{chrome.bundleID, BrowserAccess::notDetermined}};
    f.make();
    // Prepares the page without opening the sheet, so the flow is still idle when permission is
    // asked for.
    f.flow->prepareFocusNow();
    f.flow->allowFocusNowTabs(chrome);
    ASSERT_EQ(f.flow->phase(), Phase::permission);
    // The origin remembers where the request began. Going back uses it to return to idle; without
    // it the user would end up on a sheet that was not open before.
    EXPECT_EQ(f.flow->permission()->origin, AppFlow::Permission::Origin::panel);
    f.flow->backToSheet();
    EXPECT_EQ(f.flow->phase(), Phase::idle);
}

}  // namespace
}  // namespace tarnhollow::testing::flow
