/*
 * Exercises the start sheet model's length choice, menus, task draft and reopening, on a fixture
 * whose rows are loaded and picks cleared. The length comes from a preset or from custom minutes
 * kept as text. The wheel is a second way to set that text: it lives inside the duration menu, and
 * confirming it writes its minutes back. Menus, panel and hover preview affect one another, and
 * prepare resets much of this state and takes the choices from the preferences.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "StartSheetFixtures.h"

namespace tarnhollow::testing::sheet {
namespace {

using core::ExitMode;
using core::Preferences;
using Menu = StartSheetModel::Menu;

// Choice 3 is the custom one; the text is passed on as given, so bad values can be tried as well.
Preferences customLength(std::string minutes) {
    Preferences preferences;
    preferences.durationIndex = 3;
    preferences.customMinutes = std::move(minutes);
    return preferences;
}

TEST(StartSheetLength, PresetsAndCustomLengths) {
    SheetFixture f;
    // The fixture starts on choice 1, which is 45 minutes.
    EXPECT_EQ(f.model.minutes(), 45);
    f.model.setDurationIndex(0);
    EXPECT_EQ(f.model.minutes(), 20);
    f.model.setDurationIndex(4);  // no such choice: ignored
    f.model.setDurationIndex(-1);
    EXPECT_EQ(f.model.durationIndex(), 0);
    struct Case {
        std::string text;
        std::optional<std::int64_t> minutes;
    };
    // Lengths from 1 to 480 are accepted; outside that, or with no text, there is no length at all
    // rather than a clamped one.
    const Case cases[] = {{"75", 75},           {"1", 1}, {"480", 480}, {"", std::nullopt}, {"0", std::nullopt},
                          {"481", std::nullopt}};
    for (const auto& c : cases) {
        f.model.prepare(customLength(c.text));
        EXPECT_EQ(f.model.minutes(), c.minutes) << c.text;
    }
}

TEST(StartSheetLength, TheWheelOpensNearTheCustomLength) {
    struct Case {
        Preferences preferences;
        std::int64_t start;
    };
    // With a preset chosen the stored custom text plays no part: 90 is set here, yet the wheel
    // starts at 25.
    Preferences preset;
    preset.durationIndex = 1;
    preset.customMinutes = "90";
    // Custom lengths go to the nearest five, 32 to 30 and 33 to 35, with 5 as the lowest start. An
    // empty text gives 25.
    const Case cases[] = {
        {customLength("32"), 30},   {customLength("33"), 35}, {customLength("1"), 5},
        {customLength("480"), 480}, {customLength(""), 25},   {preset, 25},
    };
    for (const auto& c : cases) {
        SheetFixture f;
        f.model.prepare(c.preferences);
        // The menu has to be open first; without it toggleCustomWheel does nothing.
        f.model.toggleMenu(Menu::duration);
        f.model.toggleCustomWheel();
        EXPECT_TRUE(f.model.customWheelOpen());
        EXPECT_EQ(f.model.wheelMinutes(), c.start) << c.preferences.customMinutes;
        f.model.toggleCustomWheel();
        EXPECT_FALSE(f.model.customWheelOpen());
        EXPECT_EQ(f.model.wheelMinutes(), c.start);  // hiding changes nothing else
    }
}

TEST(StartSheetLength, TheWheelOnlyOpensInsideTheDurationMenu) {
    SheetFixture f;
    f.model.toggleCustomWheel();
    EXPECT_FALSE(f.model.customWheelOpen());
    f.model.toggleMenu(Menu::difficulty);
    f.model.toggleCustomWheel();
    EXPECT_FALSE(f.model.customWheelOpen());

    f.model.toggleMenu(Menu::duration);
    f.model.toggleCustomWheel();
    f.model.highlightMenuItem(2);
    f.model.toggleMenu(Menu::difficulty);  // switching menus hides the wheel and the highlight
    EXPECT_EQ(f.model.menu(), Menu::difficulty);
    EXPECT_FALSE(f.model.customWheelOpen());
    EXPECT_FALSE(f.model.menuHighlight());
}

TEST(StartSheetLength, WheelSettingsStayWithinFiveMinutesToEightHours) {
    SheetFixture f;
    struct Case {
        std::int64_t hours;
        std::int64_t minutes;
        std::int64_t expected;
    };
    // Nine hours are held to 480, while 1:07 stays 67 and is not rounded to a multiple of five.
    // The largest 64-bit hours would overflow when multiplied by 60, so they must be bounded
    // before the sum.
    const Case cases[] = {{0, 0, 5}, {9, 0, 480}, {1, 7, 67}, {-3, 0, 5}, {INT64_MAX, INT64_MAX, 480}};
    for (const auto& c : cases) {
        f.model.setWheel(c.hours, c.minutes);
        EXPECT_EQ(f.model.wheelMinutes(), c.expected) << c.hours << ":" << c.minutes;
    }
    f.model.setWheel(8, 0);
    f.model.stepWheel(true);
    EXPECT_EQ(f.model.wheelMinutes(), 480);
    f.model.setWheel(0, 7);
    f.model.stepWheel(false);
    EXPECT_EQ(f.model.wheelMinutes(), 5);
}

TEST(StartSheetLength, ConfirmingTheWheelChoosesTheCustomLength) {
    SheetFixture f;
    f.model.setWheel(1, 35);
    f.model.confirmWheel();  // wheel hidden: nothing
    EXPECT_EQ(f.model.durationIndex(), 1);

    f.model.toggleMenu(Menu::duration);
    f.model.toggleCustomWheel();
    // 1 * 60 + 35 = 95, which confirming stores as text; it also selects the custom choice and
    // closes the menu.
    f.model.setWheel(1, 35);
    f.model.confirmWheel();
    EXPECT_EQ(f.model.customText(), "95");
    EXPECT_EQ(f.model.durationIndex(), 3);
    EXPECT_EQ(f.model.minutes(), 95);
    EXPECT_FALSE(f.model.menu());
    EXPECT_FALSE(f.model.customWheelOpen());
}

TEST(StartSheetMenus, HighlightMovesWithWrapFromTheCurrentChoice) {
    SheetFixture f;
    f.model.highlightMenuItem(2);  // no menu open
    EXPECT_FALSE(f.model.menuHighlight());

    f.model.setDurationIndex(2);
    f.model.toggleMenu(Menu::duration);
    // With no highlight yet, counting starts from the chosen item, 2, so one step gives 3. There
    // are four items, and the next step wraps to 0.
    f.model.moveMenuHighlight(1);
    EXPECT_EQ(f.model.menuHighlight(), 3);
    f.model.moveMenuHighlight(1);
    EXPECT_EQ(f.model.menuHighlight(), 0);
    f.model.moveMenuHighlight(-1);
    EXPECT_EQ(f.model.menuHighlight(), 3);
    // 3 - 9 = -6, which wraps over four items to 2. In C++ -6 % 4 is -2, so a bare remainder would
    // not do.
    f.model.moveMenuHighlight(-9);
    EXPECT_EQ(f.model.menuHighlight(), 2);

    for (int outside : {4, -1}) {
        // Sets a valid highlight first, to show that an index outside clears it instead of leaving
        // it in place.
        f.model.highlightMenuItem(1);
        f.model.highlightMenuItem(outside);
        EXPECT_FALSE(f.model.menuHighlight()) << outside;
    }

    f.model.toggleMenu(Menu::duration);  // closes
    EXPECT_FALSE(f.model.menu());
    f.model.moveMenuHighlight(1);
    EXPECT_FALSE(f.model.menuHighlight());
}

TEST(StartSheetMenus, TheDifficultyMenuExplainsTheHighlightedMode) {
    SheetFixture f;
    f.model.setExitMode(ExitMode::typing);
    EXPECT_EQ(f.model.chosenMenuItem(Menu::difficulty), 2);
    f.model.toggleMenu(Menu::difficulty);
    // Opening the menu does not explain the chosen mode; that takes a highlight.
    EXPECT_FALSE(f.model.explainedMode());
    f.model.moveMenuHighlight(1);
    EXPECT_EQ(f.model.menuHighlight(), 3);
    EXPECT_EQ(f.model.explainedMode(), ExitMode::impossible);
    f.model.toggleMenu(Menu::duration);
    f.model.highlightMenuItem(0);
    EXPECT_FALSE(f.model.explainedMode());
}

TEST(StartSheetMenus, OpeningAMenuClosesThePanelAndHidesThePreview) {
    SheetFixture f;
    f.model.openPanel(w7);
    f.model.hoverEntered(notes);
    // Waits out the delay so the preview is showing before the menu opens.
    f.clock.advance(StartSheetModel::hoverDelay);
    f.model.toggleMenu(Menu::difficulty);
    EXPECT_FALSE(f.model.panelOpen());
    f.clock.advance(StartSheetModel::hoverHideDelay);
    // The hover record remains after hiding and its visible flag drops; were the record emptied,
    // there would be nothing here to read.
    EXPECT_FALSE(f.model.hover()->visible);
}

TEST(StartSheetTasks, DraftAndListKeepTheirLimits) {
    SheetFixture f;
    // 2 spaces and 68 letters make 70 characters; cut to 60 they leave 58 letters. The draft
    // itself is not trimmed; that happens on adding.
    f.model.setTaskDraft("  " + std::string(68, 'x'));
    EXPECT_EQ(f.model.taskDraft(), "  " + std::string(58, 'x'));  // 60 characters, spaces kept
    f.model.setTaskDraft("   ");
    f.model.addTask();  // blank: nothing added, the draft stays
    EXPECT_TRUE(f.model.tasks().items().empty());
    EXPECT_EQ(f.model.taskDraft(), "   ");

    f.model.setTaskDraft("  Read chapter 3  ");
    f.model.addTask();
    ASSERT_EQ(f.model.tasks().items().size(), 1u);
    EXPECT_EQ(f.model.tasks().items()[0], core::SessionTask("Read chapter 3", false));
    EXPECT_EQ(f.model.taskDraft(), "");

    // One task is there already, so tasks 0 to 3 fit and the fifth add is refused, leaving its
    // text in the draft.
    for (int i = 0; i < 5; ++i) {
        f.model.setTaskDraft("Task " + std::to_string(i));
        f.model.addTask();
    }
    EXPECT_EQ(f.model.tasks().items().size(), 5u);
    EXPECT_EQ(f.model.taskDraft(), "Task 4");  // the list was full

    f.model.toggleTask(1);
    EXPECT_TRUE(f.model.tasks().items()[1].done);
    const auto before = f.model.tasks();
    f.model.toggleTask(7);
    f.model.removeTask(-1);
    f.model.removeTask(5);
    EXPECT_EQ(f.model.tasks(), before);
    f.model.removeTask(0);
    EXPECT_EQ(f.model.tasks().items().size(), 4u);
}

TEST(StartSheetOpening, PrepareResetsTheSheetButKeepsPicksAndCursor) {
    SheetFixture f;
    // Fills many parts of the state first, so that prepare has something to reset; the pick and
    // the cursor on w8 must survive it.
    f.model.setTab(StartSheetModel::Tab::scheduled);
    f.model.toggleMenu(Menu::duration);
    f.model.togglePick(w8);
    f.model.openPanel(w8);
    f.model.setAppFilter("chrome");
    f.model.setTabFilter("x");
    f.model.setError("Could not start.");
    f.model.setTaskDraft("Read");
    f.model.addTask();
    f.model.setTaskDraft("Write");
    f.model.hoverEntered(notes);

    Preferences preferences = customLength("75");
    preferences.exitMode = ExitMode::breaks;
    f.model.prepare(preferences);
    f.clock.advance(1);  // the pending hover was cancelled

    EXPECT_EQ(f.model.tab(), StartSheetModel::Tab::now);
    EXPECT_EQ(f.model.minutes(), 75);
    EXPECT_EQ(f.model.exitMode(), ExitMode::breaks);
    EXPECT_TRUE(f.model.tasks().items().empty());
    EXPECT_EQ(f.model.taskDraft(), "");
    EXPECT_EQ(f.model.appFilter(), "");
    EXPECT_EQ(f.model.tabFilter(), "");
    EXPECT_FALSE(f.model.error());
    EXPECT_FALSE(f.model.menu());
    EXPECT_FALSE(f.model.panelOpen());
    EXPECT_FALSE(f.model.hover());
    EXPECT_EQ(f.model.picks(), picksOf({{w8, Pick::whole()}}));
    EXPECT_EQ(f.model.cursorRowID(), w8);

    // A record built in code with an index out of range is held to 0...3.
    preferences.durationIndex = 9;
    // Unlike setDurationIndex, which ignores a bad index, prepare clamps it: 9 becomes 3.
    f.model.prepare(preferences);
    EXPECT_EQ(f.model.durationIndex(), 3);
}

}  // namespace
}  // namespace tarnhollow::testing::sheet
