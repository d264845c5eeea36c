// An app process on a served desktop: it makes a floating panel over other
// apps' windows and draws into shared memory; the person (`ctl`) sees it in a
// screenshot, clicks into it and through a mouse-transparent panel, opens the
// app's status-item menu and chooses from it. Bad requests are refused and
// the desktop serves on.

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/Integration/DesktopHarness.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Graphics/Image.h"
#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

namespace desktop = platform::desktop;
namespace system = platform::system;
using desktop::DesktopEvent;
using desktop::EventType;
using ::testing::HasSubstr;

const char* const appScreenScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";

class AppScreen : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = serveScenario(folder.path(), appScreenScenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        // Events run on the client's reader thread and are kept for the test.
        app = desktop::makeDesktopClient(
            {.socketPath = server->socketPath().string(), .poster = [](std::function<void()> work) { work(); }});
        ASSERT_TRUE(app->registerSelf(
            {.bundleID = "io.example.app", .name = "App", .policy = desktop::ActivationPolicy::accessory}));
        subscription = app->subscribeEvents([this](const DesktopEvent& event) {
            std::lock_guard lock(mutex);
            events.push_back(event);
            arrived.notify_all();
        });
    }

    ToolRun ctl(std::vector<std::string> words) {
        return runDesktopCtl(server->socketPath().string(), std::move(words));
    }

    // The first event of a type to arrive (waiting for the socket, not a clock).
    std::optional<DesktopEvent> next(EventType type) {
        std::unique_lock lock(mutex);
        std::optional<DesktopEvent> found;
        arrived.wait_for(lock, std::chrono::seconds(10), [&] {
            auto it = std::ranges::find(events, type, &DesktopEvent::type);
            if (it == events.end()) return false;
            found = *it;
            events.erase(events.begin(), it + 1);
            return true;
        });
        return found;
    }

    void clear() {
        std::lock_guard lock(mutex);
        events.clear();
    }

    testing::TempDir folder;
    // Before the client: its reader thread may deliver an event until the
    // client is gone, so what the handler touches is destroyed after it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<DesktopEvent> events;
    std::unique_ptr<DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> app;
    desktop::Subscription subscription;
};

