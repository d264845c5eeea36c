// The main window follows the flow's window state on an in-process desktop:
// made on open at its size (or its kept frame), raised on each raise, gone
// on close with the menu and the Dock presence; closed by the user it tells
// the flow once; the main menu's keys reach the flow and the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include "TarnhollowUI/InterfaceFixture.h"
#include "TarnhollowUI/Panels/TarnhollowInterface.h"
#include "TarnhollowUI/Window/MainWindowController.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace views = platform::views;
using core::WindowPage;

class MainWindowTest : public InterfaceTest {
protected:
    MainWindowTest() {
        f.make();
        controller = MainWindowController::make(
            f.flow, {.desktop = desk,
                     .events = events,
                     .frames = frames,
                     .content = [](const std::shared_ptr<core::AppFlow>&) {
                         return views::View(views::Text("content")).accessibilityIdentifier("main-content");
                     }});
    }
    ~MainWindowTest() override { controller->tearDown(); }

    desktop::ActivationPolicy policy() {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == "io.velmorra.tarnhollow") return app.policy;
        }
        return desktop::ActivationPolicy::prohibited;
    }
    // A key press through the desktop (Command unless told otherwise).
    void press(char character, std::uint64_t modifiers = desktop::modifierFlag::command) {
        const auto key = desktop::keyForCharacter(character);
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(desk->input({.kind = Click::Kind::key, .keyCode = key->first, .modifiers = modifiers}).has_value());
        settle();
    }
    std::optional<desktop::WindowInfo> mainInfo() {
        auto* window = controller->window();
        return window ? info(window->number()) : std::nullopt;
    }

    std::shared_ptr<WindowFrameStore> frames = WindowFrameStore::memory();
    std::shared_ptr<MainWindowController> controller;
};

TEST_F(MainWindowTest, ClosedStateMakesNoWindowAndKeepsTheAppAccessory) {
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(policy(), desktop::ActivationPolicy::accessory);
    press(',');
    EXPECT_FALSE(flow().window().isOpen());  // no menu, so its keys do nothing
}

TEST_F(MainWindowTest, OpeningMakesACentredWindowWithMenuAndRaisesIt) {
    flow().openWindow(WindowPage::today);
    settle();
    ASSERT_NE(controller->window(), nullptr);
    auto shown = mainInfo();
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->onScreen);
    EXPECT_EQ(shown->bounds.width, 1280);
    EXPECT_EQ(shown->bounds.height, 820);
    EXPECT_EQ(policy(), desktop::ActivationPolicy::regular);
    EXPECT_EQ(desk->keyWindow(), controller->window()->number());

    // The same window comes forward again.
    const auto number = controller->window()->number();
    flow().openWindow(WindowPage::schedule);
    settle();
    EXPECT_EQ(controller->window()->number(), number);

    // Command-, is the menu's Settings…
    press(',');
    EXPECT_EQ(flow().window().page(), WindowPage::settings);
}

TEST_F(MainWindowTest, ClosingByTheUserTellsTheFlowOnceAndDropsMenuAndDock) {
    flow().openWindow(WindowPage::today);
    settle();
    const auto number = controller->window()->number();
    press('w');  // the menu's Close
    EXPECT_FALSE(flow().window().isOpen());
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(policy(), desktop::ActivationPolicy::accessory);
    auto gone = info(number);
    EXPECT_TRUE(!gone || !gone->onScreen);
    press(',');
    EXPECT_FALSE(flow().window().isOpen());

    // The flow closing it works the same way.
    flow().openWindow(WindowPage::today);
    settle();
    ASSERT_NE(controller->window(), nullptr);
    flow().closeWindow();
    settle();
    EXPECT_EQ(controller->window(), nullptr);
}

TEST_F(MainWindowTest, KeepsItsFrameAcrossReopeningAndNeverShrinksBelowTheMinimum) {
    flow().openWindow(WindowPage::today);
    settle();
    controller->window()->setFrame({40, 60, 1300, 900});
    controller->window()->performClose();
    settle();
    flow().showWindow();
    settle();
    ASSERT_TRUE(mainInfo().has_value());
    EXPECT_EQ(mainInfo()->bounds, (desktop::Rect{40, 60, 1300, 900}));
    controller->window()->setFrame({40, 60, 600, 400});
    EXPECT_EQ(mainInfo()->bounds, (desktop::Rect{40, 60, 1250, 720}));
}

// On the starter desktop's displays a first opening lies clear of the
// helper that cannot be hidden, as its session mask would otherwise cover
// part of the window.
TEST_F(MainWindowTest, OpensClearOfTheStarterDesktopsHelper) {
    const std::filesystem::path starter =
        std::filesystem::path(TARNHOLLOW_SOURCE_DIR) / "Sources/TarnhollowApp/Scenarios/starter.json";
    auto scenario = desktopsim::loadScenario(starter);
    ASSERT_TRUE(scenario.has_value()) << scenario.error().message;
    ASSERT_TRUE(desk->load(desktopsim::Scenario{.displays = scenario->displays}).has_value());
    flow().openWindow(WindowPage::today);
    settle();
    ASSERT_TRUE(mainInfo().has_value());
    int helpers = 0;
    for (const auto& app : scenario->installed) {
        if (app.policy != desktop::ActivationPolicy::accessory) continue;
        for (const auto& window : app.windows) {
            ++helpers;
            EXPECT_FALSE(mainInfo()->bounds.intersects(window.bounds)) << app.bundleID;
        }
    }
    EXPECT_GT(helpers, 0);
}

