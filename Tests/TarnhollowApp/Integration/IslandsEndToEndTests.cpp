// The session islands on a served desktop, as the app shell drives them:
// this process plays the app (registered with the desktop and trusted for
// Accessibility), the browsers are the desktop's own, and the person acts
// only through the desktop's input. The island appears on the window's
// content top once its tree was read, follows moves, hides behind another
// app, opens under the pointer and collapses after it leaves, shows the
// alert on a send-back, takes a click on a tab row, and closes; a hung
// browser delays no other island.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/InterfaceIslands.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
using nlohmann::json;
using Input = desktop::SyntheticInput;
using Face = core::SessionIsland::Face;

const char* const islandsScenario = R"({
  "installed": [
    {"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"},
    {"bundleID": "org.mozilla.firefox", "name": "Firefox", "bundlePath": "/Applications/Firefox.app"},
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 1200, "y": 600, "width": 500, "height": 300}, "title": "Notes"}]}],
  "running": [
    {"bundleID": "com.example.notes"},
    {"bundleID": "org.mozilla.firefox", "browser": {"windows": [
      {"tabs": [{"url": "https://slow.example.com/", "title": "Slow"}],
       "bounds": {"x": 900, "y": 500, "width": 700, "height": 500}}], "knobs": {"hung": true}}},
    {"bundleID": "com.google.Chrome", "browser": {"windows": [
      {"tabs": [{"url": "https://docs.example.com/a", "title": "Docs"}, {"url": "https://mail.example.com/", "title": "Mail"},
                {"url": "https://news.example.com/", "title": "News"}, {"url": "https://wiki.example.com/", "title": "Wiki"}],
       "bounds": {"x": 100, "y": 60, "width": 800, "height": 600}}]}}]
})";

class IslandsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = testing::serveScenario(folder.path(), islandsScenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        desk = desktop::makeDesktopClient({.socketPath = server->socketPath().string()});
        ASSERT_TRUE(desk->registerSelf({.bundleID = "io.velmorra.tarnhollow",
                                        .name = "Tarnhollow",
                                        .policy = desktop::ActivationPolicy::accessory}));
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == "com.google.Chrome") chromePID = app.pid;
            if (app.bundleID == "org.mozilla.firefox") firefoxPID = app.pid;
            if (app.bundleID == "com.example.notes") notesPID = app.pid;
        }
        ASSERT_GT(chromePID, 0);
        chromeWindow = browserWindowNumber(chromePID);
        firefoxWindow = browserWindowNumber(firefoxPID);
        trust(true);
        ASSERT_TRUE(desk->activate(chromePID));
        pointer({20, 1000});
    }
    void TearDown() override {
        if (islands) islands->close();
        islands.reset();
    }

    void trust(bool on) {
        ASSERT_TRUE(desk->setPermission(::getpid(), desktop::Permission::accessibility,
                                        on ? desktop::PermissionState::granted : desktop::PermissionState::denied));
    }
    desktop::WindowNumber browserWindowNumber(desktop::Pid pid) {
        auto answer = desk->automate(json{{"op", "browserState"}, {"pid", pid}}.dump(), 5);
        if (!answer) return 0;
        return json::parse(*answer)["windows"][0]["number"].get<desktop::WindowNumber>();
    }
    void pointer(desktop::Point at) { ASSERT_TRUE(desk->input({.kind = Input::Kind::move, .at = at}).has_value()); }

    IslandWindow chrome() {
        IslandWindow w{.id = "com.google.Chrome/1", .pid = chromePID, .browser = IslandBrowser::chromium};
        w.windowNumber = chromeWindow;
        w.tabs = {{"Docs", "https://docs.example.com/a"}, {"Mail", "https://mail.example.com/"},
                  {"News", "https://news.example.com/"}, {"Wiki", "https://wiki.example.com/"}};
        w.front = 0;
        return w;
    }
    IslandWindow firefox() {
        IslandWindow w{.id = "org.mozilla.firefox/1", .pid = firefoxPID, .browser = IslandBrowser::firefox};
        w.windowNumber = firefoxWindow;
        w.tabs = {{"Slow", "https://slow.example.com/"}};
        return w;
    }
    void makeIslands() {
        auto made = interfaceIslands(desk)(screen, 45, "Typing", [this](const std::string& id, std::int64_t tab) {
            picked.emplace_back(id, tab);
        });
        islands = made;
    }
    // The island panel's frame on the desktop (top-left coordinates), if on screen.
    std::optional<desktop::Rect> islandFrame() {
        for (const auto& w : desk->windowList({.onScreenOnly = true})) {
            if (w.pid == ::getpid() && w.alpha > 0.99) return w.bounds;
        }
        return std::nullopt;
    }
    // The element's centre on the desktop from this process's published tree.
    std::optional<desktop::Point> centre(const std::string& identifier) {
        auto text = desk->readAccessibility(::getpid());
        if (!text) return std::nullopt;
        auto parsed = json::parse(*text, nullptr, false);
        if (!parsed.is_object()) return std::nullopt;
        std::function<const json*(const json&)> find = [&](const json& node) -> const json* {
            if (!node.is_object()) return nullptr;
            if (node.value("identifier", "") == identifier) return &node;
            auto children = node.find("children");
            if (children == node.end() || !children->is_array()) return nullptr;
            for (const auto& child : *children) {
                if (const json* found = find(child)) return found;
            }
            return nullptr;
        };
        if (!parsed.contains("windows") || !parsed["windows"].is_array()) return std::nullopt;
        for (const auto& window : parsed["windows"]) {
            if (!window.contains("tree")) continue;
            const json* node = find(window["tree"]);
            if (!node) continue;
            const auto frame = window["frame"].get<desktop::Rect>();
            const auto& f = (*node)["frame"];
            return desktop::Point{frame.x + f[0].get<double>() + f[2].get<double>() / 2,
                                  frame.y + f[1].get<double>() + f[3].get<double>() / 2};
        }
        return std::nullopt;
    }
    bool waitUntil(const std::function<bool()>& done, double seconds = 5) {
        return dispatch::RunLoop::main().runUntil(done, seconds);
    }

    testing::TempDir folder;
    std::unique_ptr<desktopsim::DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> desk;
    desktop::Pid chromePID = 0, firefoxPID = 0, notesPID = 0;
    desktop::WindowNumber chromeWindow = 0, firefoxWindow = 0;
    std::shared_ptr<core::SessionScreen> screen = std::make_shared<core::SessionScreen>();
    std::shared_ptr<SessionIslands> islands;
    std::vector<std::pair<std::string, std::int64_t>> picked;
};

