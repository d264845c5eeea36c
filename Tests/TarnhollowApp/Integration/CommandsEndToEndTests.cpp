// What the commands a person runs tell them: every command's --help prints
// its usage (the app's --version its name and version), starts nothing and
// succeeds, and the bundle's launcher says
// when the app ended without quitting before it names the copy that runs
// again, with where that copy's log goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LaunchedApp.h"
#include "OwnDesktop.h"

namespace tarnhollow::app {
namespace {

namespace fs = std::filesystem;
using launched::AppHome;
using launched::ctlOn;
using launched::menuBarLine;

TEST(Commands, EveryCommandsHelpPrintsItsUsageStartsNothingAndSucceeds) {
    const fs::path bin = testing::builtExecutable("Tarnhollow.app/bin");
    const fs::path scripts = fs::path(TARNHOLLOW_SOURCE_DIR) / "scripts";
    const auto info = nlohmann::json::parse(launched::fileText(bin.parent_path() / "Info.json"), nullptr, false);
    ASSERT_TRUE(info.is_object());
    const std::string version = "Tarnhollow " + info.value("CFBundleShortVersionString", "?");
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        std::string usage;
    };
    const Case cases[] = {
        {scripts / "run.sh", {"--help"}, "usage: scripts/run.sh"},
        {scripts / "test.sh", {"--help"}, "usage: scripts/test.sh"},
        {scripts / "tsan.sh", {"--help"}, "usage: scripts/tsan.sh"},
        {scripts / "fuzz.sh", {"--help"}, "usage: scripts/fuzz.sh"},
        {scripts / "measure.sh", {"--help"}, "usage: scripts/measure.sh"},
        {scripts / "measure-desktop.sh", {"--help"}, "usage: scripts/measure-desktop.sh"},
        {scripts / "check-run-on-x.sh", {"--help"}, "usage: scripts/check-run-on-x.sh"},
        {scripts / "check-install.sh", {"--help"}, "usage: scripts/check-install.sh"},
        {scripts / "refresh-pictures.sh", {"-h"}, "usage: scripts/refresh-pictures.sh"},
        {scripts / "check-pictures.sh", {"--help"}, "usage: scripts/check-pictures.sh"},
        // It says what it can't keep: under a shift back, timed waits end late.
        {scripts / "shifted-clock.sh", {"--help"}, "under a shift back (-N) a timed wait on it ends late"},
        {scripts / "install-deps.sh", {"--help"}, "usage: scripts/install-deps.sh"},
        {bin / "osascript", {"--help"}, "usage: osascript -l JavaScript"},
        {testing::builtExecutable("Tools/Walk/tarnhollow-walk"), {"--help"}, "usage: tarnhollow-walk"},
        {bin / "tarnhollow", {"--version"}, version},
        {bin / "tarnhollow-launch", {"--version"}, version},
        {bin / "tarnhollow-launch", {"--help"}, "usage: tarnhollow [--scenario FILE]"},
        {bin / "tarnhollow-launch", {"--scenario", "desk.json", "-h"}, "usage: tarnhollow [--scenario FILE]"},
        {bin / "tarnhollow", {"--help"}, "usage: tarnhollow [--scenario FILE]"},
        {bin / "tarnhollow-desktop", {"--help"}, "usage: tarnhollow-desktop VERB"},
        {bin / "tarnhollow-desktop", {"help"}, "usage: tarnhollow-desktop VERB"},
        {bin / "tarnhollow-desktop", {"serve", "--help"}, "usage: tarnhollow-desktop serve"},
        {bin / "tarnhollow-desktop", {"view", "--help"}, "usage: tarnhollow-desktop view"},
        {bin / "tarnhollow-desktop", {"ctl", "--help"}, "usage: tarnhollow-desktop ctl"},
        {testing::builtExecutable("Tools/EngineDemo/tarnhollow-engine-demo"), {"--help"},
         "usage: tarnhollow-engine-demo"},
    };
    for (const auto& c : cases) {
        AppHome home;
        std::string named = c.program.filename().string();
        for (const auto& word : c.arguments) named += " " + word;
        auto run = home.startFrom(c.program, c.arguments);
        EXPECT_EQ(run.exited(60), 0) << named << "\n" << run.seen;
        EXPECT_NE(run.seen.find(c.usage), std::string::npos) << named << "\n" << run.seen;
        EXPECT_EQ(run.seen.find("already runs"), std::string::npos) << named << "\n" << run.seen;
        EXPECT_EQ(run.seen.find("Building"), std::string::npos) << named << "\n" << run.seen;
        EXPECT_EQ(home.desktopsStarted(), 0) << named;
    }
}

// Every command refuses an option it doesn't take with its usage and exit 2,
// before it does anything: no build, no install, no desktop. The tools a
// script would start first (the build, apt, git, an X server) are stand-ins
// on the PATH that only leave a mark. `--version` is answered where a
// person would ask for it.
TEST(Commands, EveryCommandRefusesAnOptionItDoesntTakeWithItsUsageAndStartsNothing) {
    const fs::path bin = testing::builtExecutable("Tarnhollow.app/bin");
    const fs::path scripts = fs::path(TARNHOLLOW_SOURCE_DIR) / "scripts";
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {scripts / "run.sh", {"--verbose"}, 2, "usage: scripts/run.sh"},
        {scripts / "run.sh", {"--scenario", "desk.json", "more"}, 2, "usage: scripts/run.sh"},
        {scripts / "run.sh", {"--version"}, 0, "Tarnhollow 0.1.0"},
        {scripts / "test.sh", {"--version"}, 2, "usage: scripts/test.sh"},
        {scripts / "tsan.sh", {"--version"}, 2, "usage: scripts/tsan.sh"},
        {scripts / "tsan.sh", {"-R", "AppLaunch", "--dry"}, 2, "usage: scripts/tsan.sh"},
        {scripts / "fuzz.sh", {"--version"}, 2, "usage: scripts/fuzz.sh"},
        {scripts / "measure.sh", {"--version"}, 2, "usage: scripts/measure.sh"},
        {scripts / "measure-desktop.sh", {"--version"}, 2, "usage: scripts/measure-desktop.sh"},
        {scripts / "check-run-on-x.sh", {"--version"}, 2, "usage: scripts/check-run-on-x.sh"},
        {scripts / "check-install.sh", {"--version"}, 2, "usage: scripts/check-install.sh"},
        {scripts / "check-pictures.sh", {"--version"}, 2, "usage: scripts/check-pictures.sh"},
        {scripts / "refresh-pictures.sh", {"--version"}, 2, "usage: scripts/refresh-pictures.sh"},
        {scripts / "install-deps.sh", {"--version"}, 2, "usage: scripts/install-deps.sh"},
        {scripts / "shifted-clock.sh", {"--version"}, 2, "usage: scripts/shifted-clock.sh"},
        {bin / "osascript", {"--version"}, 2, "usage: osascript -l JavaScript"},
        {bin / "tarnhollow-desktop", {"--version"}, 0, "tarnhollow-desktop 0.1.0"},
        {bin / "tarnhollow-desktop", {"--verbose"}, 2, "usage: tarnhollow-desktop VERB"},
        {bin / "tarnhollow", {"--verbose"}, 2, "usage: tarnhollow [--scenario FILE]"},
        {bin / "tarnhollow-launch", {"--verbose"}, 2, "usage: tarnhollow [--scenario FILE]"},
        {testing::builtExecutable("Tools/Walk/tarnhollow-walk"), {"--out", "walk", "--version"}, 2,
         "usage: tarnhollow-walk"},
        {testing::builtExecutable("Tools/EngineDemo/tarnhollow-engine-demo"), {"--version"}, 2,
         "usage: tarnhollow-engine-demo"},
    };
    for (const auto& c : cases) {
        AppHome home;
        const fs::path standIns = home.path() / "stand-ins";
        fs::create_directories(standIns);
        for (const char* tool : {"cmake", "ctest", "ninja", "apt-get", "sudo", "git", "Xvfb", "openbox"}) {
            std::ofstream(standIns / tool) << "#!/bin/sh\necho \"$0 $*\" >>'" << (home.path() / "started").string()
                                           << "'\nexit 1\n";
            fs::permissions(standIns / tool, fs::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        std::string named = c.program.filename().string();
        for (const auto& word : c.arguments) named += " " + word;
        auto run = home.startFrom(c.program, c.arguments,
                                  {{"PATH", standIns.string() + ":" + (path ? path : "/usr/bin:/bin")}});
        EXPECT_EQ(run.exited(60), c.status) << named << "\n" << run.seen;
        EXPECT_NE(run.seen.find(c.said), std::string::npos) << named << "\n" << run.seen;
        EXPECT_FALSE(fs::exists(home.path() / "started")) << named << ": " << launched::fileText(home.path() / "started");
        EXPECT_EQ(home.desktopsStarted(), 0) << named;
    }
}

// One person runs one copy, however a later launch is started: a copy
// started in a desktop session (with a runtime folder) is found by one
// started without it (over ssh, after su), which says where the copy runs
// and, with a display, how to open a live window onto its desktop.
TEST(Commands, OnePersonRunsOneCopyAndALaterLaunchWithoutTheRuntimeFolderSaysWhereItRuns) {
    AppHome home;
    const fs::path launch = testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-launch");
    auto first = home.startFrom(launch);
    const auto app = launched::pidTheLauncherNames(first, 90);
    ASSERT_TRUE(app.has_value()) << first.seen;
    ASSERT_TRUE(first.waitFor(menuBarLine, 60)) << first.seen;
    const fs::path socket = home.desktopSocket(*app);
    struct Case {
        const char* mode;
        std::vector<std::pair<std::string, std::string>> environment;
        bool viewer;
    };
    const Case cases[] = {
        {"over ssh: no runtime folder, no display", {{"XDG_RUNTIME_DIR", ""}}, false},
        {"no runtime folder, a display", {{"XDG_RUNTIME_DIR", ""}, {"DISPLAY", ":97"}, {"SDL_VIDEODRIVER", "none"}}, true},
        {"another runtime folder", {{"XDG_RUNTIME_DIR", "@/run"}}, false},
    };
    for (const auto& c : cases) {
        auto environment = c.environment;
        for (auto& [name, value] : environment) {
            if (value.starts_with('@')) {
                value = home.path().string() + value.substr(1);
                fs::create_directories(value);
                fs::permissions(value, fs::perms::owner_all);
            }
        }
        auto later = home.startFrom(launch, {}, environment);
        EXPECT_EQ(later.exited(60), 0) << c.mode << "\n" << later.seen;
        EXPECT_TRUE(later.said("Tarnhollow already runs; it was asked to show its window.")) << c.mode << "\n"
                                                                                           << later.seen;
        EXPECT_TRUE(later.said("It runs as process " + std::to_string(*app) + "; its desktop listens on " +
                               socket.string() + "."))
            << c.mode << "\n" << later.seen;
        EXPECT_EQ(later.said(testing::desktopTool().string() + " view --socket " + socket.string()), c.viewer)
            << c.mode << "\n" << later.seen;
        EXPECT_EQ(home.desktopsStarted(), 1) << c.mode;
    }
    EXPECT_TRUE(first.waitFor("reopen: showing the window", 10)) << first.seen;
    ::kill(first.pid, SIGINT);
    EXPECT_EQ(first.exited(90), 0) << first.seen;
}

// The desktop killed with its app, as when a session ends or someone ends
// them both: the launcher says that the desktop ended and ends, and the
// next start clears the socket folder the dead desktop left.
TEST(Commands, WhenItsDesktopDiesTheLauncherSaysSoAndEndsAndTheNextStartClearsWhatItLeft) {
    AppHome home;
    const fs::path launch = testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-launch");
    struct Case {
        const char* mode;
        std::vector<std::pair<std::string, std::string>> environment;
    };
    const Case cases[] = {
        {"without a display", {}},
        {"beside its live viewer", {{"DISPLAY", ":97"}, {"SDL_VIDEODRIVER", "offscreen"}}},
    };
    for (const auto& c : cases) {
        auto launcher = home.startFrom(launch, {}, c.environment);
        const auto app = launched::pidTheLauncherNames(launcher, 90);
        ASSERT_TRUE(app.has_value()) << c.mode << "\n" << launcher.seen;
        ASSERT_TRUE(launcher.waitFor(menuBarLine, 60)) << c.mode << "\n" << launcher.seen;
        const fs::path socket = home.desktopSocket(*app);
        const pid_t desktop = launched::desktopServer(socket);
        ASSERT_GT(desktop, 0) << c.mode;
        ::kill(desktop, SIGKILL);
        ::kill(*app, SIGKILL);
        EXPECT_EQ(launcher.exited(30), 1) << c.mode << "\n" << launcher.seen;
        EXPECT_TRUE(launcher.said("Tarnhollow's desktop (pid " + std::to_string(desktop) +
                                  ") ended without Tarnhollow quitting in order"))
            << c.mode << "\n" << launcher.seen;
        EXPECT_FALSE(launcher.said("keeps running")) << c.mode << "\n" << launcher.seen;
        EXPECT_FALSE(launcher.said("didn't quit")) << c.mode << "\n" << launcher.seen;
        EXPECT_TRUE(fs::exists(socket.parent_path())) << c.mode;

        auto next = home.startFrom(launch);
        ASSERT_TRUE(launched::pidTheLauncherNames(next, 90).has_value()) << c.mode << "\n" << next.seen;
        EXPECT_FALSE(fs::exists(socket.parent_path())) << c.mode;
        EXPECT_EQ(home.desktopsStarted(), 1) << c.mode;
        ::kill(next.pid, SIGINT);
        EXPECT_EQ(next.exited(90), 0) << c.mode << "\n" << next.seen;
    }
}

// A rebuild (or an install) replaces the desktop's tool in the bundle while
// the app runs: for a moment the launcher's look at the desktop fails. It
// keeps following the app: a crash after it is told, with how to open the
// app again on its desktop.
TEST(Commands, TheLauncherFollowsItsAppAcrossARebuildOfItsBundleAndSaysHowToOpenItAgain) {
    AppHome home;
    const fs::path bundle = launched::unsealedCopyOfTheBuiltBundle(home.path() / "build");
    auto launcher = home.startFrom(bundle / "bin/tarnhollow-launch");
    const auto app = launched::pidTheLauncherNames(launcher, 90);
    ASSERT_TRUE(app.has_value()) << launcher.seen;
    ASSERT_TRUE(launcher.waitFor(menuBarLine, 60)) << launcher.seen;
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the launcher has met the app

    const fs::path tool = bundle / "bin/tarnhollow-desktop";
    fs::rename(tool, bundle / "bin/tarnhollow-desktop.old");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    fs::copy_file(testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-desktop"), tool);

    ::kill(*app, SIGKILL);
    const std::string ended = "Tarnhollow (pid " + std::to_string(*app) + ") ended without quitting; its desktop stays.";
    EXPECT_TRUE(launcher.waitFor(ended, 30)) << launcher.seen;
    EXPECT_TRUE(launcher.waitFor("TARNHOLLOW_DESKTOP=" + home.desktopSocket(*app).string() + " " +
                                     (bundle / "bin/tarnhollow").string(),
                                 10))
        << launcher.seen;
    ::kill(launcher.pid, SIGINT);
    EXPECT_EQ(launcher.exited(90), 0) << launcher.seen;
}

// A launch while a copy runs only asks that copy to show its window: the
// launcher says so, with a display and without, and names no pid or desktop
// that would not exist.
TEST(Commands, TheLauncherSaysACopyAlreadyRunsAndNamesNoPidOrDesktopThatDoesNotExist) {
    AppHome home;
    auto running = home.start();
    ASSERT_TRUE(running.waitFor(menuBarLine, 60)) << running.seen;
    struct Case {
        const char* mode;
        std::vector<std::pair<std::string, std::string>> environment;
    };
    const Case cases[] = {
        {"without a display", {}},
        {"with a display", {{"DISPLAY", ":97"}, {"SDL_VIDEODRIVER", "none"}}},
    };
    for (const auto& c : cases) {
        auto launcher =
            home.startFrom(testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-launch"), {}, c.environment);
        EXPECT_EQ(launcher.exited(60), 0) << c.mode << "\n" << launcher.seen;
        EXPECT_TRUE(launcher.said("Tarnhollow already runs; it was asked to show its window."))
            << c.mode << "\n" << launcher.seen;
        EXPECT_FALSE(launcher.said("as pid")) << c.mode << "\n" << launcher.seen;
    }
    EXPECT_TRUE(running.waitFor("reopen: showing the window", 10)) << running.seen;
    EXPECT_EQ(home.desktopsStarted(), 1);
    EXPECT_EQ(ctlOn(home.desktopSocket(running.pid), {"end"}).first, 0);
    EXPECT_EQ(running.exited(60), 0) << running.seen;
}

// The launcher names the desktop where the app made it, whatever a person's
// environment says of the folders: with no runtime folder, or one that is
// gone (kept after `su`, or from a session that ended), the app falls back
// to the cache folder, and so does the launcher. Ctrl-C quits it there.
TEST(Commands, TheLauncherFindsTheAppsDesktopWithoutARuntimeFolderOfThePersons) {
    struct Case {
        const char* environmentHas;
        std::vector<std::pair<std::string, std::string>> environment;
        fs::path desktops;  // under the home
    };
    const Case cases[] = {
        {"no runtime folder, a cache folder", {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "@/cache"}}, "cache"},
        {"a runtime folder that is gone", {{"XDG_RUNTIME_DIR", "@/gone"}}, ".cache"},
        {"a relative runtime folder", {{"XDG_RUNTIME_DIR", "run"}}, ".cache"},
        {"neither folder", {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", ""}}, ".cache"},
    };
    for (const auto& c : cases) {
        AppHome home;
        auto environment = c.environment;
        for (auto& [name, value] : environment) {
            if (value.starts_with('@')) value = home.path().string() + value.substr(1);
        }
        auto launcher =
            home.startFrom(testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-launch"), {}, environment);
        const auto app = launched::pidTheLauncherNames(launcher, 90);
        ASSERT_TRUE(app.has_value()) << c.environmentHas << "\n" << launcher.seen;
        const fs::path socket = home.path() / c.desktops / ("desktop-" + std::to_string(*app)) / "desktop.sock";
        EXPECT_TRUE(launcher.said("its desktop listens on " + socket.string() + "."))
            << c.environmentHas << "\n" << launcher.seen;
        EXPECT_TRUE(fs::is_socket(socket)) << c.environmentHas;
        ASSERT_TRUE(launcher.waitFor(menuBarLine, 60)) << c.environmentHas << "\n" << launcher.seen;

        ::kill(launcher.pid, SIGINT);
        EXPECT_EQ(launcher.exited(90), 0) << c.environmentHas << "\n" << launcher.seen;
        EXPECT_FALSE(fs::exists(socket)) << c.environmentHas;
        EXPECT_TRUE(launched::soon([&] { return ::kill(*app, 0) != 0; }, 30)) << c.environmentHas;
    }
}

// The launcher with a display it can't open its viewer on keeps following
// the app on its desktop, as it does beside the viewer.
TEST(Commands, TheLauncherTellsTheAppEndedBeforeItNamesTheCopyTheWatcherOpensAgainAndItsLog) {
    AppHome home;
    launched::reserveNow(home, core::ReservedApp{"com.example.notes", "Notes", false}, {}, 30, true);
    auto launcher = home.startFrom(testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-launch"), {},
                                   {{"DISPLAY", ":97"}, {"SDL_VIDEODRIVER", "none"}});
    const auto named = launched::pidTheLauncherNames(launcher, 90);
    ASSERT_TRUE(named.has_value()) << launcher.seen;
    const pid_t app = *named;
    ASSERT_TRUE(launcher.waitFor("session started", 90)) << launcher.seen;
    const fs::path socket = home.desktopSocket(app);
    // The launcher looks at the desktop every second: it has met the app.
    ASSERT_TRUE(launcher.waitFor(menuBarLine, 60)) << launcher.seen;
    std::this_thread::sleep_for(std::chrono::seconds(3));

    ::kill(app, SIGKILL);
    ASSERT_TRUE(launcher.waitFor("runs again on its desktop", 60)) << launcher.seen;
    const auto endedAt = launcher.seen.find("Tarnhollow (pid " + std::to_string(app) +
                                            ") ended without quitting; its desktop stays.");
    const auto againAt = launcher.seen.find("Tarnhollow runs again on its desktop: pid ");
    ASSERT_NE(endedAt, std::string::npos) << launcher.seen;
    EXPECT_LT(endedAt, againAt) << launcher.seen;
    const fs::path log = home.path() / ".local/state/Tarnhollow/tarnhollow.log";
    EXPECT_NE(launcher.seen.find("(its log: " + log.string() + ")", againAt), std::string::npos) << launcher.seen;
    // It does write there: a start line of its own after the first copy's.
    EXPECT_TRUE(launched::soon(
        [&] {
            const std::string text = launched::fileText(log);
            const auto first = text.find(launched::startLine);
            return first != std::string::npos && text.find(launched::startLine, first + 1) != std::string::npos;
        },
        30));

    // Ctrl-C's way out: the desktop ends with the app on it, and the launcher after it.
    EXPECT_EQ(ctlOn(socket, {"end"}).first, 0);
    EXPECT_EQ(launcher.exited(90), 0) << launcher.seen;
}

}  // namespace
}  // namespace tarnhollow::app
