// The watcher's command line, its heartbeat wire format and its judgement.

#include <cstdlib>

#include <gtest/gtest.h>

#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine {
namespace {

using Recovery::HeartbeatBuffer;
using Recovery::HeartbeatLine;
using Recovery::WatchClock;
using Recovery::WatchRequest;
using VerdictKind = WatchClock::Verdict::Kind;

// The first argument is the program's own name. An empty result means the line is not a valid
// watcher command, and one bad argument is enough to refuse the whole line.
TEST(WatchRequest, ParsesTheWatcherCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<WatchRequest> request;
    };
    // The owner must be a positive 32-bit number read to its last character: 2147483648 is one
    // above the largest, and a leading space is refused while a plus sign is not. A repeated
    // heartbeat flag changes nothing, and of two relaunch paths the last one counts.
    for (const auto& c : std::vector<Case>{
             {{"tarnhollow"}, std::nullopt},
             {{"tarnhollow", "--recover-after"}, std::nullopt},
             {{"tarnhollow", "--recover-after", "42"}, WatchRequest{.owner = 42}},
             {{"tarnhollow", "--recover-after", "+42"}, WatchRequest{.owner = 42}},
             {{"tarnhollow", "--recover-after", "0"}, std::nullopt},
             {{"tarnhollow", "--recover-after", "-42"}, std::nullopt},
             {{"tarnhollow", "--recover-after", "4x2"}, std::nullopt},
             {{"tarnhollow", "--recover-after", " 42"}, std::nullopt},
             {{"tarnhollow", "--recover-after", "2147483648"}, std::nullopt},
             {{"tarnhollow", "--recover", "42"}, std::nullopt},
             {{"tarnhollow", "--recover-after", "42", "--verbose"}, std::nullopt},
             {{"tarnhollow", "--recover-after", "42", "--heartbeat", "--heartbeat"},
              WatchRequest{.owner = 42, .heartbeat = true}},
             {{"tarnhollow", "--recover-after", "42", "--relaunch"}, std::nullopt},
             {{"tarnhollow", "--recover-after", "42", "--relaunch", "/a", "--heartbeat", "--relaunch", "/b c"},
              WatchRequest{.owner = 42, .heartbeat = true, .relaunch = "/b c"}},
         }) {
        EXPECT_EQ(WatchRequest::parse(c.arguments), c.request) << ::testing::PrintToString(c.arguments);
    }
}

TEST(WatchRequest, ArgumentsParseBackToTheSameRequest) {
    for (const auto& request : {WatchRequest{.owner = 7}, WatchRequest{.owner = 7, .heartbeat = true},
                                WatchRequest{.owner = 7, .heartbeat = true, .relaunch = "/Apps/Tarnhollow.app"}}) {
        auto arguments = request.arguments();
        // arguments() leaves out the program name, but parse() expects it in first place.
        arguments.insert(arguments.begin(), "/bin/tarnhollow");
        EXPECT_EQ(WatchRequest::parse(arguments), request);
    }
    // Options that are not set leave no trace, so no relaunch argument appears here.
    EXPECT_EQ(WatchRequest({.owner = 7, .heartbeat = true}).arguments(),
              (std::vector<std::string>{"--recover-after", "7", "--heartbeat"}));
}

TEST(HeartbeatLine, ReadsBeatsAndEnds) {
    using enum HeartbeatLine::Kind;
    struct Case {
        const char* line;
        HeartbeatLine parsed;
    };
    // The keyword must be a whole word in lower case, with blanks around it ignored. A number that
    // can't be read turns into 0 but the line stays a beat, so the sign of life is not lost with
    // the deadline. 18446744073709551615 is the largest 64-bit value, and one more already reads
    // as 0.
    for (const auto& c : std::vector<Case>{
             {"beat 123", {beat, 123}},
             {"   beat    123   extra ", {beat, 123}},
             {"beat", {beat, 0}},
             {"beat abc", {beat, 0}},
             {"beat -5", {beat, 0}},
             {"beat 12x", {beat, 0}},
             {"beat 18446744073709551615", {beat, 18446744073709551615ull}},
             {"beat 18446744073709551616", {beat, 0}},
             {"Beat 5", {other, 0}},
             {"BEAT 5", {other, 0}},
             {"beat5", {other, 0}},
             {"end", {end, 0}},
             {"  end  ", {end, 0}},
             {"ending", {other, 0}},
             {"", {other, 0}},
             {"\xEF\xBF\xBD beat 5", {other, 0}},
         }) {
        EXPECT_EQ(HeartbeatLine::parse(c.line), c.parsed) << c.line;
    }
}

