// Which running copies of a browser are the user's: real processes with and
// without automation flags, listed by a fake workspace.

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Browsers/BrowserProcesses.h"
#include "TarnhollowEngine/Fakes/FakeWorkspace.h"

namespace tarnhollow::engine {
namespace {

namespace sys = platform::system;
using platform::desktop::ActivationPolicy;

// A shell that waits on its input, started with extra arguments; it answers
// once it runs, so its arguments are in place when they are read.
class Copy {
public:
    explicit Copy(std::vector<std::string> extra) {
        std::vector<std::string> arguments{"-c", "echo; read line", "browser"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto child = sys::spawnProcess({.path = "/bin/sh",
                                        .arguments = arguments,
                                        .input = sys::Stdio::pipe,
                                        .output = sys::Stdio::pipe,
                                        .error = sys::Stdio::null});
        EXPECT_TRUE(child.has_value());
        if (!child) return;
        child_ = *child;
        char ready = 0;
        EXPECT_EQ(::read(child_.output, &ready, 1), 1);
    }
    ~Copy() {
        if (child_.pid <= 0) return;
        ::kill(child_.pid, SIGKILL);
        sys::waitForExit(child_.pid);
        ::close(child_.input);
        ::close(child_.output);
    }
    Pid pid() const { return child_.pid; }

private:
    sys::ChildProcess child_;
};

TEST(BrowserProcessesTest, UserCopiesLeaveOutAutomationAndNonRegularApps) {
    const Copy plain({"--new-window"});
    const Copy debugged({"--remote-debugging-port=9222"});
    const Copy flagInside({"x--headless"});
    const Copy headless({"--headless"});
    const Pid unreadable = 4'000'000;  // no such process: its arguments can't be read
    testing::FakeWorkspace workspace;
    const std::string id = "com.google.Chrome";
    const auto app = [&](Pid pid, std::string bundleID, ActivationPolicy policy = ActivationPolicy::regular,
                         bool terminated = false) {
        platform::desktop::RunningApp running;
        running.pid = pid;
        running.bundleID = std::move(bundleID);
        running.policy = policy;
        running.terminated = terminated;
        return running;
    };
    workspace.apps = {app(plain.pid(), id),
                      app(debugged.pid(), id),
                      app(flagInside.pid(), id),
                      app(headless.pid(), id, ActivationPolicy::accessory),
                      app(::getpid(), id, ActivationPolicy::regular, true),
                      app(::getpid(), "com.apple.Safari"),
                      app(unreadable, id)};

    EXPECT_EQ(BrowserProcesses::runningCopies(workspace, id),
              (std::vector<Pid>{plain.pid(), debugged.pid(), flagInside.pid(), unreadable}));
    EXPECT_EQ(BrowserProcesses::userCopies(workspace, id),
              (std::vector<Pid>{plain.pid(), flagInside.pid(), unreadable}));
    EXPECT_TRUE(BrowserProcesses::isAutomation(debugged.pid()));
    EXPECT_TRUE(BrowserProcesses::isAutomation(headless.pid()));
    EXPECT_FALSE(BrowserProcesses::isAutomation(flagInside.pid()));
    EXPECT_FALSE(BrowserProcesses::isAutomation(unreadable));
}

TEST(BrowserProcessesTest, IsAliveProbesOnlyRealIds) {
    EXPECT_FALSE(BrowserProcesses::isAlive(0));
    EXPECT_FALSE(BrowserProcesses::isAlive(-1));  // never a probe of every process
    EXPECT_TRUE(BrowserProcesses::isAlive(::getpid()));
    EXPECT_TRUE(BrowserProcesses::isAlive(1));  // another user's process counts too
    EXPECT_FALSE(BrowserProcesses::isAlive(4'000'000));
}

}  // namespace
}  // namespace tarnhollow::engine
