// The start sheet as a person uses it, over the real flow: rows with their
// identifiers, picking an app or a browser row's tick, a browser row's tab
// panel, the tray's cards and clear link, the list's height and the
// positions it reports, the search, the header buttons, the error line and
// the start button that starts a real launch only when the flow can start.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Sheet/SheetViewFixture.h"
#include "TarnhollowUI/Sheet/StayingOpenTray.h"
#include "TarnhollowUI/Sheet/TargetList.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace Copy = core::Copy;
using Look = TargetListLook;

// The room for the list is the available height less 428 and the tray, with 12 more taken off only
// when there is a tray, then held between 150 and 300. So 700 with no tray gives 272, 700 with a
// tray of 60 gives 200, and 500 with a tray of 80 would give -20 and is raised to 150. Infinity
// and a height that is not a number both end at 300, so neither can reach the layout.
TEST(SheetGeometryRoom, TheListMayGrowWithinItsBounds) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double available, tray, expected;
    } cases[] = {{inf, 0, 300},   {700, 0, 272},  {700, 60, 200}, {500, 80, 150},
                 {0, 0, 150},     {1000, 0, 300}, {std::nan(""), 0, 300}};
    for (const auto& c : cases) {
        EXPECT_EQ(SheetGeometry::listMaxHeight(c.available, c.tray), c.expected) << c.available << " " << c.tray;
    }
    // Before a height has been set, the geometry answers as if the room were unlimited, so a first
    // layout can already use it.
    SheetGeometry fresh;
    EXPECT_EQ(fresh.listMaxHeight(), 300);
}

TEST(TargetListLookTest, PickedNeighboursJoinWithTintedSeams) {
    // Rows 2, 3 and 4 of five are picked.
    const std::vector<bool> picked{false, true, true, true, false};
    // The first flag says that the row above is picked too, the second that the row below is. A
    // row that is not picked joins nothing, even beside a picked one: row 0 stays false on both
    // sides though row 1 is picked.
    EXPECT_EQ(Look::joins(picked, 0), (Look::Joins{false, false}));
    EXPECT_EQ(Look::joins(picked, 1), (Look::Joins{false, true}));
    EXPECT_EQ(Look::joins(picked, 2), (Look::Joins{true, true}));
    EXPECT_EQ(Look::joins(picked, 3), (Look::Joins{true, false}));
    // A lone row has no neighbour on either side, so both lookups must stay inside the vector.
    EXPECT_EQ(Look::joins({true}, 0), (Look::Joins{false, false}));

    std::vector<Look::RowFacts> rows;
    for (std::size_t i = 0; i < picked.size(); ++i) rows.push_back({"r" + std::to_string(i), picked[i], false});
    using S = Look::Separator;
    // The first flag holds for each row but the last, which has nothing below it to be parted
    // from. The second holds where this row and the next are both picked (rows 1 and 2), and the
    // third where the row itself is picked (rows 1 to 3). Row 3 therefore differs from row 2 only
    // in the second flag.
    const S expected[] = {{true, false, false}, {true, true, true}, {true, true, true}, {true, false, true}, {}};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Look::separator(rows, i, std::nullopt), expected[i]) << i;
}

// A separator belongs to the row above it, so row i's line lies between rows i and i + 1. Lighting
// row 2 must take away two lines, its own and that of row 1, while row 0's line touches neither
// edge and stays.
TEST(TargetListLookTest, TheHoveredAndThePanelRowLoseTheirSeparators) {
    std::vector<Look::RowFacts> rows{{"a", false, false}, {"b", false, false}, {"c", false, false}, {"d", false, false}};
    EXPECT_TRUE(Look::separator(rows, 0, std::nullopt).shown);
    EXPECT_TRUE(Look::separator(rows, 0, "c").shown);
    EXPECT_FALSE(Look::separator(rows, 1, "c").shown);
    EXPECT_FALSE(Look::separator(rows, 2, "c").shown);
    // The row whose panel is open loses the same two lines with no hover at all, so the two causes
    // are checked apart.
    rows[2].panelRow = true;
    EXPECT_FALSE(Look::separator(rows, 1, std::nullopt).shown);
    EXPECT_FALSE(Look::separator(rows, 2, std::nullopt).shown);
    EXPECT_TRUE(Look::separator(rows, 0, std::nullopt).shown);
}

