/*
 * Checks the sentences of the reservation editor: the repeat summary, what will open and lock,
 * overlaps and refusals. They are assembled from optional parts and counts, so the tables
 * concentrate on missing values and on the step between none, one and several.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"

namespace tarnhollow::core {
namespace {

TEST(CopyReservationEditor, CustomRepeatSummary) {
    struct Case {
        std::int64_t everyWeeks;
        std::vector<std::string> days;
        std::optional<std::int64_t> sessions;
        std::string expected;
    };
    // One week drops the number, and from two on it is written out. Days are joined with commas in
    // the order given, and the session part appears only when a count is set.
    const std::vector<Case> cases{
        {1, {"Mon", "Wed"}, std::nullopt, "Every week on Mon, Wed"},
        {2, {"Tue"}, 1, "Every 2 weeks on Tue · 1 sessions"},
        {3, {"Mon", "Tue", "Fri"}, 10, "Every 3 weeks on Mon, Tue, Fri · 10 sessions"},
        {0, {}, std::nullopt, "Every 0 weeks on "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Copy::customRepeatSummary(c.everyWeeks, c.days, c.sessions), c.expected);
    }
}

TEST(CopyReservationEditor, SentenceTabsByTabCount) {
    const std::string tail = "Every other tab, site and app locks until 11:00, except the apps allowed below.";
    // Zero and below share the request to pick tabs, so -2 never shows up as a number. One tab
    // reads "this tab", and 3 puts the count into the sentence. The tail is the same throughout.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "Pick the tabs above. At 10:00, Safari opens only those. " + tail},
        {-2, "Pick the tabs above. At 10:00, Safari opens only those. " + tail},
        {1, "At 10:00, Safari opens this tab. " + tail},
        {3, "At 10:00, Safari opens these 3 tabs. " + tail},
    };
    for (const auto& [count, expected] : cases) {
        EXPECT_EQ(Copy::sentenceTabs("Safari", count, "10:00", "11:00"), expected) << count;
    }
}

TEST(CopyReservationEditor, SentenceAppAddsTheSnoozeOnlyWhenAllowed) {
    // Both calls are checked against this one text, so allowing the snooze may only append a
    // sentence and must not change what stands before it.
    const std::string base =
        "At 9:00, Notes opens. Everything except it and the apps allowed below locks until "
        "10:30. Quitting Notes reopens it.";
    EXPECT_EQ(Copy::sentenceApp("Notes", "9:00", "10:30", false), base);
    EXPECT_EQ(Copy::sentenceApp("Notes", "9:00", "10:30", true), base + " You can snooze 5 minutes at the heads-up.");
}

TEST(CopyReservationEditor, OptionalPartsAndPlurals) {
    // Only 1 takes the singular; 0 reads "0 chosen tabs". A missing app turns into "the app you
    // pick", and a missing day vanishes together with its space.
    const std::vector<std::pair<std::string, std::string>> cases{
        {Copy::chosenTabsAt(0, "Safari"), "0 chosen tabs at Safari"},
        {Copy::chosenTabsAt(1, "Safari"), "1 chosen tab at Safari"},
        {Copy::chosenTabsAt(2, "Safari"), "2 chosen tabs at Safari"},
        {Copy::nothingElseAllowed(std::nullopt), "Nothing else. Only the app you pick stays usable."},
        {Copy::nothingElseAllowed("Xcode"), "Nothing else. Only Xcode stays usable."},
        {Copy::overlaps("Writing", std::nullopt, "9:00", "10:00"), "Overlaps Writing, 9:00 to 10:00."},
        {Copy::overlaps("Writing", "Tue", "9:00", "10:00"), "Overlaps Writing, Tue 9:00 to 10:00."},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(CopyReservationEditor, LimitRefusalsNameTheRuleNumbers) {
    // The limits are spelled out here as text, so a change to either number makes this test fail.
    EXPECT_EQ(Copy::tooLong(), "A reservation can be at most 12 h long.");
    EXPECT_EQ(Copy::tooFarAhead(), "Reservations can be made up to 8 weeks ahead.");
    // Built once: every read sees the same storage.
    EXPECT_EQ(Copy::tooLong().data(), Copy::tooLong().data());
}

}  // namespace
}  // namespace tarnhollow::core
