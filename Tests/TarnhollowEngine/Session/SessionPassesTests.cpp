// The pass steps that hide apps, hold the target in front, reopen targets and
// mask what cannot be hidden, driven through a prepared and started engine on
// the in-process simulated desktop with the manual clock.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/FakeBrowserGuard.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Fakes/WatchedDesktop.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {
namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
using testing::FakeBrowserGuard;
using testing::FakeBrowserGuardFactory;
using testing::logLinesContaining;
using testing::WatchedDesktop;

class FakeWatcher final : public SessionWatcher {
public:
    void setRelaunch(std::optional<std::string>) override {}
    bool ensureRunning() override {
        ++ensured;
        return true;
    }
    void stop() override { ++stops; }
    void setDeadline(platform::system::MonotonicInstant) override {}
    int ensured = 0;
    int stops = 0;
};

struct Request {
    WatchedDesktop::Request kind;
    desktop::Pid pid = 0;
    std::string path;
    double at = 0;  // manual-clock seconds
};

class SessionPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Preparation prewarms the signature verdicts through the process-wide
        // desktop; it must be the one the engine sees.
        previousDesktop = desktop::sharedDesktop();
        desktop::setSharedDesktop(desk);
        desk->beforeRequest = [this](WatchedDesktop::Request kind, desktop::Pid pid, const std::string& path) {
            requests.push_back(Request{kind, pid, path, clock.nowSeconds()});
            if (kind == WatchedDesktop::Request::hide) {
                // What the record on disk lists at the moment of the hide.
                std::set<desktop::Pid> listed;
                if (auto record = Recovery::read(::getpid(), folder)) {
                    for (const auto& app : record->hidden) listed.insert(app.pid);
                }
                listedAtHide[pid].push_back(listed);
            }
        };
    }

    void TearDown() override {
        if (engine && !engine->ended()) finish(engine->end("test"));
        ::chmod(folder.c_str(), 0700);
        desktop::setSharedDesktop(previousDesktop);
    }

    // Installs an app whose display name is unique to this test.
    std::string install(const std::string& stem, desktop::ActivationPolicy policy = desktop::ActivationPolicy::regular,
                        std::vector<desktop::NewWindow> windows = {desktop::NewWindow{}},
                        desktop::AppBehaviour behaviour = {}, bool appleSigned = false,
                        std::optional<std::string> bundleID = std::nullopt) {
        desktop::InstalledApp app;
        app.bundleID = bundleID.value_or("com.example." + stem);
        app.name = marker + stem;
        app.bundlePath = "/Applications/" + stem + ".app";
        app.policy = policy;
        app.appleSigned = appleSigned;
        app.windows = std::move(windows);
        app.behaviour = behaviour;
        EXPECT_TRUE(sim->install(app));
        return app.bundleID;
    }
    desktop::Pid launch(const std::string& bundleID, bool activates = true) {
        auto app = sim->launch(bundleID, desktop::OpenOptions{.activates = activates});
        EXPECT_TRUE(app.has_value()) << bundleID;
        return app ? app->pid : 0;
    }
    std::string describe(desktop::Pid pid) { return SessionEngine::describe(*sim->app(pid)); }

    void prepareAndStart(EngineConfig config) {
        SessionEnvironment environment;
        environment.desktop = desk;
        environment.browserGuards = guards.factory();
        environment.recoveryFolder = folder;
        environment.watcher = watcher;
        auto prepared = dispatch::blockOn(SessionEngine::prepare(std::move(config), nullptr, environment));
        ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
        engine = *prepared;
        engine->start();
        clock.settle();
    }
    void startOn(const std::string& bundleID, bool dryRun = false) {
        prepareAndStart(EngineConfig::withTarget(EngineTarget::app(bundleID), {}, dryRun));
    }

    // Moves time in steps of one tick, so every pass of the session runs.
    void run(double seconds) {
        for (double passed = 0; passed < seconds - 1e-9; passed += 0.25) clock.advance(0.25);
    }
    // Runs an asynchronous engine operation to its end, moving the clock for
    // its waits.
    template <class T>
    T finish(dispatch::Task<T> task) {
        std::optional<T> result;
        bool done = false;
        storeResult(std::move(task), &result, &done).detach();
        for (int step = 0; step < 200 && !done; ++step) {
            dispatch::RunLoop::main().drain();
            if (!done) clock.advance(0.1);
        }
        EXPECT_TRUE(done);
        return result.value_or(T{});
    }
    template <class T>
    static dispatch::Task<void> storeResult(dispatch::Task<T> task, std::optional<T>* out, bool* done) {
        out->emplace(co_await std::move(task));
        *done = true;
    }

    std::vector<Request> requestsOf(WatchedDesktop::Request kind) const {
        std::vector<Request> found;
        for (const auto& request : requests) {
            if (request.kind == kind) found.push_back(request);
        }
        return found;
    }
    std::size_t linesWith(const std::string& text) { return logLinesContaining(text).size(); }

    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> sim = desktopsim::makeInProcessDesktop();
    std::shared_ptr<WatchedDesktop> desk = std::make_shared<WatchedDesktop>(sim);
    tarnhollow::testing::TempDir temp;
    std::string folder = (temp / "Recovery").string();
    std::shared_ptr<FakeWatcher> watcher = std::make_shared<FakeWatcher>();
    FakeBrowserGuardFactory guards;
    std::string marker = testing::uniqueMarker("passes");
    std::shared_ptr<SessionEngine> engine;
    std::shared_ptr<desktop::Desktop> previousDesktop;

    std::vector<Request> requests;
    std::map<desktop::Pid, std::vector<std::set<desktop::Pid>>> listedAtHide;
};

