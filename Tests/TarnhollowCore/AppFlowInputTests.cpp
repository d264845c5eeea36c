/*
 * Sends the app flow one key press or click at a time and checks what it did by comparing short
 * text pictures of its state. An Arrange brings a new fixture to a starting point, state() is
 * read, the input goes in, settle() runs, and state() is read again. The two tables hold the
 * routing rules: which layer (tour, form, picker, preview, menu, sheet or main window) gets an
 * input, and what it leaves behind. The tests after each table cover what a single row can't show,
 * such as chosen values, recorded calls and the age of a click.
 */
#include <gtest/gtest.h>

#include <functional>

#include "AppFlowFixture.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;
using Page = AppFlow::Page;

// A compact picture of what the keys and clicks can change.
std::string state(FlowFixture& f) {
    // The flow is dereferenced at once, so an arrangement or make() must have run first.
    const AppFlow& flow = *f.flow;
    std::string out;
    switch (flow.phase()) {
        case Phase::idle: out = "idle"; break;
        case Phase::sheet: out = "sheet"; break;
        case Phase::permission: out = "permission"; break;
        case Phase::session: out = "session"; break;
        // Starting, break and summary all read as "other", so a move between two of them would not
        // show in the picture.
        default: out = "other"; break;
    }
    if (flow.page() == Page::settings) out += " settings";
    // The cursor once the keyboard moved it (the sheet places one on its first row).
    if (const auto& cursor = flow.sheet().cursorRowID(); cursor && flow.sheet().keyboardCursor()) {
        out += " cursor=" + *cursor;
    }
    if (flow.sheet().menu()) out += " menu";
    if (flow.sheet().customWheelOpen()) out += " wheel";
    if (flow.sheet().panelOpen()) out += " panel";
    if (auto kind = flow.previewKind()) out += " preview=" + std::string(rawValue(*kind));
    if (flow.confirming()) out += " confirming";
    if (flow.menuOpen()) out += " sessionMenu";
    // The tour step appears as its number: startTour() and three tourNext() calls read as
    // "tour=3", and one more step as "tour=4".
    if (flow.tour()) out += " tour=" + std::to_string(rawValue(*flow.tour()));
    if (flow.feedback()) out += " feedback";
    if (f.account->isOpen()) out += " account";
    if (flow.allowedPicker().isOpen()) out += " picker";
    // The page is printed as its enumerator's number, so reordering WindowPage changes texts such
    // as "window=1" in the tables.
    if (flow.window().isOpen()) out += " window=" + std::to_string(static_cast<int>(flow.window().page()));
    return out;
}

using Arrange = std::function<void(FlowFixture&)>;

// The arrangements build on one another by calling earlier ones. Their lambdas run inside the
// tests, when these namespace-scope functions have been initialised.
const Arrange idle = [](FlowFixture& f) { f.make(); };
const Arrange sheet = [](FlowFixture& f) {
    f.make();
    f.openSheet();
};
const Arrange sheetWithCursor = [](FlowFixture& f) {
    sheet(f);
    // One step down from the row where the sheet placed the cursor, which lands on the same row as
    // the down key does in the table.
    f.flow->sheet().moveCursor(1);
};
const Arrange durationMenu = [](FlowFixture& f) {
    sheet(f);
    f.flow->sheet().toggleMenu(StartSheetModel::Menu::duration);
};
const Arrange customWheel = [](FlowFixture& f) {
    // The wheel sits on top of the duration menu, so the menu has to be open first. That is why
    // escape from here leaves "sheet menu", and a second layer would still be left to close.
    durationMenu(f);
    f.flow->sheet().toggleCustomWheel();
};
const Arrange scheduledTab = [](FlowFixture& f) {
    sheet(f);
    f.flow->setSheetTab(StartSheetModel::Tab::scheduled);
};
const Arrange preview = [](FlowFixture& f) {
    sheet(f);
    f.flow->preview(BackdropKind::liquid);
};
const Arrange confirmCard = [](FlowFixture& f) {
    f.runSession(25, ExitMode::breaks);
    // With ExitMode::breaks this asks before ending: the end card comes up, and escape on it goes
    // back to a plain "session".
    f.flow->menuEnd();
};
const Arrange tourOnTargets = [](FlowFixture& f) {
    f.make();
    f.flow->startTour();
    // Three steps lead to the targets step, which has the sheet open beneath the tour. Keys can
    // therefore reach two layers: enter moves the tour on, while down moves the sheet's cursor.
    for (int step = 0; step < 3; ++step) f.flow->tourNext();
    settle();
};
const Arrange feedbackOverSheet = [](FlowFixture& f) {
    // The fake goes in before sheet(f) runs make(); the account and permission arrangements below
    // keep the same order.
    f.feedback = std::make_shared<FakeFeedback>();
    sheet(f);
    f.flow->openFeedback(std::nullopt);
};
const Arrange picker = [](FlowFixture& f) {
    sheet(f);
    f.flow->openSettings();
    // The list is opened on top of the settings page, so escape has two things it could close. It
    // takes the list and leaves "sheet settings".
    f.flow->allowedPicker().setOpen(true);
};

