// The runners' time limits against real children: a child past its limit is
// stopped (SIGTERM, then SIGKILL one second later), and a descendant that
// keeps a pipe open costs at most the 2-second grace. The children would run
// for 30 seconds or forever, so the upper bounds leave a busy machine plenty
// of room and still show that the runner stopped waiting.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>

#include "Support/TempDir.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"

namespace tarnhollow::engine {
namespace {

using Clock = std::chrono::steady_clock;
using tarnhollow::testing::TempDir;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

pid_t readPid(const std::filesystem::path& file) {
    pid_t pid = 0;
    std::ifstream(file) >> pid;
    return pid;
}

bool gone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(RunnerTimingTests, SleeperPastTheLimitIsStoppedWithTheTimeoutText) {
    TempDir dir;
    const auto pidFile = dir / "pid";
    const auto start = Clock::now();
    const auto result =
        run(ProcessCommand{"/bin/sh", {"-c", "echo $$ > '" + pidFile.string() + "'; exec sleep 30"}}, 5.0);
    const double elapsed = secondsSince(start);
    EXPECT_EQ(result, (ScriptResult{false, "", "timed out after 5.0 s"}));
    EXPECT_GE(elapsed, 5.0);
    EXPECT_LT(elapsed, 20.0);
    EXPECT_TRUE(gone(readPid(pidFile)));
}

TEST(RunnerTimingTests, ChildIgnoringTermIsKilledOneSecondAfterTheLimit) {
    TempDir dir;
    const auto pidFile = dir / "pid";
    const auto start = Clock::now();
    const auto result =
        run(ProcessCommand{"/bin/sh",
                           {"-c", "trap '' TERM; echo $$ > '" + pidFile.string() + "'; while :; do sleep 0.05; done"}},
            1.0);
    const double elapsed = secondsSince(start);
    EXPECT_EQ(result.error, "timed out after 1.0 s");
    EXPECT_GE(elapsed, 2.0);
    EXPECT_LT(elapsed, 15.0);
    EXPECT_TRUE(gone(readPid(pidFile)));
}

TEST(RunnerTimingTests, DescendantHoldingThePipeGivesEmptyTextAfterTheGrace) {
    TempDir dir;
    const auto pidFile = dir / "pid";
    const auto start = Clock::now();
    const auto result = run(
        ProcessCommand{"/bin/sh",
                       {"-c", "sleep 30 2>/dev/null & echo $! > '" + pidFile.string() + "'; echo hi; echo err >&2"}},
        10.0);
    const double elapsed = secondsSince(start);
    // The runner lets the descendant be; the test ends it, so that it
    // outlives neither the test nor the run.
    const pid_t descendant = readPid(pidFile);
    if (descendant > 0) ::kill(descendant, SIGKILL);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, "err");
    EXPECT_GE(elapsed, 2.0);
    EXPECT_LT(elapsed, 20.0);
}

}  // namespace
}  // namespace tarnhollow::engine
