// The length and difficulty menus over the real flow: they open above their
// pills, a row's click chooses through the flow, a click outside closes, the
// flow's keys move the highlight, and the explanation card follows the
// highlighted difficulty with its delays.
#include <gtest/gtest.h>

#include "TarnhollowUI/Sheet/DurationWheel.h"
#include "TarnhollowUI/Sheet/SheetMenus.h"
#include "TarnhollowUI/Sheet/SheetViewFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

using MenuKind = core::StartSheetModel::Menu;

// Tests the menus first as plain rules on numbers, then as views over a running flow, where
// clicks, hovers and keys go in and both the sheet's model and the drawn frames are checked. The
// rules give the identifiers by which the later tests find their rows. The wheel follows the same
// split: scrolling and clicking are worked out from numbers alone before the custom row opens it.
TEST(SheetMenuRules, IdentifiersAndCardRoom) {
    EXPECT_EQ(DropdownMenu::rowIdentifier(MenuKind::duration, 3), "duration-3");
    EXPECT_EQ(DropdownMenu::rowIdentifier(MenuKind::difficulty, 2), "exit-typing");
    // The card takes the room less 10 points, up to 212: 400 gives the full 212, 200 gives 190. At
    // 159 only 149 would be left, and there is no card at all.
    EXPECT_EQ(DropdownMenu::cardWidth(400), 212);
    EXPECT_EQ(DropdownMenu::cardWidth(200), 190);
    EXPECT_EQ(DropdownMenu::cardWidth(159), std::nullopt);
}

TEST(SheetMenus, TheDurationMenuOpensAboveItsPillAndChooses) {
    SheetScene s;
    s.show();
    s.click("duration-menu");
    s.finish();
    ASSERT_TRUE(s.has("duration-0")) << s.text();
    const auto pill = s.driver->frame("duration-menu");
    const auto last = s.driver->frame("duration-3");
    // Two distances add up: 6 points between menu and pill and 5 of padding inside the menu. With
    // the pill's top at 500 the last row ends at 489.
    EXPECT_NEAR(last.maxY(), pill.minY() - 6 - 5, 1.0) << "the menu sits 6 pt above its pill";
    EXPECT_NEAR(last.minX(), pill.minX() + 5, 1.0);
    // Traits are bit flags, so the selected one is masked out instead of comparing the whole
    // value.
    EXPECT_NE(s.driver->element("duration-1").traits & v::traitSelected, 0u);

    s.click("duration-2");
    s.finish();
    EXPECT_EQ(s.sheet().durationIndex(), 2);
    EXPECT_FALSE(s.sheet().menu().has_value());
    EXPECT_FALSE(s.has("duration-0"));
    EXPECT_NE(s.driver->element("duration-menu").dump().find("90"), std::string::npos);
}

TEST(SheetMenus, AClickOutsideClosesAndTheFlowsKeysMoveTheHighlight) {
    SheetScene s;
    s.show();
    s.click("difficulty-menu");
    s.finish();
    ASSERT_TRUE(s.has("exit-easy"));
    // The result tells that the flow used the key. One step down gives row 1, so the menu opened
    // with row 0 highlighted, and Enter then chooses the mode of row 1.
    EXPECT_TRUE(s.flow().handle(core::KeyPress::down, false, core::KeyWindow::surface));
    EXPECT_EQ(s.sheet().menuHighlight(), std::optional<int>(1));
    EXPECT_TRUE(s.flow().handle(core::KeyPress::enter, false, core::KeyWindow::surface));
    s.redraw();
    EXPECT_EQ(s.sheet().exitMode(), core::ExitMode::breaks);

    s.click("difficulty-menu");
    s.finish();
    // The click lands on the tab strip, where it could have changed the tab. The tab staying at
    // now shows that the open menu took it.
    const auto title = s.driver->frame("sheet-tabs");
    s.driver->click(v::Point{title.midX(), title.midY()});
    s.redraw();
    EXPECT_FALSE(s.sheet().menu().has_value());
    EXPECT_EQ(s.sheet().tab(), core::StartSheetModel::Tab::now) << "the click only closed the menu";
}

