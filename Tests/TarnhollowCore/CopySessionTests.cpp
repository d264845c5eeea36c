/*
 * Checks what a running session says: about problems, on arming and confirming its end, about
 * breaks, and in its closing tally. The wording turns on the exit mode, on whether the session can
 * be ended yet and on counts, and each table walks through those choices. Whole sentences are
 * compared, so a change of punctuation fails too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopySession.h"
#include "TarnhollowCore/Domain/Problems.h"
#include "TarnhollowCore/Domain/Rules.h"

namespace tarnhollow::core {
namespace {

TEST(CopySession, MessageByProblemWithItsWayOut) {
    const std::string chord = " To end, press ⌃⌥⌘⇧E twice.";
    struct Case {
        SessionProblem problem;
        std::string sentence;
        std::string waitTail;  // when the session cannot be ended yet
    };
    const std::string aMinute = " If this lasts a minute, you can end the session.";
    const std::string threeMinutes = " If this lasts 3 minutes, you can end the session.";
    // Problems of closing or of pages leaving promise a way out after 3 minutes; a browser that
    // can't be controlled or doesn't respond does so after one. The tail applies only while the
    // session cannot be ended.
    const std::vector<Case> cases{
        {SessionProblem::pageKeptLeaving("example.com"),
         "example.com kept sending the page away, so Tarnhollow hid Safari to keep the lock.", threeMinutes},
        {SessionProblem::keepsClosing(), "Safari keeps closing.", threeMinutes},
        {SessionProblem::notAllowed(), "Safari is hidden: Tarnhollow can’t control it.", aMinute},
        {SessionProblem::notResponding(), "Safari isn’t responding. It stays hidden until it does.", aMinute},
        {SessionProblem::safetyStop(), "Safari kept closing, so Tarnhollow stopped reopening it.", threeMinutes},
    };
    for (const auto& c : cases) {
        // Once the session can be ended, every problem in the table gets the same key chord in
        // place of its waiting tail.
        EXPECT_EQ(Copy::message(c.problem, "Safari", true), c.sentence + chord);
        EXPECT_EQ(Copy::message(c.problem, "Safari", false), c.sentence + c.waitTail);
    }
    // Reopening passes by itself: no way out is offered either way.
    for (bool canEnd : {true, false}) {
        EXPECT_EQ(Copy::message(SessionProblem::reopening(), "Notes", canEnd), "Notes was closed. Opening it again…");
    }
}

TEST(CopySession, ArmedByDifficultyAndSafetyExit) {
    const std::string end = "Press ⌃⌥⌘⇧E again to end the session.";
    struct Case {
        ExitMode mode;
        std::string withoutSafetyExit;
    };
    const std::vector<Case> cases{
        {ExitMode::easy, end},
        {ExitMode::breaks, "Press ⌃⌥⌘⇧E again to take a break."},
        {ExitMode::typing, end},
        {ExitMode::impossible, "This session can’t be ended early."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Copy::armed(c.mode, false), c.withoutSafetyExit) << rawValue(c.mode);
        // The safety exit overrides the mode: even an impossible session, and one that would
        // otherwise offer a break, then says that the keys end it.
        EXPECT_EQ(Copy::armed(c.mode, true), end) << rawValue(c.mode);
    }
}

TEST(CopySession, ConfirmationTitleAndDetailByDifficulty) {
    struct Case {
        ExitMode mode;
        std::int64_t breaksLeft;
        std::string title;
        std::string detail;
    };
    // The count of breaks shows only in breaks mode, where 0 and -1 both read as none left. The
    // end time of 16:45 appears only for the impossible mode.
    const std::vector<Case> cases{
        {ExitMode::easy, 2, "End this session?", "Your Mac comes back right away."},
        {ExitMode::breaks, 2, "Need a break?", "2 of 2 breaks left. 5 minutes each."},
        {ExitMode::breaks, 1, "Need a break?", "1 of 2 breaks left. 5 minutes each."},
        {ExitMode::breaks, 0, "Need a break?", "No breaks left in this session."},
        {ExitMode::breaks, -1, "Need a break?", "No breaks left in this session."},
        {ExitMode::typing, 0, "Type this to end the session", "Pasting is off. One mistake and you start again."},
        {ExitMode::impossible, 0, "This session can’t end early", "It ends at 16:45."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Copy::confirmTitle(c.mode), c.title) << rawValue(c.mode);
        EXPECT_EQ(Copy::confirmDetail(c.mode, c.breaksLeft, "16:45"), c.detail)
            << rawValue(c.mode) << " " << c.breaksLeft;
    }
}

TEST(CopySession, BreakNoteCountsTheBreaksLeft) {
    const std::string first = "Tarnhollow locks again when the break ends. ";
    // Zero is written as a number here and takes the plural, whereas confirmDetail says "No breaks
    // left".
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, first + "0 breaks left."},
        {1, first + "1 break left."},
        {2, first + "2 breaks left."},
    };
    for (const auto& [count, expected] : cases) EXPECT_EQ(Copy::breakNote(count), expected);
}

TEST(CopySession, HandledListsTheCountsThatHappened) {
    struct Case {
        SessionStatsSummary stats;
        std::vector<std::string> expected;
    };
    // The four counts are other apps kept away, apps hidden, pages left and reopenings, and the
    // lines follow that order. A zero drops its line, so {0, 2, 0, 1} gives two; when all are
    // zero, one line says that nothing happened. The passed phrase "your apps" appears only in the
    // reopening line.
    const std::vector<Case> cases{
        {{0, 0, 0, 0}, {"Nothing tried to get in the way"}},
        {{1, 0, 2, 0}, {"Kept 1 other app out of the way", "Brought you back from 2 pages outside your scope"}},
        {{3, 1, 1, 3},
         {"Kept 3 other apps out of the way", "Hid 1 app opened during the session",
          "Brought you back from 1 page outside your scope", "Reopened your apps 3 times"}},
        {{0, 2, 0, 1}, {"Hid 2 apps opened during the session", "Reopened your apps 1 time"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Copy::handled(c.stats, "your apps"), c.expected);
}

}  // namespace
}  // namespace tarnhollow::core
