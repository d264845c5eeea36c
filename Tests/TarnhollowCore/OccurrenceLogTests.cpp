// Recording, replacing and pruning the occurrence log.
#include <gtest/gtest.h>

#include <vector>

#include "ReservationFixtures.h"
#include "TarnhollowCore/Domain/OccurrenceLog.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;
using Outcome = OccurrenceRecord::Outcome;

namespace {

// Every record is 30 long and carries its number in the title, which order() reads back.
OccurrenceRecord entry(int reservation, CalendarDay day, std::int64_t start, Outcome outcome = Outcome::kept) {
    OccurrenceRecord made;
    made.reservation = idOf(reservation);
    made.title = "r" + std::to_string(reservation);
    made.app = reservedApp("Editor");
    made.day = day;
    made.start = start;
    made.length = 30;
    made.outcome = outcome;
    return made;
}

// Drops the leading "r" from each title, so entry(4, ...) shows up as 4.
std::vector<int> order(const OccurrenceLog& log) {
    std::vector<int> numbers;
    for (const auto& record : log.records) numbers.push_back(std::stoi(record.title.substr(1)));
    return numbers;
}

TEST(OccurrenceLog, RecordsInOrderAndALaterOutcomeReplacesInPlace) {
    OccurrenceLog log;
    log.record(entry(1, {2025, 3, 10}, 540, Outcome::missed));
    log.record(entry(2, {2025, 3, 11}, 540));
    // Records are sorted by day and then start, and one with an equal key goes behind those
    // already there.
    log.record(entry(3, {2025, 3, 10}, 540));  // same key, other reservation: after the first
    log.record(entry(4, {2025, 3, 9}, 900));   // earlier than all: first
    log.record(entry(5, {2025, 3, 12}, 60));   // later than all: last
    EXPECT_EQ(order(log), (std::vector<int>{4, 1, 3, 2, 5}));

    // The same reservation, day and start as the first record: the new outcome takes over its
    // place and no sixth record appears.
    log.record(entry(1, {2025, 3, 10}, 540, Outcome::kept));
    EXPECT_EQ(order(log), (std::vector<int>{4, 1, 3, 2, 5}));
    EXPECT_EQ(log.records[1].outcome, Outcome::kept);

    // Both ends of the range count, so a range of a single day finds that day's two records.
    auto day = log.recordsIn({2025, 3, 10}, {2025, 3, 10});
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(log.recordsIn({2025, 3, 11}, {2025, 3, 12}).back().title, "r5");
}

TEST(OccurrenceLog, PrunesBeforeTheCutOffAndKeepsNineWeeks) {
    OccurrenceLog log;
    // Pruning an empty log does nothing.
    log.prune(CalendarDay{2025, 1, 1});
    EXPECT_TRUE(log.records.empty());
    log.record(entry(1, {2024, 3, 17}, 540));
    log.record(entry(2, {2024, 3, 18}, 540));
    log.record(entry(3, {2024, 5, 15}, 540));
    OccurrenceLog copy = log;
    copy.prune(CalendarDay{2024, 3, 17});
    // The cut-off day itself is kept: the oldest record lies on 17 March, so nothing goes.
    EXPECT_EQ(copy, log);

    // Monday-first weeks: Wednesday 2024-05-15 keeps from Monday 2024-03-18.
    log.prune(CalendarDay{2024, 5, 15}, Calendar::gregorian("en_GB", "Europe/Berlin"));
    // The week of 15 May begins on Monday 13 May, and eight weeks before that is 18 March. That
    // makes nine weeks with the current one, so Sunday 17 March is dropped.
    EXPECT_EQ(order(log), (std::vector<int>{2, 3}));
    log.prune(CalendarDay{2025, 1, 1});
    EXPECT_TRUE(log.records.empty());
}

TEST(OccurrenceLog, RecordOfAReservationTakesItsSnoozeAndApps) {
    Reservation r = reservation(1, {2025, 3, 10}, 540, 45, ReservationRepeat::daily());
    r.snoozed = true;
    auto single = OccurrenceRecord::of(r, Outcome::missed);
    // A snooze moves the recorded start by 5, from 540 to 545.
    EXPECT_EQ(single.start, 545);
    // A single app is held in the record's app field, and the list stays absent.
    EXPECT_FALSE(single.apps.has_value());
    EXPECT_TRUE(single.repeats);
    EXPECT_EQ(single.title, "Editor");
    r.additionalApps = {reservedApp("Notes"), reservedApp("Mail")};
    auto several = OccurrenceRecord::of(r, Outcome::kept);
    ASSERT_TRUE(several.apps.has_value());
    // Once there are additional apps the list holds all of them with the main app in front, here
    // Editor, Notes and Mail.
    EXPECT_EQ(several.apps->front(), r.app);
    EXPECT_EQ(several.apps->size(), 3u);
}

}  // namespace