// feed() returns the lines completed so far without their newline and holds the rest until a later
// read completes it.
TEST(HeartbeatBuffer, CutsLinesAcrossReads) {
    HeartbeatBuffer buffer;
    EXPECT_TRUE(buffer.feed("bea").empty());
    EXPECT_EQ(buffer.feed("t 1\nbeat 2\nen"), (std::vector<std::string>{"beat 1", "beat 2"}));
    // The second newline closes a line with nothing in it, which is returned as an empty string
    // rather than skipped.
    EXPECT_EQ(buffer.feed("d\n\n"), (std::vector<std::string>{"end", ""}));
    EXPECT_EQ(buffer.pending(), "");
}

TEST(HeartbeatBuffer, RepairsInvalidUtf8) {
    HeartbeatBuffer buffer;
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string fffd = "\xEF\xBF\xBD";
    // A stray continuation byte, a truncated sequence, an overlong form, a surrogate.
    EXPECT_EQ(buffer.feed("a\x80z\n"), std::vector<std::string>{"a" + fffd + "z"});
    // The two bytes are a valid start of a character, so they are replaced together by one mark,
    // and the z that broke the sequence off is kept.
    EXPECT_EQ(buffer.feed("\xE2\x82z\n"), std::vector<std::string>{fffd + "z"});
    // C0 can't begin any valid sequence and AF can't stand alone, so each byte gets its own mark.
    EXPECT_EQ(buffer.feed("\xC0\xAF\n"), std::vector<std::string>{fffd + fffd});
    // ED may not be followed by A0, so no valid start longer than one byte exists and the three
    // bytes give three marks.
    EXPECT_EQ(buffer.feed("\xED\xA0\x80\n"), std::vector<std::string>{fffd + fffd + fffd});
    // A character split across two reads stays whole.
    EXPECT_TRUE(buffer.feed("beat \xE2\x82").empty());
    // An unfinished character at the end of a read must wait for its remaining bytes. Repairing it
    // at once would have produced a mark and then a stray AC.
    EXPECT_EQ(buffer.feed("\xAC\n"), std::vector<std::string>{"beat \xE2\x82\xAC"});
    // A beat survives garbage on the line before it.
    EXPECT_EQ(buffer.feed("\xFF\xFE\nbeat 9\n"), (std::vector<std::string>{fffd + fffd, "beat 9"}));
}

TEST(HeartbeatBuffer, ThrowsAwayOverlongLinesAndReadsOn) {
    HeartbeatBuffer buffer;
    EXPECT_TRUE(buffer.feed(std::string(4096, 'x')).empty());
    EXPECT_EQ(buffer.pending().size(), 4096u);  // at the limit, still kept
    // One character over the limit drops everything held and makes the buffer skip input up to the
    // next newline.
    EXPECT_TRUE(buffer.feed("x").empty());
    EXPECT_EQ(buffer.pending(), "");
    // The rest of the overlong line never becomes a line of its own.
    EXPECT_TRUE(buffer.feed(" beat 77").empty());
    // This newline only ends the skipping. It yields no line, not even an empty one, and the beat
    // after it is read normally.
    EXPECT_EQ(buffer.feed("\nbeat 5\n"), std::vector<std::string>{"beat 5"});

    // Characters, not bytes, count: 4096 three-byte characters fit.
    std::string wide;
    // That makes 12288 bytes, three times the limit if bytes were counted.
    for (int i = 0; i < 4096; ++i) wide += "\xE2\x82\xAC";
    EXPECT_EQ(buffer.feed(wide + "\n").size(), 1u);
}

