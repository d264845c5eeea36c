#include <gtest/gtest.h>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"
#include "TarnhollowEngine/Fakes/FakeBrowserDrivers.h"
#include "TarnhollowEngine/Fakes/FakeBrowserGuard.h"

namespace tarnhollow::engine {
namespace {

TEST(BrowserDriversTests, UnregisteredDriversReachNoBrowser) {
    const auto drivers = unreachableBrowserDrivers();
    EXPECT_EQ(drivers.chrome(42, 5.0), nullptr);
    EXPECT_EQ(drivers.firefox(42), nullptr);
    const auto read = drivers.readFirefox(42);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, FirefoxReadError::Kind::notResponding);
}

TEST(BrowserDriversTests, FirefoxRestoreUnminimizesOnlyMinimizedWindowsNotKept) {
    FirefoxSnapshot snapshot;
    snapshot.windows = {
        {.id = "a", .minimized = true}, {.id = "b"}, {.id = "c", .minimized = true}, {.id = "d", .minimized = true}};
    EXPECT_EQ(firefoxRestoreActions(snapshot, {"c"}),
              (std::vector<FirefoxAction>{FirefoxAction::unminimize("a"), FirefoxAction::unminimize("d")}));
    EXPECT_TRUE(firefoxRestoreActions({}, {}).empty());
}

TEST(BrowserDriversTests, ActiveTabFallsBackToTheFirst) {
    ChromeSnapshot::Window window;
    EXPECT_FALSE(window.activeTab());
    window.tabs = {{"t1", "https://a/", ""}, {"t2", "https://b/", ""}};
    window.activeTabIndex = 2;
    EXPECT_EQ(window.activeTab()->id, "t2");
    window.activeTabIndex = 3;
    EXPECT_EQ(window.activeTab()->id, "t1");
    window.activeTabIndex = 0;
    EXPECT_EQ(window.activeTab()->id, "t1");
}

TEST(BrowserDriversTests, RegisteredFakesServeUntilTheScopeEnds) {
    auto browsers = std::make_shared<testing::FakeBrowsers>();
    browsers->chrome[7].windows = {{"w1", true}, {"w2", false}};
    browsers->chrome[7].snapshotFailures = 1;
    {
        testing::BrowserDriversScope scope(browsers->drivers());
        auto driver = browserDrivers().chrome(7, 5.0);
        ASSERT_NE(driver, nullptr);
        auto always = [](const std::string&) { return true; };
        EXPECT_EQ(driver->snapshot(always, false).error().kind, ChromeDriverError::Kind::race);
        EXPECT_EQ(driver->snapshot(always, false)->windows.size(), 2u);
        EXPECT_TRUE(driver->apply({ChromeAction::unminimize("w1")}));
        EXPECT_EQ(driver->apply({ChromeAction::unminimize("w9")}).error().description, "can't find window w9");
        EXPECT_FALSE(browsers->chrome[7].windows[0].minimized);
    }
    EXPECT_EQ(browserDrivers().chrome(7, 5.0), nullptr);
}

TEST(BrowserGuardPortTests, HealthReportsStickyThenRestingThenTransient) {
    BrowserHealth health;
    EXPECT_TRUE(health.healthy());
    EXPECT_FALSE(health.reported());
    health.transient = EngineProblem::browserNotResponding();
    EXPECT_FALSE(health.healthy());
    EXPECT_EQ(health.reported(), EngineProblem::browserNotResponding());
    health.resting = BrowserHealth::Rest{EngineProblem::browserPageKeptLeaving("a.com"), 10};
    EXPECT_EQ(health.reported(), EngineProblem::browserPageKeptLeaving("a.com"));
    health.sticky = EngineProblem::browserSafetyStop();
    EXPECT_EQ(health.reported(), EngineProblem::browserSafetyStop());
}

TEST(BrowserGuardPortTests, FakeGuardAnswersThroughThePort) {
    testing::FakeBrowserGuardFactory factory;
    factory.configure = [](testing::FakeBrowserGuard& guard) { guard.prepareMessage = "Safari isn’t open."; };
    auto guard = factory.factory()(BrowserApp::safari(), false, 99);
    EXPECT_EQ(guard->pinnedPID(), 99);
    const auto message =
        platform::dispatch::blockOn(guard->prepare({BrowserLock::wholeWindow(BrowserApp::safari(), 99, "1")}));
    EXPECT_EQ(message, "Safari isn’t open.");
    EXPECT_TRUE(platform::dispatch::blockOn(guard->stop()));
    EXPECT_TRUE(guard->paused());
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made[0]->preparedLocks.size(), 1u);
}

}  // namespace
}  // namespace tarnhollow::engine
