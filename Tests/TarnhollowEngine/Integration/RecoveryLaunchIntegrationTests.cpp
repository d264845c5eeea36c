// Launch-time recovery on the simulated desktop, next to a real watcher that
// is still at work on another record.

#include <csignal>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/System/Spawn.h"
#include "RecoveryScene.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine {
namespace {

using recoverytest::eventually;
using recoverytest::waitForExit;

TEST(LaunchRecoveryOnTheDesktop, SettlesStaleRecordsAndSkipsOnesAWatcherHolds) {
    recoverytest::RecoveryScene scene;
    Recovery::Hooks hooks;
    hooks.workspace = [&] { return std::static_pointer_cast<platform::desktop::Workspace>(scene.desk); };
    auto previous = Recovery::setHooks(hooks);

    auto mail = scene.launchApp("Mail");
    auto notes = scene.launchApp("Notes");
    scene.desk->hide(mail);
    scene.desk->hide(notes);
    auto boot = BootIdentity::current();

    // A session whose app and watcher are both gone.
    std::int32_t gone = recoverytest::deadPid();
    ASSERT_TRUE(Recovery::write(
        {.ownerPID = gone, .boot = boot.time, .bootSession = boot.session, .hidden = {{mail, "com.example.Mail"}}},
        scene.recoveryDir));

    // A record whose pid now belongs to another process, while a watcher of
    // that process holds its lock.
    auto other = platform::system::spawnProcess(
        {.path = "/bin/sleep", .arguments = {"60"}, .output = platform::system::Stdio::null});
    ASSERT_TRUE(other);
    ASSERT_TRUE(Recovery::write({.ownerPID = other->pid,
                                 .ownerStart = 1,
                                 .boot = boot.time,
                                 .bootSession = boot.session,
                                 .hidden = {{notes, "com.example.Notes"}}},
                                scene.recoveryDir));
    pid_t watcher = scene.startTarnhollow({"--recover-after", std::to_string(other->pid)});
    ASSERT_TRUE(eventually([&] { return Recovery::watcherHolds(other->pid, scene.recoveryDir); }, 5));

    EXPECT_EQ(Recovery::recoverStale(scene.recoveryDir), (Recovery::Counts{.restored = 1}));
    EXPECT_FALSE(scene.hidden(mail));
    EXPECT_FALSE(std::filesystem::exists(scene.recordPath(gone)));
    EXPECT_TRUE(scene.hidden(notes));
    EXPECT_TRUE(std::filesystem::exists(scene.recordPath(other->pid)));

    // The watcher finishes its own record when its process ends.
    ::kill(other->pid, SIGKILL);
    waitForExit(other->pid, 5);
    EXPECT_TRUE(waitForExit(watcher, 10));
    EXPECT_FALSE(scene.hidden(notes));
    EXPECT_FALSE(std::filesystem::exists(scene.recordPath(other->pid)));
    Recovery::setHooks(std::move(previous));
}

}  // namespace
}  // namespace tarnhollow::engine
