/*
 * Checks the time values against fixed dates instead of the real clock. The session clock is asked
 * about a date passed in with the call, so pauses, resumes and the end of a session are replayed
 * by adding seconds to one shared moment. Second counts are turned into clock texts, wall clocks
 * format that same moment under chosen locales and zones, and status icons are compared by text
 * and by equality. The system wall clock is tested only for what holds on any machine, since its
 * locale and zone follow the settings there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TarnhollowCore/Domain/Time.h"

using namespace tarnhollow::core;

namespace {

const Date moment = Date::fromUnix(1709647620);  // 2024-03-05 14:07:00 UTC

TEST(SessionClock, RunsPausesAndResumes) {
    SessionClock clock(1500, moment);
    EXPECT_FALSE(clock.isPaused());
    EXPECT_EQ(clock.elapsed(moment + 600), 600);
    EXPECT_EQ(clock.remaining(moment + 600), 900);
    EXPECT_DOUBLE_EQ(clock.fraction(moment + 600), 0.4);

    clock.pause(moment + 600);
    EXPECT_TRUE(clock.isPaused());
    EXPECT_EQ(clock.remaining(moment + 900), 900);
    // Asked at 900 with 900 seconds left, the end is 900 + 900 = 1800.
    EXPECT_EQ(clock.endsAt(moment + 900), moment + 1800);  // while paused the end moves with the date

    clock.resume(moment + 900);
    // 600 seconds banked by the pause plus 100 run since the resume make 700, so 1500 - 700 = 800
    // remain.
    EXPECT_EQ(clock.remaining(moment + 1000), 800);
    EXPECT_EQ(clock.endsAt(moment + 1000), moment + 1800);
    EXPECT_EQ(clock.remaining(moment + 5000), 0);
    EXPECT_TRUE(clock.isFinished(moment + 5000));
    EXPECT_EQ(clock.fraction(moment + 5000), 1);
    EXPECT_FALSE(clock.isFinished(moment + 1799));
    // The end itself counts as finished: 600 banked + (1800 - 900) = 1500, the whole total.
    EXPECT_TRUE(clock.isFinished(moment + 1800));
}

TEST(SessionClock, BanksOnceAndNeverMoreThanTotal) {
    SessionClock clock(100, moment);
    clock.pause(moment + 30);
    clock.pause(moment + 60);  // already paused: nothing more is banked
    clock.resume(moment + 70);
    clock.resume(moment + 90);  // already running: the start does not move
    // 30 banked plus 80 - 70 = 10 running. Banking at the second pause or restarting at the second
    // resume would change this sum.
    EXPECT_EQ(clock.elapsed(moment + 80), 40);
    // 30 + (1000 - 70) = 960 would be banked, but the total of 100 caps it.
    clock.pause(moment + 1000);
    EXPECT_EQ(clock.elapsed(moment + 2000), 100);
    EXPECT_EQ(clock.remaining(moment + 2000), 0);

    SessionClock twice(100, moment);
    twice.pause(moment + 10);
    auto once = twice;
    twice.pause(moment + 50);
    EXPECT_EQ(twice, once);
}

TEST(SessionClock, EdgeInputs) {
    SessionClock clock(1500, moment);
    EXPECT_EQ(clock.elapsed(moment - 50), 0);  // before its start

    // A negative or NaN length becomes a total of 0, and such a clock reads as complete instead of
    // dividing by zero.
    for (double bad : {-10.0, std::nan("")}) {
        SessionClock empty(bad, moment);
        EXPECT_EQ(empty.total(), 0);
        EXPECT_EQ(empty.fraction(moment), 1);
        EXPECT_TRUE(empty.isFinished(moment));
        EXPECT_EQ(empty.fraction(30.0), 1);
    }
    // Given a plain number, fraction takes the seconds remaining: 1 - 3000 / 1500 = -1.
    EXPECT_DOUBLE_EQ(clock.fraction(3000.0), -1);  // not limited
    EXPECT_DOUBLE_EQ(clock.fraction(-1500.0), 2);
}

TEST(TimeText, ClockTexts) {
    struct Case {
        double seconds;
        const char* text;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Part seconds round up, so 59.01 becomes 60 and carries into "1:00". Minutes never roll over
    // into hours.
    for (const auto& c : std::vector<Case>{
             {0, "0:00"},
             {0.2, "0:01"},
             {59.01, "1:00"},
             {61, "1:01"},
             {3600, "60:00"},
             {5400, "90:00"},
             {-5, "0:00"},
             {-0.5, "0:00"},
             // Not finite or beyond any integer: clamped, never converted as they stand.
             {std::nan(""), "0:00"},
             {-inf, "0:00"},
             {inf, "150000000000000:00"},
             {1e300, "150000000000000:00"},
         }) {
        EXPECT_EQ(TimeText::clock(c.seconds), c.text) << c.seconds;
    }
    EXPECT_EQ(TimeText::breakClock(300), "Break 5:00");
    EXPECT_EQ(TimeText::breakClock(299.5), "Break 5:00");
}

TEST(WallClock, FixedClocksFormatInTheirOwnLocaleAndZone) {
    auto newYork = WallClock::fixed("en_US", "America/New_York");
    // 14:07 UTC is 9:07 in New York, and the space before AM is a narrow no-break one, so an
    // ordinary space would not match.
    EXPECT_EQ(newYork.string(moment), "9:07\u202FAM");
    EXPECT_EQ(newYork.day(moment), "Mar 5");
    EXPECT_EQ(newYork.fullDay(moment), "Mar 5, 2024");

    auto tokyo = WallClock::fixed("de_DE", "Asia/Tokyo");
    EXPECT_EQ(tokyo.string(moment), "23:07");
    EXPECT_EQ(tokyo.day(moment + 3600), "6. M\u00e4rz");  // midnight has passed in Tokyo
    EXPECT_EQ(tokyo.fullDay(moment + 3600), "6. M\u00e4rz 2024");
    EXPECT_EQ(tokyo.calendar().components(moment + 3600).day, 6);

    // Copies share the full-day formatter and keep working.
    auto copy = tokyo;
    EXPECT_EQ(copy.fullDay(moment), "5. M\u00e4rz 2024");
}

TEST(WallClock, CustomFormatsAndTheSystemClock) {
    auto calendar = tarnhollow::platform::foundation::Calendar::gregorian("en_GB", "UTC");
    // The day function comes before the time function. The full day has none of its own and
    // follows the calendar's locale.
    WallClock custom(
        calendar, [](Date) { return std::string("day"); }, [](Date) { return std::string("time"); });
    EXPECT_EQ(custom.string(moment), "time");
    EXPECT_EQ(custom.day(moment), "day");
    EXPECT_EQ(custom.fullDay(moment), "5 Mar 2024");

    WallClock defaultDay(calendar, [](Date) { return std::string("time"); });
    EXPECT_EQ(defaultDay.day(moment), "5 Mar");

    const auto& system = WallClock::system();
    EXPECT_TRUE(system.calendar().followsCurrentLocale());
    EXPECT_TRUE(system.calendar().followsCurrentTimeZone());
    EXPECT_FALSE(system.string(moment).empty());
    EXPECT_EQ(&system, &WallClock::system());
}

TEST(StatusIcon, TextByCase) {
    EXPECT_EQ(StatusIcon::idle(true).text(), "");
    EXPECT_EQ(StatusIcon::idle(false).text(), "");
    EXPECT_EQ(StatusIcon::onBreak("Break 4:59").text(), "Break 4:59");
    EXPECT_EQ(StatusIcon::session(0.5, "12:00", false).text(), "12:00");
    EXPECT_EQ(StatusIcon::reserved("in 5 min", true).text(), "in 5 min");
    // The flag does not show in the text but still takes part in equality.
    EXPECT_NE(StatusIcon::attention("1:00", true), StatusIcon::attention("1:00", false));
    EXPECT_NE(StatusIcon::session(0.5, "1:00", true), StatusIcon::attention("1:00", true));
}

}  // namespace
