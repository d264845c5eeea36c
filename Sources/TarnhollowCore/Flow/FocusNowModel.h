// The focus-now page's pure helpers. For now the app search: the start
// sheet orders its app choices with it (empty query), and the page's search
// field filters with it.
#pragma once

#include <string_view>
#include <vector>

#include "TarnhollowCore/Domain/AllowedApp.h"

namespace tarnhollow::core {

struct FocusNowModel {
    // The first app of each bundle identifier, in order; with a non-empty
    // (trimmed) query only names containing it (localized, ignoring case).
    // Names that begin with the query come first, then the localized
    // standard order of names.
    static std::vector<AllowedApp> matches(const std::vector<AllowedApp>& apps, std::string_view query);
};

}  // namespace tarnhollow::core