// ---- Hiding, write-ahead -------------------------------------------------------------

TEST_F(SessionPassesTest, AppsAreHiddenOnlyAfterTheRecordListsThem) {
    auto editor = install("Editor");
    auto chat = install("Chat", desktop::ActivationPolicy::regular, {desktop::NewWindow{{900, 100, 400, 300}}});
    auto notes = install("Notes");
    auto mail = install("Mail");
    launch(editor);
    startOn(editor);

    // An app launched during the session is hidden at once, and the record
    // on disk already listed it when the hide went out.
    const auto chatPID = launch(chat);
    clock.settle();
    EXPECT_TRUE(sim->app(chatPID)->hidden);
    ASSERT_EQ(listedAtHide[chatPID].size(), 1u);
    EXPECT_TRUE(listedAtHide[chatPID][0].contains(chatPID));
    EXPECT_EQ(linesWith("hid " + describe(chatPID)), 1u);
    // The pass's window list predates the hide: no stray window is made of it.
    EXPECT_EQ(linesWith(describe(chatPID) + " says it's hidden"), 0u);

    // With the record unwritable nothing new is hidden; the apps already
    // hidden stay so.
    ::chmod(folder.c_str(), 0777);  // a folder others may write to is refused
    const auto notesPID = launch(notes, false);
    const auto mailPID = launch(mail, false);
    clock.settle();
    run(3);
    EXPECT_FALSE(sim->app(notesPID)->hidden);
    EXPECT_FALSE(sim->app(mailPID)->hidden);
    EXPECT_TRUE(listedAtHide[notesPID].empty());
    EXPECT_TRUE(listedAtHide[mailPID].empty());
    EXPECT_TRUE(sim->app(chatPID)->hidden);
    EXPECT_FALSE(engine->journalOK());

    // Once it can be written again, both are recorded in one write before
    // either is hidden.
    ::chmod(folder.c_str(), 0700);
    run(0.5);
    EXPECT_TRUE(sim->app(notesPID)->hidden);
    EXPECT_TRUE(sim->app(mailPID)->hidden);
    ASSERT_EQ(listedAtHide[notesPID].size(), 1u);
    ASSERT_EQ(listedAtHide[mailPID].size(), 1u);
    for (const auto& listed : {listedAtHide[notesPID][0], listedAtHide[mailPID][0]}) {
        EXPECT_TRUE(listed.contains(notesPID));
        EXPECT_TRUE(listed.contains(mailPID));
        EXPECT_TRUE(listed.contains(chatPID));
    }
    EXPECT_EQ(linesWith("hid " + describe(notesPID)), 1u);
    EXPECT_EQ(engine->stats().appsKeptAway, 3);
}

