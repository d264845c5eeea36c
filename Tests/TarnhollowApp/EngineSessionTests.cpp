// The running-session bridge between the engine, the flow and the islands,
// and the backdrop views it hands the engine: reports reaching the flow,
// islands kept in step with the guarded windows, breaks, the end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SessionShellFixture.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {
namespace {

using apptest::SessionShellFixture;
using core::SessionProblem;
using engine::BrowserApp;
using engine::EngineProblem;
using engine::EngineStatus;
using engine::SessionTabWindow;

// Stands in for the flow and keeps each call in order. A report without a problem is stored too,
// so tests can tell "nothing was said" (an empty list) from "there is no problem" (a pair of empty
// optionals).
class RecordingSessionEvents final : public core::SessionEvents {
public:
    using core::SessionEvents::session;
    void session(std::optional<SessionProblem> problem, std::optional<std::string> app) override {
        reports.emplace_back(std::move(problem), std::move(app));
    }
    void sessionExitHotKeyPressed() override { ++exitPresses; }

    std::vector<std::pair<std::optional<SessionProblem>, std::optional<std::string>>> reports;
    int exitPresses = 0;
};

// Two pages of one Firefox window, with the front tab and second title left to the caller.
// TabSessionTest takes only the pages from it, so the pid in here never has to match a running
// app.
SessionTabWindow tabWindow(std::int64_t front, std::string secondTitle = "Two") {
    return SessionTabWindow{"org.mozilla.firefox/0",
                            BrowserApp::firefox(),
                            4321,
                            {{"One", "https://example.org/1"}, {std::move(secondTitle), "https://example.org/2"}},
                            front,
                            17};
}

class EngineSessionTest : public SessionShellFixture {
protected:
    // Notes is launched before the plan is built because the plan's target carries its pid. A
    // failed ASSERT in SetUp makes the test framework skip the test body, so tests can use session
    // and islands without checking them again.
    void SetUp() override {
        notesPID = launchApp(notes);
        session = started(planOf({notesTarget(notesPID)}));
        ASSERT_TRUE(session);
        ASSERT_EQ(islandsMade.size(), 1u);
        islands = islandsMade[0].islands;
    }
    // Calls the session's callback directly, as the engine would after a pass. That lets a test
    // feed in any status without staging the situation behind it.
    void report(EngineStatus status) { session->engineDidUpdate(*session->engine(), status); }
    // Returns the first listed window of the Notes process. ASSERT macros can't be used in a
    // function that returns a value, so a missing window is recorded as a failure and 0 is
    // returned.
    engine::WindowNumber notesWindow() {
        for (const auto& window : desk->windowList(platform::desktop::WindowListOptions{})) {
            if (window.pid == notesPID) return window.number;
        }
        ADD_FAILURE() << "Notes has no window";
        return 0;
    }

