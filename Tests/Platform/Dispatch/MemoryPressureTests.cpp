// The memory-pressure watcher over sources a test controls (a pipe made
// readable stands for the kernel's descriptor), and how it reads the control
// group's files.
#include "Platform/Dispatch/MemoryPressure.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tarnhollow::platform::dispatch {
namespace {

// A pipe whose read end the watcher takes over.
struct PressurePipe {
    int read = -1, write = -1;
    PressurePipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read = fds[0];
        write = fds[1];
    }
    ~PressurePipe() { ::close(write); }
    void say(const std::string& text) const { EXPECT_EQ(::write(write, text.data(), text.size()), ssize_t(text.size())); }
};

TEST(MemoryPressure, EachStallTriggerWakeUpIsReportedOnceOnTheMainLoop) {
    PressurePipe pipe;
    std::vector<bool> onMain;
    std::vector<std::string> logged;
    {
        MemoryPressure watcher({.onPressure = [&] { onMain.push_back(RunLoop::isMainThread()); },
                                .log = [&](const std::string& line) { logged.push_back(line); },
                                .source = MemoryPressure::Source{.fd = pipe.read, .urgent = false}});
        ASSERT_TRUE(watcher.watching());
        RunLoop::main().drain();
        EXPECT_TRUE(onMain.empty()) << "pressure before the kernel said so";

        pipe.say("some avg10=1.00");
        RunLoop::main().drain();
        RunLoop::main().drain();  // what woke it was read: no second report
        EXPECT_EQ(onMain, std::vector<bool>{true});
        pipe.say("x");
        RunLoop::main().drain();
        EXPECT_EQ(onMain.size(), 2u);
    }
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(::fcntl(pipe.read, F_GETFD), -1) << "the watcher left its descriptor open";
}

// A changed memory.events file is pressure only when a limit counter grew.
TEST(MemoryPressure, GroupEventsReportOnlyAGrowingLimitCount) {
    PressurePipe pipe;
    pipe.say("low 3\nhigh 2\nmax 0\noom 0\noom_kill 0\n");
    int reports = 0;
    MemoryPressure watcher({.onPressure = [&] { ++reports; },
                            .source = MemoryPressure::Source{.fd = pipe.read,
                                                             .feed = MemoryPressure::Feed::groupEvents,
                                                             .urgent = false}});
    const char* const changes[] = {
        "low 9\nhigh 2\nmax 0\noom 0\noom_kill 0\n",  // below the low mark: not short of memory
        "low 9\nhigh 3\nmax 0\noom 0\noom_kill 0\n",
        "low 9\nhigh 3\nmax 1\noom 1\noom_kill 1\n",
        "low 9\nhigh 3\nmax 1\noom 1\noom_kill 1\n",
    };
    const int expected[] = {0, 1, 2, 2};
    for (int i = 0; i < 4; ++i) {
        pipe.say(changes[i]);
        RunLoop::main().drain();
        EXPECT_EQ(reports, expected[i]) << changes[i];
    }
}

TEST(MemoryPressure, ControlGroupFilesAreFoundAndCounted) {
    struct Case {
        const char* procSelfCgroup;
        std::optional<std::filesystem::path> file;
    };
    const Case cases[] = {
        {"0::/user.slice/app.scope\n", "/sys/fs/cgroup/user.slice/app.scope/memory.events"},
        {"4:memory:/box\n1:cpu:/\n0::/box\n", "/sys/fs/cgroup/box/memory.events"},
        {"0::/", "/sys/fs/cgroup/memory.events"},
        {"4:memory:/box\n", std::nullopt},  // only the old hierarchy
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MemoryPressure::groupEventsFile(c.procSelfCgroup), c.file) << c.procSelfCgroup;

    EXPECT_EQ(MemoryPressure::limitEvents("low 7\nhigh 2\nmax 3\noom 1\noom_kill 4\noom_group_kill 9\n"), 10u);
    EXPECT_EQ(MemoryPressure::limitEvents(""), 0u);
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
