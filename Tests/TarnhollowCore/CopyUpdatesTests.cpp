/*
 * Checks the update texts: failure lines, causes with advice, reminder choices, download progress
 * and the website line. It also checks that a failure's raw text parses back to the same failure.
 * Expected values are literals, apart from the website domain, which is read from the catalogue.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyUpdates.h"
#include "TarnhollowCore/Domain/Updates.h"

namespace tarnhollow::core {
namespace {

// The flag changes the wording only for offline and other, where false gives "Couldn’t check" and
// true gives "Couldn’t update". For location and securityCheck both values give the same "Couldn’t
// update" line.
TEST(CopyUpdates, CouldntByFailureAndWhatFailed) {
    struct Case {
        UpdateFailure failure;
        bool updating;
        std::string expected;
    };
    const std::vector<Case> cases{
        {UpdateFailure::offline, false, "Couldn’t check · you’re offline"},
        {UpdateFailure::offline, true, "Couldn’t update · you’re offline"},
        {UpdateFailure::location, false, "Couldn’t update · move Tarnhollow to Applications"},
        {UpdateFailure::location, true, "Couldn’t update · move Tarnhollow to Applications"},
        {UpdateFailure::securityCheck, false, "Couldn’t update · the download failed its security check"},
        {UpdateFailure::securityCheck, true, "Couldn’t update · the download failed its security check"},
        {UpdateFailure::other, false, "Couldn’t check · try again later"},
        {UpdateFailure::other, true, "Couldn’t update · try again later"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Copy::couldnt(c.failure, c.updating), c.expected)
            << rawValue(c.failure) << " updating=" << c.updating;
    }
}

TEST(CopyUpdates, FailureCauseGivesLabelAndAdvice) {
    // The inner braces build a FailureCause from label and advice, in that order, and the
    // comparison below needs the type to support equality.
    const std::vector<std::pair<UpdateFailure, Copy::FailureCause>> cases{
        {UpdateFailure::offline, {"Offline", "Try again when you’re back online."}},
        {UpdateFailure::location, {"Location", "Move Tarnhollow to Applications, then try again."}},
        {UpdateFailure::securityCheck, {"Check", "The download failed its security check and was deleted."}},
        {UpdateFailure::other,
         {"Problem", "Something went wrong while installing. Try again, or get it from the website."}},
    };
    for (const auto& [failure, expected] : cases) {
        EXPECT_EQ(Copy::failureCause(failure), expected) << rawValue(failure);
    }
}

// Passing a choice gives that choice's own label, while calling with nothing gives the fixed
// "Later". In the same way updatesAutomatic adds " · last " and the given text only when it
// receives one, and it inserts that text unchanged.
TEST(CopyUpdates, LaterNamesEachChoiceAndKeepsTheFixedWord) {
    const std::vector<std::pair<UpdateLater, std::string>> cases{
        {UpdateLater::afterNextSession, "After my next session"},
        {UpdateLater::tomorrowMorning, "Tomorrow morning"},
        {UpdateLater::inAWeek, "In a week"},
        {UpdateLater::tonight, "Remind me tonight"},
    };
    for (const auto& [choice, expected] : cases) EXPECT_EQ(Copy::later(choice), expected);
    EXPECT_EQ(Copy::later(), "Later");
    EXPECT_EQ(Copy::updatesAutomatic(), "Updates install automatically");
    EXPECT_EQ(Copy::updatesAutomatic("today at 9:41"), "Updates install automatically · last today at 9:41");
}

// The ellipsis and the idle suffix exclude each other: with true, the suffix takes the place of
// the ellipsis and does not follow it.
TEST(CopyUpdates, DownloadingEndsInOneEllipsisUnlessItInstallsWhenIdle) {
    EXPECT_EQ(Copy::downloading("2.4.1", false), "Downloading 2.4.1…");
    EXPECT_EQ(Copy::downloading("2.4.1", true), "Downloading 2.4.1 · installs when idle");
}

TEST(CopyUpdates, WebsiteTextNamesTheConfiguredDomain) {
    // Without this check an empty domain would satisfy the comparison below, since both sides
    // would end in "is on ".
    ASSERT_FALSE(Copy::websiteDomain.empty());
    EXPECT_EQ(Copy::onTheWebsite("3.0"), "Version 3.0 is on " + std::string(Copy::websiteDomain));
}

// Raw text is matched strictly, so renaming a case's text would make previously written values
// unreadable. A different capital, a leading space or an empty string gives nullopt and does not
// fall back to other.
TEST(UpdateFailure, RawTextIsTheCaseNameExactly) {
    for (auto failure : allUpdateFailures) {
        EXPECT_EQ(updateFailureFromRawValue(rawValue(failure)), failure);
    }
    EXPECT_EQ(rawValue(UpdateFailure::securityCheck), "securityCheck");
    for (const char* text : {"Offline", "securitycheck", "", " other"}) {
        EXPECT_EQ(updateFailureFromRawValue(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace tarnhollow::core
