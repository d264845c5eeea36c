// Calendar days, repeats and occurrences: the day arithmetic across
// daylight-saving changes and year ends, the local minutes a change skips or
// repeats, and the occurrence days of each repeat rule.
#include <gtest/gtest.h>

#include <vector>

#include "ReservationFixtures.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/Reservation.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;

namespace {

// Walks from two days before to two days after each change, in two zones that change on different
// dates, and checks that a day turned into a moment comes back as the same day.
TEST(CalendarDay, NoonAnchoredDaysSurviveBothDaylightSavingChanges) {
    struct Zone {
        Calendar calendar;
        CalendarDay spring;
        CalendarDay autumn;
    };
    const std::vector<Zone> zones{{berlin(), {2025, 3, 30}, {2025, 10, 26}}, {newYork(), {2025, 3, 9}, {2025, 11, 2}}};
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.calendar.timeZone());
        for (CalendarDay change : {zone.spring, zone.autumn}) {
            for (CalendarDay day = change.adding(-2); day <= change.adding(2); day = day.adding(1)) {
                EXPECT_EQ(CalendarDay::of(day.noon(zone.calendar), zone.calendar), day);
                EXPECT_EQ(CalendarDay::of(day.at(0, zone.calendar), zone.calendar), day);
                // Minute 1439 means 23:59 on the clock, not 1439 minutes after midnight. On the
                // 30th of March in Berlin that sum would give 00:59 on the 31st, which is the
                // wrong day.
                EXPECT_EQ(CalendarDay::of(day.at(1439, zone.calendar), zone.calendar), day);
                // 1440 is the next midnight, not the next noon's day minus an hour.
                EXPECT_EQ(day.at(1440, zone.calendar), day.adding(1).at(0, zone.calendar));
            }
            EXPECT_EQ(change.adding(-1).adding(1), change);
            // Across the spring change, noon to noon over these two days is 47 hours. Dividing by
            // 24 and rounding down would give 1.
            EXPECT_EQ(change.adding(-1).days(change.adding(1)), 2);
        }
    }
    // A Berlin day across the spring change is 23 hours long, and still one day.
    const Calendar calendar = berlin();
    EXPECT_EQ(CalendarDay(2025, 3, 31).at(0, calendar) - CalendarDay(2025, 3, 30).at(0, calendar), 23 * 3600.0);
    EXPECT_EQ((CalendarDay{2025, 3, 29}.adding(1)), (CalendarDay{2025, 3, 30}));
}

// The expected values are moments in time, since the clock text alone cannot tell the first 02:30
// from the second.
TEST(CalendarDay, SkippedMinutesMoveAfterTheGapRepeatedOnesTakeTheFirst) {
    struct Case {
        const char* what;
        Calendar calendar;
        CalendarDay day;
        std::int64_t minute;
        double unix;
    };
    // Berlin's spring value is 01:30 UTC, which reads 03:30 in summer time. Its autumn value is
    // 00:30 UTC, the pass still in summer time; the second pass would be 3600 higher. New York
    // repeats the hour from 01:00, hence minute 90 there instead of 150.
    const std::vector<Case> cases{
        {"Berlin 02:30 in the gap is 03:30", berlin(), {2025, 3, 30}, 150, 1743298200.0},
        {"Berlin 02:30 twice is the first", berlin(), {2025, 10, 26}, 150, 1761438600.0},
        {"New York 02:30 in the gap is 03:30", newYork(), {2025, 3, 9}, 150, 1741505400.0},
        {"New York 01:30 twice is the first", newYork(), {2025, 11, 2}, 90, 1762061400.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.day.at(c.minute, c.calendar).timeIntervalSince1970(), c.unix);
    }
}

