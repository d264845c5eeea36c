/*
 * Lets a test launch sessions and look at what they did to the desktop, with time moving just when
 * the test moves it. The launcher is built on first use from options(), whose callbacks point back
 * into the fixture: they read the flags and answers a test sets and leave their records in its
 * members. A plan goes through launch() or started() into run(), which steps the clock until the
 * task has ended. Sessions made by started() are kept and ended in the destructor, while the clock
 * and desktop still exist.
 */
#pragma once
// The session launcher over the real engine on the in-process simulated
// desktop and the manual clock: a private lock file and recovery folder, a
// watcher that only records, fake browser guards, islands and backdrop views
// that keep what they are told, and a Firefox address reader the test
// scripts. Blocking work the launcher would send to the pool runs in place,
// so every step is taken up by the main loop in order.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/EngineLauncher.h"
#include "TarnhollowApp/EngineSession.h"
#include "TarnhollowEngine/Fakes/FakeBrowserGuard.h"
#include "TarnhollowEngine/Session/InstanceLock.h"

namespace tarnhollow::app::apptest {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;

// Reports itself as running whenever asked, so a session can go on with no watcher process. The
// deadlines are counted without their instants, and a relaunch path that was cleared is recorded
// as an empty entry.
class RecordingWatcher final : public engine::SessionWatcher {
public:
    void setRelaunch(std::optional<std::string> bundlePath) override { relaunches.push_back(std::move(bundlePath)); }
    bool ensureRunning() override { return true; }
    void stop() override {}
    void setDeadline(platform::system::MonotonicInstant) override { ++deadlines; }

    std::vector<std::optional<std::string>> relaunches;
    int deadlines = 0;
};

class RecordingIslands final : public SessionIslands {
public:
    void update(const std::vector<IslandWindow>& windows) override { updates.push_back(windows); }
    void sentBack(const std::string& url, const std::string& tabWindowID) override {
        sendBacks.emplace_back(url, tabWindowID);
    }
    void close() override { ++closes; }

    std::vector<std::vector<IslandWindow>> updates;
    std::vector<std::pair<std::string, std::string>> sendBacks;
    int closes = 0;
};

// The window stays empty until attach is called, so a test can tell a backdrop that was made from
// one that was given its window.
class RecordingBackdrop final : public BackdropHost {
public:
    explicit RecordingBackdrop(std::shared_ptr<core::SessionScreen> screen) : screen(std::move(screen)) {}
    void attach(engine::WindowNumber number) override { window = number; }
    void update(const DisplayContext& context) override { contexts.push_back(context); }

    std::shared_ptr<core::SessionScreen> screen;
    std::optional<engine::WindowNumber> window;
    std::vector<DisplayContext> contexts;
};

struct IslandsMade {
    std::shared_ptr<core::SessionScreen> screen;
    std::int64_t minutes = 0;
    std::string level;
    // Kept so that a test can call it itself, in place of the views that would.
    SessionIslands::OnShow onShow;
    std::shared_ptr<RecordingIslands> islands;
};

class SessionShellFixture : public ::testing::Test {
protected:
    using LaunchResult = std::expected<std::shared_ptr<core::RunningSession>, core::LaunchError>;
    using ReadResult = std::expected<std::map<std::string, std::string>, std::string>;

    inline static const std::string notes = "com.example.Notes";
    inline static const std::string editor = "com.example.Editor";

    SessionShellFixture() {
        install(notes, "Notes");
        install(editor, "Editor");
        install(engine::BrowserApp::firefox().bundleID, "Firefox");
    }

    // Returns void because ASSERT_TRUE needs that; a failure leaves this function but does not
    // stop the constructor that calls it. The name shapes the path: "Notes" gives
    // /Applications/Notes.app.
    void install(const std::string& bundleID, const std::string& name) {
        desktop::InstalledApp app;
        app.bundleID = bundleID;
        app.name = name;
        app.bundlePath = "/Applications/" + name + ".app";
        app.windows = {desktop::NewWindow{}};
        ASSERT_TRUE(desk->install(app));
    }
    desktop::Pid launchApp(const std::string& bundleID) {
        auto app = desk->launch(bundleID, {});
        EXPECT_TRUE(app.has_value()) << bundleID;
        return app ? app->pid : 0;
    }
    bool isHidden(desktop::Pid pid) {
        auto app = desk->app(pid);
        // A pid the desktop does not know gives false as well, the same answer as for a visible
        // app.
        return app && app->hidden;
    }