TEST_F(AppScreen, PanelOverOtherAppsIsDrawnClickedAndItsMenuChosen) {
    const desktop::Level floating = desktop::levelForKey(desktop::LevelKey::floating);
    const desktop::WindowStyle panelStyle{
        .kind = desktop::WindowKind::panel, .canBecomeMain = false, .nonActivating = true, .hasShadow = true};
    auto panel = app->createWindow({.bounds = {300, 200, 400, 300}, .level = floating});
    ASSERT_TRUE(panel.has_value());
    ASSERT_TRUE(app->setStyle(*panel, panelStyle));
    ASSERT_TRUE(app->orderFront(*panel));
    auto pixels = desktop::PixelBuffer::make(800, 600);
    ASSERT_TRUE(pixels.has_value());
    std::fill_n(reinterpret_cast<std::uint32_t*>((*pixels)->data()), 800 * 600, 0xFFFF8000u);
    ASSERT_TRUE(app->attachPixels(*panel, *pixels).has_value());
    ASSERT_TRUE(app->damage(*panel, {{0, 0, 400, 300}}));

    std::string picture = (folder / "screen.png").string();
    ASSERT_EQ(ctl({"screenshot", picture}).status, 0);
    auto screen = platform::graphics::Image::loadPNG(picture);
    ASSERT_TRUE(screen.has_value()) << screen.error();
    EXPECT_EQ(screen->pixel(1000, 700), platform::graphics::Color::hex(0xFF8000));  // the panel, over both apps

    // A click through the control tool lands in the panel in its coordinates.
    clear();
    ASSERT_EQ(ctl({"click", "350", "260"}).status, 0);
    auto down = next(EventType::leftMouseDown);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->window, *panel);
    EXPECT_EQ(down->location, (desktop::Point{50, 60}));

    // Over it, a panel that ignores the mouse: the click reaches the one below.
    auto glass = app->createWindow({.bounds = {300, 200, 400, 300}, .level = floating + 1});
    ASSERT_TRUE(glass.has_value());
    desktop::WindowStyle passThrough = panelStyle;
    passThrough.ignoresMouse = true;
    ASSERT_TRUE(app->setStyle(*glass, passThrough));
    ASSERT_TRUE(app->orderFront(*glass));
    clear();
    ASSERT_EQ(ctl({"click", "310", "210"}).status, 0);
    down = next(EventType::leftMouseDown);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->window, *panel);

    // The status item: its click comes to the app, which opens its menu; the
    // control tool lists and chooses, and the choice comes back.
    auto item = app->addStatusItem(28);
    ASSERT_TRUE(item.has_value());
    clear();
    ASSERT_EQ(ctl({"click", std::to_string(1920 - 12 - 14), "12"}).status, 0);
    down = next(EventType::leftMouseDown);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->window, *item);
    desktop::Menu menu{{{.title = "Open Tarnhollow", .identifier = "menu-open"},
                        {.separator = true},
                        {.title = "Quit Tarnhollow", .identifier = "menu-quit", .keyEquivalent = "q"}}};
    auto opened = app->popUpMenu(menu, {1920 - 12 - 28, 0, 28, 24});
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    auto listed = ctl({"menu"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_THAT(listed.output, HasSubstr("Quit Tarnhollow  [menu-quit]  key q"));
    auto unknown = ctl({"menu", "choose", "menu-nothing"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_THAT(unknown.output, HasSubstr("no item"));
    ASSERT_EQ(ctl({"menu", "choose", "menu-quit"}).status, 0);
    auto chosen = next(EventType::menuChosen);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->menu, *opened);
    EXPECT_EQ(chosen->identifier, "menu-quit");
}

TEST_F(AppScreen, LocalMonitorsFilterEventsBeforeSubscribers) {
    auto panel =
        app->createWindow({.bounds = {300, 200, 400, 300}, .level = desktop::levelForKey(desktop::LevelKey::floating)});
    ASSERT_TRUE(panel.has_value());
    ASSERT_TRUE(app->setStyle(*panel, {.kind = desktop::WindowKind::panel, .nonActivating = true}));
    ASSERT_TRUE(app->orderFront(*panel));

    // A client with a monitor and no subscriber still asks for the events.
    std::mutex seenMutex;
    std::condition_variable seenArrived;
    std::vector<DesktopEvent> seen;
    auto watcher = desktop::makeDesktopClient(
        {.socketPath = server->socketPath().string(), .poster = [](std::function<void()> work) { work(); }});
    auto watching =
        watcher->addLocalMonitor(desktop::eventMask(EventType::leftMouseDown), [&](const DesktopEvent& event) {
            std::lock_guard lock(seenMutex);
            seen.push_back(event);
            seenArrived.notify_all();
            return std::optional(event);
        });
    // The app's own monitor consumes mouse-downs: its subscriber sees the up only.
    auto consuming =
        app->addLocalMonitor(desktop::eventMask(EventType::leftMouseDown),
                             [](const DesktopEvent&) -> std::optional<DesktopEvent> { return std::nullopt; });
    clear();
    ASSERT_EQ(ctl({"click", "350", "260"}).status, 0);
    {
        std::unique_lock lock(seenMutex);
        ASSERT_TRUE(seenArrived.wait_for(lock, std::chrono::seconds(10), [&] { return !seen.empty(); }));
        EXPECT_EQ(seen[0].location, (desktop::Point{50, 60}));
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] {
        return std::ranges::find(events, EventType::leftMouseUp, &DesktopEvent::type) != events.end();
    }));
    EXPECT_EQ(std::ranges::find(events, EventType::leftMouseDown, &DesktopEvent::type), events.end());
}

TEST_F(AppScreen, OpeningTheRunningAppAgainReachesItAsAReopenEvent) {
    ASSERT_TRUE(app->registerSelf({.bundleID = "io.example.app",
                                   .name = "App",
                                   .bundlePath = "/Applications/App.app",
                                   .policy = desktop::ActivationPolicy::accessory}));
    clear();
    auto opened = ctl({"open", "/Applications/App.app"});
    ASSERT_EQ(opened.status, 0) << opened.output;
    EXPECT_THAT(opened.output, HasSubstr(std::to_string(::getpid())));
    EXPECT_TRUE(next(EventType::reopen).has_value());
}

