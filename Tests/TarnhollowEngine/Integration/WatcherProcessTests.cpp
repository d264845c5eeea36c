// The real watcher (`tarnhollow --recover-after …`) against a real owner
// process on the simulated desktop: killed, hung, overrunning, traced, asleep,
// and ending cleanly. Stall and grace are 1 s here.

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include "RecoveryScene.h"

#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine {
namespace {

using recoverytest::eventually;
using recoverytest::RecoveryScene;
using recoverytest::waitForExit;
using ::testing::HasSubstr;
using ::testing::Not;

// waitForExit gives an empty status when the process outlasts its time limit, so a process still
// running fails here. WIFSIGNALED has to come before WTERMSIG, which means something only for a
// process ended by a signal.
bool killedBySigkill(std::optional<int> status) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
}

// A time-out, a death by signal and a non-zero exit code all count as failure.
bool exitedCleanly(std::optional<int> status) { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

// Running, not ended (a zombie waiting for its parent counts as ended).
bool running(pid_t pid) {
    // A process that is gone has no stat file: the read then gives an empty string, the search
    // below finds nothing, and the answer is false.
    std::ifstream in(fmt::format("/proc/{}/stat", pid));
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // last ')' is the one that closes it. In "812 (cat) Z 1" it is at index 8 and the state letter
    // at 10, hence the + 2 below.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Most tests start an owner in a named mode, which hides the apps and has a watcher of its own,
// then let it die, hang or end, and check the desktop, the files in the recovery folder and the
// log.
class WatcherProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // The counts in the expected log lines rest on these three apps.
        for (const char* name : {"Mail", "Notes", "Music"}) apps.push_back(scene.launchApp(name));
    }

    // After the owner is gone: the watcher put everything back and left.
    void expectRestoredAndGone(const RecoveryScene::Owner& owner, bool reopened) {
        // Waiting for the watcher's exit comes first: the checks below look at what it leaves
        // behind and could run too early while it is still working.
        EXPECT_TRUE(exitedCleanly(waitForExit(owner.watcher, 15)));
        EXPECT_FALSE(scene.anyHidden(apps));
        EXPECT_FALSE(std::filesystem::exists(scene.recordPath(owner.pid)));
        EXPECT_FALSE(std::filesystem::exists(scene.lockPath(owner.pid)));
        // With a reopening expected, this returns as soon as one is seen, within 5 s. With none
        // expected, it uses up the whole half second and has to end in false.
        EXPECT_EQ(eventually([&] { return scene.relaunched(); }, reopened ? 5 : 0.5), reopened);
        // Half a second is too short to rule out a reopening that starts after a full second, so
        // the log is checked as well.
        if (!reopened) expectNotReopened();
    }

    // The reopening starts a second after the watcher left: its log line
    // tells at once that none was arranged.
    void expectNotReopened() {
        EXPECT_THAT(scene.logText(), Not(HasSubstr("opening Tarnhollow again")));
        EXPECT_FALSE(scene.relaunched());
    }

    RecoveryScene scene;
    std::vector<platform::desktop::Pid> apps;
};

TEST_F(WatcherProcess, OwnerKilledMidSessionIsPutBackAndReopened) {
    auto owner = scene.startOwner("crash", apps);
    ASSERT_GT(owner.watcher, 0);
    ASSERT_TRUE(scene.anyHidden(apps));
    // Killing the owner only once its watcher holds the lock makes this a death in mid-session. An
    // owner gone before the watcher starts is a case of its own, tested last.
    EXPECT_TRUE(eventually([&] { return Recovery::watcherHolds(owner.pid, scene.recoveryDir); }, 5));
    EXPECT_TRUE(Recovery::isWatcherProcess(owner.watcher));
    // The owner is still alive here, so the answer is about what kind of process it is, not about
    // a missing one.
    EXPECT_FALSE(Recovery::isWatcherProcess(owner.pid));

    ::kill(owner.pid, SIGKILL);
    ASSERT_TRUE(killedBySigkill(waitForExit(owner.pid, 5)));
    expectRestoredAndGone(owner, true);
    EXPECT_THAT(scene.logText(), HasSubstr(fmt::format("Tarnhollow (pid {}) stopped without ending its session: "
                                                       "unhid 3 app(s), restored 0 browser window(s)",
                                                       owner.pid)));
    EXPECT_THAT(scene.logText(), HasSubstr("opening Tarnhollow again"));
}

