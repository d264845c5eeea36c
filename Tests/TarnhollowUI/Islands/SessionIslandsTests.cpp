// The islands over a browser window of the in-process desktop, on the
// manual clock, with a content-top reader the test answers: where the
// island appears and when, what hides it, the pointer, the fades, the
// reads, the timer's speed, trust and the tab list.
#include <gtest/gtest.h>

#include <unistd.h>

#include "TarnhollowUI/Islands/SessionIslands.h"
#include "TarnhollowUI/PanelDesktopFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

using Face = core::SessionIsland::Face;

class SessionIslandsTest : public PanelDesktopTest {
protected:
    SessionIslandsTest() {
        installApp("org.example.browser", "Browser", desktop::Rect{100, 25, 800, 600});
        installApp("org.example.notes", "Notes", desktop::Rect{1000, 500, 400, 300});
        browserPID = launchApp("org.example.browser");
        notesPID = launchApp("org.example.notes");
        browserWindow = firstWindowOf(browserPID);
        notesWindow = firstWindowOf(notesPID);
        desk->activate(browserPID);
        moveMouse({10, 1000});
    }

    void installApp(const std::string& bundleID, const std::string& name, desktop::Rect bounds) {
        desktop::InstalledApp app;
        app.bundleID = bundleID;
        app.name = name;
        app.bundlePath = "/Applications/" + name + ".app";
        app.windows = {desktop::NewWindow{.bounds = bounds}};
        ASSERT_TRUE(desk->install(app));
    }
    desktop::Pid launchApp(const std::string& bundleID) {
        auto app = desk->launch(bundleID, {});
        EXPECT_TRUE(app.has_value());
        return app ? app->pid : 0;
    }
    desktop::WindowNumber firstWindowOf(desktop::Pid pid) {
        for (const auto& w : desk->windowList()) {
            if (w.pid == pid) return w.number;
        }
        return 0;
    }
    void moveMouse(desktop::Point at) { (void)desk->input({.kind = desktop::SyntheticInput::Kind::move, .at = at}); }

    std::shared_ptr<SessionIslands> makeIslands() {
        SessionIslands::Options options;
        options.environment.desktop = desk;
        options.environment.events = events;
        options.environment.ownPID = ::getpid();
        options.environment.offload = [](std::function<void()> work) { work(); };
        options.environment.readContentTop = [this](std::int32_t pid, const Rect& bounds) {
            reads.push_back({pid, bounds});
            return answer;
        };
        options.trusted = [this] { return trusted; };
        auto made = SessionIslands::make(std::move(options), screen, 45, "Typing",
                                         [this](const std::string& id, std::int64_t tab) { shown.push_back({id, tab}); });
        return made;
    }
    IslandWindow window(int tabs = 3) {
        IslandWindow w{.id = "org.example.browser/1", .pid = browserPID, .browser = IslandBrowser::chromium};
        w.windowNumber = browserWindow;
        for (int i = 0; i < tabs; ++i) w.tabs.emplace_back("Page " + std::to_string(i), "https://example.com/" + std::to_string(i));
        w.front = 0;
        return w;
    }
    // Time passes on the main loop: the islands' timer ticks.
    void run(double seconds) {
        for (double passed = 0; passed < seconds - 1e-9; passed += 1.0 / 60) {
            advance(1.0 / 60);
            settle();
        }
    }
    // Whether this process answers assistive technology for an island's face.
    bool islandPublished() {
        auto tree = desk->readAccessibility(::getpid());
        return tree && tree->find("island-compact") != std::string::npos;
    }
    bool orderedIn(const std::shared_ptr<IslandController>& island) {
        auto found = info(island->panel().number());
        return found && found->onScreen;
    }

    desktop::Pid browserPID = 0, notesPID = 0;
    desktop::WindowNumber browserWindow = 0, notesWindow = 0;
    std::shared_ptr<core::SessionScreen> screen = std::make_shared<core::SessionScreen>();
    ContentTopRead answer{.top = 141};
    bool trusted = true;
    std::vector<std::pair<std::int32_t, Rect>> reads;
    std::vector<std::pair<std::string, std::int64_t>> shown;
};

