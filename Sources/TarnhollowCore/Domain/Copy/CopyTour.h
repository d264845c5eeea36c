#pragma once
// Onboarding tour texts: one card per step of the ten-step tour, the honest
// limits the tour lists, and the permissions card with its two rows (window
// previews through Screen Recording, staying on a tab through Automation) and
// their small illustrations. The consent step's card is also the consent card
// of the settings page. Conventions in Copy/CopyShared.h.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"

namespace tarnhollow::core::Copy {

// The card of one tour step.
struct TourCard {
    std::string eyebrow;  // small line above the title; may be empty
    std::string title;    // may be empty
    std::string body;
    std::string next;                  // the button that moves on
    std::optional<std::string> other;  // the second button, when the card has one
    friend bool operator==(const TourCard&, const TourCard&) = default;
};

TourCard tour(TourStep step);

// What the tour's limits step lists, in order.
inline constexpr std::array<std::string_view, 6> honestLimits{
    "The Dock stays visible. Anything opened from it is hidden right away.",
    "Notifications still appear. Turn on Do Not Disturb in macOS to silence them.",
    "A page outside your scope can flash for a moment before it’s sent back.",
    "An app target unlocks the whole app, such as all of VLC.",
    "Sign-in pop-ups get closed. Sign in before you start.",
    "Restart, Log Out and the power button always work.",
};

// button that ends the tour
inline constexpr std::string_view skipTour = "Skip tour";
// consent card title
inline constexpr std::string_view consentTitle = "Help make Tarnhollow better";
// consent card text
inline constexpr std::string_view consentBody =
    "Send anonymous counts of how you use Tarnhollow, so we know what to fix. Never your windows, pages, apps or "
    "anything you type. You can change this in Settings.";
// consent card accepting button
inline constexpr std::string_view consentHelp = "Help (Anonymously)";
// permissions card, previews row title
inline constexpr std::string_view previewsTitle = "Show window previews";
inline constexpr std::string_view previewsWhy = "So you can see which window you’re picking before you lock in.";
inline constexpr std::string_view previewsPrivacy =
    "Only small previews, only on your Mac. Nothing is recorded or saved.";
inline constexpr std::string_view previewsMacName = "macOS calls this Screen Recording";
// caption of the System Settings illustration
inline constexpr std::string_view previewsHint = "Turn on Tarnhollow in System Settings";
// permissions card, browser row title
inline constexpr std::string_view automationTitle = "Keep you on one tab";
inline constexpr std::string_view automationWhy = "So Tarnhollow can keep you on the tab you chose.";
inline constexpr std::string_view automationPrivacy = "It reads tab titles and addresses, never what’s on the page.";
// caption of the macOS prompt illustration
inline constexpr std::string_view automationHint = "When macOS asks, click Allow";
// browser row with no supported browser installed
inline constexpr std::string_view noBrowsers = "No Chrome or Safari on this Mac. Whole apps work without this.";
// button that asks for a permission
inline constexpr std::string_view allow = "Allow";
// button state while macOS asks
inline constexpr std::string_view waitingForYou = "Waiting for you…";
// button state once allowed
inline constexpr std::string_view allowedCheck = "Allowed ✓";
// button that opens the system settings
inline constexpr std::string_view openSystemSettings = "Open System Settings";
// button that relaunches the app
inline constexpr std::string_view restartTarnhollow = "Restart Tarnhollow";
inline constexpr std::string_view restartWhy = "Switched it on? macOS applies it after a restart.";
// final illustration caption
inline constexpr std::string_view allSet = "All set";
// before-and-after illustration label
inline constexpr std::string_view without = "Without";
// before-and-after illustration label
inline constexpr std::string_view with = "With";
// tab illustration label
inline constexpr std::string_view lotsOfTabs = "Lots of tabs";
// tab illustration label
inline constexpr std::string_view onlyTheOne = "Only the one you chose";

// "macOS calls this Automation", followed by " · " and the browser names
// joined with " and " when there are any.
std::string automationMacName(const std::vector<std::string>& browsers);

}  // namespace tarnhollow::core::Copy
