// A guard over a simulated Chrome in an in-process desktop, through the real
// Chrome driver: preparation, passes with their counts, restore and ending.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/InProcessDesktop.h"
#include "TarnhollowEngine/Browsers/ChromeDriver.h"
#include "TarnhollowEngine/Fakes/FakeBrowserDrivers.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Guard/GuardTestSupport.h"

namespace tarnhollow::engine {
namespace {

using nlohmann::json;
using testing::finish;
using testing::logLinesContaining;
using testing::pass;

const char* const chromeGuardScenario = R"({
  "installed": [{"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"}],
  "running": [{"bundleID": "com.google.Chrome", "browser": {"windows": [
      {"tabs": [{"url": "https://docs.example.com/a", "title": "Docs"}, {"url": "https://news.example.org/"}]},
      {"tabs": [{"url": "https://mail.example.net/"}]},
      {"tabs": [{"url": "https://old.example.net/"}], "minimized": true}]}}]
})";

class ChromeGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed = desktopsim::parseScenario(chromeGuardScenario);
        ASSERT_TRUE(parsed.has_value());
        ASSERT_TRUE(sim->load(*parsed).has_value());
        for (const auto& app : sim->runningApps()) {
            if (app.bundleID == "com.google.Chrome") pid = app.pid;
        }
        ASSERT_GT(pid, 0);
        const auto state = browserState();
        for (const auto& window : state["windows"]) windows.push_back(window["id"].get<std::uint64_t>());
        firstTab = state["windows"][0]["tabs"][0]["id"].get<std::uint64_t>();
        secondTab = state["windows"][0]["tabs"][1]["id"].get<std::uint64_t>();
        guard = BrowserGuard::make(
            app, false, std::nullopt,
            GuardHooks{.desktop = sim, .idleSeconds = [] { return 0.0; }, .inputIdle = [this] { return inputIdle; }});
    }

    json browserState() {
        auto answer = sim->automate(json{{"op", "browserState"}, {"pid", pid}}.dump(), 5);
        EXPECT_TRUE(answer.has_value());
        return answer ? json::parse(*answer) : json();
    }
    void person(json request) {
        request["op"] = "browser";
        request["pid"] = pid;
        ASSERT_TRUE(sim->automate(request.dump(), 5).has_value());
    }
    BrowserLock lockOfFirstTab(std::string prefix = "https://docs.example.com/") {
        return BrowserLock{
            app,
            pid,
            std::to_string(windows[0]),
            {LockedPage{std::to_string(firstTab), 1, "https://docs.example.com/a", std::move(prefix), "Docs"}}};
    }
    json window(std::uint64_t id) {
        const json state = browserState();
        for (const auto& w : state["windows"]) {
            if (w["id"] == id) return w;
        }
        return {};
    }

    platform::dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> sim = desktopsim::makeInProcessDesktop();
    testing::BrowserDriversScope drivers{
        BrowserDrivers{.chrome = [this](Pid p, double timeout) -> std::unique_ptr<ChromeDriving> {
            return ChromeDriver::make(p, timeout, sim);
        }}};
    const std::string name = testing::uniqueMarker("Chrome");
    BrowserApp app{"com.google.Chrome", name, "Google Chrome", BrowserFamily::chromium};
    Pid pid = 0;
    std::vector<std::uint64_t> windows;
    std::uint64_t firstTab = 0;
    std::uint64_t secondTab = 0;
    double inputIdle = 100;
    std::shared_ptr<BrowserGuard> guard;
};

TEST_F(ChromeGuardTest, PrepareLocksTheChosenTabAndSizesTheBreaker) {
    auto whole = BrowserLock::wholeWindow(app, pid, std::to_string(windows[1]));
    EXPECT_EQ(finish(clock, guard->prepare({lockOfFirstTab(), whole})), std::nullopt);
    EXPECT_EQ(guard->pinnedPID(), pid);
    EXPECT_TRUE(guard->prepared());
    EXPECT_EQ(guard->newWindowBreaker().maxCount, 10);
    EXPECT_DOUBLE_EQ(guard->newWindowBreaker().minInterval, 2.5);
    ASSERT_EQ(guard->chrome().locks.size(), 1U);
    EXPECT_EQ(guard->chrome().whole.front().fallback, "https://mail.example.net/");
    EXPECT_EQ(guard->tabWindows(), (std::vector<GuardTabWindow>{{{{"Docs", "https://docs.example.com/a"}}, 0}}));
    EXPECT_EQ(logLinesContaining("supervising " + name).size(), 2U);
}

