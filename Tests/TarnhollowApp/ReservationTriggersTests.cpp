// The reservation triggers: the desktop's sleep, wake and lock, the system's
// clock, zone and day changes, the reserve hot key, and the Linux watches
// behind the changes (the zone files, the next midnight).

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/ReservationTriggers.h"

namespace tarnhollow::app {
namespace {

namespace dispatch = platform::dispatch;
namespace foundation = platform::foundation;
using Change = SystemChanges::Change;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Puts the signals into one list as words, so a test can compare their order as well as their
// number. The lock flag becomes two words, which lets an expected list tell a lock from an unlock.
class RecordingSignals final : public ReservationSignals {
public:
    void willSleep() override { calls.push_back("willSleep"); }
    void didWake() override { calls.push_back("didWake"); }
    void evaluate() override { calls.push_back("evaluate"); }
    void setScreenLocked(bool locked) override { calls.push_back(locked ? "locked" : "unlocked"); }
    void reserveAnApp() override { calls.push_back("reserve"); }
    std::vector<std::string> calls;
};

// The handler arrives through start and is dropped by stop, so fire reaches the triggers just
// between the two. The call is direct, on the test's own stack.
class FakeChanges final : public SystemChanges {
public:
    void start(Handler handler) override { handler_ = std::move(handler); }
    void stop() override {
        handler_ = nullptr;
        ++stops;
    }
    void fire(Change change) {
        // Calling an empty std::function throws std::bad_function_call, so a change fired before
        // start or after stop is dropped here.
        if (handler_) handler_(change);
    }
    int stops = 0;

private:
    Handler handler_;
};

void drain() {
    // Work run in one round may queue more for the next. The fixed count keeps the helper from
    // looping forever on work that queues itself again.
    for (int round = 0; round < 8; ++round) dispatch::RunLoop::main().drain();
}

// The fixture hands the triggers no chord, so this has to equal the one they register by
// themselves; otherwise the press in the hot key test would not reach them.
constexpr platform::desktop::HotKeyChord optionCommandR{15, 0x0800 | 0x0100};

class ReservationTriggersTest : public ::testing::Test {
protected:
    ReservationTriggersTest() {
        triggers = std::make_unique<ReservationTriggers>(
            signals, ReservationTriggers::Sources{desk, desk, changes,
                                                  [this](const std::string& line) { lines.push_back(line); }});
    }

    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    std::shared_ptr<RecordingSignals> signals = std::make_shared<RecordingSignals>();
    std::shared_ptr<FakeChanges> changes = std::make_shared<FakeChanges>();
    std::vector<std::string> lines;
    // Declared last and so destroyed first: the log callback writes to lines through the fixture,
    // and lines must still exist while the triggers go.
    std::unique_ptr<ReservationTriggers> triggers;
};

TEST_F(ReservationTriggersTest, EachEventReachesTheCentreOnce) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> calls;
        std::vector<std::string> lines;
    };
    // The rows run on one desktop, so their order carries state: wake follows sleep, and unlock
    // follows lock. The three system changes share the call evaluate and differ in the logged
    // line, while lock and unlock log nothing.
    const std::vector<Case> cases{
        {"sleep", [&] { desk->sleepSystem(); }, {"willSleep"}, {"reservations: willSleep"}},
        // The system and its screens each wake: the centre looks twice.
        {"wake",
         [&] { desk->wakeSystem(); },
         {"didWake", "didWake"},
         {"reservations: didWake", "reservations: screensDidWake"}},
        {"lock", [&] { desk->setScreenLocked(true); }, {"locked"}, {}},
        {"unlock", [&] { desk->setScreenLocked(false); }, {"unlocked"}, {}},
        {"clock set", [&] { changes->fire(Change::clock); }, {"evaluate"}, {"reservations: clockChanged"}},
        {"zone", [&] { changes->fire(Change::timeZone); }, {"evaluate"}, {"reservations: timeZoneChanged"}},
        {"midnight", [&] { changes->fire(Change::day); }, {"evaluate"}, {"reservations: dayChanged"}},
        // What the centre does not care about reaches it not at all.
        {"space", [&] { desk->switchSpace(); }, {}, {}},
    };
    for (const auto& c : cases) {
        signals->calls.clear();
        lines.clear();
        c.act();
        drain();
        EXPECT_EQ(signals->calls, c.calls) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(ReservationTriggersTest, HotKeyReservesUntilTearDownStopsEverything) {
    ASSERT_TRUE(triggers->hotKey()->isRegistered());
    EXPECT_TRUE(desk->press(optionCommandR));
    drain();
    EXPECT_THAT(signals->calls, ElementsAre("reserve"));

    triggers->tearDown();
    triggers->tearDown();
    EXPECT_EQ(changes->stops, 1);
    // Drops the earlier reserve, so that the empty list at the end speaks for the time after the
    // tear-down alone.
    signals->calls.clear();
    desk->sleepSystem();
    desk->setScreenLocked(true);
    changes->fire(Change::clock);
    EXPECT_EQ(desk->press(optionCommandR), std::nullopt) << "the chord is free again";
    drain();
    EXPECT_THAT(signals->calls, IsEmpty());
}

// ---- The Linux watches ------------------------------------------------------------------

TEST(LinuxSystemChanges, ZoneFilesReplacedOrRewrittenAreZoneChanges) {
    dispatch::ManualClock clock;
    tarnhollow::testing::TempDir temp;
    const auto localtime = temp / "localtime";
    std::ofstream(localtime) << "zone one";

    // The date is fixed at a midnight in UTC, a full day from the next one, and the clock is not
    // advanced, so no day change can mix with the zone changes. The second path does not exist
    // yet; its creation further down must be noticed too.
    LinuxSystemChanges watch({{localtime, temp / "timezone"},
                              [] { return foundation::Date::fromUnix(0); },
                              foundation::Calendar::gregorian("en_US", "UTC")});
    std::vector<Change> seen;
    watch.start([&](Change change) { seen.push_back(change); });
    ASSERT_TRUE(watch.watchesZone());
    EXPECT_TRUE(watch.watchesClock());

    // Another file of the folder is not the zone.
    std::ofstream(temp / "hosts") << "x";
    drain();
    EXPECT_THAT(seen, IsEmpty());

    // Replaced as zone tools do: a new file renamed over the old.
    std::ofstream(temp / "localtime.new") << "zone two";
    // A rename puts a different file under the name, so a watch tied to the old file alone would
    // lose track. Writing localtime.new beforehand must not count: one change is expected for both
    // steps.
    std::filesystem::rename(temp / "localtime.new", localtime);
    drain();
    EXPECT_THAT(seen, ElementsAre(Change::timeZone));

    std::ofstream(temp / "timezone") << "Europe/Berlin\n";
    drain();
    EXPECT_THAT(seen, ElementsAre(Change::timeZone, Change::timeZone));

    watch.stop();
    std::ofstream(localtime) << "zone three";
    drain();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(LinuxSystemChanges, MidnightIsADayChangeAndTheNextOneFollows) {
    dispatch::ManualClock clock;
    // Subtracted from later readings, so the date begins at base whatever value the manual clock
    // starts from.
    const double start = clock.nowSeconds();
    // 2026-12-16 23:59:00 UTC, moving with the manual clock.
    const auto base = foundation::Date::fromUnix(1797465540);
    LinuxSystemChanges watch({{},
                              [&] { return base.addingTimeInterval(clock.nowSeconds() - start); },
                              foundation::Calendar::gregorian("en_US", "UTC")});
    std::vector<Change> seen;
    watch.start([&](Change change) { seen.push_back(change); });
    // From 23:59:00, 59 seconds lead to 23:59:59 and 2 more to 00:00:01, past the first midnight.
    // Another 86397 lead to 23:59:58 of that day, still one change, and the last 3 cross the
    // second midnight, which is reported only if the watch waits anew after the first.
    clock.advance(59);
    EXPECT_THAT(seen, IsEmpty());
    clock.advance(2);
    EXPECT_THAT(seen, ElementsAre(Change::day));
    clock.advance(86397);
    EXPECT_EQ(seen.size(), 1u);
    clock.advance(3);
    EXPECT_THAT(seen, ElementsAre(Change::day, Change::day));
    watch.stop();
}

TEST(LinuxSystemChanges, SecondsToTheNextLocalMidnight) {
    const auto utc = foundation::Calendar::gregorian("en_US", "UTC");
    const auto berlin = foundation::Calendar::gregorian("de_DE", "Europe/Berlin");
    struct Case {
        const char* what;
        double unix;
        const foundation::Calendar& calendar;
        double seconds;
    };
    // Exactly at midnight the answer is a whole day, not 0. In Berlin 00:30 leaves 23.5 hours on
    // the wall clock: 22.5 real ones when an hour is skipped, 24.5 when one is repeated. Taking
    // each day as 86400 seconds would fail both rows.
    for (const auto& c : std::vector<Case>{
             {"a minute before", 1797465540, utc, 60},
             {"at midnight: the next one", 1797465600, utc, 86400},
             {"end of a month", 1798761540, utc, 60},
             // 2026-03-29 00:30 in Berlin: the day the clocks go forward has 23 hours.
             {"a short day", 1774740600, berlin, 22.5 * 3600},
             // 2026-10-25 00:30 in Berlin: the day they go back has 25 hours.
             {"a long day", 1792881000, berlin, 24.5 * 3600},
         }) {
        EXPECT_DOUBLE_EQ(LinuxSystemChanges::secondsToMidnight(foundation::Date::fromUnix(c.unix), c.calendar),
                         c.seconds)
            << c.what;
    }
}

}  // namespace
}  // namespace tarnhollow::app