TEST_F(SessionPassesTest, AnUnwritableRecordIsLoggedOncePerApp) {
    auto editor = install("Editor");
    auto chat = install("Chat");
    launch(editor);
    startOn(editor);

    ::chmod(folder.c_str(), 0777);
    const auto chatPID = launch(chat);
    clock.settle();
    run(4);
    EXPECT_FALSE(sim->app(chatPID)->hidden);
    EXPECT_EQ(linesWith("not hiding " + describe(chatPID) + " yet: the safety record couldn't be saved"), 1u);
    EXPECT_TRUE(requestsOf(WatchedDesktop::Request::hide).empty());
}

TEST_F(SessionPassesTest, AnAppThatKeepsUnhidingItselfIsLoggedAtTheThirdReturn) {
    auto editor = install("Editor");
    auto jumpy = install("Jumpy", desktop::ActivationPolicy::regular, {desktop::NewWindow{{900, 100, 400, 300}}},
                         desktop::AppBehaviour{.unhidesAfter = 3.0});
    const auto jumpyPID = launch(jumpy, false);
    launch(editor);
    startOn(editor);
    EXPECT_TRUE(sim->app(jumpyPID)->hidden);

    const std::string line = describe(jumpyPID) + " keeps un-hiding itself (native full screen?)";
    run(8);  // two returns
    EXPECT_EQ(linesWith(line), 0u);
    run(8);
    EXPECT_EQ(linesWith(line), 1u);
    run(8);  // only the third return is logged
    EXPECT_EQ(linesWith(line), 1u);
    EXPECT_EQ(linesWith("hid " + describe(jumpyPID)), 1u);
}

TEST_F(SessionPassesTest, AnAppThatRefusesToHideIsLoggedOncePerStreak) {
    auto editor = install("Editor");
    auto stubborn = install("Stubborn", desktop::ActivationPolicy::regular, {desktop::NewWindow{{900, 100, 400, 300}}},
                            desktop::AppBehaviour{.refusesHide = true});
    auto chat = install("Chat", desktop::ActivationPolicy::regular, {desktop::NewWindow{{200, 100, 400, 300}}});
    const auto stubbornPID = launch(stubborn, false);
    const auto chatPID = launch(chat, false);
    launch(editor);
    startOn(editor);

    // On the target's display: a request every 0.5 s. Chat, asked in the
    // same batch, hides and is not asked again.
    run(1.75);
    std::vector<desktop::Pid> asked;
    for (const auto& request : requestsOf(WatchedDesktop::Request::hide)) asked.push_back(request.pid);
    EXPECT_EQ(std::ranges::count(asked, stubbornPID), 4);
    EXPECT_EQ(std::ranges::count(asked, chatPID), 1);
    EXPECT_TRUE(sim->app(chatPID)->hidden);
    EXPECT_EQ(linesWith(describe(stubbornPID) + " keeps refusing to hide"), 0u);
    run(5);
    EXPECT_EQ(linesWith(describe(stubbornPID) + " keeps refusing to hide"), 1u);
    EXPECT_EQ(linesWith("hid " + describe(stubbornPID)), 1u);
}

TEST_F(SessionPassesTest, AnAppOnlyOnCoveredDisplaysIsAskedEveryFiveSeconds) {
    auto second = sim->addDisplay(desktop::Rect{1920, 0, 1920, 1080});
    ASSERT_TRUE(second);
    auto editor = install("Editor");
    auto stubborn = install("Stubborn", desktop::ActivationPolicy::regular, {desktop::NewWindow{{2100, 100, 400, 300}}},
                            desktop::AppBehaviour{.refusesHide = true});
    const auto stubbornPID = launch(stubborn, false);
    launch(editor);
    startOn(editor);

    run(10.5);
    const auto hides = requestsOf(WatchedDesktop::Request::hide);
    ASSERT_EQ(hides.size(), 3u);  // at 0, 5 and 10 s
    EXPECT_NEAR(hides[1].at - hides[0].at, 5.0, 1e-6);
    EXPECT_EQ(linesWith(describe(stubbornPID) + " is visible only on covered displays; re-hiding it every 5 s"), 1u);
}

