/*
 * Turns reservations and the log into one week's blocks, day totals and summary.
 * WeekSchedule::build drives it: logged occurrences are gathered first, planned ones join them
 * where the log has none, and each then gets a slot number and is cut into blocks, which are
 * sorted, counted and given lanes. The order matters, because slots go into the block ids, ids
 * settle ties in the sort, and lane placement needs sorted blocks. The steps share one vector of
 * occurrences, to which blocks refer by index and the tally by pointer, so it must not change size
 * once the blocks are made.
 */
#include "TarnhollowCore/Domain/WeekSchedule.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "Platform/Foundation/ListFormat.h"
#include "TarnhollowCore/Domain/ReservationText.h"

namespace tarnhollow::core {

namespace {

using platform::foundation::Calendar;
using platform::foundation::Date;
using platform::foundation::UUID;
using Outcome = OccurrenceRecord::Outcome;

constexpr int monday = 2;
constexpr std::int64_t minutesPerDay = 1440;

// One occurrence of the week before it is cut into blocks.
struct WeekOccurrence {
    UUID key;  // its reservation's id, also for a deleted one
    // Empty when the log names a reservation that is no longer listed; `key` still holds the id
    // for grouping and block ids.
    std::optional<UUID> reservation;
    std::string title;
    ReservedApp app;
    Date start;
    std::int64_t length = 0;
    bool repeats = false;
    // Set only from the log. A planned occurrence has none and can therefore only be upcoming or
    // live.
    std::optional<Outcome> outcome;
    std::vector<ReservedApp> apps;
    std::string fullTitle;
    // Filled by numberSlots, which has to run before blocks(): the slot is what keeps the ids of
    // one reservation's occurrences apart.
    std::int64_t weekSlot = 0;

    // Live needs both the running reservation and a span that holds `now`, so a reservation's
    // other occurrences stay as they are. The end is exclusive: 60 minutes from 9:00 are no longer
    // live at 10:00. Live is tested before kept, so an occurrence already logged as kept shows as
    // live until its end, while a missed one never does.
    ScheduleBlock::State state(Date now, const std::optional<UUID>& running) const {
        const Date end = start + static_cast<double>(length) * 60.0;
        if (running == key && outcome != Outcome::missed && start <= now && now < end) {
            return ScheduleBlock::State::live;
        }
        if (outcome == Outcome::kept) return ScheduleBlock::State::kept;
        if (outcome == Outcome::missed) return ScheduleBlock::State::missed;
        return ScheduleBlock::State::upcoming;
    }