    EngineLauncher::Options options() {
        EngineLauncher::Options made;
        made.lockPath = lockPath.string();
        made.environment =
            engine::SessionEnvironment{desk, guards.factory(), (temp / "Recovery").string(), watcher, desk};
        made.offload = [](std::function<void()> work) { work(); };
        // Read at each call rather than copied, so a test can change dryRun after the launcher has
        // been built. The lock path above is copied, so it must be set before the first launcher()
        // call.
        made.dryRun = [this] { return dryRun; };
        made.accessibilityAllowed = [] { return true; };
        made.relaunchPath = "/opt/Tarnhollow";
        made.readAddresses = [this](std::int32_t pid, const std::string& windowID,
                                    const std::vector<std::string>& tabIDs) -> ReadResult {
            // Recorded before the answer is given, so a read that is told to fail still shows. Pid
            // 42 and window "w1" are noted as "42/w1".
            reads.push_back({std::to_string(pid) + "/" + windowID, tabIDs});
            return readAnswer;
        };
        made.islands = [this](std::shared_ptr<core::SessionScreen> onScreen, std::int64_t minutes, std::string level,
                              SessionIslands::OnShow onShow) {
            auto islands = std::make_shared<RecordingIslands>();
            // The record and the launcher share one object, so the test sees the updates as they
            // come in.
            islandsMade.push_back({std::move(onScreen), minutes, std::move(level), std::move(onShow), islands});
            return std::shared_ptr<SessionIslands>(islands);
        };
        made.backdrops = [this](std::shared_ptr<core::SessionScreen> onScreen) {
            auto host = std::make_shared<RecordingBackdrop>(std::move(onScreen));
            backdrops.push_back(host);
            return std::shared_ptr<BackdropHost>(host);
        };
        return made;
    }

    std::shared_ptr<EngineLauncher>& launcher() {
        if (!launcher_) launcher_ = EngineLauncher::make(options());
        return launcher_;
    }

    // Runs a launch to its end.
    LaunchResult launch(core::SessionPlan plan) { return run(launcher()->launch(std::move(plan), screen)); }
    // A launch that must succeed, as the bridge.
    std::shared_ptr<EngineSession> started(core::SessionPlan plan) {
        auto result = launch(std::move(plan));
        EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
        if (!result) return nullptr;
        auto session = std::dynamic_pointer_cast<EngineSession>(*result);
        // A session of another type would be stored as null here, which the destructor skips. One
        // started through launch() alone is not stored, and its test has to end it.
        sessions.push_back(session);
        return session;
    }

    // Runs a task to its end, moving the manual clock in steps of 0.1 s while
    // it sleeps.
    template <class T>
    T run(dispatch::Task<T> task) {
        bool done = false;
        if constexpr (std::is_void_v<T>) {
            // The detached task reports through pointers to this call's locals, so it has to be
            // done before run() returns. A void task has no value to hand over and sets the flag
            // alone.
            dispatch::detail::storeResult(std::move(task), &done).detach();
            finish(done);
        } else {
            std::optional<T> result;
            dispatch::detail::storeResult(std::move(task), &result, &done).detach();
            finish(done);
            return std::move(*result);
        }
    }

    // Lets the engine run its passes for `seconds`.
    void pass(double seconds = 0.3) {
        clock.advance(seconds);
        clock.settle();
    }

    // A lock taken by this question is a temporary, gone at the end of the statement, so asking
    // does not keep the next session out.
    bool lockIsFree() { return engine::InstanceLock::acquire(lockPath.string()).has_value(); }

    static core::SessionPlan planOf(std::vector<core::PlanTarget> targets, std::int64_t minutes = 25,
                                    core::ExitMode mode = core::ExitMode::easy, std::vector<std::string> allowed = {}) {
        return core::SessionPlan(std::move(targets), minutes, mode, std::move(allowed), core::BackdropChoice{}, {});
    }
    static core::PlanTarget notesTarget(std::int32_t pid = 0) {
        return core::PlanTarget::app(core::AppItem{notes, "Notes", 1, std::nullopt, pid});
    }

    ~SessionShellFixture() override {
        // No engine outlives its test without being ended.
        for (const auto& session : sessions) {
            if (session) (void)run(session->end("test over"));
        }
    }

    // Members are destroyed in reverse order: the launcher, declared last, goes first, and the
    // clock last of all. For the same reason temp stands before lockPath, which is built from it.
    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    tarnhollow::testing::TempDir temp;
    std::filesystem::path lockPath = temp / "Support" / "session.lock";
    std::shared_ptr<RecordingWatcher> watcher = std::make_shared<RecordingWatcher>();
    engine::testing::FakeBrowserGuardFactory guards;
    std::shared_ptr<core::SessionScreen> screen = std::make_shared<core::SessionScreen>();
    bool dryRun = false;
    // Starts as a success with an empty map, the default of std::expected; a test sets addresses
    // or an error before the read.
    ReadResult readAnswer;
    std::vector<std::pair<std::string, std::vector<std::string>>> reads;
    std::vector<IslandsMade> islandsMade;
    std::vector<std::shared_ptr<RecordingBackdrop>> backdrops;
    std::vector<std::shared_ptr<EngineSession>> sessions;

private:
    void finish(const bool& done) {
        // The flag is a reference, so the loop sees it change while the clock settles. At 0.1
        // seconds a step the task gets at most 200 simulated seconds. The second look at the flag
        // keeps time from moving once the task is done, so one that does not sleep costs none.
        for (int step = 0; step < 2000 && !done; ++step) {
            clock.settle();
            if (!done) clock.advance(0.1);
        }
        ASSERT_TRUE(done) << "the task did not finish";
    }
    std::shared_ptr<EngineLauncher> launcher_;
};

}  // namespace tarnhollow::app::apptest
