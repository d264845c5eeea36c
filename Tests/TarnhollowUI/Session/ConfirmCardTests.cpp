// The exit confirmation in each difficulty, with the safety exit closed and
// open: its identifier, title, detail and which end buttons it offers and
// enables; the typing challenge (a paste does nothing, a wrong character
// starts again, the exact passage enables the end, undo changes nothing);
// Escape keeps focusing;
// the progress line counts whole minutes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Session/ConfirmCard.h"
#include "TarnhollowUI/Session/SessionViewFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::ExitMode;
using Phase = core::AppFlow::Phase;
namespace Copy = core::Copy;

struct ConfirmScene : SessionScene {
    explicit ConfirmScene(ExitMode mode, bool safety = false, std::int64_t minutes = 25) {
        confirmOver(mode, minutes);
        if (safety) openSafetyExit();
        mount(ConfirmCard(shared()), {460, 560});
    }
    bool has(const std::string& text) { return driver->dump().find(text) != std::string::npos; }
};

TEST(ConfirmCard, EachDifficultyOffersItsWayOutWithTheSafetyExitClosedAndOpen) {
    const std::string safetyDetail = Copy::safetyDetail("Notes");
    const struct {
        ExitMode mode;
        bool safety;
        std::string title;
        // The end buttons present, each with whether it is enabled.
        std::vector<std::pair<std::string, bool>> buttons;
    } cases[] = {
        {ExitMode::easy, false, Copy::confirmTitle(ExitMode::easy), {{"end-now", true}}},
        {ExitMode::easy, true, Copy::confirmTitle(ExitMode::easy), {{"end-now", true}}},
        {ExitMode::breaks, false, Copy::confirmTitle(ExitMode::breaks), {{"take-break", true}}},
        {ExitMode::breaks, true, std::string(Copy::safetyTitle), {{"take-break", true}, {"end-safety", true}}},
        {ExitMode::typing, false, Copy::confirmTitle(ExitMode::typing), {{"end-typed", false}}},
        {ExitMode::typing, true, Copy::confirmTitle(ExitMode::typing), {{"end-typed", false}}},
        {ExitMode::impossible, false, Copy::confirmTitle(ExitMode::impossible), {}},
        {ExitMode::impossible, true, std::string(Copy::safetyTitle), {{"end-safety", true}}},
    };
    const std::vector<std::string> every{"end-now", "take-break", "end-typed", "end-safety"};
    for (const auto& c : cases) {
        ConfirmScene s(c.mode, c.safety);
        const std::string name = std::string(core::rawValue(c.mode)) + (c.safety ? ", safety exit open" : "");
        ASSERT_TRUE(s.driver->exists("confirm-" + std::string(core::rawValue(c.mode)))) << name;
        EXPECT_TRUE(s.has(c.title)) << name;
        EXPECT_EQ(s.has(safetyDetail), c.safety && (c.mode == ExitMode::breaks || c.mode == ExitMode::impossible))
            << name;
        EXPECT_TRUE(s.enabled("keep-focusing")) << name;
        EXPECT_TRUE(s.has(std::string(Copy::escKeepFocusing))) << name;
        EXPECT_EQ(s.driver->exists("typing-field"), c.mode == ExitMode::typing) << name;
        for (const auto& id : every) {
            auto wanted = std::ranges::find(c.buttons, id, &std::pair<std::string, bool>::first);
            ASSERT_EQ(s.driver->exists(id), wanted != c.buttons.end()) << name << ": " << id;
            if (wanted != c.buttons.end()) {
                EXPECT_EQ(s.enabled(id), wanted->second) << name << ": " << id;
            }
        }
        // An enabled end button ends the session.
        const auto end =
            std::ranges::find_if(c.buttons, [](const auto& b) { return b.first != "take-break" && b.second; });
        if (end == c.buttons.end()) continue;
        s.driver->click(end->first);
        s.redraw();
        EXPECT_NE(s.flow().phase(), Phase::session) << name;
        EXPECT_FALSE(s.flow().confirming()) << name;
    }
}

TEST(ConfirmCard, AnEasyOrTypingCardLooksTheSameWhileTheSafetyExitIsOpen) {
    for (const auto mode : {ExitMode::easy, ExitMode::typing}) {
        ConfirmScene closed(mode, false), open(mode, true);
        ASSERT_TRUE(open.flow().safetyExitOpen()) << core::rawValue(mode);
        EXPECT_EQ(open.driver->dump(), closed.driver->dump()) << core::rawValue(mode);
    }
}

TEST(ConfirmCard, TheTextsOfEachDifficulty) {
    {
        ConfirmScene s(ExitMode::easy);
        EXPECT_TRUE(s.has(Copy::confirmDetail(ExitMode::easy, 2, "")));
    }
    {
        ConfirmScene s(ExitMode::breaks);
        EXPECT_TRUE(s.has(Copy::confirmDetail(ExitMode::breaks, 2, "")));
        EXPECT_EQ(s.label("take-break"), Copy::takeFiveMinuteBreak);
    }
    {
        ConfirmScene s(ExitMode::impossible);
        EXPECT_TRUE(s.has(Copy::confirmDetail(ExitMode::impossible, 2, s.flow().endsAtSessionText())));
    }
    {
        ConfirmScene s(ExitMode::typing);
        EXPECT_EQ(s.driver->frame("confirm-typing").width, 460);
        EXPECT_TRUE(s.has(Copy::typedCount(0, 143)));
    }
    ConfirmScene s(ExitMode::easy);
    EXPECT_EQ(s.driver->frame("confirm-easy").width, 340);
}