// The label depends on the kind of row only while it is not picked: a single browser window speaks
// of the window, a browser or an app of the whole app. Once picked, the label offers to let go
// instead.
TEST(TargetListLookTest, WholePickLabelsAndFills) {
    const auto window = core::TargetRow::browserWindow(core::WindowItem{}, 1);
    const auto browser = core::TargetRow::browser(core::BrowserListing{});
    const auto app = core::TargetRow::app(core::AppItem{"x", "X", 1, std::nullopt, 1});
    EXPECT_EQ(Look::wholePickLabel(window, false), Copy::keepWholeWindow);
    EXPECT_EQ(Look::wholePickLabel(browser, false), Copy::keepWholeApp);
    EXPECT_EQ(Look::wholePickLabel(app, false), Copy::keepWholeApp);
    EXPECT_EQ(Look::wholePickLabel(window, true), Copy::letGo);
    const auto& light = Palette::light();
    const auto& dark = Palette::darkPalette();
    // The arguments after the palette are picked, then hovered. Picked wins: a picked row keeps
    // the same 0.16 accent under the pointer, and the faint 0.04 ink shows only on a hovered row
    // that is not picked.
    EXPECT_EQ(Look::fill(light, true, true), light.accent.opacity(0.16));
    EXPECT_EQ(Look::fill(dark, true, false), dark.accent.opacity(0.16));
    EXPECT_EQ(Look::fill(light, false, true), light.ink.opacity(0.04));
    EXPECT_EQ(Look::fill(dark, false, false), v::Color::clear());
}

TEST(StartSheet, RowsShowWithTheirIdentifiersAndPicksFillTheTray) {
    SheetScene s;
    s.show();
    for (const auto& id : {SheetScene::notes, SheetScene::chrome7, SheetScene::safari9}) {
        EXPECT_TRUE(s.has("target-" + id)) << id << "\n" << s.text();
    }
    EXPECT_TRUE(s.shows(std::string(Copy::sheetTitle)));
    EXPECT_TRUE(s.shows(std::string(Copy::pickSomethingAbove)));
    EXPECT_FALSE(s.has("clear-picks"));
    // With nothing picked the sheet can't start, and the clear link is absent rather than
    // disabled.
    EXPECT_FALSE(s.driver->element("start").enabled);

    s.click("target-" + SheetScene::notes);
    EXPECT_TRUE(s.sheet().isPicked(SheetScene::notes));
    EXPECT_NE(s.driver->element("target-" + SheetScene::notes).traits & v::traitSelected, 0u);
    // The pick is in the model as soon as the click returns, but the card comes in over time.
    // Letting a second pass first keeps the lookups below from depending on a half-run animation.
    s.finish();
    ASSERT_TRUE(s.has("pick-" + SheetScene::notes)) << s.text();
    EXPECT_TRUE(s.has("remove-" + SheetScene::notes));
    EXPECT_TRUE(s.has("clear-picks"));
    EXPECT_TRUE(s.driver->element("start").enabled);
    EXPECT_NE(s.driver->element("staying-open").dump().find("1 app"), std::string::npos);

    // Clearing has to undo each effect of the pick: the model's picks, the card, the link itself
    // and the start button. Time must pass here too, or a card on its way out could still be
    // found.
    s.click("clear-picks");
    s.finish();
    EXPECT_FALSE(s.sheet().hasPicks());
    EXPECT_FALSE(s.has("pick-" + SheetScene::notes));
    EXPECT_FALSE(s.has("clear-picks"));
    EXPECT_FALSE(s.driver->element("start").enabled);
}

