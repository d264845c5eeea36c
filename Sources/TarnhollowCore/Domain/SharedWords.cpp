/*
 * Builds short English count texts and drops repeated strings; the counting functions share
 * `counted`, which forms plurals by adding "s" alone.
 */
#include "TarnhollowCore/Domain/SharedWords.h"

#include <unordered_set>

#include <fmt/format.h>

namespace tarnhollow::core::words {
namespace {

std::string counted(std::int64_t count, std::string_view noun) {
    return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

}  // namespace

std::string windows(std::int64_t count) {
    if (count == 0) return "No open windows";
    return counted(count, "window");
}

std::string tabs(std::int64_t count) { return counted(count, "tab"); }

std::string minutes(std::int64_t count) { return fmt::format("{} min", count); }

std::string allOf(std::string_view name) { return fmt::format("All of {}", name); }

// Calls `counted` directly because the parameters hide the functions `windows` and `tabs`. Counts
// of 2, 0 and 1 give "2 apps · 1 tab"; three zeros give an empty string.
std::string pickSummary(std::int64_t apps, std::int64_t windows, std::int64_t tabs) {
    std::vector<std::string> parts;
    if (apps >= 1) parts.push_back(counted(apps, "app"));
    if (windows >= 1) parts.push_back(counted(windows, "window"));
    if (tabs >= 1) parts.push_back(counted(tabs, "tab"));
    return fmt::format("{}", fmt::join(parts, " · "));
}

std::vector<std::string> distinct(const std::vector<std::string>& strings) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& text : strings) {
        // `second` is true only at a string's first insertion. The set has no order, so `out`
        // keeps it.
        if (seen.insert(text).second) out.push_back(text);
    }
    return out;
}

}  // namespace tarnhollow::core::words
