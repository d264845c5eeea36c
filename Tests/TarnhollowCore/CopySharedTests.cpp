/*
 * Runs the shared count, summary and de-duplication builders over tables of inputs and compares
 * the results with literal strings. The tests hold no state in common, so a failing row points
 * straight at the builder and arguments printed with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"

namespace tarnhollow::core {
namespace {

struct CountCase {
    const char* builder;
    // One call shape for the builders under test, so a single loop can run them all; the name is
    // kept beside it only for the failure message.
    std::function<std::string(std::int64_t)> build;
    std::int64_t count;
    std::string expected;
};

// The singular belongs to exactly 1, so 0 and -1 take the plural. Zero is worded per builder:
// windows gives "No open windows" where windowPicks gives "0 windows". Large numbers stay plain,
// with no digit grouping in 12345 and no hours made from 1500 minutes.
TEST(CopyShared, CountBuildersUseSingularOnlyForOne) {
    const std::vector<CountCase> cases{
        {"windows", Copy::windows, 0, "No open windows"},
        {"windows", Copy::windows, 1, "1 window"},
        {"windows", Copy::windows, 2, "2 windows"},
        {"windows", Copy::windows, -1, "-1 windows"},
        {"windowPicks", Copy::windowPicks, 0, "0 windows"},
        {"windowPicks", Copy::windowPicks, 1, "1 window"},
        {"tabs", Copy::tabs, 0, "0 tabs"},
        {"tabs", Copy::tabs, 1, "1 tab"},
        {"tabs", Copy::tabs, 12345, "12345 tabs"},
        {"apps", Copy::apps, 1, "1 app"},
        {"apps", Copy::apps, 3, "3 apps"},
        {"selectedCount", Copy::selectedCount, 1, "1 selected"},
        {"minutes", Copy::minutes, 0, "0 min"},
        {"minutes", Copy::minutes, 1500, "1500 min"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.build(c.count), c.expected) << c.builder << "(" << c.count << ")";
    }
}

// Parts keep the order apps, windows, tabs, and a part counts as existing only above zero. So {-1,
// 1, -2} leaves just "1 window", with no stray separator, and {-1, -4, 0} leaves an empty string.
TEST(CopyShared, PickSummaryJoinsThePartsThatExist) {
    struct Case {
        std::int64_t apps, windows, tabs;
        std::string expected;
    };
    const std::vector<Case> cases{
        {0, 2, 1, "2 windows · 1 tab"}, {1, 0, 0, "1 app"}, {3, 1, 2, "3 apps · 1 window · 2 tabs"},
        {1, 0, 5, "1 app · 5 tabs"},    {0, 0, 0, ""},      {-1, -4, 0, ""},
        {-1, 1, -2, "1 window"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Copy::pickSummary(c.apps, c.windows, c.tabs), c.expected)
            << c.apps << ", " << c.windows << ", " << c.tabs;
    }
}

// Equality is by exact content, without case folding or Unicode normalisation. "Safari" and
// "safari" both stay, and so do the two spellings of "Café" that look alike on screen but differ
// in bytes. An empty string is an ordinary entry and is kept once.
TEST(CopyShared, DistinctKeepsFirstOccurrencesComparedExactly) {
    using List = std::vector<std::string>;
    const std::vector<std::pair<List, List>> cases{
        {{"Safari", "Notes", "Safari", "safari"}, {"Safari", "Notes", "safari"}},
        {{}, {}},
        {{"", "", "a"}, {"", "a"}},
        {{"Café", "Cafe\u0301", "Café"}, {"Café", "Cafe\u0301"}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(Copy::distinct(input), expected);
    }
}

}  // namespace
}  // namespace tarnhollow::core
