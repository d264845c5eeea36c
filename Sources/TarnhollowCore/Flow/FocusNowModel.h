// The focus-now page's pure helpers: the length rounding and the app search.
// The start sheet orders its app choices with the search (empty query), and
// the page's search field filters with it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "TarnhollowCore/Domain/AllowedApp.h"

namespace tarnhollow::core {

struct FocusNowModel {
    // A length in minutes rounded to the nearest 5 (halves up), at least 5,
    // then capped at the minutes left in the day from `minute` (0 is
    // midnight), which near midnight wins over the minimum.
    static std::int64_t length(std::int64_t value, std::int64_t minute);

    // The first app of each bundle identifier, in order; with a non-empty
    // (trimmed) query only names containing it (localized, ignoring case).
    // Names that begin with the query come first, then the localized
    // standard order of names.
    static std::vector<AllowedApp> matches(const std::vector<AllowedApp>& apps, std::string_view query);
};

}  // namespace tarnhollow::core
