// The in-process desktop on the main run loop: events arrive through the loop,
// after the call that caused them, and timed behaviour follows the manual clock.

#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/ProcessFacts.h"

namespace tarnhollow::desktopsim {
namespace {

using desktop::HotKeyChord;
using desktop::NotificationKind;
using desktop::Pid;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using ::testing::ElementsAre;

// Fixture holding one in-process desktop with two installed apps. The tests make a call, drain the
// main run loop or advance the clock, then compare the kinds collected in `heard`. Calling
// `drain()` then `heard.clear()` drops the setup's notifications, so a later `ElementsAre` sees
// just what the tested step caused.
class InProcessDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* id : {"notes", "mail"}) {
            desktop::InstalledApp app;
            app.bundleID = std::string("com.example.") + id;
            app.name = id;
            app.bundlePath = std::string("/Applications/") + id + ".app";
            app.windows = {desktop::NewWindow{}};
            // Just "notes" comes back by itself, 2.0 after being hidden; "mail" has no timed
            // behaviour, so tests using it need no clock.
            if (std::string(id) == "notes") {
                app.behaviour.unhidesAfter = 2.0;
            }
            desk->install(app);
        }
        // Keeps the kind alone, in arrival order. The lambda writes to this fixture, so the
        // subscription must not outlive `heard`.
        subscription = desk->subscribe([this](const desktop::Notification& n) { heard.push_back(n.kind); });
    }

    // Takes the short id, so "mail" launches com.example.mail. The check is an `EXPECT` because
    // gtest's `ASSERT` macros can't be used in a function that returns a value; a failed launch is
    // recorded and yields pid 0.
    Pid launch(const std::string& id) {
        auto app = desk->launch("com.example." + id, {});
        EXPECT_TRUE(app.has_value());
        return app ? app->pid : 0;
    }

    ManualClock clock;
    std::shared_ptr<InProcessDesktop> desk = makeInProcessDesktop();
    std::vector<NotificationKind> heard;
    // Declared last, so it is destroyed first, while `heard` and `desk` still exist.
    desktop::Subscription subscription;
};

TEST_F(InProcessDesktopTest, NotificationsArriveThroughTheLoopAfterTheCall) {
    Pid notes = launch("notes");
    EXPECT_TRUE(heard.empty());
    RunLoop::main().drain();
    EXPECT_THAT(heard, ElementsAre(NotificationKind::appLaunched, NotificationKind::appActivated));

    heard.clear();
    // Cancelled before the hide, so the drain that follows has no listener left to reach.
    subscription.cancel();
    desk->hide(notes);
    RunLoop::main().drain();
    EXPECT_TRUE(heard.empty());
}

TEST_F(InProcessDesktopTest, TimedBehaviourFollowsTheManualClockWithoutBeingAsked) {
    Pid notes = launch("notes");
    ASSERT_TRUE(desk->hide(notes));
    RunLoop::main().drain();
    heard.clear();

    // 1.9 stays short of the 2.0 set in `SetUp`; the further 0.1 reaches it. No drain or desktop
    // call comes between the advance and the check of `heard`, so advancing the clock must deliver
    // the notification by itself.
    clock.advance(1.9);
    EXPECT_TRUE(heard.empty());
    clock.advance(0.1);
    EXPECT_THAT(heard, ElementsAre(NotificationKind::appUnhidden));
    EXPECT_FALSE(desk->app(notes)->hidden);
}

TEST_F(InProcessDesktopTest, AnAppKilledFromOutsideIsNoticedOnTheLoop) {
    Pid mail = launch("mail");
    RunLoop::main().drain();
    heard.clear();

    ASSERT_EQ(::kill(mail, SIGKILL), 0);
    // `waitid` blocks until the killed child has exited, so the drains can't run too early.
    // `WNOWAIT` leaves it waitable, so its exit can still be collected afterwards.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(mail), &info, WEXITED | WNOWAIT);
    RunLoop::main().drain();  // the exit source fires
    RunLoop::main().drain();  // and runs what it posted

    EXPECT_THAT(heard, ElementsAre(NotificationKind::appTerminated));
    EXPECT_TRUE(desk->app(mail)->terminated);
}

