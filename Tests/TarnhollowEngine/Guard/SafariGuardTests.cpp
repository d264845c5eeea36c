// A Safari guard over scripted replies: preparation opens one session window,
// and each pass reply is booked, counted, logged and acted on.

#include <algorithm>
#include <deque>
#include <mutex>
#include <tuple>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TarnhollowEngine/Browsers/BrowserScripts.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Guard/GuardTestSupport.h"

namespace tarnhollow::engine {
namespace {

using nlohmann::json;
using testing::finish;
using testing::logLinesContaining;
using testing::pass;

// Safari as its scripts answer: queued pass replies, a baseline, an opener.
struct ScriptedSafari {
    // The hooks can run on the guard's queue while the test adds replies from its own thread, so
    // both sides take this lock. Tests read calls and opened without it, after finish() or pass()
    // has seen the work end.
    std::mutex mutex;
    // First in, first out, one reply for each pass: queue it before the pass that should get it.
    std::deque<ScriptResult> passes;
    // Holds the worker calls in order, but not the one-shot scripts of runScript, so back() is the
    // last worker call.
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    // Window 5 is open and 6 already minimized, which is why 6 turns up later as the window that
    // must stay minimized.
    ScriptResult baseline{true, R"({"windows": [{"id": "5", "minimized": false}, {"id": "6", "minimized": true}]})",
                          ""};
    std::vector<std::vector<std::string>> opened;
    // The first opening gets 77, the window that enforced() names by default; reopened ones get
    // 78, 79 and so on.
    int nextWindow = 77;

    GuardHooks hooks() {
        // The running copy is the test process itself, matching the getpid() that the locks carry.
        return GuardHooks{
            .runningCopies = [] { return std::vector<Pid>{::getpid()}; },
            .safari =
                [this](const std::string& function, const std::vector<std::string>& arguments, double) {
                    std::lock_guard lock(mutex);
                    calls.emplace_back(function, arguments);
                    // Baseline and restore are answered before the queue is looked at, so they
                    // don't use up a reply meant for a pass.
                    if (function == "safariBaseline") return baseline;
                    if (function == "safariRestore") return ScriptResult{true, "1", ""};
                    // A pass without a queued reply gets a failure at once instead of hanging.
                    if (passes.empty()) return ScriptResult{false, "", "no reply scripted"};
                    // Copied before pop_front(), which destroys the element that front() refers
                    // to.
                    auto reply = passes.front();
                    passes.pop_front();
                    return reply;
                },
            .runScript =
                [this](const std::string& script, const std::vector<std::string>&, double) {
                    std::lock_guard lock(mutex);
                    // The one-shot script gives the same baseline as the worker call, so a test
                    // sets one value whichever way the guard reads it.
                    if (script == BrowserScripts::safariBaseline) return baseline;
                    return ScriptResult{true, "ok", ""};
                },
            .openSafariWindow =
                [this](Pid, const std::vector<std::string>& addresses, bool) {
                    std::lock_guard lock(mutex);
                    opened.push_back(addresses);
                    return ScriptResult{
                        true, std::to_string(nextWindow++) + "|s0,s1|" + (addresses.empty() ? "" : addresses[0]), ""};
                },
            .isAutomation = [](Pid) { return false; },
            .idleSeconds = [] { return 0.0; },
            .inputIdle = [] { return 100.0; },
        };
    }
    void reply(std::string text) {
        std::lock_guard lock(mutex);
        passes.push_back({true, std::move(text), ""});
    }
};

// A pass reply: fifteen fields, "OK" over window 77 unless changed.
std::string enforced(std::map<int, std::string> changed) {
    // Unset fields stay empty but keep their place, so an unchanged reply reads
    // "OK|77|2||||0,0,800,600|0|||||||", with fourteen bars.
    std::vector<std::string> fields(15);
    fields[0] = "OK";
    fields[1] = "77";
    fields[2] = "2";
    fields[6] = "0,0,800,600";
    fields[7] = "0";
    // Callers number the fields from 1 to 15, so {1, "BACK"} replaces fields[0].
    for (auto& [field, value] : changed) fields[field - 1] = value;
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "|" : "") + fields[i];
    return text;
}

// Each test prepares the guard, queues replies with safari.reply(), runs passes, and then compares
// the guard's state, the recorded calls and the log.
class SafariGuardTest : public ::testing::Test {
protected:
    // The hooks keep a pointer to safari, which is declared before guard and so outlives the
    // fixture's hold on it.
    void SetUp() override { guard = BrowserGuard::make(app, false, std::nullopt, safari.hooks()); }

