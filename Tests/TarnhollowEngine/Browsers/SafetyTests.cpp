/*
 * Drives the browser safety bookkeeping with made-up times: failure counts, rests and trips, reset
 * loops, site redirects and windows that won't stay minimized. Times are passed in as arguments,
 * so nothing here waits. Each test or table run starts with fresh objects, and its steps build on
 * the state left by the steps before, so their order matters.
 */
#include <gtest/gtest.h>

#include "TarnhollowEngine/Browsers/Safety.h"

namespace tarnhollow::engine {
namespace {

using platform::dispatch::secondsToNanos;

// Seconds from an arbitrary zero, so that limits such as 19.9 and 20 can be written directly.
EngineMoment at(double seconds) { return secondsToNanos(seconds); }

TEST(SafetyTests, FailuresBecomeAProblemOnTheThirdOrAtOnceWhenRefused) {
    // An empty denied leaves the judgement to the error text, true blocks at once, and false makes
    // the failure an ordinary counted one. line is the expected log text, empty when nothing is to
    // be logged, and transient is the problem that stands after the step.
    struct Step {
        const char* error;
        std::optional<bool> denied;
        std::optional<std::string> line;
        std::optional<EngineProblem> transient;
    };
    const auto notResponding = EngineProblem::browserNotResponding();
    const auto notAllowed = EngineProblem::browserNotAllowed();
    // Each inner list runs on one BrowserHealth. In the first, two failures only count, the third
    // sets the problem and logs "blocked", and the fourth keeps the problem silently. In the last,
    // a refusal comes third, and the ordinary failure after it changes the problem to
    // notResponding without a new line.
    const std::vector<std::vector<Step>> sequences = {
        {{"timed out", {}, "browser check failed (1/3): timed out", {}},
         {"timed out", {}, "browser check failed (2/3): timed out", {}},
         {"timed out", {}, "browser blocked: timed out", notResponding},
         {"gone", {}, std::nullopt, notResponding}},
        {{"Error: Not authorized (-1743)", {}, "browser blocked: Error: Not authorized (-1743)", notAllowed}},
        {{"refused", true, "browser blocked: refused", notAllowed}},
        {{"text with -1743", false, "browser check failed (1/3): text with -1743", {}}},
        {{"a", {}, "browser check failed (1/3): a", {}},
         {"b", {}, "browser check failed (2/3): b", {}},
         {"no -1743 here (-1743)", {}, "browser blocked: no -1743 here (-1743)", notAllowed},
         {"slow", {}, std::nullopt, notResponding}},
    };
    for (const auto& steps : sequences) {
        // Made anew for each sequence, since the count of failures carries over from step to step.
        BrowserHealth health;
        for (const auto& step : steps) {
            EXPECT_EQ(health.failure(step.error, "Chrome", step.denied), step.line) << step.error;
            EXPECT_EQ(health.transient, step.transient) << step.error;
        }
    }
}

TEST(SafetyTests, RestsWakeAndTheThirdRestTrips) {
    BrowserHealth health;
    const auto problem = EngineProblem::browserPageKeptLeaving("example.com");
    // The rest begun at 0 lasts 20 s: wake gives nothing at 19.9 and ends it at exactly 20.
    EXPECT_EQ(health.rest("example.com was sent back.", problem, at(0)),
              "LOOP: example.com was sent back. The browser is hidden for 20 s, then supervised again.");
    EXPECT_FALSE(health.healthy());
    EXPECT_EQ(health.rest("again", problem, at(1)), std::nullopt);  // a rest in progress stands
    EXPECT_EQ(health.wake(at(19.9)), std::nullopt);
    EXPECT_EQ(health.wake(at(20)), "the loop's rest is over: supervising the browser again");
    EXPECT_TRUE(health.healthy());
    EXPECT_EQ(health.wake(at(21)), std::nullopt);

    // The ignored call at 1 s did not count, so this is the second rest. It has to be woken at 50,
    // because a rest still in progress would swallow the next one.
    ASSERT_TRUE(health.rest("second", problem, at(30)));
    ASSERT_TRUE(health.wake(at(50)));
    // The third counted rest, after those at 0 and 30, trips for the session: the problem becomes
    // sticky and the reason gains the count.
    EXPECT_EQ(health.rest("third", problem, at(60)), "CIRCUIT BREAKER: third (3 times this session)");
    EXPECT_EQ(health.sticky, problem);
    EXPECT_EQ(health.stickyReason, "third (3 times this session)");
    // After the trip, further rests give no line and leave the sticky problem alone.
    EXPECT_EQ(health.rest("fourth", problem, at(90)), std::nullopt);
    EXPECT_EQ(health.trip("other", EngineProblem::browserSafetyStop()), std::nullopt);  // the first trip stands
    EXPECT_EQ(health.sticky, problem);
    EXPECT_EQ(health.reported(), problem);
}

TEST(SafetyTests, RecentEventsAndTheResetLoop) {
    RecentEvents events;
    EXPECT_EQ(events.add("k", at(0), 30), 1U);
    EXPECT_EQ(events.add("k", at(2), 30), 2U);
    // At 32 the event from 2 is exactly 30 s old and goes with the one from 0, leaving only the
    // new one.
    EXPECT_EQ(events.add("k", at(32), 30), 1U);  // 30 s old and older are gone

    ResetLoop loop;
    std::optional<std::string> looping;
    // Records at 0 to 13 give both keys fourteen events, one short of the limit. The next record,
    // at 14, makes fifteen.
    for (int i = 0; i < 14; ++i) looping = loop.record({"a", "b"}, at(i));
    EXPECT_EQ(looping, std::nullopt);
    EXPECT_EQ(loop.record({"b", "a"}, at(14)), "b");  // the first to reach the limit, in the given order
    EXPECT_EQ(loop.recent.times["a"].size(), 15U);    // every key is still recorded
}

TEST(SafetyTests, SiteRedirectsFollowTheThirdQuickSightingWithNobodyThere) {
    // The address is cut at whichever of "?" and "#" comes first, so a "?" inside a fragment
    // changes nothing.
    EXPECT_EQ(SiteRedirects::page("https://a.com/p?q=1#frag"), "https://a.com/p");
    EXPECT_EQ(SiteRedirects::page("https://a.com/p#x?y"), "https://a.com/p");

    const std::string prefix = "https://www.example.com/app/";
    // now is the time of the sighting and idle the seconds without input. follows is the expected
    // answer, and count is what the sighting leaves behind.
    struct Sighting {
        const char* address;
        double now;
        double idle;
        bool follows;
        std::int64_t count;  // the record left, 0 when none
    };
    const std::vector<std::vector<Sighting>> runs = {
        {{"https://example.com/login?x=1", 0, 100, false, 1},
         {"https://EXAMPLE.com/Login", 1, 100, false, 2},
         {"https://example.com/login#top", 2, 100, true, 0},
         {"https://example.com/login", 2.5, 100, false, 1}},
        {{"https://example.com/login", 0, 100, false, 1},
         {"https://example.com/login", 1, 100, false, 2},
         {"https://example.com/login", 2, 0.5, false, 1}},  // someone touched the Mac
        {{"https://example.com/login", 0, 100, false, 1},
         {"https://example.com/login", 3.5, 100, false, 1}},  // too slow
        {{"https://example.com/login", 0, 100, false, 1},
         {"https://other.org/login", 1, 100, false, 0},  // another site clears the record
         {"about:blank", 1.5, 100, false, 0}},
    };
    for (const auto& run : runs) {
        SiteRedirects redirects;
        for (const auto& s : run) {
            EXPECT_EQ(redirects.sighting("t1", s.address, prefix, at(s.now), s.idle), s.follows) << s.address;
            // Looked up with find because indexing would insert an entry and hide that the record
            // was removed.
            const auto it = redirects.seen.find("t1");
            EXPECT_EQ(it == redirects.seen.end() ? 0 : it->second.count, s.count) << s.address << " at " << s.now;
        }
    }
}

TEST(SafetyTests, MinimizeLogFindsWindowsThatWontStayMinimized) {
    MinimizeLog log;
    auto first = log.record({"w1"}, at(0));
    EXPECT_EQ(first.first, std::vector<std::string>{"w1"});
    EXPECT_TRUE(first.stubborn.empty());
    EXPECT_TRUE(log.record({"w1"}, at(0.5)).first.empty());
    // The third request within a second marks the window as stubborn. Only the first request put
    // it in the list named first.
    EXPECT_EQ(log.record({"w1"}, at(1.0)).stubborn, std::vector<std::string>{"w1"});
    EXPECT_TRUE(log.record({"w1"}, at(1.5)).stubborn.empty());  // reported once
    // The window still rests at 11.4 but not at 11.5, which is ten seconds after the last request
    // at 1.5, not after the report at 1.0.
    EXPECT_EQ(log.resting(at(11.4)), std::set<std::string>{"w1"});
    EXPECT_TRUE(log.resting(at(11.5)).empty());
    log.record({"w2"}, at(20));
    EXPECT_TRUE(log.resting(at(20)).empty());  // asked once: not stubborn
}

}  // namespace
}  // namespace tarnhollow::engine
