// A list of names joined the way a locale writes a list ("A and B",
// "A, B, and C" in English), over ICU.
#pragma once

#include <string>
#include <vector>

namespace tarnhollow::platform::foundation {

// The items joined as a conjunction of standard width in the locale (an ICU
// locale id). An empty list gives an empty text.
std::string formatList(const std::vector<std::string>& items, const std::string& locale);

}  // namespace tarnhollow::platform::foundation
