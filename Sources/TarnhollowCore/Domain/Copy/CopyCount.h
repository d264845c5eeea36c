#pragma once
// Counting helpers shared by the catalogue's sources (not part of the
// catalogue itself).

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tarnhollow::core::Copy::detail {

// "s" unless the count is exactly 1.
constexpr std::string_view pluralS(std::int64_t count) { return count == 1 ? "" : "s"; }

// The count, a space and the noun, with "s" added unless the count is 1.
inline std::string counted(std::int64_t count, std::string_view noun) {
    return fmt::format("{} {}{}", count, noun, pluralS(count));
}

}  // namespace tarnhollow::core::Copy::detail
