#pragma once
// The order in which lists of names (apps, say) are shown: the locale's
// alphabetical order ignoring case ("apple" and "Apple" are equivalent;
// "banana" comes after both). Digits are compared as characters.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::platform::foundation::text {

std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b,
                                                   std::optional<std::string> locale = std::nullopt);

}  // namespace tarnhollow::platform::foundation::text
