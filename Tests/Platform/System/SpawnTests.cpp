/*
 * Starts small real programs and checks their streams, environment and exit status. A test that
 * receives pipes closes the parent's ends itself, and one that receives a child collects its exit,
 * by blocking in waitForExit or by polling reapIfExited, because an uncollected child stays a
 * zombie while the test process lives.
 */
#include "Platform/System/Spawn.h"

#include "Support/ProcessHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnhollow::platform::system {
namespace {

// Reads a pipe to its end and closes it.
std::string drain(int fd) {
    std::string text = tarnhollow::testing::readAll(fd);
    close(fd);
    return text;
}

TEST(Spawn, PipesAllThreeStreams) {
    auto child = spawnProcess(
        {.path = "/bin/sh", .arguments = {"-c", "read line; echo \"got $line\"; echo oops >&2"}, .input = Stdio::pipe});
    ASSERT_TRUE(child.has_value()) << child.error();
    ASSERT_EQ(write(child->input, "hello\n", 6), 6);
    close(child->input);
    // Reading one stream to its end before the other works because the child writes only a few
    // bytes. A child that filled the error pipe would block while the parent still waited here.
    EXPECT_EQ(drain(child->output), "got hello\n");
    EXPECT_EQ(drain(child->error), "oops\n");
    int status = waitForExit(child->pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Spawn, PipesAreCloseOnExecInTheParent) {
    // Output and error are pipes unless told otherwise, so both need closing below.
    auto child = spawnProcess({.path = "/bin/true"});
    ASSERT_TRUE(child.has_value());
    EXPECT_TRUE(fcntl(child->output, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(child->error, F_GETFD) & FD_CLOEXEC);
    waitForExit(child->pid);
    close(child->output);
    close(child->error);
}

TEST(Spawn, MissingExecutableFailsAtOnce) {
    // The failed start comes back from spawnProcess itself, so there is no child to wait for.
    auto child = spawnProcess({.path = "/nonexistent/tool"});
    ASSERT_FALSE(child.has_value());
    EXPECT_NE(child.error().find("No such file"), std::string::npos);
}

TEST(Spawn, EnvironmentIsReplacedWhenGiven) {
    auto child = spawnProcess({.path = "/usr/bin/env", .environment = std::vector<std::string>{"ONLY=this"}});
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(drain(child->output), "ONLY=this\n");
    close(child->error);
    waitForExit(child->pid);
}

TEST(Spawn, ReapIfExitedWaitsForTheEnd) {
    auto child =
        spawnProcess({.path = "/bin/sh", .arguments = {"-c", "exit 4"}, .output = Stdio::null, .error = Stdio::null});
    ASSERT_TRUE(child.has_value());
    std::optional<int> status;
    // An empty answer means the child still runs. The loop gives it 5000 tries of one millisecond,
    // about five seconds.
    for (int i = 0; i < 5000 && !status; ++i) {
        status = reapIfExited(child->pid);
        if (!status) usleep(1000);
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 4);
}

}  // namespace
}  // namespace tarnhollow::platform::system
