#pragma once
// A real process whose launch arguments and start time tests can read.

#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/System/Spawn.h"

namespace tarnhollow::engine::testing {

// A child that waits on its standard input until the test ends it. It says
// when it runs, so that its launch arguments are in place when we look.
class WaitingChild {
public:
    explicit WaitingChild(std::vector<std::string> extraArguments) {
        std::vector<std::string> arguments{"-c", "echo; read line"};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        auto child =
            platform::system::spawnProcess(platform::system::SpawnOptions{.path = "/bin/sh",
                                                                          .arguments = arguments,
                                                                          .input = platform::system::Stdio::pipe,
                                                                          .output = platform::system::Stdio::pipe,
                                                                          .error = platform::system::Stdio::null});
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
        platform::system::waitForExit(child_.pid);
        for (int fd : {child_.input, child_.output}) {
            if (fd >= 0) ::close(fd);
        }
        child_ = {};
    }

private:
    platform::system::ChildProcess child_;
};

}  // namespace tarnhollow::engine::testing