TEST(StartSheet, ABrowserRowOpensItsPanelAndItsTickPicksItWhole) {
    SheetScene s;
    s.show();
    const auto row = "target-" + SheetScene::chrome7;
    EXPECT_EQ(s.driver->element(row).hint, Copy::showTabs);
    // A click on the row itself opens the panel and picks nothing, unlike the Notes row, where the
    // same click is the pick.
    s.click(row);
    EXPECT_TRUE(s.sheet().panelOpen());
    EXPECT_TRUE(s.sheet().isPanelRow(SheetScene::chrome7));
    EXPECT_FALSE(s.sheet().isPicked(SheetScene::chrome7));

    // The tick sits left of the chevron cell and the trailing padding.
    const auto frame = s.driver->frame(row);
    // The click goes 47 points in from the row's right edge (10 + 14 + 9 + 14), at mid height. It
    // is aimed by position because a click by the row's identifier opens or closes the panel. A
    // change to the row's trailing layout has to be carried into these numbers.
    s.driver->click(v::Point{frame.maxX() - 10 - 14 - 9 - 14, frame.midY()});
    s.redraw();
    EXPECT_TRUE(s.sheet().isPicked(SheetScene::chrome7));
    EXPECT_TRUE(s.sheet().panelOpen()) << "the tick leaves the row's own panel open";
    s.finish();
    EXPECT_TRUE(s.has("pick-" + SheetScene::chrome7));

    // A second click on the row closes the panel and leaves the pick made by the tick alone.
    s.click(row);
    EXPECT_FALSE(s.sheet().panelOpen());
    EXPECT_TRUE(s.sheet().isPicked(SheetScene::chrome7));
}

TEST(StartSheet, ChosenTabsShowAsChipsThatCanBeRemoved) {
    SheetScene s;
    // Toggling a tab takes only the tab's identifier, so the panel has to be opened on the Chrome
    // window first to say whose tabs are meant. The choice is made before the view is mounted, so
    // the tray must also build its chips from picks that already exist.
    s.sheet().openPanel(SheetScene::chrome7);
    s.flow().toggleTab("t1");
    s.flow().toggleTab("t2");
    s.show();
    s.finish();
    ASSERT_TRUE(s.has("pick-" + SheetScene::chrome7)) << s.text();
    EXPECT_TRUE(s.has("remove-tab-t1"));
    EXPECT_TRUE(s.has("remove-tab-t2"));
    s.click("remove-tab-t1");
    s.finish();
    EXPECT_FALSE(s.has("remove-tab-t1"));
    EXPECT_TRUE(s.has("remove-tab-t2"));
    // Removing the window's card drops the whole pick, including the tab that was still chosen.
    s.click("remove-" + SheetScene::chrome7);
    s.finish();
    EXPECT_FALSE(s.has("pick-" + SheetScene::chrome7));
}

TEST(StartSheet, TheListGrowsWithItsRowsUpToTheRoomAndReportsWhereTheyAre) {
    SheetScene s(8);
    s.show();
    const auto rows = s.sheet().visibleRows();
    // The eight added apps must really be listed, since the height check below means something
    // only when the rows want more than the room. The assertion also covers the reads of the first
    // two rows.
    ASSERT_GE(rows.size(), 10u);
    s.finish();
    // Many rows: the list stops at the room the geometry gives.
    EXPECT_DOUBLE_EQ(s.geometry->anchors().at(core::TourStep::targets).height, 300);
    for (const auto step : {core::TourStep::duration, core::TourStep::strictness})
        EXPECT_TRUE(s.geometry->anchors().contains(step));
    const auto& tops = s.geometry->rowTops();
    ASSERT_TRUE(tops.contains(rows[0].id()) && tops.contains(rows[1].id()));
    // The tops are compared with each other rather than with fixed numbers, so the check holds
    // wherever the list itself lies.
    EXPECT_DOUBLE_EQ(tops.at(rows[1].id()) - tops.at(rows[0].id()), Look::rowHeight);

    // The sheet is already mounted, so the new height has to reach the list through the shared
    // geometry. The tray takes room even without picks, which is why the gap of 12 counts. A tray
    // of 60 would leave 700 - 428 - 12 - 60 = 200; the sum holds as written while the tray is at
    // most 110, beyond which the floor of 150 takes over.
    s.geometry->setAvailableHeight(700);
    s.finish();
    EXPECT_DOUBLE_EQ(s.geometry->anchors().at(core::TourStep::targets).height, 700 - 428 - 12 - s.geometry->trayHeight());

    // A search leaves three rows: the list is as tall as they are.
    s.sheet().setAppFilter("chrome");
    s.finish();
    EXPECT_DOUBLE_EQ(s.geometry->anchors().at(core::TourStep::targets).height, 2 * Look::rowHeight);
    // With no row left, the list says so in words instead of standing empty.
    s.sheet().setAppFilter("nothing like this");
    s.finish();
    EXPECT_TRUE(s.shows(std::string(Copy::noAppMatches)));
}

