// The week as the schedule draws it: Monday-first days whatever the locale,
// blocks split at midnight and across weeks, log against repeat rules,
// states, lanes, totals and the summary line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReservationFixtures.h"
#include "TarnhollowCore/Domain/WeekSchedule.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;
using Outcome = OccurrenceRecord::Outcome;
using State = ScheduleBlock::State;

namespace {

// en_US weeks begin on Sunday; the schedule's weeks still begin on Monday.
const Calendar calendar = berlin();

WeekSchedule build(const std::vector<Reservation>& list, const OccurrenceLog& log, CalendarDay week, Date now,
                   std::optional<UUID> running = std::nullopt) {
    return WeekSchedule::build(list, log, week, now, running, calendar);
}

OccurrenceRecord logged(const Reservation& r, CalendarDay day, Outcome outcome) {
    Reservation on = r;
    on.day = day;
    return OccurrenceRecord::of(on, outcome);
}

std::vector<std::string> suffixes(const WeekSchedule& week) {
    std::vector<std::string> ends;
    for (const auto& block : week.blocks) ends.push_back(block.id.substr(36));
    return ends;
}

TEST(WeekSchedule, EmptyWeekRunsMondayToSundayInASundayFirstLocale) {
    const Date now = local(calendar, 2025, 3, 12, 8, 0);
    for (CalendarDay given : {CalendarDay{2025, 3, 12}, CalendarDay{2025, 3, 16}, monday}) {
        auto week = build({}, {}, given, now);
        ASSERT_EQ(week.days.size(), 7u);
        EXPECT_EQ(week.days.front(), monday);
        EXPECT_EQ(week.days.back(), (CalendarDay{2025, 3, 16}));
        EXPECT_TRUE(week.blocks.empty());
        EXPECT_EQ(week.totals[0].timing, DayTotals::Timing::past);
        EXPECT_EQ(week.totals[2].timing, DayTotals::Timing::today);
        EXPECT_EQ(week.totals[3].timing, DayTotals::Timing::ahead);
        EXPECT_EQ(week.totals[3].text(), "\u2013");
        EXPECT_EQ(week.summary, (WeekSummary{"Nothing planned yet", "", "", true}));
    }
}

TEST(WeekSchedule, AWeekAcrossTheYearEnd) {
    const auto daily = reservation(1, {2024, 12, 28}, 540, 30, ReservationRepeat::daily());
    auto week = build({daily}, {}, CalendarDay{2025, 1, 2}, local(calendar, 2024, 12, 28, 8, 0));
    EXPECT_EQ(week.days.front(), (CalendarDay{2024, 12, 30}));
    EXPECT_EQ(week.days.back(), (CalendarDay{2025, 1, 5}));
    ASSERT_EQ(week.blocks.size(), 7u);
    EXPECT_EQ(week.blocks[2].id, daily.id.uuidString() + "-2024-12-30-3");
    EXPECT_EQ(week.summary.title, "7 reservations");
}

TEST(WeekSchedule, OccurrencesAcrossMidnightSplitIntoTwoBlocks) {
    const Date now = local(calendar, 2025, 3, 10, 8, 0);
    const auto crossing = reservation(1, {2025, 3, 12}, 1380, 120);
    const auto toMidnight = reservation(2, {2025, 3, 13}, 1380, 60);
    auto week = build({crossing, toMidnight}, {}, monday, now);
    ASSERT_EQ(week.blocks.size(), 3u);
    const auto& first = week.blocks[0];
    const auto& second = week.blocks[1];
    EXPECT_EQ(first.id, crossing.id.uuidString() + "-2025-3-10-0-a");
    EXPECT_EQ((std::vector<std::int64_t>{first.dayIndex, first.start, first.length}),
              (std::vector<std::int64_t>{2, 1380, 60}));
    EXPECT_EQ(second.id, crossing.id.uuidString() + "-2025-3-10-0-b");
    EXPECT_EQ((std::vector<std::int64_t>{second.dayIndex, second.start, second.length}),
              (std::vector<std::int64_t>{3, 0, 60}));
    EXPECT_EQ(first.begins, second.begins);
    EXPECT_EQ(second.occurrenceLength, 120);
    EXPECT_FALSE(first.isContinuation());
    EXPECT_TRUE(second.isContinuation());
    EXPECT_EQ(week.blocks[2].id, toMidnight.id.uuidString() + "-2025-3-10-0");
    EXPECT_EQ(week.totals[3].planned, 120);
    EXPECT_EQ(week.summary.title, "0 of 0 kept");
    EXPECT_EQ(week.summary.subtitle, "2 still to come \u00B7 3h planned");
}

TEST(WeekSchedule, SundayNightBelongsToBothWeeks) {
    const auto sunday = reservation(1, {2025, 3, 16}, 1410, 60, ReservationRepeat::weekly());
    const Date before = local(calendar, 2025, 3, 10, 8, 0);
    auto own = build({sunday}, {}, monday, before);
    EXPECT_EQ(suffixes(own), (std::vector<std::string>{"-2025-3-10-0-a"}));
    EXPECT_EQ(own.blocks[0].length, 30);
    // The next week takes the other half from the rule's occurrence the day before it.
    auto next = build({sunday}, {}, monday.adding(7), before);
    EXPECT_EQ(suffixes(next), (std::vector<std::string>{"-2025-3-17-0-b", "-2025-3-17-1-a"}));
    EXPECT_EQ(next.blocks[0].dayIndex, 0);
    EXPECT_EQ(next.blocks[0].length, 30);

    // Once the week has passed, the log gives the half instead.
    OccurrenceLog log;
    log.record(logged(sunday, {2025, 3, 16}, Outcome::kept));
    auto later = build({sunday.following().value()}, log, monday.adding(7), local(calendar, 2025, 3, 18, 9, 0));
    ASSERT_FALSE(later.blocks.empty());
    EXPECT_EQ(later.blocks[0].state, State::kept);
    EXPECT_TRUE(later.blocks[0].isContinuation());
}

TEST(WeekSchedule, WeekSlotsCountFromTheDayBeforeTheWeek) {
    const Date now = local(calendar, 2025, 3, 10, 8, 0);
    const auto daily = reservation(1, monday, 540, 30, ReservationRepeat::daily());
    EXPECT_EQ(suffixes(build({daily}, {}, monday.adding(7), now)),
              (std::vector<std::string>{"-2025-3-17-1", "-2025-3-17-2", "-2025-3-17-3", "-2025-3-17-4", "-2025-3-17-5",
                                        "-2025-3-17-6", "-2025-3-17-7"}));
    const auto weekdays = reservation(2, monday, 540, 30, ReservationRepeat::weekdays());
    EXPECT_EQ(
        suffixes(build({weekdays}, {}, monday.adding(7), now)),
        (std::vector<std::string>{"-2025-3-17-0", "-2025-3-17-1", "-2025-3-17-2", "-2025-3-17-3", "-2025-3-17-4"}));
}

TEST(WeekSchedule, TheLogWinsSkipsHideNothingAndDeletedKeepTheirBlock) {
    const Date now = local(calendar, 2025, 3, 12, 8, 0);
    auto daily = reservation(1, {2025, 3, 12}, 540, 30, ReservationRepeat::daily());
    daily.firstDay = monday;
    const auto gone = reservation(2, monday, 600, 60);
    OccurrenceLog log;
    log.record(logged(daily, monday, Outcome::kept));
    log.record(logged(gone, monday, Outcome::missed));
    log.record(logged(daily, {2025, 3, 11}, Outcome::skipped));
    // Logged kept at the start the rule gives for today.
    log.record(logged(daily, {2025, 3, 12}, Outcome::kept));
    // Skipped tomorrow: the rule's occurrence is still drawn.
    log.record(logged(daily, {2025, 3, 13}, Outcome::skipped));

    auto week = build({daily}, log, monday, now);
    std::vector<State> states;
    for (const auto& block : week.blocks) states.push_back(block.state);
    EXPECT_EQ(states, (std::vector<State>{State::kept, State::missed, State::kept, State::upcoming, State::upcoming,
                                          State::upcoming, State::upcoming}));
    EXPECT_FALSE(week.blocks[1].reservation.has_value());
    EXPECT_EQ(week.blocks[0].reservation, daily.id);
    EXPECT_EQ(week.totals[0].text(), "30 min / 1h 30m");
    EXPECT_EQ(week.totals[2].text(), "30 min");
    EXPECT_EQ(week.summary.title, "2 of 3 kept");
    EXPECT_EQ(week.summary.subtitle, "4 still to come \u00B7 4h planned");
    EXPECT_EQ(week.summary.missedText, "1 missed");
}

TEST(WeekSchedule, LiveOnlyWhileTheRunningReservationsOccurrenceLasts) {
    const auto r = reservation(1, monday, 540, 60);
    auto stateAt = [&](int hour, int minute, std::optional<UUID> running, const OccurrenceLog& log = {}) {
        return build({r}, log, monday, local(calendar, 2025, 3, 10, hour, minute), running).blocks.at(0).state;
    };
    EXPECT_EQ(stateAt(9, 30, r.id), State::live);
    EXPECT_EQ(stateAt(9, 30, std::nullopt), State::upcoming);
    EXPECT_EQ(stateAt(8, 59, r.id), State::upcoming);
    OccurrenceLog missed;
    missed.record(logged(r, monday, Outcome::missed));
    EXPECT_EQ(stateAt(9, 30, r.id, missed), State::missed);
}

TEST(WeekSchedule, OverlapsShareLanesAndTouchingBlocksDoNot) {
    const Date now = local(calendar, 2025, 3, 10, 6, 0);
    auto lanes = [&](const std::vector<Reservation>& list) {
        std::vector<std::vector<std::int64_t>> out;
        for (const auto& block : build(list, {}, monday, now).blocks) {
            out.push_back({block.lane, block.laneCount, block.clashes ? 1 : 0});
        }
        return out;
    };
    EXPECT_EQ(
        lanes({reservation(1, monday, 540, 60), reservation(2, monday, 570, 60), reservation(3, monday, 600, 60)}),
        (std::vector<std::vector<std::int64_t>>{{0, 2, 1}, {1, 2, 1}, {0, 2, 1}}));
    EXPECT_EQ(lanes({reservation(1, monday, 540, 60), reservation(2, monday, 600, 60)}),
              (std::vector<std::vector<std::int64_t>>{{0, 1, 0}, {0, 1, 0}}));
    auto same = build({reservation(9, monday, 540, 30), reservation(3, monday, 540, 30)}, {}, monday, now);
    EXPECT_EQ(same.blocks[0].reservation, idOf(3));
    EXPECT_EQ(same.blocks[0].lane, 0);
}

TEST(WeekSchedule, SummaryOfPastAndLaterWeeks) {
    const auto a = reservation(1, monday, 540, 60);
    const auto b = reservation(2, monday.adding(1), 540, 60);
    OccurrenceLog log;
    log.record(logged(a, monday, Outcome::kept));
    log.record(logged(b, monday.adding(1), Outcome::missed));
    auto past = build({}, log, monday, local(calendar, 2025, 3, 20, 9, 0));
    EXPECT_EQ(past.summary, (WeekSummary{"1 of 2 kept", "2h of focus that week", "1 missed", false}));
    EXPECT_EQ(past.totals[0].text(), "1h kept");
    EXPECT_EQ(past.totals[1].text(), "0 min / 1h");

    auto later =
        build({reservation(3, monday.adding(8), 540, 45)}, {}, monday.adding(7), local(calendar, 2025, 3, 12, 9, 0));
    EXPECT_EQ(later.summary, (WeekSummary{"1 reservations", "45 min planned", "None missed", false}));
}

TEST(WeekSchedule, FullTitlesNameEveryApp) {
    auto r = reservation(1, monday, 540, 60);
    r.additionalApps = {reservedApp("Notes"), reservedApp("Mail")};
    auto block = build({r}, {}, monday, local(calendar, 2025, 3, 10, 6, 0)).blocks.at(0);
    EXPECT_EQ(block.title, "Editor +2");
    EXPECT_EQ(block.fullTitle, "Editor, Notes, and Mail");
    EXPECT_EQ(block.apps.size(), 3u);
    OccurrenceLog log;
    log.record(logged(r, monday, Outcome::kept));
    block = build({}, log, monday, local(calendar, 2025, 3, 12, 6, 0)).blocks.at(0);
    EXPECT_EQ(block.fullTitle, "Editor and 2 more, Editor, Notes, Mail");
}

}  // namespace