TEST_F(SessionPassesTest, StrayWindowOfAnAlreadyHiddenAppHiddenNotTakenOver) {
    auto editor = install("Editor");
    auto sticky = install("Sticky", desktop::ActivationPolicy::regular, {desktop::NewWindow{{900, 100, 400, 300}}},
                          desktop::AppBehaviour{.hiddenKeepsWindow = true});
    const auto stickyPID = launch(sticky, false);
    ASSERT_TRUE(sim->hide(stickyPID));
    launch(editor);
    startOn(editor);
    run(1);

    EXPECT_EQ(
        linesWith(describe(stickyPID) + " says it's hidden but still has a window on screen at 900,100 400\u00D7300"),
        1u);
    EXPECT_FALSE(requestsOf(WatchedDesktop::Request::hide).empty());
    // Not recorded and not given back at the end.
    ASSERT_TRUE(engine->lastRecovery());
    EXPECT_TRUE(engine->lastRecovery()->hidden.empty());
    finish(engine->end("test"));
    EXPECT_TRUE(sim->app(stickyPID)->hidden);
    EXPECT_TRUE(requestsOf(WatchedDesktop::Request::unhide).empty());
}

// ---- Holding the target in front ------------------------------------------------------

TEST_F(SessionPassesTest, AnotherAppInFrontIsAnsweredGentlyThenForced) {
    auto editor = install("Editor", desktop::ActivationPolicy::regular, {desktop::NewWindow{}},
                          desktop::AppBehaviour{.ignoresGentleActivation = true});
    auto intruder = install("Intruder", desktop::ActivationPolicy::regular, {desktop::NewWindow{{900, 100, 400, 300}}},
                            desktop::AppBehaviour{.refusesHide = true});
    const auto editorPID = launch(editor);
    startOn(editor);
    const std::string name = marker + "Editor";
    EXPECT_EQ(linesWith("front \u2192 " + describe(editorPID)), 1u);

    const double t0 = clock.nowSeconds();
    const auto intruderPID = launch(intruder);
    clock.settle();
    run(2.75);

    std::vector<double> activations;
    for (const auto& request : requestsOf(WatchedDesktop::Request::activate)) {
        if (request.pid == editorPID) activations.push_back(request.at - t0);
    }
    ASSERT_GE(activations.size(), 3u);
    EXPECT_DOUBLE_EQ(activations[0], 0.0);
    EXPECT_DOUBLE_EQ(activations[1], 1.0);
    EXPECT_DOUBLE_EQ(activations[2], 2.0);
    const auto opens = requestsOf(WatchedDesktop::Request::open);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_DOUBLE_EQ(opens[0].at - t0, 2.0);
    EXPECT_EQ(opens[0].path, "/Applications/Editor.app");

    EXPECT_EQ(linesWith("bringing " + name + " back (front was " + describe(intruderPID) + ")"), 3u);
    EXPECT_EQ(linesWith("activation was ignored; asking LaunchServices to bring " + name + " forward"), 1u);
    EXPECT_EQ(sim->frontmostApp()->pid, editorPID);
}

TEST_F(SessionPassesTest, AllowedAppsAndSystemPromptsInFrontAreNoIntrusion) {
    auto editor = install("Editor");
    auto helper = install("Helper");
    auto prompt = install("Prompt", desktop::ActivationPolicy::regular, {desktop::NewWindow{{900, 100, 400, 300}}}, {},
                          true, "com.apple.security.agent");
    launch(editor);
    prepareAndStart(EngineConfig::withTarget(EngineTarget::app(editor), {helper}, false));
    const auto helperPID = launch(helper);
    clock.settle();
    run(3);
    const auto promptPID = launch(prompt);
    clock.settle();
    run(3);
    EXPECT_TRUE(requestsOf(WatchedDesktop::Request::activate).empty());
    EXPECT_TRUE(requestsOf(WatchedDesktop::Request::open).empty());
    EXPECT_TRUE(requestsOf(WatchedDesktop::Request::hide).empty());
    EXPECT_EQ(linesWith("bringing " + marker + "Editor back"), 0u);
    EXPECT_FALSE(sim->app(helperPID)->hidden);
    EXPECT_EQ(linesWith("leaving system prompt(s) visible: " + describe(promptPID)), 1u);

    // The prompt goes away: logged once, as the set changed.
    const auto before = linesWith("no system prompt on screen");
    sim->forceTerminate(promptPID);
    clock.settle();
    run(1);
    EXPECT_EQ(linesWith("no system prompt on screen"), before + 1);
}