TEST_F(SessionIslandsTest, AppearsOnTheContentTopAfterAReadAndFollowsMovesWithoutReading) {
    auto islands = makeIslands();
    islands->update({window()});
    auto island = islands->island("org.example.browser/1");
    ASSERT_TRUE(island);

    settle();
    EXPECT_FALSE(orderedIn(island)) << "not shown before the first tick";
    EXPECT_FALSE(islandPublished()) << "an island off screen answers for no elements";
    run(0.8);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].first, browserPID);
    EXPECT_TRUE(island->visible());
    EXPECT_TRUE(orderedIn(island));
    EXPECT_TRUE(islandPublished());
    // Top edge on y 141, centred on the window (x 100…900): y-up frame.
    const Rect frame = desktopFrame(island->panel().number());
    EXPECT_EQ(frame.x, 254);
    EXPECT_EQ(frame.maxY(), screenHeight - 141);
    EXPECT_EQ(frame.height, 246);

    // A move is followed on the next tick, with the old offset, no read.
    desk->moveWindow(browserWindow, {300, 125, 800, 600});
    run(0.05);
    EXPECT_EQ(desktopFrame(island->panel().number()).maxY(), screenHeight - 241);
    EXPECT_EQ(desktopFrame(island->panel().number()).x, 454);
    run(1);
    EXPECT_EQ(reads.size(), 1u) << "same size: no new read after the move";
    // A resize is read again once the window has been still for 0.3 s.
    desk->moveWindow(browserWindow, {300, 125, 900, 600});
    run(0.2);
    EXPECT_EQ(reads.size(), 1u);
    run(0.3);
    EXPECT_EQ(reads.size(), 2u);
    // A still window is read again after 10 s.
    run(10.5);
    EXPECT_EQ(reads.size(), 3u);
}

TEST_F(SessionIslandsTest, HidesWhenCoveredOrNotFrontmostAndTheTimerSlows) {
    auto islands = makeIslands();
    islands->update({window()});
    auto island = islands->island("org.example.browser/1");
    run(0.8);
    ASSERT_TRUE(island->visible());
    EXPECT_TRUE(islands->fast());

    // Another app's window opening over the island's zone hides it; one
    // beside the zone does not.
    auto beside = desk->openWindow(notesPID, desktop::NewWindow{.bounds = {700, 100, 200, 200}});
    ASSERT_TRUE(beside.has_value());
    run(0.3);
    EXPECT_TRUE(island->visible());
    auto over = desk->openWindow(notesPID, desktop::NewWindow{.bounds = {450, 100, 200, 200}});
    ASSERT_TRUE(over.has_value());
    run(0.3);
    EXPECT_FALSE(island->visible());
    desk->closeWindowOf(*over);
    run(0.3);
    EXPECT_TRUE(island->visible());

    // Another app in front: hidden on the next tick, and the timer slows.
    desk->activate(notesPID);
    run(1.0 / 60);
    EXPECT_FALSE(island->visible());
    run(0.05);
    EXPECT_FALSE(islands->fast());
    // Back to the browser: noticed within a quarter second, fast again.
    desk->activate(browserPID);
    run(0.26);
    EXPECT_TRUE(island->visible());
    EXPECT_TRUE(islands->fast());
}

TEST_F(SessionIslandsTest, ThePointerOpensTheIslandAndItCollapsesAfterLeaving) {
    auto islands = makeIslands();
    islands->update({window()});
    auto island = islands->island("org.example.browser/1");
    run(0.8);
    ASSERT_TRUE(island->visible());
    EXPECT_TRUE(island->panel().ignoresMouse());
    moveMouse({500, 150});  // over the compact shape (y 141…175)
    run(1.0 / 60);
    EXPECT_EQ(island->state().island().face(), Face::open);
    EXPECT_FALSE(island->panel().ignoresMouse()) << "the panel takes clicks while the pointer is on it";
    run(0.3);
    // A click on a row reaches the island and asks for that tab.
    const auto desktopBounds = info(island->panel().number())->bounds;
    (void)desk->input({.kind = desktop::SyntheticInput::Kind::click, .at = {desktopBounds.x + 246, desktopBounds.y + 65 + 46 * 2 + 23}});
    run(0.1);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::int64_t>>{{"org.example.browser/1", 2}}));
    moveMouse({500, 600});
    run(1.0 / 60);
    EXPECT_TRUE(island->panel().ignoresMouse());
    EXPECT_EQ(island->state().island().face(), Face::open);
    run(0.2);
    EXPECT_EQ(island->state().island().face(), Face::open);
    run(0.1);
    EXPECT_EQ(island->state().island().face(), Face::compact) << "collapsed 0.26 s after the pointer left";
}

TEST_F(SessionIslandsTest, AShowDuringTheFadeOutKeepsThePanelOnScreen) {
    auto islands = makeIslands();
    islands->update({window()});
    auto island = islands->island("org.example.browser/1");
    run(0.8);
    ASSERT_TRUE(island->visible());
    desk->activate(notesPID);
    run(1.0 / 60);
    EXPECT_FALSE(island->visible());
    // Shown again while the fade-out still runs.
    run(0.05);
    desk->activate(browserPID);
    islands->tick();
    EXPECT_TRUE(island->visible());
    run(0.3);
    EXPECT_TRUE(orderedIn(island)) << "the fade-out's end does not order a shown island out";
    EXPECT_NEAR(island->panel().alpha(), 1, 1e-9);

    desk->activate(notesPID);
    run(0.5);
    EXPECT_FALSE(orderedIn(island)) << "a finished fade-out orders the panel out";
    EXPECT_FALSE(islands->fast()) << "4 ticks a second while another app is frontmost";
}

