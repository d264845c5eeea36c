// The session engine on a served simulated desktop, with its real watcher:
// write-ahead hiding, holding the target in front, reopening a target that
// quits, a dry run, breaks and the end, and a session's process killed with
// SIGKILL (the demo's owner process, so the whole product path runs), and
// the whole demo leaving nothing running once it ends.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "EngineScene.h"
#include "Platform/Desktop/HideRequests.h"
#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/ForwardingDesktop.h"

namespace tarnhollow::engine::enginetest {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
namespace sys = platform::system;

// Whether our child has ended (reaped now or before).
bool ended(pid_t pid) {
    const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
    return reaped == pid || (reaped < 0 && errno == ECHILD);
}

// Mail and Music, the apps the session hides from its first pass on.
bool othersHidden(EngineScene& scene) { return scene.hidden(scene.pidOf(mail)) && scene.hidden(scene.pidOf(music)); }

// Checks, at every hide request, that the record on disk already lists the
// app: requests one at a time and requests sent together, which then go on
// to the served desktop together.
class WriteAheadCheck final : public testing::ForwardingDesktop, public desktop::HideRequests {
public:
    WriteAheadCheck(std::shared_ptr<desktop::Desktop> inner, std::string folder)
        : ForwardingDesktop(std::move(inner)), folder_(std::move(folder)) {}

    bool hide(Pid pid) override {
        note({pid});
        return inner_->hide(pid);
    }
    std::vector<bool> hideAll(const std::vector<Pid>& pids) override {
        note(pids);
        ++together;
        return desktop::hideAll(*inner_, pids);
    }

