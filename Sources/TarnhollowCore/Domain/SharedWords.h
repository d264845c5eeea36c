// The few catalogue words the domain's own texts are built from (counts of
// tabs and windows, the pick summary, "Whole window", "All of …", the
// summary titles). They live here, in one place, so that the text catalogue
// can take them over unchanged: its builders of the same names give the same
// results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::core::words {

inline constexpr std::string_view wholeWindow = "Whole window";
inline constexpr std::string_view yourApps = "your apps";
inline constexpr std::string_view sessionComplete = "Session complete";
inline constexpr std::string_view sessionEndedEarly = "Session ended early";

// "No open windows", "1 window", "n windows".
std::string windows(std::int64_t count);
// "1 tab", otherwise "n tabs" (0 included).
std::string tabs(std::int64_t count);
// "n min".
std::string minutes(std::int64_t count);
// "All of " + name.
std::string allOf(std::string_view name);
// The parts "1 app"/"n apps", "1 window"/"n windows", "1 tab"/"n tabs" with a
// count of 1 or more, joined by " · ".
std::string pickSummary(std::int64_t apps, std::int64_t windows, std::int64_t tabs);
// The strings in order of first occurrence, each once (exact comparison).
std::vector<std::string> distinct(const std::vector<std::string>& strings);

}  // namespace tarnhollow::core::words
