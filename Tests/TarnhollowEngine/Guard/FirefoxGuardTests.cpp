// A guard over a simulated Firefox through the real reader and driver: start
// pages opened in a window of the guard's own, the user's front tab locked
// when there are none, and the failures that must leave no window behind.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TarnhollowEngine/Browsers/FirefoxDriver.h"
#include "TarnhollowEngine/Browsers/SimulatedFirefox.h"
#include "TarnhollowEngine/Fakes/FakeBrowserDrivers.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Guard/GuardTestSupport.h"

namespace tarnhollow::engine {
namespace {

using nlohmann::json;
using testing::finish;
using testing::logLinesContaining;
using testing::pass;

// A single tab marks this window: tests that open two start pages tell the user's window from the
// guard's by counting tabs, so keep it at one.
const json mailWindow = json::parse(R"([{"tabs": [{"url": "https://mail.example.net/", "title": "Mail"}]}])");

// Runs a guard against a simulated browser without real waiting. A test calls begin() first, which
// starts the simulation and builds the guard, then prepareFront(), and reads windows() to see what
// really happened in the browser rather than what the guard believes. The reader, the driver and
// the start driver share one registry and access, so all of them act on the same simulated
// windows.
class FirefoxStartTest : public testing::SimulatedFirefox {
protected:
    // The guard is null until this has run, and the simulation has to be up before it.
    void begin(json windows, json permissions = nullptr) {
        start(std::move(windows), nullptr, std::move(permissions));
        // Pauses are recorded instead of slept, and queueNow adds their sum to the clock. Thirty
        // pauses of 0.1 s thus move the queue's time on by 3 s while the manual clock stands
        // still; without that sum, a wait measured in queue time would not see its end come.
        guard = BrowserGuard::make(
            app, false, std::nullopt,
            GuardHooks{.desktop = sim,
                       .idleSeconds = [] { return 0.0; },
                       .inputIdle = [] { return 100.0; },
                       .firefoxStart = [this](Pid p) -> std::unique_ptr<FirefoxStarting> {
                           return std::make_unique<FirefoxDriver>(p, registry, access);
                       },
                       .pause = [this](double seconds) { waited.push_back(seconds); },
                       .queueNow = [this] { return clock.now() + platform::dispatch::secondsToNanos(total(waited)); }});
    }
    // Start pages settle for 3 s of queue time, read every 0.1 s: more work
    // than one settle budget.
    std::optional<std::string> prepareFront(std::vector<StartPage> pages) {
        // The outer optional tells whether the task has finished, the inner one holds its answer:
        // nullopt for success, otherwise the refusal text. The loop below therefore tests for an
        // unfinished task, not for a refusal.
        std::optional<std::optional<std::string>> result;
        testing::storeInto(guard->prepareFront(std::move(pages)), &result).detach();
        // One settleUntil gives up after 200000 tries, so this allows up to twenty such budgets
        // and stops at the first that brings a result.
        for (int round = 0; round < 20 && !result; ++round)
            testing::settleUntil(clock, [&] { return result.has_value(); });
        EXPECT_TRUE(result) << "the start did not finish";
        // An unfinished start returns nullopt just as a successful one does, so the expectation
        // above is what fails the test in that case.
        return result.value_or(std::nullopt);
    }
    json windows() { return state()["windows"]; }

    platform::dispatch::ManualClock clock;
    testing::BrowserDriversScope drivers{
        BrowserDrivers{.readFirefox = [this](Pid p) { return firefox_reader::live(p, registry, access); },
                       .firefox = [this](Pid p) -> std::unique_ptr<FirefoxDriving> {
                           return std::make_unique<FirefoxDriver>(p, registry, access);
                       }}};
    // Part of the log lines and refusals the tests look for, so it is unique to the test. It
    // stands before app, whose initializer reads it.
    const std::string name = testing::uniqueMarker("Firefox");
    BrowserApp app{"org.mozilla.firefox", name, "Firefox", BrowserFamily::firefox};
    // Zero for no pauses, so queue time equals the clock until the first one.
    static double total(const std::vector<double>& seconds) {
        double sum = 0;
        for (double s : seconds) sum += s;
        return sum;
    }
    std::vector<double> waited;  // pauses on the guard's queue
    // Declared last so that the fixture lets go of it first: its hooks read clock and waited.
    std::shared_ptr<BrowserGuard> guard;
};

TEST_F(FirefoxStartTest, TwoStartPagesOpenAndLockANewWindow) {
    begin(mailWindow);
    const std::vector<StartPage> pages = {
        StartPage::withScope("https://docs.example.com/a", StartPage::Scope::site),
        StartPage::withScope("https://news.example.org/today", StartPage::Scope::page)};
    ASSERT_EQ(prepareFront(pages), std::nullopt);
    EXPECT_EQ(guard->pinnedPID(), pid);
    // The copy has just started: the guard waited for its restored windows.
    EXPECT_EQ(waited.front(), 1.0);
    EXPECT_EQ(logLinesContaining(name + " has just started: waiting for the windows it restores").size(), 1U);

    const json all = windows();
    ASSERT_EQ(all.size(), 2U);
    // Window order isn't assumed; the window with two tabs is the guard's.
    const json& opened = all[0]["tabs"].size() == 2 ? all[0] : all[1];
    ASSERT_EQ(opened["tabs"].size(), 2U);
    EXPECT_EQ(opened["tabs"][0]["url"], "https://docs.example.com/a");
    EXPECT_EQ(opened["tabs"][1]["url"], "https://news.example.org/today");
    // "current" counts from 1, so 1 means tabs[0].
    EXPECT_EQ(opened["current"], 1);  // the lock's front tab is the one shown

    ASSERT_EQ(guard->firefox().locks.size(), 1U);
    const auto& lock = guard->firefox().locks.front();
    ASSERT_EQ(lock.tabs.size(), 2U);
    EXPECT_EQ(lock.tabs[0].prefix, "https://docs.example.com/");
    EXPECT_EQ(lock.tabs[1].prefix, "https://news.example.org/today");
    // The front is held as a tab id, not as a position.
    EXPECT_EQ(lock.front, lock.tabs[0].id);
    EXPECT_EQ(logLinesContaining("session window " + lock.window + ", tab ").size(), 2U);

    // The passes take over: the user's own window goes out of the way.
    pass(clock, *guard);
    const json after = windows();
    const json& mail = after[0]["tabs"].size() == 1 ? after[0] : after[1];
    EXPECT_EQ(mail["minimized"], true);
}

TEST_F(FirefoxStartTest, WithoutPagesTheFrontTabIsLockedWhereItIs) {
    // The minimized and the private window are both passed over. In the third, "current" 2 picks
    // the docs page, whose fragment #part is left out of the prefix.
    begin(json::parse(R"([{"tabs": [{"url": "https://old.example/"}], "minimized": true},
                          {"tabs": [{"url": "https://secret.example/"}], "private": true},
                          {"tabs": [{"url": "https://a.example/x"}, {"url": "https://docs.example.com/a#part"}], "current": 2}])"));
    ASSERT_EQ(prepareFront({}), std::nullopt);
    EXPECT_EQ(windows().size(), 3U);  // nothing opened
    const auto& lock = guard->firefox().locks.front();
    ASSERT_EQ(lock.tabs.size(), 1U);
    EXPECT_EQ(lock.tabs[0].prefix, "https://docs.example.com/a");
    EXPECT_EQ(guard->firefox().startMinimized.size(), 1U);
}

TEST_F(FirefoxStartTest, NoPageInFrontIsRefusedWithoutAHint) {
    // Windows do exist here, but one is minimized and the other private, and neither counts as a
    // page in front.
    begin(json::parse(R"([{"tabs": [{"url": "https://old.example/"}], "minimized": true},
                          {"tabs": [{"url": "https://secret.example/"}], "private": true}])"));
    EXPECT_EQ(prepareFront({}), "Can't control " + name + ": Firefox has no page in front. Open the page first.");
    EXPECT_FALSE(guard->prepared());
}

TEST_F(FirefoxStartTest, AStartPageOutsideItsPrefixClosesTheNewWindow) {
    begin(mailWindow);
    EXPECT_EQ(prepareFront({StartPage{"https://docs.example.com/a", "https://other.example/", std::nullopt, {}}}),
              "The start page https://docs.example.com/a doesn't begin with the prefix https://other.example/.");
    // One window is left, and the log line below shows that a second had been opened and closed
    // again; the count alone could not tell that from never opening one.
    EXPECT_EQ(windows().size(), 1U);
    EXPECT_EQ(logLinesContaining("closed the " + name + " window the start had opened").size(), 1U);
    EXPECT_TRUE(guard->firefox().locks.empty());
}

TEST_F(FirefoxStartTest, RefusedAccessibilityAsksForIt) {
    // Denies accessibility by default, so the refusal carries a second line saying where to allow
    // it.
    begin(mailWindow, {{"accessibility", {{"default", false}}}});
    EXPECT_EQ(prepareFront({StartPage::withScope("https://docs.example.com/a", StartPage::Scope::site)}),
              "Can't control " + name +
                  ": Accessibility isn't allowed for Tarnhollow\nAllow it in System Settings \u2192 Privacy & Security "
                  "\u2192 Accessibility (Tarnhollow, or the app you ran it from), then try again.");
    EXPECT_EQ(windows().size(), 1U);
}

}  // namespace
}  // namespace tarnhollow::engine
