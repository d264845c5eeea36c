#include "TarnhollowCore/Domain/Copy/CopyAccount.h"

#include <array>

#include <fmt/format.h>

namespace tarnhollow::core::Copy {

namespace {

// The words of the feedback form's rating marks, by rating value.
constexpr std::array<std::string_view, 6> ratingLabels{"", "Rough", "Not great", "Okay", "Good", "Love it"};

}  // namespace

std::string checkInboxDetail(std::string_view email) {
    return fmt::format("We sent a sign-in link to {}. Open it on this Mac and you're in.", email);
}

std::string ratingWord(std::optional<int> rating) {
    if (!rating || *rating < 1 || *rating > 5) return " ";
    return std::string(ratingLabels[static_cast<std::size_t>(*rating)]);
}

}  // namespace tarnhollow::core::Copy
