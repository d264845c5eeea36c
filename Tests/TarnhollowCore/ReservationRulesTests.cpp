// The reservation rules (stages, freezing, clashes, start options, what a
// frozen reservation accepts, skip and snooze), the settings' weekly skip
// and the reservation texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ReservationFixtures.h"
#include "TarnhollowCore/Domain/ReservationRules.h"
#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowCore/Domain/Time.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;

namespace {

// One hour-long occurrence is held against moments on both sides of each limit, so a comparison
// that is off by one second fails here.
TEST(ReservationRules, StageAtEachBoundary) {
    const Date start = Date::fromUnix(1'741'600'000);
    const Occurrence occurrence{idOf(1), reservedApp("Editor"), start, start + 3600};
    struct Case {
        double offset;  // now − start, seconds
        HeadsUpLead lead;
        ReservationStage stage;
    };
    // An occurrence is soon from 3600 seconds ahead, and heads-up begins exactly at the lead: 60
    // seconds ahead with one minute, 300 with five. With the lead off it stays soon until the
    // start. It is due while at least a minute is left: at 3540 seconds 60 remain, at 3541 only
    // 59, so it counts as missed.
    const std::vector<Case> cases{
        {-3601, HeadsUpLead::oneMinute, ReservationStage::later},
        {-3600, HeadsUpLead::oneMinute, ReservationStage::soon},
        {-61, HeadsUpLead::oneMinute, ReservationStage::soon},
        {-60, HeadsUpLead::oneMinute, ReservationStage::headsUp},
        {-300, HeadsUpLead::fiveMinutes, ReservationStage::headsUp},
        {-1, HeadsUpLead::off, ReservationStage::soon},
        {0, HeadsUpLead::off, ReservationStage::due},
        {3540, HeadsUpLead::oneMinute, ReservationStage::due},
        {3541, HeadsUpLead::oneMinute, ReservationStage::missed},
        {7200, HeadsUpLead::oneMinute, ReservationStage::missed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(ReservationRules::stage(occurrence, start + c.offset, c.lead), c.stage);
    }
    // Before the start the full length counts: 100 seconds early would otherwise give 62 minutes.
    // After it, the seconds left round up, so 3570 give 60, 61 give 2 and 30 give 1.
    EXPECT_EQ(ReservationRules::minutesLeft(occurrence, start - 100), 60);
    EXPECT_EQ(ReservationRules::minutesLeft(occurrence, start + 30), 60);
    EXPECT_EQ(ReservationRules::minutesLeft(occurrence, start + 1200), 40);
    EXPECT_EQ(ReservationRules::minutesLeft(occurrence, start + 3539), 2);
    EXPECT_EQ(ReservationRules::minutesLeft(occurrence, start + 3570), 1);
}

// The reservation starts at minute 600 of the day, which is 10:00, so it freezes at 9:00 sharp.
TEST(ReservationRules, FreezeStartsAnHourBeforeTheSnoozedStart) {
    const Calendar calendar = berlin();
    Reservation r = reservation(1, {2025, 3, 10}, 600, 60);
    const Date start = local(calendar, 2025, 3, 10, 10, 0);
    EXPECT_FALSE(ReservationRules::isFrozen(r, start - 3601, calendar));
    EXPECT_TRUE(ReservationRules::isFrozen(r, start - 3600, calendar));
    // Freezing does not end at the start; ten minutes in, the reservation is still frozen.
    EXPECT_TRUE(ReservationRules::isFrozen(r, start + 600, calendar));
    // A snooze moves the start five minutes on to 10:05 and the freeze with it to 9:05, so 9:00 is
    // now too early.
    r.snoozed = true;
    EXPECT_FALSE(ReservationRules::isFrozen(r, start - 3600, calendar));
}

TEST(ReservationRules, StartAndDayOptions) {
    const Calendar calendar = berlin();
    const CalendarDay today{2025, 3, 10};
    // Gives the first start offered today at that time of day, in minutes after midnight, or -1
    // when none is left. Asking front() of an empty list would be undefined.
    auto first = [&](int hour, int minute, int second) {
        auto options =
            ReservationRules::startOptions(today, local(calendar, 2025, 3, 10, hour, minute, second), calendar);
        return options.empty() ? -1 : options.front();
    };
    // Starts lie on quarter hours and must be later than now rounded up to a full minute. 10:14:00
    // stays at 614 and gets 615, but 10:14:30 rounds up to 615 and so gets 630.
    EXPECT_EQ(first(10, 7, 0), 615);
    EXPECT_EQ(first(10, 14, 0), 615);
    EXPECT_EQ(first(10, 14, 30), 630);
    // Today's options can begin before 6:00, unlike those of a later day: at 1:00 the first is
    // 1:15.
    EXPECT_EQ(first(1, 0, 0), 75);
    // 22:59:30 rounds up to 23:00, which is the last start of a day, so nothing later is left.
    EXPECT_EQ(first(22, 59, 30), -1);

    const Date evening = local(calendar, 2025, 3, 10, 22, 59, 30);
    auto later = ReservationRules::startOptions(today.adding(1), evening, calendar);
    // A later day offers each quarter hour from 6:00 to 23:00: (1380 − 360) / 15 + 1 = 69 starts.
    // The assertion also guards front() and back().
    ASSERT_EQ(later.size(), 69u);
    EXPECT_EQ(later.front(), 360);
    EXPECT_EQ(later.back(), 1380);
    EXPECT_TRUE(ReservationRules::startOptions(today.adding(-1), evening, calendar).empty());
    // Today has no start left at this hour, so the seven days begin with tomorrow. At 9:00 they
    // begin with today.
    auto days = ReservationRules::dayOptions(evening, calendar);
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days.front(), today.adding(1));
    EXPECT_EQ(ReservationRules::dayOptions(local(calendar, 2025, 3, 10, 9, 0), calendar).front(), today);

    // The rule behind the options, tested alone: at 10:00 sharp minute 601 is ahead, but 9:59:01
    // already rounds up to 600, so minute 600 is not.
    EXPECT_TRUE(ReservationRules::isAhead(today, 601, local(calendar, 2025, 3, 10, 10, 0), calendar));
    EXPECT_FALSE(ReservationRules::isAhead(today, 600, local(calendar, 2025, 3, 10, 9, 59, 1), calendar));
}

// Weeks run from Monday to Sunday here, whatever a calendar would say, since latestDay takes none.
TEST(ReservationRules, LatestDayEndsTheEighthWeekAfterThisOne) {
    const CalendarDay monday{2025, 3, 10};
    // This week and eight more make 63 days, so the last one is 62 after Monday: 11 May 2025.
    EXPECT_EQ(ReservationRules::latestDay(monday), monday.adding(62));
    EXPECT_EQ(ReservationRules::latestDay(monday.adding(2)), monday.adding(62));  // Wednesday: 60 ahead
    EXPECT_EQ(ReservationRules::latestDay(monday.adding(6)), monday.adding(62));  // Sunday: 56 ahead
    // Weekday 1 is Sunday, in the same numbering the custom repeats use.
    EXPECT_EQ(ReservationRules::latestDay(monday).weekday(), 1);
}

TEST(ReservationRules, ClashFindsTheEarliestOtherOccurrence) {
    const Calendar calendar = berlin();
    const CalendarDay wednesday{2025, 3, 12};
    const Reservation mine = reservation(1, wednesday, 540, 60, ReservationRepeat::weekly());
    // Starts at 10:00, just when the first one ends. Touching is no overlap, so no clash is found
    // although the two meet each week.
    const Reservation touching = reservation(2, wednesday.adding(7), 600, 60, ReservationRepeat::weekly());
    // The list may hold the reservation being checked. It is passed over by its id; otherwise it
    // would clash with itself.
    EXPECT_FALSE(ReservationRules::clash(mine, {mine, touching}, calendar).has_value());

    const Reservation overlapping = reservation(3, wednesday.adding(14), 570, 60, ReservationRepeat::weekly());
    const Reservation earlier = reservation(4, wednesday.adding(7), 560, 30);
    // The later clash is listed first on purpose. The one-time reservation on the 19th at 9:20
    // must still win over the one on the 26th at 9:30, so the start decides before the place in
    // the list does.
    auto found = ReservationRules::clash(mine, {overlapping, mine, earlier, touching}, calendar);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->reservation, earlier.id);
    EXPECT_EQ(found->start, wednesday.adding(7).at(560, calendar));

    // Same start on the same day: the one listed first wins.
    const Reservation first = reservation(5, wednesday, 560, 30);
    const Reservation second = reservation(6, wednesday, 560, 30);
    found = ReservationRules::clash(mine, {second, first}, calendar);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->reservation, second.id);

