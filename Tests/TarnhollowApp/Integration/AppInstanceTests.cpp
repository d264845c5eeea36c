// One running copy per user: a later start shows the running copy's window
// and leaves, two starts at the same instant leave one copy with one desktop,
// a copy that is quitting is waited for, and the control socket takes only
// its two requests from its own user.
#include <csignal>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LaunchedApp.h"
#include "TarnhollowApp/SingleInstance.h"

namespace tarnhollow::app {
namespace {

using launched::AppHome;
using launched::LaunchedApp;

using launched::menuBarLine;
using launched::startLine;

TEST(AppInstance, ASecondStartShowsTheRunningCopysWindowAndLeaves) {
    AppHome home;
    auto first = home.start();
    ASSERT_TRUE(first.waitFor(menuBarLine, 60)) << first.seen;
    auto second = home.start();
    EXPECT_EQ(second.exited(30), 0) << second.seen;
    EXPECT_FALSE(second.said(startLine)) << second.seen;
    EXPECT_TRUE(first.waitFor("reopen: showing the window", 10)) << first.seen;
    EXPECT_TRUE(first.running());
    EXPECT_EQ(home.desktopsStarted(), 1);
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.exited(30), 0) << first.seen;
}

// A running copy that holds the lock but doesn't answer (stopped, or hung):
// the later copy names it and fails, rather than leave as if it had shown
// its window, or start beside it.
TEST(AppInstance, ALaterStartNamesARunningCopyThatDoesntAnswerAndFails) {
    AppHome home;
    auto first = home.start();
    ASSERT_TRUE(first.waitFor(menuBarLine, 60)) << first.seen;
    ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
    auto second = home.start();
    const auto status = second.exited(60);
    ::kill(first.pid, SIGCONT);
    EXPECT_EQ(status, 1) << second.seen;
    EXPECT_TRUE(second.said("Tarnhollow already runs as pid " + std::to_string(first.pid) +
                            " but didn't answer within 10 seconds"))
        << second.seen;
    EXPECT_FALSE(second.said(startLine)) << second.seen;
    EXPECT_EQ(home.desktopsStarted(), 1);
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.exited(30), 0) << first.seen;
}

TEST(AppInstance, TwoStartsAtTheSameInstantLeaveExactlyOneCopy) {
    AppHome home;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    auto one = home.start({}, {}, gate[0]);
    auto two = home.start({}, {}, gate[0]);
    ::close(gate[0]);
    ASSERT_EQ(::write(gate[1], "go", 2), 2);
    ::close(gate[1]);

    // The copy that didn't get the lock leaves with status 0 ...
    LaunchedApp* stays = nullptr;
    LaunchedApp* leaves = nullptr;
    for (int i = 0; i < 600 && !leaves; ++i) {
        if (!one.running()) leaves = &one, stays = &two;
        else if (!two.running()) leaves = &two, stays = &one;
        else one.readUntil([] { return false; }, 0.05), two.readUntil([] { return false; }, 0.05);
    }
    ASSERT_NE(leaves, nullptr) << one.seen << "\n---\n" << two.seen;
    EXPECT_EQ(leaves->exited(1), 0) << leaves->seen;
    EXPECT_FALSE(leaves->said(startLine)) << leaves->seen;
    // ... and the other runs on, on the one desktop started.
    ASSERT_TRUE(stays->waitFor(menuBarLine, 60)) << stays->seen;
    EXPECT_TRUE(stays->running());
    EXPECT_EQ(home.desktopsStarted(), 1);
    ::kill(stays->pid, SIGTERM);
    EXPECT_EQ(stays->exited(30), 0) << stays->seen;
}

TEST(AppInstance, AStartWhileTheRunningCopyQuitsWaitsAndThenStarts) {
    AppHome home;
    // A shutdown that doesn't finish by itself keeps the first copy quitting
    // until this test ends it.
    auto first = home.start({}, {{"TARNHOLLOW_TEST_HOLD_SHUTDOWN", "1"}, {"TARNHOLLOW_TEST_SHUTDOWN_LIMIT", "2"}});
    ASSERT_TRUE(first.waitFor(menuBarLine, 60)) << first.seen;
    ::kill(first.pid, SIGTERM);
    ASSERT_TRUE(first.waitFor("asked to quit by another process", 10)) << first.seen;
    const auto asked = std::chrono::steady_clock::now();
    auto second = home.start();
    second.readUntil([] { return false; }, 1);
    EXPECT_TRUE(second.running()) << second.seen;
    EXPECT_FALSE(second.said(startLine)) << second.seen;
    EXPECT_FALSE(first.said("reopen: showing the window"));
    // The first copy goes (a quit past its shutdown's limit); the second
    // starts in its place.
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(2'500));
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.exited(10), 0) << first.seen;
    EXPECT_TRUE(second.waitFor(menuBarLine, 60)) << second.seen;
    ::kill(second.pid, SIGTERM);
    EXPECT_EQ(second.exited(30), 0) << second.seen;
}

TEST(AppInstance, TheControlSocketIsPrivateAndTakesOnlyItsTwoRequests) {
    AppHome home;
    auto app = home.start();
    ASSERT_TRUE(app.waitFor(menuBarLine, 60)) << app.seen;
    const auto socket = home.instanceFolder() / "control.sock";
    struct stat folder {};
    ASSERT_EQ(::stat(home.instanceFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    struct Case {
        std::string sent;
        std::string logged;
    };
    const Case cases[] = {
        {"password=hunter2", "control: refused a request: not a request it knows (16 bytes)"},
        {"REOPEN", "control: refused a request: not a request it knows (6 bytes)"},
        {std::string(100, 'x'), "control: refused a request: a line longer than 64 bytes"},
    };
    for (const auto& c : cases) {
        auto answer = askRunningCopy(socket, c.sent, 10);
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(*answer, "refused");
        EXPECT_TRUE(app.waitFor(c.logged, 10)) << app.seen;
    }
    EXPECT_FALSE(app.said("hunter2")) << app.seen;
    EXPECT_FALSE(app.said("REOPEN")) << app.seen;
    EXPECT_EQ(askRunningCopy(socket, "reopen", 10), "ok");
    EXPECT_TRUE(app.waitFor("reopen: showing the window", 10)) << app.seen;
    EXPECT_EQ(askRunningCopy(socket, "quit", 10), "ok");
    EXPECT_EQ(app.exited(30), 0) << app.seen;
}

}  // namespace
}  // namespace tarnhollow::app