TEST_F(AppScreen, AnotherProcessReadsAndPressesTheTreeOnlyWhenTrusted) {
    auto panel = app->createWindow({.bounds = {300, 200, 400, 300}});
    ASSERT_TRUE(panel.has_value());
    ASSERT_TRUE(app->publishAccessibility(*panel, R"({"role": "AXGroup", "identifier": "sheet", "children": [
        {"role": "AXButton", "identifier": "start", "label": "Start", "actions": ["AXPress"]}]})"));
    const std::string pid = std::to_string(::getpid());

    // The control tool is a child of this process, so the same app for trust.
    ASSERT_EQ(ctl({"trust", pid, "off"}).status, 0);
    auto refused = ctl({"ax", pid});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.output, HasSubstr("-25211"));
    EXPECT_EQ(ctl({"ax-press", pid, "start"}).status, 1);

    ASSERT_EQ(ctl({"trust", pid, "on"}).status, 0);
    auto tree = ctl({"ax", pid});
    EXPECT_EQ(tree.status, 0);
    EXPECT_THAT(tree.output, HasSubstr("\"label\": \"Start\""));
    clear();
    ASSERT_EQ(ctl({"ax-press", pid, "start"}).status, 0);
    auto pressed = next(EventType::accessibilityPress);
    ASSERT_TRUE(pressed.has_value());
    EXPECT_EQ(pressed->identifier, "start");
    EXPECT_EQ(pressed->window, *panel);
    EXPECT_THAT(ctl({"ax-press", pid, "missing"}).output, HasSubstr("no element"));

    // Screen Recording: asked, prompted, answered by the person.
    EXPECT_FALSE(app->windowPicture(*panel, 100, 100).has_value());
    EXPECT_EQ(app->requestPermission(desktop::Permission::screenRecording), desktop::PermissionState::notDetermined);
    auto prompts = ctl({"prompts"});
    EXPECT_THAT(prompts.output, HasSubstr("screenRecording"));
    ASSERT_EQ(ctl({"answer", "1", "allow"}).status, 0);
    EXPECT_TRUE(next(EventType::permissionsChanged).has_value());
    EXPECT_TRUE(app->windowPicture(*panel, 100, 100).has_value());

    // Automation of another app, the same way.
    ASSERT_EQ(ctl({"permission", pid, "automation", "notDetermined", "com.example.mail"}).status, 0);
    EXPECT_EQ(app->requestAutomationPermission("com.example.mail"), desktop::PermissionState::notDetermined);
    EXPECT_THAT(ctl({"prompts"}).output, HasSubstr("\"target\": \"com.example.mail\""));
    ASSERT_EQ(ctl({"answer", "2", "allow"}).status, 0);
    EXPECT_TRUE(next(EventType::permissionsChanged).has_value());
    EXPECT_EQ(app->automationPermission("com.example.mail"), desktop::PermissionState::granted);
}

TEST_F(AppScreen, BadRequestsAreRefusedAndTheDesktopServesOn) {
    auto panel = app->createWindow({.bounds = {10, 10, 100, 100}});
    ASSERT_TRUE(panel.has_value());
    EXPECT_FALSE(app->createWindow({.bounds = {0, 0, 100000, 10}}).has_value());
    EXPECT_FALSE(app->setFrame(*panel, {0, 0, -5, 10}));
    auto wrong = desktop::PixelBuffer::make(10, 10);
    auto refused = app->attachPixels(*panel, *wrong);
    ASSERT_FALSE(refused.has_value());
    EXPECT_THAT(refused.error().message, HasSubstr("does not fit"));
    const auto others = app->windowList().front().number;  // a simulated app's window
    EXPECT_FALSE(app->attachPixels(others, *wrong).has_value());
    EXPECT_FALSE(app->setStyle(others, {}));
    ASSERT_TRUE(app->closeWindow(*panel));
    // Told, not asked: a gone window's damage is passed on, and the desktop drops it.
    EXPECT_TRUE(app->damage(*panel, {{0, 0, 1, 1}}));
    EXPECT_FALSE(app->makeKey(*panel));
    EXPECT_FALSE(app->popUpMenu({}, {0, 0, 10, 10}).has_value());

    EXPECT_EQ(ctl({"click", "10", "10", "--count", "0"}).status, 1);
    EXPECT_EQ(ctl({"click", "ten", "10"}).status, 2);
    EXPECT_EQ(ctl({"scroll", "10", "10", "0", "1", "--phase", "sideways"}).status, 2);
    EXPECT_EQ(ctl({"menu", "choose", "anything"}).status, 1);
    EXPECT_EQ(ctl({"set", "reduce-motion", "maybe"}).status, 2);
    ASSERT_EQ(ctl({"set", "appearance", "dark"}).status, 0);
    EXPECT_EQ(app->settings().appearance, desktop::Appearance::dark);
    ASSERT_EQ(ctl({"clipboard", "from the person"}).status, 0);
    EXPECT_EQ(app->clipboardText(), "from the person");
    EXPECT_EQ(ctl({"apps"}).status, 0);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
