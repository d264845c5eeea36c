/*
 * Drives a start sheet model through the calls its views make and checks what its getters report
 * after each step: hover previews, cursor, filters, tab panel, page switches and change notices.
 * Time comes from a manual clock, so a preview timer runs out when a test advances that clock and
 * no test really waits. Hover, cursor, panel and filters share one model state, so a single call
 * such as moving the cursor or clicking a row is often checked for its effect on several of them.
 * The order of calls inside a test matters, because later expectations build on the cursor, panel
 * or hover left by earlier ones.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "StartSheetFixtures.h"
#include "Support/LocaleScope.h"
#include "ViewWatch.h"

namespace tarnhollow::testing::sheet {
namespace {

using Hover = StartSheetModel::Hover;
using Tab = StartSheetModel::Tab;

// The delays come from the model, but some waits below are plain numbers and rest on them: 0.2 has
// to be shorter than the show delay, and 1 has to be longer than either delay, or those tests
// would fail or prove nothing.
constexpr double showDelay = StartSheetModel::hoverDelay;
constexpr double hideDelay = StartSheetModel::hoverHideDelay;

// Builds the expected value for a row's own preview, with the panel flag false and no tab. The
// jump flag is true when a preview appeared after the full delay and false when it moved over from
// one already visible; hiding a preview leaves the flag as it was.
Hover rowHover(std::string rowID, bool visible, bool jump) { return Hover{std::move(rowID), visible, jump, false, {}}; }

// Rows: Chrome window 7, Chrome window 8, a Safari browser row, Notes, Mail.
std::vector<TargetRow> navigationRows() {
    // The insert position counts on the two Chrome windows coming first, which puts Safari between
    // them and Notes. The cursor tests step through exactly this order.
    auto rows = SheetFixture::standardRows();
    rows.insert(rows.begin() + 2, browserRow(50, safari, BrowserAccess::granted, 2, true));
    return rows;
}
// Has to match the id of the row built above: the number after the slash is the first argument
// given to browserRow, so change both together.
const std::string safariRow = "b:com.apple.Safari/50";

TEST(StartSheetHover, PreviewShowsAfterTheDelayAndMovesAtOnceWhileShown) {
    SheetFixture f;
    f.model.hoverEntered(notes);
    // Stops just short of the delay, so that the next 0.01 brings the timer exactly to its due
    // time.
    f.clock.advance(showDelay - 0.01);
    EXPECT_FALSE(f.model.hover());
    f.clock.advance(0.01);
    EXPECT_EQ(f.model.hover(), rowHover(notes, true, true));
    EXPECT_EQ(f.model.hoveredRow()->id(), notes);

    // The clock does not advance here: with a preview already visible, the new row takes it over
    // at once, and jump turns false.
    f.model.hoverEntered(mail);
    EXPECT_EQ(f.model.hover(), rowHover(mail, true, false));
}

TEST(StartSheetHover, CrossingARowQuicklyShowsNothing) {
    SheetFixture f;
    f.model.hoverEntered(notes);
    f.clock.advance(0.2);
    f.model.hoverEntered(mail);  // restarts the delay for the new row
    // 0.4 has passed in total, but Mail has waited just 0.2 of it because its delay began when it
    // was entered.
    f.clock.advance(0.2);
    f.model.hoverLeft();
    // Long enough for a show timer to fire if leaving the row had not cancelled it.
    f.clock.advance(5);
    EXPECT_FALSE(f.model.hover());
}

TEST(StartSheetHover, LeavingHidesAfterTheHideDelayUnlessARowIsEnteredFirst) {
    SheetFixture f;
    f.model.hoverEntered(notes);
    f.clock.advance(showDelay);
    f.model.hoverLeft();
    f.clock.advance(hideDelay - 0.01);
    // Entered with 0.01 of the hide delay left. The old preview is still visible, so it moves to
    // Mail without a new show delay.
    f.model.hoverEntered(mail);
    EXPECT_EQ(f.model.hover(), rowHover(mail, true, false));
    // Runs well past the moment the earlier hide was due, which proves that entering Mail
    // cancelled it.
    f.clock.advance(1);
    EXPECT_EQ(f.model.hover(), rowHover(mail, true, false));

    f.model.hoverLeft();
    f.clock.advance(hideDelay);
    EXPECT_EQ(f.model.hover(), rowHover(mail, false, false));  // hidden, row kept
    // The hover value still names Mail, but hoveredRow gives no row while the preview is hidden.
    EXPECT_FALSE(f.model.hoveredRow());
}

TEST(StartSheetHover, AClickedRowsPreviewStaysAwayWhileThePointerStays) {
    SheetFixture f(navigationRows());
    f.model.hoverEntered(safariRow);
    f.clock.advance(showDelay);
    // The click hides the preview immediately, without the hide delay, and the value keeps its row
    // and its jump flag.
    f.model.togglePanel(safariRow);
    EXPECT_EQ(f.model.hover(), rowHover(safariRow, false, true));
    // Entering the same row again does not count as a new visit, so no show timer may bring the
    // preview back.
    f.model.hoverEntered(safariRow);
    f.clock.advance(1);
    EXPECT_FALSE(f.model.hover()->visible);

    // Another row and back: the preview shows again after the delay.
    f.model.hoverEntered(notes);
    // No time passes on Notes, so its preview never shows; entering it is enough to lift the
    // suppression. Safari then needs the full delay again, hence jump is true.
    f.model.hoverEntered(safariRow);
    f.clock.advance(showDelay);
    EXPECT_EQ(f.model.hover(), rowHover(safariRow, true, true));

    // A click that picks also suppresses, and cancels a pending show.
    f.model.hoverLeft();
    f.clock.advance(hideDelay);
    f.model.hoverEntered(notes);
    f.model.togglePick(notes);
    f.clock.advance(1);
    EXPECT_FALSE(f.model.hover()->visible);
}

TEST(StartSheetHover, PanelHoverNeedsTheSamePanelWhenItsDelayEnds) {
    SheetFixture f(navigationRows());
    f.model.panelHoverEntered("t1");  // no panel open: ignored
    f.clock.advance(1);
    EXPECT_FALSE(f.model.hover());

    // From here the hover belongs to the panel of window 7: the expected values carry that row's
    // id, the panel flag and the tab's id.
    f.model.openPanel(w7);
    f.model.panelHoverEntered("t2");
    f.clock.advance(showDelay);
    EXPECT_EQ(f.model.hover(), (Hover{w7, true, true, true, "t2"}));
    EXPECT_EQ(f.model.hoveredTab()->id, "t2");
    f.model.panelHoverEntered(std::nullopt);  // a part of the panel naming no tab
    // The preview was already visible, so the change from t2 to no tab happens without a delay and
    // jump is false.
    EXPECT_EQ(f.model.hover(), (Hover{w7, true, false, true, std::nullopt}));
    EXPECT_FALSE(f.model.hoveredTab());
    // Unlike leaving a row, which keeps a hidden value, this removes the hover value altogether
    // and at once.
    f.model.dropPanelHover();
    EXPECT_FALSE(f.model.hover());

    // The panel closes, or moves to another row, before the delay ends.
    f.model.panelHoverEntered("t1");
    f.model.closePanel();
    f.clock.advance(1);
    EXPECT_FALSE(f.model.hover());
    f.model.openPanel(w7);
    f.model.panelHoverEntered("t1");
    // The waiting hover was for t1 in window 7. If it were shown after the move, the preview would
    // name a tab that the open panel of window 8 does not list.
    f.model.openPanel(w8);
    f.clock.advance(1);
    EXPECT_FALSE(f.model.hover());
}

TEST(StartSheetHover, APanelHoverIsNotShownOnceThePanelIsClosed) {
    SheetFixture f;
    f.model.openPanel(w7);
    f.model.panelHoverEntered("t1");
    f.clock.advance(showDelay);
    // Writing the flag leaves the hover value in place, as the next check asserts. The derived
    // getters are what stop reporting a row or tab, so a reader that needs the current target has
    // to ask them and not the raw value.
    f.model.setPanelOpen(false);  // the keyboard closes it by writing the flag
    ASSERT_TRUE(f.model.hover());
    EXPECT_FALSE(f.model.hoveredRow());
    EXPECT_FALSE(f.model.hoveredTab());
}

TEST(StartSheetHover, ATimerOutlivingItsModelDoesNothing) {
    platform::dispatch::ManualClock clock;
    auto scheduler = manualScheduler(clock);
    // Held by pointer so that the model can be destroyed while the clock, with the show timer
    // still pending, lives on.
    auto model = std::make_unique<StartSheetModel>(scheduler);
    model->setRows(SheetFixture::standardRows());
    model->hoverEntered(notes);
    model.reset();
    clock.advance(1);  // must not touch the released model (checked under the sanitizer)
    SUCCEED();
}

TEST(StartSheetCursor, MovesThroughTheVisibleRowsAndWraps) {
    SheetFixture f(navigationRows());
    f.model.setAppFilter("chrome");  // windows 7 and 8 only
    struct Step {
        std::string from;
        int step;
        std::string to;
    };
    const Step steps[] = {
        {w7, 1, w8},     {w8, 1, w7},  // wraps at the end …
        {w7, -1, w8},                  // … and at the start
        {notes, 1, w7},                // a cursor the filter hides counts as none: +1 goes to the first row
        {notes, -1, w8},               // and -1 to the last
    };
    for (const auto& s : steps) {
        // The click also works for Notes, which the filter hides, and this is how the last two
        // steps get a hidden cursor row. The picks are cleared so that the next click starts from
        // none.
        f.model.togglePick(s.from);  // a click moves the cursor (and picks)
        f.model.clearPicks();
        ASSERT_EQ(f.model.cursorRowID(), s.from);
        f.model.moveCursor(s.step);
        EXPECT_EQ(f.model.cursorRowID(), s.to) << s.from << " " << s.step;
        EXPECT_TRUE(f.model.keyboardCursor());
    }
}

TEST(StartSheetCursor, StartsAtEitherEndWithoutACursorAndStaysPutWithNoRows) {
    platform::dispatch::ManualClock clock;
    StartSheetModel model(manualScheduler(clock));
    // With no rows the move is ignored completely: it does not switch to the keyboard cursor
    // either.
    model.moveCursor(1);
    EXPECT_FALSE(model.cursorRowID());
    EXPECT_FALSE(model.keyboardCursor());

    model.setRows({});
    model.setRows(navigationRows());  // not the first list: nothing picked, the cursor on row 1
    ASSERT_EQ(model.cursorRowID(), w7);
    // No row matches, so there is no cursor and a move has nowhere to go. Emptying the filter puts
    // the cursor back on the first row.
    model.setAppFilter("zzz");
    EXPECT_FALSE(model.cursorRowID());
    model.moveCursor(-1);
    EXPECT_FALSE(model.cursorRowID());
    model.setAppFilter("");
    EXPECT_EQ(model.cursorRowID(), w7);
    // Up from row 1 of 5 wraps to Mail, the last row, and the next step down wraps back to window
    // 7.
    model.moveCursor(-1);
    EXPECT_EQ(model.cursorRowID(), mail);
    model.moveCursor(1);
    EXPECT_EQ(model.cursorRowID(), w7);
}

TEST(StartSheetCursor, ThePanelMovesWithTheCursorBetweenBrowserRowsOnly) {
    SheetFixture f(navigationRows());
    f.model.openPanel(w7);
    f.model.setTabFilter("lesson");
    // The open panel goes along to window 8, and the tab filter is emptied because it was typed
    // for the tabs of window 7.
    f.model.moveCursor(1);
    EXPECT_EQ(f.model.cursorRowID(), w8);
    EXPECT_TRUE(f.model.isPanelRow(w8));
    EXPECT_EQ(f.model.tabFilter(), "");
    // Safari is listed as a browser row, not as a window, so the panel opens there with its tabs
    // locked and unreadable. One more step reaches Notes, an app row, where the panel closes.
    f.model.moveCursor(1);
    EXPECT_TRUE(f.model.isPanelRow(safariRow));
    EXPECT_TRUE(f.model.tabsLocked());
    EXPECT_TRUE(f.model.tabsUnreadable());
    f.model.moveCursor(1);
    EXPECT_EQ(f.model.cursorRowID(), notes);
    EXPECT_FALSE(f.model.panelOpen());
}

TEST(StartSheetCursor, LitRowsFollowTheKeyboardOrThePointer) {
    SheetFixture f;
    f.model.moveCursor(1);  // from window 7 to window 8
    // The second argument is the row under the pointer. It is ignored while the keyboard leads, so
    // Notes stays unlit although the pointer is on it.
    EXPECT_TRUE(f.model.isLit(w8, notes));
    EXPECT_FALSE(f.model.isLit(notes, notes));
    // The switch to the pointer happens on entering, before any preview delay has passed.
    f.model.hoverEntered(notes);  // the pointer takes over
    EXPECT_TRUE(f.model.isLit(notes, notes));
    EXPECT_FALSE(f.model.isLit(notes, std::nullopt));
}

TEST(StartSheetFilters, RowFilterMatchesNameLabelAndSecondLine) {
    SheetFixture f(navigationRows());
    struct Case {
        std::string filter;
        std::vector<std::string> visible;
    };
    // Blank space around the filter is dropped and case is ignored: two spaces show all five rows,
    // and "\tno\n" is compared as "no", which finds Notes.
    const Case cases[] = {
        {"  ", {w7, w8, safariRow, notes, mail}},
        {"CHROME", {w7, w8}},
        {"window 2", {w8}},          // the window label
        {"tab t4", {w8}},            // the front tab's title
        {"2 windows", {safariRow}},  // a browser row's window count
        {"\tno\n", {notes}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        f.model.setAppFilter(c.filter);
        std::vector<std::string> visible;
        for (const auto& row : f.model.visibleRows()) visible.push_back(row.id());
        EXPECT_EQ(visible, c.visible) << "'" << c.filter << "'";
    }
}

// The filter compares lower-case texts whole characters at a time, in any
// locale: a name typed with a combining accent is found by the composed
// letter, and its plain base letter finds nothing.
TEST(StartSheetFilters, TheRowFilterComparesWholeCharactersInLowerCase) {
    tarnhollow::testing::LocaleScope locale("de_DE");
    // The id keeps the name as given, a plain U followed by a combining mark, so the expected id
    // has to be spelled the same way even where the filter uses the composed letter.
    const std::string overview = "a:com.example.U\u0308bersicht";
    SheetFixture f({appRow("U\u0308bersicht"), appRow("Mail", 301)});
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"\u00dcBER", {overview}},
        {"\u00fcbersicht", {overview}},
        {"u", {}},
        {"ma", {mail}},
    };
    for (const auto& [filter, visible] : cases) {
        f.model.setAppFilter(filter);
        std::vector<std::string> shown;
        for (const auto& row : f.model.visibleRows()) shown.push_back(row.id());
        EXPECT_EQ(shown, visible) << filter;
    }
}

TEST(StartSheetFilters, AFilterMovesTheCursorOnlyWhenItHidesIt) {
    SheetFixture f(navigationRows());
    f.model.openPanel(w8);
    // Declared before the watch because the callback writes into it by reference, and locals are
    // destroyed in reverse order.
    std::vector<std::string> fields;
    auto watch = f.model.observe([&](std::string_view field) { fields.emplace_back(field); });
    f.model.setAppFilter("chrome");
    EXPECT_EQ(fields, std::vector<std::string>{"appFilter"});  // the cursor row stays visible
    EXPECT_TRUE(f.model.panelOpen());

    f.model.setAppFilter("chrome");  // the same value again: nothing
    EXPECT_EQ(fields.size(), 1u);

    // Window 8 held the cursor and is now hidden, so the cursor goes to the first visible row and
    // the panel closes. This does not count as a keyboard move.
    f.model.setAppFilter("mail");
    EXPECT_EQ(f.model.cursorRowID(), mail);
    EXPECT_FALSE(f.model.panelOpen());
    EXPECT_FALSE(f.model.keyboardCursor());
}

TEST(StartSheetFilters, TabFilterMatchesTitleAndAddress) {
    SheetFixture f(navigationRows());
    f.model.openPanel(w7);
    // Matches the address of one tab regardless of case; "tab blank" below matches by title
    // instead.
    f.model.setTabFilter("T2.EXAMPLE");
    ASSERT_EQ(f.model.filteredTabs().size(), 1u);
    EXPECT_EQ(f.model.filteredTabs()[0].id, "t2");
    f.model.setTabFilter("tab blank");
    EXPECT_EQ(f.model.filteredTabs().size(), 1u);
    // A filter of blank space alone counts as empty and lists all three tabs, including the one
    // that is not a web page.
    f.model.setTabFilter(" ");
    EXPECT_EQ(f.model.filteredTabs().size(), 3u);

    f.model.openPanel(safariRow);
    EXPECT_TRUE(f.model.filteredTabs().empty());
    f.model.moveCursor(1);  // Notes
    EXPECT_TRUE(f.model.filteredTabs().empty());
}

TEST(StartSheetPanel, OpeningAndTogglingOnlyForBrowserRows) {
    SheetFixture f(navigationRows());
    // The error line and a visible preview are set up first, so that a refused call can be seen to
    // leave both untouched.
    f.model.setError("Could not start.");
    f.model.hoverEntered(notes);
    f.clock.advance(showDelay);
    // The second id is wrapped in std::string because a braced list in a range-for needs elements
    // of one type.
    for (const auto& id : {notes, std::string("b:missing/1")}) {
        f.model.openPanel(id);
        f.model.togglePanel(id);
        EXPECT_FALSE(f.model.panelOpen()) << id;
        EXPECT_EQ(f.model.error(), "Could not start.") << id;
        EXPECT_TRUE(f.model.hover()->visible) << id;
    }

    // An accepted toggle clears the error line, unlike the refused calls above.
    f.model.togglePanel(w8);
    EXPECT_TRUE(f.model.isPanelRow(w8));
    EXPECT_FALSE(f.model.error());
    f.model.setTabFilter("x");
    f.model.togglePanel(w7);  // to another row: the tab filter empties
    EXPECT_TRUE(f.model.isPanelRow(w7));
    EXPECT_EQ(f.model.tabFilter(), "");
    f.model.togglePanel(w7);  // the row whose panel shows: closes
    EXPECT_FALSE(f.model.panelOpen());
    EXPECT_EQ(f.model.cursorRowID(), w7);
}

TEST(StartSheetPage, SwitchingPagesResetsTheTransientState) {
    SheetFixture f;
    f.model.setTab(Tab::now);
    f.model.setError("Could not start.");
    f.model.setTab(Tab::now);  // the page already shown: nothing, not even the error line
    EXPECT_EQ(f.model.error(), "Could not start.");

    f.model.openPanel(w7);
    f.model.toggleMenu(StartSheetModel::Menu::duration);
    f.model.openPanel(w7);
    f.model.hoverEntered(notes);
    f.model.setTab(Tab::scheduled);
    f.clock.advance(1);  // the pending show was cancelled
    EXPECT_EQ(f.model.tab(), Tab::scheduled);
    EXPECT_FALSE(f.model.panelOpen());
    EXPECT_FALSE(f.model.menu());
    EXPECT_FALSE(f.model.hover());
    EXPECT_FALSE(f.model.error());
}

TEST(StartSheetReads, AViewReadingTheSheetSeesEveryChangeItTells) {
    SheetFixture f;
    core::testing::ViewWatch watch(f.model, [&] {
        // What the sheet's views read, through plain and derived getters.
        (void)f.model.visibleRows();
        (void)f.model.isPicked(notes);
        (void)f.model.appChoices();
        (void)f.model.openApps();
        (void)f.model.loaded();
        (void)f.model.tab();
        (void)f.model.cursorRow();
        (void)f.model.keyboardCursor();
        (void)f.model.hover();
        (void)f.model.panelOpen();
        (void)f.model.filteredTabs();
        (void)f.model.minutes();
        (void)f.model.exitMode();
        (void)f.model.menu();
        (void)f.model.menuHighlight();
        (void)f.model.customWheelOpen();
        (void)f.model.wheelMinutes();
        (void)f.model.error();
        (void)f.model.tasks();
        (void)f.model.taskDraft();
    });
    f.model.togglePick(notes);
    f.model.moveCursor(1);
    f.model.hoverEntered(mail);
    // The hover changes when the timer fires, so without this wait the preview would never be told
    // of as shown.
    f.clock.advance(showDelay);
    f.model.openPanel(w7);
    f.model.setTabFilter("t");
    f.model.setAppFilter("a");
    f.model.setTab(Tab::scheduled);
    f.model.setDurationIndex(3);
    f.model.setExitMode(core::ExitMode::typing);
    f.model.toggleMenu(StartSheetModel::Menu::duration);
    f.model.highlightMenuItem(2);
    f.model.toggleCustomWheel();
    f.model.setWheel(1, 5);
    f.model.setError("Pick something first.");
    f.model.setTaskDraft("Write");
    f.model.addTask();
    // Guards the two checks below, which would also pass if the model had told of nothing.
    EXPECT_GE(watch.told.size(), 15u);
    // A field that is told but not read by the getters above ends up here, so a new field changed
    // by these calls needs its getter added to the list.
    EXPECT_TRUE(watch.unread.empty()) << ::testing::PrintToString(watch.unread);
    // One rerun for each notice: fewer would mean a missed change, more a needless refresh.
    EXPECT_EQ(watch.reruns, static_cast<int>(watch.told.size()));
}

}  // namespace
}  // namespace tarnhollow::testing::sheet
