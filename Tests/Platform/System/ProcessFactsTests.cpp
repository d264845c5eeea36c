/*
 * Compares what the system says about a process with facts the test already knows: its own id, a
 * child it started with chosen arguments, and ids that no single process can have. The child is
 * followed through its whole life, from start to kill to reaping, and the last answers hold only
 * after waitForExit. The boot and clock tests check readings against each other, not against fixed
 * values.
 */
#include "Platform/System/Clocks.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/Spawn.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnhollow::platform::system {
namespace {

TEST(ProcessFacts, MatchTheCurrentProcess) {
    pid_t self = getpid();
    auto start = processStartTicks(self);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(processStartTicks(self), start);  // stable
    EXPECT_EQ(processIsTraced(self), std::optional<bool>(false));
    auto args = processArguments(self);
    ASSERT_TRUE(args.has_value());
    ASSERT_FALSE(args->empty());
    EXPECT_NE(args->front().find("PlatformSystemTests"), std::string::npos);
    EXPECT_TRUE(processExists(self));
}

TEST(ProcessFacts, MatchAChildAndTellItApart) {
    // With `:` after the sleep the shell still has a command to run, so it does not turn itself
    // into sleep and keeps the argument list compared below. "with spaces" shows that arguments
    // are split at their real ends and not at blanks.
    auto child = spawnProcess({.path = "/bin/sh",
                               .arguments = {"-c", "sleep 30; :", "with spaces"},
                               .output = Stdio::null,
                               .error = Stdio::null,
                               .newProcessGroup = true});
    ASSERT_TRUE(child.has_value()) << child.error();
    // The parent may run on while the kernel is still laying out the new
    // program's arguments; they appear a moment later.
    auto args = processArguments(child->pid);
    // At most 2000 tries of 500 microseconds, about one second.
    for (int i = 0; i < 2000 && !args; ++i) {
        usleep(500);
        args = processArguments(child->pid);
    }
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, (std::vector<std::string>{"/bin/sh", "-c", "sleep 30; :", "with spaces"}));
    auto childStart = processStartTicks(child->pid);
    ASSERT_TRUE(childStart.has_value());
    // Equal is allowed, because both processes may start within the same tick.
    EXPECT_GE(*childStart, *processStartTicks(getpid()));
    EXPECT_EQ(processIsTraced(child->pid), std::optional<bool>(false));

    // The negative id signals the whole group, so the shell's sleep ends too. It relies on
    // newProcessGroup having made the child the leader of its own group.
    kill(-child->pid, SIGKILL);
    // Not yet reaped: a zombie still answers kill(pid, 0).
    int status = waitForExit(child->pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(processExists(child->pid));
    EXPECT_FALSE(processStartTicks(child->pid).has_value());
}

TEST(ProcessFacts, InvalidIdsAnswerNothing) {
    // To kill() zero and negative ids mean groups or many processes, so passing them on unchecked
    // could report a process that is not there.
    for (pid_t pid : {0, -1, -12345}) {
        EXPECT_FALSE(processStartTicks(pid).has_value());
        EXPECT_FALSE(processArguments(pid).has_value());
        EXPECT_FALSE(processExists(pid));
    }
}

TEST(BootFacts, AreReadable) {
    auto boot = bootTime();
    ASSERT_TRUE(boot.has_value());
    EXPECT_GT(*boot, 1'000'000'000);
    EXPECT_LT(static_cast<double>(*boot), wallSeconds());
    auto id = bootSessionID();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->size(), 36u);
}

// The language leaves open which clock is read first, so uptime may be read slightly later. The
// added million nanoseconds, one millisecond, covers that gap.
TEST(Clocks, BoottimeNeverBehindUptime) { EXPECT_GE(monotonicNanos() + 1'000'000, uptimeNanos()); }

}  // namespace
}  // namespace tarnhollow::platform::system
