/*
 * Reads back what the start sheet model derives from its rows and picks: cards, one-line texts,
 * window labels and the targets a session would get. The usual path is to build a SheetFixture
 * with rows, commit picks keyed by row id, then ask the model; the fixture's rows decide the order
 * of cards and targets, while the picks only say what is kept. Picks may name tabs or rows that
 * are not listed, and several tests pin how the various readers treat such ids, because they do
 * not agree: some count them and some drop them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StartSheetFixtures.h"
#include "TarnhollowCore/Domain/Plan.h"

namespace tarnhollow::testing::sheet {
namespace {

using core::ExitMode;
using core::PlanTarget;
using core::Scope;
using PickCard = StartSheetModel::PickCard;

// The start label depends on the length alone: it shows 45 min here although canStart is false for
// want of a pick.
TEST(StartSheetSummaries, NothingPicked) {
    SheetFixture f;
    EXPECT_TRUE(f.model.pickCards().empty());
    EXPECT_TRUE(f.model.targets(Scope::page).empty());
    EXPECT_EQ(f.model.traySummary(), "Nothing yet");
    EXPECT_EQ(f.model.startSubline(), "Pick at least one app, window or tab");
    EXPECT_EQ(f.model.panelSummary(), "Nothing from this window yet");
    EXPECT_FALSE(f.model.canStart(Scope::page));
    EXPECT_EQ(f.model.startLabel(), "Start focus · 45 min");
}

TEST(StartSheetSummaries, CardsAndTextsOfMixedPicks) {
    SheetFixture f;
    // The set for the first window is out of order and holds one id the window does not have. The
    // card drops that id and shows 2 tabs, while the tray text below counts 3.
    f.model.commit(picksOf({{w7, tabsPick({"t2", "t1", "gone"})}, {w8, Pick::whole()}, {mail, Pick::whole()}}));
    f.model.setExitMode(ExitMode::breaks);

    const auto cards = f.model.pickCards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].rowID, w7);
    EXPECT_EQ(cards[0].windowLabel, "Window 1");  // the row label without its leading spaces
    EXPECT_EQ(cards[0].detail, "2 tabs");
    ASSERT_EQ(cards[0].tabs.size(), 2u);
    EXPECT_EQ(cards[0].tabs[0].id, "t1");  // the window's order, not the set's
    EXPECT_EQ(cards[1].detail, "Whole window");
    EXPECT_TRUE(cards[1].tabs.empty());
    EXPECT_EQ(cards[2], (PickCard{mail, "com.example.Mail", "Mail", "", "Whole app", {}}));

    // The tab count of the picks counts every chosen id, even one whose tab
    // is gone.
    EXPECT_EQ(f.model.traySummary(), "2 apps · 2 windows · 3 tabs");
    // Chrome is named once although two of its windows are picked, so names are merged per app.
    EXPECT_EQ(f.model.startSubline(), "Chrome, Mail · 3 tabs · Breaks");
    // Picking single tabs changes a row's subtitle to the count of tabs still listed. The second
    // row is picked whole and keeps its usual subtitle.
    EXPECT_EQ(f.model.subtitle(f.model.rows()[0]), "2 selected tabs");
    EXPECT_EQ(f.model.subtitle(f.model.rows()[1]), "Tab t4");
    EXPECT_EQ(f.model.subtitle(f.model.rows()[3]), "1 window");
}

TEST(StartSheetSummaries, PanelSummaryOfTheCursorRow) {
    SheetFixture f({windowRow(window("7", {tab("t1")})), browserRow(), appRow("Notes")});
    struct Case {
        Picks picks;
        std::string cursor;
        std::string expected;
    };
    // The panel counts chosen ids without looking them up: {t1, x} gives 2 tabs although the
    // window only has t1. The last case shows that a pick of the whole browser row does not count
    // for one of its windows.
    const Case cases[] = {
        {picksOf({{w7, tabsPick({"t1"})}}), w7, "Keeping 1 tab"},
        {picksOf({{w7, tabsPick({"t1", "x"})}}), w7, "Keeping 2 tabs"},
        {picksOf({{w7, Pick::whole()}}), w7, "Keeping the whole window"},
        {picksOf({{chromeRow, Pick::whole()}}), chromeRow, "Keeping the whole app"},
        {picksOf({{chromeRow, Pick::whole()}}), w7, "Nothing from this window yet"},
    };
    for (const auto& c : cases) {
        f.model.commit(c.picks);
        f.model.openPanel(c.cursor);
        EXPECT_EQ(f.model.panelSummary(), c.expected) << c.cursor;
    }
}

TEST(StartSheetSummaries, StartNeedsAPickAndAValidLength) {
    SheetFixture f;
    f.model.commit(picksOf({{notes, Pick::whole()}}));
    EXPECT_TRUE(f.model.canStart(Scope::site));
    core::Preferences preferences;
    // Index 3 makes the length come from customMinutes, which the loop below varies.
    preferences.durationIndex = 3;
    // Text that gives no valid length leaves minutes empty, which blocks the start even with a
    // pick and removes the length from the label. 481 fails and 480 passes further down, so the
    // upper bound is inclusive.
    for (const char* text : {"", "0", "481", "abc"}) {
        preferences.customMinutes = text;
        f.model.prepare(preferences);
        EXPECT_FALSE(f.model.minutes()) << text;
        EXPECT_FALSE(f.model.canStart(Scope::site)) << text;
        EXPECT_EQ(f.model.startLabel(), "Start focus") << text;
    }
    preferences.customMinutes = "480";
    // The pick was committed once, before the loop; prepare changes the length and leaves the
    // picks in place.
    f.model.prepare(preferences);
    EXPECT_TRUE(f.model.canStart(Scope::site));
    EXPECT_EQ(f.model.startLabel(), "Start focus · 480 min");
}

TEST(StartSheetSummaries, WindowLabels) {
    struct Case {
        WindowItem window;
        std::int64_t ofCount;
        std::string label;
    };
    const Case cases[] = {
        {window("7", {tab("t1")}, 1, 100, chrome, 1, true), 1, "Incognito"},
        {window("7", {tab("t1")}, 1, 100, chrome, 2, false), 2, "Window 2"},
        {window("7", {tab("t1")}, 1, 100, chrome, 2, true), 2, "Incognito · Window 2"},
        {window("7", {tab("t1")}), 1, ""},
    };
    // The number appears only when ofCount is above 1, and a private window keeps its word either
    // way. The fixture is built anew per case because the label comes from the row.
    for (const auto& c : cases) {
        SheetFixture f({windowRow(c.window, c.ofCount)});
        f.model.togglePick(w7);
        EXPECT_EQ(f.model.pickCards().at(0).windowLabel, c.label);
    }
}

TEST(StartSheetSummaries, TargetsFollowRowOrderAndKeepOnlyLockableTabs) {
    SheetFixture f({appRow("Notes"), windowRow(window("7", {tab("t1"), tab("blank", "about:blank"), tab("t2")})),
                    windowRow(window("8", {tab("t4")})), browserRow(100), browserRow(200)});
    // Listed in another order than the rows on purpose. Six picks become four targets: the
    // unlisted app is dropped and the two Chrome browser rows merge.
    const Picks picks = picksOf({{"b:com.google.Chrome/200", Pick::whole()},
                                 {chromeRow, Pick::whole()},
                                 {w8, tabsPick({"gone", "x"})},
                                 {w7, tabsPick({"t2", "blank", "t1"})},
                                 {notes, Pick::whole()},
                                 {"a:not.listed", Pick::whole()}});
    const auto targets = f.model.targets(picks, Scope::site);
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_TRUE(targets[0].as<PlanTarget::App>());
    // A null result means the target is of another kind, so this must be asserted before the tabs
    // are read. The about:blank tab was chosen too but is left out, which leaves 2 of 3.
    const auto* tabs = targets[1].as<PlanTarget::BrowserTabs>();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->tabs.size(), 2u);
    EXPECT_EQ(tabs->tabs[0].tab.id, "t1");
    EXPECT_EQ(tabs->tabs[1].tab.id, "t2");
    EXPECT_EQ(tabs->tabs[1].scope, Scope::site);
    // Chosen ids that are all gone: the window is kept whole.
    EXPECT_TRUE(targets[2].as<PlanTarget::BrowserWindow>());
    // Two rows of one browser give one whole-browser target.
    ASSERT_TRUE(targets[3].as<PlanTarget::BrowserWhole>());
    EXPECT_EQ(targets[3].as<PlanTarget::BrowserWhole>()->browser, chrome);
}

}  // namespace
}  // namespace tarnhollow::testing::sheet