    std::vector<Pid> hiddenListed;
    std::vector<Pid> hiddenUnlisted;
    int together = 0;

private:
    void note(const std::vector<Pid>& pids) {
        auto record = Recovery::read(static_cast<std::int32_t>(::getpid()), folder_);
        for (Pid pid : pids) {
            const bool listed =
                record && std::ranges::any_of(record->hidden, [&](const auto& entry) { return entry.pid == pid; });
            (listed ? hiddenListed : hiddenUnlisted).push_back(pid);
        }
    }
    std::string folder_;
};

TEST(SessionEngineIntegration, AppLaunchedMidSessionHiddenOnlyOnceTheRecordListsIt) {
    EngineScene scene;
    ASSERT_TRUE(scene.ready());
    auto check = std::make_shared<WriteAheadCheck>(scene.desk, scene.recoveryDir);
    ASSERT_TRUE(scene.start(false, check));
    ASSERT_TRUE(eventually([&] { return othersHidden(scene); }, 5));
    // The first pass asks for Mail and Music together, both already listed.
    EXPECT_GE(check->together, 1);
    EXPECT_TRUE(std::ranges::count(check->hiddenListed, scene.pidOf(mail)) > 0);
    EXPECT_TRUE(std::ranges::count(check->hiddenListed, scene.pidOf(music)) > 0);

    auto launched = scene.desk->launch(late, {.activates = false});
    ASSERT_TRUE(launched);
    ASSERT_TRUE(eventually([&] { return scene.hidden(launched->pid); }, 5));
    EXPECT_TRUE(scene.recordLists(launched->pid));
    EXPECT_TRUE(std::ranges::count(check->hiddenListed, launched->pid) > 0);
    EXPECT_EQ(check->hiddenUnlisted, std::vector<desktop::Pid>{});

    const auto stats = scene.end();
    EXPECT_EQ(stats.appsKeptAway, 3);
    EXPECT_EQ(stats.appsOpenedDuringSession, 1);
}

TEST(SessionEngineIntegration, WithTheRecoveryFolderReadOnlyNothingNewIsHidden) {
    EngineScene scene;
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(scene.start());
    ASSERT_TRUE(eventually([&] { return othersHidden(scene); }, 5));
    if (!setReadOnly(scene.recoveryDir, true)) GTEST_SKIP() << "can't make the recovery folder read-only here";

    auto launched = scene.desk->launch(late, {.activates = false});
    ASSERT_TRUE(launched);
    runFor(1.5);
    EXPECT_FALSE(scene.hidden(launched->pid));
    EXPECT_EQ(scene
                  .logLines(fmt::format("not hiding Late (com.example.late, pid {}) yet: the safety record couldn't "
                                        "be saved",
                                        launched->pid))
                  .size(),
              1u);
    EXPECT_TRUE(othersHidden(scene));  // what was recorded stays hidden

    ASSERT_TRUE(setReadOnly(scene.recoveryDir, false));
    EXPECT_TRUE(eventually([&] { return scene.hidden(launched->pid); }, 5));
    EXPECT_TRUE(scene.recordLists(launched->pid));
}

TEST(SessionEngineIntegration, TheTargetIsBroughtBackGentlyThenForced) {
    EngineScene scene(SceneOptions{.targetBehaviour = {{"ignoresGentleActivation", true}}});
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(scene.start());
    const auto target = scene.pidOf(notes);
    ASSERT_TRUE(eventually([&] { return othersHidden(scene) && scene.frontmost() == target; }, 5));

    // An accessory app can't be hidden; it takes the front and keeps it
    // against gentle activation, which Notes ignores.
    const auto started = Clock::now();
    ASSERT_TRUE(scene.desk->activate(scene.pidOf(helper)));
    ASSERT_TRUE(eventually([&] { return scene.frontmost() == target; }, 6));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_GE(seconds, 1.9);

    const auto asked = scene.logLines("bringing Notes back (front was Helper");
    const auto forced = scene.logLines("activation was ignored; asking LaunchServices to bring Notes forward");
    EXPECT_GE(asked.size(), 3u);  // gentle now, gentle a second later, forced after two
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_LT(asked.front(), forced.front());  // time-stamped lines: the gentle request came first
}

TEST(SessionEngineIntegration, QuittingTargetReopenedFiveTimesThenReported) {
    EngineScene scene;
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(scene.start());
    ASSERT_TRUE(eventually([&] { return othersHidden(scene); }, 5));

    auto keepsClosing = [&] {
        return std::ranges::any_of(scene.statuses->statuses, [](const EngineStatus& status) {
            return status.problem == EngineProblem::targetKeepsClosing();
        });
    };
    // Notes quits whenever it is opened.
    ASSERT_TRUE(eventually(
        [&] {
            if (const auto pid = scene.pidOf(notes)) scene.desk->forceTerminate(pid);
            return keepsClosing();
        },
        25));
    EXPECT_EQ(scene.statuses->statuses.back().problemApp, "Notes");
    runFor(3.5);  // longer than the least time between two reopens
    EXPECT_EQ(scene.pidOf(notes), 0);
    const auto reopened = scene.logLines("Notes is not running; reopening it (");
    ASSERT_EQ(reopened.size(), 5u);
    EXPECT_NE(reopened.back().find("(5/5)"), std::string::npos);
    EXPECT_EQ(scene.end().reopens, 5);
}

TEST(SessionEngineIntegration, AnAppThatKeepsUnhidingItselfIsLogged) {
    json bouncy = {{"bundleID", "com.example.bouncy"},
                   {"name", "Bouncy"},
                   {"bundlePath", "/Applications/Bouncy.app"},
                   {"windows", json::array({{{"bounds", {{"x", 300}, {"y", 300}, {"width", 500}, {"height", 400}}}}})},
                   {"behaviour", {{"unhidesAfter", 2.4}}}};
    EngineScene scene(SceneOptions{.moreInstalled = json::array({bouncy})});
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(scene.start());
    const auto line = fmt::format("Bouncy (com.example.bouncy, pid {}) keeps un-hiding itself (native full screen?)",
                                  scene.pidOf("com.example.bouncy"));
    // Each return counts once a full pass (every 2 s) has seen the app hidden.
    EXPECT_TRUE(eventually([&] { return !scene.logLines(line).empty(); }, 15));
    EXPECT_EQ(scene.logLines(line).size(), 1u);
}

TEST(SessionEngineIntegration, ADryRunLogsWhatItWouldHideAndTouchesNothing) {
    EngineScene scene;
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(scene.start(true));
    const auto mailLine = fmt::format("[dry run] would hide Mail (com.example.mail, pid {})", scene.pidOf(mail));
    ASSERT_TRUE(eventually([&] { return !scene.logLines(mailLine).empty(); }, 5));
    auto launched = scene.desk->launch(late, {.activates = false});
    ASSERT_TRUE(launched);
    runFor(1.0);

    for (const char* bundleID : {mail, music, late}) EXPECT_FALSE(scene.hidden(scene.pidOf(bundleID))) << bundleID;
    EXPECT_EQ(scene.ownWindows("backdrop") + scene.ownWindows("mask"), 0);
    EXPECT_FALSE(std::filesystem::exists(Recovery::path(static_cast<std::int32_t>(::getpid()), scene.recoveryDir)));
    EXPECT_EQ(scene.watcher->pid(), -1);  // no watcher was started
    EXPECT_EQ(scene.logLines(fmt::format("[dry run] would hide Late (com.example.late, pid {})", launched->pid)).size(),
              1u);
    EXPECT_EQ(scene.end(), SessionStats{});
}

TEST(SessionEngineIntegration, BreakGivesBackResumeTakesAgainEndClearsUp) {
    EngineScene scene;
    ASSERT_TRUE(scene.ready());
    ASSERT_TRUE(scene.start());
    ASSERT_TRUE(eventually(
        [&] { return othersHidden(scene) && scene.ownWindows("backdrop") == 2 && scene.ownWindows("mask") > 0; }, 5));
    const pid_t watcher = scene.watcher->pid();
    ASSERT_GT(watcher, 0);

    platform::dispatch::blockOn(scene.engine->pause());
    EXPECT_EQ(scene.ownWindows("backdrop") + scene.ownWindows("mask"), 0);
    EXPECT_FALSE(scene.hidden(scene.pidOf(mail)));
    EXPECT_FALSE(scene.hidden(scene.pidOf(music)));
    ASSERT_TRUE(scene.record());
    EXPECT_TRUE(scene.record()->hidden.empty());
    const auto delivered = scene.statuses->statuses.size();
    runFor(0.75);  // the timer keeps running during the break, but passes don't
    EXPECT_FALSE(scene.hidden(scene.pidOf(mail)));

    platform::dispatch::blockOn(scene.engine->resume());
    EXPECT_GT(scene.statuses->statuses.size(), delivered);  // the same status, delivered again
    ASSERT_TRUE(eventually([&] { return othersHidden(scene) && scene.ownWindows("backdrop") == 2; }, 5));

    const auto stats = scene.end();
    EXPECT_EQ(stats, (SessionStats{.appsKeptAway = 2}));
    EXPECT_FALSE(scene.hidden(scene.pidOf(mail)));
    EXPECT_FALSE(scene.hidden(scene.pidOf(music)));
    EXPECT_EQ(scene.ownWindows("backdrop") + scene.ownWindows("mask"), 0);
    EXPECT_FALSE(scene.record());
    // "end" reached the watcher: it leaves.
    EXPECT_TRUE(eventually([&] { return ended(watcher); }, 5));
    EXPECT_FALSE(Recovery::watcherHolds(static_cast<std::int32_t>(::getpid()), scene.recoveryDir));
}

// An app that ignores every request to show itself again.
class IgnoredUnhide final : public testing::ForwardingDesktop {
public:
    using ForwardingDesktop::ForwardingDesktop;
    bool unhide(Pid pid) override {
        if (pid == stubborn) {
            ++ignored;
            return true;
        }
        return inner_->unhide(pid);
    }
    Pid stubborn = 0;
    int ignored = 0;
};

TEST(SessionEngineIntegration, AnAppThatWontShowAgainAtTheEndIsLeftToTheRetries) {
    EngineScene scene;
    ASSERT_TRUE(scene.ready());
    auto desk = std::make_shared<IgnoredUnhide>(scene.desk);
    desk->stubborn = scene.pidOf(mail);
    ASSERT_TRUE(scene.start(false, desk));
    ASSERT_TRUE(eventually([&] { return othersHidden(scene); }, 5));

    scene.end();
    EXPECT_TRUE(scene.hidden(desk->stubborn));
    EXPECT_FALSE(scene.hidden(scene.pidOf(music)));
    EXPECT_EQ(desk->ignored, 5);  // once when given back, then twice in each of the two checks
    EXPECT_EQ(scene
                  .logLines("1 app(s) still hidden and 0 browser restore(s) left after the session; tried again "
                            "every 15 s")
                  .size(),
              1u);
    auto leftover = scene.record();
    ASSERT_TRUE(leftover);
    EXPECT_EQ(leftover->hidden, (std::vector<RecoveryRecord::HiddenApp>{{desk->stubborn, std::string(mail)}}));
}

TEST(SessionEngineIntegration, SigkilledSessionIsPutBackByItsWatcherLeavingNothing) {
    EngineScene scene;
    ASSERT_TRUE(scene.ready());
    const std::string bundle = (scene.temp / "Tarnhollow.app").string();
    ASSERT_TRUE(scene.desk->install({.bundleID = "io.velmorra.tarnhollow",
                                     .name = "Tarnhollow",
                                     .bundlePath = bundle,
                                     .policy = desktop::ActivationPolicy::accessory}));

    auto owner = sys::spawnProcess(
        {.path = tarnhollow::testing::builtExecutable("Tools/EngineDemo/tarnhollow-engine-demo").string(),
         .arguments = {"owner", "--watcher",
                       tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow").string(), "--target",
                       notes, "--relaunch", bundle, "--seconds", "60", "--die-after", "6"},
         .environment = ownerEnvironment(scene, (scene.temp / "owner.log").string()),
         .output = sys::Stdio::null,
         .error = sys::Stdio::inherit});
    ASSERT_TRUE(owner) << owner.error();
    const pid_t ownerPID = owner->pid;
    ASSERT_TRUE(eventually([&] { return othersHidden(scene); }, 6));
    EXPECT_TRUE(eventually([&] { return Recovery::watcherHolds(ownerPID, scene.recoveryDir); }, 5));

    int status = 0;
    ASSERT_TRUE(eventually([&] { return ::waitpid(ownerPID, &status, WNOHANG) == ownerPID; }, 10));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // The watcher puts everything back, reopens the app and leaves.
    EXPECT_TRUE(eventually(
        [&] {
            return !scene.hidden(scene.pidOf(mail)) && !scene.hidden(scene.pidOf(music)) &&
                   scene.pidOf("io.velmorra.tarnhollow") != 0 && !Recovery::watcherHolds(ownerPID, scene.recoveryDir);
        },
        10));
    const auto windows = scene.desk->windowList();
    EXPECT_TRUE(std::ranges::none_of(windows, [&](const auto& window) { return window.pid == ownerPID; }));

    // The next launch finds nothing left to do.
    EXPECT_EQ(Recovery::recoverStale(scene.recoveryDir), Recovery::Counts{});
    EXPECT_FALSE(std::filesystem::exists(Recovery::path(ownerPID, scene.recoveryDir)));
}

// The processes whose environment names `entry` ("NAME=value"), this one left out.
std::vector<pid_t> processesWithEnvironment(const std::string& entry) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid()) continue;
        std::ifstream in(process.path() / "environ", std::ios::binary);
        const std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (environment.find(std::string(1, '\0') + entry + std::string(1, '\0')) != std::string::npos ||
            environment.starts_with(entry + std::string(1, '\0'))) {
            found.push_back(pid);
        }
    }
    return found;
}