TEST_F(SessionIslandsTest, ATimedOutReadIsMadeAgainOnTheNextTickAndAnEmptyOneKeepsTheIslandHidden) {
    answer = {.top = std::nullopt, .timedOut = true};
    auto islands = makeIslands();
    islands->update({window()});
    auto island = islands->island("org.example.browser/1");
    run(0.8);
    EXPECT_FALSE(island->visible());
    EXPECT_FALSE(islandPublished()) << "a hidden island answers for no elements";
    const auto timedOutReads = reads.size();
    EXPECT_GE(timedOutReads, 5u) << "asked again tick after tick";
    EXPECT_LE(timedOutReads, 31u) << "never more than once a tick";

    answer = {.top = std::nullopt, .timedOut = false};
    run(1.0 / 30);
    const auto answered = reads.size();
    run(2);
    EXPECT_EQ(reads.size(), answered) << "an answer without a top is not asked again soon";
    EXPECT_FALSE(island->visible());
}

TEST_F(SessionIslandsTest, AnIslandStaysOutOfSightUntilItsPanelHasBeenPlaced) {
    // A content top so far out that the window server takes no panel there.
    answer = {.top = 5e6};
    auto islands = makeIslands();
    islands->update({window()});
    auto island = islands->island("org.example.browser/1");
    const Rect parked = desktopFrame(island->panel().number());
    run(0.8);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_FALSE(island->visible());
    EXPECT_FALSE(orderedIn(island)) << "not shown at the parking spot";
    EXPECT_FALSE(islandPublished()) << "not announced at the parking spot";
    EXPECT_EQ(desktopFrame(island->panel().number()), parked);

    // The next read finds a real content top: placed there, then shown.
    answer = {.top = 141};
    run(10);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(island->visible());
    EXPECT_TRUE(orderedIn(island));
    EXPECT_EQ(desktopFrame(island->panel().number()).maxY(), screenHeight - 141);
    // Published once, under the island's own name.
    auto tree = desk->readAccessibility(::getpid());
    ASSERT_TRUE(tree.has_value());
    EXPECT_NE(tree->find("island-window"), std::string::npos);
    EXPECT_NE(tree->find("island-compact"), std::string::npos);
}

TEST_F(SessionIslandsTest, NoIslandWithoutAccessibilityAndAnEmptyTabListLeavesTheIslandAsItWas) {
    trusted = false;
    auto islands = makeIslands();
    islands->update({window()});
    EXPECT_EQ(islands->count(), 0u);
    EXPECT_FALSE(islands->timerRunning());
    run(0.5);
    EXPECT_TRUE(reads.empty());

    trusted = true;
    islands->update({window()});
    run(0.5);
    ASSERT_EQ(islands->count(), 1u);
    const auto island = islands->island("org.example.browser/1");
    ASSERT_TRUE(island);
    // A read with no tabs neither updates nor closes the island.
    islands->update({window(0)});
    ASSERT_EQ(islands->count(), 1u);
    EXPECT_EQ(islands->island("org.example.browser/1"), island);
    EXPECT_EQ(island->window().tabs.size(), 3u);
    EXPECT_TRUE(islands->timerRunning());
    // Nor does a window that comes with no tabs get one.
    IslandWindow other = window(0);
    other.id = "org.example.browser/2";
    islands->update({window(0), other});
    EXPECT_EQ(islands->count(), 1u);
    // The window gone from the list takes its island with it.
    islands->update({});
    EXPECT_EQ(islands->count(), 0u);
    EXPECT_FALSE(islands->timerRunning());

    islands->update({window()});
    run(0.5);
    islands->close();
    EXPECT_EQ(islands->count(), 0u);
    EXPECT_FALSE(islands->timerRunning());
}

TEST_F(SessionIslandsTest, ASendBackShowsTheAlertAndAPickedTabGoesToTheSession) {
    auto islands = makeIslands();
    islands->update({window()});
    auto island = islands->island("org.example.browser/1");
    run(0.8);
    islands->sentBack("https://blocked.example/x", "org.example.browser/1");
    islands->sentBack("https://blocked.example/x", "another/window");
    EXPECT_EQ(island->state().island().face(), Face::alert);
    EXPECT_EQ(island->state().shakes(), 1);
    run(2.1);
    EXPECT_EQ(island->state().island().face(), Face::compact);

    island->state().onShow()(2);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::int64_t>>{{"org.example.browser/1", 2}}));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