    // Gives the pieces of the occurrence that fall in the week: none, one or two. `days` must not
    // be empty, as its first day anchors both the column index and the id. 90 minutes from 23:30
    // become 30 minutes at minute 1410 and 60 minutes at minute 0 of the next day.
    std::vector<ScheduleBlock> blocks(const std::vector<CalendarDay>& days, Date now,
                                      const std::optional<UUID>& running, const Calendar& calendar) const {
        const auto parts = calendar.components(start);
        const CalendarDay startDay{parts.year, parts.month, parts.day};
        const std::int64_t startMinute = std::int64_t{parts.hour} * 60 + parts.minute;
        const CalendarDay& first = days.front();
        // The id carries the slot instead of the start time, so an occurrence moved within its
        // week keeps this base as long as its order among its reservation's occurrences is
        // unchanged.
        const std::string base = key.uuidString() + "-" + std::to_string(first.year) + "-" +
                                 std::to_string(first.month) + "-" + std::to_string(first.day) + "-" +
                                 std::to_string(weekSlot);

        // Everything both pieces have in common. `begins` and `occurrenceLength` describe the
        // whole occurrence, which is how isContinuation can recognise the second piece.
        ScheduleBlock shape;
        shape.reservation = reservation;
        shape.title = title;
        shape.app = app;
        shape.state = state(now, running);
        shape.repeats = repeats;
        shape.begins = start;
        shape.occurrenceLength = length;
        // The app list may be empty; the block then still lists its single app.
        shape.apps = apps.empty() ? std::vector<ReservedApp>{app} : apps;
        shape.fullTitle = fullTitle.empty() ? title : fullTitle;

        struct Piece {
            std::string id;
            CalendarDay day;
            std::int64_t start;
            std::int64_t length;
        };
        std::vector<Piece> pieces;
        // Ending exactly at midnight still makes one block: 60 minutes from 23:00 give 1380 + 60 =
        // 1440, and no piece of length zero arises.
        if (startMinute + length <= minutesPerDay) {
            pieces.push_back({base, startDay, startMinute, length});
        } else {
            const std::int64_t firstPart = minutesPerDay - startMinute;
            pieces.push_back({base + "-a", startDay, startMinute, firstPart});
            pieces.push_back({base + "-b", startDay.adding(1), 0, length - firstPart});
        }

        std::vector<ScheduleBlock> result;
        for (Piece& piece : pieces) {
            // Pieces outside the week are dropped. For an occurrence that crosses into Monday,
            // "-a" has index -1 and only "-b" remains; for one that crosses out of Sunday, "-b"
            // has index 7 and only "-a" remains.
            const std::int64_t index = first.days(piece.day);
            if (index < 0 || index >= static_cast<std::int64_t>(days.size())) continue;
            ScheduleBlock block = shape;
            block.id = std::move(piece.id);
            block.dayIndex = index;
            block.start = piece.start;
            block.length = piece.length;
            result.push_back(std::move(block));
        }
        return result;
    }
};

std::string joinedNames(const std::vector<ReservedApp>& apps, std::string_view separator) {
    std::string joined;
    for (const ReservedApp& app : apps) {
        if (!joined.empty()) joined += separator;
        joined += app.name;
    }
    return joined;
}

// The occurrences the log holds of the week (and of the day before it, which
// may run past midnight into it), skipped ones aside; a deleted
// reservation's are kept, without their reservation.
std::vector<WeekOccurrence> loggedOccurrences(const OccurrenceLog& log, const std::vector<Reservation>& reservations,
                                              CalendarDay from, CalendarDay to, const Calendar& calendar) {
    std::set<UUID> listed;
    for (const Reservation& reservation : reservations) listed.insert(reservation.id);
    std::vector<WeekOccurrence> occurrences;
    for (const OccurrenceRecord& entry : log.recordsIn(from, to)) {
        if (entry.outcome == Outcome::skipped) continue;
        WeekOccurrence occurrence;
        // addPlanned compares this instant exactly with the start a repeat rule gives, so both
        // have to be worked out with the same calendar.
        occurrence.start = entry.day.at(entry.start, calendar);
        occurrence.key = entry.reservation;
        if (listed.contains(entry.reservation)) occurrence.reservation = entry.reservation;
        // Title, app and length are taken from the entry, not from the reservation, so editing a
        // reservation does not change how its logged occurrences are drawn here.
        occurrence.title = entry.title;
        occurrence.app = entry.app;
        occurrence.length = entry.length;
        occurrence.repeats = entry.repeats;
        occurrence.outcome = entry.outcome;
        occurrence.apps = entry.apps.value_or(std::vector<ReservedApp>{entry.app});
        // App names are added only from two apps on: "Writing" with apps A and B reads "Writing,
        // A, B", while a single app leaves the title alone.
        occurrence.fullTitle =
            entry.apps && entry.apps->size() >= 2 ? entry.title + ", " + joinedNames(*entry.apps, ", ") : entry.title;
        occurrences.push_back(std::move(occurrence));
    }
    return occurrences;
}

// A reservation's title in full: its name, else its apps' names as a list.
std::string fullTitleOf(const Reservation& reservation, const std::vector<ReservedApp>& apps,
                        const std::string& locale) {
    std::string fullTitle;
    if (reservation.name) fullTitle = nonEmpty(*reservation.name).value_or("");
    if (fullTitle.empty()) {
        std::vector<std::string> names;
        for (const ReservedApp& app : apps) names.push_back(app.name);
        fullTitle = platform::foundation::formatList(names, locale);
    }
    return fullTitle;
}

// Adds the reservations' occurrences from `from` to `to` that the log does
// not hold already (by reservation and start).
void addPlanned(std::vector<WeekOccurrence>& occurrences, const std::vector<Reservation>& reservations,
                CalendarDay from, CalendarDay to, const Calendar& calendar) {
    // Taken from the logged occurrences before any planned one is added. Because the start is part
    // of the key, a logged occurrence hides just the planned one at that very instant, not the
    // reservation's others.
    std::set<std::pair<UUID, double>> logged;
    for (const WeekOccurrence& occurrence : occurrences) {
        logged.emplace(occurrence.key, occurrence.start.timeIntervalSinceReferenceDate);
    }
    // Both ends count: Monday to Sunday is 6 + 1 = 7 days. For a past week `from` lies after `to`
    // and the count is zero or negative, so the result rests on occurrences() giving none for it.
    const std::int64_t count = from.days(to) + 1;
    const std::string locale = calendar.locale();
    for (const Reservation& reservation : reservations) {
        const auto dated = reservation.occurrences(from, count, calendar);
        if (dated.empty()) continue;
        const std::vector<ReservedApp> apps = reservation.apps();
        const std::string fullTitle = fullTitleOf(reservation, apps, locale);
        for (const Occurrence& dates : dated) {
            if (logged.contains({reservation.id, dates.start.timeIntervalSinceReferenceDate})) continue;
            WeekOccurrence occurrence;
            occurrence.key = reservation.id;
            occurrence.reservation = reservation.id;
            occurrence.title = reservation.shortTitle();
            occurrence.app = reservation.app;
            occurrence.start = dates.start;
            occurrence.length = reservation.length;
            occurrence.repeats = reservation.repeats.repeats();
            occurrence.apps = apps;
            occurrence.fullTitle = fullTitle;
            occurrences.push_back(std::move(occurrence));
        }
    }
}

// Each occurrence's place among its reservation's, by start.
void numberSlots(std::vector<WeekOccurrence>& occurrences) {
    // The groups hold pointers into the vector, so the slots are written to the occurrences
    // themselves. The day before the week counts too: an occurrence on that Sunday takes slot 0
    // even if none of its blocks is shown, and Monday's gets slot 1.
    std::map<UUID, std::vector<WeekOccurrence*>> byKey;
    for (WeekOccurrence& occurrence : occurrences) byKey[occurrence.key].push_back(&occurrence);
    for (auto& [key, group] : byKey) {
        // Equal starts keep the order in which they were gathered and still get different slots.
        std::ranges::stable_sort(group, {}, [](const WeekOccurrence* occurrence) { return occurrence->start; });
        for (std::size_t slot = 0; slot < group.size(); ++slot) {
            group[slot]->weekSlot = static_cast<std::int64_t>(slot);
        }
    }
}

// The blocks the occurrences make in the week, by day, start and id, each
// with the index of its occurrence.
std::vector<std::pair<ScheduleBlock, std::size_t>> weekBlocks(const std::vector<WeekOccurrence>& occurrences,
                                                              const std::vector<CalendarDay>& days, Date now,
                                                              const std::optional<UUID>& running,
                                                              const Calendar& calendar) {
    std::vector<std::pair<ScheduleBlock, std::size_t>> made;
    for (std::size_t index = 0; index < occurrences.size(); ++index) {
        for (ScheduleBlock& block : occurrences[index].blocks(days, now, running, calendar)) {
            // The index leads back to the outcome, which the block's state alone does not always
            // tell.
            made.emplace_back(std::move(block), index);
        }
    }
    // The sort is not stable, but ids differ by reservation, slot or suffix, so ties are always
    // settled and the order does not depend on that of the reservations.
    std::ranges::sort(made, [](const auto& a, const auto& b) {
        if (a.first.dayIndex != b.first.dayIndex) return a.first.dayIndex < b.first.dayIndex;
        if (a.first.start != b.first.start) return a.first.start < b.first.start;
        return a.first.id < b.first.id;
    });
    return made;
}

// Each day's planned, kept and missed minutes, and the occurrences shown in
// the week (once each, in the order of their first block).
struct WeekTally {
    std::vector<DayTotals> totals;
    // Points into the vector given to tally, and is valid only while that vector lives unchanged.
    std::vector<const WeekOccurrence*> shown;
};

// Expects exactly seven days, with block indexes from 0 to 6, as blocks() yields them for such a
// week; neither is checked here.
WeekTally tally(const std::vector<CalendarDay>& days, CalendarDay today,
                const std::vector<std::pair<ScheduleBlock, std::size_t>>& made,
                const std::vector<WeekOccurrence>& occurrences) {
    WeekTally result;
    result.totals.resize(7);
    for (std::size_t day = 0; day < 7; ++day) {
        const CalendarDay& date = days[day];
        result.totals[day].timing = date < today    ? DayTotals::Timing::past
                                    : date == today ? DayTotals::Timing::today
                                                    : DayTotals::Timing::ahead;
    }
    std::vector<bool> shownOccurrence(occurrences.size(), false);
    for (const auto& [block, index] : made) {
        DayTotals& totals = result.totals[static_cast<std::size_t>(block.dayIndex)];
        // Planned minutes include the kept and missed ones, and overlapping blocks each count in
        // full.
        totals.planned += block.length;
        // The outcome is read from the occurrence because a kept one that is still running has the
        // state live, and its minutes must count as kept all the same.
        if (occurrences[index].outcome == Outcome::kept) totals.kept += block.length;
        if (occurrences[index].outcome == Outcome::missed) totals.missed += block.length;
        // An occurrence cut at midnight adds minutes to two days but is counted once here, so the
        // summary does not see two reservations.
        if (!shownOccurrence[index]) {
            shownOccurrence[index] = true;
            result.shown.push_back(&occurrences[index]);
        }
    }
    return result;
}

// Counts whole occurrences, while `minutes` holds only the minutes that fall in the week. Six
// occurrences in this week, three kept and one missed, read "3 of 4 kept" with "2 still to come".
WeekSummary summarize(const std::vector<const WeekOccurrence*>& shown, std::int64_t minutes, bool isThisWeek,
                      bool isPast) {
    const auto n = static_cast<std::int64_t>(shown.size());
    std::int64_t kept = 0;
    std::int64_t missed = 0;
    for (const WeekOccurrence* occurrence : shown) {
        if (occurrence->outcome == Outcome::kept) ++kept;
        if (occurrence->outcome == Outcome::missed) ++missed;
    }
    WeekSummary summary;
    if (n == 0) {
        summary.title = "Nothing planned yet";
        summary.isEmpty = true;
        return summary;
    }
    const std::string planned = ReservationText::shortDuration(minutes);
    summary.missedText = missed > 0 ? std::to_string(missed) + " missed" : "None missed";
    // A past week without any outcome has nothing to measure and is worded like a coming week.
    if (isThisWeek || (isPast && kept + missed >= 1)) {
        summary.title = std::to_string(kept) + " of " + std::to_string(kept + missed) + " kept";
        summary.subtitle = isThisWeek
                               ? std::to_string(n - kept - missed) + " still to come \u00B7 " + planned + " planned"
                               : planned + " of focus that week";
    } else {
        summary.title = std::to_string(n) + " reservations";
        summary.subtitle = planned + " planned";
    }
    return summary;
}

}  // namespace

std::string DayTotals::text() const {
    using S = ReservationText;
    if (planned < 1) return "\u2013";
    switch (timing) {
        case Timing::past:
            if (kept >= planned) return S::shortDuration(planned) + " kept";
            return S::shortDuration(kept) + " / " + S::shortDuration(planned);
        case Timing::today:
            // Today shows a fraction only when something is settled and not all is kept. With 90
            // minutes planned and nothing logged, the plan stands alone; once 30 are kept or
            // missed, kept is set against planned.
            if (kept >= planned || kept + missed < 1) return S::shortDuration(planned);
            return S::shortDuration(kept) + " / " + S::shortDuration(planned);
        case Timing::ahead: break;
    }
    return S::shortDuration(planned);
}

WeekSchedule WeekSchedule::build(const std::vector<Reservation>& reservations, const OccurrenceLog& log,
                                 CalendarDay week, Date now, std::optional<UUID> running, const Calendar& calendar) {
    WeekSchedule schedule;
    const CalendarDay first = week.weekStart(monday);
    for (std::int64_t offset = 0; offset < 7; ++offset) schedule.days.push_back(first.adding(offset));
    const CalendarDay last = schedule.days.back();
    const CalendarDay today = CalendarDay::of(now, calendar);
    const CalendarDay dayBefore = first.adding(-1);

    std::vector<WeekOccurrence> occurrences = loggedOccurrences(log, reservations, dayBefore, last, calendar);
    addPlanned(occurrences, reservations, std::max(today, dayBefore), last, calendar);
    // Waits until logged and planned occurrences are together, since one reservation may have
    // both: kept on Monday is slot 0, planned for Friday slot 1.
    numberSlots(occurrences);
    auto made = weekBlocks(occurrences, schedule.days, now, running, calendar);
    WeekTally counted = tally(schedule.days, today, made, occurrences);
    schedule.totals = std::move(counted.totals);

    schedule.blocks.reserve(made.size());
    // Empties the blocks in `made`, so the tally has to be finished by now.
    for (auto& entry : made) schedule.blocks.push_back(std::move(entry.first));
    placeLanes(schedule.blocks);

    std::int64_t minutes = 0;
    for (const DayTotals& totals : schedule.totals) minutes += totals.planned;
    const bool isThisWeek = !(today < first) && !(last < today);
    schedule.summary = summarize(counted.shown, minutes, isThisWeek, last < today);
    return schedule;
}

// Sweeps once over the blocks and gathers those that overlap directly or through one another into
// a group with a common lane count. With A 540-600, B 570-660 and C 600-630, A takes lane 0, B
// lane 1 and C lane 0 again; all three get laneCount 2, and A and C clash with B but not with each
// other.
void WeekSchedule::placeLanes(std::vector<ScheduleBlock>& blocks) {
    std::vector<std::size_t> group;
    std::vector<std::int64_t> laneEnds;
    std::int64_t currentDay = -1;
    std::int64_t groupEnd = 0;
    // The number of lanes is known only when the group is complete, so it is written back to all
    // members here.
    auto close = [&] {
        for (std::size_t member : group) blocks[member].laneCount = static_cast<std::int64_t>(laneEnds.size());
        group.clear();
        laneEnds.clear();
    };
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        ScheduleBlock& block = blocks[index];
        // Minutes start again each day, so a new day always ends the group. A block that starts
        // exactly when the group ends opens a new one.
        if (block.dayIndex != currentDay || block.start >= groupEnd) close();
        for (std::size_t member : group) {
            // Comparing the end is enough: the blocks are sorted, so a member never starts later
            // than this block.
            if (blocks[member].start + blocks[member].length > block.start) {
                blocks[member].clashes = true;
                block.clashes = true;
            }
        }
        auto lane = std::ranges::find_if(laneEnds, [&](std::int64_t end) { return end <= block.start; });
        if (lane == laneEnds.end()) lane = laneEnds.insert(laneEnds.end(), 0);
        *lane = block.start + block.length;
        block.lane = lane - laneEnds.begin();
        // A later block may end sooner than an earlier one: after B ends at 660, C's end at 630
        // must not shorten the group.
        groupEnd = group.empty() ? *lane : std::max(groupEnd, *lane);
        group.push_back(index);
        currentDay = block.dayIndex;
    }
    // The last group has no following block that would close it.
    close();
}

}  // namespace tarnhollow::core
