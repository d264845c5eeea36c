/*
 * Pins the exit modes and their JSON form, the fixed passage, and the limits on minutes chosen or
 * typed. Tables pair an input with its expected result, and a failing row prints its input. The
 * tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Rules.h"

using namespace tarnhollow::core;

namespace {

TEST(ExitMode, RawValuesOrderAndTexts) {
    EXPECT_EQ(exitModeFromRawValue("typing"), ExitMode::typing);
    // Matching is exact: another letter case, a trailing space or empty text gives no mode, not a
    // default one.
    for (const char* bad : {"Easy", "", "typing ", "IMPOSSIBLE"}) EXPECT_FALSE(exitModeFromRawValue(bad)) << bad;
    for (auto mode : allExitModes) EXPECT_EQ(exitModeFromRawValue(rawValue(mode)), mode);
    EXPECT_LT(ExitMode::breaks, ExitMode::typing);
    EXPECT_EQ(strictness(ExitMode::easy), 1);
    EXPECT_EQ(strictness(ExitMode::impossible), 4);
    EXPECT_EQ(label(ExitMode::breaks), "Breaks");
    EXPECT_EQ(detail(ExitMode::typing), "Type a passage with no mistakes to end early.");
    EXPECT_NE(explanation(ExitMode::impossible).find("after 1\u20133 minutes."), std::string_view::npos);

    EXPECT_EQ(nlohmann::json(ExitMode::impossible), "impossible");
    EXPECT_EQ(nlohmann::json("breaks").get<ExitMode>(), ExitMode::breaks);
    // Where the raw value lookup returns empty, the JSON conversion throws, for an unknown string
    // and for a number alike.
    EXPECT_ANY_THROW(nlohmann::json("Breaks").get<ExitMode>());
    EXPECT_ANY_THROW(nlohmann::json(2).get<ExitMode>());
}

TEST(ExitRules, PassageIsTheFixedText) {
    EXPECT_EQ(ExitRules::passage.size(), 143u);
    // Equal byte and character counts mean the passage has no multi-byte character.
    EXPECT_EQ(tarnhollow::platform::foundation::text::characterCount(ExitRules::passage), 143u);
    EXPECT_TRUE(ExitRules::passage.ends_with("my decision."));
}

TEST(Duration, Sanitize) {
    struct Case {
        std::string text;
        std::string clean;
    };
    for (const auto& c : std::vector<Case>{
             {"1h 30", "130"},
             {"04500", "045"},
             {"abc", ""},
             {"", ""},
             {"\uFF11\uFF12", ""},     // full-width digits
             {"\u0661\u0662 7", "7"},  // Arabic-Indic digits
             {"9\u20E3 8", "8"},       // a keycap is one character, not a digit
             {"1\n2\t3 4", "123"},
         }) {
        // Non-digits go first, then three digits are kept, with a leading zero counted: "04500"
        // gives "045", not "450".
        EXPECT_EQ(Duration::sanitize(c.text), c.clean) << c.text;
    }
}

TEST(Duration, WheelClampAndCustomText) {
    // The wheel runs from 5 to 480 minutes, while typed text may go down to 1.
    EXPECT_EQ(Duration::wheelClamped(0), 5);
    EXPECT_EQ(Duration::wheelClamped(123), 123);
    EXPECT_EQ(Duration::wheelClamped(600), 480);
    EXPECT_EQ(Duration::wheelClamped(INT64_MIN), 5);

    struct Case {
        const char* text;
        std::optional<std::int64_t> minutes;
    };
    for (const auto& c : std::vector<Case>{
             {"30", 30},
             {"+30", 30},
             {"030", 30},
             {"480", 480},
             {"1", 1},
             {"481", std::nullopt},
             {"0", std::nullopt},
             {"-5", std::nullopt},
             {" 30", std::nullopt},
             {"30 ", std::nullopt},
             {"", std::nullopt},
             {"+", std::nullopt},
             {"+-3", std::nullopt},
             {"3.0", std::nullopt},
             {"99999999999999999999", std::nullopt},
         }) {
        // Typed text is refused outside 1 to 480, never clamped. One leading plus is allowed,
        // spaces are not.
        EXPECT_EQ(Duration::minutes(c.text), c.minutes) << "'" << c.text << "'";
    }
    EXPECT_EQ(readWholeNumber("-9223372036854775808"), INT64_MIN);
    // One past the largest 64-bit value gives no number instead of wrapping round.
    EXPECT_FALSE(readWholeNumber("9223372036854775808"));
    EXPECT_EQ(Duration::presets, (std::array<std::int64_t, 3>{20, 45, 90}));
}

}  // namespace