TEST_F(InProcessDesktopTest, RunningAppsCarryTheirProcessStartTime) {
    // Launched placeholders and processes that joined by themselves alike: the
    // kernel's start time, recorded once, so the engine needn't read it per pass.
    Pid mail = launch("mail");
    auto self = desk->registerSelf(desktop::SelfRegistration{.bundleID = "com.example.self"});
    ASSERT_TRUE(self.has_value());
    for (Pid pid : {mail, self->pid}) {
        auto app = desk->app(pid);
        ASSERT_TRUE(app.has_value());
        // Asserted first, so the comparison below works on a real start time and not on an empty
        // optional.
        ASSERT_TRUE(app->startTime.has_value()) << pid;
        EXPECT_EQ(app->startTime, platform::system::processStartTicks(pid)) << pid;
    }
    // The record returned by `registerSelf` must already carry the start time, without a second
    // lookup through `app()`.
    EXPECT_EQ(self->startTime, platform::system::processStartTicks(::getpid()));
}

TEST_F(InProcessDesktopTest, HotKeyPressesReachTheHandlerUntilReleased) {
    const HotKeyChord emergency{14, 0x1B00};
    int pressed = 0;
    // The handler holds `pressed` by reference; `key` is declared after it and so is destroyed
    // before it.
    auto key = desk->registerHotKey(emergency, "emergency", [&] { ++pressed; });
    ASSERT_TRUE(key.isRegistered());

    // `press` names the chord's holder at once, while the handler waits for the loop: the count is
    // still 0 here and becomes 1 after the drain.
    EXPECT_EQ(desk->press(emergency), ::getpid());
    EXPECT_EQ(pressed, 0);
    RunLoop::main().drain();
    EXPECT_EQ(pressed, 1);

    // A press already on its way when the key is released reaches nobody.
    desk->press(emergency);
    key.release();
    RunLoop::main().drain();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(desk->press(emergency), std::nullopt);

    // A chord another app holds is refused, with the platform's status.
    Pid mail = launch("mail");
    // Mail can take the chord because `key` was released above and the press before this found no
    // holder.
    EXPECT_EQ(desk->holdHotKey(mail, emergency), desktop::hotKeyStatus::ok);
    auto refused = desk->registerHotKey(emergency, "emergency", [&] { ++pressed; });
    EXPECT_FALSE(refused.isRegistered());
    EXPECT_EQ(refused.status(), desktop::hotKeyStatus::exists);
    // The press goes to mail, and the count staying at 1 after the drain shows that the refused
    // registration's handler was not called.
    EXPECT_EQ(desk->press(emergency), mail);
    RunLoop::main().drain();
    EXPECT_EQ(pressed, 1);
}

TEST_F(InProcessDesktopTest, OwnWindowsAreTheCallersAlone) {
    Pid mail = launch("mail");
    auto theirs = desk->openWindow(mail, desktop::NewWindow{});
    auto mine = desk->createWindow(desktop::NewWindow{});
    // Both are dereferenced below, so a failed creation has to end the test here.
    ASSERT_TRUE(theirs && mine);
    EXPECT_FALSE(desk->orderOut(*theirs));
    EXPECT_FALSE(desk->closeWindow(*theirs));
    EXPECT_TRUE(desk->orderFront(*mine));
    EXPECT_TRUE(desk->isVisible(*mine));
    // `orderFront` put this process's window ahead of mail's, and the list begins with the
    // frontmost.
    EXPECT_EQ(desk->windowList().front().pid, ::getpid());

    // Ending the calling process through its own desktop is refused.
    EXPECT_FALSE(desk->terminate(::getpid()));
    EXPECT_FALSE(desk->forceTerminate(::getpid()));
}

}  // namespace
}  // namespace tarnhollow::desktopsim
