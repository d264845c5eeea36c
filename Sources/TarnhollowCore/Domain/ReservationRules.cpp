/*
 * Decides when a reservation may be placed, changed, skipped or snoozed, and what stage its
 * occurrence has reached. The functions keep no state: the current time, the calendar and the
 * settings come in as arguments. Overlap questions expand reservations into dated occurrences and
 * compare those. An edit close to the start passes two tests: which fields may change at all, and
 * whether each of those moves in the allowed direction.
 */
#include "TarnhollowCore/Domain/ReservationRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "TarnhollowCore/Domain/FloorDivision.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowCore/Domain/SavedPage.h"

namespace tarnhollow::core::ReservationRules {

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Narrowing a page or site is accepted, widening is not.
bool pagesNarrowed(const std::vector<SavedPage>& before, const std::vector<SavedPage>& after) {
    // An empty list stands for the whole app, so it contains whatever is chosen next, and going
    // back to it widens.
    if (before.empty()) return true;
    if (after.empty()) return false;
    return std::ranges::all_of(after, [&](const SavedPage& page) {
        std::string inner = page.prefix();
        return std::ranges::any_of(before, [&](const SavedPage& outer) { return startsWith(inner, outer.prefix()); });
    });
}

}  // namespace

std::vector<std::int64_t> startOptions(CalendarDay day, Date now, const Calendar& calendar) {
    const CalendarDay today = CalendarDay::of(now, calendar);
    std::vector<std::int64_t> options;
    if (day < today) return options;
    if (today < day) {
        for (std::int64_t minute = earliest; minute <= latest; minute += step) options.push_back(minute);
        return options;
    }
    const Date soonest = now + startLead;
    const std::int64_t m = minuteOfDay(soonest, calendar);
    // Rounds up to a multiple of `step`: if the step were 15, 541 would give 555 and 540 would
    // stay 540.
    for (std::int64_t minute = (m + step - 1) / step * step; minute <= latest; minute += step) {
        // `m` holds whole minutes, so a slot equal to it can still lie some seconds too early. The
        // check also drops slots when the lead runs past midnight and `m` belongs to the next day.
        if (day.at(minute, calendar) >= soonest) options.push_back(minute);
    }
    return options;
}

std::vector<CalendarDay> dayOptions(Date now, const Calendar& calendar) {
    const CalendarDay today = CalendarDay::of(now, calendar);
    // When today has no slot left the list starts tomorrow, and it still has `dayCount` days.
    const std::int64_t first = startOptions(today, now, calendar).empty() ? 1 : 0;
    std::vector<CalendarDay> days;
    for (std::int64_t offset = 0; offset < dayCount; ++offset) days.push_back(today.adding(first + offset));
    return days;
}

bool isAhead(CalendarDay day, std::int64_t start, Date now, const Calendar& calendar) {
    return day.at(start, calendar) >= now + startLead;
}

CalendarDay latestDay(CalendarDay from) {
    // The day's index in a Monday-first week, Monday 0 ... Sunday 6.
    const std::int64_t index = floorMod(from.weekday() + 5, 7);
    // Ends on a Sunday: a Wednesday has index 2 and adds 4 days to the whole weeks, a Sunday adds
    // none.
    return from.adding(7 * weeksAhead + 6 - index);
}

std::optional<Occurrence> clash(const Reservation& reservation, const std::vector<Reservation>& all,
                                const Calendar& calendar) {
    struct Pair {
        const Reservation* other;
        CalendarDay from;
        std::int64_t days;
        std::int64_t offset = 0;
    };
    std::vector<Pair> pairs;
    for (const Reservation& other : all) {
        if (other.id == reservation.id) continue;
        // Starts a day early so that a session from the evening before that runs past midnight is
        // seen.
        CalendarDay from = std::max(reservation.day, other.day).adding(-1);
        // Two rules repeat their joint pattern after the least common multiple of their periods: 2
        // and 3 weeks give 6 weeks, so 42 + 2 days.
        std::int64_t days = 7 * std::lcm(reservation.periodWeeks(), other.periodWeeks()) + 2;
        pairs.push_back({&other, from, days});
    }
    if (pairs.empty()) return std::nullopt;

    CalendarDay earliestFrom = pairs.front().from;
    for (const Pair& pair : pairs) earliestFrom = std::min(earliestFrom, pair.from);
    std::int64_t span = 0;
    for (Pair& pair : pairs) {
        // Places the windows in one shared range, so `reservation` is expanded only once. A window
        // of 16 days at offset 0 and one of 9 days at offset 10 give a span of 19.
        pair.offset = earliestFrom.days(pair.from);
        span = std::max(span, pair.offset + pair.days);
    }
    const auto mine = reservation.occurrencesByOffset(earliestFrom, span, calendar);

    std::optional<Occurrence> found;
    for (const Pair& pair : pairs) {
        auto theirs = pair.other->occurrences(pair.from, pair.days, calendar);
        for (const Occurrence& their : theirs) {
            bool overlaps = std::ranges::any_of(mine, [&](const auto& entry) {
                return entry.first >= pair.offset && entry.first < pair.offset + pair.days &&
                       entry.second.overlaps(their);
            });
            if (!overlaps) continue;
            // `theirs` ascends, so its first overlap is its earliest and the search can stop
            // there. On equal starts the reservation listed first wins.
            if (!found || their.start < found->start) found = their;
            break;
        }
    }
    return found;
}

