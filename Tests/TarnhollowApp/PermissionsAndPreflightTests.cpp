// The browser permissions (automation and Accessibility, as the desktop keeps
// them) and the preflight's one issue, a browser running twice.

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowApp/LivePermissions.h"
#include "TarnhollowApp/LivePreflight.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
using core::BrowserAccess;
using core::BrowserRef;
using core::PlanTarget;
using nlohmann::json;
using ::testing::ElementsAre;

// Runs the permission and preflight adapters against a simulated desktop held in this process,
// with a manual clock, so that a minute of waiting costs no real time. A test installs and
// launches browsers on the desktop, tells it how to answer permission questions, then drives an
// adapter's task through run(), which moves the clock until the task ends. Both fixtures take the
// desktop and the clock from one base class. Where a test replaces the desktop, it also builds a
// new adapter on it, since an adapter is given its desktop when it is made.
const BrowserRef chromeRef{"com.google.Chrome", "Chrome", "Google Chrome"};
const BrowserRef safariRef{"com.apple.Safari", "Safari", "Safari"};
const BrowserRef firefoxRef{"org.mozilla.firefox", "Firefox", "Firefox"};
const BrowserRef nightlyRef{"org.mozilla.nightly", "Firefox Nightly", "Firefox Nightly"};

class BrowserDesktopTest : public ::testing::Test {
protected:
    // Gives the app one window and, when asked, a delay in seconds before it quits. The fatal
    // assertion leaves only this helper, so after a failed install the calling test still goes on.
    void install(const BrowserRef& browser, double quitDelay = 0) {
        desktop::InstalledApp app;
        app.bundleID = browser.bundleID;
        app.name = browser.fullName;
        app.bundlePath = "/Applications/" + browser.fullName + ".app";
        app.windows = {desktop::NewWindow{}};
        app.behaviour.quitDelay = quitDelay;
        ASSERT_TRUE(desk->install(app));
    }
    // Answers 0 when the launch fails, after recording the failure without stopping the test.
    // Calling it twice for one browser is how the preflight tests get two copies with separate
    // process ids.
    desktop::Pid launch(const BrowserRef& browser, std::vector<std::string> arguments = {}) {
        auto app = desk->launch(browser.bundleID, desktop::OpenOptions{true, std::move(arguments)});
        EXPECT_TRUE(app.has_value());
        return app ? app->pid : 0;
    }
    // May be called again in mid-test: the Accessibility test uses it to flip the switch while a
    // request is still waiting.
    void permissions(const json& description) {
        ASSERT_TRUE(desk->automate(json{{"op", "browserPermissions"}, {"permissions", description}}.dump(), 5));
    }
    template <class T>
    T run(dispatch::Task<T> task) {
        // The detached task writes into these two locals. The loop gives it at most 2000 steps of
        // 0.05 s, which is 100 simulated seconds and enough for the longest wait tested here, 60
        // s. A task that never ends fails the test and yields a default T.
        std::optional<T> result;
        bool done = false;
        dispatch::detail::storeResult(std::move(task), &result, &done).detach();
        for (int step = 0; step < 2000 && !done; ++step) {
            // Work that is ready now runs before time moves, so a task that has nothing to wait
            // for finishes with the clock unchanged.
            clock.settle();
            if (!done) clock.advance(0.05);
        }
        EXPECT_TRUE(done);
        return result.value_or(T{});
    }

    // Declared before the desktop, so it exists when the desktop is made and is destroyed after
    // it.
    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
};

// ---- Permissions ----------------------------------------------------------------

class LivePermissionsTest : public BrowserDesktopTest {
protected:
    // What has been asked is remembered outside any one adapter, so it is cleared both before and
    // after each test; otherwise a Firefox request in one test would turn "not determined" into
    // "denied" in the next.
    LivePermissionsTest() { LivePermissions::forgetAskingForTests(); }
    ~LivePermissionsTest() override { LivePermissions::forgetAskingForTests(); }

