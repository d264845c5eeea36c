// The reservation center's editing: create, update, restore, remove and
// skip with their refusals, what is saved through the host, and loading
// from a preferences record with damaged entries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "ReservationCenterFixture.h"
#include "TarnhollowCore/Domain/ReservationRules.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;
using Case = EditOutcome::Case;

namespace {

// Wednesday 2025-03-12, 08:00 in Berlin.
Date wednesdayAt(int hour, int minute = 0, int second = 0) {
    return local(berlin(), 2025, 3, 12, hour, minute, second);
}

// The clock stands one second past 08:00, so that a start at 08:01 is 59 seconds away. Each row is
// meant to break a single rule, and the refused ones must leave the list as it was.
TEST(ReservationCenterEditing, CreateRefusesWhatCannotBeAReservation) {
    CenterFixture f(wednesdayAt(8, 0, 1));
    auto& center = f.center;
    // 10:00 for 720 minutes is the longest length accepted; the row with 721 is refused. This
    // reservation also takes id 1 for the row that repeats it, and ends at 22:00, clear of the
    // Thursday rows.
    EXPECT_EQ(center.create(reservation(1, wednesday, 600, 720), false), EditOutcome::saved());
    struct Row {
        const char* what;
        Reservation r;
        Case expected;
    };
    Reservation noApp = reservation(2, wednesday.adding(1), 600, 30);
    noApp.app = ReservedApp::placeholder();
    Reservation twice = reservation(3, wednesday.adding(1), 600, 30);
    twice.additionalApps = {twice.app};
    // Weekday 5 is Thursday, the day it is placed on, so the day fits the rule. What refuses it is
    // the count: three sessions allowed and three already done.
    Reservation usedUp =
        reservation(4, wednesday.adding(1), 600, 30, ReservationRepeat::custom(CustomRepeat::make({5}, 1, 3)));
    usedUp.sessionsDone = 3;
    // The last day is Wednesday and the first would be Thursday, so the series has no occurrence
    // at all.
    Reservation ended = reservation(5, wednesday.adding(1), 600, 30,
                                    ReservationRepeat::custom(CustomRepeat::make({5}, 1, std::nullopt, wednesday)));
    const std::vector<Row> rows{
        {"same id", reservation(1, wednesday.adding(2), 600, 30), Case::invalid},
        {"no app", noApp, Case::invalid},
        {"one app twice", twice, Case::invalid},
        {"too long", reservation(6, wednesday.adding(1), 600, 721), Case::invalid},
        {"no length", reservation(7, wednesday.adding(1), 600, 0), Case::invalid},
        {"series used up", usedUp, Case::invalid},
        {"ends before it starts", ended, Case::invalid},
        {"59 seconds ahead", reservation(8, wednesday, 8 * 60 + 1, 30), Case::inThePast},
        // Wednesday's limit is Sunday 60 days ahead.
        {"the Monday after the limit", reservation(9, wednesday.adding(61), 600, 30), Case::tooFarAhead},
    };
    // All rows run against the same center, so a row that was wrongly accepted would also show in
    // the list size checked after the loop.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(center.create(row.r, false).value, row.expected);
    }
    EXPECT_EQ(center.list().size(), 1u);
    // Sixty days from Wednesday the 12th of March is Sunday the 11th of May, the last day
    // accepted. The row 61 days ahead is the Monday after it.
    EXPECT_EQ(center.create(reservation(10, wednesday.adding(60), 600, 30), false), EditOutcome::saved());
    f.advanceTo(wednesdayAt(8, 1));  // 08:02 is exactly a minute ahead
    EXPECT_EQ(center.create(reservation(11, wednesday, 8 * 60 + 2, 30), false), EditOutcome::saved());
}

