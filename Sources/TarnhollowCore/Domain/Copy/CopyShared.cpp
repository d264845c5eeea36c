#include "TarnhollowCore/Domain/Copy/CopyShared.h"

#include <unordered_set>

#include <fmt/format.h>

#include "TarnhollowCore/Domain/Copy/CopyCount.h"

namespace tarnhollow::core::Copy {

using detail::counted;

std::string windows(std::int64_t count) {
    if (count == 0) return "No open windows";
    return counted(count, "window");
}

std::string windowPicks(std::int64_t count) { return counted(count, "window"); }

std::string tabs(std::int64_t count) { return counted(count, "tab"); }

std::string apps(std::int64_t count) { return counted(count, "app"); }

std::string selectedCount(std::int64_t count) { return fmt::format("{} selected", count); }

std::string minutes(std::int64_t count) { return fmt::format("{} min", count); }

std::string noAppsMatch(std::string_view search) {
    return fmt::format("No apps match “{}”", search);
}

std::string pickSummary(std::int64_t apps, std::int64_t windows, std::int64_t tabs) {
    std::string line;
    const auto add = [&line](std::int64_t count, std::string_view noun) {
        if (count < 1) return;
        if (!line.empty()) line += " · ";
        line += counted(count, noun);
    };
    add(apps, "app");
    add(windows, "window");
    add(tabs, "tab");
    return line;
}

std::vector<std::string> distinct(const std::vector<std::string>& strings) {
    std::vector<std::string> kept;
    std::unordered_set<std::string_view> seen;
    for (const auto& string : strings) {
        if (seen.insert(string).second) kept.push_back(string);
    }
    return kept;
}

}  // namespace tarnhollow::core::Copy
