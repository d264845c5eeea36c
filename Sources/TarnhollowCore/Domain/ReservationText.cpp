/*
 * Builds the reservation texts from a wall clock and a day fixed at construction. Day words come
 * from the signed distance between that day and the one asked about, so a value kept past midnight
 * still calls the old day "Today". The longer texts are put together from the shorter ones, and
 * the three length styles all split minutes into hours at 60.
 */
#include "TarnhollowCore/Domain/ReservationText.h"

#include <utility>

namespace tarnhollow::core {

// today_ reads the member clock_, because the parameter has been moved from by then. This needs
// clock_ to stay declared before today_.
ReservationText::ReservationText(WallClock clock, Date now)
    : clock_(std::move(clock)), today_(CalendarDay::of(now, clock_.calendar())) {}

std::string ReservationText::format(CalendarDay day, bool month) const {
    // Minute 720 is noon, far enough from midnight that a one-hour clock change cannot tip the
    // date into a neighbouring day.
    return WallClock::formatted(day.at(720, calendar()), month ? "EEEdMMM" : "EEEd", calendar());
}

std::string ReservationText::time(Date date) const { return clock_.string(date); }

std::string ReservationText::time(std::int64_t minute, CalendarDay on) const {
    return clock_.string(on.at(minute, calendar()));
}

std::string ReservationText::dayName(CalendarDay day) const {
    const std::int64_t n = today_.days(day);
    if (n == 0) return "Today";
    if (n == 1) return "Tomorrow";
    return format(day, false);
}

std::string ReservationText::dayButton(CalendarDay day) const {
    const std::int64_t n = today_.days(day);
    if (n > 1) return format(day, true);
    // An earlier day's name already is its formatted day: say it once.
    if (n < 0) return format(day, false);
    // Just distances 0 and 1 get here, so dayName gives a word and the formatted day is not
    // doubled.
    return dayName(day) + ", " + format(day, false);
}

std::string ReservationText::when(Date date) const {
    return dayName(CalendarDay::of(date, calendar())) + " " + time(date);
}

std::string ReservationText::upcoming(const Reservation& reservation) const {
    const Occurrence occurrence = reservation.occurrence(calendar());
    return reservation.repeats.appended(when(occurrence.start) + " \u00B7 " + shortDuration(reservation.length));
}

std::string ReservationText::spoken(std::int64_t minutes) {
    // 59 gives "59 min", 60 gives "1 h", 90 gives "1 h 30 min".
    if (minutes <= 59) return std::to_string(minutes) + " min";
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest != 0) return std::to_string(hours) + " h " + std::to_string(rest) + " min";
    return std::to_string(hours) + " h";
}

std::string ReservationText::duration(std::int64_t minutes) {
    if (minutes <= 59) return minutes == 1 ? "1 minute" : std::to_string(minutes) + " minutes";
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest != 0) return std::to_string(hours) + " h " + std::to_string(rest) + " min";
    // 60 is the one whole-hour length in the singular; 61 has already left as "1 h 1 min".
    return minutes == 60 ? "1 hour" : std::to_string(hours) + " hours";
}

std::string ReservationText::shortDuration(std::int64_t minutes) {
    if (minutes <= 59) return std::to_string(minutes) + " min";
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest != 0) return std::to_string(hours) + "h " + std::to_string(rest) + "m";
    return std::to_string(hours) + "h";
}

}  // namespace tarnhollow::core