// Create may store a different day from the one it was given, so the checks read the stored copy
// from the list and not the argument.
TEST(ReservationCenterEditing, CreateMovesOntoAnOccurrenceRollsForwardAndLogs) {
    CenterFixture f(wednesdayAt(8));
    auto& center = f.center;
    // A weekday series begun on Saturday starts on Monday.
    ASSERT_EQ(center.create(reservation(1, {2025, 3, 15}, 600, 30, ReservationRepeat::weekdays()), false),
              EditOutcome::saved());
    // The 15th is a Saturday, so the next weekday is Monday the 17th.
    EXPECT_EQ(center.list().back().day, (CalendarDay{2025, 3, 17}));
    // The first day moves along with the day. Otherwise the series would claim to have begun on a
    // day its own rule leaves out.
    EXPECT_EQ(center.list().back().firstDay, (CalendarDay{2025, 3, 17}));
    // A daily one placed ten minutes ago rolls to tomorrow; a weekly one a week.
    ASSERT_EQ(center.create(reservation(2, wednesday, 470, 30, ReservationRepeat::daily()), false),
              EditOutcome::saved());
    // The newest entry is at the back even though the 13th comes before the 17th of the first
    // series: the list keeps the order of adding, not the order of days.
    EXPECT_EQ(center.list().back().day, wednesday.adding(1));
    // Minute 400 is 06:40, and ten minutes from there stay clear of the daily series at 07:50 and
    // the weekday one at 10:00, so the create can succeed without allowing a clash.
    ASSERT_EQ(center.create(reservation(3, wednesday, 400, 10, ReservationRepeat::weekly()), false),
              EditOutcome::saved());
    EXPECT_EQ(center.list().back().day, wednesday.adding(7));

    // 07:40 to 08:10 on Thursday runs into the daily series at 07:50 to 08:20. The weekday series
    // starts on the 17th, so the daily one is the clash to be named.
    auto clash = center.create(reservation(4, wednesday.adding(1), 460, 30), false);
    ASSERT_EQ(clash.value, Case::clash);
    EXPECT_EQ(clash.clashWith->reservation, idOf(2));
    // The same reservation passes once the second argument allows the overlap. Its id is still
    // free, because the refused attempt stored nothing.
    EXPECT_EQ(center.create(reservation(4, wednesday.adding(1), 460, 30), true), EditOutcome::saved());

    // Index 1 is the note of the second create. The time is formatted by the center's own wall
    // clock, so the test does not depend on how the locale writes 07:50.
    EXPECT_EQ(f.host->notes.at(1), "reservations: reserved Editor at Tomorrow " +
                                       center.wallClock().string(local(f.calendar, 2025, 3, 13, 7, 50)) + " (daily)");
    const auto* created = f.host->events.at(0).as<TelemetryEvent::ReservationChanged>();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(*created, (TelemetryEvent::ReservationChanged{ReservationAction::created, ReservationRepeat::weekdays(),
                                                            ExitMode::easy, 30}));
    // Calling back() on an empty vector is undefined, so this has to stop the test first. Each
    // save hands the host the whole list, which is why the last one can be compared with the
    // current list.
    ASSERT_FALSE(f.host->saves.empty());
    EXPECT_EQ(f.host->saves.back().reservations, center.list());
}

// Follows a one-off at 09:30 through three stages: still open to changes at 08:00, frozen at
// 08:30, and running at 09:30.
TEST(ReservationCenterEditing, FrozenAndRunningReservationsRefuseChanges) {
    CenterFixture f(wednesdayAt(8));
    auto& center = f.center;
    ASSERT_EQ(center.create(reservation(1, wednesday, 9 * 60 + 30, 60), false), EditOutcome::saved());
    const UUID id = idOf(1);
    auto rename = [](Reservation& r) { r.name = "Renamed"; };
    EXPECT_EQ(center.update(id, false, false, rename), EditOutcome::saved());  // 90 min ahead: not frozen
    f.advanceTo(wednesdayAt(8, 30));
    // At 08:30 the start is exactly 60 minutes away, and that already counts as frozen.
    EXPECT_EQ(center.update(id, false, false, [](Reservation& r) { r.name = "Again"; }).value, Case::frozen);
    // A frozen reservation can still be made longer, here from 60 to 75 minutes.
    EXPECT_EQ(center.update(id, false, false, [](Reservation& r) { r.length += 15; }), EditOutcome::saved());
    // With the third argument true, the rename that was just refused goes through.
    EXPECT_EQ(center.update(id, false, true, [](Reservation& r) { r.name = "While creating"; }), EditOutcome::saved());
    EXPECT_EQ(center.update(idOf(9), false, false, rename).value, Case::notFound);
    // Remove returns nothing, so its refusal can be seen only in the list keeping its entry.
    center.remove(id, false);
    EXPECT_EQ(center.list().size(), 1u);

    f.advanceTo(wednesdayAt(9, 30));  // due: the wake timer begins it
    ASSERT_EQ(f.host->begun.size(), 1u);
    // The recording host just notes the request to begin. The test has to set the session moment
    // itself and then report the start, in that order, so that the center finds a session when it
    // asks the host.
    f.host->moment = ReservationMoment::session(true);
    center.reservationStarted();
    EXPECT_TRUE(center.isRunning(id));
    EXPECT_TRUE(center.list().empty());  // a one-off leaves the list once kept
}

