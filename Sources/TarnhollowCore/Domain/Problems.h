// What happens around a session between the platform side and the core:
// problems a running session reports, reasons found before launch why a plan
// cannot start yet, the counts a session returns when it ends, and the
// summary card built from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Targets.h"

namespace tarnhollow::core {

// A problem the running session reports while it lasts. One case per engine
// problem, in the same order. Only `pageKeptLeaving` carries a site; the
// makers keep `site` empty for every other case, so equality over both
// fields is equality of case (and site).
struct SessionProblem {
    enum class Kind {
        pageKeptLeaving,  // a guarded page kept leaving its scope; browser hidden
        reopening,        // a target app was closed and is opened again
        keepsClosing,     // a target app keeps closing
        notAllowed,       // a browser is hidden: automation not allowed
        notResponding,    // a browser does not respond; hidden until it does
        safetyStop,       // a target kept closing, so it is no longer reopened
    };

    Kind kind = Kind::reopening;
    std::string site;

    static SessionProblem pageKeptLeaving(std::string site) { return {Kind::pageKeptLeaving, std::move(site)}; }
    static SessionProblem reopening() { return {Kind::reopening, {}}; }
    static SessionProblem keepsClosing() { return {Kind::keepsClosing, {}}; }
    static SessionProblem notAllowed() { return {Kind::notAllowed, {}}; }
    static SessionProblem notResponding() { return {Kind::notResponding, {}}; }
    static SessionProblem safetyStop() { return {Kind::safetyStop, {}}; }

    // Every problem but `reopening` lasts until it clears.
    bool isPersistent() const { return kind != Kind::reopening; }

    friend bool operator==(const SessionProblem&, const SessionProblem&) = default;
};

// A reason found before launch why a plan cannot start yet. One case:
// a browser of the plan runs as two or more user copies; `otherPID` is a
// copy that holds none of the plan's chosen windows.
struct PreflightIssue {
    enum class Kind { runningTwice };

    Kind kind = Kind::runningTwice;
    BrowserRef browser;
    std::int32_t otherPID = 0;

    static PreflightIssue runningTwice(BrowserRef browser, std::int32_t otherPID) {
        return {Kind::runningTwice, std::move(browser), otherPID};
    }

    friend bool operator==(const PreflightIssue&, const PreflightIssue&) = default;
};

// The counts of what a session handled.
struct SessionStatsSummary {
    std::int64_t appsKeptAway = 0;   // other apps hidden during the session
    std::int64_t appsOpened = 0;     // apps opened during the session and hidden
    std::int64_t pagesSentBack = 0;  // guarded pages brought back into scope
    std::int64_t reopens = 0;        // times a target was reopened

    friend bool operator==(const SessionStatsSummary&, const SessionStatsSummary&) = default;
};

// What the summary card shows after a session.
struct SessionSummary {
    bool early = false;
    std::int64_t minutesDone = 0;
    std::int64_t minutesTotal = 0;
    std::string target;   // the plan's summaryTarget
    std::string appName;  // the plan's only app name, or "your apps"
    SessionStatsSummary stats;

    // "Session ended early" or "Session complete".
    std::string title() const;
    // "20 of 25 min" when early, else "25 min".
    std::string big() const;
    // The summary's lines (see `handledLines`).
    std::vector<std::string> handled() const { return handledLines(stats, appName); }

    // One line per non-zero count, in a fixed order, or the single line
    // "Nothing tried to get in the way". The text catalogue's summary lines
    // are these.
    static std::vector<std::string> handledLines(const SessionStatsSummary& stats, const std::string& appName);

    friend bool operator==(const SessionSummary&, const SessionSummary&) = default;
};

}  // namespace tarnhollow::core