ReservationStage stage(const Occurrence& occurrence, Date now, HeadsUpLead lead) {
    if (now >= occurrence.start) {
        // Once the start has passed, the time left decides: at least `shortestLateStart` is due,
        // less is missed.
        return occurrence.end - now >= shortestLateStart ? ReservationStage::due : ReservationStage::missed;
    }
    const double until = occurrence.start - now;
    // Tested before the hour, so a heads-up wins where both apply; both limits are inclusive.
    if (lead != HeadsUpLead::off && until <= seconds(lead)) return ReservationStage::headsUp;
    if (until <= 3600.0) return ReservationStage::soon;
    return ReservationStage::later;
}

bool isFrozen(const Reservation& reservation, Date now, const Calendar& calendar) {
    // Stays true after the start, when the difference turns negative.
    return reservation.occurrence(calendar).start - now <= frozen;
}

bool mayChangeWhileFrozen(Field field) {
    switch (field) {
        case Field::length:
        case Field::difficulty:
        case Field::apps:
        case Field::pages:
        case Field::allowedApps: return true;
        case Field::name:
        case Field::day:
        case Field::start:
        case Field::repeats: return false;
    }
    return false;
}

std::int64_t shortestWhileFrozen(const Reservation& stored) { return stored.length; }

namespace {

// Has to list every `Field`: a part that may change but is missing here would not be copied back
// below, and its edit would be refused.
constexpr std::array allFields{Field::name, Field::day,   Field::start,       Field::length,    Field::repeats,
                               Field::apps, Field::pages, Field::allowedApps, Field::difficulty};

// Copies one part of `from` into `into`.
void copyField(Field field, const Reservation& from, Reservation& into) {
    switch (field) {
        case Field::name: into.name = from.name; return;
        case Field::day: into.day = from.day; return;
        case Field::start: into.start = from.start; return;
        case Field::length: into.length = from.length; return;
        case Field::repeats: into.repeats = from.repeats; return;
        case Field::apps:
            into.app = from.app;
            into.additionalApps = from.additionalApps;
            return;
        case Field::pages:
            into.browserPages = from.browserPages;
            into.pages = from.pages;
            return;
        case Field::allowedApps: into.allowedApps = from.allowedApps; return;
        case Field::difficulty: into.difficulty = from.difficulty; return;
    }
}

}  // namespace

// Apps and allowed apps may only be removed, the length may only grow, and the difficulty may not
// go below the stored one. `pagesFor` looks pages up by app, so an app that moves between main and
// additional is still judged on its own pages.
bool mayChangeWhileFrozen(const Reservation& stored, const Reservation& edited) {
    const auto newApps = edited.apps();
    if (newApps.empty()) return false;
    if (edited.length < shortestWhileFrozen(stored)) return false;
    if (edited.difficulty < stored.difficulty) return false;
    const auto oldApps = stored.apps();
    for (const ReservedApp& app : newApps) {
        if (std::ranges::find(oldApps, app) == oldApps.end()) return false;
        const auto before = stored.pagesFor(app);
        const auto after = edited.pagesFor(app);
        if (app.isBrowser ? !pagesNarrowed(before, after) : before != after) return false;
    }
    for (const AllowedApp& allowed : edited.allowedApps) {
        if (std::ranges::find(stored.allowedApps, allowed) == stored.allowedApps.end()) return false;
    }
    // Past the checks of direction above, whatever else differs refuses.
    Reservation rest = edited;
    // Puts the stored value back into the parts already checked, then compares. Length 45 to 60
    // alone ends up equal; with the start also moved from 540 to 570, the 570 remains and the edit
    // is refused. Fields outside the list, such as `firstDay` and `snoozed`, have to match as
    // well.
    for (Field field : allFields) {
        if (mayChangeWhileFrozen(field)) copyField(field, stored, rest);
    }
    return rest == stored;
}

bool canSkip(const Reservation& reservation, const ReservationSettings& settings, Date now, const Calendar& calendar) {
    if (!reservation.repeats.repeats() || !settings.allowSkip) return false;
    if (isFrozen(reservation, now, calendar)) return false;
    return settings.skipsLeft(CalendarDay::of(now, calendar), calendar) > 0;
}

bool canSnooze(const Reservation& reservation, const ReservationSettings& settings,
               const std::vector<Reservation>& among, const Calendar& calendar) {
    if (!settings.allowSnooze || reservation.snoozed) return false;
    Reservation snoozed = reservation;
    snoozed.snoozed = true;
    const Occurrence moved = snoozed.occurrence(calendar);
    for (const Reservation& other : among) {
        if (other.id == reservation.id) continue;
        // Covers the day before, the day itself and the day after, because a session may cross
        // midnight.
        for (const Occurrence& their : other.occurrences(reservation.day.adding(-1), 3, calendar)) {
            if (their.overlaps(moved)) return false;
        }
    }
    return true;
}

std::vector<Reservation> upcoming(const std::vector<Reservation>& reservations, const Calendar& calendar) {
    std::vector<std::pair<Date, const Reservation*>> starts;
    starts.reserve(reservations.size());
    for (const Reservation& reservation : reservations) {
        starts.emplace_back(reservation.occurrence(calendar).start, &reservation);
    }
    // Sorts by start alone and is stable, so reservations with equal starts keep the given order.
    std::ranges::stable_sort(starts, {}, [](const auto& entry) { return entry.first; });
    std::vector<Reservation> result;
    result.reserve(starts.size());
    for (const auto& entry : starts) result.push_back(*entry.second);
    return result;
}

std::int64_t minutesLeft(const Occurrence& occurrence, Date now) {
    const Date from = std::max(occurrence.start, now);
    // Rounds up: 61 seconds count as 2 minutes. Before the start the full length is counted, and
    // after the end the result stays at 1.
    const double minutes = std::ceil((occurrence.end - from) / 60.0);
    return minutes <= 1 ? 1 : static_cast<std::int64_t>(minutes);
}

}  // namespace tarnhollow::core::ReservationRules