TEST_F(SessionPassesTest, ATargetThatKeepsQuittingIsReopenedFiveTimes) {
    auto editor = install("Editor");
    auto pid = launch(editor);
    startOn(editor);
    const std::string name = marker + "Editor";

    std::set<desktop::Pid> copies{pid};
    for (int quit = 1; quit <= 6; ++quit) {
        ASSERT_TRUE(sim->forceTerminate(pid));
        clock.settle();
        run(4);
        std::optional<desktop::Pid> running;
        for (const auto& app : sim->runningApps()) {
            if (app.bundleID == editor && !app.terminated) running = app.pid;
        }
        if (quit <= 5) {
            ASSERT_TRUE(running) << "quit " << quit;
            pid = *running;
            copies.insert(pid);
            EXPECT_EQ(linesWith(name + " is not running; reopening it (" + std::to_string(quit) + "/5)"), 1u);
        } else {
            EXPECT_FALSE(running);
        }
    }
    EXPECT_EQ(copies.size(), 6u);
    EXPECT_EQ(linesWith(name + " is not running; reopening it (6/5)"), 0u);
    ASSERT_TRUE(engine->lastStatus());
    EXPECT_EQ(engine->lastStatus()->problem, EngineProblem::targetKeepsClosing());
    EXPECT_EQ(engine->lastStatus()->problemApp, name);
    EXPECT_EQ(engine->stats().reopens, 5);
}

TEST_F(SessionPassesTest, ATargetFoundHiddenIsShownAgain) {
    auto editor = install("Editor");
    auto pid = launch(editor);
    startOn(editor);
    ASSERT_TRUE(sim->hide(pid));
    run(0.25);
    EXPECT_FALSE(sim->app(pid)->hidden);
    const auto unhides = requestsOf(WatchedDesktop::Request::unhide);
    ASSERT_EQ(unhides.size(), 1u);
    EXPECT_EQ(unhides[0].pid, pid);
}

TEST_F(SessionPassesTest, AFrontTargetWithoutAWindowIsAskedToShowOne) {
    auto editor = install("Editor");
    auto pid = launch(editor);
    startOn(editor);
    for (const auto& window : sim->windowList()) {
        if (window.pid == pid) sim->closeWindowOf(window.number);
    }
    clock.settle();
    const double t0 = clock.nowSeconds();
    run(8);
    const auto opens = requestsOf(WatchedDesktop::Request::open);
    ASSERT_EQ(opens.size(), 1u);  // the app shows a window on the first ask
    EXPECT_GE(opens[0].at - t0, 2.0);
    EXPECT_LE(opens[0].at - t0, 2.25);
    EXPECT_EQ(linesWith(marker + "Editor has no window on screen; asking it to show one"), 1u);
}

// ---- Targets -------------------------------------------------------------------------------

TEST_F(SessionPassesTest, TheFrontTargetFollowsTheUsersPick) {
    auto editor = install("Editor");
    auto viewer = install("Viewer", desktop::ActivationPolicy::regular, {desktop::NewWindow{{900, 100, 400, 300}}});
    auto other = install("Other");
    const auto viewerPID = launch(viewer);
    const auto editorPID = launch(editor, false);
    EngineConfig config = EngineConfig::withTarget(EngineTarget::app(editor), {}, false);
    config.targets.push_back(EngineTarget::app(viewer));
    prepareAndStart(std::move(config));

    // The first pass brings the configuration's first target forward once.
    EXPECT_EQ(sim->frontmostApp()->pid, editorPID);
    // The user picks the second target; it stays the one held in front.
    ASSERT_TRUE(sim->activate(viewerPID));
    clock.settle();
    run(1);
    const auto picked = requests.size();
    const auto otherPID = launch(other);
    clock.settle();
    EXPECT_TRUE(sim->app(otherPID)->hidden);
    run(3);
    EXPECT_EQ(sim->frontmostApp()->pid, viewerPID);
    for (std::size_t i = picked; i < requests.size(); ++i) {
        EXPECT_NE(requests[i].pid, editorPID) << "the first target was brought back";
    }
}

