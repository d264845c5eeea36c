// Building one week of the schedule, which the schedule page does again on
// every edit and every minute: 100 reservations of every repeat kind, a
// half-kept log for the days already past, now on the Wednesday.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Platform/Foundation/Calendar.h"
#include "TarnhollowCore/Domain/WeekSchedule.h"

using namespace tarnhollow::core;
using tarnhollow::platform::foundation::Calendar;
using tarnhollow::platform::foundation::UUID;

namespace {

struct Week {
    std::vector<Reservation> reservations;
    OccurrenceLog log;
    CalendarDay monday{2025, 3, 10};
    Calendar calendar = Calendar::gregorian("en_US", "Europe/Berlin");
    // Members are initialised in the order they are declared, so monday and calendar must stay
    // above this one. It comes to Wednesday 12 March 2025 at noon in Berlin.
    tarnhollow::platform::foundation::Date now = monday.adding(2).at(12 * 60, calendar);
};

Week hundredReservations() {
    Week week;
    const ReservationRepeat rules[] = {ReservationRepeat::never(), ReservationRepeat::daily(),
                                       ReservationRepeat::weekdays(), ReservationRepeat::weekly(),
                                       ReservationRepeat::custom(CustomRepeat::make({2, 4, 6}, 2))};
    for (int number = 0; number < 100; ++number) {
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
        Reservation r;
        r.id = *UUID::parse(text);
        r.app =
            ReservedApp{"com.example.app" + std::to_string(number % 12), "App " + std::to_string(number % 12), false};
        // Fifteen of the hundred, numbers 0, 7 and so on to 98, hold a second app.
        if (number % 7 == 0) r.additionalApps = {ReservedApp{"com.example.notes", "Notes", false}};
        // Days go by sevens and repeat kinds by fives, so over 35 numbers every kind meets every
        // weekday.
        r.day = week.monday.adding(number % 7);
        r.firstDay = week.monday;
        r.start = 360 + (number * 37) % 1000;
        // The length shares its remainder with the repeat kind: 30 minutes for those that never
        // repeat, up to 150 for the custom ones. Some run past midnight: number 27 starts at 1359
        // and lasts 90, ending at 1449.
        r.length = 30 + (number % 5) * 30;
        r.repeats = rules[number % 5];
        week.reservations.push_back(r);
        // The days already past are in the log, every other one kept.
        for (CalendarDay day = week.monday.adding(-1); day < week.monday.adding(2); day = day.adding(1)) {
            // Of Sunday, Monday and Tuesday, only days on which the reservation takes place get a
            // record.
            if (!r.occurs(day)) continue;
            Reservation on = r;
            on.day = day;
            // The outcome follows the reservation's number, not the day, so a daily reservation
            // has the same outcome on each of its logged days.
            week.log.record(OccurrenceRecord::of(
                on, number % 2 ? OccurrenceRecord::Outcome::kept : OccurrenceRecord::Outcome::missed));
        }
    }
    return week;
}

void WeekWithAHundredReservations(benchmark::State& state) {
    const Week week = hundredReservations();
    std::size_t blocks = 0;
    for (auto _ : state) {
        auto schedule =
            WeekSchedule::build(week.reservations, week.log, week.monday, week.now, std::nullopt, week.calendar);
        // Kept outside the loop because the schedule dies with each pass; the input never changes,
        // so the last count holds for every pass.
        blocks = schedule.blocks.size();
        benchmark::DoNotOptimize(schedule);
    }
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(WeekWithAHundredReservations)->Unit(benchmark::kMicrosecond);

}  // namespace