// The card's insets (12 above, 14 at the sides, 13 below the tallest
// explanation) and its shadow, darker on the dark palette.
TEST(SheetMenus, TheExplanationCardsInsetsAndShadow) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Kept across the modes, unlike left and top, so that the bottom inset is measured against
        // the lowest text seen up to the impossible mode.
        double lowestText = 0;
        for (const auto mode : core::allExitModes) {
            Mount card(ExplanationCard({.mode = mode, .width = 200}), {260, 260}, dark);
            const auto frame = card.frame("difficulty-explanation");
            EXPECT_NEAR(frame.width, 200, 0.01);
            // Both start at the far edges, so any text or bar inside the card lowers them.
            double left = frame.maxX(), top = frame.maxY();
            for (const auto& op : card.list().ops) {
                // The meter's bars are told from the card's own background by being narrower than
                // 10 points.
                const bool bar = op.kind == v::DrawOp::Kind::fill && op.path.bounds().width < 10;
                if (op.kind != v::DrawOp::Kind::text && !bar) continue;
                // A fill's place is read from its path, a text's from its rect.
                left = std::min(left, bar ? op.path.bounds().x : op.rect.x);
                if (op.kind == v::DrawOp::Kind::text) {
                    top = std::min(top, op.rect.y);
                    lowestText = std::max(lowestText, op.rect.maxY() - frame.y);
                }
            }
            EXPECT_NEAR(left, frame.x + 14, 0.5) << "the meter's first bar";
            EXPECT_NEAR(top, frame.y + 12, 0.5) << "the name";
            if (mode == core::ExitMode::impossible) {
                EXPECT_NEAR(lowestText, frame.height - 13, 0.5) << "the tallest explanation's last line";
                const auto fx = effectsOver(card.list(), frame);
                // Must hold before front() is called, which is undefined on an empty list.
                ASSERT_EQ(fx.shadows.size(), 1u);
                const auto& shadow = fx.shadows.front();
                EXPECT_NEAR(shadow.color.alpha, dark ? 0.4 : 0.12, 1e-6);
                EXPECT_EQ(shadow.radius, 16);
                EXPECT_EQ(shadow.x, 0);
                EXPECT_EQ(shadow.y, 6);
            }
        }
    }
}

