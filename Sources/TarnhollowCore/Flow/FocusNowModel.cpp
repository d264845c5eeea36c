#include "TarnhollowCore/Flow/FocusNowModel.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Platform/Foundation/Text.h"

namespace tarnhollow::core {

std::int64_t FocusNowModel::length(std::int64_t value, std::int64_t minute) {
    const std::int64_t left = std::max<std::int64_t>(1, 1440 - minute);
    std::int64_t rounded = std::llround(static_cast<double>(value) / 5.0) * 5;
    rounded = std::max<std::int64_t>(rounded, 5);
    return std::min(rounded, left);
}

std::vector<AllowedApp> FocusNowModel::matches(const std::vector<AllowedApp>& apps, std::string_view query) {
    namespace unicode = platform::foundation::text;
    const std::string trimmed = unicode::trimmingWhitespace(query);

    std::vector<AllowedApp> kept;
    std::unordered_set<std::string> seen;
    for (const auto& app : apps) {
        if (!seen.insert(app.bundleID).second) continue;
        if (!trimmed.empty() && !unicode::localizedCaseInsensitiveContains(app.name, trimmed)) continue;
        kept.push_back(app);
    }

    std::vector<std::pair<bool, AllowedApp>> keyed;
    keyed.reserve(kept.size());
    for (auto& app : kept) keyed.emplace_back(unicode::lowercasedStartsWith(app.name, trimmed), std::move(app));

    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first;
        return unicode::localizedStandardCompare(a.second.name, b.second.name) < 0;
    });

    std::vector<AllowedApp> result;
    result.reserve(keyed.size());
    for (auto& entry : keyed) result.push_back(std::move(entry.second));
    return result;
}

}  // namespace tarnhollow::core
