/*
 * Words the running session: short progress and time labels, problem lines, and the texts of the
 * early exit. The exit texts depend on the ExitMode, and armed also on whether the safety exit is
 * open. A problem line is made in two stages: problemSentence says what happened, then message
 * adds how the session can be left. Break and wait figures are read from ExitRules, so they follow
 * the rules that code holds.
 */
#include "TarnhollowCore/Domain/Copy/CopySession.h"

#include <fmt/format.h>

#include "TarnhollowCore/Domain/Copy/CopyCount.h"

namespace tarnhollow::core::Copy {

std::string islandLeftOf(std::int64_t minutes, std::string_view level) {
    return fmt::format("left of {} min · {}", minutes, level);
}

std::string notInSession(std::string_view app) { return fmt::format("{} is not in this session", app); }

std::string backOn(std::string_view name) { return fmt::format("Back on {}", name); }

std::string left(std::string_view time) { return fmt::format("{} left", time); }

std::string until(std::string_view time) { return fmt::format("until {}", time); }

std::string minUntil(std::string_view time) { return fmt::format("min · until {}", time); }

std::string doneOf(std::int64_t minutesDone, std::int64_t minutesPlanned) {
    return fmt::format("{} of {} minutes done", minutesDone, minutesPlanned);
}

std::string typedCount(std::int64_t typed, std::int64_t passage) {
    return fmt::format("{} of {} characters", typed, passage);
}

std::string taskProgress(std::int64_t done, std::int64_t of) { return fmt::format("{} of {}", done, of); }

std::string tasksCompleted(std::int64_t done, std::int64_t of) { return fmt::format("{} of {} done", done, of); }

std::string safetyDetail(std::string_view app) {
    return fmt::format("Tarnhollow couldn’t keep {} on screen for a while, so you can end now.", app);
}

std::string breakNote(std::int64_t breaksLeft) {
    return fmt::format("Tarnhollow locks again when the break ends. {} left.", detail::counted(breaksLeft, "break"));
}

namespace {

// First half of message: says what happened, without a word on leaving. The site is read for
// pageKeptLeaving alone; the other kinds name just the app.
std::string problemSentence(const SessionProblem& problem, std::string_view app) {
    using Kind = SessionProblem::Kind;
    switch (problem.kind) {
        case Kind::pageKeptLeaving:
            return fmt::format("{} kept sending the page away, so Tarnhollow hid {} to keep the lock.", problem.site,
                               app);
        case Kind::reopening: return fmt::format("{} was closed. Opening it again…", app);
        case Kind::keepsClosing: return fmt::format("{} keeps closing.", app);
        case Kind::notAllowed: return fmt::format("{} is hidden: Tarnhollow can’t control it.", app);
        case Kind::notResponding: return fmt::format("{} isn’t responding. It stays hidden until it does.", app);
        // safetyStop shares the final return with any value outside the enumerators, so the
        // function ends in a sentence either way.
        case Kind::safetyStop: break;
    }
    return fmt::format("{} kept closing, so Tarnhollow stopped reopening it.", app);
}

}  // namespace

std::string message(const SessionProblem& problem, std::string_view app, bool canEnd) {
    std::string line = problemSentence(problem, app);
    // Checked before canEnd, so a reopening app gets no exit advice even when the session could be
    // ended now.
    if (problem.kind == SessionProblem::Kind::reopening) return line;
    if (canEnd) return line + " To end, press ⌃⌥⌘⇧E twice.";
    // The wait named is the safety exit's own for this problem, so the line
    // never promises the way out sooner than it opens.
    return fmt::format("{} If this lasts {}, you can end the session.", line, ExitRules::safetyExitWait(problem));
}

std::string armed(ExitMode mode, bool safetyExit) {
    // An open safety exit overrides the difficulty: with it, even breaks and impossible get the
    // line about ending the session. Without it, easy and typing still reach that line, since
    // neither has a wording of its own here.
    if (!safetyExit) {
        if (mode == ExitMode::breaks) return "Press ⌃⌥⌘⇧E again to take a break.";
        if (mode == ExitMode::impossible) return "This session can’t be ended early.";
    }
    return "Press ⌃⌥⌘⇧E again to end the session.";
}

std::string confirmTitle(ExitMode mode) {
    switch (mode) {
        case ExitMode::easy: return "End this session?";
        case ExitMode::breaks: return "Need a break?";
        case ExitMode::typing: return "Type this to end the session";
        case ExitMode::impossible: break;
    }
    // Reached by impossible, and by any value outside the enumerators, so an unknown mode is
    // worded as the strictest one.
    return "This session can’t end early";
}

// Each argument matters to one mode: breaksLeft is read for breaks, endsAt for impossible, where
// the end time is the only thing left to tell.
std::string confirmDetail(ExitMode mode, std::int64_t breaksLeft, std::string_view endsAt) {
    switch (mode) {
        case ExitMode::easy: return "Your Mac comes back right away.";
        case ExitMode::breaks:
            // Catches zero and negative counts before the "of" wording, so "0 of 2 breaks left" is
            // never shown.
            if (breaksLeft < 1) return "No breaks left in this session.";
            // No singular here: "1 of 2 breaks left".
            return fmt::format("{} of {} breaks left. 5 minutes each.", breaksLeft, ExitRules::breaksPerSession);
        case ExitMode::typing: return "Pasting is off. One mistake and you start again.";
        case ExitMode::impossible: break;
    }
    return fmt::format("It ends at {}.", endsAt);
}

// The lines themselves are chosen by SessionSummary; this passes the stats through and hands over
// the app name as a string copied from the view.
std::vector<std::string> handled(const SessionStatsSummary& stats, std::string_view app) {
    return SessionSummary::handledLines(stats, std::string(app));
}

}  // namespace tarnhollow::core::Copy