    // Every page is given the same tab in window 5, and its URL goes in twice, which is why prefix
    // and fallback come out equal in the pass arguments.
    BrowserLock tabs(std::vector<std::string> urls) {
        BrowserLock lock{app, ::getpid(), "5", {}};
        for (const auto& url : urls) lock.pages.push_back({"1", 1, url, url, ""});
        return lock;
    }
    // Leaves session window 77 with page 0 on a.com and page 1 on b.org, the starting point that
    // the expected indexes below rely on.
    void prepared() {
        ASSERT_EQ(finish(clock, guard->prepare({tabs({"https://a.com/", "https://b.org/"})})), std::nullopt);
    }

    platform::dispatch::ManualClock clock;
    ScriptedSafari safari;
    const std::string name = testing::uniqueMarker("Safari");
    BrowserApp app{"com.apple.Safari", name, "Safari", BrowserFamily::safari};
    std::shared_ptr<BrowserGuard> guard;
};

TEST_F(SafariGuardTest, PrepareOpensOneSessionWindowWithEveryPage) {
    const auto result =
        finish(clock, guard->prepare({tabs({"https://a.com/", "https://b.org/"}), tabs({"https://c.net/"}),
                                      BrowserLock::wholeWindow(app, ::getpid(), "5")}));
    EXPECT_EQ(result, std::nullopt);
    ASSERT_EQ(safari.opened.size(), 1U);
    // The pages of both tab locks are merged in order into one window; the lock on the whole of
    // window 5 adds no page.
    EXPECT_EQ(safari.opened[0], (std::vector<std::string>{"https://a.com/", "https://b.org/", "https://c.net/"}));
    EXPECT_EQ(guard->safariWindow(), "77");
    EXPECT_EQ(guard->safariWhole(), std::vector<std::string>{"5"});
    EXPECT_EQ(guard->safariStartMinimized(), std::set<std::string>{"6"});
    // At most five openings, at least 5 s apart: the breaker test below advances the clock to suit
    // these limits.
    EXPECT_EQ(guard->newWindowBreaker().maxCount, 5);
    EXPECT_DOUBLE_EQ(guard->newWindowBreaker().minInterval, 5.0);
    ASSERT_EQ(guard->tabWindows().size(), 1U);
    EXPECT_EQ(guard->tabWindows()[0].pages.size(), 3U);
    EXPECT_EQ(guard->recoveryInfo()->keepMinimized, std::vector<std::string>{"6"});
}

TEST_F(SafariGuardTest, PrepareWordsRefusalsAndGoneWindows) {
    // The script's error is passed on word for word, and this refusal also gets the hint about
    // Automation.
    safari.baseline = {false, "", "Error: Not authorized to send Apple events to Safari. (-1743)"};
    EXPECT_EQ(
        finish(clock, guard->prepare({tabs({"https://a.com/"})})),
        "Can\u2019t control Safari: Error: Not authorized to send Apple events to Safari. (-1743)\nAllow it in "
        "System Settings \u2192 Privacy & Security \u2192 Automation (under the app you ran Tarnhollow from), then "
        "try again.");
    // The hooks read baseline when called, so assigning it is enough. With no windows listed, the
    // lock on window 9 finds nothing.
    safari.baseline = {true, R"({"windows": []})", ""};
    auto other = BrowserGuard::make(app, false, std::nullopt, safari.hooks());
    EXPECT_EQ(finish(clock, other->prepare({BrowserLock::wholeWindow(app, ::getpid(), "9")})),
              "That window was closed. Pick it again.");
}

TEST_F(SafariGuardTest, RepliesAreCountedAndBounced) {
    prepared();
    struct Case {
        std::string reply;
        std::int64_t sentBack;
        std::vector<BouncedPage> bounced;
    };
    // RESET names the page in field 14, counted from 0, and the address in field 15. A bare BACK
    // is counted but has no address to report; with one, it is booked on page 0. An address in
    // field 10 counts as sent back even under OK, yet bounces nothing.
    const Case cases[] = {
        {enforced({}), 0, {}},
        {enforced({{1, "RESET"}, {14, "0"}, {15, "https://away.org/x"}}), 1, {{0, "https://away.org/x"}}},
        {enforced({{1, "BACK"}}), 1, {}},
        {enforced({{1, "BACK"}, {15, "https://else.org/"}}), 1, {{0, "https://else.org/"}}},
        {enforced({{10, "https%3A%2F%2Fbehind.org%2F"}, {14, "1"}}), 1, {}},
    };
    for (const auto& c : cases) {
        // The counter runs on through all cases and ends at 4, so each case compares the
        // difference.
        const std::int64_t before = guard->pagesSentBack();
        safari.reply(c.reply);
        pass(clock, *guard);
        EXPECT_EQ(guard->pagesSentBack() - before, c.sentBack) << c.reply;
        // Taking the bounced pages also clears them: the bare BACK after the RESET case expects an
        // empty list.
        EXPECT_EQ(guard->takeBounced(), c.bounced) << c.reply;
        EXPECT_TRUE(guard->healthy()) << c.reply;
    }
    // The log shortens the blocked address to its host, leaving out the path /x.
    EXPECT_EQ(logLinesContaining("blocked https://away.org/\u2026 \u2192 back to https://a.com/").size(), 1U);
    EXPECT_EQ(guard->sessionWindows().front().state, SessionWindow::State::at({0, 0, 800, 600}));
    EXPECT_EQ(guard->sessionWindows().front().number, 77U);
}

TEST_F(SafariGuardTest, AMissingWindowIsReopenedUntilTheBreakerTrips) {
    prepared();
    // MISSING alone opens nothing: the guard marks the window gone, books windows 5 and 6 from
    // field 5 as the others, and waits for a later reply.
    safari.reply(enforced({{1, "MISSING"}, {2, "none"}, {5, "5,6"}, {6, ","}, {8, "-1"}}));
    pass(clock, *guard);
    EXPECT_EQ(guard->sessionWindows().front().state.kind, SessionWindow::State::Kind::gone);
    EXPECT_EQ(guard->sessionWindows().front().others, (std::set<WindowNumber>{5, 6}));
    EXPECT_EQ(logLinesContaining("session window is missing; waiting before opening a new one").size(), 1U);

    for (int opening = 1; opening <= 5; ++opening) {
        safari.reply(enforced({{1, "OPEN"}, {6, ","}, {8, "-1"}}));
        // With the 1.1 s that pass() adds, openings are 6.1 s apart, beyond the breaker's 5 s
        // minimum; closer together, they would not all be due.
        clock.advance(5);
        pass(clock, *guard);
    }
    EXPECT_EQ(logLinesContaining("session window was gone; opened a new one (1/5) with https://a.com/").size(), 1U);
    // The attempt that trips the breaker still opens and logs its window.
    EXPECT_EQ(logLinesContaining("session window was gone; opened a new one (5/5) with https://a.com/").size(), 1U);
    EXPECT_EQ(guard->reopens(), 5);
    EXPECT_EQ(guard->health().sticky, EngineProblem::browserSafetyStop());
    EXPECT_EQ(guard->health().stickyReason,
              "Tarnhollow had to reopen the " + name + " window 5 times, so it stopped and keeps " + name + " hidden.");
    EXPECT_EQ(safari.opened.size(), 6U);  // the first at preparation, then five
    // The trip stops further passes, and so further windows.
    safari.reply(enforced({{1, "OPEN"}, {6, ","}, {8, "-1"}}));
    clock.advance(5);
    // Ticks directly instead of through pass(), because the point is that no pass gets under way.
    guard->tick();
    EXPECT_FALSE(guard->inFlight());
    EXPECT_EQ(safari.opened.size(), 6U);
}

TEST_F(SafariGuardTest, OnlyRepliesThatFoundTheWindowKeepItsSignatures) {
    prepared();
    struct Case {
        std::string status;
        std::string signaturesNext;  // what the next pass sends
    };
    // SHRUG stands for a status the guard doesn't know; it drops the signatures just as MISSING
    // does.
    const Case cases[] = {
        {"OK", R"(["x0","x1"])"},      {"RESET", R"(["x0","x1"])"}, {"BACK", R"(["x0","x1"])"},
        {"MISSING", "[]"},             {"SHRUG", "[]"},
    };
    for (const auto& c : cases) {
        safari.reply(enforced({{1, c.status}, {6, "x0,x1"}}));
        clock.advance(5);
        pass(clock, *guard);
        // What one pass keeps shows only in the arguments of the next, so each case needs this
        // second pass. Its reply has an empty field 6, so x0 and x1 can't carry over into the
        // following case.
        safari.reply(enforced({}));
        clock.advance(5);
        pass(clock, *guard);
        EXPECT_EQ(safari.calls.back().second.at(4), c.signaturesNext) << c.status;
    }
}

TEST_F(SafariGuardTest, ASiteRedirectingByItselfIsFollowedOnTheThirdReset) {
    prepared();
    // The same landing address three times in a row, for page 0; a different one each time would
    // not show a site that redirects by itself.
    const auto reset = enforced({{1, "RESET"}, {14, "0"}, {15, "https://a.com/login?next=1"}});
    for (int i = 0; i < 3; ++i) {
        safari.reply(reset);
        clock.advance(0.1);
        pass(clock, *guard);  // 1.2 s apart, nobody at the Mac
    }
    // The followed address drops the query, so it still fits if next=1 changes, while lastGood
    // keeps the full address.
    EXPECT_EQ(guard->safariPages()[0].landing.followed, "https://a.com/login");
    EXPECT_EQ(guard->safariPages()[0].lastGood, "https://a.com/login?next=1");
    // The log counts pages from 1, so page 1 is safariPages()[0].
    EXPECT_EQ(logLinesContaining("page 1 (a.com) kept being sent to https://a.com/\u2026").size(), 1U);
}

TEST_F(SafariGuardTest, PassArgumentsCarryTheStateAndTheShownPage) {
    prepared();
    // The second number is the page to show and comes out as the last argument, "1"; without a
    // pending page that argument is "-1".
    guard->setPendingShow(PendingShow{0, 1});
    safari.reply(enforced({}));
    pass(clock, *guard);
    // These names refer into the calls vector, which may move its elements when the next pass adds
    // one, so the checks after that pass read calls.back() afresh.
    const auto& [function, arguments] = safari.calls.back();
    EXPECT_EQ(function, "safariEnforce");
    ASSERT_EQ(arguments.size(), 11U);
    EXPECT_EQ(arguments[1], "77");
    // Compared as parsed JSON, so spacing and key order don't matter; the signatures below are
    // compared as exact text.
    EXPECT_EQ(json::parse(arguments[2]), json::parse(R"([{"prefix": "https://a.com/", "fallback": "https://a.com/"},
                                                         {"prefix": "https://b.org/", "fallback": "https://b.org/"}])"));
    EXPECT_EQ(arguments[3], "1");
    EXPECT_EQ(arguments[4], R"(["s0","s1"])");
    EXPECT_EQ(arguments[10], "1");

    // This reply is 50 bytes long. The log may give that length but nothing of the text, as it can
    // hold tab addresses.
    safari.reply("garbled reply with https%3A%2F%2Fsecret.example%2F");
    pass(clock, *guard);
    EXPECT_EQ(safari.calls.back().second[10], "-1");  // the shown page was taken once
    EXPECT_EQ(
        logLinesContaining("unexpected answer from Safari: (50 bytes; not logged: it holds your tab addresses)").size(),
        1U);
    EXPECT_TRUE(logLinesContaining("secret.example").empty());

    // The second argument makes this guard a dry one: its pass asks for a snapshot with nothing
    // but the pid, so neither the page list nor the pending page is sent.
    auto dry = BrowserGuard::make(app, true, std::nullopt, safari.hooks());
    ASSERT_EQ(finish(clock, dry->prepare({tabs({"https://a.com/"})})), std::nullopt);
    dry->setPendingShow(PendingShow{0, 0});
    safari.reply("  window 5");
    pass(clock, *dry);
    EXPECT_EQ(safari.calls.back().first, "safariSnapshot");
    EXPECT_EQ(safari.calls.back().second, std::vector<std::string>{std::to_string(::getpid())});
}

TEST_F(SafariGuardTest, StopRestoresAllButTheStartMinimized) {
    prepared();
    EXPECT_TRUE(finish(clock, guard->stop()));
    EXPECT_EQ(safari.calls.back().first, "safariRestore");
    // After the pid come the windows to leave alone: 6 was minimized before the guard began,
    // whereas 5 may come back.
    EXPECT_EQ(safari.calls.back().second, (std::vector<std::string>{std::to_string(::getpid()), "6"}));
    // Once the windows are restored there is nothing left to recover.
    EXPECT_EQ(guard->recoveryInfo(), std::nullopt);
}

}  // namespace
}  // namespace tarnhollow::engine

