/*
 * Holds the texts of the difficulties, the waits before a safety exit, and the reading of typed
 * session lengths. A mode's raw name, label and descriptions come from one table indexed by the
 * enum value, and JSON goes through the same raw names in both directions. For lengths, sanitize
 * reduces text to digits, while minutes parses with readWholeNumber and then applies the custom
 * range.
 */
#include "TarnhollowCore/Domain/Rules.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Text.h"

namespace tarnhollow::core {
namespace {

struct ModeTexts {
    std::string_view raw;
    std::string_view label;
    std::string_view detail;
    std::string_view explanation;
};

// The rows must stand in the order of ExitMode, because texts() uses the enum value as an
// unchecked index: typing is 2 and picks the third row. A new mode needs its row here and its
// entry in allExitModes. The first column is what JSON stores, so renaming one makes records
// written earlier fail to read.
constexpr std::array<ModeTexts, 4> modeTexts{{
    {"easy", "Easy", "End anytime with one click.",
     "Everything else steps aside, but the way out is always one click away. Good for light work and first "
     "sessions."},
    {"breaks", "Breaks", "Up to two 5-minute breaks, no early end.",
     "Take up to two 5-minute breaks when you need them. There's no early end, so the session runs its full "
     "course."},
    {"typing", "Typing", "Type a passage with no mistakes to end early.",
     "To leave, type a short passage without a single mistake (paste is off). Just enough friction to make you "
     "think twice."},
    {"impossible", "Impossible", "No way out until the timer ends.",
     "Nothing ends it early. The one exception is a safety net: if Tarnhollow can't keep your app on screen, you "
     "may leave after 1\u20133 minutes."},
}};

const ModeTexts& texts(ExitMode mode) { return modeTexts[static_cast<std::size_t>(mode)]; }

}  // namespace

std::string_view rawValue(ExitMode mode) { return texts(mode).raw; }

std::optional<ExitMode> exitModeFromRawValue(std::string_view raw) {
    for (auto mode : allExitModes) {
        if (texts(mode).raw == raw) return mode;
    }
    return std::nullopt;
}

// Follows the declaration order of the enum: easy is 0 and gives 1, impossible is 3 and gives 4.
// Reordering the cases changes the strictness.
int strictness(ExitMode mode) { return static_cast<int>(mode) + 1; }
std::string_view label(ExitMode mode) { return texts(mode).label; }
std::string_view detail(ExitMode mode) { return texts(mode).detail; }
std::string_view explanation(ExitMode mode) { return texts(mode).explanation; }

void to_json(nlohmann::json& json, const ExitMode& mode) { json = std::string(rawValue(mode)); }

void from_json(const nlohmann::json& json, ExitMode& mode) {
    // A value that is not a string already throws here, an unknown name on the next line; mode is
    // assigned only after both have passed.
    auto found = exitModeFromRawValue(json.get<std::string>());
    if (!found) throw nlohmann::json::other_error::create(501, "no difficulty is called " + json.dump(), &json);
    mode = *found;
}

double ExitRules::safetyExitAfter(const SessionProblem& problem) {
    switch (problem.kind) {
        case SessionProblem::Kind::notAllowed:
        case SessionProblem::Kind::notResponding: return 60;
        case SessionProblem::Kind::pageKeptLeaving:
        case SessionProblem::Kind::reopening:
        case SessionProblem::Kind::keepsClosing:
        case SessionProblem::Kind::safetyStop: return 180;
    }
    // A kind that matches no case gets the longer wait.
    return 180;
}

std::string ExitRules::safetyExitWait(const SessionProblem& problem) {
    // Rounded up so that the words do not understate the wait: a delay of 90 would read as 2
    // minutes, while 60 and 180 give 1 and 3.
    auto minutes = static_cast<long long>(std::ceil(safetyExitAfter(problem) / 60));
    if (minutes <= 1) return "a minute";
    return fmt::format("{} minutes", minutes);
}

std::optional<std::int64_t> readWholeNumber(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    // from_chars accepts a minus sign itself, so without this check "+-5" would be read as -5.
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parse with the sign so that the most negative value fits.
    std::string signedDigits = negative ? "-" + std::string(digits) : std::string(digits);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // Catches numbers that do not fit: 9223372036854775808 is refused, yet the same digits with a
    // minus are the smallest 64-bit value and pass.
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

std::string Duration::sanitize(std::string_view text) {
    std::string kept;
    for (const auto& character : platform::foundation::text::characters(text)) {
        if (!platform::foundation::text::isASCIIDigit(character)) continue;
        kept += character;
        // Each kept digit is one byte, so the size counts digits: "1h30" gives "130" and "12345"
        // gives "123". Text without digits gives an empty string, which minutes refuses.
        if (kept.size() == 3) break;
    }
    return kept;
}

std::int64_t Duration::wheelClamped(std::int64_t minutes) {
    // The lower limit is 5 here, not customMinimum. Values are limited but not rounded to the
    // step: 0 becomes 5, 7 stays 7, 500 becomes 480.
    return std::clamp<std::int64_t>(minutes, 5, customMaximum);
}

std::optional<std::int64_t> Duration::minutes(std::string_view customText) {
    auto value = readWholeNumber(customText);
    // "0" and "481" give none, "+45" gives 45.
    if (!value || *value < customMinimum || *value > customMaximum) return std::nullopt;
    return value;
}

}  // namespace tarnhollow::core
