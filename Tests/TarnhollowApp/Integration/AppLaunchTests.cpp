// The app as a person starts it, on the desktop it starts for itself: its
// start, launch and menu-bar lines and its item in the menu bar, an orderly
// quit on SIGTERM, a quit from the updater refused during a session, a
// shutdown that hangs ended by a later quit, the watcher role, a desktop that
// outlives a killed app which the watcher opens again on it, a desktop that
// has ended before the app opened on it, and a bad scenario, an unknown
// option or --help answered before anything starts.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "LaunchedApp.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Desktop/Sockets.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/UUID.h"
#include "Support/ProcessHelpers.h"
#include "Support/ServedScenario.h"
#include "TarnhollowApp/CrashReports.h"
#include "TarnhollowApp/PreferencesFile.h"
#include "TarnhollowApp/SingleInstance.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
using launched::AppHome;
using launched::desktopServer;
using launched::LaunchedApp;

using launched::menuBarLine;
using launched::startLine;

// Quits the app in order and answers its exit status.
std::optional<int> quitInOrder(LaunchedApp& app) {
    ::kill(app.pid, SIGTERM);
    return app.exited(30);
}

TEST(AppLaunch, LogsItsStartThenItsMenuBarLineASecondLaterWithItsItemInTheMenuBar) {
    AppHome home;
    auto app = home.start();
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    EXPECT_TRUE(app.said(startLine)) << app.seen;
    EXPECT_TRUE(app.said(" started\n")) << app.seen;
    EXPECT_TRUE(app.said("  launch: ")) << app.seen;
    const auto started = launched::loggedAt(app.seen, " started\n");
    const auto shown = launched::loggedAt(app.seen, menuBarLine);
    ASSERT_TRUE(started && shown) << app.seen;
    EXPECT_GE(*shown - *started, 0.99) << app.seen;

    // The item is the app's own window at the status level, on screen in
    // the menu bar along the top of the primary display.
    auto desk = desktop::makeDesktopClient({.socketPath = home.desktopSocket(app.pid).string()});
    bool inMenuBar = false;
    for (const auto& window : desk->windowList()) {
        inMenuBar |= window.pid == app.pid && window.level == desktop::levelForKey(desktop::LevelKey::status) &&
                     window.onScreen && window.bounds.width > 0 && window.bounds.y == 0;
    }
    EXPECT_TRUE(inMenuBar);
    EXPECT_EQ(quitInOrder(app), 0) << app.seen;
}

TEST(AppLaunch, SigtermQuitsInOrderAndExitsZero) {
    AppHome home;
    auto app = home.start();
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    EXPECT_EQ(quitInOrder(app), 0) << app.seen;
    // The signal came from this test: a process, but not an app.
    const auto asked = app.seen.find("asked to quit by another process");
    const auto quit = app.seen.find("Tarnhollow quit");
    ASSERT_NE(asked, std::string::npos) << app.seen;
    ASSERT_NE(quit, std::string::npos) << app.seen;
    EXPECT_LT(asked, quit);
    // Its desktop went with it.
    EXPECT_FALSE(std::filesystem::exists(home.desktopSocket(app.pid)));
}