    platform::desktop::Pid notesPID = 0;
    std::shared_ptr<EngineSession> session;
    std::shared_ptr<apptest::RecordingIslands> islands;
    // Not attached by SetUp: each test calls setEvents itself, because what a receiver hears
    // depends on when it is attached.
    std::shared_ptr<RecordingSessionEvents> events = std::make_shared<RecordingSessionEvents>();
};

TEST_F(EngineSessionTest, EveryStatusReachesTheFlowWithTheCoreProblem) {
    session->setEvents(events);
    EXPECT_TRUE(events->reports.empty()) << "nothing to tell before a status with a problem";

    struct Case {
        std::optional<EngineProblem> engine;
        std::optional<SessionProblem> core;
    };
    // Each engine problem maps to one core problem, and the page problem must also carry its host
    // "example.org" across.
    for (const auto& c : std::vector<Case>{
             {EngineProblem::browserPageKeptLeaving("example.org"), SessionProblem::pageKeptLeaving("example.org")},
             {EngineProblem::targetReopening(), SessionProblem::reopening()},
             {EngineProblem::targetKeepsClosing(), SessionProblem::keepsClosing()},
             {EngineProblem::browserNotAllowed(), SessionProblem::notAllowed()},
             {EngineProblem::browserNotResponding(), SessionProblem::notResponding()},
             {EngineProblem::browserSafetyStop(), SessionProblem::safetyStop()},
         }) {
        events->reports.clear();
        report(EngineStatus{c.engine, "Firefox", {}, {}});
        report(EngineStatus{c.engine, "Firefox", {}, {}});
        // Told after every pass, the same problem too: the flow does its own timing.
        EXPECT_EQ(events->reports, (decltype(events->reports){{c.core, "Firefox"}, {c.core, "Firefox"}}));
    }
    events->reports.clear();
    // The status still names Firefox, but without a problem the app name is dropped, so the flow
    // gets two empty values.
    report(EngineStatus{std::nullopt, "Firefox", {}, {}});
    EXPECT_EQ(events->reports, (decltype(events->reports){{std::nullopt, std::nullopt}}));
}

TEST_F(EngineSessionTest, AReceiverAttachedDuringAProblemLearnsItAtOnce) {
    // The status arrives while nobody listens, so the session has to remember the latest problem
    // and its app in order to pass them on when a receiver is attached.
    report(EngineStatus{EngineProblem::targetReopening(), "Notes", {}, {}});
    session->setEvents(events);
    EXPECT_EQ(events->reports, (decltype(events->reports){{SessionProblem::reopening(), "Notes"}}));

    // Once the problem cleared, a new receiver hears nothing until the next pass.
    report(EngineStatus{});
    // A fresh recorder starts with an empty list, so anything in it could only come from
    // attaching.
    auto later = std::make_shared<RecordingSessionEvents>();
    session->setEvents(later);
    EXPECT_TRUE(later->reports.empty());
}

// After the reset the recorder can't be inspected any more; the second press passes by returning
// without touching the receiver that is gone.
TEST_F(EngineSessionTest, ExitChordReachesTheFlowWhileItListens) {
    session->setEvents(events);
    session->engineExitHotKeyPressed(*session->engine());
    EXPECT_EQ(events->exitPresses, 1);
    // A receiver that is gone is not called.
    events.reset();
    session->engineExitHotKeyPressed(*session->engine());
}

// A session on chosen Firefox tabs, whose guard reports one locked window.
class TabSessionTest : public SessionShellFixture {
protected:
    // Both tabs are visible and have addresses, so the launch needs no reader. The guard is
    // fetched last because it comes into being during the launch.
    void SetUp() override {
        firefoxPID = launchApp("org.mozilla.firefox");
        // Has to be set before started(), since the launch makes the guard and the guard must
        // already report its pid and locked window by the first pass.
        guards.configure = [this](engine::testing::FakeBrowserGuard& guard) {
            guard.pinned = firefoxPID;
            guard.locked = {engine::GuardTabWindow{tabWindow(0).pages, 0}};
        };
        const core::TabItem first{"f1", 1, "One", "https://example.org/1", false};
        const core::TabItem second{"f2", 2, "Two", "https://example.org/2", false};
        const core::WindowItem window{
            {"org.mozilla.firefox", "Firefox", "Firefox"}, firefoxPID, "w1", 1, false, 1, {first, second}};
        session = started(planOf({core::PlanTarget::browserTabs(window, {core::ChosenTab{first, core::Scope::site},
                                                                         core::ChosenTab{second, core::Scope::site}})},
                                 40, core::ExitMode::breaks));
        ASSERT_TRUE(session);
        ASSERT_EQ(islandsMade.size(), 1u);
        EXPECT_EQ(islandsMade[0].level, "Breaks");
        EXPECT_EQ(islandsMade[0].minutes, 40);
        islands = islandsMade[0].islands;
        guard = guards.made.at(0);
    }
    // Window numbers are handed out by the desk and can't be written into an expected value, so
    // they are blanked. The list is taken by value, which leaves the recorded update as it was.
    std::vector<IslandWindow> withoutNumbers(std::vector<IslandWindow> windows) {
        for (auto& window : windows) window.windowNumber.reset();
        return windows;
    }