// Rows fill these fields by position, so their order matters. The result of handle() and the
// change of state are separate checks: left with a menu open is consumed yet changes nothing.
struct KeyCase {
    const char* name;
    Arrange setup;
    KeyPress key;
    // True when the user is typing in a text field, which may have a better claim to the key than
    // the flow.
    bool editing;
    KeyWindow window;
    bool consumed;
    std::string after;  // empty: unchanged
};

TEST(AppFlowKeys, RoutingTable) {
    // The suffix state() adds once the keyboard has put the cursor on this row.
    const std::string cursor8 = " cursor=" + FlowFixture::chromeWindow8;
    // Typing does not block every key. On the sheet, down and right go to the text field when
    // editing is true, yet enter on the scheduled tab still plans the week, left still steps a
    // preview and down still belongs to the open picker. Changing the order in which the flow asks
    // its layers shows up here first.
    const std::vector<KeyCase> cases{
        {"main window ignores all but escape", sheet, KeyPress::enter, false, KeyWindow::main, false, ""},
        {"escape in the main window on today", idle, KeyPress::escape, false, KeyWindow::main, false, ""},
        {"other windows get nothing", sheet, KeyPress::escape, false, KeyWindow::other, false, ""},
        {"escape closes the sheet", sheet, KeyPress::escape, false, KeyWindow::surface, true, "idle"},
        {"down moves the cursor", sheet, KeyPress::down, false, KeyWindow::surface, true, "sheet" + cursor8},
        {"down while editing text", sheet, KeyPress::down, true, KeyWindow::surface, false, ""},
        {"right opens the cursor's panel", sheetWithCursor, KeyPress::right, false, KeyWindow::surface, true,
         "sheet" + cursor8 + " panel"},
        {"right while editing text", sheet, KeyPress::right, true, KeyWindow::surface, false, ""},
        {"space clicks the cursor row", sheet, KeyPress::space, false, KeyWindow::surface, true, ""},
        {"backspace is never the sheet's", sheetWithCursor, KeyPress::backspace, false, KeyWindow::surface, false, ""},
        {"escape closes a menu", durationMenu, KeyPress::escape, false, KeyWindow::surface, true, "sheet"},
        {"enter without a highlight closes the menu", durationMenu, KeyPress::enter, false, KeyWindow::surface, true,
         "sheet"},
        {"space with a menu open", durationMenu, KeyPress::space, false, KeyWindow::surface, false, ""},
        {"left with a menu open", durationMenu, KeyPress::left, false, KeyWindow::surface, true, ""},
        {"escape hides only the wheel", customWheel, KeyPress::escape, false, KeyWindow::surface, true, "sheet menu"},
        {"enter on the scheduled tab plans the week", scheduledTab, KeyPress::enter, true, KeyWindow::surface, true,
         "idle window=1"},
        {"space on the scheduled tab", scheduledTab, KeyPress::space, false, KeyWindow::surface, false, ""},
        {"enter under a preview starts nothing", preview, KeyPress::enter, false, KeyWindow::surface, false, ""},
        {"left steps the preview while editing", preview, KeyPress::left, true, KeyWindow::surface, true,
         "sheet preview=own"},
        {"escape closes the preview", preview, KeyPress::escape, false, KeyWindow::surface, true, "sheet"},
        {"enter on the end card does nothing", confirmCard, KeyPress::enter, false, KeyWindow::surface, true, ""},
        {"escape on the end card keeps focusing", confirmCard, KeyPress::escape, false, KeyWindow::surface, true,
         "session"},
        {"tour: enter moves on", tourOnTargets, KeyPress::enter, false, KeyWindow::surface, true, "sheet tour=4"},
        {"tour: down moves the sheet's cursor", tourOnTargets, KeyPress::down, false, KeyWindow::surface, true,
         "sheet" + cursor8 + " tour=3"},
        {"tour: down while editing", tourOnTargets, KeyPress::down, true, KeyWindow::surface, false, ""},
        {"tour: space", tourOnTargets, KeyPress::space, false, KeyWindow::surface, false, ""},
        {"tour: escape ends it", tourOnTargets, KeyPress::escape, false, KeyWindow::surface, true, "idle"},
        {"form: enter reaches its fields", feedbackOverSheet, KeyPress::enter, false, KeyWindow::surface, false, ""},
        {"form: escape closes it", feedbackOverSheet, KeyPress::escape, false, KeyWindow::surface, true, "sheet"},
        {"picker: escape closes its list", picker, KeyPress::escape, true, KeyWindow::surface, true, "sheet settings"},
        {"picker: backspace with nothing allowed", picker, KeyPress::backspace, true, KeyWindow::surface, false, ""},
        {"picker: down is the picker's", picker, KeyPress::down, true, KeyWindow::surface, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row, so nothing a key changed can carry over into the next one.
        FlowFixture f;
        c.setup(f);
        const std::string before = state(f);
        // The answer is checked before settle(), because the caller needs it at once to decide
        // whether to pass the key on.
        EXPECT_EQ(f.flow->handle(c.key, c.editing, c.window), c.consumed);
        settle();
        // For "left with a menu open" the expected text is empty, so the picture must still equal
        // before. For "escape closes a menu" it must have become "sheet".
        EXPECT_EQ(state(f), c.after.empty() ? before : c.after);
    }
}

TEST(AppFlowKeys, KeyCodesAndMenuChoice) {
    EXPECT_EQ(keyPress(36), KeyPress::enter);
    EXPECT_EQ(keyPress(76), KeyPress::enter);
    EXPECT_EQ(keyPress(53), KeyPress::escape);
    // A code the flow has no use for gives no key press at all, rather than a default one.
    EXPECT_EQ(keyPress(0), std::nullopt);  // a letter

    FlowFixture f;
    durationMenu(f);
    // A menu opens with nothing highlighted, and enter would then just close it. Moving first
    // gives enter something to choose.
    EXPECT_TRUE(f.flow->handle(KeyPress::up, false, KeyWindow::surface));
    // Read before enter, which closes the menu. The assert guards the dereference at the end of
    // the test.
    const auto highlighted = f.flow->sheet().menuHighlight();
    ASSERT_TRUE(highlighted);
    EXPECT_TRUE(f.flow->handle(KeyPress::enter, false, KeyWindow::surface));
    EXPECT_FALSE(f.flow->sheet().menu());
    EXPECT_EQ(f.flow->sheet().durationIndex(), *highlighted);
}

TEST(AppFlowKeys, BackspaceInThePickerRemovesTheLastAllowedApp) {
    FlowFixture f;
    picker(f);
    f.flow->allow(AllowedApp{"com.example.Notes", "Notes"});
    // Backspace is consumed even though editing is true, and the only allowed app goes, leaving
    // the list empty.
    EXPECT_TRUE(f.flow->handle(KeyPress::backspace, true, KeyWindow::surface));
    EXPECT_TRUE(f.flow->preferences().allowed.empty());
    f.flow->allowedPicker().setQuery("no");
    EXPECT_FALSE(f.flow->handle(KeyPress::backspace, true, KeyWindow::surface));
}

TEST(AppFlowKeys, EscapeInTheMainWindowGoesToTheFormThenTheEditor) {
    FlowFixture f;
    f.feedback = std::make_shared<FakeFeedback>();
    f.make();
    f.flow->openWindow(WindowPage::schedule);
    EXPECT_FALSE(f.flow->handle(KeyPress::escape, false, KeyWindow::main));  // no open editor
    f.schedule->editorOpen = true;
    EXPECT_TRUE(f.flow->handle(KeyPress::escape, false, KeyWindow::main));
    f.flow->openWindow(WindowPage::feedback);
    EXPECT_TRUE(f.flow->handle(KeyPress::escape, false, KeyWindow::main));
    EXPECT_FALSE(f.flow->feedback());
    // Closing the form returns the window to the page that was showing before it, not to a default
    // page.
    EXPECT_EQ(f.flow->window().page(), WindowPage::schedule);
    // Three key presses but two recorded escapes: the schedule was asked both times it was in
    // front, even when it had no editor to close, and the third press went to the form alone.
    EXPECT_EQ(f.scheduleCalls, (std::vector<std::string>{"refresh", "escape", "escape"}));
}

// Like KeyCase, filled by position. Here the state afterwards is the whole check.
struct ClickCase {
    const char* name;
    Arrange setup;
    bool inMainWindow;
    std::string after;  // empty: unchanged
};

TEST(AppFlowClicks, ClickTable) {
    const Arrange permissionWaiting = [](FlowFixture& f) {
        f.permissions->states[chrome.bundleID] = BrowserAccess::notDetermined;
        sheet(f);
        f.startWith({FlowFixture::chromeWindow7});
        // Asks for access. The fake's answer is not opened here, so the card stays in its waiting
        // step and an outside click must leave it alone.
        f.flow->permissionPrimary();
        settle();
    };
    const Arrange permissionExplain = [](FlowFixture& f) {
        f.permissions->states[chrome.bundleID] = BrowserAccess::notDetermined;
        sheet(f);
        // Stops one step earlier, on the explanation. An outside click closes that, but a click in
        // the main window does not.
        f.startWith({FlowFixture::chromeWindow7});
    };
    const Arrange sessionMenu = [](FlowFixture& f) {
        f.runSession();
        f.flow->statusItemClicked();
    };
    const Arrange accountWaiting = [](FlowFixture& f) {
        f.accountService = std::make_shared<FakeAccountService>();
        f.accountService->emailLink = true;
        sheet(f);
        f.account->open();
        // Set by hand to stand for a sign-in in progress. Without it, as in accountPicking, an
        // outside click closes the form and the sheet together.
        f.account->waiting = true;
    };
    const Arrange accountPicking = [](FlowFixture& f) {
        f.accountService = std::make_shared<FakeAccountService>();
        sheet(f);
        f.account->open();
    };
    const std::vector<ClickCase> cases{
        {"outside closes the sheet", sheet, false, "idle"},
        {"outside under a preview", preview, false, ""},
        {"outside while the permission waits", permissionWaiting, false, ""},
        {"outside on the permission explanation", permissionExplain, false, "idle"},
        {"outside closes the session menu", sessionMenu, false, "session"},
        {"outside closes a floating form only", feedbackOverSheet, false, "sheet"},
        {"outside while a floating sign-in waits", accountWaiting, false, ""},
        {"outside with a floating account form", accountPicking, false, "idle"},
        {"outside during the tour", tourOnTargets, false, ""},
        {"main window closes the sheet", sheet, true, "idle"},
        {"main window during a permission step", permissionExplain, true, ""},
        {"main window while a sign-in waits", accountWaiting, true, ""},
        {"main window during the tour", tourOnTargets, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowFixture f;
        c.setup(f);
        const std::string before = state(f);
        // The two entry points differ on the same state: with permissionExplain, an outside click
        // gives "idle" and a main window click changes nothing.
        if (c.inMainWindow) {
            f.flow->clickedInMainWindow();
        } else {
            f.flow->clickedOutside();
        }
        settle();
        EXPECT_EQ(state(f), c.after.empty() ? before : c.after);
    }
}

// The click that turned the switch on in the system's settings can reach the
// app after the grant it gave: made while the card waited, it leaves the card
// up; a click made after the grant closes the sheet.
TEST(AppFlowClicks, AClickMadeWhileThePermissionWaitedLeavesTheGrantedCardUp) {
    struct Case {
        const char* name;
        // Measured back from the moment the click arrives, one second after the grant. 1.5 puts
        // the click half a second before the grant and 0.5 half a second after it; 0 counts as a
        // click made just now.
        double madeSecondsAgo;
        std::string after;
    };
    for (const auto& c : {Case{"made before the grant", 1.5, "permission"}, Case{"made after the grant", 0.5, "idle"},
                          Case{"age not known", 0, "idle"}}) {
        SCOPED_TRACE(c.name);
        FlowFixture f;
        f.permissions->states[chrome.bundleID] = BrowserAccess::notDetermined;
        sheet(f);
        f.startWith({FlowFixture::chromeWindow7});
        f.flow->permissionPrimary();
        settle();
        // Releases the waiting request with its answer; settle() then lets the flow take it in.
        f.permissions->answers.open(BrowserAccess::granted);
        settle();
        ASSERT_EQ(f.flow->permission()->step, AppFlow::Permission::Step::granted);
        // Moves the clock so that the grant lies between the two ages in the table.
        f.advance(1);
        f.flow->clickedOutside(c.madeSecondsAgo);
        settle();
        EXPECT_EQ(AppFlow::nameOf(f.flow->phase()), c.after);
    }
}

}  // namespace
}  // namespace tarnhollow::testing::flow
