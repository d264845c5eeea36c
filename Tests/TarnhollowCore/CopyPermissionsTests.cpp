/*
 * Checks the permission texts, which depend on the browser's bundle ID, and the captions of the
 * previews guide, which depend on the step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyPermissions.h"

namespace tarnhollow::core {
namespace {

TEST(CopyPermissions, FirefoxFamilyIsReadThroughAccessibilityEveryOtherScripted) {
    const std::string scripted = "So you can pick a tab, and stay on it.";
    struct Case {
        BrowserRef browser;
        std::string why;
        std::string denied;
    };
    // The prefix that decides is "org.mozilla.firefox": the developer edition begins with it,
    // while "org.mozilla" is too short and a capital letter breaks the match. The sentence uses
    // the browser's second field, hence "Firefox Dev" and not the longer name.
    const std::vector<Case> cases{
        {{"org.mozilla.firefox", "Firefox", "Mozilla Firefox"},
         "Firefox can’t be scripted, so Tarnhollow reads its tabs through Accessibility.",
         "Turn on Tarnhollow under Accessibility."},
        {{"org.mozilla.firefoxdeveloperedition", "Firefox Dev", "Firefox Developer Edition"},
         "Firefox Dev can’t be scripted, so Tarnhollow reads its tabs through Accessibility.",
         "Turn on Tarnhollow under Accessibility."},
        {{"com.apple.Safari", "Safari", "Safari"}, scripted, "Turn on Tarnhollow under Automation."},
        {{"com.google.Chrome", "Chrome", "Google Chrome"}, scripted, "Turn on Tarnhollow under Automation."},
        // Only the exact prefix counts.
        {{"Org.Mozilla.firefox", "Firefox", "Firefox"}, scripted, "Turn on Tarnhollow under Automation."},
        {{"org.mozilla", "Odd", "Odd"}, scripted, "Turn on Tarnhollow under Automation."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Copy::permissionWhy(c.browser), c.why) << c.browser.bundleID;
        EXPECT_EQ(Copy::permissionDenied(c.browser), c.denied) << c.browser.bundleID;
    }
}

TEST(CopyPermissions, GuideQuotesTheButtonOnlyOnItsClickSteps) {
    using GuideStep = PreviewsGuide::Step;
    // The French label shows that the caption quotes whatever button text it is given and has no
    // English wording built in. The switchOn and done steps receive the same label and leave it
    // out.
    const std::vector<std::pair<GuideStep, Copy::GuideCaption>> cases{
        {GuideStep::allow, {"Click “Ouvrir Réglages Système”", "macOS asks first."}},
        {GuideStep::switchOn, {"Switch on Tarnhollow", "macOS may ask for your password or Touch ID."}},
        {GuideStep::reopen, {"Click “Ouvrir Réglages Système”", "Tarnhollow opens again, ready."}},
        {GuideStep::done, {"That’s it", "Each window shows as it really is."}},
    };
    for (const auto& [step, expected] : cases) {
        EXPECT_EQ(Copy::previewsGuide(step, "Ouvrir Réglages Système"), expected) << static_cast<int>(step);
    }
    // Two different names give equal strings, so this text must not mention the browser.
    EXPECT_EQ(Copy::runningTwiceDetail("Safari"), Copy::runningTwiceDetail("Chrome"));
}

}  // namespace
}  // namespace tarnhollow::core