// An app that declines to unhide is kept as a leftover in the record the
// watcher writes back (it waits 1.5 s for the app to show, asking twice).
TEST_F(WatcherProcess, AnAppThatRefusesToUnhideIsKeptInTheRecordWrittenBack) {
    auto stubborn = scene.launchApp("Stubborn", {.refusesUnhide = true});
    // A copy, so that `apps` still names just the three that must come back.
    auto hiding = apps;
    hiding.push_back(stubborn);
    auto owner = scene.startOwner("crash", hiding);
    ASSERT_GT(owner.watcher, 0);
    ASSERT_TRUE(scene.hidden(stubborn));
    ASSERT_TRUE(eventually([&] { return Recovery::watcherHolds(owner.pid, scene.recoveryDir); }, 5));

    ::kill(owner.pid, SIGKILL);
    ASSERT_TRUE(killedBySigkill(waitForExit(owner.pid, 5)));
    // expectRestoredAndGone doesn't fit here, because it wants the record gone and this one has to
    // stay.
    EXPECT_TRUE(exitedCleanly(waitForExit(owner.watcher, 15)));

    EXPECT_FALSE(scene.anyHidden(apps));
    EXPECT_TRUE(scene.hidden(stubborn));
    auto record = Recovery::read(owner.pid, scene.recoveryDir);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->ownerPID, owner.pid);
    EXPECT_EQ(record->hidden,
              (std::vector<RecoveryRecord::HiddenApp>{{.pid = stubborn, .bundleID = "com.example.Stubborn"}}));
    EXPECT_TRUE(record->pending.empty());
    EXPECT_FALSE(std::filesystem::exists(scene.lockPath(owner.pid)));
    // The first number includes the app that refused: 3 + 1 = 4 asked, 1 of them kept.
    EXPECT_THAT(scene.logText(), HasSubstr(fmt::format("Tarnhollow (pid {}) stopped without ending its session: "
                                                       "unhid 4 app(s), restored 0 browser window(s); "
                                                       "1 kept for later (not answering)",
                                                       owner.pid)));
}

TEST_F(WatcherProcess, StalledOwnerIsSampledKilledAndPutBack) {
    auto owner = scene.startOwner("hang", apps);
    ASSERT_GT(owner.watcher, 0);
    // The test sends no signal itself, so a death by SIGKILL is the watcher's doing.
    EXPECT_TRUE(killedBySigkill(waitForExit(owner.pid, 30)));
    expectRestoredAndGone(owner, true);
    auto log = scene.logText();
    EXPECT_THAT(log, HasSubstr(fmt::format("Tarnhollow (pid {}) hasn't responded for ", owner.pid)));
    EXPECT_THAT(log, HasSubstr(": ending it so your Mac comes back"));
    // The watcher waits for the sample before the kill, so it is there now.
    ASSERT_TRUE(std::filesystem::exists(scene.reportsDir) && !std::filesystem::is_empty(scene.reportsDir))
        << "no hang sample was saved";
    // Reading the first entry is valid only because the folder was just checked not to be empty.
    const auto report = std::filesystem::directory_iterator(scene.reportsDir)->path();
    EXPECT_TRUE(report.filename().string().ends_with("-hang-sample.txt")) << report;
    std::ifstream in(report);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The space after the pid keeps 123 from matching 1234.
    EXPECT_THAT(sample, HasSubstr(fmt::format("stand-in sample: --batch --nx -p {} ", owner.pid)));
}

TEST_F(WatcherProcess, AStalledOwnerWithoutARecordIsKilledButNotReopened) {
    // The owner hides the apps but leaves no record of them. Its silence alone is enough to get it
    // killed, while putting back and reopening need the record.
    auto owner = scene.startOwner("hang", apps, {"--clear-record"});
    ASSERT_GT(owner.watcher, 0);
    EXPECT_TRUE(killedBySigkill(waitForExit(owner.pid, 30)));
    EXPECT_TRUE(exitedCleanly(waitForExit(owner.watcher, 15)));
    EXPECT_TRUE(scene.anyHidden(apps));  // nothing listed, nothing put back
    EXPECT_FALSE(std::filesystem::exists(scene.lockPath(owner.pid)));
    expectNotReopened();
}

TEST_F(WatcherProcess, OverrunningOwnerIsKilledWithoutASample) {
    auto owner = scene.startOwner("overrun", apps);
    ASSERT_GT(owner.watcher, 0);
    EXPECT_TRUE(killedBySigkill(waitForExit(owner.pid, 30)));
    expectRestoredAndGone(owner, true);
    EXPECT_THAT(scene.logText(), HasSubstr("is still running its session "));
    // is_empty throws for a missing folder, so exists is asked first. A missing folder and an
    // empty one both mean no sample.
    EXPECT_FALSE(std::filesystem::exists(scene.reportsDir) && !std::filesystem::is_empty(scene.reportsDir));
}

