/*
 * Checks the rules and wording drawn from a session's problems and results. Problems and issues
 * are compared by their contents, the safety delay is checked together with the words that
 * announce it, and a summary is turned into a title, a big number and a list of lines. The tests
 * build their values by hand and share no state.
 */
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Problems.h"
#include "TarnhollowCore/Domain/Rules.h"

using namespace tarnhollow::core;

namespace {

TEST(SessionProblem, EqualityPersistenceAndSafetyDelays) {
    // The site is part of the comparison, so the same trouble on two sites makes two different
    // problems.
    EXPECT_NE(SessionProblem::pageKeptLeaving("a.com"), SessionProblem::pageKeptLeaving("b.com"));
    EXPECT_EQ(SessionProblem::pageKeptLeaving("a.com"), SessionProblem::pageKeptLeaving("a.com"));
    struct Case {
        SessionProblem problem;
        bool persistent;
        double safetyAfter;
        const char* wait;
    };
    // The delay does not follow from persistence: notAllowed persists and waits 60 s, while
    // reopening does not persist and waits 180 s.
    for (const auto& c : std::vector<Case>{
             {SessionProblem::pageKeptLeaving("x.com"), true, 180, "3 minutes"},
             {SessionProblem::reopening(), false, 180, "3 minutes"},
             {SessionProblem::keepsClosing(), true, 180, "3 minutes"},
             {SessionProblem::notAllowed(), true, 60, "a minute"},
             {SessionProblem::notResponding(), true, 60, "a minute"},
             {SessionProblem::safetyStop(), true, 180, "3 minutes"},
         }) {
        EXPECT_EQ(c.problem.isPersistent(), c.persistent);
        EXPECT_EQ(ExitRules::safetyExitAfter(c.problem), c.safetyAfter);
        // The words a message uses for the wait never promise less than it.
        EXPECT_EQ(ExitRules::safetyExitWait(c.problem), c.wait);
    }
}

TEST(PreflightIssue, EqualByBrowserAndProcess) {
    BrowserRef chrome{"com.google.Chrome", "Chrome", "Google Chrome"};
    EXPECT_EQ(PreflightIssue::runningTwice(chrome, 4), PreflightIssue::runningTwice(chrome, 4));
    // The same browser under another process number is a different issue.
    EXPECT_NE(PreflightIssue::runningTwice(chrome, 4), PreflightIssue::runningTwice(chrome, 5));
}

TEST(SessionSummary, TitleAndBigNumber) {
    // With 20 and 25 apart, the check shows which one is used: a complete session shows 25 alone,
    // an early one both.
    SessionSummary complete{false, 20, 25, "Notes · Notes", "Notes", {}};
    EXPECT_EQ(complete.title(), "Session complete");
    EXPECT_EQ(complete.big(), "25 min");
    SessionSummary early = complete;
    early.early = true;
    EXPECT_EQ(early.title(), "Session ended early");
    EXPECT_EQ(early.big(), "20 of 25 min");
}

TEST(SessionSummary, HandledLines) {
    struct Case {
        SessionStatsSummary stats;
        std::vector<std::string> lines;
    };
    // A count of zero or below gives no line, and the fallback sentence stands in when no line is
    // left. Singular or plural is chosen line by line: the first row has 1 app but 2 pages.
    for (const auto& c : std::vector<Case>{
             {{1, 0, 2, 0}, {"Kept 1 other app out of the way", "Brought you back from 2 pages outside your scope"}},
             {{0, 0, 0, 0}, {"Nothing tried to get in the way"}},
             {{0, 0, 0, 3}, {"Reopened your apps 3 times"}},
             {{2, 1, 1, 1},
              {"Kept 2 other apps out of the way", "Hid 1 app opened during the session",
               "Brought you back from 1 page outside your scope", "Reopened your apps 1 time"}},
             {{-1, 0, 0, 0}, {"Nothing tried to get in the way"}},
         }) {
        SessionSummary summary{false, 0, 0, "", "your apps", c.stats};
        EXPECT_EQ(summary.handled(), c.lines);
    }
}

}  // namespace
