// One week of the reservation calendar as drawn: its seven days (Monday
// first, whatever the user's first weekday), the blocks in the day columns
// with their state and side-by-side lanes, a total per day and a summary
// line. A pure value built from the reservations, the occurrence log, a day
// of the wanted week, now, the running reservation and a calendar; nothing
// else is read.
//
// Past occurrences come from the log with their outcome; from today on (in
// the week that holds today) or from the day before the week (in later
// weeks) they come from the repeat rules, and a logged occurrence hides the
// rule's one at the same start. An occurrence that crosses midnight is two
// blocks, "-a" and "-b".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/OccurrenceLog.h"
#include "TarnhollowCore/Domain/Reservation.h"

namespace tarnhollow::core {

struct ScheduleBlock {
    enum class State { upcoming, live, kept, missed };

    // Unique in the week: the reservation, the week's Monday, the
    // occurrence's place among that reservation's in the week, "-a"/"-b".
    std::string id;
    // None for a logged occurrence whose reservation is gone.
    std::optional<platform::foundation::UUID> reservation;
    std::string title;
    ReservedApp app;
    std::int64_t dayIndex = 0;  // 0 Monday ... 6 Sunday
    std::int64_t start = 0;     // minute of the day
    std::int64_t length = 0;    // minutes on this day
    State state = State::upcoming;
    bool repeats = false;
    platform::foundation::Date begins;  // the whole occurrence's start
    std::int64_t occurrenceLength = 0;
    bool clashes = false;
    std::int64_t lane = 0;
    std::int64_t laneCount = 1;
    std::vector<ReservedApp> apps;
    std::string fullTitle;

    // The part after midnight of an occurrence that began the day before.
    bool isContinuation() const { return start == 0 && length < occurrenceLength; }

    friend bool operator==(const ScheduleBlock&, const ScheduleBlock&) = default;
};

struct DayTotals {
    enum class Timing { past, today, ahead };

    std::int64_t planned = 0;
    std::int64_t kept = 0;
    std::int64_t missed = 0;
    Timing timing = Timing::ahead;

    // "–" for nothing planned; "1h kept", "30 min / 1h 30m" or the planned
    // length, by timing.
    std::string text() const;

    friend bool operator==(const DayTotals&, const DayTotals&) = default;
};

struct WeekSummary {
    std::string title;
    std::string subtitle;
    std::string missedText;
    bool isEmpty = false;

    friend bool operator==(const WeekSummary&, const WeekSummary&) = default;
};

struct WeekSchedule {
    std::vector<CalendarDay> days;      // seven, Monday first
    std::vector<ScheduleBlock> blocks;  // by day, start, id
    std::vector<DayTotals> totals;      // one per day
    WeekSummary summary;

    static WeekSchedule build(const std::vector<Reservation>& reservations, const OccurrenceLog& log, CalendarDay week,
                              platform::foundation::Date now, std::optional<platform::foundation::UUID> running,
                              const platform::foundation::Calendar& calendar);

    // Lanes and clashes of blocks sorted by day, start and id, in place.
    static void placeLanes(std::vector<ScheduleBlock>& blocks);

    friend bool operator==(const WeekSchedule&, const WeekSchedule&) = default;
};

}  // namespace tarnhollow::core
