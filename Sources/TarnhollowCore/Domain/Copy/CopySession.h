#pragma once
// Texts shown while a session runs and when it ends: the session islands
// above guarded browser windows, the line for a problem the engine reports,
// the line after a first press of the emergency chord, the session menu, the
// exit confirmation for each difficulty, the typing challenge, breaks, the
// safety exit, the summary, and the words on the backdrops and their covers.
// Conventions in Copy/CopyShared.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowCore/Domain/Copy/CopyShared.h"
#include "TarnhollowCore/Domain/Problems.h"
#include "TarnhollowCore/Domain/Rules.h"

namespace tarnhollow::core::Copy {

// island: stands for a page whose title is unknown
inline constexpr std::string_view thatPage = "That page";
// session menu item
inline constexpr std::string_view endSession = "End session…";
// session menu item
inline constexpr std::string_view takeBreak = "Take a break…";
// session menu hint for the emergency chord
inline constexpr std::string_view hotKey = "⌃⌥⌘⇧E ×2";
// safety-exit card title
inline constexpr std::string_view safetyTitle = "End this session?";
// confirmation card hint
inline constexpr std::string_view escKeepFocusing = "esc keep focusing";
inline constexpr std::string_view keepFocusing = "Keep focusing";
inline constexpr std::string_view endNow = "End session";
inline constexpr std::string_view takeFiveMinuteBreak = "Take a 5-minute break";
// break button when none is left
inline constexpr std::string_view noBreaksLeft = "No breaks left";
// typing field placeholder
inline constexpr std::string_view startTyping = "Start typing…";
// typing field after a mistake
inline constexpr std::string_view typedWrong = "That wasn’t exact. Start again.";
// break card title
inline constexpr std::string_view onABreak = "On a break";
inline constexpr std::string_view backToFocus = "Back to focus now";
inline constexpr std::string_view hiddenDuringSession = "Hidden during your session";
// summary title when the timer ran out
using words::sessionComplete;
// summary title when ended early
using words::sessionEndedEarly;
// summary section heading
inline constexpr std::string_view whatHandled = "What Tarnhollow handled";
inline constexpr std::string_view startAnother = "Start another";
inline constexpr std::string_view focusSession = "Focus session";
// cover heading above the intent or target
inline constexpr std::string_view focusingOn = "Focusing on";
// cover heading of the task list
inline constexpr std::string_view thisSession = "This session";
// cover line when every task is done
inline constexpr std::string_view allTasksDone = "All done. Enjoy the quiet.";
// unit under the remaining minutes
inline constexpr std::string_view minLeft = "min left";
// backdrop heading above the intent
inline constexpr std::string_view rightNow = "Right now";

// Island line: "left of 45 min · Typing", the level as the islands were given it.
std::string islandLeftOf(std::int64_t minutes, std::string_view level);
std::string notInSession(std::string_view app);
std::string backOn(std::string_view name);
std::string left(std::string_view time);
std::string until(std::string_view time);
std::string minUntil(std::string_view time);
std::string doneOf(std::int64_t minutesDone, std::int64_t minutesPlanned);
std::string typedCount(std::int64_t typed, std::int64_t passage);
std::string taskProgress(std::int64_t done, std::int64_t of);
std::string tasksCompleted(std::int64_t done, std::int64_t of);
std::string safetyDetail(std::string_view app);
// The break card's note with how many breaks are left.
std::string breakNote(std::int64_t breaksLeft);

// The session screen's line for a problem with the app concerned. Every
// problem but `reopening` ends with how the session can be left: the chord
// when it can be ended now, otherwise how long the problem must last before
// the safety exit opens.
std::string message(const SessionProblem& problem, std::string_view app, bool canEnd);
// The line after the first press of the emergency chord.
std::string armed(ExitMode mode, bool safetyExit);
// The exit confirmation's title.
std::string confirmTitle(ExitMode mode);
// The line under the exit confirmation's title; `endsAt` is the end time text.
std::string confirmDetail(ExitMode mode, std::int64_t breaksLeft, std::string_view endsAt);
// The summary's lines of what the session handled.
std::vector<std::string> handled(const SessionStatsSummary& stats, std::string_view app);

}  // namespace tarnhollow::core::Copy