    // Every 2 against every 3 weeks meet only in the sixth week.
    auto everyWeeks = [&](int number, std::int64_t weeks, std::int64_t start) {
        return reservation(number, wednesday, start, 60, ReservationRepeat::custom(CustomRepeat::make({4}, weeks)));
    };
    Reservation two = everyWeeks(7, 2, 540);
    Reservation three = everyWeeks(8, 3, 540);
    // Only day moves; firstDay keeps the 12th, from which the weeks are counted. One then falls on
    // days 14, 28 and 42 after it, the other on 21 and 42.
    two.day = wednesday.adding(14);  // first days stay in the same week
    three.day = wednesday.adding(21);
    found = ReservationRules::clash(two, {three}, calendar);
    ASSERT_TRUE(found.has_value());
    // That is 23 April, after clocks in Berlin went forward. The expected start is built from the
    // local 9:00 of that day; adding 42 times 24 hours would be an hour off.
    EXPECT_EQ(found->start, wednesday.adding(42).at(540, calendar));
    EXPECT_FALSE(ReservationRules::clash(two, {two}, calendar).has_value());
}

// The stored reservation has something in each list, so that the rows can take away as well as
// add.
TEST(ReservationRules, FrozenReservationsOnlyGrowLongerOrStricter) {
    const ReservedApp browser = reservedApp("Browser", true);
    Reservation stored = reservation(1, {2025, 3, 10}, 600, 60);
    stored.additionalApps = {browser, reservedApp("Notes")};
    stored.browserPages[browser.bundleID] = {SavedPage{"https://example.org/", Scope::site}};
    stored.allowedApps = {AllowedApp{"com.example.Music", "Music"}};
    stored.difficulty = ExitMode::breaks;

    struct Case {
        const char* what;
        std::function<void(Reservation&)> edit;
        bool accepted;
    };
    // Longer and stricter pass, and so does blocking nothing less with fewer allowed apps or
    // narrower pages. Modes rank easy, breaks, typing.
    const std::vector<Case> cases{
        {"unchanged", [](Reservation&) {}, true},
        {"longer", [](Reservation& r) { r.length = 75; }, true},
        {"stricter", [](Reservation& r) { r.difficulty = ExitMode::typing; }, true},
        {"shorter", [](Reservation& r) { r.length = 45; }, false},
        {"easier", [](Reservation& r) { r.difficulty = ExitMode::easy; }, false},
        {"renamed", [](Reservation& r) { r.name = "Other"; }, false},
        {"moved", [](Reservation& r) { r.start = 615; }, false},
        {"app added", [](Reservation& r) { r.additionalApps.push_back(reservedApp("Mail")); }, false},
        {"main app removed", [](Reservation& r) { r.app = ReservedApp::placeholder(); }, true},
        {"every app removed",
         [](Reservation& r) {
             // Taking out the main app alone is accepted because Browser and Notes remain. With
             // the additional apps cleared too, only the placeholder is left, and that is refused.
             r.app = ReservedApp::placeholder();
             r.additionalApps.clear();
         },
         false},
        {"allowed app added",
         [](Reservation& r) {
             // Each allowed app loosens the reservation, so adding one is refused while clearing
             // the list is accepted.
             r.allowedApps.push_back({"com.example.Chat", "Chat"});
         },
         false},
        {"allowed app removed", [](Reservation& r) { r.allowedApps.clear(); }, true},
        {"page inside the site",
         [&](Reservation& r) {
             // The stored entry covers the whole site, so a single page within it narrows what is
             // open.
             r.browserPages[browser.bundleID] = {SavedPage{"https://example.org/a/b", Scope::page}};
         },
         true},
        {"page of another site",
         [&](Reservation& r) {
             // One page is a smaller scope than a site, but it lies outside the stored one, so the
             // scope alone must not decide.
             r.browserPages[browser.bundleID] = {SavedPage{"https://other.org/", Scope::page}};
         },
         false},
        {"whole browser again", [&](Reservation& r) { r.browserPages[browser.bundleID] = {}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row edits its own copy, which keeps the id and leaves the stored one intact for the
        // next row.
        Reservation edited = stored;
        c.edit(edited);
        EXPECT_EQ(ReservationRules::mayChangeWhileFrozen(stored, edited), c.accepted);
    }
    // A browser allowed whole accepts chosen pages.
    Reservation whole = stored;
    // An empty list of pages stands for the whole browser, not for no pages. That is why the last
    // row above is refused and this case needs a reservation of its own.
    whole.browserPages[browser.bundleID] = {};
    Reservation narrowed = whole;
    narrowed.browserPages[browser.bundleID] = {SavedPage{"https://example.org/", Scope::page}};
    EXPECT_TRUE(ReservationRules::mayChangeWhileFrozen(whole, narrowed));
}

TEST(ReservationRules, FrozenFieldAnswersAgreeWithTheWholeCheck) {
    using Field = ReservationRules::Field;
    const ReservedApp browser = reservedApp("Browser", true);
    Reservation stored = reservation(1, {2025, 3, 10}, 600, 60);
    // There are no browserPages for this browser, so it counts as whole and the pages row below is
    // a narrowing.
    stored.additionalApps = {browser};
    stored.allowedApps = {AllowedApp{"com.example.Music", "Music"}};
    // A frozen reservation may not shrink, so its present length is the lower limit.
    EXPECT_EQ(ReservationRules::shortestWhileFrozen(stored), 60);

    // Each field with an edit in the direction a frozen reservation may
    // take: the per-field answer and the whole check must agree on it.
    struct Case {
        Field field;
        std::function<void(Reservation&)> edit;
        bool accepted;
    };
    // A true for a field means that some change to it is accepted, not each one: apps may be
    // removed but not added, and length may only grow.
    const std::vector<Case> cases{
        {Field::name, [](Reservation& r) { r.name = "Other"; }, false},
        {Field::day, [](Reservation& r) { r.day = r.day.adding(1); }, false},
        {Field::start, [](Reservation& r) { r.start += 15; }, false},
        {Field::length, [](Reservation& r) { r.length += 15; }, true},
        {Field::repeats, [](Reservation& r) { r.repeats = ReservationRepeat::daily(); }, false},
        {Field::apps, [](Reservation& r) { r.app = ReservedApp::placeholder(); }, true},
        {Field::pages,
         [&](Reservation& r) {
             r.browserPages[browser.bundleID] = {SavedPage{"https://example.org/", Scope::page}};
         },
         true},
        {Field::allowedApps, [](Reservation& r) { r.allowedApps.clear(); }, true},
        {Field::difficulty, [](Reservation& r) { r.difficulty = ExitMode::typing; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.field));
        Reservation edited = stored;
        c.edit(edited);
        // An edit that changed nothing would be accepted by the whole check and prove nothing, so
        // each edit must make a difference.
        ASSERT_NE(edited, stored);
        EXPECT_EQ(ReservationRules::mayChangeWhileFrozen(c.field), c.accepted);
        EXPECT_EQ(ReservationRules::mayChangeWhileFrozen(stored, edited), c.accepted);
    }
}

TEST(ReservationRules, SkipOncePerCalendarWeekAndSnoozeOncePerOccurrence) {
    const Calendar calendar = berlin();  // en_US: weeks begin on Sunday
    // Its first occurrence is Friday the 14th at 10:00, two days after the moment most checks use.
    const Reservation daily = reservation(1, {2025, 3, 14}, 600, 60, ReservationRepeat::daily());
    ReservationSettings settings;
    const Date wednesday = local(calendar, 2025, 3, 12, 9, 0);
    EXPECT_TRUE(ReservationRules::canSkip(daily, settings, wednesday, calendar));
    // A reservation that does not repeat cannot be skipped, even with the week's skip unused.
    EXPECT_FALSE(ReservationRules::canSkip(reservation(2, {2025, 3, 14}, 600, 60), settings, wednesday, calendar));
    settings.skipUsed = CalendarDay{2025, 3, 9};  // the Sunday that began this week
    EXPECT_FALSE(ReservationRules::canSkip(daily, settings, wednesday, calendar));
    // Saturday the 15th is still in the week of the used skip; Sunday the 16th begins the next one
    // and brings a new skip.
    EXPECT_EQ(settings.skipsLeft({2025, 3, 15}, calendar), 0);
    EXPECT_EQ(settings.skipsLeft({2025, 3, 16}, calendar), 1);
    // In a Monday-first calendar that Sunday belongs to the week before.
    EXPECT_EQ(settings.skipsLeft({2025, 3, 12}, Calendar::gregorian("en_GB", "Europe/Berlin")), 1);
    // Each condition is restored before the next is tested, so only one thing can be the reason
    // for a refusal.
    settings.skipUsed.reset();
    settings.allowSkip = false;
    EXPECT_FALSE(ReservationRules::canSkip(daily, settings, wednesday, calendar));
    settings.allowSkip = true;
    // Half an hour before Friday's start, inside the frozen hour, it is too late to skip.
    EXPECT_FALSE(ReservationRules::canSkip(daily, settings, local(calendar, 2025, 3, 14, 9, 30), calendar));

    // A snooze to 10:05 would run into another reservation at 11:00.
    const Reservation next = reservation(3, {2025, 3, 13}, 660, 30, ReservationRepeat::daily());
    EXPECT_FALSE(ReservationRules::canSnooze(daily, settings, {daily, next}, calendar));
    // Starts at 11:05, exactly where the snoozed hour ends, so the snooze fits.
    const Reservation after = reservation(4, {2025, 3, 14}, 665, 30);
    EXPECT_TRUE(ReservationRules::canSnooze(daily, settings, {daily, after}, calendar));
    Reservation snoozed = daily;
    snoozed.snoozed = true;
    // With no other reservations given, only the earlier snooze can stand in the way.
    EXPECT_FALSE(ReservationRules::canSnooze(snoozed, settings, {}, calendar));
    settings.allowSnooze = false;
    EXPECT_FALSE(ReservationRules::canSnooze(daily, settings, {}, calendar));
}

TEST(ReservationRules, UpcomingKeepsTheOrderOfEqualStarts) {
    const Calendar calendar = berlin();
    const auto a = reservation(1, {2025, 3, 12}, 600, 30);
    const auto b = reservation(2, {2025, 3, 11}, 600, 30);
    const auto c = reservation(3, {2025, 3, 12}, 600, 60);
    // b is on the day before and moves to the front. a and c start at the same moment, so they
    // must stay in the order given, which an unstable sort would not promise.
    auto ordered = ReservationRules::upcoming({a, b, c}, calendar);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].id, b.id);
    EXPECT_EQ(ordered[1].id, a.id);
    EXPECT_EQ(ordered[2].id, c.id);
}

