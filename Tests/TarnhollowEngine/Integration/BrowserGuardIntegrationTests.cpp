// Browser guards in a real engine session on a served simulated desktop, with
// the live drivers: a Chrome tab held to its site and the other windows
// minimized, a Safari session window opened by the scripts and reopened when
// closed, a refused permission, and start pages.

#include <cstdlib>
#include <sys/wait.h>

#include "Platform/System/Spawn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EngineScene.h"
#include "Support/ProcessHelpers.h"
#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"
#include "TarnhollowEngine/Guard/LiveBrowsers.h"

namespace tarnhollow::engine::enginetest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The bundle ID ties each entry to the rest of the scene: withBrowsers installs the app under it,
// and scene.pidOf looks the process up by it.
const BrowserApp chrome{"com.google.Chrome", "Google Chrome", "Google Chrome", BrowserFamily::chromium};
const BrowserApp safari{"com.apple.Safari", "Safari", "Safari", BrowserFamily::safari};
const BrowserApp firefox{"org.mozilla.firefox", "Firefox", "Firefox", BrowserFamily::firefox};

// Apps in moreInstalled are put on the scenario's running list too, so all three browsers are up
// before a test begins. No windows are listed for them, so a test opens the ones it needs.
SceneOptions withBrowsers() {
    SceneOptions options;
    // Chrome has to stay at index 0, because withChromeWindowAtLaunch adds its window to that
    // entry.
    options.moreInstalled = json::array(
        {{{"bundleID", chrome.bundleID}, {"name", chrome.name}, {"bundlePath", "/Applications/Google Chrome.app"}},
         {{"bundleID", safari.bundleID}, {"name", safari.name}, {"bundlePath", "/Applications/Safari.app"}},
         {{"bundleID", firefox.bundleID}, {"name", firefox.name}, {"bundlePath", "/Applications/Firefox.app"}}});
    return options;
}