TEST(SheetMenus, TheExplanationCardFollowsTheHighlightedDifficulty) {
    SheetScene s;
    s.show();
    s.click("difficulty-menu");
    s.finish();
    s.driver->hover("exit-typing");
    s.redraw();
    EXPECT_FALSE(s.has("difficulty-explanation")) << "the card waits 0.12 s";
    // 0.2 s is past the 0.12 s wait, so the card is due.
    s.advance(0.2);
    s.finish();
    ASSERT_TRUE(s.has("difficulty-explanation")) << s.text();
    EXPECT_NE(s.driver->element("difficulty-explanation").dump().find("Typing"), std::string::npos);
    // Remembered to show that the card keeps its height when the highlighted difficulty, and with
    // it the text, changes.
    const double height = s.driver->frame("difficulty-explanation").height;
    // Beside its row: level with the row's middle, 10 pt left of the menu.
    EXPECT_NEAR(s.driver->frame("difficulty-explanation").midY(), s.driver->frame("exit-typing").midY(), 1.0);
    // The row lies 5 points inside the menu and the card ends 10 points before the menu: for a row
    // starting at 300 the card's right edge is at 285.
    EXPECT_NEAR(s.driver->frame("difficulty-explanation").maxX(), s.driver->frame("exit-typing").minX() - 5 - 10, 1.0);

    s.driver->hover("exit-impossible");
    s.redraw();
    s.finish();
    EXPECT_NE(s.driver->element("difficulty-explanation").dump().find("Impossible"), std::string::npos);
    EXPECT_DOUBLE_EQ(s.driver->frame("difficulty-explanation").height, height);
    EXPECT_NEAR(s.driver->frame("difficulty-explanation").midY(), s.driver->frame("exit-impossible").midY(), 1.0);

    // Clearing the highlight in the model stands for the pointer leaving the rows. Time is then
    // advanced before the card is expected to be gone.
    s.sheet().highlightMenuItem(std::nullopt);
    s.redraw();
    s.advance(0.3);
    s.finish();
    EXPECT_FALSE(s.has("difficulty-explanation"));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest

namespace tarnhollow::ui::uitest {
namespace {

TEST(DurationWheelRules, TrackpadPullStepsByHalfRowsAndClicksByRows) {
    using D = WheelColumn::Drift;
    // A drift is a row index and an offset in points. Rows are 30 high, so a pull of 15 reaches
    // the next row: -14 stays on row 3, -15 moves to 4 with 15 left over. The offset is held
    // within 9 either way. From {3, 5} a pull of 12 makes 17, which steps back to 2 and leaves
    // -13, held at -9.
    const struct {
        D from;
        double delta;
        D to;
    } cases[] = {{{3, 0}, -14, {3, -9}},  {{3, 0}, -15, {4, 9}},   {{3, 0}, -75, {6, 9}},
                 {{0, 0}, 40, {0, 9}},    {{11, 0}, -40, {11, -9}}, {{3, 5}, 12, {2, -9}}};
    for (const auto& c : cases) {
        // 12 is the number of rows, so 11 is the last index. The cases starting at 0 and 11 pull
        // past the ends: the index stays and only the offset gives way.
        EXPECT_EQ(WheelColumn::scrolled(c.from, c.delta, 12), c.to) << c.from.index << " " << c.delta;
    }
    // The step is the distance from the middle at 45, in rows of 30, rounded: 75 gives 1, and 90
    // gives 1.5, which becomes 2.
    EXPECT_EQ(WheelColumn::clickStep(15), -1);
    EXPECT_EQ(WheelColumn::clickStep(45), 0);
    EXPECT_EQ(WheelColumn::clickStep(75), 1);
    EXPECT_EQ(WheelColumn::clickStep(90), 2) << "the bottom edge rounds away from the middle";
}

TEST(DurationWheelView, CustomOpensTheWheelWhichDialsAndSets) {
    SheetScene s;
    s.show();
    s.click("duration-menu");
    s.finish();
    s.click("duration-3");
    s.finish();
    ASSERT_TRUE(s.has("custom-wheels")) << s.text();
    // Row 3 differs from the fixed lengths: choosing it keeps the menu open and shows the wheels
    // in it.
    EXPECT_TRUE(s.sheet().menu().has_value());
    EXPECT_EQ(s.sheet().wheelMinutes(), 25);
    const auto minutes = s.driver->frame("wheel-Minutes");
    // The false marks a wheel notch as opposed to a trackpad pull, and a notch moves a whole row,
    // here 5 minutes.
    s.driver->scroll(v::Point{minutes.midX(), minutes.midY()}, v::Point{0, -1}, false);
    s.redraw();
    EXPECT_EQ(s.sheet().wheelMinutes(), 30) << "a notch steps one row";
    // 10 points below the top is in the upper row: (10 - 45) / 30 rounds to -1, one row back from
    // 30 to 25.
    s.driver->click(v::Point{minutes.midX(), minutes.minY() + 10});
    s.redraw();
    EXPECT_EQ(s.sheet().wheelMinutes(), 25) << "a click on the upper row steps back";
    s.finish();
    EXPECT_NE(s.driver->element("custom-set").dump().find("Set 25 min"), std::string::npos);
    s.driver->press("custom-set");
    s.redraw();
    // Until the button is pressed the wheel's value is separate from the sheet's. Setting it
    // selects the custom row, passes the 25 minutes on and closes the menu.
    EXPECT_EQ(s.sheet().durationIndex(), 3);
    EXPECT_EQ(s.sheet().minutes(), std::optional<std::int64_t>(25));
    EXPECT_FALSE(s.sheet().menu().has_value());
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
