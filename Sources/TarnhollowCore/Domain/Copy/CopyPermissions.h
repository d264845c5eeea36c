#pragma once
// Texts of the steps between pressing start and the session: the browser
// permission prompt and its list of what a session does, the permission
// states, the preflight check (a second copy of a browser running), the setup
// page for real window previews and the captions of the animated Screen
// Recording guide. Conventions in Copy/CopyShared.h.

#include <array>
#include <string>
#include <string_view>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"
#include "TarnhollowCore/Domain/Targets.h"
#include "TarnhollowCore/Flow/PreviewsGuide.h"

namespace tarnhollow::core::Copy {

// A line shown beside a system symbol image, named by `symbol`.
struct SymbolLine {
    std::string_view symbol;
    std::string_view text;
    friend constexpr bool operator==(const SymbolLine&, const SymbolLine&) = default;
};

// What a session does, shown in this order on the permission step.
inline constexpr std::array<SymbolLine, 6> sessionFacts{{
    {"dock.rectangle", "Other apps hide"},
    {"macwindow.on.rectangle", "Your windows come back"},
    {"arrow.uturn.backward", "Other pages bounce back"},
    {"bell", "Notifications still show"},
    {"key", "Sign in before you start"},
    {"power", "Power button always works"},
}};

// The promises of the real-previews setup page.
inline constexpr std::array<SymbolLine, 3> realPreviewsPromises{{
    {"eye", "Only to draw these previews"},
    {"video.slash", "Nothing is recorded or saved"},
    {"lock.shield", "Never leaves your Mac"},
}};

// heading of the session facts
inline constexpr std::string_view whatChanges = "What happens in a session";
// permission state: not asked yet
inline constexpr std::string_view notSetUp = "Not set up yet";
// permission state: asked, no answer
inline constexpr std::string_view waiting = "Waiting for macOS…";
// permission state: allowed
inline constexpr std::string_view allowed = "Allowed ✓";
// permission state: refused
inline constexpr std::string_view notAllowed = "Not allowed";
inline constexpr std::string_view openSettingsShort = "Open Settings";
// preflight heading with an issue
inline constexpr std::string_view fixFirst = "One thing to fix first";
// preflight heading when resolved
inline constexpr std::string_view allClear = "All clear";
inline constexpr std::string_view nothingHidden = "Nothing is hidden yet.";
inline constexpr std::string_view quitSecond = "Quit the second copy";
inline constexpr std::string_view canStart = "You can start the session.";
// setup page and setting name
inline constexpr std::string_view realPreviews = "Real previews";
// setup page heading
inline constexpr std::string_view realPreviewsTitle = "See the real page";
// setup page line
inline constexpr std::string_view realPreviewsWhy = "Tarnhollow can show what's actually in each window.";
// setup page note
inline constexpr std::string_view realPreviewsMacOSName = "macOS calls this “Screen Recording”.";
// setup page button
inline constexpr std::string_view turnOn = "Turn on";
// setup page while waiting for the switch
inline constexpr std::string_view realPreviewsWaiting = "Switch on Tarnhollow in System Settings";
inline constexpr std::string_view realPreviewsReopen = "Done? Reopen Tarnhollow";
inline constexpr std::string_view realPreviewsDetail = "Shows each window as it is";
// one-line summary under the guide
inline constexpr std::string_view previewsGuideSummary =
    "In macOS’s request, click Open System Settings; switch on Tarnhollow; then click Quit & Reopen.";

// Permission prompt title: "Let Tarnhollow use Safari".
std::string letUse(std::string_view browser);
// Why the permission is asked: a Firefox-family browser is read through
// Accessibility (named by its short name), every other one is scripted.
std::string permissionWhy(const BrowserRef& browser);
// Where to switch the app on: Accessibility for the Firefox family,
// Automation for every other browser.
std::string permissionDenied(const BrowserRef& browser);
// Preflight issue title.
std::string runningTwice(std::string_view browser);
// Preflight issue detail; the same sentence whatever the browser.
std::string runningTwiceDetail(std::string_view browser);
// Preflight issue resolved.
std::string onlyOneCopy(std::string_view browser);

// The caption of one step of the Screen Recording guide.
struct GuideCaption {
    std::string title;
    std::string detail;
    friend bool operator==(const GuideCaption&, const GuideCaption&) = default;
};

// `button` is the name macOS gives the button the step clicks, in the user's
// language; it is quoted in the titles of `allow` and `reopen`.
GuideCaption previewsGuide(PreviewsGuide::Step step, std::string_view button);

}  // namespace tarnhollow::core::Copy