TEST_F(IslandsEndToEnd, AnIslandFollowsItsBrowserWindowThroughASession) {
    makeIslands();
    islands->update({chrome(), firefox()});

    // Read and shown on the content top (title bar, tab strip and toolbar
    // below the window's top at 60), centred: within the read's deadline
    // although the other browser does not answer.
    ASSERT_TRUE(waitUntil([&] { return islandFrame().has_value(); }, 3)) << "no island on the Chrome window";
    auto frame = *islandFrame();
    EXPECT_EQ(frame.y, 60 + 28 + 34 + 40);
    EXPECT_EQ(frame.x, 500 - 246);

    // Moved by the person: the island follows.
    ASSERT_TRUE(desk->moveWindow(chromeWindow, {150, 100, 800, 600}));
    EXPECT_TRUE(waitUntil([&] {
        auto now = islandFrame();
        return now && now->y == 100 + 102 && now->x == 550 - 246;
    }));

    // The pointer on the island opens it: its rows show; off it, it closes.
    pointer({550, 100 + 102 + 15});
    ASSERT_TRUE(waitUntil([&] { return centre("island-tab-3").has_value(); })) << "the island did not open";
    // A click on the fourth row, once the rows have dropped in, asks for that tab.
    dispatch::RunLoop::main().runFor(0.6);
    const auto row = *centre("island-tab-3");
    ASSERT_TRUE(desk->input({.kind = Input::Kind::click, .at = row}).has_value());
    EXPECT_TRUE(waitUntil([&] { return !picked.empty(); }));
    EXPECT_EQ(picked, (std::vector<std::pair<std::string, std::int64_t>>{{"com.google.Chrome/1", 3}}));
    pointer({20, 1000});
    EXPECT_TRUE(waitUntil([&] { return !centre("island-tab-3").has_value() && centre("island-compact"); }));

    // A send-back shows the alert face.
    islands->sentBack("https://blocked.example.org/page", "com.google.Chrome/1");
    EXPECT_TRUE(waitUntil([&] { return centre("island-alert").has_value(); }));

    // Another app in front hides the island.
    ASSERT_TRUE(desk->activate(notesPID));
    EXPECT_TRUE(waitUntil([&] { return !islandFrame().has_value(); }));
    ASSERT_TRUE(desk->activate(chromePID));
    EXPECT_TRUE(waitUntil([&] { return islandFrame().has_value(); }));

    // Closed with the session: nothing of it stays.
    islands->close();
    EXPECT_TRUE(waitUntil([&] { return !islandFrame().has_value(); }, 1));
}

TEST_F(IslandsEndToEnd, WithoutAccessibilityNoIslandShows) {
    trust(false);
    makeIslands();
    islands->update({chrome()});
    dispatch::RunLoop::main().runFor(1.0);
    EXPECT_FALSE(islandFrame().has_value());
}

}  // namespace
}  // namespace tarnhollow::app