namespace tarnhollow::engine {
namespace {

// Safari's one-shot runs and worker calls as a hung or garbling Safari
// answers them, with the limits they were given.
struct UnrulySafari {
    std::mutex mutex;
    // Worker calls and one-shot scripts share this list, the first under the function name, the
    // second under the whole script text.
    std::vector<std::tuple<std::string, std::vector<std::string>, double>> runs;
    // Counts readings for this Safari as a whole, not for each guard. Hung readings return earlier
    // and are not counted.
    int baselines = 0;
    // Reported as a success although it lacks the opener's form, so the guard has to notice while
    // parsing. Its 22 bytes are the length quoted in the expected message.
    ScriptResult open{true, "not the opener's reply", ""};
    bool hung = false;

    ScriptResult record(const std::string& what, const std::vector<std::string>& arguments, double timeout) {
        std::lock_guard lock(mutex);
        // Recorded before the hung check, so that runs which time out still show the limit they
        // were given.
        runs.emplace_back(what, arguments, timeout);
        if (hung) return {false, "", fmt::format("timed out after {:.1f} s", timeout)};
        // Readings one and two list window 5 alone; the third adds 31, as if the window had been
        // slow to appear.
        if (what == "safariBaseline" || what == BrowserScripts::safariBaseline) {
            // The opener's window shows up from the third reading on.
            return {true,
                    ++baselines < 3
                        ? R"({"windows": [{"id": "5", "minimized": false}]})"
                        : R"({"windows": [{"id": "5", "minimized": false}, {"id": "31", "minimized": false}]})",
                    ""};
        }
        if (what == "safariOpen") return open;
        return {true, "ok", ""};
    }
    // No openSafariWindow hook is set, so openings reach record() as "safariOpen". The empty pause
    // lets repeated baseline readings follow one another without waiting.
    GuardHooks hooks() {
        return GuardHooks{
            .runningCopies = [] { return std::vector<Pid>{::getpid()}; },
            .safari = [this](const std::string& f, const std::vector<std::string>& a,
                             double t) { return record(f, a, t); },
            .runScript = [this](const std::string& s, const std::vector<std::string>& a,
                                double t) { return record(s, a, t); },
            .isAutomation = [](Pid) { return false; },
            .idleSeconds = [] { return 0.0; },
            .inputIdle = [] { return 100.0; },
            .pause = [](double) {},
        };
    }
    // One limit for each run of that name, in order, so comparing with a single 10.0 also shows
    // that the run was not repeated.
    std::vector<double> limitsOf(const std::string& what) {
        std::vector<double> limits;
        for (const auto& [run, arguments, timeout] : runs) {
            if (run == what) limits.push_back(timeout);
        }
        return limits;
    }
};

// The guard is built by its initializer, so safari, name and app must stay declared before it.
class UnrulySafariTest : public ::testing::Test {
protected:
    platform::dispatch::ManualClock clock;
    UnrulySafari safari;
    const std::string name = testing::uniqueMarker("Safari");
    BrowserApp app{"com.apple.Safari", name, "Safari", BrowserFamily::safari};
    std::shared_ptr<BrowserGuard> guard = BrowserGuard::make(app, false, std::nullopt, safari.hooks());
};

TEST_F(UnrulySafariTest, AnOpenerReplyThatCantBeReadClosesItsWindow) {
    BrowserLock lock{app, ::getpid(), "5", {{"1", 1, "https://a.com/", "https://a.com/", ""}}};
    const auto result = finish(clock, guard->prepare({lock}));
    // The message gives only the size of the unreadable reply, since such a reply may hold
    // addresses.
    EXPECT_EQ(result, "Can\u2019t open the page in Safari: (22 bytes; not logged: it holds your tab addresses)");
    // Searched by script text, because the number of baseline readings before the close is not
    // part of what is tested.
    const auto closed = std::find_if(safari.runs.begin(), safari.runs.end(), [](const auto& run) {
        return std::get<0>(run) == BrowserScripts::safariCloseWindow;
    });
    ASSERT_NE(closed, safari.runs.end());
    // The reply gave no window number, so the guard found it by comparing baselines: 31 is there
    // afterwards and was not before, while the user's window 5 is left alone.
    EXPECT_EQ(std::get<1>(*closed), (std::vector<std::string>{std::to_string(::getpid()), "31"}));
    EXPECT_EQ(guard->safariWindow(), "");
}

TEST_F(UnrulySafariTest, HungRunsAreHeldToTenSeconds) {
    safari.hung = true;
    BrowserLock lock{app, ::getpid(), "5", {{"1", 1, "https://a.com/", "https://a.com/", ""}}};
    // A hung baseline ends the preparation, and the time in the message is the limit that the
    // guard itself passed in.
    EXPECT_EQ(finish(clock, guard->prepare({lock})), "Can\u2019t control Safari: timed out after 10.0 s");
    EXPECT_EQ(safari.limitsOf(BrowserScripts::safariBaseline), std::vector<double>{10.0});

    auto front = BrowserGuard::make(app, false, std::nullopt, safari.hooks());
    // prepareFront() writes a straight apostrophe where prepare() writes the curly one, and the
    // comparison is exact.
    EXPECT_EQ(finish(clock, front->prepareFront({})), "Can't control Safari: timed out after 10.0 s");
    EXPECT_EQ(safari.limitsOf(BrowserScripts::safariFrontPage), std::vector<double>{10.0});

    // From here the baseline answers again and the opener alone reports a timeout, so the failure
    // is worded as one of opening the page.
    safari.hung = false;
    safari.open = {false, "", "timed out after 10.0 s"};
    auto opening = BrowserGuard::make(app, false, std::nullopt, safari.hooks());
    EXPECT_EQ(finish(clock, opening->prepare({lock})), "Can\u2019t open the page in Safari: timed out after 10.0 s");
    EXPECT_EQ(safari.limitsOf("safariOpen"), std::vector<double>{10.0});
}

}  // namespace
}  // namespace tarnhollow::engine