TEST_F(ChromeGuardTest, PrepareRefusesWhatIsGoneOrNotRunning) {
    auto gone = lockOfFirstTab();
    gone.pages.front().tabID = "999999";
    EXPECT_EQ(finish(clock, guard->prepare({gone})), "That tab was closed. Pick it again.");
    EXPECT_TRUE(guard->prepared());
    EXPECT_TRUE(guard->chrome().locks.empty());

    auto other = BrowserGuard::make(app, false, std::nullopt, GuardHooks{.desktop = sim});
    EXPECT_EQ(finish(clock, other->prepare({})), name + " isn\u2019t running any more.");
    EXPECT_FALSE(other->prepared());
    EXPECT_EQ(other->pinnedPID(), std::nullopt);

    EXPECT_EQ(BrowserGuard::closed({lockOfFirstTab(), lockOfFirstTab()}),
              "A tab or window you chose was closed. Pick them again.");
    EXPECT_EQ(BrowserGuard::closed({BrowserLock::wholeWindow(app, pid, "1"), BrowserLock::wholeWindow(app, pid, "2")}),
              "A window you chose was closed. Pick your windows again.");
}

TEST_F(ChromeGuardTest, PassesMinimizeSendBackAndCount) {
    ASSERT_EQ(finish(clock, guard->prepare({lockOfFirstTab()})), std::nullopt);
    pass(clock, *guard);
    EXPECT_TRUE(guard->healthy());
    EXPECT_TRUE(window(windows[1])["minimized"].get<bool>());
    EXPECT_EQ(logLinesContaining("minimized 1 of your " + name + " window(s) until the session ends").size(), 1U);

    person({{"do", "navigate"}, {"window", windows[0]}, {"tab", firstTab}, {"url", "https://away.example.com/x"}});
    pass(clock, *guard);
    EXPECT_EQ(window(windows[0])["tabs"][0]["url"], "https://docs.example.com/a");
    EXPECT_EQ(guard->pagesSentBack(), 1);
    EXPECT_EQ(guard->takeBounced(), (std::vector<BouncedPage>{{0, "https://away.example.com/x"}}));
    EXPECT_TRUE(guard->takeBounced().empty());
    // The log keeps only the site of an address.
    EXPECT_EQ(
        logLinesContaining("blocked https://away.example.com/\u2026 \u2192 back to https://docs.example.com/\u2026")
            .size(),
        1U);
    EXPECT_EQ(guard->sessionWindows().front().key, std::to_string(windows[0]));
    EXPECT_EQ(guard->sessionWindows().front().state.kind, SessionWindow::State::Kind::at);

    // The break gives back the window the guard minimized, not the one
    // minimized before the session.
    guard->setPaused(true);
    EXPECT_TRUE(finish(clock, guard->restoreMinimized()));
    EXPECT_FALSE(window(windows[1])["minimized"].get<bool>());
    EXPECT_TRUE(window(windows[2])["minimized"].get<bool>());
    EXPECT_EQ(guard->recoveryInfo(), std::nullopt);  // paused, nothing pending
    guard->setPaused(false);
    const auto info = guard->recoveryInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->chromium);
    EXPECT_EQ(info->restore, (std::vector<std::string>{std::to_string(windows[1])}));
}

TEST_F(ChromeGuardTest, WindowsGivenBackStandInTheOrderTheyHad) {
    // Two more of the person's windows, opened in front of the others.
    person({{"do", "open"}, {"url", "https://one.example.com/"}, {"newWindow", true}});
    person({{"do", "open"}, {"url", "https://two.example.com/"}, {"newWindow", true}});
    auto order = [&] {
        std::vector<std::uint64_t> ids;
        const json state = browserState();
        for (const auto& w : state["windows"]) ids.push_back(w["id"].get<std::uint64_t>());
        return ids;
    };
    ASSERT_EQ(finish(clock, guard->prepare({lockOfFirstTab()})), std::nullopt);
    const auto before = order();  // the chosen window first, the minimized one last
    ASSERT_EQ(before.size(), 5U);
    ASSERT_EQ(before.front(), windows[0]);
    pass(clock, *guard);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(window(before[i])["minimized"].get<bool>()) << i;

    guard->setPaused(true);
    EXPECT_TRUE(finish(clock, guard->restoreMinimized()));
    EXPECT_EQ(order(), before);
    EXPECT_TRUE(window(windows[2])["minimized"].get<bool>());
    EXPECT_EQ(logLinesContaining("restored 3 of your " + name + " window(s)").size(), 1U);
}