    platform::desktop::Pid firefoxPID = 0;
    std::shared_ptr<EngineSession> session;
    std::shared_ptr<apptest::RecordingIslands> islands;
    std::shared_ptr<engine::testing::FakeBrowserGuard> guard;
};

TEST_F(TabSessionTest, IslandsFollowTheGuardedWindowsOnlyWhenTheyChange) {
    // The first pass counts as a change, because the islands haven't been told of any window yet.
    pass(1);
    ASSERT_EQ(islands->updates.size(), 1u);
    const IslandWindow expected{"org.mozilla.firefox/0",
                                firefoxPID,
                                IslandBrowser::firefox,
                                std::nullopt,
                                {{"One", "https://example.org/1"}, {"Two", "https://example.org/2"}},
                                0};
    EXPECT_EQ(withoutNumbers(islands->updates.back()), std::vector<IslandWindow>{expected});

    guard->locked[0].front = 1;
    pass(1);
    guard->locked[0].pages[1].title = "Renamed";
    pass(1);
    // One update for the first pass, one for the new front tab and one for the new title make
    // three. The last carries both changes, as an update holds the whole list of windows and not a
    // difference.
    ASSERT_EQ(islands->updates.size(), 3u);
    EXPECT_EQ(islands->updates.back()[0].front, 1);
    EXPECT_EQ(islands->updates.back()[0].tabs[1].title, "Renamed");

    // A page the guard sent back reaches the window's island.
    guard->bounced = {engine::BouncedPage{0, "https://example.org/1"}};
    pass(1);
    // The guard names the window by index 0; the island gets it by id, with the address that was
    // sent back.
    EXPECT_EQ(islands->sendBacks,
              (std::vector<std::pair<std::string, std::string>>{{"https://example.org/1", "org.mozilla.firefox/0"}}));

    // A break takes the islands away; its end brings back the windows known
    // before, without waiting for a pass.
    run(session->pause());
    EXPECT_EQ(islands->closes, 1);
    run(session->resume());
    // Only the resume adds to the three earlier updates. Neither the pass that reported the
    // bounced page nor the pause sent a window list.
    ASSERT_EQ(islands->updates.size(), 4u);
    EXPECT_EQ(islands->updates.back()[0].tabs[1].title, "Renamed");

    // Picking a tab on an island asks the engine to show it.
    islandsMade[0].onShow("org.mozilla.firefox/0", 0);
    pass(1);
    ASSERT_TRUE(guard->pendingShow);
    // The island identifies its window by id, while the guard expects an index into its locks; the
    // single locked window is 0.
    EXPECT_EQ(guard->pendingShow->lockIndex, 0u);
}

TEST_F(EngineSessionTest, PassesTellTheLauncherWhereTheTargetIsAndTheEndForgetsIt) {
    desk->addDisplay(engine::Rect{1440, 0, 1920, 1080});
    // The window spans x 1600 to 2400 and y 100 to 700, wholly inside the added display, which
    // runs from 1440 to 3360 and down to 1080. The answer can therefore only be that display.
    ASSERT_TRUE(desk->moveWindow(notesWindow(), engine::Rect{1600, 100, 800, 600}));
    pass(1);
    EXPECT_FALSE(launcher()->targetFrames().empty());
    const auto shown = launcher()->targetScreen();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bounds, (engine::Rect{1440, 0, 1920, 1080}));

    // Comparing with the count taken just before makes the check about this one end, whatever was
    // closed earlier.
    const int closes = islands->closes;
    const auto stats = run(session->end("time is up"));
    EXPECT_EQ(islands->closes, closes + 1);
    EXPECT_TRUE(session->engine()->ended());
    EXPECT_FALSE(session->holdsLock());
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(launcher()->targetScreen(), std::nullopt);
    // A second end ends nothing more.
    EXPECT_EQ(run(session->end("again")), stats);
}

// The editor isn't part of the plan, so the pass hides it and gives the counters something to
// count.
TEST_F(EngineSessionTest, CountsComeBackFieldByField) {
    launchApp(editor);
    pass(1);
    // Relies on the app launched last being the last in the list of running apps.
    ASSERT_TRUE(isHidden(desk->runningApps().back().pid));
    const auto stats = run(session->end("done"));
    // Compared with the engine's own counter instead of a fixed number, which also shows that the
    // engine's counts can still be read after the end.
    EXPECT_EQ(stats.appsKeptAway, session->engine()->stats().appsKeptAway);
    EXPECT_EQ(stats.appsOpened, 1);
    EXPECT_EQ(stats.pagesSentBack, 0);
    EXPECT_EQ(stats.reopens, 0);
}

TEST_F(EngineSessionTest, EachDisplayGetsItsOwnBackdropViewOverTheOneScreen) {
    desk->addDisplay(engine::Rect{1440, 0, 1920, 1080});
    pass(1);
    // One view for each display, both made through the fixture. The windows differ while the
    // screen behind them is the same object, so all displays show one state.
    ASSERT_EQ(backdrops.size(), 2u);
    EXPECT_NE(backdrops[0]->window, backdrops[1]->window);
    for (const auto& host : backdrops) {
        EXPECT_EQ(host->screen, screen);
        ASSERT_FALSE(host->contexts.empty());
    }
    // The target is on the primary display, which stays open; the other is covered.
    const auto& primary = backdrops[0]->contexts.back();
    // Contexts pile up as the engine updates a view; the last one is what the view shows now.
    const auto& second = backdrops[1]->contexts.back();
    EXPECT_TRUE(primary.isPrimary);
    EXPECT_FALSE(primary.isCovered);
    // Notes is on the primary display, so that view has its frames and stays open. The second view
    // has no frames of its own, and that is the display that gets covered.
    EXPECT_TRUE(primary.targetAnywhere);
    EXPECT_FALSE(primary.targetFrames.empty());
    EXPECT_EQ(second.size, (engine::Size{1920, 1080}));
    EXPECT_FALSE(second.isPrimary);
    EXPECT_TRUE(second.isCovered);
    EXPECT_TRUE(second.targetFrames.empty());
}

// The sessions these tests run log as the app's do, to the tests' own log:
// never to the log of the person's app.
TEST(EngineSessionLog, GoesToTheTestsOwnLogNeverThePersons) {
    EXPECT_NE(engine::EngineLog::path(), engine::EngineLog::defaultPath());
}

}  // namespace
}  // namespace tarnhollow::app