TEST_F(MainWindowTest, DragsMoveFromTheBackgroundAndResizeFromTheCorner) {
    flow().openWindow(WindowPage::today);
    settle();
    const auto start = mainInfo()->bounds;
    // A drag on the bare background moves the window.
    ASSERT_TRUE(desk->input({.kind = Click::Kind::drag,
                             .at = {start.x + 600, start.y + 400},
                             .to = {start.x + 500, start.y + 350}})
                    .has_value());
    settle();
    auto moved = mainInfo()->bounds;
    EXPECT_EQ(moved.x, start.x - 100);
    EXPECT_EQ(moved.y, start.y - 50);
    EXPECT_EQ(moved.width, start.width);
    EXPECT_EQ(frames->frame(MainWindowController::autosaveName), moved);
    // From the bottom-right corner it resizes, live resize on meanwhile.
    ASSERT_TRUE(desk->input({.kind = Click::Kind::drag,
                             .at = {moved.maxX() - 4, moved.maxY() - 4},
                             .to = {moved.maxX() + 46, moved.maxY() + 26}})
                    .has_value());
    settle();
    EXPECT_EQ(mainInfo()->bounds.width, moved.width + 50);
    EXPECT_EQ(mainInfo()->bounds.height, moved.height + 30);
    EXPECT_FALSE(liveResizing().peek());
}

TEST_F(MainWindowTest, PublishesItsElementsAndPressesThemForOtherProcesses) {
    flow().openWindow(WindowPage::today);
    settle();
    auto tree = desk->readAccessibility(::getpid());
    ASSERT_TRUE(tree.has_value()) << tree.error().message;
    EXPECT_NE(tree->find("main-content"), std::string::npos);
    EXPECT_NE(tree->find("window-close"), std::string::npos);
    ASSERT_TRUE(desk->pressAccessibility(::getpid(), "window-close").has_value());
    settle();
    EXPECT_FALSE(flow().window().isOpen());
}

// A session takes the open window off the screen (it would sit above the
// backdrop of the target's display) and puts it back after; a raise asked
// for meanwhile waits, and a minimized window stays down.
TEST_F(MainWindowTest, GivesWayToASessionAndComesBackAfterIt) {
    using Phase = core::AppFlow::Phase;
    for (const auto& [phase, givesWay] : std::vector<std::pair<Phase, bool>>{
             {Phase::idle, false}, {Phase::sheet, false}, {Phase::preflight, false}, {Phase::starting, true},
             {Phase::session, true}, {Phase::onBreak, false}, {Phase::ending, true}, {Phase::summary, false}}) {
        EXPECT_EQ(MainWindowController::givesWayTo(phase), givesWay) << core::AppFlow::nameOf(phase);
    }

    flow().openWindow(WindowPage::today);
    settle();
    const auto number = controller->window()->number();
    f.runSession(25, core::ExitMode::breaks);
    settle();
    ASSERT_EQ(flow().phase(), Phase::session);
    EXPECT_TRUE(flow().window().isOpen());
    EXPECT_FALSE(mainInfo()->onScreen);
    flow().showWindow();  // a raise during the session
    settle();
    EXPECT_FALSE(mainInfo()->onScreen);

    flow().menuEnd();  // the card's break
    flow().takeBreak();
    settle();
    ASSERT_EQ(flow().phase(), Phase::onBreak);
    EXPECT_TRUE(mainInfo()->onScreen);
    EXPECT_EQ(desk->keyWindow(), number);  // the raise it waited for
    flow().endBreak();
    settle();
    EXPECT_FALSE(mainInfo()->onScreen);

    f.advance(25 * 60 + 1);  // the session runs out
    ASSERT_EQ(flow().phase(), Phase::summary);
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_EQ(controller->window()->number(), number);
    EXPECT_TRUE(mainInfo()->onScreen);

    controller->window()->performMiniaturize();
    f.runSession(25);
    settle();
    ASSERT_EQ(flow().phase(), Phase::session);
    flow().menuEnd();
    flow().confirmEnd();
    settle();
    EXPECT_FALSE(mainInfo()->onScreen);
}

TEST_F(InterfaceTest, TheInterfaceRootKnowsItsMainWindow) {
    f.make();
    TarnhollowInterface interface(f.flow, desk);
    flow().openWindow(WindowPage::today);
    settle();
    ASSERT_NE(interface.mainWindow().window(), nullptr);
    EXPECT_TRUE(interface.surfaces().isMainWindow(interface.mainWindow().window()->number()));
    interface.tearDown();
    EXPECT_EQ(interface.mainWindow().window(), nullptr);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