// Judgement with a 12 s stall and a 120 s grace, on explicit clocks.
constexpr std::uint64_t s = 1'000'000'000;

// Drives a WatchClock by hand. Time moves only in tick(), so each verdict follows from a countable
// number of seconds.
struct Judge {
    // The clock starts as if a beat had just arrived at uptime 100 s, so silence counts from the
    // first tick.
    WatchClock clock{.lastBeat = 100 * s, .beating = true};
    // Uptime and the monotonic clock start far apart, so a mix-up of the two would show. Silence
    // and grace are measured on uptime, deadlines on the monotonic clock.
    std::uint64_t uptime = 100 * s;
    std::uint64_t mono = 5000 * s;

    // A negative monoSeconds means both clocks advance alike. Giving it separately imitates sleep,
    // where the monotonic clock gets ahead of uptime.
    WatchClock::Verdict tick(double seconds = 1, double monoSeconds = -1) {
        uptime += static_cast<std::uint64_t>(seconds * 1e9);
        mono += static_cast<std::uint64_t>((monoSeconds < 0 ? seconds : monoSeconds) * 1e9);
        return clock.check({uptime}, {mono}, 12, 120);
    }
    // Goes through the text line a real owner would send. The deadline is monotonic time, while
    // the moment of arrival is uptime.
    void beat(std::uint64_t deadline = 0) { clock.receive("beat " + std::to_string(deadline), {uptime}); }
    // Ticks once a second for `seconds`; the first verdict that is not fine.
    WatchClock::Verdict run(int seconds, bool beating = false, std::uint64_t deadline = 0) {
        for (int i = 0; i < seconds; ++i) {
            // Beating before the tick leaves one second of silence at each check, well below the
            // stall time.
            if (beating) beat(deadline);
            auto verdict = tick();
            if (verdict.kind != VerdictKind::fine) return verdict;
        }
        return {};
    }
};

TEST(WatchClock, StallsAfterTheStallTimeWithoutBeats) {
    Judge judge;
    EXPECT_EQ(judge.run(12).kind, VerdictKind::fine);  // exactly 12 s is not yet a stall
    // The thirteenth second is the first above 12, and the verdict carries the measured silence.
    EXPECT_EQ(judge.tick(), (WatchClock::Verdict{VerdictKind::stalled, 13}));

    Judge beating;
    EXPECT_EQ(beating.run(60, true).kind, VerdictKind::fine);
}

TEST(WatchClock, AHeldUpWatcherDoesNotBlameItsOwner) {
    Judge judge;
    judge.run(10);
    // The watcher was stopped for 30 s: no verdict, and the stall measure restarts.
    EXPECT_EQ(judge.tick(30).kind, VerdictKind::fine);
    // Without the restart the silence would be 41 s at the first of these ticks. Counted anew, 12
    // s still pass and the thirteenth stalls.
    EXPECT_EQ(judge.run(12).kind, VerdictKind::fine);
    EXPECT_EQ(judge.tick().kind, VerdictKind::stalled);
}

TEST(WatchClock, EndStandsDownUntilTheNextBeat) {
    Judge judge;
    judge.beat(judge.mono - s);  // deadline already passed
    judge.clock.receive("end", {judge.uptime});
    EXPECT_EQ(judge.clock.deadline, 0u);
    // Longer than both the 12 s stall and the 120 s grace, so neither judgement is running after
    // an end.
    EXPECT_EQ(judge.run(300).kind, VerdictKind::fine);

    judge.beat();
    EXPECT_EQ(judge.run(13).kind, VerdictKind::stalled);
}