TEST(ConfirmCard, WithNoBreakLeftTheBreakButtonIsDisabled) {
    ConfirmScene s(ExitMode::breaks);
    for (int i = 0; i < 2; ++i) {
        s.driver->click("take-break");
        s.redraw();
        ASSERT_EQ(s.flow().phase(), Phase::onBreak);
        s.flow().endBreak();
        s.flow().menuEnd();
        s.redraw();
    }
    EXPECT_TRUE(s.has(Copy::confirmDetail(ExitMode::breaks, 0, "")));
    EXPECT_EQ(s.label("take-break"), Copy::noBreaksLeft);
    EXPECT_FALSE(s.enabled("take-break"));
    s.driver->click("take-break");
    s.redraw();
    EXPECT_EQ(s.flow().phase(), Phase::session);
}

TEST(ConfirmCard, TheTypedPassageAloneEnablesTheEnd) {
    ConfirmScene s(ExitMode::typing);
    const std::string passage(core::ExitRules::passage);
    // The field has the keyboard as soon as the card shows.
    s.driver->type(passage.substr(0, 1));
    s.redraw();
    EXPECT_EQ(s.flow().active()->exit.typed(), passage.substr(0, 1));
    EXPECT_TRUE(s.has(Copy::typedCount(1, 143)));

    // A paste changes nothing.
    s.driver->setClipboard(passage.substr(1));
    EXPECT_TRUE(s.driver->command("paste"));
    s.redraw();
    EXPECT_EQ(s.flow().active()->exit.typed(), passage.substr(0, 1));

    // A wrong character empties the field and says so.
    s.driver->type("x");
    s.redraw();
    EXPECT_EQ(s.flow().active()->exit.typed(), "");
    EXPECT_EQ(s.driver->element("typing-field").value, "");
    EXPECT_TRUE(s.has(std::string(Copy::typedWrong)));

    for (char c : passage.substr(0, passage.size() - 1)) s.driver->type(std::string(1, c));
    s.redraw();
    EXPECT_FALSE(s.has(std::string(Copy::typedWrong)));
    EXPECT_FALSE(s.enabled("end-typed"));
    s.driver->key(v::Key::deleteBackward);
    s.redraw();
    EXPECT_TRUE(s.has(Copy::typedCount(141, 143)));
    s.driver->type(passage.substr(passage.size() - 2));
    s.redraw();
    EXPECT_TRUE(s.has(Copy::typedCount(143, 143)));
    ASSERT_TRUE(s.enabled("end-typed"));
    s.driver->click("end-typed");
    s.redraw();
    EXPECT_NE(s.flow().phase(), Phase::session);
}

// The passage field keeps no undo: Command-Z and Shift-Command-Z, by their
// keys or from the menu, change nothing, so an undone mistake cannot put a
// whole earlier text back at once (which the flow would count wrong).
TEST(ConfirmCard, UndoChangesNothingInThePassageField) {
    ConfirmScene s(ExitMode::typing);
    const std::string passage(core::ExitRules::passage);
    // Each way in turn, the typed text checked after each.
    const auto undoesNothing = [&s](const std::string& typed) {
        const std::vector<std::function<bool()>> ways = {
            [&s] { return s.driver->key(v::KeyPress{v::Key::character, "z", v::modCommand}); },
            [&s] { return s.driver->command("undo"); },
            [&s] { return s.driver->key(v::KeyPress{v::Key::character, "z", v::modCommand | v::modShift}); },
            [&s] { return s.driver->command("redo"); },
        };
        for (std::size_t way = 0; way < ways.size(); ++way) {
            EXPECT_TRUE(ways[way]()) << way;
            s.redraw();
            EXPECT_EQ(s.flow().active()->exit.typed(), typed) << way;
        }
    };
    s.driver->type(passage.substr(0, 3));
    s.redraw();
    undoesNothing(passage.substr(0, 3));
    EXPECT_TRUE(s.has(Copy::typedCount(3, 143)));

    // After a mistake the field stays empty and the error stays shown.
    s.driver->type("#");
    s.redraw();
    ASSERT_TRUE(s.flow().active()->exit.typeError());
    undoesNothing("");
    EXPECT_TRUE(s.has(std::string(Copy::typedWrong)));
}

TEST(ConfirmCard, EscapeKeepsFocusing) {
    for (auto mode : {ExitMode::easy, ExitMode::typing}) {
        ConfirmScene s(mode);
        if (mode == ExitMode::typing) s.driver->type("I");
        EXPECT_TRUE(s.driver->key(v::Key::escape));
        s.redraw();
        EXPECT_FALSE(s.flow().confirming());
        EXPECT_EQ(s.flow().active()->exit.typed(), "");
        EXPECT_EQ(s.flow().phase(), Phase::session);
        EXPECT_FALSE(s.driver->exists("confirm-" + std::string(core::rawValue(mode))) &&
                     s.flow().active() == std::nullopt);
    }
}

TEST(ConfirmCard, TheProgressLineCountsWholeMinutesDone) {
    SessionScene s;
    s.confirmOver(ExitMode::impossible, 90);
    s.advance(44 * 60 + 59);  // before the card is drawn, so no frame is drawn a second
    s.mount(ConfirmCard(s.shared()), {340, 400});
    EXPECT_NE(s.driver->dump().find(Copy::doneOf(44, 90)), std::string::npos);
}

TEST(ConfirmCard, WithoutARunningSessionNothingIsDrawn) {
    SessionScene s;
    s.mount(ConfirmCard(s.shared()), {340, 300});
    EXPECT_TRUE(s.driver->host().displayList().ops.empty());
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