TEST_F(SessionPassesTest, AGuardsProblemComesFirstAndGoneBrowsersAreRelaunched) {
    auto editor = install("Editor");
    launch(editor);
    guards.configure = [](FakeBrowserGuard& guard) {
        guard.pinned.reset();
        guard.healthState.sticky = EngineProblem::browserNotAllowed();
    };
    BrowserLock lock = BrowserLock::wholeWindow(BrowserApp::chrome(), 4242, "1");
    EngineConfig config = EngineConfig::withTarget(EngineTarget::app(editor), {}, false);
    config.targets.push_back(EngineTarget::browserTab(lock));
    prepareAndStart(std::move(config));
    ASSERT_EQ(guards.made.size(), 1u);
    ASSERT_TRUE(engine->lastStatus());
    EXPECT_EQ(engine->lastStatus()->problem, EngineProblem::browserNotAllowed());
    EXPECT_EQ(engine->lastStatus()->problemApp, BrowserApp::chrome().name);
    EXPECT_TRUE(guards.made[0]->launches.empty());

    // Healthy but without its browser: reopened in the background, since
    // the editor is held in front.
    guards.made[0]->healthState = {};
    run(0.25);
    EXPECT_EQ(engine->lastStatus()->problem, EngineProblem::targetReopening());
    ASSERT_FALSE(guards.made[0]->launches.empty());
    EXPECT_FALSE(guards.made[0]->launches.back());
    EXPECT_FALSE(guards.made[0]->mayActivate);
}

// ---- Dry run -------------------------------------------------------------------------------

TEST_F(SessionPassesTest, ADryRunLogsWhatItWouldDoAndTouchesNothing) {
    auto editor = install("Editor");
    auto chat = install("Chat", desktop::ActivationPolicy::regular, {desktop::NewWindow{{900, 100, 400, 300}}});
    auto menu = install("Menu", desktop::ActivationPolicy::accessory, {desktop::NewWindow{{900, 500, 300, 200}}});
    const auto chatPID = launch(chat, false);
    launch(menu, false);
    auto editorPID = launch(editor);
    startOn(editor, true);
    const std::string name = marker + "Editor";
    run(2);

    EXPECT_FALSE(sim->app(chatPID)->hidden);
    EXPECT_EQ(linesWith("[dry run] would hide " + describe(chatPID)), 1u);

    // Another app in front, and the target found hidden.
    ASSERT_TRUE(sim->activate(chatPID));
    clock.settle();
    run(3);
    EXPECT_EQ(linesWith("[dry run] would bring " + name + " to the front"), 1u);
    ASSERT_TRUE(sim->hide(editorPID));
    run(1);
    EXPECT_TRUE(sim->app(editorPID)->hidden);
    EXPECT_EQ(linesWith("[dry run] would unhide " + name), 1u);

    // The target quits: the reopening is logged, nothing is opened, and no
    // reopen is counted.
    ASSERT_TRUE(sim->forceTerminate(editorPID));
    clock.settle();
    run(4);
    EXPECT_EQ(linesWith(name + " is not running; reopening it (1/5)"), 1u);
    EXPECT_EQ(linesWith(name + " is not running; reopening it (2/5)"), 1u);

    EXPECT_TRUE(requests.empty()) << "the dry run asked the desktop for something";
    EXPECT_TRUE(engine->backdrops().windows().empty());
    EXPECT_TRUE(engine->masks().panels().empty());
    EXPECT_FALSE(std::filesystem::exists(Recovery::path(::getpid(), folder)));
    for (const auto& window : sim->windowList()) EXPECT_NE(window.pid, ::getpid());
    EXPECT_EQ(finish(engine->end("test")).reopens, 0);
}

// ---- Masking --------------------------------------------------------------------------------

