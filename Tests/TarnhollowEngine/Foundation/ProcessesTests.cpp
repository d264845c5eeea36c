#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "TarnhollowEngine/Fakes/WaitingChild.h"
#include "TarnhollowEngine/Foundation/Processes.h"

namespace tarnhollow::engine {
namespace {

namespace sys = platform::system;

TEST(ProcessesTests, BootFactsAreKnown) {
    EXPECT_GT(Processes::bootTime(), 1'000'000'000u);
    ASSERT_TRUE(Processes::bootSession());
    EXPECT_FALSE(Processes::bootSession()->empty());
}

TEST(ProcessesTests, StartTimeIsStableAndGoneWithTheProcess) {
    const auto self = Processes::startTime(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(Processes::startTime(::getpid()), self);
    EXPECT_FALSE(Processes::startTime(0));
    EXPECT_FALSE(Processes::startTime(-5));

    testing::WaitingChild child({});
    const pid_t pid = child.pid();
    EXPECT_TRUE(Processes::startTime(pid));
    EXPECT_FALSE(Processes::isTraced(pid));
    child.end();
    EXPECT_FALSE(Processes::startTime(pid));
    EXPECT_FALSE(Processes::arguments(pid));
    EXPECT_FALSE(Processes::isTraced(pid));
}

TEST(ProcessesTests, ArgumentsOfALiveProcessInOrder) {
    testing::WaitingChild child({"--remote-debugging-port=9222", "x"});
    EXPECT_EQ(Processes::arguments(child.pid()),
              (std::vector<std::string>{"/bin/sh", "-c", "echo; read line", "--remote-debugging-port=9222", "x"}));
    EXPECT_TRUE(Processes::isAutomationBrowser(child.pid()));

    testing::WaitingChild plain({"--profile-directory=Default"});
    EXPECT_FALSE(Processes::isAutomationBrowser(plain.pid()));
    EXPECT_FALSE(Processes::isAutomationBrowser(0));
}

TEST(ProcessesTests, AutomationFlagsMatchTheBeginningOfAnArgument) {
    for (const std::string flag : {"--remote-debugging-pipe", "--remote-debugging-port=1", "--enable-automation",
                                   "--headless=new", "--test-type=webdriver", "--marionette"}) {
        EXPECT_TRUE(Processes::hasAutomationArgument({"/opt/browser", flag})) << flag;
    }
    EXPECT_FALSE(Processes::hasAutomationArgument({"/opt/browser", "-headless", "x--marionette"}));
    EXPECT_FALSE(Processes::hasAutomationArgument({}));
}

}  // namespace
}  // namespace tarnhollow::engine
