// The short texts about reservations: a day named against today ("Today",
// "Tomorrow" or a formatted day), times, a day and time together, the one
// line about a reservation's next occurrence, and lengths written three
// ways. A value bound to a wall clock and to the day that counts as today
// when it was made, so that every text of one value agrees on today.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Date.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/Time.h"

namespace tarnhollow::core {

class ReservationText {
public:
    ReservationText(WallClock clock, Date now);

    const WallClock& clock() const { return clock_; }
    const CalendarDay& today() const { return today_; }
    const WallClock::Calendar& calendar() const { return clock_.calendar(); }

    std::string time(Date date) const;
    std::string time(std::int64_t minute, CalendarDay on) const;
    // "Today", "Tomorrow", else the weekday and day of the month.
    std::string dayName(CalendarDay day) const;
    // "Today, Mon 3", "Tomorrow, Tue 4", a later day with its month, an
    // earlier day its weekday and day of the month alone.
    std::string dayButton(CalendarDay day) const;
    // The day word or formatted day, a space, the time.
    std::string when(Date date) const;
    // When the reservation's own occurrence starts, its length, its repeat.
    std::string upcoming(const Reservation& reservation) const;

    // 45 min, 1 h 30 min, 2 h.
    static std::string spoken(std::int64_t minutes);
    // 1 minute, 45 minutes, 1 h 30 min, 1 hour, 2 hours.
    static std::string duration(std::int64_t minutes);
    // 45 min, 1h 30m, 2h.
    static std::string shortDuration(std::int64_t minutes);

private:
    std::string format(CalendarDay day, bool month) const;

    WallClock clock_;
    CalendarDay today_;
};

}  // namespace tarnhollow::core