TEST(CalendarDay, OrdersWeekdaysAndWeekStartsAcrossTheYearEnd) {
    const CalendarDay newYearsEve{2024, 12, 31};
    const CalendarDay newYear{2025, 1, 1};  // a Wednesday
    EXPECT_LT(newYearsEve, newYear);
    EXPECT_EQ(newYearsEve.adding(1), newYear);
    // The count runs from the day it is called on to the argument, so an earlier argument gives a
    // negative number.
    EXPECT_EQ(newYear.days(newYearsEve), -1);
    // Weekdays are numbered from Sunday as 1, so Wednesday is 4 and the 2 passed to weekStart
    // below means Monday.
    EXPECT_EQ(newYear.weekday(), 4);
    EXPECT_EQ(newYear.weekStart(2), (CalendarDay{2024, 12, 30}));
    // Given a calendar, the week start follows its locale: Sunday the 29th for en_US, Monday the
    // 30th for en_GB.
    EXPECT_EQ(newYear.weekStart(Calendar::gregorian("en_US", "UTC")), (CalendarDay{2024, 12, 29}));
    EXPECT_EQ(newYear.weekStart(Calendar::gregorian("en_GB", "UTC")), (CalendarDay{2024, 12, 30}));
    EXPECT_EQ((CalendarDay{2024, 2, 28}.adding(1)), (CalendarDay{2024, 2, 29}));
    // The leap day of 2024 lies before the 1st of March, so this span is 365 days and not 366.
    EXPECT_EQ((CalendarDay{2025, 3, 1}.days(CalendarDay{2024, 3, 1})), -365);
    EXPECT_FALSE((CalendarDay{2025, 3, 8}.isWeekday()));
    EXPECT_TRUE((CalendarDay{2025, 3, 7}.isWeekday()));
    EXPECT_EQ(shortWeekdayName(2, berlin()), "Mon");
    EXPECT_EQ(weekdayName(1, berlin()), "Sunday");
    EXPECT_EQ((CalendarDay{2025, 3, 8}.shortName(berlin())), "Sat");
    // The minute is read off the clock: 03:30 is 3 * 60 + 30 = 210, although only 150 minutes have
    // passed since midnight on this day.
    EXPECT_EQ(minuteOfDay(local(berlin(), 2025, 3, 30, 3, 30), berlin()), 210);
}

TEST(ReservationRecord, TitlesFollowNameAndApps) {
    Reservation r = reservation(1, {2025, 3, 10}, 540, 60);
    r.app = ReservedApp::placeholder();
    // The placeholder does not count as an app, so with nothing else chosen the list is empty.
    EXPECT_TRUE(r.apps().empty());
    EXPECT_EQ(r.defaultName(), "Pick an app");
    EXPECT_EQ(r.shortTitle(), "");
    r.additionalApps = {reservedApp("Notes")};
    EXPECT_EQ(r.apps().size(), 1u);
    // With the placeholder still in the main place, the first additional app gives the name.
    EXPECT_EQ(r.defaultName(), "Notes");
    r.app = reservedApp("Editor");
    r.additionalApps = {reservedApp("Notes"), reservedApp("Mail")};
    EXPECT_EQ(r.defaultName(), "Editor and 2 more");
    EXPECT_EQ(r.shortTitle(), "Editor +2");
    r.additionalApps = {reservedApp("Notes")};
    EXPECT_EQ(r.title(), "Editor and Notes");
    // A name of spaces counts as no name, so the title falls back to the apps. A real name is
    // trimmed before use.
    r.name = "   ";
    EXPECT_EQ(r.title(), "Editor and Notes");
    r.name = "  Deep work \n";
    EXPECT_EQ(r.title(), "Deep work");
    EXPECT_EQ(r.shortTitle(), "Deep work");

    const ReservedApp browser = reservedApp("Browser", true);
    r.setPagesFor(browser, {});
    // An empty page list still leaves an entry for the browser, under its bundle ID.
    EXPECT_TRUE(r.browserPages.contains(browser.bundleID));
    r.setPagesFor(r.app, {SavedPage{"https://example.org/", Scope::site}});
    // Pages of the main app go into the reservation's own list, not into the map by bundle ID.
    EXPECT_EQ(r.pagesFor(r.app), r.pages);
    EXPECT_TRUE(r.pagesFor(reservedApp("Other")).empty());
}