// The series is daily, so unlike a one-off it stays on the list while it runs and can be checked
// there.
TEST(ReservationCenterEditing, RunningReservationRefusesEveryChange) {
    CenterFixture f(wednesdayAt(8));
    auto& center = f.center;
    ASSERT_EQ(center.create(reservation(1, wednesday, 9 * 60, 30, ReservationRepeat::daily()), false),
              EditOutcome::saved());
    f.advanceTo(wednesdayAt(9));
    f.host->moment = ReservationMoment::session(false);
    center.reservationStarted();
    EXPECT_TRUE(center.isRunning(idOf(1)));
    // Both flags are true here, and neither gets a change past a running reservation.
    EXPECT_EQ(center.update(idOf(1), true, true, [](Reservation& r) { r.length = 20; }).value, Case::running);
    center.remove(idOf(1), true);
    EXPECT_EQ(center.list().size(), 1u);
    // Concluded as kept, it stands on tomorrow's occurrence.
    EXPECT_EQ(center.list()[0].day, wednesday.adding(1));
    // No time has passed since the start was reported: the session is counted and the series moved
    // on at the start, not at the end.
    EXPECT_EQ(center.list()[0].sessionsDone, 1);
    EXPECT_EQ(center.log().records.back().outcome, OccurrenceRecord::Outcome::kept);
}

// The first reservation is 10:00 to 11:00 and the second 10:30 to 11:30, so they overlap by half
// an hour, which the second create allows explicitly.
TEST(ReservationCenterEditing, UndoAndDifficultyKeepTheOverlapsTheyHad) {
    CenterFixture f(wednesdayAt(8));
    auto& center = f.center;
    ASSERT_EQ(center.create(reservation(1, wednesday.adding(1), 600, 60), false), EditOutcome::saved());
    ASSERT_EQ(center.create(reservation(2, wednesday.adding(1), 630, 60), true), EditOutcome::saved());
    // Only the difficulty changes: the overlap it was stored with stays.
    EXPECT_EQ(center.update(idOf(2), false, false, [](Reservation& r) { r.difficulty = ExitMode::typing; }),
              EditOutcome::saved());
    // A new length changes the time taken, so the overlap is judged again and the old one no
    // longer excuses it.
    EXPECT_EQ(center.update(idOf(2), false, false, [](Reservation& r) { r.length = 90; }).value, Case::clash);

    // This has to be a copy taken before the removal, since restore needs the full record after
    // the list has dropped it.
    const Reservation removed = center.list()[1];
    center.remove(idOf(2), false);
    EXPECT_EQ(center.list().size(), 1u);
    // Restore brings it back although it still overlaps the first one, because it had that overlap
    // when it was removed.
    EXPECT_EQ(center.restore(removed), EditOutcome::saved());
    EXPECT_EQ(center.list().size(), 2u);
    EXPECT_EQ(center.restore(removed), EditOutcome::saved());  // already there: no second copy
    EXPECT_EQ(center.list().size(), 2u);

    // A reservation added after the removal still refuses the undo.
    center.remove(idOf(2), false);
    // 11:00 is just when the first reservation ends, and touching ends do not clash. It does cut
    // into the removed one's 10:30 to 11:30, which makes the undo below fail.
    ASSERT_EQ(center.create(reservation(3, wednesday.adding(1), 660, 30), false), EditOutcome::saved());
    EXPECT_EQ(center.restore(removed).value, Case::clash);
    std::vector<ReservationAction> actions;
    for (const auto& event : f.host->events) {
        if (auto* changed = event.as<TelemetryEvent::ReservationChanged>()) actions.push_back(changed->action);
    }
    // Seven entries for seven real changes. The refused length, the second restore and the refused
    // undo leave no event, so reporting one for them would break this list.
    EXPECT_EQ(actions, (std::vector<ReservationAction>{ReservationAction::created, ReservationAction::created,
                                                       ReservationAction::changed, ReservationAction::removed,
                                                       ReservationAction::restored, ReservationAction::removed,
                                                       ReservationAction::created}));
}

