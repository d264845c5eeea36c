// The app's identity on its own desktop, started as the run command starts
// it (the app from its bundle, the starter desktop, no identity or
// permission handed in): the watcher of a Chrome session puts the browser
// back without asking anyone, and a grant given on the desktop's prompt
// holds for the copy the watcher opens, for a later run, until it is reset.

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LaunchedApp.h"
#include "OwnDesktop.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Support/ServedScenario.h"
#include "Support/TestClockFile.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
namespace fs = std::filesystem;
using launched::AppHome;
using launched::chrome;
using launched::ctlOn;
using launched::EndAtExit;
using launched::ended;
using launched::fileText;
using launched::LaunchedApp;
using launched::menuBarLine;
using launched::ownIdentifier;
using launched::OwnDesktop;
using launched::reserveChromeTabsNow;
using launched::soon;
using launched::storeKeepsTheChromeGrant;
using nlohmann::json;

// The killed copy's record is settled and gone. (The reopened copy starts
// the reservation again, which still runs, and keeps a record of its own.)
bool recordOfGone(const AppHome& home, pid_t owner) {
    std::error_code error;
    return !fs::exists(tarnhollow::engine::Recovery::path(owner, (home.path() / "Recovery").string()), error);
}

TEST(AppIdentity, KilledInAChromeSessionOnItsOwnDesktopTheWatcherPutsTheBrowserBackWithoutAskingAnyone) {
    AppHome home;
    reserveChromeTabsNow(home);
    auto app = home.start();
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    OwnDesktop own{home.desktopSocket(app.pid)};
    const pid_t server = launched::desktopServer(own.socket);
    ASSERT_GT(server, 0);
    EndAtExit endDesktop{server};

    // The person allows it on the desktop's prompt, once.
    ASSERT_TRUE(soon([&] { return own.chromePrompt().has_value(); }, 60)) << app.seen;
    const auto asked = *own.chromePrompt();
    EXPECT_EQ(asked.value("controller", ""), ownIdentifier);
    // Allow pressed with the desktop's pointer, as a person answers it.
    ASSERT_TRUE(soon([&] { return own.pressDesktopButton(server, "prompt-allow"); }, 10)) << "no Allow on the prompt";
    ASSERT_TRUE(soon([&] { return !own.chromePrompt().has_value(); }, 10)) << "the prompt stayed after Allow";
    ASSERT_TRUE(app.waitFor("session started", 60)) << app.seen;
    ASSERT_TRUE(soon([&] { return own.anyChromeWindowMinimized() && own.anyAppHidden(); }, 30)) << app.seen;

    ::kill(app.pid, SIGKILL);
    ASSERT_TRUE(app.exited(10));
    const auto killed = std::chrono::steady_clock::now();
    EXPECT_TRUE(soon([&] { return !own.anyAppHidden() && !own.anyChromeWindowMinimized(); }, 10))
        << own.chromeWindows().dump();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    RecordProperty("secondsToPutTheDesktopBack", std::to_string(seconds));
    EXPECT_LT(seconds, 5) << "the desktop came back only after " << seconds << " s";
    EXPECT_EQ(own.prompts(), json::array());
    const auto front = own.desk->frontmostApp();

    // The copy the watcher opens is the same app to the desktop, with its grant.
    ASSERT_TRUE(soon([&] { return own.copyOtherThan(app.pid).has_value(); }, 30));
    const auto again = *own.copyOtherThan(app.pid);
    EndAtExit endAgain{again.pid};
    EXPECT_EQ(again.bundleID, ownIdentifier);
    // Opened in the background: its main window opens behind the app in
    // front, which stays in front.
    const auto mainWindowShown = [&] {
        for (const auto& window : own.desk->windowList()) {
            if (window.pid == again.pid && window.level == 0 && window.onScreen) return true;
        }
        return false;
    };
    soon(mainWindowShown, 15);
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(own.desk->frontmostApp().value_or(desktop::RunningApp{}).pid, front->pid);
    if (mainWindowShown()) {
        const auto windows = own.desk->windowList();  // front first
        const auto firstOf = [&](desktop::Pid pid) {
            return std::ranges::find_if(windows, [&](const desktop::WindowInfo& w) { return w.pid == pid && w.level == 0; });
        };
        EXPECT_LT(firstOf(front->pid) - windows.begin(), firstOf(again.pid) - windows.begin());
    }
    EXPECT_TRUE(soon([&] { return recordOfGone(home, app.pid); }, 30))
        << fileText(home.path() / ".local/state/Tarnhollow/tarnhollow.log");
    EXPECT_TRUE(storeKeepsTheChromeGrant(home));
    EXPECT_FALSE(soon([&] { return !own.prompts().empty(); }, 3)) << own.prompts().dump();
    const std::string log = fileText(home.path() / ".local/state/Tarnhollow/tarnhollow.log");
    EXPECT_EQ(log.find("kept for later"), std::string::npos) << log;

    own.desk.reset();
    ::kill(again.pid, SIGTERM);
    EXPECT_TRUE(soon([&] { return ended(again.pid); }, 60));
    EXPECT_TRUE(soon([&] { return ended(server); }, 20));
}