TEST(Repeats, OccurrenceDaysOfEachRule) {
    const Calendar calendar = berlin();
    // 2025-03-12 is a Wednesday.
    Reservation weekly = reservation(1, {2025, 3, 12}, 540, 60, ReservationRepeat::weekly());
    // Offsets are days from the first argument, within the number of days in the second. From
    // Monday the 10th, the Wednesdays are the 12th and the 19th, so 2 and 9.
    EXPECT_EQ(weekly.offsets({2025, 3, 10}, 14), (std::vector<std::int64_t>{2, 9}));
    EXPECT_EQ(weekly.offsets({2025, 3, 17}, 14), (std::vector<std::int64_t>{2, 9}));
    // The third argument caps how many offsets come back.
    EXPECT_EQ(weekly.offsets({2025, 3, 10}, 14, 1), (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(weekly.offsets({2025, 3, 10}, 0).empty());

    Reservation weekdays =
        reservation(2, {2025, 3, 8}, 540, 60, ReservationRepeat::weekdays()).startingOnAnOccurrence();
    // The 8th is a Saturday, so the series is moved to Monday the 10th before its days are
    // checked.
    EXPECT_EQ(weekdays.day, (CalendarDay{2025, 3, 10}));
    EXPECT_EQ(weekdays.firstDay, weekdays.day);
    for (CalendarDay day{2025, 3, 10}; day < CalendarDay{2025, 3, 24}; day = day.adding(1)) {
        EXPECT_EQ(weekdays.occurs(day), day.isWeekday());
    }

    Reservation once = reservation(3, {2025, 3, 12}, 540, 60);
    EXPECT_EQ(once.offsets({2025, 3, 10}, 14), (std::vector<std::int64_t>{2}));
    EXPECT_FALSE(once.following().has_value());

    // Monday and Thursday every second week, first day a Thursday.
    Reservation fortnightly =
        reservation(4, {2025, 3, 13}, 540, 60, ReservationRepeat::custom(CustomRepeat::make({2, 5}, 2)));
    // The series begins on Thursday the 13th, so Monday the 10th is left out though its week
    // counts. The week of the 17th is passed over, and the 24th and 27th give 14 and 17.
    EXPECT_EQ(fortnightly.offsets({2025, 3, 10}, 21), (std::vector<std::int64_t>{3, 14, 17}));
    // Moved on, it still counts its weeks from the week of its first day.
    auto next = fortnightly.following();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->day, (CalendarDay{2025, 3, 24}));
    EXPECT_EQ(next->following()->day, (CalendarDay{2025, 3, 27}));
    EXPECT_EQ(next->following()->following()->day, (CalendarDay{2025, 4, 7}));

    Reservation late = reservation(5, {2025, 3, 12}, 1410, 60, ReservationRepeat::daily());
    const Occurrence crossing = late.occurrence(calendar);
    // 23:30 plus 60 minutes ends at 00:30 on the next day; the end is not cut off at midnight.
    EXPECT_EQ(crossing.end, local(calendar, 2025, 3, 13, 0, 30));
}

TEST(Repeats, EndingRulesAndRollingOn) {
    // Every Monday, Wednesday and Friday, three sessions in all.
    Reservation three =
        reservation(1, {2025, 3, 10}, 540, 60, ReservationRepeat::custom(CustomRepeat::make({2, 4, 6}, 1, 3)));
    // The window of 28 days holds twelve matching days, but the count stops the series after the
    // 10th, 12th and 14th.
    EXPECT_EQ(three.offsets({2025, 3, 10}, 28), (std::vector<std::int64_t>{0, 2, 4}));
    // Asked from the Wednesday, Monday still counts against the three.
    EXPECT_EQ(three.offsets({2025, 3, 12}, 28), (std::vector<std::int64_t>{0, 2}));
    auto second = three.following();
    ASSERT_TRUE(second.has_value());
    auto third = second->following();
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->day, (CalendarDay{2025, 3, 14}));
    // Two sessions lie behind the third, so it is the last one allowed and nothing follows it.
    EXPECT_EQ(third->sessionsDone, 2);
    EXPECT_FALSE(third->following().has_value());

    Reservation ending =
        reservation(2, {2025, 3, 10}, 540, 60,
                    ReservationRepeat::custom(CustomRepeat::make({2, 4}, 1, std::nullopt, CalendarDay{2025, 3, 17})));
    // The end day itself is included: Monday the 17th gives 7, while Wednesday the 19th falls past
    // it.
    EXPECT_EQ(ending.offsets({2025, 3, 10}, 28), (std::vector<std::int64_t>{0, 2, 7}));

    Reservation daily = reservation(3, {2025, 3, 10}, 540, 60, ReservationRepeat::daily());
    daily.snoozed = true;
    const Calendar calendar = berlin();
    // A snooze moves the start by five minutes, from 09:00 to 09:05, for the day the reservation
    // stands on. Asked about another day, it gives the plain time.
    EXPECT_EQ(daily.occurrence(calendar).start, local(calendar, 2025, 3, 10, 9, 5));
    EXPECT_EQ(daily.occurrence({2025, 3, 11}, calendar).start, local(calendar, 2025, 3, 11, 9, 0));
    auto next = daily.following();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->day, (CalendarDay{2025, 3, 11}));
    EXPECT_EQ(next->sessionsDone, 1);
    // The snooze belongs to one session and must not carry over, whereas the first day stays
    // because the series is counted from it.
    EXPECT_FALSE(next->snoozed);
    EXPECT_EQ(next->firstDay, daily.firstDay);
}

TEST(Repeats, AppendedLabelIsLowerCase) {
    // A reservation that does not repeat adds neither a label nor the separating dot.
    EXPECT_EQ(ReservationRepeat::never().appended("x"), "x");
    EXPECT_EQ(ReservationRepeat::weekdays().appended("x"), "x \u00B7 every weekday");
    EXPECT_EQ(ReservationRepeat::custom(CustomRepeat::make({2}, 1)).appended("x"), "x \u00B7 custom");
}

}  // namespace
