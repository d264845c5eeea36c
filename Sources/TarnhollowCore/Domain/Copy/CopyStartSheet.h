#pragma once
// Start sheet texts: the header and tabs, the list of apps, windows and
// browsers with their row actions, the tab panel of a browser window, the tray
// of what stays open, length and difficulty, the hover preview captions and
// the Scheduled tab. Conventions in Copy/CopyShared.h.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"

namespace tarnhollow::core::Copy {

// start sheet heading
inline constexpr std::string_view sheetTitle = "What's the one thing?";
// line under the heading
inline constexpr std::string_view sheetSubtitle = "Block everything except your chosen app or tabs.";
// first tab of the sheet
inline constexpr std::string_view tabNow = "Now";
// second tab of the sheet
inline constexpr std::string_view tabScheduled = "Scheduled";
// search field placeholder
inline constexpr std::string_view searchApps = "Search apps…";
// list empty under a search
inline constexpr std::string_view noAppMatches = "No open app matches.";
// list empty without a search
inline constexpr std::string_view noTargets = "Open the app or page you want to focus on.";
// list while the catalogue loads
inline constexpr std::string_view lookingAtWhatsOpen = "Looking at what’s open…";
// length section label
inline constexpr std::string_view duration = "Duration";
// difficulty section label
inline constexpr std::string_view difficulty = "Difficulty";
// difficulty section of the settings page
inline constexpr std::string_view leavingEarly = "Leaving early";
inline constexpr std::string_view startFocus = "Start focus";
// header button that opens the main window
inline constexpr std::string_view openMainWindow = "Open the Tarnhollow window";
inline constexpr std::string_view stayingOpen = "Staying open";
// tray link that clears the picks
inline constexpr std::string_view clearPicks = "Clear";
inline constexpr std::string_view pickSomethingAbove = "Pick at least one app, window or tab above.";
// start button's second line with no pick
inline constexpr std::string_view pickSomething = "Pick at least one app, window or tab";
// tray summary with no pick
inline constexpr std::string_view nothingYet = "Nothing yet";
// stands for the session's apps in the summary when no app names are known (otherwise the names joined with ", ")
using words::yourApps;
// pick card and tab panel title for a whole app
inline constexpr std::string_view wholeApp = "Whole app";
// pick card, tab panel title and plan-target title for a whole window
using words::wholeWindow;
inline constexpr std::string_view keepWholeWindow = "Keep the whole window";
inline constexpr std::string_view keepWholeApp = "Keep the whole app";
// row action that removes a pick
inline constexpr std::string_view letGo = "Let go";
// row action that opens the tab panel
inline constexpr std::string_view showTabs = "Show its tabs";
// tab panel search placeholder
inline constexpr std::string_view searchTabs = "Search tabs…";
// tab list empty under a search
inline constexpr std::string_view noTabMatches = "No open tab matches.";
inline constexpr std::string_view selectedTabsMode = "Selected tabs";
// tab panel section header
inline constexpr std::string_view orPickTabs = "Or pick tabs";
// tab panel section header when the whole window is kept
inline constexpr std::string_view allIncluded = "All included";
// detail under `Copy.seeTabs(_:)`
inline constexpr std::string_view seeTabsDetail = "macOS asks once. Until then you can still lock the whole app.";
// detail under `Copy.cantReadTabs(_:)`
inline constexpr std::string_view cantReadTabsDetail =
    "It didn’t answer, or its look changed. You can still lock the whole app.";
// stands for a tab address not yet known
inline constexpr std::string_view addressAtStart = "Address read at start";
// tab panel summary, nothing kept
inline constexpr std::string_view keepingNothing = "Nothing from this window yet";
// tab panel summary
inline constexpr std::string_view keepingWholeWindow = "Keeping the whole window";
// tab panel summary
inline constexpr std::string_view keepingWholeApp = "Keeping the whole app";
// hover preview note
inline constexpr std::string_view liveViewFrontOnly = "Only the tab in front can show live";
// hover preview note when real previews are off
inline constexpr std::string_view previewsOffHint = "See the real page here: turn on Real previews in Settings";
// Scheduled tab heading (also the week panel heading)
inline constexpr std::string_view scheduledTitle = "Coming up";
// line under it
inline constexpr std::string_view scheduledSubtitle = "At their time, only that app opens. The rest locks.";
// Scheduled tab with no reservation
inline constexpr std::string_view nothingReservedYet = "Nothing reserved yet.";
// Scheduled tab button to the schedule
inline constexpr std::string_view planYourWeek = "Plan your week";
// Scheduled tab note
inline constexpr std::string_view reservationsNeedRunning = "Reservations need Tarnhollow running.";
// Scheduled tab toggle
inline constexpr std::string_view openAtLogin = "Open at login";
inline constexpr std::string_view openAtLoginDetail = "Keeps the menu-bar icon ready";
inline constexpr std::string_view reserveWholeBrowser = "Whole app, every window";
inline constexpr std::string_view reserveOpensApp = "Opens if it's closed";

// The length menu's items: the three presets, then the custom length.
inline constexpr std::array<std::string_view, 4> durationOptions{"20 minutes", "45 minutes", "90 minutes", "Custom…"};

// "1 selected tab", otherwise "n selected tabs".
std::string selectedTabs(std::int64_t count);
// "Keeping 1 tab", otherwise "Keeping n tabs".
std::string keepingTabs(std::int64_t count);
// One tab or none: "This tab, …"; more: "All n tabs, …".
std::string wholeWindowDetail(std::int64_t tabs);
std::string wholeAppDetail(std::string_view app);
using words::allOf;
// Heads the locked tab list of a browser that has not allowed access yet.
std::string seeTabs(std::string_view browser);
// Heads the locked tab list of a browser that did not answer.
std::string cantReadTabs(std::string_view browser);
// Note under the tab list of a Firefox-family browser.
std::string frontAddressOnly(std::string_view browser);
// Note under the tab list of a browser other than Safari, Chrome and Firefox.
std::string separateApp(std::string_view app);
// Hover caption of a tab: "Tab 3 of 7".
std::string tabOf(std::int64_t position, std::int64_t count);
std::string endsAt(std::string_view time);
// Names a reserved app that cannot be found.
std::string appMissing(std::string_view app);
std::string moreOnTheCalendar(std::int64_t count);

}  // namespace tarnhollow::core::Copy
