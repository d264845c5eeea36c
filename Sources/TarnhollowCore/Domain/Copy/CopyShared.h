#pragma once
// The members of the text catalogue that many areas share: the product name,
// common button words and the count builders.
//
// `Copy` is the catalogue of the wording of the core's models and the
// interface. Fixed texts are constants; sentence builders are pure functions
// of plain values that put counts, names, times and versions into sentences.
// Each area keeps its texts in its own header (Copy/CopyStartSheet.h,
// Copy/CopySession.h …); Copy/Copy.h gathers them all.
//
// Conventions every member keeps:
// - Texts are stored exactly as shown, typographic characters included (’ “ ”
//   … · ✓ and the key symbols).
// - A count enters a sentence in plain decimal: no grouping, no locale, a minus
//   sign for a negative number. The singular is for exactly 1; every other
//   count, 0 included, takes the plural unless a builder names its own text.
// - Times, dates, names and versions arrive already formatted; no builder
//   reads a clock, a calendar or a locale.
// - A name that is both a fixed text and a builder is an overload pair: the
//   call without arguments gives the fixed text (`Copy::later()` and
//   `Copy::later(choice)`).
// - `and` and `or` are words of the language, so those two texts are `and_`
//   and `or_`.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowCore/Domain/SharedWords.h"

namespace tarnhollow::core::Copy {

inline constexpr std::string_view appName = "Tarnhollow";
inline constexpr std::string_view tarnhollow = "Tarnhollow";
inline constexpr std::string_view minutesUnit = "min";
inline constexpr std::string_view done = "Done";
inline constexpr std::string_view close = "Close";
inline constexpr std::string_view ok = "OK";
inline constexpr std::string_view tryAgain = "Try again";
inline constexpr std::string_view settings = "Settings";
// The fixed "Later"; `later(UpdateLater)` words the update snooze choices.
constexpr std::string_view later() { return "Later"; }

// The domain's own texts are built from a few of the catalogue's words
// (Domain/SharedWords.h); the catalogue names those very functions, so both
// always read the same.

// "No open windows" for 0, "1 window", otherwise "n windows".
using words::windows;
// "1 window", otherwise "n windows", 0 included.
std::string windowPicks(std::int64_t count);
// "1 tab", otherwise "n tabs".
using words::tabs;
std::string apps(std::int64_t count);
// "n selected" (no singular form).
std::string selectedCount(std::int64_t count);
// "n min".
using words::minutes;
std::string noAppsMatch(std::string_view search);

// The apps, windows and tabs counts that are 1 or more, joined with " · ";
// empty when none is.
using words::pickSummary;

// The strings in the order they first occur, each once (compared exactly).
using words::distinct;

}  // namespace tarnhollow::core::Copy
