// The main loop against the real clock and real kernel events.
#include "Platform/Dispatch/MemoryPressure.h"
#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarnhollow::platform::dispatch {
namespace {

// The one-shot timer's callback runs the loop again and waits there for three more ticks. If
// repeating timers fired only from the outer run, the nested wait would end at its five-second
// limit with too few.
TEST(RunLoopReal, TimersKeepFiringDuringANestedRun) {
    auto& loop = RunLoop::main();
    int ticks = 0;
    // Starts at -1 so that even a nested run that saw 0 ticks ends the outer wait, and the last
    // check then reports the number.
    int ticksSeenInNested = -1;
    auto tick = loop.every(0.01, 0, [&] { ++ticks; });
    loop.after(0.001, [&] {
        int before = ticks;
        loop.runUntil([&] { return ticks >= before + 3; }, 5);
        ticksSeenInNested = ticks - before;
    });
    EXPECT_TRUE(loop.runUntil([&] { return ticksSeenInNested >= 0; }, 5));
    // The main loop outlives the test, and this timer's callback refers to a local.
    tick.cancel();
    EXPECT_GE(ticksSeenInNested, 3);
}

TEST(RunLoopReal, StopEndsTheInnermostRun) {
    auto& loop = RunLoop::main();
    bool outerResumed = false;
    loop.after(0, [&] {
        loop.after(0.005, [&] { loop.stop(); });
        loop.run();  // nested: stopped by the timer above
        outerResumed = true;
        loop.stop();
    });
    // Two runs need two stops: the timer's stop ends the nested run, the callback goes on, and its
    // own stop ends this one.
    loop.run();
    EXPECT_TRUE(outerResumed);
}

TEST(RunLoopReal, PostFromAnotherThreadRunsOnTheLoopThread) {
    auto& loop = RunLoop::main();
    bool onMain = false;
    // The pool thread only posts; the flag is written by the posted work on the loop's thread.
    globalPool().async([&] { loop.post([&] { onMain = RunLoop::isMainThread(); }); });
    EXPECT_TRUE(loop.runUntil([&] { return onMain; }, 5));
}

TEST(RunLoopReal, ReadSourceFiresAndStopsAfterCancel) {
    auto& loop = RunLoop::main();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string received;
    auto source = loop.onReadable(fds[0], [&] {
        char buffer[64];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        // Appending lets the text arrive in more than one piece and still add up to the whole
        // line.
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    });
    ASSERT_EQ(write(fds[1], "beat\n", 5), 5);
    EXPECT_TRUE(loop.runUntil([&] { return received == "beat\n"; }, 5));
    // Cancelled before more bytes are written and before the descriptors are closed. The pipe then
    // has data waiting, and a source that was still alive would add "more" to the text within the
    // short run.
    source.cancel();
    ASSERT_EQ(write(fds[1], "more", 4), 4);
    loop.runFor(0.02);
    EXPECT_EQ(received, "beat\n");
    close(fds[0]);
    close(fds[1]);
}

// Urgent data (TCP's out-of-band byte here; a pressure trigger or a changed
// kernel file elsewhere) wakes an urgent source, ordinary data does not.
TEST(RunLoopReal, UrgentSourceFiresForUrgentDataOnly) {
    auto& loop = RunLoop::main();
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at zero, so the kernel picks a free one, and getsockname reads it back for
    // the connect below.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int sender = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel completes the connection from the listen queue, so one thread can connect first
    // and accept afterwards.
    ASSERT_EQ(::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int receiver = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(receiver, 0);

    std::string urgent;
    auto source = loop.onUrgent(receiver, [&] {
        char byte = 0;
        // MSG_OOB fetches the urgent byte apart from the ordinary stream; "plain" is never read.
        if (::recv(receiver, &byte, 1, MSG_OOB) == 1) urgent += byte;
    });
    ASSERT_TRUE(source.active());
    ASSERT_EQ(::send(sender, "plain", 5, 0), 5);
    // Gives a wrong wake-up time to show itself, since there is no event to wait for when nothing
    // should happen.
    loop.runFor(0.02);
    EXPECT_EQ(urgent, "");
    ASSERT_EQ(::send(sender, "!", 1, MSG_OOB), 1);
    EXPECT_TRUE(loop.runUntil([&] { return !urgent.empty(); }, 5));
    EXPECT_EQ(urgent, "!");
    source.cancel();
    for (int fd : {receiver, sender, listener}) ::close(fd);
}

// On this machine the watcher either watches the kernel's source or has
// said once why it cannot.
TEST(RunLoopReal, MemoryPressureWatchesTheSystemOrSaysWhyNot) {
    std::vector<std::string> logged;
    // No source is given, so the watcher looks for the system's own. The log list is declared
    // first because the callback refers to it for as long as the watcher lives.
    MemoryPressure watcher({.onPressure = [] {}, .log = [&](const std::string& line) { logged.push_back(line); }});
    RunLoop::main().drain();
    if (watcher.watching()) {
        EXPECT_TRUE(logged.empty());
    } else {
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_TRUE(logged[0].starts_with("Memory pressure is not watched: ")) << logged[0];
    }
}

TEST(RunLoopReal, ProcessExitSourceFiresOnceForAChild) {
    auto& loop = RunLoop::main();
    pid_t child = fork();
    if (child == 0) {
        // The delay keeps the child alive while the parent sets up its source. _exit then leaves
        // without running the exit handlers or flushing the buffers copied from the parent.
        usleep(20000);
        _exit(3);
    }
    int exits = 0;
    int status = -1;
    loop.onProcessExit(child, [&] {
        ++exits;
        // The callback collects the child itself, which is how the exit status 3 gets to the
        // checks below.
        waitpid(child, &status, 0);
    });
    EXPECT_TRUE(loop.runUntil([&] { return exits == 1; }, 5));
    // Time for a second, unwanted report to arrive before the count is checked again.
    loop.runFor(0.02);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(RunLoopReal, ProcessExitSourceForMissingProcessIsInactive) {
    // Neither 0 nor a negative number names a single process, so the handle comes back inactive.
    EXPECT_FALSE(RunLoop::main().onProcessExit(0, [] {}).active());
    EXPECT_FALSE(RunLoop::main().onProcessExit(-4, [] {}).active());
}

TEST(RunLoopReal, SignalSourceDeliversOnTheLoop) {
    auto& loop = RunLoop::main();
    int received = 0;
    auto source = loop.onSignal(SIGUSR1, [&] { ++received; });
    // Must hold before the signal is sent: without a handler SIGUSR1 would end the test process.
    ASSERT_TRUE(source.active());
    kill(getpid(), SIGUSR1);
    EXPECT_TRUE(loop.runUntil([&] { return received == 1; }, 5));
    source.cancel();

    // Told who sent it: here a child process.
    std::optional<SignalSender> sender;
    auto told = loop.onSignal(SIGUSR2, [&](const SignalSender& from) { sender = from; });
    // The parent's id is taken before the fork, since getpid() in the child would give the child's
    // own.
    const pid_t parent = getpid(), child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        kill(parent, SIGUSR2);
        _exit(0);
    }
    EXPECT_TRUE(loop.runUntil([&] { return sender.has_value(); }, 5));
    // Collects the child so that it does not remain as a zombie.
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->pid, child);
    EXPECT_EQ(sender->uid, getuid());
    told.cancel();
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