    // Work handed over for the background runs at once on the caller's thread, which keeps the
    // tests deterministic. The log callback writes to a member constructed after this one, so it
    // must not be called while the adapter is being built.
    LivePermissions adapter{LivePermissions::Options{desk, [](std::function<void()> work) { work(); },
                                                     [this](const std::string& line) { lines.push_back(line); }}};
    std::vector<std::string> lines;
};

// Only 0 and -1743 settle the matter. The other statuses in the table leave the access
// undetermined, so the browser can still be asked about later.
TEST(LivePermissionsRules, AutomationAnswersAsTheCoreReadsThem) {
    for (const auto& [status, access] :
         std::vector<std::pair<int, BrowserAccess>>{{0, BrowserAccess::granted},
                                                    {-1743, BrowserAccess::denied},
                                                    {-1744, BrowserAccess::notDetermined},
                                                    {-600, BrowserAccess::notDetermined},
                                                    {-1712, BrowserAccess::notDetermined}}) {
        EXPECT_EQ(LivePermissions::fromAutomationStatus(status), access) << status;
    }
}

// The prompt's answer is set up before the first read, yet that read still says "not determined":
// reading must not trigger the prompt. Only the request does, and the next read then agrees with
// what the request returned.
TEST_F(LivePermissionsTest, AutomationIsReadWithoutAskingThenAskedOnce) {
    for (const char* answer : {"granted", "denied"}) {
        SCOPED_TRACE(answer);
        // Each answer needs its own desktop, because an answer once given is kept. The adapter
        // below is made after this line so that it gets the new one.
        desk = desktopsim::makeInProcessDesktop();
        LivePermissions fresh(LivePermissions::Options{desk, [](std::function<void()> work) { work(); }, nullptr});
        install(chromeRef);
        launch(chromeRef);
        permissions({{"automation", {{"default", "notDetermined"}, {"promptAnswer", answer}}}});
        EXPECT_EQ(fresh.access(chromeRef), BrowserAccess::notDetermined);
        const auto expected = std::string(answer) == "granted" ? BrowserAccess::granted : BrowserAccess::denied;
        EXPECT_EQ(run(fresh.request(chromeRef)), expected);
        EXPECT_EQ(fresh.access(chromeRef), expected);
    }
}

// Safari is installed but not launched, so the single running app found at the end can only have
// been started by the request.
TEST_F(LivePermissionsTest, ABrowserNotRunningIsOpenedInTheBackgroundFirst) {
    install(safariRef);
    permissions({{"automation", {{"default", "notDetermined"}, {"promptAnswer", "granted"}}}});
    EXPECT_EQ(adapter.access(safariRef), BrowserAccess::notDetermined);
    EXPECT_EQ(run(adapter.request(safariRef)), BrowserAccess::granted);
    const auto apps = desk->runningApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].bundleID, safariRef.bundleID);
    EXPECT_FALSE(apps[0].active) << "opened without being brought forward";
}

// The desktop's Accessibility switch says only on or off, so "off" alone cannot tell never asked
// from refused. The same false reads as "not determined" before the request and as "denied" after
// it.
TEST_F(LivePermissionsTest, FirefoxNeverAskedThenRefusedAfterAMinuteOfWaiting) {
    permissions({{"accessibility", {{"default", false}}}});
    EXPECT_EQ(adapter.access(firefoxRef), BrowserAccess::notDetermined);
    const double start = clock.nowSeconds();
    EXPECT_EQ(run(adapter.request(firefoxRef)), BrowserAccess::denied);
    EXPECT_GE(clock.nowSeconds() - start, 60.0);
    EXPECT_EQ(adapter.access(firefoxRef), BrowserAccess::denied);
    // Nightly was never asked about, but the Accessibility answer is shared by the Firefox family,
    // so asking for one settles both.
    EXPECT_EQ(adapter.access(nightlyRef), BrowserAccess::denied);
}

