/*
 * Covers two static helpers of AppInstances: recognising a reopen request by its sender, and
 * waiting for other instances to quit. The wait takes pids, a limit, a step, a liveness test and a
 * sleep function, so tests can replace the last two and count steps without real time passing.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Foundation/AppInstances.h"

namespace tarnhollow::engine {
namespace {

namespace sys = platform::system;

TEST(AppInstancesTests, ReopenRequestsComeOnlyFromTheSettingsApp) {
    for (const auto& [sender, reopen] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"com.apple.systempreferences", true},
             {"com.apple.settings.PrivacySecurity.extension", true},
             {"com.apple.SystemPreferences", false},
             {"com.apple.settings", false},
             {"com.example.app", false},
             {std::nullopt, false}}) {
        EXPECT_EQ(AppInstances::isReopenRequest(sender), reopen) << sender.value_or("<none>");
    }
}

TEST(AppInstancesTests, WaitingAsksTheKernelWhetherEachProcessLives) {
    int sleeps = 0;
    const auto sleep = [&](double) { ++sleeps; };
    EXPECT_FALSE(AppInstances::waitForOthersToQuit({::getpid()}, 0.3, 0.1, sys::processExists, sleep))
        << "this process is alive, so the wait runs out";
    auto child = sys::spawnProcess(
        sys::SpawnOptions{.path = "/bin/true", .output = sys::Stdio::null, .error = sys::Stdio::null});
    ASSERT_TRUE(child);
    // An exited child keeps its pid until it is reaped, so without this wait it could still count
    // as existing.
    sys::waitForExit(child->pid);
    EXPECT_TRUE(AppInstances::waitForOthersToQuit({child->pid}, 0.3, 0.1)) << "a reaped child is gone at once";
}

TEST(AppInstancesTests, WaitingCountsStepsNotTime) {
    int sleeps = 0;
    const auto sleep = [&](double) { ++sleeps; };

    EXPECT_TRUE(AppInstances::waitForOthersToQuit(
        {}, 10, 0.1, [](std::int32_t) { return true; }, sleep));
    EXPECT_EQ(sleeps, 0);

    // 100 steps of 0.1 add up to just under 10 in binary floating point.
    EXPECT_FALSE(AppInstances::waitForOthersToQuit(
        {5, 6}, 10, 0.1, [](std::int32_t) { return true; }, sleep));
    // A hundred additions stop at about 9.99999999999998, still below 10, so one more step is
    // taken.
    EXPECT_EQ(sleeps, 101);

    // The last living process quits during the wait.
    sleeps = 0;
    EXPECT_TRUE(AppInstances::waitForOthersToQuit(
        {5, 6}, 10, 0.1, [&](std::int32_t pid) { return pid == 6 && sleeps < 3; }, sleep));
    // Pid 5 is gone from the start, and 6 goes after the third sleep, which ends the wait early.
    EXPECT_EQ(sleeps, 3);
}

}  // namespace
}  // namespace tarnhollow::engine