TEST(ReservationText, LengthsInThreeForms) {
    struct Case {
        std::int64_t minutes;
        const char* spoken;
        const char* duration;
        const char* shortDuration;
    };
    // duration spells the unit out while there is just one, as in "1 hour" or "45 minutes", and
    // shortens both once hours and minutes mix. Zero takes the plural. shortDuration closes up its
    // units only from an hour on: "45 min", but "1h 30m".
    const std::vector<Case> cases{
        {0, "0 min", "0 minutes", "0 min"},
        {1, "1 min", "1 minute", "1 min"},
        {45, "45 min", "45 minutes", "45 min"},
        {59, "59 min", "59 minutes", "59 min"},
        {60, "1 h", "1 hour", "1h"},
        {61, "1 h 1 min", "1 h 1 min", "1h 1m"},
        {90, "1 h 30 min", "1 h 30 min", "1h 30m"},
        {120, "2 h", "2 hours", "2h"},
        {720, "12 h", "12 hours", "12h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(ReservationText::spoken(c.minutes), c.spoken);
        EXPECT_EQ(ReservationText::duration(c.minutes), c.duration);
        EXPECT_EQ(ReservationText::shortDuration(c.minutes), c.shortDuration);
    }
}

TEST(ReservationText, DaysNamedAgainstTheTodayItWasMadeWith) {
    const WallClock clock = WallClock::fixed("en_US", "Europe/Berlin");
    const Calendar& calendar = clock.calendar();
    // Made one second before midnight, so a slip in how the day is worked out would make it the
    // 11th.
    const ReservationText text(clock, local(calendar, 2025, 3, 10, 23, 59, 59));
    const CalendarDay today{2025, 3, 10};
    EXPECT_EQ(text.dayName(today), "Today");
    EXPECT_EQ(text.dayName(today.adding(1)), "Tomorrow");
    // Days other than today and tomorrow get their number and weekday, past ones too.
    EXPECT_EQ(text.dayName(today.adding(-1)), "9 Sun");
    EXPECT_EQ(text.dayName(today.adding(2)), "12 Wed");
    // The button adds the date to today and tomorrow and names the month for days after them. A
    // past day keeps the short form of dayName.
    EXPECT_EQ(text.dayButton(today), "Today, 10 Mon");
    EXPECT_EQ(text.dayButton(today.adding(1)), "Tomorrow, 11 Tue");
    EXPECT_EQ(text.dayButton(today.adding(2)), "Wed, Mar 12");
    EXPECT_EQ(text.dayButton(today.adding(-1)), "9 Sun");

    const Date nine = local(calendar, 2025, 3, 11, 9, 0);
    // The time is taken from the same clock, so the test does not fix how a time is written.
    EXPECT_EQ(text.when(nine), "Tomorrow " + clock.string(nine));
    // Made before midnight, the value still calls the 10th today after it.
    EXPECT_EQ(text.when(local(calendar, 2025, 3, 11, 0, 1)).rfind("Tomorrow ", 0), 0u);

    Reservation r = reservation(1, {2025, 3, 11}, 540, 45);
    // A reservation that does not repeat ends with its length; no text for the repeat follows.
    EXPECT_EQ(text.upcoming(r), "Tomorrow " + clock.string(nine) + " \u00B7 45 min");
    r.repeats = ReservationRepeat::weekdays();
    r.snoozed = true;
    // The snooze shows as a start 300 seconds later, at 9:05, while the length stays 45 minutes.
    // The repeat is added at the end.
    EXPECT_EQ(text.upcoming(r), "Tomorrow " + clock.string(nine + 300) + " \u00B7 45 min \u00B7 every weekday");
}

}  // namespace