TEST_F(LivePermissionsTest, AccessibilityGrantedWhileWaitingIsSeenAtTheNextLook) {
    permissions({{"accessibility", {{"default", false}}}});
    auto asking = adapter.request(firefoxRef);
    std::optional<BrowserAccess> answer;
    bool done = false;
    // Started by hand rather than through run(), which would not return until the task ended; this
    // test has to change the permission halfway.
    dispatch::detail::storeResult(std::move(asking), &answer, &done).detach();
    // Ten seconds is well inside the minute the request is willing to wait, so it must still be
    // pending.
    clock.advance(10);
    EXPECT_FALSE(done);
    // The desktop asked the person, once, however often the adapter looked.
    auto prompts = json::parse(*desk->automate(R"({"op": "prompts"})", 5));
    ASSERT_EQ(prompts.size(), 1u) << prompts.dump();
    EXPECT_EQ(prompts[0]["permission"], "accessibility");
    permissions({{"accessibility", {{"default", true}}}});
    // Half a second has to be enough for the next look, which bounds how far apart the adapter's
    // looks may be.
    clock.advance(0.5);
    clock.settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(answer, BrowserAccess::granted);
    EXPECT_EQ(adapter.access(firefoxRef), BrowserAccess::granted);
}

// Installed in the order Nightly, Safari, Chrome and expected back as Chrome, Safari, Nightly, so
// the result cannot simply follow the order of installing. Plain Firefox is not installed and must
// not appear.
TEST_F(LivePermissionsTest, InstalledBrowsersInTableOrderFirefoxIncluded) {
    EXPECT_TRUE(adapter.installedBrowsers().empty());
    install(nightlyRef);
    install(safariRef);
    install(chromeRef);
    const auto found = adapter.installedBrowsers();
    std::vector<std::string> ids;
    for (const auto& browser : found) ids.push_back(browser.bundleID);
    EXPECT_THAT(ids, ElementsAre("com.google.Chrome", "com.apple.Safari", "org.mozilla.nightly"));
    EXPECT_EQ(found[0], chromeRef);
}

// "Open Settings" opens the desktop's settings window at the browser's
// page: Accessibility for a Firefox-family browser, Automation (with a
// switch for that browser) for the others.
TEST_F(LivePermissionsTest, SettingsOpenTheDesktopsPageForTheBrowser) {
    ASSERT_TRUE(desk->registerSelf({.bundleID = "io.velmorra.tarnhollow",
                                    .name = "Tarnhollow",
                                    .policy = desktop::ActivationPolicy::accessory}));
    install(chromeRef);
    // Gives the identifier of the selected page, a space, then each switch label followed by a
    // semicolon. The space is there even with no switches, so a prefix ending in a space matches a
    // whole identifier. If the tree cannot be read, the page is empty and the checks fail.
    const auto shownPage = [&] {
        auto tree = json::parse(desk->readAccessibility(0).value_or("{}"));
        std::string page, switches;
        for (const auto& window : tree.value("windows", json::array())) {
            for (const auto& node : window["tree"]["children"]) {
                const std::string id = node.value("identifier", "");
                if (node.value("selected", false)) page = id;
                if (id.starts_with("settings-switch:")) switches += node.value("label", "") + ";";
            }
        }
        return page + " " + switches;
    };
    adapter.openSettings(nightlyRef);
    EXPECT_THAT(shownPage(), ::testing::StartsWith("settings-page-accessibility "));
    adapter.openSettings(chromeRef);
    EXPECT_THAT(shownPage(), ::testing::StartsWith("settings-page-automation "));
    EXPECT_THAT(shownPage(), ::testing::HasSubstr("Chrome;"));
    EXPECT_TRUE(lines.empty()) << "nothing to log where the desktop shows its settings";
}

// ---- Preflight --------------------------------------------------------------------