// Plays both sides of a session: browser() does what a user would do in a browser, start() runs
// the engine against it, and state() and its helpers read the result back from the desktop. The
// engine's own view is checked separately, through its statistics and log.
class BrowserSession : public ::testing::Test {
protected:
    // The options come in through the constructor because the desktop is served while scene is
    // being built; a derived fixture couldn't change the scenario later.
    explicit BrowserSession(SceneOptions options = withBrowsers()) : scene(std::move(options)) {}
    // The check is fatal, so the drivers aren't pointed at a desktop that didn't come up. The
    // script tool is replaced by the built one, so scripts run against the simulated desktop.
    void SetUp() override {
        ASSERT_TRUE(scene.ready());
        useLiveBrowsers(scene.desk);
        setOSAScriptTool(tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/osascript").string());
    }
    // Many tests end the session themselves to read its statistics, so it is ended here only if
    // still running. That comes before the tool override is dropped, since ending a session still
    // has minimized windows to give back.
    void TearDown() override {
        if (scene.engine && !scene.engine->ended()) (void)scene.end();
        setOSAScriptTool(std::nullopt);
    }

    // Sends one browser request straight to the desktop, not through the engine's drivers. The
    // reply to an "open" carries the new window's and tab's ids, which the tests put into locks
    // and later requests. A missing answer fails the test without stopping it and yields null
    // JSON.
    json browser(const BrowserApp& app, json request) {
        request["op"] = "browser";
        request["pid"] = scene.pidOf(app.bundleID);
        auto answer = scene.desk->automate(request.dump(), 5);
        EXPECT_TRUE(answer.has_value()) << request.dump();
        return answer ? json::parse(*answer) : json();
    }
    json state(const BrowserApp& app) {
        auto answer = scene.desk->automate(json{{"op", "browserState"}, {"pid", scene.pidOf(app.bundleID)}}.dump(), 5);
        return answer ? json::parse(*answer) : json();
    }
    // Returns a copy of the window's state, or null if no window has the id. Indexing that null
    // result gives null again, which equals neither true nor false, so a vanished window satisfies
    // neither a "minimized" nor a "not minimized" check.
    json window(const BrowserApp& app, std::uint64_t id) {
        const json all = state(app);
        for (const auto& w : all["windows"]) {
            if (w["id"] == id) return w;
        }
        return {};
    }
    // Returns the error message when preparing fails and nullopt once the session runs, so tests
    // compare with nullopt for success and read the text for a refusal. The engine is stored in
    // scene, where TearDown finds it, and gets its delegate before it starts so that early
    // statuses aren't missed.
    std::optional<std::string> start(EngineTarget target) {
        // The last argument is the dry-run flag; it is off because these tests need the windows to
        // be really moved, minimized and reopened.
        auto config = EngineConfig::withTarget(std::move(target), {}, false);
        SessionEnvironment environment{.desktop = scene.desk,
                                       .recoveryFolder = scene.recoveryDir,
                                       .watcher = scene.watcher,
                                       .hotKeys = scene.desk};
        auto prepared = platform::dispatch::blockOn(SessionEngine::prepare(std::move(config), nullptr, environment));
        if (!prepared) return prepared.error().message;
        scene.engine = *prepared;
        scene.engine->setDelegate(scene.statuses);
        scene.engine->start();
        return std::nullopt;
    }

    // Finds a session window by its number of tabs. It works where the session has two pages and
    // each window of the user's has one, so windowsWith(app, 2) leaves the user's out.
    std::vector<json> windowsWith(const BrowserApp& app, std::size_t tabs) {
        std::vector<json> found;
        const json all = state(app);
        for (const auto& w : all["windows"]) {
            if (w["tabs"].size() == tabs) found.push_back(w);
        }
        return found;
    }

    EngineScene scene;
};

// The lock names the docs window and tab by the ids from their "open" reply, so the session adopts
// an existing window. The mail window has to be minimized, and the docs tab, sent to
// away.example.org, has to come back to the page it was locked to.
TEST_F(BrowserSession, AChromeTabSentBackIsCountedAndOtherWindowsMinimized) {
    const json docs = browser(chrome, {{"do", "open"}, {"url", "https://docs.example.com/a"}, {"newWindow", true}});
    const json mail = browser(chrome, {{"do", "open"}, {"url", "https://mail.example.net/"}, {"newWindow", true}});
    const Pid pid = scene.pidOf(chrome.bundleID);
    // The lock takes window and tab ids as text, while the desktop answers with numbers, hence the
    // conversions. The tab entry holds its id, its position counted from 1, the page to go back
    // to, the address it is held to and a title.
    BrowserLock lock{chrome,
                     pid,
                     std::to_string(docs["window"].get<std::uint64_t>()),
                     {{std::to_string(docs["tab"].get<std::uint64_t>()), 1, "https://docs.example.com/a",
                       "https://docs.example.com/", "Docs"}}};
    ASSERT_EQ(start(EngineTarget::browserTab(lock)), std::nullopt);

    EXPECT_TRUE(eventually([&] { return window(chrome, mail["window"])["minimized"] == true; }, 10));
    browser(
        chrome,
        {{"do", "navigate"}, {"window", docs["window"]}, {"tab", docs["tab"]}, {"url", "https://away.example.org/"}});
    EXPECT_TRUE(eventually(
        [&] { return window(chrome, docs["window"])["tabs"][0]["url"] == "https://docs.example.com/a"; }, 10));
    // Waited for separately from the address: the page can be seen back in the tab before the
    // engine has counted it.
    EXPECT_TRUE(eventually([&] { return scene.engine->stats().pagesSentBack >= 1; }, 5));

    const SessionStats stats = scene.end();
    // The wait above accepted one or more; the final figure must be exactly one, so a single
    // navigation that was sent back twice would fail here.
    EXPECT_EQ(stats.pagesSentBack, 1);
    EXPECT_EQ(window(chrome, mail["window"])["minimized"], false);  // given back at the end
}

// The lock lists two pages although the user's window has one tab. The engine opens a window of
// its own for them and treats the user's as just another window to minimize.
TEST_F(BrowserSession, ASafariSessionWindowClosedIsReopened) {
    const json own = browser(safari, {{"do", "open"}, {"url", "https://mail.example.net/"}, {"newWindow", true}});
    const Pid pid = scene.pidOf(safari.bundleID);
    BrowserLock lock{safari,
                     pid,
                     std::to_string(own["window"].get<std::uint64_t>()),
                     {{"1", 1, "https://docs.example.com/a", "https://docs.example.com/", "Docs"},
                      {"2", 2, "https://news.example.org/", "https://news.example.org/", "News"}}};
    ASSERT_EQ(start(EngineTarget::browserTab(lock)), std::nullopt);
    ASSERT_FALSE(scene.logLines("session window ").empty());

    // The user's own window is minimized; the session window holds both pages.
    EXPECT_TRUE(eventually([&] { return window(safari, own["window"])["minimized"] == true; }, 10));
    // The session window's id isn't handed out, so it is taken as the one that differs from the
    // user's. Zero stands for none found and is ruled out before the id is used.
    std::uint64_t session = 0;
    const json all = state(safari);
    for (const auto& w : all["windows"]) {
        if (w["id"] != own["window"]) session = w["id"].get<std::uint64_t>();
    }
    ASSERT_NE(session, 0U);
    EXPECT_EQ(window(safari, session)["tabs"].size(), 2U);

    browser(safari, {{"do", "closeWindow"}, {"window", session}});
    // Waiting for the log line makes sure the reopening is over before the session ends; otherwise
    // the count of reopens could be read too early.
    EXPECT_TRUE(eventually([&] { return !scene.logLines("opened a new one (1/5) with").empty(); }, 15));
    EXPECT_EQ(scene.end().reopens, 1);
    EXPECT_EQ(window(safari, own["window"])["minimized"], false);
}

TEST_F(BrowserSession, RefusedAutomationEndsTheStartWithAdvice) {
    // This process joins as the app: the runner's scripts are its Apple events.
    ASSERT_TRUE(scene.desk->registerSelf({.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow"}));
    // The grant's controller is the bundle ID this process has just registered under. With another
    // ID the denial would not apply to the scripts run from here, and the start would go through.
    const auto denied = scene.served.control(
        {"browser-permissions",
         R"({"automation": {"grants": [{"controller": "io.velmorra.tarnhollow", "target": "com.apple.Safari", "state": "denied"}]}})"});
    ASSERT_EQ(denied.status, 0) << denied.output;
    const json own = browser(safari, {{"do", "open"}, {"url", "https://mail.example.net/"}, {"newWindow", true}});
    BrowserLock lock{safari,
                     scene.pidOf(safari.bundleID),
                     std::to_string(own["window"].get<std::uint64_t>()),
                     {{"1", 1, "https://docs.example.com/a", "https://docs.example.com/", ""}}};
    // The refusal has to surface from prepare as a message, before any engine exists. The text is
    // checked in three parts: the browser it concerns, the error number, and the advice on a line
    // of its own.
    const auto refused = start(EngineTarget::browserTab(lock));
    ASSERT_TRUE(refused);
    EXPECT_THAT(*refused, HasSubstr("Can\u2019t control Safari: "));
    EXPECT_THAT(*refused, HasSubstr("-1743"));
    EXPECT_THAT(*refused, HasSubstr("\nAllow it in System Settings \u2192 Privacy & Security \u2192 Automation"));
}

// Chrome already has a window with the mail page, so the two start pages must go into a second one
// rather than be added to the user's. They differ in scope, one held to its site and one to its
// page, but both open in the order given.
TEST_F(BrowserSession, StartPagesOpenAndLockANewWindow) {
    browser(chrome, {{"do", "open"}, {"url", "https://mail.example.net/"}, {"newWindow", true}});
    const std::vector<StartPage> pages = {
        StartPage::withScope("https://docs.example.com/a", StartPage::Scope::site),
        StartPage::withScope("https://news.example.org/today", StartPage::Scope::page)};
    ASSERT_EQ(start(EngineTarget::browserFront(chrome, pages)), std::nullopt);
    // Copied out of the temporary state, so the iterator found below stays valid for the rest of
    // the test.
    const auto windows = state(chrome)["windows"];
    ASSERT_EQ(windows.size(), 2U);
    const auto opened =
        std::find_if(windows.begin(), windows.end(), [](const json& w) { return w["tabs"].size() == 2; });
    ASSERT_NE(opened, windows.end());
    EXPECT_EQ((*opened)["tabs"][0]["url"], "https://docs.example.com/a");
    EXPECT_EQ((*opened)["tabs"][1]["url"], "https://news.example.org/today");
    // Searching with the id of the window found on the desktop proves that the engine locked this
    // very window and not merely that it opened one.
    EXPECT_EQ(scene.logLines("session window " + std::to_string((*opened)["id"].get<std::uint64_t>())).size(), 2U);
}

// Same start pages as for Chrome, but driven through Safari's scripts. It also follows the user's
// window through the session: minimized while it runs, given back when it ends.
TEST_F(BrowserSession, SafariStartPagesOpenAndLockANewWindow) {
    const json own = browser(safari, {{"do", "open"}, {"url", "https://mail.example.net/"}, {"newWindow", true}});
    const std::vector<StartPage> pages = {
        StartPage::withScope("https://docs.example.com/a", StartPage::Scope::site),
        StartPage::withScope("https://news.example.org/today", StartPage::Scope::page)};
    ASSERT_EQ(start(EngineTarget::browserFront(safari, pages)), std::nullopt);
    const auto opened = windowsWith(safari, 2);
    ASSERT_EQ(opened.size(), 1U) << state(safari).dump();
    EXPECT_EQ(opened[0]["tabs"][0]["url"], "https://docs.example.com/a");
    EXPECT_EQ(opened[0]["tabs"][1]["url"], "https://news.example.org/today");
    EXPECT_EQ(scene.logLines("session window " + std::to_string(opened[0]["id"].get<std::uint64_t>())).size(), 1U);
    EXPECT_TRUE(eventually([&] { return window(safari, own["window"])["minimized"] == true; }, 10));
    scene.end();
    EXPECT_EQ(window(safari, own["window"])["minimized"], false);
}

// Firefox goes through a driver of its own, so the whole path is covered in one test: opening the
// pages, minimizing the user's window, sending a tab back and giving the window back at the end.
TEST_F(BrowserSession, FirefoxStartPagesOpenAndLockANewWindow) {
    const json own = browser(firefox, {{"do", "open"}, {"url", "https://mail.example.net/"}, {"newWindow", true}});
    const std::vector<StartPage> pages = {
        StartPage::withScope("https://docs.example.com/a", StartPage::Scope::site),
        StartPage::withScope("https://news.example.org/today", StartPage::Scope::page)};
    ASSERT_EQ(start(EngineTarget::browserFront(firefox, pages)), std::nullopt);
    const auto opened = windowsWith(firefox, 2);
    ASSERT_EQ(opened.size(), 1U) << state(firefox).dump();
    EXPECT_EQ(opened[0]["tabs"][0]["url"], "https://docs.example.com/a");
    EXPECT_EQ(opened[0]["tabs"][1]["url"], "https://news.example.org/today");
    // The engine logs Firefox windows under ids that begin with "ff", not under the desktop's
    // numbers, so the search can't use the id in opened[0] as the Chrome and Safari tests do.
    EXPECT_EQ(scene.logLines("session window ff").size(), 2U);
    EXPECT_TRUE(eventually([&] { return window(firefox, own["window"])["minimized"] == true; }, 10));

    // The tab in front wanders off its site and is sent back to its page.
    browser(firefox, {{"do", "navigate"},
                      {"window", opened[0]["id"]},
                      {"tab", opened[0]["tabs"][0]["id"]},
                      {"url", "https://away.example.org/"}});
    EXPECT_TRUE(eventually([&] { return scene.engine->stats().pagesSentBack >= 1; }, 15));
    // The state is read afresh, because opened is a copy from before the navigation. With at(0), a
    // session window that is gone or has lost a tab throws instead of reading past the end.
    EXPECT_EQ(windowsWith(firefox, 2).at(0)["tabs"][0]["url"], "https://docs.example.com/a");
    scene.end();
    EXPECT_EQ(window(firefox, own["window"])["minimized"], false);
}

// Locks an existing Firefox window. The lock needs the ids the Firefox driver uses, which are read
// through that driver first; the requests that play the user still go by the desktop's ids from
// docs and mail.
TEST_F(BrowserSession, AFirefoxTabSentBackIsCountedAndOtherWindowsMinimized) {
    const json docs = browser(firefox, {{"do", "open"}, {"url", "https://docs.example.com/a"}, {"newWindow", true}});
    const json mail = browser(firefox, {{"do", "open"}, {"url", "https://mail.example.net/"}, {"newWindow", true}});
    const Pid pid = scene.pidOf(firefox.bundleID);
    const auto read = browserDrivers().readFirefox(pid);
    ASSERT_TRUE(read.has_value()) << read.error().detail;
    // The two sets of ids have no common key, so the window is matched by the page it shows. That
    // is enough because the two windows show different addresses.
    const auto shown = std::find_if(read->windows.begin(), read->windows.end(), [](const FirefoxSnapshot::Window& w) {
        return w.url == "https://docs.example.com/a";
    });
    ASSERT_NE(shown, read->windows.end());
    BrowserLock lock{firefox,
                     pid,
                     shown->id,
                     {{*shown->selected, 1, "https://docs.example.com/a", "https://docs.example.com/", "Docs"}}};
    ASSERT_EQ(start(EngineTarget::browserTab(lock)), std::nullopt);

    EXPECT_TRUE(eventually([&] { return window(firefox, mail["window"])["minimized"] == true; }, 10));
    browser(
        firefox,
        {{"do", "navigate"}, {"window", docs["window"]}, {"tab", docs["tab"]}, {"url", "https://away.example.org/"}});
    EXPECT_TRUE(eventually(
        [&] { return window(firefox, docs["window"])["tabs"][0]["url"] == "https://docs.example.com/a"; }, 15));
    EXPECT_TRUE(eventually([&] { return scene.engine->stats().pagesSentBack >= 1; }, 5));
    EXPECT_EQ(scene.end().pagesSentBack, 1);
    EXPECT_EQ(window(firefox, mail["window"])["minimized"], false);
}

// Three windows tell the cases apart: docs is locked, mail is minimized by the guard, and old was
// already minimized by the user. A break must bring back mail and leave old alone, and resuming
// must minimize mail again.
TEST_F(BrowserSession, ABreakGivesBackWhatTheGuardMinimizedOnly) {
    const json docs = browser(chrome, {{"do", "open"}, {"url", "https://docs.example.com/a"}, {"newWindow", true}});
    const json mail = browser(chrome, {{"do", "open"}, {"url", "https://mail.example.net/"}, {"newWindow", true}});
    const json old = browser(chrome, {{"do", "open"}, {"url", "https://old.example.net/"}, {"newWindow", true}});
    // Has to happen before the session starts, so that the guard finds this window already
    // minimized and doesn't count it among its own.
    browser(chrome, {{"do", "minimize"}, {"window", old["window"]}});
    BrowserLock lock{chrome,
                     scene.pidOf(chrome.bundleID),
                     std::to_string(docs["window"].get<std::uint64_t>()),
                     {{std::to_string(docs["tab"].get<std::uint64_t>()), 1, "https://docs.example.com/a",
                       "https://docs.example.com/", "Docs"}}};
    ASSERT_EQ(start(EngineTarget::browserTab(lock)), std::nullopt);
    // Fatal on purpose: if mail had never been minimized, the check after the pause would pass
    // without showing that anything was given back.
    ASSERT_TRUE(eventually([&] { return window(chrome, mail["window"])["minimized"] == true; }, 10));

    // Waits for the pause to complete, so the windows can be checked at once without polling.
    platform::dispatch::blockOn(scene.engine->pause());
    EXPECT_EQ(window(chrome, mail["window"])["minimized"], false);
    EXPECT_EQ(window(chrome, old["window"])["minimized"], true);
    platform::dispatch::blockOn(scene.engine->resume());
    EXPECT_TRUE(eventually([&] { return window(chrome, mail["window"])["minimized"] == true; }, 10));
}

// Chrome opens one window when it starts, as a browser restoring its last
// window does.
SceneOptions withChromeWindowAtLaunch() {
    SceneOptions options = withBrowsers();
    // Entry 0 is Chrome in withBrowsers. The window belongs to the installed app, so it opens
    // again when the engine launches a new copy.
    options.moreInstalled[0]["windows"] =
        json::array({{{"bounds", {{"x", 100}, {"y", 100}, {"width", 900}, {"height", 700}}}}});
    return options;
}

class LaunchedBrowserSession : public BrowserSession {
protected:
    LaunchedBrowserSession() : BrowserSession(withChromeWindowAtLaunch()) {}
};

// Chrome is killed first, so the engine has to launch it, supervise the new process and open the
// start page there. The log counts of one show that a single launch attempt was enough.
TEST_F(LaunchedBrowserSession, ABrowserNotRunningIsLaunchedAndPinned) {
    const Pid quit = scene.pidOf(chrome.bundleID);
    ASSERT_TRUE(scene.desk->forceTerminate(quit));
    // Starting earlier could still find the old process. An app that has quit may be gone from the
    // desktop or still be listed as terminated, and both count.
    ASSERT_TRUE(eventually(
        [&] {
            const auto app = scene.desk->app(quit);
            return !app || app->terminated;
        },
        5));
    ASSERT_EQ(start(EngineTarget::browserFront(
                  chrome, {StartPage::withScope("https://docs.example.com/a", StartPage::Scope::site)})),
              std::nullopt);
    EXPECT_EQ(scene.logLines("launching Google Chrome (1/3)").size(), 1U);
    // Skips terminated entries, which may still include the Chrome that was killed. Zero means no
    // live copy was found.
    Pid launched = 0;
    for (const auto& app : scene.desk->runningApps()) {
        if (app.bundleID == chrome.bundleID && !app.terminated) launched = app.pid;
    }
    ASSERT_NE(launched, 0);
    EXPECT_NE(launched, quit);
    EXPECT_EQ(scene.logLines("supervising Google Chrome pid " + std::to_string(launched)).size(), 1U);
    EXPECT_EQ(scene.logLines("Google Chrome has just started").size(), 1U);
    // The window it restored is the user's; the start page has one of its own.
    auto answer = scene.desk->automate(json{{"op", "browserState"}, {"pid", launched}}.dump(), 5);
    ASSERT_TRUE(answer);
    const json all = json::parse(*answer);
    ASSERT_EQ(all["windows"].size(), 2U);
    // The session never lost a window here; launching the browser itself counts as the one reopen.
    EXPECT_EQ(scene.end().reopens, 1);
}

// The session runs in a separate process, since it has to die without any chance to clean up while
// this test goes on watching the desktop. What is put back afterwards can only be the watcher's
// work.
TEST_F(BrowserSession, ASigkilledSessionsSafariWindowsArePutBackByTheWatcher) {
    const std::string bundle = (scene.temp / "Tarnhollow.app").string();
    // The watcher is told to relaunch this bundle path, so an app must be installed there for the
    // reopening to show up on the desktop.
    ASSERT_TRUE(scene.desk->install({.bundleID = "io.velmorra.tarnhollow",
                                     .name = "Tarnhollow",
                                     .bundlePath = bundle,
                                     .policy = desktop::ActivationPolicy::accessory}));
    // The owner is told to run for 60 seconds but to die after 6, which leaves time to see the
    // window minimized first. Its errors are passed through so that they show up in the test's
    // output.
    auto owner = platform::system::spawnProcess(
        {.path = tarnhollow::testing::builtExecutable("Tools/EngineDemo/tarnhollow-engine-demo").string(),
         .arguments = {"owner", "--watcher",
                       tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow").string(), "--browser",
                       "--relaunch", bundle, "--seconds", "60", "--die-after", "6"},
         .environment = ownerEnvironment(
             scene, (scene.temp / "owner.log").string(),
             {"TARNHOLLOW_OSASCRIPT=" + tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/osascript").string()}),
         .output = platform::system::Stdio::null,
         .error = platform::system::Stdio::inherit});
    ASSERT_TRUE(owner) << owner.error();
    // The demo starts a Safari copy of its own: count over every copy.
    const auto minimizedWindows = [&] {
        int count = 0;
        for (const auto& app : scene.desk->runningApps()) {
            if (app.bundleID != safari.bundleID || app.terminated) continue;
            auto answer = scene.desk->automate(json{{"op", "browserState"}, {"pid", app.pid}}.dump(), 5);
            if (!answer) continue;
            const json all = json::parse(*answer);
            for (const auto& w : all["windows"]) count += w["minimized"] == true ? 1 : 0;
        }
        return count;
    };
    EXPECT_TRUE(eventually([&] { return minimizedWindows() == 1; }, 10));  // the user's own window
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the owner lives and its pid once it has been reaped,
    // so the run loop keeps turning between tries.
    ASSERT_TRUE(eventually([&] { return ::waitpid(owner->pid, &status, WNOHANG) == owner->pid; }, 15));
    // Death by signal is the point of the test: an owner that exited normally could have given the
    // window back itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(eventually([&] { return minimizedWindows() == 0; }, 15));
    // As with an app session, the watcher reopens the app.
    EXPECT_TRUE(eventually([&] { return scene.pidOf("io.velmorra.tarnhollow") != 0; }, 10));
}

}  // namespace
}  // namespace tarnhollow::engine::enginetest
