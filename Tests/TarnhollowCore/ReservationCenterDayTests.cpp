// A day of the reservation center on the manual clock: the wake timer's
// looks at each stage change, the heads-up cards and their answers, early
// and late starts, sleep with both after-sleep settings, a locked screen and
// missed days caught up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReservationCenterFixture.h"
#include "TarnhollowCore/Domain/ReservationRules.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;
using HeadsUpKind = ReservationCenter::HeadsUp::Kind;
using Outcome = OccurrenceRecord::Outcome;

namespace {

const CalendarDay today{2025, 3, 12};
// Wall-clock times are built in the Berlin calendar, so the expected minutes do not depend on the
// time zone of the machine running the tests.
Date todayAt(int hour, int minute = 0, int second = 0) { return local(berlin(), 2025, 3, 12, hour, minute, second); }

// Gives only the case of the card and drops what it carries, such as a failure's reason. Tests
// that care about those details compare the whole kind instead.
std::optional<HeadsUpKind::Case> cardKind(const ReservationCenter& center) {
    if (!center.headsUp()) return std::nullopt;
    return center.headsUp()->kind.value;
}

// A center with one reservation today at 10:00 for an hour.
struct DayFixture : CenterFixture {
    // The first look happens here, before the test body runs. A card already due at the start time
    // is therefore up at once, while settings and host moments changed in the body count only from
    // the next look on.
    explicit DayFixture(Date start, Reservation r = reservation(1, today, 600, 60)) : CenterFixture(start, stored(r)) {
        center.look(true);
    }
    // Static, so that a test can build the same preferences without this fixture and its immediate
    // look.
    static Preferences stored(const Reservation& r) {
        Preferences p;
        p.reservations = {r};
        return p;
    }
};

TEST(ReservationCenterDay, WakeTimerLooksAtEachStageChangeAndBeginsOnTime) {
    DayFixture f(todayAt(8, 58, 30));
    std::vector<double> looks;  // seconds after 08:58:30
    auto watch = f.center.observe([&](std::string_view field) {
        // The observer is told the name of a changed field; a change of now is what marks a look.
        if (field == "now") looks.push_back(f.center.now() - todayAt(8, 58, 30));
    });
    f.advanceTo(todayAt(9, 0, 0));
    // The first look comes a minute on, at 08:59:30. The second comes after only 30 s, because
    // 09:00 is one hour before the start and the badge has to appear then.
    EXPECT_EQ(looks, (std::vector<double>{60, 90}));  // at most a minute apart, one on the hour
    EXPECT_EQ(f.center.badge(), "Editor at " + f.center.wallClock().string(todayAt(10)));

    looks.clear();
    f.advanceTo(todayAt(9, 59, 0));
    ASSERT_FALSE(looks.empty());
    EXPECT_EQ(looks.back(), todayAt(9, 59) - todayAt(8, 58, 30));  // the heads-up exactly a minute before
    EXPECT_EQ(cardKind(f.center), HeadsUpKind::Case::countdown);
    EXPECT_TRUE(f.center.headsUp()->canSnooze);

    looks.clear();
    f.advanceTo(todayAt(9, 59, 15));
    // The list was cleared after the look at 09:59:00, so these are the looks from 09:59:01 to
    // 09:59:15, which leaves 45 s on the badge.
    EXPECT_EQ(looks.size(), 15u);  // a look a second while the countdown shows
    EXPECT_EQ(f.center.badge(), "Editor 0:45");

    f.advanceTo(todayAt(10, 0, 0));
    ASSERT_EQ(f.host->begun.size(), 1u);
    EXPECT_EQ(f.host->begun[0], std::make_pair(idOf(1), std::int64_t{60}));
    EXPECT_FALSE(f.center.headsUp().has_value());
    // Asking the host to begin is not yet a start. The center stays in this state until the host
    // answers with reservationStarted or reservationDidNotStart.
    EXPECT_TRUE(f.center.isStarting());
    EXPECT_EQ(f.host->notes.back(), "reservations: starting Editor for 60 min");
    looks.clear();
    f.advance(600);
    EXPECT_TRUE(looks.empty());  // beginning leaves no timer armed

    // The host's moment is set before the answer, so that the center finds a running session if it
    // asks while handling it.
    f.host->moment = ReservationMoment::session(false);
    f.center.reservationStarted();
    EXPECT_FALSE(f.center.isStarting());
    EXPECT_EQ(f.center.runningID(), idOf(1));
    // A reservation without a repeat leaves the list once it has started, and the log keeps it as
    // kept. The last save must already hold that record.
    EXPECT_TRUE(f.center.list().empty());
    EXPECT_EQ(f.center.log().records.back().outcome, Outcome::kept);
    ASSERT_FALSE(f.host->events.empty());
    EXPECT_EQ(f.host->events.back(), (TelemetryEvent{TelemetryEvent::ReservationFired{ReservationFiring::started}}));
    EXPECT_EQ(f.host->saves.back().log, f.center.log());
}

TEST(ReservationCenterDay, WithTheLeadOffItBeginsAtItsStartWithoutACountdown) {
    DayFixture f(todayAt(9, 58));
    // The constructor's look at 09:58 is still outside the one-minute lead, so no countdown is up
    // yet when the lead is turned off.
    f.center.setHeadsUpLead(HeadsUpLead::off);
    f.advanceTo(todayAt(9, 59, 59));
    EXPECT_FALSE(f.center.headsUp().has_value());
    EXPECT_TRUE(f.host->begun.empty());
    f.advance(1);
    EXPECT_EQ(f.host->begun.size(), 1u);
}

TEST(ReservationCenterDay, EarlyAndLateStartsAskForTheirMinutes) {
    {
        DayFixture f(todayAt(9, 59, 10));
        ASSERT_EQ(cardKind(f.center), HeadsUpKind::Case::countdown);
        f.center.startNow();
        ASSERT_EQ(f.host->begun.size(), 1u);
        EXPECT_EQ(f.host->begun[0].second, 60);  // early: the full length
    }
    // A late start loses the minutes already gone: 1200 s late leaves 40 of 60. Half a minute late
    // still gets the full 60.
    for (auto [late, minutes] : {std::pair{1200, 40}, std::pair{30, 60}}) {
        DayFixture f(todayAt(9, 50));
        // A busy host holds the start back without losing it. Once the host is free, evaluate()
        // begins the reservation with what is left of its time.
        f.host->moment = ReservationMoment::busy();
        f.advanceTo(todayAt(10) + late);
        EXPECT_TRUE(f.host->begun.empty());
        f.host->moment = ReservationMoment::free();
        f.center.evaluate();
        ASSERT_EQ(f.host->begun.size(), 1u);
        EXPECT_EQ(f.host->begun[0].second, minutes);
    }
}

TEST(ReservationCenterDay, SheetOpenCardWaitsForAnAnswerOrTheSheetClosing) {
    DayFixture f(todayAt(9, 50));
    f.host->moment = ReservationMoment::open();
    f.advanceTo(todayAt(10));
    EXPECT_EQ(cardKind(f.center), HeadsUpKind::Case::sheetOpen);
    EXPECT_TRUE(f.host->begun.empty());
    // Dismissing removes the card, not the reservation. The looks of the next two minutes must not
    // bring the card back, yet the start still happens when the sheet closes.
    f.center.dismissHeadsUp();
    EXPECT_FALSE(f.center.headsUp().has_value());
    f.advance(120);
    EXPECT_FALSE(f.center.headsUp().has_value());
    f.host->moment = ReservationMoment::free();  // the sheet closed
    f.center.evaluate();
    EXPECT_EQ(f.host->begun.size(), 1u);

    DayFixture again(todayAt(9, 50));
    again.host->moment = ReservationMoment::open();
    again.advanceTo(todayAt(10, 5));
    // The moment is still open here, so the user's own answer is enough to begin despite the
    // sheet. At 10:05 five of the 60 minutes are gone.
    again.center.startNow();  // the host closes the sheet as it begins
    ASSERT_EQ(again.host->begun.size(), 1u);
    EXPECT_EQ(again.host->begun[0].second, 55);
}

TEST(ReservationCenterDay, RunningSessionCardSwitchesOnlyWhenItMayEnd) {
    DayFixture f(todayAt(9, 58));
    // The flag says whether the running session may be ended. While it is false the card is shown,
    // but startNow() must ask the host for nothing.
    f.host->moment = ReservationMoment::session(false);  // on a break
    f.advanceTo(todayAt(9, 59, 30));
    EXPECT_EQ(f.center.headsUp()->kind, HeadsUpKind::sessionRunning(false));
    f.center.startNow();
    EXPECT_EQ(f.host->endRequests, 0);

    f.host->moment = ReservationMoment::session(true);
    f.advanceTo(todayAt(10, 1));
    EXPECT_EQ(f.center.headsUp()->kind, HeadsUpKind::sessionRunning(true));
    f.center.startNow();
    // Switching takes two steps: startNow() only asks for the running session to end, and the
    // reservation begins at a later evaluate() that finds the host free. By then it is 10:01,
    // which leaves 59 minutes.
    EXPECT_EQ(f.host->endRequests, 1);
    EXPECT_FALSE(f.center.headsUp().has_value());
    f.host->moment = ReservationMoment::free();  // the session ended; the flow looks again
    f.center.evaluate();
    ASSERT_EQ(f.host->begun.size(), 1u);
    EXPECT_EQ(f.host->begun[0].second, 59);
}

TEST(ReservationCenterDay, FailedStartShowsItsReasonUntilTriedAgain) {
    DayFixture f(todayAt(9, 59, 50));
    f.advanceTo(todayAt(10));
    ASSERT_TRUE(f.center.isStarting());
    f.center.reservationDidNotStart("The app would not open.");
    EXPECT_EQ(f.center.headsUp()->kind, HeadsUpKind::couldNotStart("The app would not open."));
    EXPECT_TRUE(f.center.headsUp()->warns());
    EXPECT_EQ(f.host->notes.back(), "reservations: didn't start: The app would not open.");
    f.center.dismissHeadsUp();
    // Five minutes of the hour pass here with the reservation still due, so a retry or a returning
    // card would show.
    f.advance(300);
    EXPECT_FALSE(f.center.headsUp().has_value());
    EXPECT_EQ(f.host->begun.size(), 1u);  // no retry by itself
    // The center is no longer starting, so this late answer must not put up a card.
    f.center.reservationDidNotStart("ignored: nothing is starting");
    EXPECT_FALSE(f.center.headsUp().has_value());

    // Tried again from the card.
    DayFixture g(todayAt(9, 59, 50));
    g.advanceTo(todayAt(10));
    g.center.reservationDidNotStart("Busy.");
    g.center.startNow();
    // The second entry is the retry: after a failure startNow() asks the host again.
    EXPECT_EQ(g.host->begun.size(), 2u);
}

TEST(ReservationCenterDay, MissingAppWarnsDaysAheadAndAgainInTheLastHour) {
    Reservation r = reservation(1, today.adding(2), 600, 60);
    r.additionalApps = {reservedApp("Notes")};
    // DayFixture would look in its constructor, before the app could be marked absent, so the
    // plain fixture is used and the first look is made by hand.
    CenterFixture f(todayAt(8), DayFixture::stored(r));
    f.apps->absent = {"com.example.Notes"};
    f.center.look(true);
    EXPECT_EQ(cardKind(f.center), HeadsUpKind::Case::missingApp);
    EXPECT_TRUE(f.center.missing().contains("com.example.Notes"));
    f.center.startNow();  // nothing to start from this card
    EXPECT_TRUE(f.host->begun.empty());
    f.center.dismissHeadsUp();
    EXPECT_FALSE(f.center.headsUp().has_value());
    // Counts the questions about installed apps, to show that the frequent looks reuse the last
    // answer.
    const int asked = f.apps->asked;
    f.advance(30);  // the wake timer's look within the minute asks nothing
    EXPECT_EQ(f.apps->asked, asked);

    // Half a minute into the last hour before the start. The card dismissed two days earlier comes
    // back here, and a second dismissal holds until the start.
    f.advanceTo(local(f.calendar, 2025, 3, 14, 9, 0, 30));
    EXPECT_EQ(cardKind(f.center), HeadsUpKind::Case::missingApp);
    f.center.dismissHeadsUp();
    f.advanceTo(local(f.calendar, 2025, 3, 14, 9, 59, 30));
    // Within the last minute there is no countdown either, because a reservation whose app is
    // missing will not begin.
    EXPECT_FALSE(f.center.headsUp().has_value());
    f.advanceTo(local(f.calendar, 2025, 3, 14, 10, 0, 0));
    EXPECT_TRUE(f.host->begun.empty());
    EXPECT_TRUE(f.center.list().empty());
    // At its start the reservation is skipped, not held: it leaves the list and is logged as
    // missed.
    EXPECT_EQ(f.center.log().records.back().outcome, Outcome::missed);
    EXPECT_EQ(f.host->notes.back(), "reservations: skipped Editor: the app can't be found");
}

TEST(ReservationCenterDay, SnoozeMovesTheCountdownAndIsOfferedOnce) {
    DayFixture f(todayAt(9, 59, 20));
    ASSERT_TRUE(f.center.headsUp()->canSnooze);
    f.center.snooze();
    EXPECT_TRUE(f.center.list()[0].snoozed);
    EXPECT_EQ(f.host->events.back(), (TelemetryEvent{TelemetryEvent::ReservationFired{ReservationFiring::snoozed}}));
    // The start has moved from 10:00 to 10:05, which puts the countdown's minute at 10:04.
    EXPECT_FALSE(f.center.headsUp().has_value());  // five minutes away now
    f.advanceTo(todayAt(10, 4, 0));
    ASSERT_EQ(cardKind(f.center), HeadsUpKind::Case::countdown);
    EXPECT_EQ(f.center.headsUp()->start, todayAt(10, 5));
    EXPECT_FALSE(f.center.headsUp()->canSnooze);
    f.center.snooze();
    // The second snooze changes nothing. The stored start stays at 600, minutes after midnight,
    // since a snooze is kept as a flag beside it; the log further down records the moved start,
    // 605.
    EXPECT_EQ(f.center.list()[0].start, 600);
    f.advanceTo(todayAt(10, 5));
    ASSERT_EQ(f.host->begun.size(), 1u);
    // The length counts from the moved start, so the five minutes are not taken off.
    EXPECT_EQ(f.host->begun[0].second, 60);
    f.center.reservationStarted();
    EXPECT_EQ(f.center.log().records.back().start, 605);
}

TEST(ReservationCenterDay, SleepThroughAStartWithEitherAfterSleepSetting) {
    for (AfterSleep choice : {AfterSleep::startWhenBack, AfterSleep::skip}) {
        SCOPED_TRACE(std::string(rawValue(choice)));
        DayFixture f(todayAt(9, 50));
        f.center.setAfterSleep(choice);
        f.center.willSleep();
        // The jump stands for the sleep: 09:50 plus 20 minutes is 10:10, ten minutes into the
        // reservation, so startWhenBack has 50 minutes left to use.
        f.jumpWallClock(20 * 60);  // asleep until 10:10
        f.center.didWake();
        if (choice == AfterSleep::startWhenBack) {
            ASSERT_EQ(f.host->begun.size(), 1u);
            EXPECT_EQ(f.host->begun[0].second, 50);
        } else {
            EXPECT_TRUE(f.host->begun.empty());
            EXPECT_TRUE(f.center.list().empty());
            EXPECT_EQ(f.center.log().records.back().outcome, Outcome::missed);
            EXPECT_EQ(f.host->notes.back(),
                      "reservations: missed Editor at Today " + f.center.wallClock().string(todayAt(10)));
        }
    }
}

TEST(ReservationCenterDay, OnlyWhatBeganWhileAsleepIsLetGo) {
    // A sleep of two hours across the whole hour: missed either way.
    DayFixture gone(todayAt(9, 30));
    gone.center.willSleep();
    // Waking at 11:30 is past the end at 11:00, so nothing is left to start. One note and one
    // record show that the loss is reported once.
    gone.jumpWallClock(2 * 3600);
    gone.center.didWake();
    EXPECT_TRUE(gone.center.list().empty());
    EXPECT_EQ(gone.host->notes.size(), 1u);
    EXPECT_EQ(gone.center.log().records.size(), 1u);

    // Woken at 09:59:50 with skip: the 10:00 start comes after the wake.
    DayFixture woke(todayAt(9, 40));
    woke.center.setAfterSleep(AfterSleep::skip);
    woke.center.willSleep();
    woke.jumpWallClock(19 * 60 + 50);
    woke.center.didWake();
    // Skip applies to starts that fell within the sleep. This one comes ten seconds after the wake
    // and begins as usual.
    woke.advanceTo(todayAt(10, 0, 30));
    ASSERT_EQ(woke.host->begun.size(), 1u);

}

TEST(ReservationCenterDay, AShortSleepAcrossAStartLetsGoOnlyWhatCouldNotStart) {
    // Ten seconds asleep across the 10:00 start. The look at the wake keeps
    // the sleep open; the first look 30 s after falling asleep closes it,
    // and with skip lets go what began in it and has not started.
    struct Case {
        AfterSleep choice;
        bool appFree;
        bool begun;
        bool letGo;
    };
    const Case cases[] = {
        {AfterSleep::skip, true, true, false},           {AfterSleep::startWhenBack, true, true, false},
        {AfterSleep::skip, false, false, true},          {AfterSleep::startWhenBack, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.choice)) + (c.appFree ? " free" : " busy"));
        DayFixture f(todayAt(9, 59, 55));
        f.center.setAfterSleep(c.choice);
        if (!c.appFree) f.host->moment = ReservationMoment::busy();
        f.center.willSleep();
        f.jumpWallClock(10);
        f.center.didWake();
        // The wake at 10:00:05 starts the reservation even with skip if the host is free, because
        // the sleep is not closed yet.
        EXPECT_EQ(f.host->begun.size(), c.begun ? 1u : 0u);
        // Without this answer the center would go on waiting for the host, and the reservation
        // would not be logged as kept.
        if (c.begun) f.center.reservationStarted();
        // Far enough on to pass 10:00:25, when the sleep is 30 s old and the next look closes it.
        f.advanceTo(todayAt(10, 2));
        const bool missed = !f.center.log().records.empty() && f.center.log().records.back().outcome == Outcome::missed;
        EXPECT_EQ(missed, c.letGo);
        // The list empties for a start and for a miss alike. Only a busy host with startWhenBack
        // leaves the reservation waiting in it.
        EXPECT_EQ(f.center.list().empty(), c.letGo || c.begun);
    }
}

