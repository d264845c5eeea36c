/*
 * Checks the start sheet's tab-count texts against literal strings, one table row per builder and
 * count, with the builder's name and the count printed on failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyStartSheet.h"

namespace tarnhollow::core {
namespace {

TEST(CopyStartSheet, TabCountsFollowTheirOwnSingularAndZeroForms) {
    struct Case {
        const char* builder;
        std::function<std::string(std::int64_t)> build;
        std::int64_t count;
        std::string expected;
    };
    // Zero takes the plural in selectedTabs and keepingTabs, but wholeWindowDetail treats 0 like 1
    // and says "This tab". Its number first appears at 2, as "All 2 tabs", so a change to one
    // builder's zero rule must not be copied to the others.
    const std::vector<Case> cases{
        {"selectedTabs", Copy::selectedTabs, 1, "1 selected tab"},
        {"selectedTabs", Copy::selectedTabs, 0, "0 selected tabs"},
        {"keepingTabs", Copy::keepingTabs, 1, "Keeping 1 tab"},
        {"keepingTabs", Copy::keepingTabs, 0, "Keeping 0 tabs"},
        {"keepingTabs", Copy::keepingTabs, 4, "Keeping 4 tabs"},
        {"wholeWindowDetail", Copy::wholeWindowDetail, 0, "This tab, and any new ones you open"},
        {"wholeWindowDetail", Copy::wholeWindowDetail, 1, "This tab, and any new ones you open"},
        {"wholeWindowDetail", Copy::wholeWindowDetail, 2, "All 2 tabs, and any new ones you open"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.build(c.count), c.expected) << c.builder << "(" << c.count << ")";
    }
}

}  // namespace
}  // namespace tarnhollow::core
