/*
 * Drives ExitFlow, which decides when a session may be ended, through its hot key, confirmation,
 * typing challenge and breaks. A first press arms the flow, a second within three seconds opens
 * the confirmation, and what happens there depends on the mode. Times are passed in as arguments,
 * so the tests need neither a clock nor waiting. Several tests copy a flow and compare it
 * afterwards to show that a call changed nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "TarnhollowCore/Domain/ExitFlow.h"

using namespace tarnhollow::core;
using Press = ExitFlow::Press;

namespace {

const Date exitTime = Date::fromUnix(1700000000);
// An owned string, so the tests can cut prefixes from it with substr and append text to it.
const std::string passage(ExitRules::passage);

// Opens the confirmation directly, without the hot key, so tests of later steps do not depend on
// arming times.
ExitFlow confirmingFlow(ExitMode mode) {
    ExitFlow flow(mode);
    flow.openConfirm();
    return flow;
}

TEST(ExitFlow, ChordArmsForThreeSeconds) {
    for (auto mode : allExitModes) {
        ExitFlow flow(mode);
        EXPECT_EQ(flow.hotKey(exitTime), Press::armed);
        EXPECT_TRUE(flow.isArmed(exitTime + 2.9));
        EXPECT_EQ(flow.hotKey(exitTime + 2.9), Press::confirm);
        EXPECT_TRUE(flow.confirming());
        EXPECT_FALSE(flow.armedUntil());
        // With the confirmation open, further presses only return summon. The snapshot shows that
        // they neither re-arm nor close it, however late they come.
        auto before = flow;
        EXPECT_EQ(flow.hotKey(exitTime + 3), Press::summon);
        EXPECT_EQ(flow.hotKey(exitTime + 100), Press::summon);
        EXPECT_EQ(flow, before);
    }
}

// The end of the window is exclusive. The press at +3 finds the arming lapsed and starts a new
// window up to +6, so the press at +5.5 counts as the second one of that new window.
TEST(ExitFlow, ArmingLapsesAtExactlyThreeSeconds) {
    ExitFlow flow(ExitMode::impossible);
    EXPECT_EQ(flow.hotKey(exitTime), Press::armed);
    EXPECT_FALSE(flow.isArmed(exitTime + 3));
    EXPECT_EQ(flow.hotKey(exitTime + 3), Press::armed);
    EXPECT_EQ(flow.armedUntil(), exitTime + 6);
    EXPECT_FALSE(flow.confirming());
    EXPECT_EQ(flow.hotKey(exitTime + 5.5), Press::confirm);
}

TEST(ExitFlow, OpenAndCloseConfirm) {
    ExitFlow flow(ExitMode::typing);
    flow.hotKey(exitTime);
    flow.openConfirm();
    EXPECT_TRUE(flow.confirming());
    EXPECT_FALSE(flow.armedUntil());
    // The refused text sets the error flag, so the checks after closeConfirm show it being cleared
    // and not merely unset from the start.
    flow.type("IX");  // refused
    EXPECT_TRUE(flow.typeError());
    flow.closeConfirm();
    EXPECT_FALSE(flow.confirming());
    EXPECT_EQ(flow.typed(), "");
    EXPECT_FALSE(flow.typeError());

    ExitFlow armed(ExitMode::easy);
    armed.hotKey(exitTime);
    armed.closeConfirm();  // leaves the arming alone
    EXPECT_EQ(armed.armedUntil(), exitTime + 3);
}

// The limit applies to growth per change, not to total length. Going from 0 to 3 is refused, but 0
// to 2, 2 to 3 and 3 to 5 pass; shortening has no such limit, as 5 to 1 shows.
TEST(ExitFlow, TypingAcceptsAtMostTwoCharactersPerChange) {
    auto flow = confirmingFlow(ExitMode::typing);
    flow.type(passage.substr(0, 3));
    EXPECT_EQ(flow.typed(), "");
    EXPECT_TRUE(flow.typeError());

    flow.type(passage.substr(0, 2));
    EXPECT_EQ(flow.typed(), passage.substr(0, 2));
    EXPECT_FALSE(flow.typeError());
    flow.type(passage.substr(0, 3));
    flow.type(passage.substr(0, 5));
    EXPECT_EQ(flow.typed(), passage.substr(0, 5));

    flow.type(passage.substr(0, 1));  // deleting is fine
    EXPECT_EQ(flow.typed(), passage.substr(0, 1));
    EXPECT_FALSE(flow.typeError());

    flow.type("");
    EXPECT_EQ(flow.typed(), "");
    EXPECT_FALSE(flow.typeError());
}

// A mismatch discards the text accepted earlier too, so typing starts again from nothing. The
// wrong inputs add no more than two characters, which means they are refused for their content and
// not for the size of the change.
TEST(ExitFlow, AnyWrongCharacterClearsEverything) {
    struct Case {
        std::string before;  // accepted first
        std::string wrong;
    };
    for (const auto& c : std::vector<Case>{
             {"I ", "I x"},     // a wrong letter
             {"I ", "I C"},     // a wrong capital
             {"I", "I  "},      // a double space
             {"", "i"},         // a wrong first letter
             {"I", "I\u00a0"},  // a no-break space for a space
         }) {
        auto flow = confirmingFlow(ExitMode::typing);
        flow.type(c.before);
        ASSERT_EQ(flow.typed(), c.before);
        flow.type(c.wrong);
        EXPECT_EQ(flow.typed(), "") << c.wrong;
        EXPECT_TRUE(flow.typeError()) << c.wrong;
    }
}

TEST(ExitFlow, PassageTypedInStepsEndsButAPasteIsRefused) {
    auto flow = confirmingFlow(ExitMode::typing);
    EXPECT_FALSE(flow.mayEnd());
    // The step is always 2 because end stays odd: 1, 3, 5 and so on. That keeps within the limit
    // per change. The call after the loop supplies the last character when the length is even and
    // repeats the full text when it is odd.
    for (std::size_t end = 1; end <= passage.size(); end += (end % 2) + 1) flow.type(passage.substr(0, end));
    flow.type(passage);
    EXPECT_TRUE(flow.typingComplete());
    EXPECT_TRUE(flow.mayEnd());

    auto pasted = confirmingFlow(ExitMode::typing);
    pasted.type(passage);
    EXPECT_FALSE(pasted.typingComplete());
    EXPECT_TRUE(pasted.typeError());
    EXPECT_FALSE(pasted.mayEnd());

    // A passage followed by more text is no beginning of it.
    flow.type(passage + ".");
    EXPECT_FALSE(flow.typingComplete());
}

// Typing counts only in typing mode with the confirmation open. Elsewhere even wrong text leaves
// the flow equal to its snapshot, so no error flag appears in modes that have no challenge.
TEST(ExitFlow, TypingIgnoredOutsideTheChallenge) {
    ExitFlow closed(ExitMode::typing);
    closed.type("I");
    EXPECT_EQ(closed, ExitFlow(ExitMode::typing));

    for (auto mode : {ExitMode::easy, ExitMode::breaks, ExitMode::impossible}) {
        auto flow = confirmingFlow(mode);
        auto before = flow;
        flow.type("I");
        flow.type("wrong text");
        EXPECT_EQ(flow, before);
    }
}

TEST(ExitFlow, BreaksAreTakenFromTheConfirmation) {
    ExitFlow flow(ExitMode::breaks);
    // canTakeBreak can be true before the confirmation is open, but takeBreak also needs it open
    // and otherwise returns false without using up a break.
    EXPECT_TRUE(flow.canTakeBreak());
    EXPECT_FALSE(flow.takeBreak());  // not confirming
    EXPECT_EQ(flow.breaksLeft(), 2);

    // A taken break closes the confirmation, so it must be opened again for the next one; the
    // count goes from 2 to 1 to 0.
    for (int left : {1, 0}) {
        flow.openConfirm();
        EXPECT_TRUE(flow.takeBreak());
        EXPECT_EQ(flow.breaksLeft(), left);
        EXPECT_FALSE(flow.confirming());
    }
    flow.openConfirm();
    EXPECT_FALSE(flow.canTakeBreak());
    EXPECT_FALSE(flow.takeBreak());
    // A refused break leaves the confirmation on screen, unlike a successful one.
    EXPECT_TRUE(flow.confirming());

    auto easy = confirmingFlow(ExitMode::easy);
    EXPECT_FALSE(easy.canTakeBreak());
    EXPECT_FALSE(easy.takeBreak());
}

// No mode may end without the confirmation, and opening it is enough only in easy mode. Typing
// mode still needs the full passage at that point.
TEST(ExitFlow, MayEndByMode) {
    for (auto mode : allExitModes) EXPECT_FALSE(ExitFlow(mode).mayEnd());
    EXPECT_TRUE(confirmingFlow(ExitMode::easy).mayEnd());
    EXPECT_FALSE(confirmingFlow(ExitMode::breaks).mayEnd());
    EXPECT_FALSE(confirmingFlow(ExitMode::typing).mayEnd());
    EXPECT_FALSE(confirmingFlow(ExitMode::impossible).mayEnd());
}

}  // namespace