TEST_F(ChromeGuardTest, ASendBackTheDriverDidNotMakeIsNotCounted) {
    ChromeSessionPlan plan;
    ChromePlan lock;
    lock.tab = "front";
    lock.verdict = LockVerdict::reset("https://away.org/");
    lock.bounced = "https://away.org/";
    lock.resetTabs = {"front", "behind", "later"};
    lock.resetFrom = {{"front", "https://away.org/"}, {"behind", "https://b.org/"}, {"later", "https://c.org/"}};
    lock.sentBack = {"https://b.org/", "https://c.org/"};
    plan.locks = {lock};

    auto none = plan;
    BrowserGuard::keepResetsDone(none, {});
    EXPECT_EQ(none.locks[0].verdict, LockVerdict::ok(""));
    EXPECT_EQ(none.locks[0].bounced, std::nullopt);
    EXPECT_TRUE(none.locks[0].sentBack.empty());
    EXPECT_TRUE(none.locks[0].resetTabs.empty());

    auto some = plan;
    BrowserGuard::keepResetsDone(some, {"front", "later"});
    EXPECT_EQ(some.locks[0].verdict, LockVerdict::reset("https://away.org/"));
    EXPECT_EQ(some.locks[0].sentBack, (std::vector<std::string>{"https://c.org/"}));
    EXPECT_EQ(some.locks[0].resetTabs, (std::vector<std::string>{"front", "later"}));
}

TEST_F(ChromeGuardTest, FailedChecksBecomeAProblemAndClearOnSuccess) {
    ASSERT_EQ(finish(clock, guard->prepare({lockOfFirstTab()})), std::nullopt);
    person({{"do", "knobs"}, {"knobs", {{"hung", true}}}});
    for (int i = 0; i < 3; ++i) pass(clock, *guard);
    EXPECT_EQ(guard->health().transient, EngineProblem::browserNotResponding());
    EXPECT_FALSE(guard->healthy());
    person({{"do", "knobs"}, {"knobs", {{"hung", false}}}});
    pass(clock, *guard);
    EXPECT_TRUE(guard->healthy());
    EXPECT_EQ(logLinesContaining(name + " is responding again").size(), 1U);
}

TEST_F(ChromeGuardTest, PacingAndPausedGuardsStartNoPass) {
    ASSERT_EQ(finish(clock, guard->prepare({lockOfFirstTab()})), std::nullopt);
    pass(clock, *guard);
    const EngineMoment first = guard->lastRun();
    clock.advance(0.1);
    guard->tick();
    EXPECT_FALSE(guard->inFlight());
    EXPECT_EQ(guard->lastRun(), first);
    guard->setPaused(true);
    clock.advance(1);
    guard->tick();
    EXPECT_FALSE(guard->inFlight());
}

TEST_F(ChromeGuardTest, AbandonPutsTheFrontTabBack) {
    person({{"do", "selectTab"}, {"window", windows[0]}, {"tab", secondTab}});
    ASSERT_EQ(window(windows[0])["current"], 2);
    ASSERT_EQ(finish(clock, guard->prepare({lockOfFirstTab()})), std::nullopt);
    EXPECT_EQ(window(windows[0])["current"], 1);  // the chosen tab came to the front
    finish(clock, guard->abandon());
    EXPECT_EQ(window(windows[0])["current"], 2);
    EXPECT_TRUE(guard->paused());
}

TEST_F(ChromeGuardTest, APinnedPidNowAnotherProgramIsDropped) {
    ASSERT_EQ(finish(clock, guard->prepare({lockOfFirstTab()})), std::nullopt);
    guard->refreshPin(true);
    EXPECT_EQ(guard->pinnedPID(), pid);

    BrowserApp renamed = app;
    renamed.bundleID = "org.other.App";
    auto stranger = BrowserGuard::make(renamed, false, std::nullopt, GuardHooks{.desktop = sim});
    ASSERT_EQ(finish(clock, stranger->prepare({BrowserLock::wholeWindow(renamed, pid, std::to_string(windows[0]))})),
              std::nullopt);
    stranger->refreshPin(false);
    EXPECT_EQ(stranger->pinnedPID(), std::nullopt);
    EXPECT_EQ(logLinesContaining(name + " pid " + std::to_string(pid) + " is gone").size(), 1U);
}

TEST_F(ChromeGuardTest, AUserCopyIsANewProcessBesideAnAutomationCopy) {
    // The running Chrome is the user's: launching brings it forward. Taken
    // for an automation copy, launching starts another, the user's own.
    auto chromes = [&] {
        int count = 0;
        for (const auto& running : sim->runningApps()) count += running.bundleID == app.bundleID && !running.terminated;
        return count;
    };
    guard->launchUserCopy(false);
    EXPECT_EQ(chromes(), 1);

    auto beside = BrowserGuard::make(app, false, std::nullopt,
                                     GuardHooks{.desktop = sim, .isAutomation = [this](Pid p) { return p == pid; }});
    beside->launchUserCopy(false);
    EXPECT_EQ(chromes(), 2);
}

}  // namespace
}  // namespace tarnhollow::engine