// Both series start on Thursday of next week, while the skip is used today. What counts is the
// week in which the skip is used, not the week of the skipped session.
TEST(ReservationCenterEditing, OneSkipEachCalendarWeek) {
    CenterFixture f(wednesdayAt(8));
    auto& center = f.center;
    const CalendarDay nextThursday = wednesday.adding(8);
    ASSERT_EQ(center.create(reservation(1, nextThursday, 600, 30, ReservationRepeat::daily()), false),
              EditOutcome::saved());
    ASSERT_EQ(center.create(reservation(2, nextThursday, 700, 30, ReservationRepeat::daily()), false),
              EditOutcome::saved());
    EXPECT_TRUE(center.canSkip(center.list()[0]));
    center.skip(idOf(1));
    EXPECT_EQ(center.list()[0].day, nextThursday.adding(1));
    // The stored day is today, the 12th, and not the 20th that was skipped.
    EXPECT_EQ(center.settings().skipUsed, wednesday);
    EXPECT_EQ(center.log().records.back().outcome, OccurrenceRecord::Outcome::skipped);
    EXPECT_FALSE(center.canSkip(center.list()[1]));
    // The week's skip is spent, so this call changes nothing and the second series keeps its day.
    center.skip(idOf(2));
    EXPECT_EQ(center.list()[1].day, nextThursday);
    // en_US weeks begin on Sunday: the skip comes back on the 16th.
    f.advanceTo(local(f.calendar, 2025, 3, 16, 8, 0));
    center.skip(idOf(2));
    EXPECT_EQ(center.list()[1].day, nextThursday.adding(1));
    EXPECT_EQ(center.settings().skipUsed, (CalendarDay{2025, 3, 16}));
}

TEST(ReservationCenterEditing, SavePrunesTheLogToNineWeeks) {
    Preferences stored;
    OccurrenceRecord old;
    old.reservation = idOf(7);
    old.title = "old";
    // en_US weeks begin on Sunday: this week began on the 9th of March, the
    // eight before it on the 12th of January.
    old.day = {2025, 1, 11};
    // The two records differ in the day alone, one on each side of the limit, so the first day of
    // the oldest week is shown to be kept.
    OccurrenceRecord kept = old;
    kept.day = {2025, 1, 12};
    stored.reservationLog.records = {old, kept};
    CenterFixture f(wednesdayAt(8), stored);
    // Changing a setting is just a way to cause a save. Exactly one save is expected, so loading
    // the record and setting the host must not save by themselves.
    f.center.setAllowSkip(false);
    ASSERT_EQ(f.host->saves.size(), 1u);
    EXPECT_EQ(f.host->saves[0].log.records, (std::vector<OccurrenceRecord>{kept}));
    EXPECT_FALSE(f.host->saves[0].settings.allowSkip);
}

// The second entry has the same shape as its neighbours, but its repeat value is monthly, which
// cannot be read. It must be dropped without taking the others with it.
TEST(ReservationCenterEditing, LoadsTheGoodReservationsOfADamagedRecord) {
    auto text = nlohmann::json::parse(R"({"reservations": [
        {"id": "00000000-0000-4000-8000-000000000001", "day": {"year": 2025, "month": 3, "day": 13},
         "app": {"bundleID": "com.example.Editor", "name": "Editor", "isBrowser": false},
         "start": 600, "length": 30, "repeats": "daily", "difficulty": "easy"},
        {"id": "00000000-0000-4000-8000-000000000002", "day": {"year": 2025, "month": 3, "day": 13},
         "app": {"bundleID": "com.example.Notes", "name": "Notes", "isBrowser": false},
         "start": 600, "length": 30, "repeats": "monthly", "difficulty": "easy"},
        {"id": "00000000-0000-4000-8000-000000000003", "day": {"year": 2025, "month": 3, "day": 14},
         "app": {"bundleID": "com.example.Mail", "name": "Mail", "isBrowser": false},
         "start": 660, "length": 30, "repeats": "never", "difficulty": "typing"}
    ]})");
    auto stored = tarnhollow::platform::foundation::json::decode<Preferences>(text);
    // One unreadable entry must not fail the whole record, and the value is dereferenced just
    // below.
    ASSERT_TRUE(stored.has_value());
    CenterFixture f(wednesdayAt(8), *stored);
    ASSERT_EQ(f.center.list().size(), 2u);
    EXPECT_EQ(f.center.list()[0].id, idOf(1));
    EXPECT_EQ(f.center.list()[1].id, idOf(3));
    f.center.setAfterSleep(AfterSleep::skip);
    // The next save writes the two good reservations, so the damaged entry is gone from the stored
    // list from then on.
    EXPECT_EQ(f.host->saves.back().reservations, f.center.list());
}

}  // namespace
