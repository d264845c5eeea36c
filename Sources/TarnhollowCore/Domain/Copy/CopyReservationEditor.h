#pragma once
// Texts of the reservation editor and of the reservation rules it enforces:
// the kind of reservation, its save state, the lock banner, the repeat choices
// and their summaries, the browser tab choices, the sentence that says what
// the reservation will do, allowed apps, skipping, the heads-up line, the
// difficulty-for-all action, deleting with undo, and the refusals. Conventions
// in Copy/CopyShared.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"

namespace tarnhollow::core::Copy {

// editor kind line
inline constexpr std::string_view repeatingReservation = "Repeating reservation";
// editor kind line
inline constexpr std::string_view oneOffReservation = "One-off reservation";
inline constexpr std::string_view editorPickAnApp = "Pick an app below";
// name field placeholder
inline constexpr std::string_view editorNameIt = "Name it, or keep the app’s name";
inline constexpr std::string_view savesAsYouGo = "Saves as you go";
inline constexpr std::string_view saved = "Saved";
inline constexpr std::string_view notSaved = "Not saved";
// lock banner and refusal for a frozen reservation
inline constexpr std::string_view reservationFrozen =
    "You can make it longer or raise the difficulty. Nothing can be loosened until it ends.";
// lock banner and refusal while its session runs
inline constexpr std::string_view reservationRunning = "It can be changed once this session ends.";
inline constexpr std::string_view doesNotRepeat = "Does not repeat";
// repeat option and repeat label
inline constexpr std::string_view everyDay = "Every day";
inline constexpr std::string_view everyWeekday = "Every weekday (Mon–Fri)";
// repeat option that opens the custom repeat
inline constexpr std::string_view customRepeat = "Custom…";
// tab choice of a browser: every window
inline constexpr std::string_view everyWindow = "Every window";
// tab count with no tab chosen
inline constexpr std::string_view noTabsYet = "No tabs yet";
inline constexpr std::string_view noTabsPickedYet = "Chosen tabs · none picked yet";
// refusal when no tab would stay chosen
inline constexpr std::string_view tabWarning = "Pick at least one tab, or use the whole app.";
// refusal when what is added as a page is not a website
inline constexpr std::string_view notAWebsite = "Pick a website or page here. Apps go under Also allowed.";
// the editor's sentence with no app chosen
inline constexpr std::string_view sentenceNoApp = "Pick an app. At the start time it opens and everything else locks.";
// count of additionally allowed apps when there is none
inline constexpr std::string_view noneAllowed = "None";
inline constexpr std::string_view allowedNote = "Always comes from Settings. This reservation adds its own.";
inline constexpr std::string_view skipNextOne = "Skip the next one";
// refusal when moving to the next free time finds none
inline constexpr std::string_view noFreeTimeThatDay = "No free time left that day. Pick another day.";
// refusal to delete
inline constexpr std::string_view cantDeleteNow = "It can’t be deleted now.";
// refusal of a start in the past
inline constexpr std::string_view timeHasPassed = "That time has already passed. Pick a later one.";
// refusal of a repeat without a future occurrence
inline constexpr std::string_view repeatNeverRuns =
    "That repeat would never run. Pick a weekday and a number of sessions still to come.";
// refusal of an edit
inline constexpr std::string_view reservationEnded = "This reservation has ended.";

// Refusal of a length over the limit, built once from the longest reservation.
std::string_view tooLong();
// Refusal of a day too far ahead, built once from how many weeks ahead a
// reservation may lie.
std::string_view tooFarAhead();

std::string skipsLeftThisWeek(std::int64_t count);
std::string nextOneSkipped(std::string_view text);
// Lock banner while the reservation's session runs.
std::string runningUntil(std::string_view time);
std::string startsAt(std::string_view time);
std::string nextDay(std::string_view time);
// Time button of an end past midnight: "01:00 +1".
std::string plusOneDay(std::string_view time);
std::string everyWeekOn(std::string_view weekday);
// "Every week on Mon, Wed", "Every 2 weeks on Tue · 4 sessions".
std::string customRepeatSummary(std::int64_t everyWeeks, const std::vector<std::string>& days,
                                std::optional<std::int64_t> sessions);
std::string opensAt(std::string_view time);
std::string chosenTabsAt(std::int64_t count, std::string_view text);
std::string editorOnlyThese(std::string_view name);
// What a reservation of an app will do; the snooze sentence only when
// snoozing is allowed.
std::string sentenceApp(std::string_view app, std::string_view at, std::string_view until, bool snooze);
// What a reservation of chosen tabs will do; with no tab yet it asks for them.
std::string sentenceTabs(std::string_view browser, std::int64_t count, std::string_view at, std::string_view until);
std::string lengthWithOnly(std::string_view first, std::string_view second);
std::string headsUpAt(std::string_view time, std::string_view further);
// No app yet reads as "the app you pick".
std::string nothingElseAllowed(std::optional<std::string_view> app);
std::string useForAll(std::string_view difficulty, std::int64_t count);
std::string allNowUse(std::int64_t count, std::string_view difficulty);
std::string someCouldNotChange(std::int64_t failed, std::int64_t of);
std::string deleted(std::string_view name);
std::string cantUndo(std::string_view name, std::string_view reason);
// The reservation an edit would overlap; the day text only when given.
std::string overlaps(std::string_view name, std::optional<std::string_view> day, std::string_view from,
                     std::string_view to);

}  // namespace tarnhollow::core::Copy
