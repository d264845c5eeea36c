#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StartSheetFixtures.h"
#include "TarnhollowCore/Domain/Plan.h"

namespace tarnhollow::testing::sheet {
namespace {

using core::PlanTarget;
using core::Scope;

// The picks, plan targets and tray text through a scripted series of
// catalogue refreshes: a window vanishes into its browser row and comes
// back, tabs close, reopen and stop being web pages.
TEST(StartSheetPicks, ScriptedRefreshesKeepThePicks) {
    platform::dispatch::ManualClock clock;
    StartSheetModel model(manualScheduler(clock));

    // 1. The first list ever: its first row comes picked with its front tab.
    model.setRows({windowRow(window("7", {tab("t1"), tab("t2"), tab("t3")}, 2)), appRow("Notes")});
    EXPECT_EQ(model.picks(), picksOf({{w7, tabsPick({"t2"})}}));
    EXPECT_EQ(model.cursorRowID(), w7);

    // The user adds a tab and an app.
    model.toggleTab("t1");
    model.togglePick(notes);
    EXPECT_EQ(model.picks(), picksOf({{w7, tabsPick({"t1", "t2"})}, {notes, Pick::whole()}}));
    EXPECT_EQ(model.traySummary(), "2 apps · 1 window · 2 tabs");
    auto targets = model.targets(Scope::section);
    ASSERT_EQ(targets.size(), 2u);
    ASSERT_TRUE(targets[0].as<PlanTarget::BrowserTabs>());
    EXPECT_EQ(targets[0].as<PlanTarget::BrowserTabs>()->tabs.size(), 2u);
    EXPECT_EQ(targets[0].as<PlanTarget::BrowserTabs>()->tabs[0].tab.id, "t1");
    EXPECT_TRUE(targets[1].as<PlanTarget::App>());

    // 2. Chrome's windows can no longer be read: the window waits under the
    //    browser row, which is picked whole meanwhile.
    model.setRows({browserRow(), appRow("Notes")});
    EXPECT_EQ(model.picks(), picksOf({{chromeRow, Pick::whole()}, {notes, Pick::whole()}}));
    EXPECT_EQ(model.waitingWindows().at(chromeRow), picksOf({{w7, tabsPick({"t1", "t2"})}}));
    EXPECT_EQ(model.traySummary(), "2 apps");
    targets = model.targets(Scope::section);
    ASSERT_EQ(targets.size(), 2u);
    ASSERT_TRUE(targets[0].as<PlanTarget::BrowserWhole>());
    EXPECT_EQ(targets[0].as<PlanTarget::BrowserWhole>()->browser, chrome);

    // 3. The window is back with t2 closed and a new tab; its second window
    //    is listed too but was never picked.
    model.setRows({windowRow(window("7", {tab("t1"), tab("t3"), tab("t9")}), 2),
                   windowRow(window("8", {tab("t4")}, 1, 100, chrome, 2), 2), appRow("Notes")});
    EXPECT_EQ(model.picks(), picksOf({{w7, tabsPick({"t1"})}, {notes, Pick::whole()}}));
    EXPECT_TRUE(model.waitingWindows().empty());
    EXPECT_EQ(model.traySummary(), "2 apps · 1 window · 1 tab");

    // 4. Its last chosen tab stops being a web page: the window's pick goes
    //    (it does not turn into the whole window).
    model.setRows({windowRow(window("7", {tab("t1", "about:blank"), tab("t3")}), 2),
                   windowRow(window("8", {tab("t4")}, 1, 100, chrome, 2), 2), appRow("Notes")});
    EXPECT_EQ(model.picks(), picksOf({{notes, Pick::whole()}}));
    EXPECT_EQ(model.traySummary(), "1 app");
    EXPECT_EQ(model.startSubline(), "Notes · Easy");

    // 5. Notes quits: nothing is left.
    model.setRows({windowRow(window("7", {tab("t3")}))});
    EXPECT_TRUE(model.picks().empty());
    EXPECT_EQ(model.traySummary(), "Nothing yet");
    EXPECT_TRUE(model.targets(Scope::section).empty());
}

TEST(StartSheetPicks, ARefreshWithTheSameRowsTellsNobody) {
    SheetFixture f;
    f.model.togglePick(w7);
    std::vector<std::string> fields;
    auto watch = f.model.observe([&](std::string_view field) { fields.emplace_back(field); });
    f.model.setRows(SheetFixture::standardRows());
    EXPECT_TRUE(fields.empty());

    // A refresh that only changes a tab's title tells of the rows alone.
    auto rows = SheetFixture::standardRows();
    rows[0] = windowRow(window("7", {tab("t1", "", "Renamed"), tab("t2"), tab("blank", "about:blank")}), 2);
    f.model.setRows(rows);
    EXPECT_EQ(fields, std::vector<std::string>{"rows"});
}

TEST(StartSheetPicks, FirstListPicksItsFirstRowOnce) {
    struct Case {
        const char* name;
        std::vector<TargetRow> rows;
        Picks expected;
    };
    const std::vector<Case> cases{
        {"front tab", {windowRow(window("7", {tab("t1"), tab("t2")}, 2))}, picksOf({{w7, tabsPick({"t2"})}})},
        {"front tab not a web page",
         {windowRow(window("7", {tab("n", "chrome://newtab"), tab("t2")}, 1))},
         picksOf({{w7, tabsPick({"t2"})}})},
        {"no web page", {windowRow(window("7", {tab("n", "about:blank")}))}, picksOf({{w7, Pick::whole()}})},
        {"browser row", {browserRow(), appRow("Notes")}, picksOf({{chromeRow, Pick::whole()}})},
        {"app row", {appRow("Notes")}, picksOf({{notes, Pick::whole()}})},
        {"nothing open", {}, {}},
    };
    for (const auto& c : cases) {
        platform::dispatch::ManualClock clock;
        StartSheetModel model(manualScheduler(clock));
        model.setRows(c.rows);
        EXPECT_TRUE(model.loaded()) << c.name;
        EXPECT_EQ(model.picks(), c.expected) << c.name;
        // Later lists never pick by themselves, even after an empty first one.
        model.clearPicks();
        model.setRows({appRow("Mail")});
        EXPECT_TRUE(model.picks().empty()) << c.name;
    }
}

TEST(StartSheetPicks, TabEditsOfTheCursorWindow) {
    SheetFixture f;
    f.model.openPanel(w7);

    f.model.toggleTab("blank");  // not a web page: refused
    EXPECT_TRUE(f.model.picks().empty());
    f.model.toggleTab("t1");
    EXPECT_EQ(f.model.picks(), picksOf({{w7, tabsPick({"t1"})}}));
    EXPECT_TRUE(f.model.isChosen("t1"));
    f.model.toggleTab("t1");  // the last tab removed: the window stays picked whole
    EXPECT_EQ(f.model.picks(), picksOf({{w7, Pick::whole()}}));
    EXPECT_TRUE(f.model.cursorWhole());
    f.model.toggleTab("gone");  // no such tab
    EXPECT_EQ(f.model.picks(), picksOf({{w7, Pick::whole()}}));
    f.model.removePick(w7);
    EXPECT_TRUE(f.model.picks().empty());

    // A tab that is already chosen can be removed even if it is not a web
    // page any more.
    f.model.commit(picksOf({{w7, tabsPick({"t1", "blank"})}}));
    f.model.toggleTab("blank");
    EXPECT_EQ(f.model.picks(), picksOf({{w7, tabsPick({"t1"})}}));
    EXPECT_EQ(f.model.chosenTabs().size(), 1u);
}

TEST(StartSheetPicks, SwitchingToTheWholeWindowAndBackBringsTheTabsBack) {
    SheetFixture f;
    f.model.openPanel(w7);
    f.model.toggleTab("t1");
    f.model.toggleTab("t2");
    f.model.setWhole(true);
    EXPECT_EQ(f.model.picks(), picksOf({{w7, Pick::whole()}}));
    EXPECT_EQ(f.model.rememberedTabs().at(w7), (std::set<std::string>{"t1", "t2"}));
    f.model.setWhole(false);
    EXPECT_EQ(f.model.picks(), picksOf({{w7, tabsPick({"t1", "t2"})}}));

    // Tabs that closed meanwhile are not brought back …
    f.model.setWhole(true);
    auto rows = SheetFixture::standardRows();
    rows[0] = windowRow(window("7", {tab("t1"), tab("t5")}), 2);
    f.model.setRows(rows);
    f.model.setWhole(false);
    EXPECT_EQ(f.model.picks(), picksOf({{w7, tabsPick({"t1"})}}));

    // … and with none of them left, the front tab is chosen.
    f.model.setWhole(true);
    rows[0] = windowRow(window("7", {tab("t6"), tab("t5")}, 2), 2);
    f.model.setRows(rows);
    f.model.setWhole(false);
    EXPECT_EQ(f.model.picks(), picksOf({{w7, tabsPick({"t5"})}}));

    // A window without a web page stays whole.
    f.model.setWhole(true);
    rows[0] = windowRow(window("7", {tab("n", "about:blank")}), 2);
    f.model.setRows(rows);
    f.model.setWhole(false);
    EXPECT_EQ(f.model.picks(), picksOf({{w7, Pick::whole()}}));
}

TEST(StartSheetPicks, WholeSwitchOnBrowserAndAppRows) {
    SheetFixture f({browserRow(), appRow("Notes")});
    struct Case {
        std::string cursor;
        bool whole;
        Picks expected;
    };
    const Case cases[] = {
        {chromeRow, false, {}},
        {chromeRow, true, picksOf({{chromeRow, Pick::whole()}})},
        {notes, false, {}},
        {notes, true, {}},
    };
    for (const auto& c : cases) {
        f.model.clearPicks();
        f.model.openPanel(chromeRow);
        if (c.cursor == notes) f.model.moveCursor(1);
        ASSERT_EQ(f.model.cursorRowID(), c.cursor);
        EXPECT_EQ(f.model.tabsLocked(), c.cursor == chromeRow);
        f.model.setError("Could not start.");
        f.model.setWhole(c.whole);
        EXPECT_EQ(f.model.picks(), c.expected) << c.cursor << " " << c.whole;
        EXPECT_FALSE(f.model.error()) << "the edit clears the error line even when nothing changed";
    }
}

TEST(StartSheetPicks, ClickingRows) {
    SheetFixture f;
    f.model.openPanel(w7);
    f.model.setTabFilter("lesson");
    f.model.setError("Could not start.");

    f.model.togglePick("w:nothing/1/1");  // no such row: nothing at all happens
    EXPECT_EQ(f.model.error(), "Could not start.");
    EXPECT_TRUE(f.model.panelOpen());

    f.model.togglePick(w7);  // the cursor row: a click picks it whole, the panel stays
    EXPECT_EQ(f.model.picks(), picksOf({{w7, Pick::whole()}}));
    EXPECT_TRUE(f.model.panelOpen());
    EXPECT_EQ(f.model.tabFilter(), "lesson");
    EXPECT_FALSE(f.model.error());

    f.model.togglePick(notes);  // another row: panel closes, filter empties, cursor moves
    EXPECT_FALSE(f.model.panelOpen());
    EXPECT_EQ(f.model.tabFilter(), "");
    EXPECT_EQ(f.model.cursorRowID(), notes);
    f.model.togglePick(notes);
    EXPECT_EQ(f.model.picks(), picksOf({{w7, Pick::whole()}}));
}

TEST(StartSheetPicks, RemovingTabsFromCards) {
    SheetFixture f;
    f.model.commit(picksOf({{w7, tabsPick({"t1", "t2"})}, {notes, Pick::whole()}}));
    f.model.setError("Could not start.");
    f.model.removeTab("t9", notes);  // not a tabs pick: nothing, the error stays
    EXPECT_EQ(f.model.error(), "Could not start.");
    f.model.removeTab("t1", w7);
    EXPECT_EQ(f.model.picks().at(w7), tabsPick({"t2"}));
    EXPECT_FALSE(f.model.error());
    f.model.removeTab("t2", w7);
    EXPECT_EQ(f.model.picks().at(w7), Pick::whole());
    f.model.clearPicks();
    EXPECT_FALSE(f.model.hasPicks());
    EXPECT_EQ(f.model.rememberedTabs().at(w7), (std::set<std::string>{"t2"}));
}

TEST(StartSheetPicks, ParkedWindowPicksComeBackOrAreForgotten) {
    SheetFixture f;
    f.model.openPanel(w7);
    f.model.toggleTab("t1");

    // The window vanishes into its browser row, then comes back alone.
    f.model.setRows({browserRow(), appRow("Notes")});
    EXPECT_EQ(f.model.picks(), picksOf({{chromeRow, Pick::whole()}}));
    f.model.setRows(SheetFixture::standardRows());
    EXPECT_EQ(f.model.picks(), picksOf({{w7, tabsPick({"t1"})}}));

    // Unpicking the browser row while the window waits forgets the window.
    f.model.setRows({browserRow(), appRow("Notes")});
    f.model.removePick(chromeRow);
    EXPECT_TRUE(f.model.waitingWindows().empty());
    f.model.setRows(SheetFixture::standardRows());
    EXPECT_TRUE(f.model.picks().empty());
}

TEST(StartSheetPicks, AWholeBrowserBecomesAllItsWindows) {
    SheetFixture f({browserRow(100, chrome, BrowserAccess::granted, 0), appRow("Notes")});
    f.model.togglePick(chromeRow);
    f.model.setRows(SheetFixture::standardRows());
    EXPECT_EQ(f.model.picks(), picksOf({{w7, Pick::whole()}, {w8, Pick::whole()}}));
    EXPECT_EQ(f.model.traySummary(), "1 app · 2 windows");
}

// Two rules of one refresh can write the same window: an explicit window
// pick wins over the rule that picks every window of a vanished browser,
// whichever of them is visited first.
TEST(StartSheetPicks, AnExplicitWindowPickWinsOverABrowserWideRule) {
    const std::string secondCopy = "b:com.google.Chrome/200";
    const std::vector<TargetRow> windowAndSecondCopy{windowRow(window("7", {tab("t1"), tab("t2")})), browserRow(200)};
    const std::vector<TargetRow> windowAlone{windowRow(window("7", {tab("t1"), tab("t2")}))};

    // The window is still listed when the second copy's row vanishes.
    SheetFixture listed(windowAndSecondCopy);
    listed.model.commit(picksOf({{w7, tabsPick({"t1"})}, {secondCopy, Pick::whole()}}));
    listed.model.setRows(windowAlone);
    EXPECT_EQ(listed.model.picks(), picksOf({{w7, tabsPick({"t1"})}}));

    // The window comes back from parking under the first copy's row while
    // the second copy's row vanishes in the same refresh (the second copy is
    // visited after the first).
    SheetFixture parked(windowAndSecondCopy);
    parked.model.commit(picksOf({{w7, tabsPick({"t1"})}, {secondCopy, Pick::whole()}}));
    parked.model.setRows({browserRow(100), browserRow(200)});
    ASSERT_EQ(parked.model.picks(), picksOf({{chromeRow, Pick::whole()}, {secondCopy, Pick::whole()}}));
    parked.model.setRows(windowAlone);
    EXPECT_EQ(parked.model.picks(), picksOf({{w7, tabsPick({"t1"})}}));
}

TEST(StartSheetPicks, CursorAndHoverFollowTheRows) {
    SheetFixture f;
    f.model.commit(picksOf({{notes, Pick::whole()}}));
    f.model.openPanel(w8);
    f.model.panelHoverEntered("t4");
    f.clock.advance(StartSheetModel::hoverDelay);
    ASSERT_TRUE(f.model.hoveredTab());

    // The panel's tab closes while its window stays: the hover goes.
    auto rows = SheetFixture::standardRows();
    rows[1] = windowRow(window("8", {tab("t5")}, 1, 100, chrome, 2), 2);
    f.model.setRows(rows);
    EXPECT_FALSE(f.model.hover());
    EXPECT_TRUE(f.model.panelOpen());

    // The cursor's window closes: the cursor moves to the first picked row.
    rows.erase(rows.begin() + 1);
    f.model.setRows(rows);
    EXPECT_EQ(f.model.cursorRowID(), notes);
    EXPECT_FALSE(f.model.panelOpen());
}

TEST(StartSheetPicks, AppChoicesAndOpenApps) {
    platform::dispatch::ManualClock clock;
    StartSheetModel model(manualScheduler(clock));
    model.setRows({windowRow(window("7", {tab("t1")})), windowRow(window("8", {tab("t2")})),
                   browserRow(0, safari, BrowserAccess::denied, 0), appRow("Zed"), appRow("notes", 0, 0),
                   appRow("Mail")});
    using core::AllowedApp;
    EXPECT_EQ(model.appChoices(), (std::vector<AllowedApp>{{"com.google.Chrome", "Chrome"},
                                                           {"com.example.Mail", "Mail"},
                                                           {"com.example.notes", "notes"},
                                                           {"com.apple.Safari", "Safari"},
                                                           {"com.example.Zed", "Zed"}}));
    EXPECT_EQ(model.openApps(),
              (std::vector<AllowedApp>{
                  {"com.google.Chrome", "Chrome"}, {"com.example.Zed", "Zed"}, {"com.example.Mail", "Mail"}}));
}

}  // namespace
}  // namespace tarnhollow::testing::sheet