TEST_F(SessionPassesTest, MaskingKinds) {
    const desktop::NewWindow editorWindow{{100, 100, 800, 600}};
    auto editor = install("Editor", desktop::ActivationPolicy::regular, {editorWindow});
    struct Case {
        std::string stem;
        desktop::ActivationPolicy policy;
        bool appleSigned;
        std::optional<std::string> bundleID;
        desktop::AppBehaviour behaviour;
        bool maskedAtOnce;
        bool maskedAfterGrace;
    };
    const std::vector<Case> cases{
        {"Menu", desktop::ActivationPolicy::accessory, false, std::nullopt, {}, true, true},
        {"Stubborn", desktop::ActivationPolicy::regular, false, std::nullopt, {.refusesHide = true}, false, true},
        {"Pip", desktop::ActivationPolicy::accessory, true, "com.apple.PIPAgent", {}, true, true},
        {"ControlCenter", desktop::ActivationPolicy::accessory, true, "com.apple.controlcenter", {}, false, false},
        {"Dock", desktop::ActivationPolicy::accessory, true, "com.apple.dock.extra", {}, false, false},
        {"Pretender", desktop::ActivationPolicy::accessory, false, "com.apple.controlcenter.x", {}, true, true},
        {"Essential", desktop::ActivationPolicy::accessory, true, "com.apple.loginwindow", {}, false, false},
    };
    std::map<desktop::Pid, const Case*> pids;
    double x = 950;
    for (const auto& c : cases) {
        auto id =
            install(c.stem, c.policy, {desktop::NewWindow{{x, 720, 120, 120}}}, c.behaviour, c.appleSigned, c.bundleID);
        pids[launch(id, false)] = &c;
        x += 130;
    }
    // A supervised browser with one session window; its other window is foreign.
    const desktop::NewWindow session{{100, 720, 400, 300}};
    const desktop::NewWindow stray{{520, 720, 400, 300}};
    auto chrome = install("Chrome", desktop::ActivationPolicy::regular, {session, stray}, {}, false,
                          BrowserApp::chrome().bundleID);
    const auto chromePID = launch(chrome, false);
    guards.configure = [&](FakeBrowserGuard& guard) {
        guard.pinned = chromePID;
        guard.windows = {SessionWindow{SessionWindow::State::at(session.bounds), "1", std::nullopt, std::nullopt}};
    };
    const auto editorPID = launch(editor);
    EngineConfig config = EngineConfig::withTarget(EngineTarget::app(editor), {}, false);
    config.targets.push_back(EngineTarget::browserTab(BrowserLock::wholeWindow(BrowserApp::chrome(), chromePID, "1")));
    prepareAndStart(std::move(config));

    auto expectOwners = [&](bool afterGrace) {
        const auto& owners = engine->masks().lastOwners();
        for (const auto& [pid, c] : pids) {
            EXPECT_EQ(owners.contains(pid), afterGrace ? c->maskedAfterGrace : c->maskedAtOnce)
                << c->stem << (afterGrace ? " after the grace" : " in the first pass");
        }
        EXPECT_TRUE(owners.contains(chromePID)) << "the browser's foreign window";
        EXPECT_FALSE(owners.contains(editorPID));
    };
    expectOwners(false);
    run(0.75);
    expectOwners(false);
    run(0.25);
    expectOwners(true);
}

TEST_F(SessionPassesTest, PictureInPictureStaysWhenTheTargetUsesIt) {
    auto editor = install("Editor");
    auto pip = install("Pip", desktop::ActivationPolicy::accessory, {desktop::NewWindow{{950, 720, 160, 90}}}, {}, true,
                       "com.apple.PIPAgent");
    const auto pipPID = launch(pip, false);
    launch(editor);
    EngineConfig config = EngineConfig::withTarget(EngineTarget::app(editor), {}, false);
    config.targets.push_back(EngineTarget::browserFront(BrowserApp::safari(), {}));
    guards.configure = [](FakeBrowserGuard& guard) { guard.pinned.reset(); };
    prepareAndStart(std::move(config));
    run(1.5);
    // The same window is masked at once when no target uses it (MaskingKinds).
    EXPECT_FALSE(engine->masks().lastOwners().contains(pipPID));
}

}  // namespace
}  // namespace tarnhollow::engine
