/*
 * Checks the tour's card texts, step by step, and the line that names browsers under the
 * Automation permission. Cards are fetched by step through Copy::tour, and the consent card is
 * also compared with the constants used for the consent text elsewhere. Including the full
 * catalogue header makes a clash between its areas show up when this is compiled.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The whole catalogue, so one translation unit sees every area together.
#include "TarnhollowCore/Domain/Copy/Copy.h"

namespace tarnhollow::core {
namespace {

TEST(CopyTour, EveryCardButTheDemoHasASecondButton) {
    struct Case {
        TourStep step;
        std::string eyebrow;
        std::string next;
        // Without a value the card has no second button, which differs from a button with an empty
        // label.
        std::optional<std::string> other;
    };
    const std::vector<Case> cases{
        {TourStep::welcome, "Welcome to Tarnhollow", "Show me", "Skip tour"},
        {TourStep::demo, "", "Next ›", std::nullopt},
        {TourStep::menuBar, "1 · Start", "Open it for me", "Back"},
        {TourStep::targets, "2 · Pick one thing", "Next", "Back"},
        {TourStep::duration, "3 · Set a time", "Next", "Back"},
        {TourStep::strictness, "4 · Decide how strict", "Continue", "Back"},
        {TourStep::permissions, "5 · Almost there", "Continue", "Set up later"},
        {TourStep::limits, "6 · Good to know", "Got it", "Back"},
        {TourStep::consent, "7 · Your choice", "Help (Anonymously)", "No"},
        {TourStep::ready, "All set", "Start my first session", "Later"},
    };
    // Ties the table to the list of steps: adding a step to allTourSteps without a row here stops
    // the test before the loop, so new cards cannot go unchecked unnoticed.
    ASSERT_EQ(cases.size(), allTourSteps.size());
    for (const auto& c : cases) {
        const auto card = Copy::tour(c.step);
        EXPECT_EQ(card.eyebrow, c.eyebrow) << rawValue(c.step);
        EXPECT_EQ(card.next, c.next) << rawValue(c.step);
        EXPECT_EQ(card.other, c.other) << rawValue(c.step);
        // Bodies are only required to exist here, which lets their wording change without touching
        // this table; the demo and consent bodies are compared in full further down.
        EXPECT_FALSE(card.body.empty()) << rawValue(c.step);
    }
}

TEST(CopyTour, DemoCardIsTwoLinesWithoutHeadings) {
    const auto demo = Copy::tour(TourStep::demo);
    EXPECT_EQ(demo.title, "");
    // The two literals join into one string with a single line break, after "works."; the split
    // inside the second sentence is only source layout.
    EXPECT_EQ(demo.body,
              "This is a session. Only your chosen window works.\nEverything else stays dark "
              "until the timer ends.");
}

// Title and body are compared with the constants and not with literals, so the wording may change
// as long as the tour and the constants change together.
TEST(CopyTour, ConsentStepIsTheSettingsConsentCard) {
    const auto consent = Copy::tour(TourStep::consent);
    EXPECT_EQ(consent.title, Copy::consentTitle);
    EXPECT_EQ(consent.body, Copy::consentBody);
}

// The word "and" goes between each pair of names, with no commas even for three. With no browsers
// the " · " separator is dropped as well, so the line does not end in a dangling dot.
TEST(CopyTour, AutomationMacNameJoinsBrowsersWithAnd) {
    using List = std::vector<std::string>;
    const std::vector<std::pair<List, std::string>> cases{
        {{}, "macOS calls this Automation"},
        {{"Safari"}, "macOS calls this Automation · Safari"},
        {{"Safari", "Chrome", "Arc"}, "macOS calls this Automation · Safari and Chrome and Arc"},
    };
    for (const auto& [browsers, expected] : cases) {
        EXPECT_EQ(Copy::automationMacName(browsers), expected);
    }
}

}  // namespace
}  // namespace tarnhollow::core
