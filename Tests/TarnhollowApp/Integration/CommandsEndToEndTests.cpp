// What the commands a person runs tell them: every command's --help prints
// its usage (the app's --version its name and version), starts nothing and
// succeeds, and the bundle's launcher says
// when the app ended without quitting before it names the copy that runs
// again, with where that copy's log goes.

#include <filesystem>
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
        {scripts / "shifted-clock.sh", {"--help"}, "usage: scripts/shifted-clock.sh"},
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
