// The app installed as a person installs it after trying it from the build
// tree (`cmake --install` into a prefix of its own, then the installed
// `tarnhollow` with the same home, without a display): the installed copy is
// the same app to its desktop, with its identity, its version and the grants
// given to the build tree's copy; the command names its pid once it runs,
// says so when a copy already runs, and after a SIGKILL in its Chrome
// session (which gives every window back) that it ended and which copy runs
// again, which Ctrl-C then quits; its executables carry no debug
// information, which gdb still finds in the build; a copy that only borrows
// the identifier (its bundle sealed by another key, or by none) gets none of
// them and is asked for its own.

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "LaunchedApp.h"
#include "OwnDesktop.h"
#include "Platform/CodeSigning/BundleSeal.h"
#include "Platform/System/PrivateFile.h"

namespace tarnhollow::app {
namespace {

namespace fs = std::filesystem;
using launched::AppHome;
using launched::chrome;
using launched::ctlOn;
using launched::EndAtExit;
using launched::ended;
using launched::fileText;
using launched::menuBarLine;
using launched::ownIdentifier;
using launched::OwnDesktop;
using launched::reserveChromeTabsNow;
using launched::soon;
using launched::storeKeepsTheChromeGrant;
using launched::unsealedCopyOfTheBuiltBundle;
using nlohmann::json;
using platform::codesigning::SigningKey;

// What a shell command prints (standard output and error), and whether it succeeded.
std::pair<bool, std::string> outputOf(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {false, "couldn't run " + command};
    std::string output;
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, output};
}

// `cmake --install` of this build into `prefix`: its output when it fails.
std::optional<std::string> installBuildInto(const fs::path& prefix) {
    auto [installed, output] = outputOf(std::string("'") + TARNHOLLOW_CMAKE_COMMAND + "' --install '" +
                                        TARNHOLLOW_BINARY_DIR + "' --prefix '" + prefix.string() + "'");
    if (installed) return std::nullopt;
    return output;
}

// The app of process `pid` as `ctl apps` lists it.
std::optional<json> listedByCtl(const OwnDesktop& own, pid_t pid) {
    auto [status, output] = own.ctl({"apps"});
    auto apps = json::parse(output, nullptr, false);
    if (status != 0 || !apps.is_array()) return std::nullopt;
    for (const auto& app : apps) {
        if (app.value("pid", 0) == pid) return app;
    }
    return std::nullopt;
}

// Quits as Ctrl-C in the launcher's terminal quits: the desktop is asked to
// end, and the app on it quits in order.
void quitThroughTheDesktop(OwnDesktop& own, launched::LaunchedApp& app, pid_t server) {
    own.desk.reset();
    const auto [status, output] = ctlOn(own.socket, {"end"});
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(app.exited(60).has_value()) << app.seen;
    EXPECT_TRUE(soon([&] { return ended(server); }, 30)) << "the desktop outlived the app's quit";
}

TEST(InstalledApp, TheInstalledCopyIsTheAppTheBuildTreeRanWithItsIdentityVersionAndGrants) {
    AppHome home;
    reserveChromeTabsNow(home);
    // Tried from the build tree: Chrome allowed on the desktop's prompt, then a quit.
    {
        auto app = home.start();
        ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
        OwnDesktop own{home.desktopSocket(app.pid)};
        const pid_t server = launched::desktopServer(own.socket);
        EndAtExit endDesktop{server};
        ASSERT_TRUE(soon([&] { return own.chromePrompt().has_value(); }, 60)) << app.seen;
        const auto asked = *own.chromePrompt();
        EXPECT_EQ(asked.value("controller", ""), ownIdentifier);
        // Allow pressed with the desktop's pointer, as a person answers it.
        ASSERT_TRUE(soon([&] { return own.pressDesktopButton(server, "prompt-allow"); }, 10)) << "no Allow on the prompt";
        ASSERT_TRUE(soon([&] { return !own.chromePrompt().has_value(); }, 10)) << "the prompt stayed after Allow";
        ASSERT_TRUE(app.waitFor("session started", 60)) << app.seen;
        quitThroughTheDesktop(own, app, server);
    }
    ASSERT_TRUE(storeKeepsTheChromeGrant(home));

    testing::TempDir prefix;
    const auto failed = installBuildInto(prefix.path());
    ASSERT_FALSE(failed.has_value()) << *failed;
    const fs::path bundle = prefix / "lib/tarnhollow/Tarnhollow.app";
    const auto info = json::parse(fileText(bundle / "Info.json"), nullptr, false);
    ASSERT_TRUE(info.is_object());

    // The installed command with the same home, for a reservation of its own
    // (the first run's ended with its session), as a person runs it without
    // a display: it names the app's pid and its desktop's socket once they are.
    reserveChromeTabsNow(home);
    auto launcher = home.startFrom(prefix / "bin/tarnhollow");
    const auto named = launched::pidTheLauncherNames(launcher, 60);
    ASSERT_TRUE(named.has_value()) << launcher.seen;
    const pid_t first = *named;
    EXPECT_TRUE(launcher.said("as pid " + std::to_string(first) +
                              ", without a viewer (no display); its desktop listens on " +
                              home.desktopSocket(first).string() + "."))
        << launcher.seen;
    ASSERT_TRUE(launcher.waitFor(menuBarLine, 60)) << launcher.seen;
    OwnDesktop own{home.desktopSocket(first)};
    const pid_t server = launched::desktopServer(own.socket);
    EndAtExit endDesktop{server};
    const auto listed = listedByCtl(own, first);
    ASSERT_TRUE(listed.has_value()) << own.ctl({"apps"}).second;
    EXPECT_EQ(listed->value("bundleID", ""), ownIdentifier);
    EXPECT_EQ(listed->value("bundlePath", ""), bundle.string());
    EXPECT_EQ(listed->value("version", ""), info.value("CFBundleShortVersionString", "?"));
    // The grant holds: the session holds Chrome without a question.
    ASSERT_TRUE(launcher.waitFor("session started", 60)) << launcher.seen;
    EXPECT_TRUE(soon([&] { return own.anyChromeWindowMinimized() && own.anyAppHidden(); }, 30)) << launcher.seen;
    EXPECT_EQ(own.prompts(), json::array());

    // Run again meanwhile, the command says what becomes of it: the copy that
    // runs is asked to show its window, and no other pid or desktop is named.
    {
        auto again = home.startFrom(prefix / "bin/tarnhollow");
        EXPECT_EQ(again.exited(60), 0) << again.seen;
        EXPECT_TRUE(again.said("Tarnhollow already runs; it was asked to show its window.")) << again.seen;
        EXPECT_FALSE(again.said("as pid")) << again.seen;
        EXPECT_EQ(home.desktopsStarted(), 1);
    }

    ::kill(first, SIGKILL);
    EXPECT_TRUE(soon([&] { return ended(first); }, 10));
    EXPECT_TRUE(soon([&] { return !own.anyAppHidden() && !own.anyChromeWindowMinimized(); }, 10))
        << own.chromeWindows().dump();
    // The copy the watcher opens again is the installed app too.
    ASSERT_TRUE(soon([&] { return own.copyOtherThan(first).has_value(); }, 30));
    const auto again = *own.copyOtherThan(first);
    EndAtExit endAgain{again.pid};
    EXPECT_EQ(again.bundleID, ownIdentifier);
    EXPECT_EQ(again.bundlePath, bundle.string());
    EXPECT_FALSE(soon([&] { return !own.prompts().empty(); }, 3)) << own.prompts().dump();
    EXPECT_TRUE(storeKeepsTheChromeGrant(home));
    // The command says the app ended, then names the copy that runs now and its log.
    ASSERT_TRUE(launcher.waitFor("Tarnhollow runs again on its desktop: pid ", 30)) << launcher.seen;
    const auto endedAt = launcher.seen.find("Tarnhollow (pid " + std::to_string(first) +
                                            ") ended without quitting; its desktop stays.");
    const fs::path log = home.path() / ".local/state/Tarnhollow/tarnhollow.log";
    const auto againAt = launcher.seen.find("Tarnhollow runs again on its desktop: pid " + std::to_string(again.pid) +
                                            " (its log: " + log.string() + ")");
    ASSERT_NE(endedAt, std::string::npos) << launcher.seen;
    ASSERT_NE(againAt, std::string::npos) << launcher.seen;
    EXPECT_LT(endedAt, againAt) << launcher.seen;

    // Ctrl-C quits the copy that runs in order, its desktop after it, and the command.
    own.desk.reset();
    ::kill(launcher.pid, SIGINT);
    EXPECT_EQ(launcher.exited(90), 0) << launcher.seen;
    EXPECT_TRUE(soon([&] { return ended(again.pid); }, 10));
    EXPECT_TRUE(soon([&] { return ended(server); }, 20));
    const std::string logged = fileText(log);
    EXPECT_NE(logged.find("Tarnhollow quit", logged.rfind(launched::startLine)), std::string::npos) << logged;
}

// An install over the copy that runs (a new build installed while the app
// is open) replaces the desktop's program under it: the desktop runs on from
// the old file, and the installed command stays in charge of it, so that
// Ctrl-C still quits the app and its desktop.
TEST(InstalledApp, AnInstallOverTheRunningCopyLeavesTheCommandInChargeOfIt) {
    AppHome home;
    testing::TempDir prefix;
    auto failed = installBuildInto(prefix.path());
    ASSERT_FALSE(failed.has_value()) << *failed;
    auto launcher = home.startFrom(prefix / "bin/tarnhollow");
    const auto app = launched::pidTheLauncherNames(launcher, 60);
    ASSERT_TRUE(app.has_value()) << launcher.seen;
    ASSERT_TRUE(launcher.waitFor(menuBarLine, 60)) << launcher.seen;
    const pid_t server = launched::desktopServer(home.desktopSocket(*app));
    EndAtExit endDesktop{server};

    // The installed programs are older than the build's, as after a new build.
    for (const char* name : {"tarnhollow", "tarnhollow-desktop"}) {
        const fs::path installed = prefix / "lib/tarnhollow/Tarnhollow.app/bin" / name;
        fs::last_write_time(installed, fs::last_write_time(installed) - std::chrono::hours(1));
    }
    failed = installBuildInto(prefix.path());
    ASSERT_FALSE(failed.has_value()) << *failed;
    std::error_code error;
    EXPECT_TRUE(fs::read_symlink("/proc/" + std::to_string(server) + "/exe", error).string().ends_with(" (deleted)"))
        << "the install left the desktop's program file in place";

    ::kill(launcher.pid, SIGINT);
    EXPECT_EQ(launcher.exited(90), 0) << launcher.seen;
    EXPECT_TRUE(soon([&] { return ended(*app); }, 10)) << launcher.seen;
    EXPECT_TRUE(soon([&] { return ended(server); }, 20));
}

// The installed executables are the programs alone, as a distribution
// installs them: their debug information stays in the build, where gdb
// still finds it for them, with the source file and line of their code.
TEST(InstalledApp, TheInstalledExecutablesCarryNoDebugInformationAndGdbStillShowsTheirFileAndLine) {
    testing::TempDir prefix;
    const auto failed = installBuildInto(prefix.path());
    ASSERT_FALSE(failed.has_value()) << *failed;
    const fs::path bin = prefix / "lib/tarnhollow/Tarnhollow.app/bin";
    for (const char* name : {"tarnhollow", "tarnhollow-desktop"}) {
        const std::string program = "'" + (bin / name).string() + "'";
        const auto [read, sections] = outputOf("readelf --section-headers --wide " + program);
        ASSERT_TRUE(read) << sections;
        EXPECT_EQ(sections.find(" .debug_"), std::string::npos) << name << " carries debug sections:\n" << sections;
        EXPECT_EQ(sections.find(" .symtab "), std::string::npos) << name << " carries its symbols:\n" << sections;
        const auto [ran, shown] = outputOf("gdb -batch -nx -ex 'info line main' " + program);
        EXPECT_TRUE(ran) << shown;
        EXPECT_TRUE(std::regex_search(shown, std::regex("Line [0-9]+ of \"[^\"]*/main\\.cpp\" starts at address")))
            << name << ":\n" << shown;
    }
}

TEST(InstalledApp, ACopyUnderTheIdentifierSealedByAnotherKeyOrNoneGetsNoneOfTheAppsGrantsAndKeepsItsOwn) {
    const auto seal = platform::codesigning::readSeal(testing::builtExecutable("Tarnhollow.app"));
    ASSERT_TRUE(seal.has_value()) << "the build seals its bundle: " << seal.error();
    AppHome home;
    // The app's grant for Chrome, as a run of it left it in the store.
    const json store{{"format", 1},
                     {"signers", {{ownIdentifier, seal->signer}}},
                     {"answers", json::array({{{"service", "automation"},
                                               {"client", ownIdentifier},
                                               {"target", chrome},
                                               {"state", "granted"}}})}};
    ASSERT_TRUE(platform::system::writePrivateFile(home.path() / ".local/state/tarnhollow-desktop/privacy.json",
                                                   store.dump())
                    .has_value());
    reserveChromeTabsNow(home);

    const SigningKey otherKey = *SigningKey::generate();
    struct Case {
        const char* label;
        const SigningKey* sealedBy;
    };
    const Case cases[] = {{"sealed by another key", &otherKey}, {"without a seal", nullptr}};
    int n = 0;
    for (const auto& c : cases) {
        const fs::path copy = unsealedCopyOfTheBuiltBundle(home.path() / ("Copy" + std::to_string(n++)));
        if (c.sealedBy) {
            ASSERT_TRUE(platform::codesigning::sealBundle(copy, *c.sealedBy).has_value()) << c.label;
        }
        auto app = home.startFrom(copy / "bin/tarnhollow");
        ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << c.label << "\n" << app.seen;
        OwnDesktop own{home.desktopSocket(app.pid)};
        const pid_t server = launched::desktopServer(own.socket);
        EndAtExit endDesktop{server};
        // It is what its bundle says it is, and another app all the same:
        // asked afresh, under a name of its own that is never its pid.
        EXPECT_EQ(listedByCtl(own, app.pid).value_or(json::object()).value("bundleID", ""), ownIdentifier) << c.label;
        ASSERT_TRUE(soon([&] { return own.chromePrompt().has_value(); }, 60)) << c.label << "\n" << app.seen;
        const auto asked = *own.chromePrompt();
        const std::string client = asked.value("controller", "");
        EXPECT_TRUE(client.starts_with(ownIdentifier) && client != ownIdentifier) << c.label << ": " << client;
        ASSERT_EQ(own.ctl({"answer", std::to_string(asked["id"].get<int>()), "allow"}).first, 0);
        EXPECT_TRUE(soon([&] { return storeKeepsTheChromeGrant(home, client); }, 10)) << c.label << ": its Allow is kept";
        EXPECT_TRUE(storeKeepsTheChromeGrant(home)) << c.label << ": the app's own grant is still the app's";
        quitThroughTheDesktop(own, app, server);
    }
}

}  // namespace
}  // namespace tarnhollow::app