TEST_F(WatcherProcess, ATracedOwnerIsNeverKilled) {
    auto owner = scene.startOwner("hang", apps);
    ASSERT_GT(owner.watcher, 0);
    // PTRACE_SEIZE attaches without stopping the owner, so it stays a running but silent process.
    // This thread becomes the tracer, and the later ptrace requests must come from it too.
    ASSERT_EQ(::ptrace(PTRACE_SEIZE, owner.pid, nullptr, nullptr), 0) << std::strerror(errno);
    ASSERT_TRUE(eventually([&] { return Processes::isTraced(owner.pid); }, 2));

    // Silent for several stall periods, but under a debugger.
    EXPECT_FALSE(waitForExit(owner.pid, 5));
    EXPECT_TRUE(scene.anyHidden(apps));
    EXPECT_THAT(scene.logText(), Not(HasSubstr("ending it so your Mac comes back")));

    // Once the debugger lets go, the stall counts again. (A tracee must be
    // stopped to be let go.)
    ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, owner.pid, nullptr, nullptr), 0) << std::strerror(errno);
    int status = 0;
    // This collects the stop that PTRACE_INTERRUPT caused, not an exit. Detaching before the stop
    // is reported would fail with ESRCH.
    ASSERT_EQ(::waitpid(owner.pid, &status, 0), owner.pid);
    ASSERT_EQ(::ptrace(PTRACE_DETACH, owner.pid, nullptr, nullptr), 0) << std::strerror(errno);
    EXPECT_TRUE(killedBySigkill(waitForExit(owner.pid, 30)));
    expectRestoredAndGone(owner, true);
}

TEST_F(WatcherProcess, NothingIsJudgedWhileTheMainDisplaySleeps) {
    // The display sleeps before the owner starts, so no silent moment falls in waking time.
    scene.desk->setDisplaySleep(true);
    auto owner = scene.startOwner("hang", apps);
    ASSERT_GT(owner.watcher, 0);
    // Five seconds is well past the 1 s stall and 1 s grace that would otherwise end the owner.
    EXPECT_FALSE(waitForExit(owner.pid, 5));
    EXPECT_TRUE(scene.anyHidden(apps));

    scene.desk->setDisplaySleep(false);
    EXPECT_TRUE(killedBySigkill(waitForExit(owner.pid, 30)));
    expectRestoredAndGone(owner, true);
}

TEST_F(WatcherProcess, CleanEndLeavesWithoutReopening) {
    auto owner = scene.startOwner("end", apps);
    ASSERT_GT(owner.watcher, 0);
    // The owner reports its watcher's exit code itself, so the test waits only for the owner's own
    // exit afterwards.
    EXPECT_EQ(scene.ownerLine(owner, 20), "watcher-exit 0");
    EXPECT_TRUE(exitedCleanly(waitForExit(owner.pid, 5)));
    EXPECT_FALSE(scene.anyHidden(apps));
    EXPECT_FALSE(std::filesystem::exists(scene.lockPath(owner.pid)));
    expectNotReopened();
    EXPECT_THAT(scene.logText(), Not(HasSubstr("stopped without ending its session")));
}

TEST_F(WatcherProcess, CleanEndWithLeftoversPutsThemBackWithoutReopening) {
    auto owner = scene.startOwner("leave", apps);
    ASSERT_GT(owner.watcher, 0);
    // The owner exits with 0 while apps are still hidden. The watcher has to put them back as
    // after a crash, but must not open the app again.
    EXPECT_TRUE(exitedCleanly(waitForExit(owner.pid, 5)));
    expectRestoredAndGone(owner, false);
}

TEST_F(WatcherProcess, AVanishedRecordIsWatchedOnWhileBeatsArrive) {
    auto owner = scene.startOwner("crash", apps, {"--clear-record"});
    ASSERT_GT(owner.watcher, 0);
    // The record has to be gone before the wait below, or the watcher's staying would prove
    // nothing.
    ASSERT_FALSE(std::filesystem::exists(scene.recordPath(owner.pid)));
    // Several ticks without a record, but the owner still beats.
    EXPECT_FALSE(eventually([&] { return !running(owner.watcher); }, 3))
        << "the watcher left while its owner still beat";

    ::kill(owner.pid, SIGKILL);
    ASSERT_TRUE(killedBySigkill(waitForExit(owner.pid, 5)));
    EXPECT_TRUE(exitedCleanly(waitForExit(owner.watcher, 15)));
    EXPECT_TRUE(scene.anyHidden(apps));  // nothing listed, nothing put back
    expectNotReopened();
}

TEST_F(WatcherProcess, AnOwnerAlreadyGoneIsPutBackAtOnce) {
    std::int32_t gone = recoverytest::deadPid();
    // No owner ever ran, so the test hides the apps and writes the record itself.
    for (auto pid : apps) scene.desk->hide(pid);
    // Pids mean something only within one boot, so the record carries the identity of the current
    // one.
    auto boot = BootIdentity::current();
    RecoveryRecord record{.ownerPID = gone, .boot = boot.time, .bootSession = boot.session};
    for (auto pid : apps) record.hidden.push_back({.pid = pid, .bundleID = scene.desk->app(pid)->bundleID});
    ASSERT_TRUE(Recovery::write(record, scene.recoveryDir));

    pid_t watcher = scene.startTarnhollow({"--recover-after", std::to_string(gone), "--heartbeat"});
    EXPECT_TRUE(exitedCleanly(waitForExit(watcher, 10)));
    EXPECT_FALSE(scene.anyHidden(apps));
    EXPECT_FALSE(std::filesystem::exists(scene.recordPath(gone)));
    EXPECT_FALSE(std::filesystem::exists(scene.lockPath(gone)));
    expectNotReopened();
}

}  // namespace
}  // namespace tarnhollow::engine