// The demo run whole, as its README line runs it, with --die-after: the
// watcher puts the desktop back and opens the app again on the demo's
// desktop, and the demo then ends that desktop as it exits. Nothing the run
// started is left behind, the copy of the app opened again included.
TEST(SessionEngineIntegration, TheDemoLeavesNothingRunningOnceItEnds) {
    tarnhollow::testing::TempDir runtime;
    std::vector<std::string> environment = tarnhollow::testing::environmentWithout("TARNHOLLOW_");
    std::erase_if(environment, [](const std::string& entry) {
        return entry.starts_with("XDG_RUNTIME_DIR=") || entry.starts_with("XDG_CONFIG_HOME=");
    });
    const std::string mark = "XDG_RUNTIME_DIR=" + runtime.path().string();
    environment.push_back(mark);
    // The app's one-copy lock lies beside its preferences: a folder of the test's own.
    environment.push_back("XDG_CONFIG_HOME=" + (runtime.path() / "config").string());
    auto demo = sys::spawnProcess(
        {.path = tarnhollow::testing::builtExecutable("Tools/EngineDemo/tarnhollow-engine-demo").string(),
         .arguments = {"--seconds", "60", "--die-after", "4", "--tarnhollow",
                       tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow").string(), "--desktop",
                       tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-desktop").string()},
         .environment = environment,
         .output = sys::Stdio::null,
         .error = sys::Stdio::null});
    ASSERT_TRUE(demo) << demo.error();
    EXPECT_TRUE(eventually([&] { return ended(demo->pid); }, 90));
    // The reopen comes a second after the watcher leaves: give it time to
    // start and, with nothing to run on, to end.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const auto left = processesWithEnvironment(mark);
    std::vector<std::string> commands;
    for (const pid_t pid : left) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::replace(command.begin(), command.end(), '\0', ' ');
        commands.push_back(fmt::format("{}: {}", pid, command));
        ::kill(pid, SIGKILL);
    }
    EXPECT_TRUE(left.empty()) << fmt::format("{}", fmt::join(commands, "; "));
    if (!ended(demo->pid)) ::kill(demo->pid, SIGKILL);
}

}  // namespace
}  // namespace tarnhollow::engine::enginetest
