/*
 * Words counts and the empty search result; the noun counts hand `counted` a singular noun, while
 * "selected" reads the same for every number and is formatted directly.
 */
#include "TarnhollowCore/Domain/Copy/CopyShared.h"

#include <fmt/format.h>

#include "TarnhollowCore/Domain/Copy/CopyCount.h"

namespace tarnhollow::core::Copy {

using detail::counted;

std::string windowPicks(std::int64_t count) { return counted(count, "window"); }

std::string apps(std::int64_t count) { return counted(count, "app"); }

std::string selectedCount(std::int64_t count) { return fmt::format("{} selected", count); }

std::string noAppsMatch(std::string_view search) { return fmt::format("No apps match “{}”", search); }

}  // namespace tarnhollow::core::Copy