TEST(StartSheet, AHoverRedrawsTheRowsItLightsWhateverTheNumberOfRows) {
    // The pointer going from one row to the next runs the bodies of the
    // list and of the two rows whose light changed, never all the rows.
    auto hoverWork = [](int extraApps) {
        SheetScene s(extraApps);
        s.show();
        s.finish();
        // The pointer first rests on one row and the animations end, so the count taken next
        // covers only the move: one row going dark and another lighting up.
        s.driver->hover("target-" + SheetScene::notes);
        s.finish();
        const auto before = s.driver->host().graph().evaluations();
        s.driver->hover("target-" + SheetScene::safari9);
        s.redraw();
        // Whether the light really moved is returned with the count, as two equal counts would
        // prove nothing if the second hover had missed its row.
        const bool lit = s.sheet().hover() && s.sheet().hover()->rowID == SheetScene::safari9;
        return std::pair{s.driver->host().graph().evaluations() - before, lit};
    };
    const auto [few, litFew] = hoverWork(0);
    const auto [many, litMany] = hoverWork(30);
    EXPECT_TRUE(litFew && litMany);
    EXPECT_GT(few, 0u);
    // The cost is compared between two sizes of list, not with a fixed number, so a change to how
    // a row is built doesn't break the test, but a hover that reaches further rows does.
    EXPECT_EQ(many, few);
}

TEST(StartSheet, TypingInTheSearchFieldFiltersTheRows) {
    SheetScene s;
    s.show();
    // Typing goes to the focused field, so this covers the way from the field into the model;
    // other tests set the filter on the model directly.
    s.driver->focus("app-search");
    s.driver->type("not");
    s.redraw();
    EXPECT_EQ(s.sheet().appFilter(), "not");
    s.finish();
    EXPECT_TRUE(s.has("target-" + SheetScene::notes));
    EXPECT_FALSE(s.has("target-" + SheetScene::chrome7));
}

TEST(StartSheet, TheTrayScrollsOnlyPastItsBox) {
    SheetScene s(8);
    s.show();
    // Three cards need 3 * 36 + 2 * 6 = 120 points, well inside the box, so this height is the
    // tray's natural one and serves as the measure for the rest of the test.
    for (int i = 0; i < 3; ++i) s.sheet().togglePick("a:com.example.App" + std::to_string(i));
    s.finish();
    const double few = s.geometry->trayHeight();
    EXPECT_DOUBLE_EQ(s.driver->frame("staying-open").height, few);
    for (int i = 3; i < 8; ++i) s.sheet().togglePick("a:com.example.App" + std::to_string(i));
    s.finish();
    s.finish();
    // Eight cards pass 220 pt: the cards scroll in a box of exactly 220 pt.
    const double header = few - 24 - 10 - (3 * 36 + 2 * 6);
    EXPECT_NEAR(s.geometry->trayHeight(), 24 + header + 10 + StayingOpenTray::scrollHeight, 1.0);
    EXPECT_TRUE(s.has("pick-a:com.example.App7"));
    s.click("clear-picks");
    s.finish();
    EXPECT_LT(s.geometry->trayHeight(), few);
}

TEST(StartSheet, StartRunsARealLaunchOnlyWhenTheFlowCanStart) {
    SheetScene s;
    s.show();
    // This click comes before any pick and must leave no plan behind, which shows that the button
    // is held back in fact and not only in looks.
    s.click("start");
    EXPECT_TRUE(s.f.launcher->plans.empty());
    s.click("target-" + SheetScene::notes);
    s.finish();
    EXPECT_NE(s.driver->element("start").dump().find("Start focus · 45 min"), std::string::npos);
    EXPECT_NE(s.driver->element("start").dump().find("Notes"), std::string::npos);
    s.click("start");
    // Exactly one plan proves that the earlier click was not kept and run later, and it guards the
    // read of the front element below.
    ASSERT_EQ(s.f.launcher->plans.size(), 1u);
    EXPECT_EQ(s.f.launcher->plans.front().appNames(), std::vector<std::string>{"Notes"});
}

