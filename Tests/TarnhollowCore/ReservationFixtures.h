// Reservations, calendars and moments for the reservation tests. Every
// calendar names its zone and locale, so no test depends on the machine's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/Reservation.h"

namespace tarnhollow::core::testing {

using platform::foundation::Calendar;
using platform::foundation::Date;
using platform::foundation::UUID;

inline Calendar berlin() { return Calendar::gregorian("en_US", "Europe/Berlin"); }
inline Calendar newYork() { return Calendar::gregorian("en_US", "America/New_York"); }

// The local moment in the calendar's zone.
inline Date local(const Calendar& calendar, int year, int month, int day, int hour = 0, int minute = 0,
                  int second = 0) {
    return calendar.date({year, month, day, hour, minute, second, 1});
}

// Wednesday 12 March 2025 in Berlin; the week runs from Monday the 10th.
inline const CalendarDay wednesday{2025, 3, 12};
inline const CalendarDay monday{2025, 3, 10};

inline Date at(CalendarDay day, int hour, int minute = 0, int second = 0) {
    return local(berlin(), static_cast<int>(day.year), static_cast<int>(day.month), static_cast<int>(day.day), hour,
                 minute, second);
}

// A fixed identifier per number, so ids and their text order are known.
inline UUID idOf(int number) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
    return *UUID::parse(text);
}

inline ReservedApp reservedApp(const std::string& name, bool browser = false) {
    return ReservedApp{"com.example." + name, name, browser};
}

inline Reservation reservation(int number, CalendarDay day, std::int64_t start, std::int64_t length,
                               ReservationRepeat repeats = ReservationRepeat::never(),
                               ReservedApp main = reservedApp("Editor")) {
    Reservation made;
    made.id = idOf(number);
    made.app = std::move(main);
    made.day = day;
    made.firstDay = day;
    made.start = start;
    made.length = length;
    made.repeats = repeats;
    return made;
}

}  // namespace tarnhollow::core::testing