class LivePreflightTest : public BrowserDesktopTest {
protected:
    // Only the browser, process id and window id differ between the cases; the remaining fields
    // are fixed filler.
    static core::WindowItem windowOf(const BrowserRef& browser, std::int32_t pid, std::string id) {
        return core::WindowItem{browser, pid, std::move(id), 1, false, 1, {}};
    }
    static core::SessionPlan planOf(std::vector<PlanTarget> targets) {
        return core::SessionPlan(std::move(targets), 25, core::ExitMode::easy, {}, core::BackdropChoice{}, {});
    }
    // Copies started for automation, as their launch arguments would say.
    std::set<std::int32_t> automated;
    // The callback looks in the set at the time of the check, so process ids added after the
    // fixture is built still count.
    LivePreflight preflight{desk, [this](std::int32_t pid) { return automated.contains(pid); }};
};

TEST_F(LivePreflightTest, ABrowserRunningTwiceIsAnIssueOnlyForAnUnchosenCopy) {
    install(chromeRef);
    install(safariRef);
    const auto a = launch(chromeRef);
    const auto b = launch(chromeRef);
    // The first Safari is marked as an automation copy and the second is the user's own, which
    // sets up the last case.
    automated.insert(launch(safariRef));
    const auto s = launch(safariRef);
    struct Case {
        const char* what;
        std::vector<PlanTarget> targets;
        std::vector<core::PreflightIssue> issues;
    };
    // Only targets naming a particular window or its tabs pick out a copy. With copies a and b
    // running, two windows of a give a single issue, naming b; one window from each leaves no copy
    // unchosen, so there is none.
    for (const auto& c : std::vector<Case>{
             {"whole browser and saved pages don't count",
              {PlanTarget::browserWhole(chromeRef), PlanTarget::browserPages(chromeRef, {})},
              {}},
             {"two windows of one copy while another runs",
              {PlanTarget::browserWindow(windowOf(chromeRef, a, "1")),
               PlanTarget::browserTabs(windowOf(chromeRef, a, "2"), {})},
              {core::PreflightIssue::runningTwice(chromeRef, b)}},
             {"a window of each copy",
              {PlanTarget::browserWindow(windowOf(chromeRef, a, "1")),
               PlanTarget::browserWindow(windowOf(chromeRef, b, "3"))},
              {}},
             {"an automation copy is not the user's", {PlanTarget::browserWindow(windowOf(safariRef, s, "1"))}, {}},
         }) {
        EXPECT_EQ(preflight.issues(planOf(c.targets)), c.issues) << c.what;
    }
}

// A copy that needs 1 s to quit is resolved between 1 and 1.5 s. One that needs 30 s is given up
// on, with false, between 5 and 5.1 s. The slack above each figure leaves room for the 0.05 s
// steps of run().
TEST_F(LivePreflightTest, ResolvingQuitsTheOtherCopyAndWaitsAtMostFiveSeconds) {
    struct Case {
        double quitDelay;
        bool resolved;
        double waitedAtMost;
    };
    for (const auto& c : std::vector<Case>{{1, true, 1.5}, {30, false, 5.1}}) {
        SCOPED_TRACE(c.quitDelay);
        desk = desktopsim::makeInProcessDesktop();
        preflight = LivePreflight(desk, [](std::int32_t) { return false; });
        install(chromeRef, c.quitDelay);
        launch(chromeRef);
        const auto other = launch(chromeRef);
        const double start = clock.nowSeconds();
        EXPECT_EQ(run(preflight.resolve(core::PreflightIssue::runningTwice(chromeRef, other))), c.resolved);
        EXPECT_LE(clock.nowSeconds() - start, c.waitedAtMost);
        EXPECT_GE(clock.nowSeconds() - start, c.resolved ? 1.0 : 5.0);
    }
    // A copy that is already gone is resolved at once.
    EXPECT_TRUE(run(preflight.resolve(core::PreflightIssue::runningTwice(chromeRef, 999999))));
}

}  // namespace
}  // namespace tarnhollow::app
