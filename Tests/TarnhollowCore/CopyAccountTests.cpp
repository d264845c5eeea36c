/*
 * Checks that the ratings 1 to 5 each have a word, while a missing rating or one out of range,
 * such as 0 or 6, gives a single space and not an empty string.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyAccount.h"

namespace tarnhollow::core {
namespace {

TEST(CopyAccount, RatingWordForEveryRatingAndOutOfRange) {
    const std::vector<std::pair<std::optional<int>, std::string>> cases{
        {std::nullopt, " "}, {0, " "},    {6, " "},    {-1, " "},      {1, "Rough"},
        {2, "Not great"},    {3, "Okay"}, {4, "Good"}, {5, "Love it"},
    };
    for (const auto& [rating, expected] : cases) {
        EXPECT_EQ(Copy::ratingWord(rating), expected) << rating.value_or(-999);
    }
}

}  // namespace
}  // namespace tarnhollow::core
