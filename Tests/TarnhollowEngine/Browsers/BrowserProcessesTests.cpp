// Which running copies of a browser are the user's: real processes with and
// without automation flags, listed by a fake workspace.

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Browsers/BrowserProcesses.h"
#include "TarnhollowEngine/Fakes/FakeWorkspace.h"
#include "TarnhollowEngine/Fakes/WaitingChild.h"

namespace tarnhollow::engine {
namespace {

namespace sys = platform::system;
using platform::desktop::ActivationPolicy;

// Two entries carry this live test process's own id, so a copy marked terminated and an app with
// another bundle ID can only be dropped for those properties, not because their process is
// missing.
TEST(BrowserProcessesTest, UserCopiesLeaveOutAutomationAndNonRegularApps) {
    const testing::WaitingChild plain({"--new-window"});
    const testing::WaitingChild debugged({"--remote-debugging-port=9222"});
    // The flag text sits inside a longer word here, so a plain substring search would wrongly
    // count this process as automation.
    const testing::WaitingChild flagInside({"x--headless"});
    // Its accessory policy already keeps this one out of both lists, so the flag itself is checked
    // through isAutomation further down.
    const testing::WaitingChild headless({"--headless"});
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

    // Automation plays no part in this list, so the debugged copy is in it. The ids come back in
    // workspace order.
    EXPECT_EQ(BrowserProcesses::runningCopies(workspace, id),
              (std::vector<Pid>{plain.pid(), debugged.pid(), flagInside.pid(), unreadable}));
    // Only the debugged copy drops out. A process whose arguments can't be read stays, because
    // unknown counts as the user's own.
    EXPECT_EQ(BrowserProcesses::userCopies(workspace, id),
              (std::vector<Pid>{plain.pid(), flagInside.pid(), unreadable}));
    EXPECT_TRUE(BrowserProcesses::isAutomation(debugged.pid()));
    EXPECT_TRUE(BrowserProcesses::isAutomation(headless.pid()));
    EXPECT_FALSE(BrowserProcesses::isAutomation(flagInside.pid()));
    EXPECT_FALSE(BrowserProcesses::isAutomation(unreadable));
}

TEST(BrowserProcessesTest, IsAliveProbesOnlyRealIds) {
    // To kill, 0 means the caller's own process group, so a bare signal probe would succeed and
    // report a process that isn't there.
    EXPECT_FALSE(BrowserProcesses::isAlive(0));
    EXPECT_FALSE(BrowserProcesses::isAlive(-1));  // never a probe of every process
    EXPECT_TRUE(BrowserProcesses::isAlive(::getpid()));
    EXPECT_TRUE(BrowserProcesses::isAlive(1));  // another user's process counts too
    EXPECT_FALSE(BrowserProcesses::isAlive(4'000'000));
}

}  // namespace
}  // namespace tarnhollow::engine
