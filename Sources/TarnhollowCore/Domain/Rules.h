// How strict a session is and how long it runs.
//
// `ExitMode` is the difficulty: how a session may be left before its timer
// runs out. `ExitRules` holds the fixed numbers behind the modes (breaks,
// the chord's arming window, the typing passage, the safety-exit delays).
// `Duration` holds the session-length rules of the start sheet. All pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "TarnhollowCore/Domain/Problems.h"

namespace tarnhollow::core {

// Ordered by strictness: easy < breaks < typing < impossible.
enum class ExitMode { easy, breaks, typing, impossible };

inline constexpr std::array<ExitMode, 4> allExitModes{ExitMode::easy, ExitMode::breaks, ExitMode::typing,
                                                      ExitMode::impossible};

// The raw value is the case name; reading it back is exact and case-sensitive.
std::string_view rawValue(ExitMode mode);
std::optional<ExitMode> exitModeFromRawValue(std::string_view raw);

int strictness(ExitMode mode);                // 1...4
std::string_view label(ExitMode mode);        // "Easy"
std::string_view detail(ExitMode mode);       // one line
std::string_view explanation(ExitMode mode);  // the longer text beside the menu

// JSON: the raw value string; an unknown text fails.
void to_json(nlohmann::json& json, const ExitMode& mode);
void from_json(const nlohmann::json& json, ExitMode& mode);

struct ExitRules {
    static constexpr int breaksPerSession = 2;
    static constexpr double breakLength = 300;  // seconds
    static constexpr double armWindow = 3;      // seconds the chord stays armed
    static constexpr int maxCharactersPerKeystroke = 2;
    static constexpr std::string_view passage =
        "I chose this session on purpose. Leaving now trades what I want most for what I want right now. "
        "I am ending it anyway, and that is my decision.";

    // Seconds a reported problem must last before the safety exit opens:
    // 60 for automation not allowed and a browser not responding, else 180.
    static double safetyExitAfter(const SessionProblem& problem);

    // How long that wait is, in words for a sentence ("a minute",
    // "3 minutes"), so a message never promises less than the real wait.
    static std::string safetyExitWait(const SessionProblem& problem);
};

// Session-length rules of the start sheet. Lengths are whole minutes.
struct Duration {
    static constexpr std::array<std::int64_t, 3> presets{20, 45, 90};
    static constexpr std::int64_t customMinimum = 1;  // customRange 1...480
    static constexpr std::int64_t customMaximum = 480;
    static constexpr std::int64_t step = 5;
    static constexpr std::array<std::int64_t, 9> wheelHours{0, 1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr std::array<std::int64_t, 12> wheelMinutes{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55};

    // The first three ASCII digits of the text, everything else dropped.
    static std::string sanitize(std::string_view text);
    // The value limited to 5...480.
    static std::int64_t wheelClamped(std::int64_t minutes);
    // The text read as a whole number in 1...480; none otherwise.
    static std::optional<std::int64_t> minutes(std::string_view customText);
};

// Reads a text as a whole number: an optional single "+" or "-" and one or
// more ASCII digits, nothing else, fitting a signed 64-bit integer.
std::optional<std::int64_t> readWholeNumber(std::string_view text);

}  // namespace tarnhollow::core
