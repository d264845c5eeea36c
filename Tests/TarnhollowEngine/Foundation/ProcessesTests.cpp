#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Foundation/Processes.h"

namespace tarnhollow::engine {
namespace {

namespace sys = platform::system;

// A child that waits on its standard input until the test ends it. It says
// when it runs, so that its launch arguments are in place when we look.
class WaitingChild {
public:
    explicit WaitingChild(std::vector<std::string> extraArguments) {
        std::vector<std::string> arguments{"-c", "echo; read line"};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        auto child = sys::spawnProcess(sys::SpawnOptions{.path = "/bin/sh",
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
    ~WaitingChild() { end(); }
    pid_t pid() const { return child_.pid; }
    void end() {
        if (child_.pid <= 0) return;
        ::kill(child_.pid, SIGKILL);
        sys::waitForExit(child_.pid);
        for (int fd : {child_.input, child_.output}) {
            if (fd >= 0) ::close(fd);
        }
        child_ = {};
    }

private:
    sys::ChildProcess child_;
};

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

    WaitingChild child({});
    const pid_t pid = child.pid();
    EXPECT_TRUE(Processes::startTime(pid));
    EXPECT_FALSE(Processes::isTraced(pid));
    child.end();
    EXPECT_FALSE(Processes::startTime(pid));
    EXPECT_FALSE(Processes::arguments(pid));
    EXPECT_FALSE(Processes::isTraced(pid));
}

TEST(ProcessesTests, ArgumentsOfALiveProcessInOrder) {
    WaitingChild child({"--remote-debugging-port=9222", "x"});
    EXPECT_EQ(Processes::arguments(child.pid()),
              (std::vector<std::string>{"/bin/sh", "-c", "echo; read line", "--remote-debugging-port=9222", "x"}));
    EXPECT_TRUE(Processes::isAutomationBrowser(child.pid()));

    WaitingChild plain({"--profile-directory=Default"});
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