TEST(ReservationCenterDay, LockedScreenHoldsTheStartUntilUnlocked) {
    DayFixture f(todayAt(9, 59, 50));
    f.center.setScreenLocked(true);
    f.advanceTo(todayAt(10, 2));
    EXPECT_TRUE(f.host->begun.empty());
    // The countdown was up before the lock at 09:59:50, so locking has to take the card away as
    // well as hold the start.
    EXPECT_FALSE(f.center.headsUp().has_value());
    f.center.setScreenLocked(false);
    // Unlocking looks by itself; no evaluate() is needed. At 10:02 two minutes are gone, which
    // leaves 58.
    ASSERT_EQ(f.host->begun.size(), 1u);
    EXPECT_EQ(f.host->begun[0].second, 58);
}

TEST(ReservationCenterDay, MissedDaysAreCaughtUpInOneLook) {
    // The daily one has missed four times by noon, on the 9th, 10th, 11th and 12th, as today's
    // ended at 09:30. With yesterday's single one that makes five records.
    Reservation daily = reservation(1, today.adding(-3), 540, 30, ReservationRepeat::daily());
    Reservation once = reservation(2, today.adding(-1), 600, 30);
    Preferences stored;
    stored.reservations = {daily, once};
    CenterFixture f(todayAt(12), stored);
    f.center.look(true);
    ASSERT_EQ(f.center.list().size(), 1u);
    EXPECT_EQ(f.center.list()[0].day, today.adding(1));
    // Missed days count as done too, so a repeat moves on by them.
    EXPECT_EQ(f.center.list()[0].sessionsDone, 4);
    EXPECT_EQ(f.center.log().records.size(), 5u);
    EXPECT_EQ(f.host->notes.size(), 5u);
    // Five misses are written in one save, which already holds the updated list.
    EXPECT_EQ(f.host->saves.size(), 1u);
    EXPECT_EQ(f.host->saves[0].reservations, f.center.list());

    f.jumpWallClock(-3600);  // the clock set back: the installed-apps check is stale again
    const int asked = f.apps->asked;
    f.center.look(false);
    EXPECT_GT(f.apps->asked, asked);
}

