// The app's side of the watcher, against a stand-in watcher that copies its
// standard input to a file. Beat timing runs on the manual clock.

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "RecoveryScene.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Recovery/WatcherLink.h"

namespace tarnhollow::engine {
namespace {

using platform::dispatch::ManualClock;
using recoverytest::eventually;

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t logCount(const std::string& needle) {
    flushLog();
    auto text = slurp(EngineLog::path());
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

class WatcherLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(script) << "#!/bin/sh\nexec cat >> \"$RECOVERY_TEST_BEATS\"\n";
        ::chmod(script.c_str(), 0700);
        ::setenv("RECOVERY_TEST_BEATS", beats.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("RECOVERY_TEST_BEATS"); }

    // Waits (real time) for the stand-in to have copied exactly `expected`.
    bool received(const std::string& expected) {
        return eventually([&] { return slurp(beats) == expected; }, 5);
    }

    tarnhollow::testing::TempDir temp;
    std::string script = (temp / "watcher.sh").string();
    std::string beats = (temp / "beats").string();
    ManualClock clock;
};

TEST_F(WatcherLinkTest, BeatsAtOnceEverySecondAndWhenTheDeadlineMoves) {
    WatcherLink link(std::nullopt, script);
    ASSERT_TRUE(link.ensureRunning());
    pid_t first = link.watcherPID();
    EXPECT_TRUE(received("beat 0\n"));
    link.setDeadline({42});
    EXPECT_TRUE(received("beat 0\nbeat 42\n"));
    clock.advance(1);
    EXPECT_TRUE(received("beat 0\nbeat 42\nbeat 42\n"));

    link.stop();
    link.setDeadline({7});  // no session is watched: nothing is sent
    clock.advance(3);
    EXPECT_TRUE(received("beat 0\nbeat 42\nbeat 42\nend\n"));

    // The next session beats the same watcher again, from no deadline.
    ASSERT_TRUE(link.ensureRunning());
    EXPECT_EQ(link.watcherPID(), first);
    EXPECT_TRUE(received("beat 0\nbeat 42\nbeat 42\nend\nbeat 0\n"));
}

TEST_F(WatcherLinkTest, RestartsADeadWatcherAtMostOnceIn5Seconds) {
    std::size_t restartsBefore = logCount("the recovery watcher had stopped: started it again");
    WatcherLink link(std::nullopt, script);
    ASSERT_TRUE(link.ensureRunning());
    pid_t first = link.watcherPID();
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);

    clock.advance(4);
    EXPECT_EQ(link.watcherPID(), first);
    clock.advance(1);
    EXPECT_NE(link.watcherPID(), first);
    EXPECT_EQ(logCount("the recovery watcher had stopped: started it again"), restartsBefore + 1);
    EXPECT_TRUE(eventually([&] { return slurp(beats).ends_with("beat 0\n"); }, 5));
}

TEST_F(WatcherLinkTest, AWatcherThatLeavesAfterTheSessionIsReapedAtOnce) {
    // A stand-in that leaves once the session ends, as the watcher does when
    // the record is gone.
    std::ofstream(script, std::ios::trunc)
        << "#!/bin/sh\nwhile read line; do echo \"$line\" >> \"$RECOVERY_TEST_BEATS\"; "
           "[ \"$line\" = end ] && exit 0; done\n";
    WatcherLink link(std::nullopt, script);
    ASSERT_TRUE(link.ensureRunning());
    const pid_t watcher = link.watcherPID();
    link.stop();
    ASSERT_TRUE(received("beat 0\nend\n"));
    // No later session comes to look: the link reaps it by itself, so the
    // process is gone, not a zombie waiting for its parent.
    const auto proc = "/proc/" + std::to_string(watcher);
    EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] { return ::access(proc.c_str(), F_OK) != 0; }, 5));
}

TEST_F(WatcherLinkTest, AFailedStartIsLoggedOnceAndReported) {
    std::string missing = (temp / "no-such-watcher").string();
    WatcherLink link(std::nullopt, missing);
    EXPECT_FALSE(link.ensureRunning());
    EXPECT_FALSE(link.ensureRunning());
    clock.advance(20);
    EXPECT_EQ(logCount("couldn't start the recovery watcher: "), 1u);

    WatcherLink none(std::nullopt, std::nullopt);
    EXPECT_FALSE(none.ensureRunning());
    EXPECT_EQ(logCount("couldn't start the recovery watcher: "), 1u);
}

}  // namespace
}  // namespace tarnhollow::engine