TEST(AppLaunch, ACrashIsReportedOnTheNextLaunch) {
    AppHome home;
    const std::filesystem::path reports = home.path() / "Reports";
    const std::vector<std::pair<std::string, std::string>> environment{{"TARNHOLLOW_REPORTS", reports.string()}};
    auto crashed = home.start({}, environment);
    ASSERT_TRUE(crashed.waitFor(menuBarLine, 60)) << crashed.seen;
    // The crash skips the app's clean-up: what it started is ended here.
    const auto status = crashed.killWithoutCleanUp(SIGSEGV);
    ASSERT_TRUE(status) << crashed.seen;
    EXPECT_NE(*status, 0);
    const auto marker = reports / ("crash-" + std::to_string(crashed.pid) + ".marker");
    EXPECT_TRUE(std::filesystem::exists(marker)) << crashed.seen;

    // Beside it, markers no crash wrote: one whose address is not UTF-8, and
    // a pipe no one writes to. Neither stops the next launch.
    std::ofstream(reports / "crash-999991.marker", std::ios::binary) << "signal=11\naddress=\xff\n";
    ASSERT_EQ(::mkfifo((reports / "crash-999992.marker").c_str(), 0600), 0);

    auto next = home.start({}, environment);
    ASSERT_TRUE(next.waitFor(menuBarLine, 60)) << next.seen;
    EXPECT_TRUE(next.waitFor("crash report: removed a crash marker that is not a regular file: crash-999992.marker", 30))
        << next.seen;
    ASSERT_TRUE(next.waitFor("crash report: an earlier run ended on SIGSEGV; saved it with the reports", 30))
        << next.seen;
    EXPECT_FALSE(std::filesystem::exists(marker));
    // What the launch's usage counts read: one crash, a bad access.
    const auto saved = CrashReportFolder::reports(platform::foundation::Date::fromUnix(0), reports);
    ASSERT_EQ(saved.size(), 2u);
    for (const auto& report : saved) {
        ASSERT_TRUE(report.event()) << report.name;
        EXPECT_EQ(report.event()->parameters().at("exceptionType"), "EXC_BAD_ACCESS");
    }
    EXPECT_EQ(quitInOrder(next), 0) << next.seen;
}

// A reservation of Notes (running on the starter desktop) that began this
// minute: the app starts its session by itself at launch.
void reserveNotesNow(const AppHome& home) { launched::reserveNow(home, core::ReservedApp{"com.example.notes", "Notes", false}); }

TEST(AppLaunch, AQuitFromTheUpdaterDuringASessionIsRefusedWithThePhase) {
    AppHome home;
    reserveNotesNow(home);
    // The starter desktop served for the test, on which the test may stand
    // in for the updater (the app's own desktop knows apps by their bundles).
    auto served = desktopsim::DesktopProcess::start(
        {.executable = testing::desktopTool(),
         .socketPath = home.path() / "served" / "desktop.sock",
         .scenario = std::filesystem::path(TARNHOLLOW_SOURCE_DIR) / "Sources/TarnhollowApp/Scenarios/starter.json"});
    ASSERT_TRUE(served.has_value()) << served.error().message;
    auto app = home.start({}, {{"TARNHOLLOW_DESKTOP", (*served)->socketPath().string()}});
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    ASSERT_TRUE(app.waitFor("session started", 60)) << app.seen;

    // This test becomes the updater on the app's desktop, then asks.
    auto desk = desktop::makeDesktopClient({.socketPath = (*served)->socketPath().string()});
    desktop::SelfRegistration updater;
    updater.bundleID = "org.sparkle-project.Sparkle.Autoupdate";
    updater.name = "Autoupdate";
    ASSERT_TRUE(desk->registerSelf(updater).has_value());
    ::kill(app.pid, SIGTERM);
    EXPECT_TRUE(app.waitFor("updates: quit refused: Tarnhollow isn't quiet (phase session)", 20)) << app.seen;
    EXPECT_TRUE(app.said("asked to quit by org.sparkle-project.Sparkle.Autoupdate")) << app.seen;
    app.readUntil([] { return false; }, 1);
    EXPECT_TRUE(app.running());
    EXPECT_FALSE(app.said("Tarnhollow quit"));

    // Anyone else's quit goes through: a process of its own asks over the
    // control socket.
    const pid_t asker = ::fork();
    if (asker == 0) {
        auto answer = askRunningCopy(home.instanceFolder() / "control.sock", "quit", 10);
        ::_exit(answer && *answer == "ok" ? 0 : 1);
    }
    int askerStatus = 0;
    ::waitpid(asker, &askerStatus, 0);
    EXPECT_TRUE(WIFEXITED(askerStatus) && WEXITSTATUS(askerStatus) == 0);
    EXPECT_EQ(app.exited(60), 0) << app.seen;
    EXPECT_TRUE(app.said("asked to quit by another process")) << app.seen;
}

