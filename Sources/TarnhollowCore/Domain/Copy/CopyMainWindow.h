#pragma once
// Texts of the main window (its pages, the focus-now page and the today
// summary), of the menu-bar item's menu and the application's main menu, of
// the week schedule and its week panel, and of the reservation heads-up card
// with the reasons a reserved session did not start. Conventions in
// Copy/CopyShared.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"

namespace tarnhollow::core::Copy {

// sidebar page and focus-now page title
inline constexpr std::string_view focusNow = "Focus now";
// sidebar page and schedule title
inline constexpr std::string_view schedulePage = "Schedule";
// sidebar page for the settings
inline constexpr std::string_view windowSettings = "Settings";
// the word for the current day in day names and the today summary
inline constexpr std::string_view todayPage = "Today";
// help line of the schedule page
inline constexpr std::string_view scheduleHint =
    "Drag anywhere on the calendar to reserve an app. Drag a reservation to move it, or its bottom edge to change its "
    "length. Click one to edit it.";
// today headline when nothing else is planned
inline constexpr std::string_view nothingElseToday = "Nothing else today";
// today line while a session runs
inline constexpr std::string_view everyOtherAppLocked = "Every other app is locked";
inline constexpr std::string_view nothingRunning = "Nothing running";
inline constexpr std::string_view focusingNow = "Focusing now";
inline constexpr std::string_view laterToday = "Later today";
inline constexpr std::string_view nothingMoreToday = "Nothing else today.";
inline constexpr std::string_view comingUpThisWeek = "Coming up this week";
inline constexpr std::string_view nothingElsePlanned = "Nothing else planned this week.";
inline constexpr std::string_view needFocusBeforeThen =
    "Need focus before then? Pick an app or a few tabs and lock everything else.";
inline constexpr std::string_view welcomeTitle = "Welcome to Tarnhollow";
inline constexpr std::string_view welcomeDetail =
    "Pick the one app, or a few tabs, you want to work in. Everything else locks until the timer ends. Try it now, "
    "then plan your week.";
inline constexpr std::string_view weekEmptyLine = "Plan a session or start one now, and your week shows up here.";
// schedule header button that returns to the current week
inline constexpr std::string_view scheduleToday = "Today";
inline constexpr std::string_view schedulePreviousWeek = "Previous week";
// schedule header button, and the week panel heading of the following week
inline constexpr std::string_view scheduleNextWeek = "Next week";
// week panel heading of the current week
inline constexpr std::string_view thisWeek = "This week";
inline constexpr std::string_view reserveAnApp = "Reserve an app";
// empty calendar invitation
inline constexpr std::string_view reserveFirstApp = "Reserve your first app";
inline constexpr std::string_view reserveFirstAppHint = "Drag down across any day to reserve an app.";
// prefix of a block's line while its session runs
inline constexpr std::string_view blockLive = "Live · ";
// prefix of a block's line for a missed occurrence
inline constexpr std::string_view blockMissed = "Missed · ";
// word on a block that repeats
inline constexpr std::string_view blockRepeats = "repeats";
// week panel legend
inline constexpr std::string_view keptLegend = "Kept";
// week panel legend
inline constexpr std::string_view plannedLegend = "Planned";
inline constexpr std::string_view openMenu = "Open Tarnhollow";
inline constexpr std::string_view reserveMenu = "Reserve an app…";
inline constexpr std::string_view aboutMenu = "About Tarnhollow";
inline constexpr std::string_view checkForUpdatesMenu = "Check for Updates…";
inline constexpr std::string_view settingsMenu = "Settings…";
inline constexpr std::string_view quitMenu = "Quit Tarnhollow";
inline constexpr std::string_view hideMenu = "Hide Tarnhollow";
inline constexpr std::string_view editMenu = "Edit";
// also the undo button of the reservation editor's notice
inline constexpr std::string_view undoMenu = "Undo";
inline constexpr std::string_view redoMenu = "Redo";
inline constexpr std::string_view cutMenu = "Cut";
inline constexpr std::string_view copyMenu = "Copy";
inline constexpr std::string_view pasteMenu = "Paste";
inline constexpr std::string_view selectAllMenu = "Select All";
inline constexpr std::string_view windowMenu = "Window";
inline constexpr std::string_view closeMenu = "Close";
inline constexpr std::string_view minimizeMenu = "Minimize";
inline constexpr std::string_view snooze = "5 more min";
inline constexpr std::string_view startNow = "Start now";
inline constexpr std::string_view switchNow = "Switch now";
inline constexpr std::string_view afterThisSession = "After this session";
// why a reservation did not start: a session was starting or ending
inline constexpr std::string_view reservationBusy = "Tarnhollow was busy starting or ending a session.";
// why a reservation did not start: it was stopped first
inline constexpr std::string_view reservationNotStarted = "It was stopped before its session started.";

// Countdown card: "Notes in 0:42".
std::string headsUpTitle(std::string_view name, std::string_view countdown);
std::string headsUpDetail(std::string_view time);
// Another session is running.
std::string headsUpWaitingTitle(std::string_view name);
std::string headsUpWaitingDetail(std::string_view time, bool canSwitch);
std::string headsUpReadyTitle(std::string_view name);
std::string headsUpReadyDetail(std::string_view time);
// Detail under `appMissing(_)` for a reserved app that cannot be found.
std::string headsUpMissingDetail(std::string_view time);
std::string headsUpFailedTitle(std::string_view name);
std::string reservedAt(std::string_view name, std::string_view time);
std::string missedCount(std::int64_t count);
// The running session's apps (already joined) and how many more are allowed;
// no singular or zero form.
std::string runningBlocked(std::string_view names, std::int64_t allowed);
// "End early · " and the running session's difficulty name.
std::string endEarly(std::string_view difficulty);

}  // namespace tarnhollow::core::Copy
