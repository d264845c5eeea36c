// The one place that decides, from reservations, a moment and a calendar
// alone, what may be done with a reservation and where its next occurrence
// stands: the days and start times the editor offers, how far ahead a
// reservation may lie, clashes, stages, freezing and what a frozen
// reservation still accepts, skipping, snoozing, listing order, and the
// minutes of a late start. Pure functions: the caller passes now and the
// calendar; nothing fails. The named limits are in Reservations.h.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/ReservationSettings.h"
#include "TarnhollowCore/Domain/Reservations.h"

namespace tarnhollow::core::ReservationRules {

using Calendar = platform::foundation::Calendar;
using Date = platform::foundation::Date;

// The seven days the editor offers: from today, or from tomorrow when no
// start is left today.
std::vector<CalendarDay> dayOptions(Date now, const Calendar& calendar);
// The start minutes offered on a day, ascending: every quarter hour from
// 06:00 to 23:00 on a later day; today, those at least a minute ahead.
std::vector<std::int64_t> startOptions(CalendarDay day, Date now, const Calendar& calendar);
// The start lies at least `startLead` after now.
bool isAhead(CalendarDay day, std::int64_t start, Date now, const Calendar& calendar);
// The last day a reservation may lie on: the Sunday that ends the eighth
// Monday-based week after the day's own.
CalendarDay latestDay(CalendarDay from);
// The earliest occurrence of another reservation that overlaps this one.
std::optional<Occurrence> clash(const Reservation& reservation, const std::vector<Reservation>& all,
                                const Calendar& calendar);
ReservationStage stage(const Occurrence& occurrence, Date now, HeadsUpLead lead);
// From an hour before the current occurrence's start on (snooze included).
bool isFrozen(const Reservation& reservation, Date now, const Calendar& calendar);
// The parts of a reservation a person edits.
enum class Field { name, day, start, length, repeats, apps, pages, allowedApps, difficulty };
// Whether a frozen reservation still accepts changes to a part at all: only
// its length, difficulty, apps, pages and allowed apps, and those only in the
// direction the whole check below holds them to.
bool mayChangeWhileFrozen(Field field);
// The shortest length a frozen reservation may take: the one it has.
std::int64_t shortestWhileFrozen(const Reservation& stored);
// A frozen reservation may only grow longer or stricter, lose apps or allowed
// apps, or narrow a browser's pages; every other part stays as stored.
bool mayChangeWhileFrozen(const Reservation& stored, const Reservation& edited);
bool canSkip(const Reservation& reservation, const ReservationSettings& settings, Date now, const Calendar& calendar);
bool canSnooze(const Reservation& reservation, const ReservationSettings& settings,
               const std::vector<Reservation>& among, const Calendar& calendar);
// In the order of their current occurrences' starts; ties keep their order.
std::vector<Reservation> upcoming(const std::vector<Reservation>& reservations, const Calendar& calendar);
// Whole minutes from the later of the start and now to the end, rounded up,
// at least 1.
std::int64_t minutesLeft(const Occurrence& occurrence, Date now);

}  // namespace tarnhollow::core::ReservationRules
