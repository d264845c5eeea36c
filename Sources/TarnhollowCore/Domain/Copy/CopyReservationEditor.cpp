/*
 * Turns reservation values into finished English sentences for the editor. Names, days and times
 * arrive as ready-made text and are inserted unchanged, while counts and optional values choose
 * between wordings here. The two limit refusals take their numbers from ReservationRules, so the
 * text follows when a limit changes. Those two return views of strings kept for the whole run; the
 * other functions return strings the caller owns.
 */
#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "TarnhollowCore/Domain/Copy/CopyCount.h"
#include "TarnhollowCore/Domain/Reservations.h"

namespace tarnhollow::core::Copy {

// The function-local static is built on the first call and lives until the program exits, so the
// returned view doesn't dangle when a caller keeps it. Dividing by 60 turns the limit from minutes
// into hours: 240 would read as "4 h".
std::string_view tooLong() {
    static const std::string text =
        fmt::format("A reservation can be at most {} h long.", ReservationRules::longest / 60);
    return text;
}

std::string_view tooFarAhead() {
    static const std::string text =
        fmt::format("Reservations can be made up to {} weeks ahead.", ReservationRules::weeksAhead);
    return text;
}

std::string skipsLeftThisWeek(std::int64_t count) { return fmt::format("{} left this week", count); }

std::string nextOneSkipped(std::string_view text) { return fmt::format("Next one skipped: {}.", text); }

std::string runningUntil(std::string_view time) { return fmt::format("Running until {}", time); }

std::string startsAt(std::string_view time) { return fmt::format("Starts at {}", time); }

std::string nextDay(std::string_view time) { return fmt::format("{} (next day)", time); }

std::string plusOneDay(std::string_view time) { return fmt::format("{} +1", time); }

std::string everyWeekOn(std::string_view weekday) { return fmt::format("Every week on {}", weekday); }

// An interval of 1 drops the number: 1 gives "Every week on Mon", 3 gives "Every 3 weeks on Mon".
// Days are joined in the order given, so the caller sorts them. The tail carries its own separator
// and vanishes as a whole when sessions has no value.
std::string customRepeatSummary(std::int64_t everyWeeks, const std::vector<std::string>& days,
                                std::optional<std::int64_t> sessions) {
    const std::string weeks = everyWeeks == 1 ? "week" : fmt::format("{} weeks", everyWeeks);
    // The session count always takes the plural word: "1 sessions".
    const std::string tail = sessions ? fmt::format(" · {} sessions", *sessions) : "";
    return fmt::format("Every {} on {}{}", weeks, fmt::join(days, ", "), tail);
}

std::string opensAt(std::string_view time) { return fmt::format("Opens at {} if it’s closed", time); }

std::string chosenTabsAt(std::int64_t count, std::string_view text) {
    return fmt::format("{} chosen tab{} at {}", count, detail::pluralS(count), text);
}

std::string editorOnlyThese(std::string_view name) { return fmt::format("Only {} and the apps below stay open", name); }

// The placeholders fill in order, which is why app is passed twice. The snooze sentence brings its
// own leading space, so leaving it out adds no trailing blank.
std::string sentenceApp(std::string_view app, std::string_view at, std::string_view until, bool snooze) {
    return fmt::format(
        "At {}, {} opens. Everything except it and the apps allowed below locks until {}. "
        "Quitting {} reopens it.{}",
        at, app, until, app, snooze ? " You can snooze 5 minutes at the heads-up." : "");
}

std::string sentenceTabs(std::string_view browser, std::int64_t count, std::string_view at, std::string_view until) {
    const std::string tail =
        fmt::format("Every other tab, site and app locks until {}, except the apps allowed below.", until);
    // Zero or a negative count means nothing is chosen yet, so the text asks for tabs instead of
    // describing them. Both wordings end in the same tail.
    if (count < 1) {
        return fmt::format("Pick the tabs above. At {}, {} opens only those. {}", at, browser, tail);
    }
    const std::string which = count == 1 ? "this tab" : fmt::format("these {} tabs", count);
    return fmt::format("At {}, {} opens {}. {}", at, browser, which, tail);
}

std::string lengthWithOnly(std::string_view first, std::string_view second) {
    return fmt::format("{} with only {}.", first, second);
}

std::string headsUpAt(std::string_view time, std::string_view further) {
    return fmt::format("Heads-up at {}. {}", time, further);
}

std::string nothingElseAllowed(std::optional<std::string_view> app) {
    return fmt::format("Nothing else. Only {} stays usable.", app.value_or("the app you pick"));
}

std::string useForAll(std::string_view difficulty, std::int64_t count) {
    return fmt::format("Use {} for all {} sessions", difficulty, count);
}

// Takes the count before the difficulty, the reverse of useForAll.
std::string allNowUse(std::int64_t count, std::string_view difficulty) {
    return fmt::format("All {} sessions now use {}.", count, difficulty);
}

std::string someCouldNotChange(std::int64_t failed, std::int64_t of) {
    return fmt::format("{} of {} sessions could not change. Those that start soon can only get harder.", failed, of);
}

std::string deleted(std::string_view name) { return fmt::format("Deleted “{}”", name); }

std::string cantUndo(std::string_view name, std::string_view reason) {
    return fmt::format("{} can’t come back. {}", name, reason);
}

std::string overlaps(std::string_view name, std::optional<std::string_view> day, std::string_view from,
                     std::string_view to) {
    // The day brings its own trailing space, so without one the text runs straight on: "Overlaps
    // Writing, 09:00 to 10:00."
    const std::string dayText = day ? fmt::format("{} ", *day) : "";
    return fmt::format("Overlaps {}, {}{} to {}.", name, dayText, from, to);
}

}  // namespace tarnhollow::core::Copy