// Presses the Allow button of the desktop's prompt with the pointer, as a
// person does: where the desktop's own window shows it.
void clickAllowOnThePrompt(OwnDesktop& own, pid_t server) {
    ASSERT_EQ(own.ctl({"trust", std::to_string(::getpid()), "on"}).first, 0);
    auto tree = own.desk->readAccessibility(server);
    ASSERT_TRUE(tree.has_value()) << tree.error().message;
    const auto parsed = json::parse(*tree);
    for (const auto& window : parsed.value("windows", json::array())) {
        const auto frame = window["frame"].get<desktop::Rect>();
        for (const auto& element : window["tree"].value("children", json::array())) {
            if (element.value("identifier", "") != "prompt-allow") continue;
            const auto& at = element["frame"];
            const double x = frame.x + at[0].get<double>() + at[2].get<double>() / 2;
            const double y = frame.y + at[1].get<double>() + at[3].get<double>() / 2;
            ASSERT_EQ(own.ctl({"click", std::to_string(x), std::to_string(y)}).first, 0);
            return;
        }
    }
    FAIL() << "no Allow button on the desktop: " << parsed.dump();
}

// Quits from the menu-bar item's own menu, as a person quits it.
void quitFromTheMenu(OwnDesktop& own, LaunchedApp& app) {
    // The item is the smallest of the app's windows at the status level (a
    // summary or an island may stand there too). Read again for each click:
    // the item narrows once the session's countdown leaves it.
    const auto menuBarItem = [&] {
        std::optional<desktop::Rect> item;
        for (const auto& window : own.desk->windowList()) {
            if (window.pid != app.pid || window.level != desktop::levelForKey(desktop::LevelKey::status)) continue;
            if (!item || window.bounds.width * window.bounds.height < item->width * item->height) item = window.bounds;
        }
        return item;
    };
    ASSERT_TRUE(menuBarItem().has_value()) << "no menu-bar item";
    // The session's summary may be up when the session ends: the first
    // click can close it rather than open the menu, so click until it opens.
    const auto chooseQuit = [&] {
        if (!fs::exists(own.socket)) return true;
        const std::optional<desktop::Rect> item = menuBarItem();
        if (!item) return false;
        if (own.ctl({"click", std::to_string(item->midX()), std::to_string(item->midY()), "--right"}).first != 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        // The app may quit, and its desktop end, before the choice is
        // answered.
        return own.ctl({"menu", "choose", "menu-quit"}).first == 0 || !fs::exists(own.socket);
    };
    ASSERT_TRUE(soon(chooseQuit, 20)) << own.ctl({"menu"}).second << "\n" << app.seen;
    EXPECT_EQ(app.exited(60), 0) << app.seen;
}

// The menu-bar item's menu opens once the session is over: the first run's
// clock is moved past the reservation's end (TARNHOLLOW_TEST_CLOCK) rather
// than waited for. The reservation is long enough to start however late in
// its first minute the app looks (with less than a minute left it counts as
// missed). The next run keeps the machine's clock.
TEST(AppIdentity, AGrantGivenOnThePromptHoldsForTheNextRunUntilItIsReset) {
    AppHome home;
    constexpr std::int64_t minutes = 30;
    reserveChromeTabsNow(home, minutes);
    {
        const fs::path clock = home.path() / "test-clock";
        auto app = home.start({}, {{"TARNHOLLOW_TEST_CLOCK", clock.string()}});
        ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
        OwnDesktop own{home.desktopSocket(app.pid)};
        const pid_t server = launched::desktopServer(own.socket);
        ASSERT_TRUE(soon([&] { return own.chromePrompt().has_value(); }, 60)) << app.seen;
        clickAllowOnThePrompt(own, server);
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(soon([&] { return !own.chromePrompt().has_value(); }, 10));
        ASSERT_TRUE(app.waitFor("session started", 60)) << app.seen;
        testing::writeTestClock(clock, (minutes + 1) * 60);
        ASSERT_TRUE(app.waitFor("session ended", 60)) << app.seen;
        quitFromTheMenu(own, app);
        own.desk.reset();
        EXPECT_TRUE(soon([&] { return ended(server); }, 20)) << "the app's desktop outlived its quit";
    }
    ASSERT_TRUE(storeKeepsTheChromeGrant(home));

    // A new run: a new desktop, the same home, and no question.
    reserveChromeTabsNow(home);
    auto app = home.start();
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    OwnDesktop own{home.desktopSocket(app.pid)};
    ASSERT_TRUE(app.waitFor("session started", 60)) << app.seen;
    EXPECT_FALSE(soon([&] { return own.chromePrompt().has_value(); }, 3)) << own.prompts().dump();

    // Reset as the platform's reset does: the question comes back.
    auto [status, output] = own.ctl({"reset", "automation", ownIdentifier});
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(soon([&] { return own.chromePrompt().has_value(); }, 30)) << app.seen;
    EXPECT_FALSE(storeKeepsTheChromeGrant(home));
    own.desk.reset();
    ::kill(app.pid, SIGTERM);
    EXPECT_TRUE(app.exited(60).has_value()) << app.seen;
}

}  // namespace
}  // namespace tarnhollow::app