TEST(StartSheet, TheErrorLineShowsTheLastFailure) {
    SheetScene s;
    s.show();
    EXPECT_FALSE(s.shows("It went wrong"));
    // The error is set on the model after the sheet is mounted, so a redraw alone has to bring the
    // line in.
    s.sheet().setError("It went wrong.");
    s.redraw();
    EXPECT_TRUE(s.shows("It went wrong."));
}

TEST(StartSheet, HeaderButtonsAndPillsCallTheFlow) {
    SheetScene s;
    s.show();
    EXPECT_NE(s.driver->element("duration-menu").dump().find("45"), std::string::npos);
    EXPECT_NE(s.driver->element("difficulty-menu").dump().find("Easy"), std::string::npos);
    s.click("duration-menu");
    EXPECT_EQ(s.sheet().menu(), core::StartSheetModel::Menu::duration);
    EXPECT_NE(s.driver->element("duration-menu").traits & v::traitSelected, 0u);
    // The menu is closed through the model, so the header buttons are tried with nothing open over
    // the sheet.
    s.sheet().closeMenu();
    s.redraw();

    s.click("sheet-settings");
    EXPECT_EQ(s.flow().page(), core::AppFlow::Page::settings);
    s.flow().closeSettings();
    s.redraw();
    s.click("sheet-close");
    // The close button has already ended the sheet here, and the scene's destructor closes it once
    // more, so closing has to be harmless when the flow is idle.
    EXPECT_EQ(s.flow().phase(), core::AppFlow::Phase::idle);
}

TEST(StartSheet, TheScheduledTabGlancesAtTheCalendar) {
    SheetScene s(0, true);
    s.show();
    s.click("tab-scheduled");
    EXPECT_EQ(s.sheet().tab(), core::StartSheetModel::Tab::scheduled);
    s.finish();
    EXPECT_TRUE(s.shows(std::string(Copy::scheduledTitle)));
    EXPECT_TRUE(s.shows(std::string(Copy::nothingReservedYet)));
    EXPECT_FALSE(s.has("start"));
    EXPECT_FALSE(s.has("app-search"));
    EXPECT_TRUE(s.has("plan-your-week"));

    auto& center = *s.flow().reservations();
    std::vector<core::Reservation> made;
    for (int i = 0; i < 5; ++i) {
        core::Reservation r;
        r.id = platform::foundation::UUID::random();
        // The first reservation is for an app that the fake catalogue does not hold. It must still
        // get its place in the glance.
        r.app = core::ReservedApp{i == 0 ? "com.example.Gone" : "com.example.Notes", i == 0 ? "Gone" : "Notes", false};
        // The days run from tomorrow to five days ahead, one reservation each, so the order in the
        // glance follows the order of creation and no result depends on the time of day. They
        // start at 9 * 60 = 540 minutes, which is nine o'clock.
        r.day = core::CalendarDay::of(center.now(), center.calendar()).adding(1 + i);
        r.firstDay = r.day;
        r.start = 9 * 60;
        r.length = 30;
        center.create(r, true);
        made.push_back(r);
    }
    s.redraw();
    s.finish();
    // The glance lists the three nearest and counts the rest: five made less three shown gives the
    // 2 in the line below them.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.has("glance-" + made[i].id.uuidString())) << i;
    EXPECT_FALSE(s.has("glance-" + made[3].id.uuidString()));
    EXPECT_EQ(s.label("glance-more"), Copy::moreOnTheCalendar(2));
}

TEST(StartSheet, TheLoginNoticeTurnsOpeningAtLoginOn) {
    SheetScene s(0, true);
    s.show();
    s.click("tab-scheduled");
    s.finish();
    ASSERT_TRUE(s.has("reserve-open-at-login")) << s.text();
    s.driver->press("reserve-open-at-login");
    s.redraw();
    // The press must reach the login item itself, and the notice then goes away because it has
    // nothing left to offer.
    EXPECT_TRUE(s.f.loginItem->enabled);
    EXPECT_FALSE(s.has("reserve-open-at-login"));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