// Ended, or a zombie no one reaped yet (the process is not this test's child).
bool processEnded(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

template <class Done>
bool becomes(Done done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}


// What a session changes on the desktop, by name (the same scenario on two
// desktops): the hidden apps, and the other apps' windows off screen.
struct DesktopChanges {
    std::set<std::string> hidden;
    std::set<std::pair<std::string, std::string>> offScreen;  // owner, title
};

DesktopChanges changesOf(desktop::Desktop& desk, const std::set<desktop::Pid>& ignoring) {
    DesktopChanges changes;
    std::map<desktop::Pid, std::string> owners;
    for (const auto& app : desk.runningApps()) {
        if (app.terminated) continue;
        owners[app.pid] = app.bundleID.value_or("");
        if (app.hidden) changes.hidden.insert(app.bundleID.value_or(""));
    }
    for (const auto& window : desk.windowList({.onScreenOnly = false})) {
        if (!window.onScreen && !ignoring.contains(window.pid)) changes.offScreen.insert({owners[window.pid], window.title});
    }
    return changes;
}

TEST(AppLaunch, KilledMidSessionItsDesktopStaysAndTheWatcherOpensItAgainThereUntilAnOrderlyQuitEndsBoth) {
    AppHome home;
    const auto before = [&] {
        auto probe = home.start();
        EXPECT_TRUE(probe.waitFor(menuBarLine, 60)) << probe.seen;
        auto desk = desktop::makeDesktopClient({.socketPath = home.desktopSocket(probe.pid).string()});
        auto changes = changesOf(*desk, {probe.pid});
        EXPECT_EQ(quitInOrder(probe), 0) << probe.seen;
        return changes;
    }();

    reserveNotesNow(home);
    auto app = home.start();
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    ASSERT_TRUE(app.waitFor("session started", 60)) << app.seen;
    const auto socket = home.desktopSocket(app.pid);
    const pid_t server = desktopServer(socket);
    ASSERT_GT(server, 0);
    auto desk = desktop::makeDesktopClient({.socketPath = socket.string()});
    ASSERT_TRUE(becomes([&] { return !changesOf(*desk, {app.pid}).hidden.empty(); }, 20));
    std::vector<desktop::Pid> placeholders;
    for (const auto& running : desk->runningApps()) {
        if (running.pid != app.pid && !running.terminated) placeholders.push_back(running.pid);
    }

    ::kill(app.pid, SIGKILL);
    ASSERT_TRUE(app.exited(10)) << app.seen;
    // The desktop stays, everything comes back as it was before the session,
    // and the app runs again on it with its item in the menu bar.
    EXPECT_TRUE(std::filesystem::exists(socket));
    EXPECT_EQ(desktopServer(socket), server);
    auto reopened = [&]() -> pid_t {
        for (const auto& running : desk->runningApps()) {
            if (running.name == "Tarnhollow" && running.pid != app.pid && !running.terminated) return running.pid;
        }
        return -1;
    };
    // The watcher and the copy it opens write only to the log file.
    const auto logFile = [&] {
        std::ifstream in(home.path() / ".local/state/Tarnhollow/tarnhollow.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(becomes([&] { return reopened() > 0; }, 30)) << logFile();
    const pid_t again = reopened();
    // Not this test's child: a failed check must not leave it running.
    struct EndAtExit {
        pid_t pid;
        ~EndAtExit() {
            if (!processEnded(pid)) ::kill(pid, SIGKILL);
        }
    } endAgain{again};
    const auto after = changesOf(*desk, {app.pid, again});
    EXPECT_EQ(after.hidden, before.hidden);
    EXPECT_EQ(after.offScreen, before.offScreen);
    EXPECT_TRUE(becomes(
        [&] {
            return std::ranges::any_of(desk->windowList(), [&](const desktop::WindowInfo& window) {
                return window.pid == again && window.level == desktop::levelForKey(desktop::LevelKey::status) &&
                       window.onScreen;
            });
        },
        30));
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Recovery" / ("recovery-" + std::to_string(app.pid) + ".lock")));

    // Its own quit ends it and then the desktop, with every app on it.
    desk.reset();
    ::kill(again, SIGTERM);
    EXPECT_TRUE(becomes([&] { return processEnded(again); }, 60));
    EXPECT_TRUE(becomes([&] { return processEnded(server) && !std::filesystem::exists(socket.parent_path()); }, 10));
    for (auto pid : placeholders) EXPECT_TRUE(processEnded(pid)) << pid;
}

// As an app whose window server ended: in the middle of a session it can
// no longer guard, it ends the session and quits, leaving nothing running.
TEST(AppLaunch, ItsDesktopEndingMidSessionQuitsItInOrder) {
    AppHome home;
    reserveNotesNow(home);
    auto app = home.start();
    ASSERT_TRUE(app.waitFor("session started", 60)) << app.seen;
    const auto socket = home.desktopSocket(app.pid);
    const pid_t server = desktopServer(socket);
    ASSERT_GT(server, 0);
    std::vector<desktop::Pid> others;
    {
        auto desk = desktop::makeDesktopClient({.socketPath = socket.string()});
        for (const auto& running : desk->runningApps()) {
            if (running.pid != app.pid && !running.terminated) others.push_back(running.pid);
        }
    }
    const auto started = app.children();

    ::kill(server, SIGKILL);
    EXPECT_EQ(app.exited(30), 0) << app.seen;
    EXPECT_TRUE(app.said("the desktop ended: quitting")) << app.seen;
    EXPECT_TRUE(app.said("Tarnhollow quit")) << app.seen;
    // The killed desktop could not end its own apps; the watcher is the
    // app's to end, and it did.
    for (const pid_t pid : others) ::kill(pid, SIGTERM);
    for (const pid_t pid : others) EXPECT_TRUE(becomes([&] { return processEnded(pid); }, 10)) << pid;
    for (const pid_t pid : started) EXPECT_TRUE(becomes([&] { return processEnded(pid); }, 10)) << pid;
}

TEST(AppLaunch, AShutdownThatHangsEndsOnTheNextQuitAfterTwentySeconds) {
    AppHome home;
    auto app = home.start({}, {{"TARNHOLLOW_TEST_HOLD_SHUTDOWN", "1"}});
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    ::kill(app.pid, SIGTERM);
    ASSERT_TRUE(app.waitFor("asked to quit by another process", 10)) << app.seen;
    const auto asked = std::chrono::steady_clock::now();
    // Early quits change nothing while the shutdown may still finish.
    ::kill(app.pid, SIGTERM);
    app.readUntil([] { return false; }, 2);
    EXPECT_TRUE(app.running()) << app.seen;
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(20'200));
    ASSERT_TRUE(app.running()) << app.seen;
    ::kill(app.pid, SIGTERM);
    EXPECT_EQ(app.exited(10), 0) << app.seen;
    EXPECT_TRUE(app.said("quit: the shutdown hasn't finished; quitting without it")) << app.seen;
    EXPECT_TRUE(app.said("Tarnhollow quit")) << app.seen;
}

TEST(AppLaunch, RecoverAfterRunsTheWatcherWithoutTheStartLine) {
    AppHome home;
    auto watcher = home.start({"--recover-after", std::to_string(tarnhollow::testing::deadPid())});
    EXPECT_EQ(watcher.exited(30), 0) << watcher.seen;
    EXPECT_FALSE(watcher.said(startLine)) << watcher.seen;
    // Neither a desktop nor the running copy's lock: it is not the app.
    EXPECT_EQ(home.desktopsStarted(), 0);
    EXPECT_FALSE(std::filesystem::exists(home.instanceFolder()));
}

// Started on a desktop that has already ended (the watcher's reopen coming a
// second after a demo or a test ended its desktop), the app has nothing to
// show or guard: it says so and quits rather than run on without a desktop.
TEST(AppLaunch, OpenedOnADesktopThatHasEndedItQuitsAtOnce) {
    AppHome home;
    const auto gone = home.path() / "ended" / "desktop.sock";
    auto app = home.start({}, {{"TARNHOLLOW_DESKTOP", gone.string()}});
    const auto status = app.exited(30);
    if (!status) ::kill(app.pid, SIGKILL);
    EXPECT_EQ(status, 1) << app.seen;
    EXPECT_TRUE(app.said("Tarnhollow: can't reach the simulated desktop at " + gone.string())) << app.seen;
    EXPECT_FALSE(app.said(startLine)) << app.seen;
    EXPECT_EQ(home.desktopsStarted(), 0);
}

TEST(AppLaunch, ABadScenarioIsRefusedWithItsLineAndNothingStarts) {
    AppHome home;
    const auto file = home.path() / "desk.json";
    std::ofstream(file) << "{\"installed\": [\n  {\"bundleID\": \"com.example.a\"}],\n \"running\": [\n"
                           "  {\"bundleID\": \"com.example.b\"}]}\n";
    auto app = home.start({"--scenario", file.string()});
    EXPECT_EQ(app.exited(30), 1) << app.seen;
    EXPECT_TRUE(app.said("bad scenario " + file.string() +
                         ":4: no installed app has the bundle identifier com.example.b"))
        << app.seen;
    EXPECT_FALSE(app.said(startLine));
    EXPECT_EQ(home.desktopsStarted(), 0);
}

// Processes whose command line names `text` (a home folder: a desktop an app
// of that home started names its socket there).
int processesNaming(const std::string& text) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline");
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        count += line.find(text) != std::string::npos;
    }
    return count;
}

TEST(AppLaunch, HelpAndAnUnknownOptionAreAnsweredBeforeAnythingStarts) {
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: tarnhollow [--scenario FILE]"},
        {{"--bogus"}, 2, "Tarnhollow: unknown option --bogus (tarnhollow --help lists the options)"},
        {{"--scenario"}, 2, "Tarnhollow: --scenario needs a file"},
    };
    for (const auto& c : cases) {
        AppHome home;
        auto app = home.start(c.words);
        EXPECT_EQ(app.exited(30), c.status) << c.words[0] << ": " << app.seen;
        EXPECT_TRUE(app.said(c.said)) << app.seen;
        EXPECT_FALSE(app.said(startLine)) << app.seen;
        EXPECT_EQ(home.desktopsStarted(), 0) << c.words[0];
        EXPECT_FALSE(std::filesystem::exists(home.instanceFolder())) << c.words[0];
        EXPECT_EQ(processesNaming(home.path().string()), 0) << c.words[0];
    }
}

TEST(AppLaunch, AnotherScenarioStartsItsDesktopFromThatFile) {
    AppHome home;
    const auto file = home.path() / "desk.json";
    std::ofstream(file) << R"({"installed": [{"bundleID": "com.example.only", "name": "Only",
      "windows": [{"bounds": {"x": 100, "y": 100, "width": 500, "height": 400}, "title": "Only"}]}],
      "running": [{"bundleID": "com.example.only"}]})";
    auto app = home.start({"--scenario", file.string()});
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    auto desk = desktop::makeDesktopClient({.socketPath = home.desktopSocket(app.pid).string()});
    std::vector<std::string> others;
    for (const auto& running : desk->runningApps()) {
        if (running.pid != app.pid && running.bundleID) others.push_back(*running.bundleID);
    }
    EXPECT_EQ(others, std::vector<std::string>{"com.example.only"});
    EXPECT_EQ(quitInOrder(app), 0) << app.seen;
}

}  // namespace
}  // namespace tarnhollow::app