TEST(ReservationCenterDay, GlanceAndBadgeOfTheNextReservations) {
    Preferences stored;
    // Stored in reverse order of time: number 5 is today and number 1 four days on. The glance
    // must sort by start, show three and count the other two.
    for (int n = 1; n <= 5; ++n) stored.reservations.push_back(reservation(n, today.adding(5 - n), 600, 30));
    CenterFixture f(todayAt(8), stored);
    f.center.look(true);
    EXPECT_EQ(f.center.glanceMore(), 2);
    auto glance = f.center.glance();
    ASSERT_EQ(glance.size(), 3u);
    EXPECT_EQ(glance[0].id, idOf(5));
    EXPECT_EQ(f.center.badge(), std::nullopt);  // two hours ahead
    f.advanceTo(todayAt(9, 30));
    EXPECT_EQ(f.center.badge(), "Editor at " + f.center.wallClock().string(todayAt(10)));
}

TEST(ReservationCenterDay, NoReservationMeansNoCardAndNoTimer) {
    CenterFixture f(todayAt(8));
    int looks = 0;
    auto watch = f.center.observe([&](std::string_view field) { looks += field == "now"; });
    f.center.look(true);
    EXPECT_FALSE(f.center.headsUp().has_value());
    f.advance(3 * 3600);
    // The observer was in place before the look above, so the zero covers that call as well as the
    // three hours after it.
    EXPECT_EQ(looks, 0);  // no timer ever looked again
}

}  // namespace
