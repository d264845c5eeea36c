/*
 * Words the summary card from a finished session's counts and minutes; each text is built anew
 * from the values given, with nothing stored.
 */
#include "TarnhollowCore/Domain/Problems.h"

#include <fmt/format.h>

#include "TarnhollowCore/Domain/SharedWords.h"

namespace tarnhollow::core {
namespace {

// Only a count of exactly 1 takes the singular.
std::string plural(std::int64_t count) { return count == 1 ? "" : "s"; }

}  // namespace

std::string SessionSummary::title() const {
    return std::string(early ? words::sessionEndedEarly : words::sessionComplete);
}

std::string SessionSummary::big() const {
    // With 20 minutes done of 25, the unit follows the total only: "20 of 25 min".
    if (early) return fmt::format("{} of {}", minutesDone, words::minutes(minutesTotal));
    return words::minutes(minutesTotal);
}

// The order of the checks is the order of the lines. A count below 1 adds none, and the fallback
// line keeps the list from ever being empty.
std::vector<std::string> SessionSummary::handledLines(const SessionStatsSummary& stats, const std::string& appName) {
    std::vector<std::string> lines;
    if (stats.appsKeptAway >= 1) {
        lines.push_back(
            fmt::format("Kept {} other app{} out of the way", stats.appsKeptAway, plural(stats.appsKeptAway)));
    }
    if (stats.appsOpened >= 1) {
        lines.push_back(
            fmt::format("Hid {} app{} opened during the session", stats.appsOpened, plural(stats.appsOpened)));
    }
    if (stats.pagesSentBack >= 1) {
        lines.push_back(fmt::format("Brought you back from {} page{} outside your scope", stats.pagesSentBack,
                                    plural(stats.pagesSentBack)));
    }
    if (stats.reopens >= 1) {
        lines.push_back(fmt::format("Reopened {} {} time{}", appName, stats.reopens, plural(stats.reopens)));
    }
    if (lines.empty()) lines.emplace_back("Nothing tried to get in the way");
    return lines;
}

}  // namespace tarnhollow::core