TEST(WatchClock, OverdueAfterTheGraceDespiteBeats) {
    Judge judge;
    std::uint64_t deadline = judge.mono + 10 * s;
    // Ten ticks bring the clock exactly to the deadline, which does not yet count as passed.
    EXPECT_EQ(judge.run(10, true, deadline).kind, VerdictKind::fine);
    // Deadline passes at the next tick; 120 s of grace from that tick.
    auto verdict = judge.run(200, true, deadline);
    EXPECT_EQ(verdict, (WatchClock::Verdict{VerdictKind::overdue, 121}));
    // 11 ticks until the deadline is seen as passed, then 121 until the grace is exceeded, make
    // 132 s.
    EXPECT_EQ(judge.uptime - 100 * s, 132 * s);
}

TEST(WatchClock, ALaterDeadlineEndsTheOverdueState) {
    Judge judge;
    std::uint64_t passed = judge.mono - s;
    EXPECT_EQ(judge.run(100, true, passed).kind, VerdictKind::fine);
    ASSERT_TRUE(judge.clock.overdueSince);
    EXPECT_EQ(judge.run(5, true, judge.mono + 1000 * s).kind, VerdictKind::fine);
    EXPECT_FALSE(judge.clock.overdueSince);
    // Passed again: the grace starts from zero.
    EXPECT_EQ(judge.run(100, true, judge.mono - s).kind, VerdictKind::fine);
    // This deadline is later than the last one but has passed as well, so the grace keeps running.
    // 100 s and 30 s add up to more than 120, whereas a restart would leave this run fine.
    EXPECT_EQ(judge.run(30, true, judge.mono - s).kind, VerdictKind::overdue);
}

TEST(WatchClock, ADeadlinePassedInSleepGetsTheGraceOfAwakeTime) {
    Judge judge;
    std::uint64_t deadline = judge.mono + 60 * s;
    judge.beat(deadline);
    // Asleep for an hour: the monotonic clock runs, uptime does not.
    EXPECT_EQ(judge.tick(0.5, 3600).kind, VerdictKind::fine);
    // The grace began at the tick after the sleep, and these 120 ticks reach its limit without
    // exceeding it. Measured on the monotonic clock, the hour asleep would have used it up.
    EXPECT_EQ(judge.run(120, true, deadline).kind, VerdictKind::fine);
    EXPECT_EQ(judge.run(2, true, deadline).kind, VerdictKind::overdue);
}

TEST(WatchClock, SettingsMustReadCompletelyAsSeconds) {
    struct Case {
        const char* value;
        double stall;
    };
    // 12 in the second column means the value was refused and the default applies. Zero is
    // accepted, but blanks, trailing text, negative, non-finite and enormous values are not.
    for (const auto& c : std::vector<Case>{{"5", 5},
                                           {"0.5", 0.5},
                                           {"1e1", 10},
                                           {"0", 0},
                                           {"", 12},
                                           {" 5", 12},
                                           {"5s", 12},
                                           {"five", 12},
                                           {"-1", 12},
                                           {"inf", 12},
                                           {"nan", 12},
                                           {"1e300", 12}}) {
        ::setenv("TARNHOLLOW_WATCH_STALL", c.value, 1);
        ::setenv("TARNHOLLOW_WATCH_GRACE", c.value, 1);
        // The variables change on each turn of the loop, so the settings have to be read anew at
        // each call and not remembered.
        EXPECT_EQ(Recovery::stall(), c.stall) << c.value;
        // Both variables hold the same text. No case sets a real 12, so a 12 here marks the
        // default, whose counterpart for the grace is 120.
        EXPECT_EQ(Recovery::deadlineGrace(), c.stall == 12 ? 120 : c.stall) << c.value;
    }
    ::unsetenv("TARNHOLLOW_WATCH_STALL");
    ::unsetenv("TARNHOLLOW_WATCH_GRACE");
    EXPECT_EQ(Recovery::stall(), 12);
    EXPECT_EQ(Recovery::deadlineGrace(), 120);
}

}  // namespace
}  // namespace tarnhollow::engine
