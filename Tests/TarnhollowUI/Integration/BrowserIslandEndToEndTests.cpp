// A session holding a browser window to its tabs, as a person starts and
// works it in the running app on a served desktop: the window's four tabs
// picked on the start sheet, the session started, the island opened on the
// browser window under the pointer, and a click on its fourth row brings
// that tab to the front of the browser, read back from the browser itself.
#include <gtest/gtest.h>

#include <string>

#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

const char* const browserIslandScenario = R"({
  "installed": [
    {"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"},
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 1200, "y": 600, "width": 500, "height": 300}, "title": "Notes"}]}],
  "running": [
    {"bundleID": "com.example.notes"},
    {"bundleID": "com.google.Chrome", "browser": {"windows": [
      {"tabs": [{"url": "https://docs.example.com/a", "title": "Docs"}, {"url": "https://mail.example.com/", "title": "Mail"},
                {"url": "https://news.example.com/", "title": "News"}, {"url": "https://wiki.example.com/", "title": "Wiki"}],
       "bounds": {"x": 100, "y": 60, "width": 800, "height": 600}}]}}]
})";

std::string browserIslandPreferences() {
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.telemetry.asked = true;
    preferences.exitMode = core::ExitMode::easy;
    auto encoded = preferences.encode();
    return encoded ? encoded->dump() : std::string();
}

class BrowserIslandEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override {
        serve(browserIslandScenario);
        writePreferences(browserIslandPreferences());
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == "com.google.Chrome") chrome = app.pid;
        }
        ASSERT_GT(chrome, 0);
    }
    // Chrome's front window's current tab, counted from 1.
    int chromeCurrentTab() {
        auto answer = desk->automate(json{{"op", "browserState"}, {"pid", chrome}}.dump(), 5);
        if (!answer) return 0;
        auto state = json::parse(*answer, nullptr, false);
        if (state.is_discarded() || !state.contains("windows") || state["windows"].empty()) return 0;
        return state["windows"][0].value("current", 0);
    }
    bool waitForElement(const std::string& id, int seconds = 30) {
        return waitUntil([&] { return anywhere(id).has_value(); }, seconds);
    }
    // Clicks `id` until `done` holds: a press the loaded machine drew too
    // late to take is made again, as a person would.
    bool pressUntil(const std::string& id, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            if (auto found = anywhere(id)) clickAt(found->centre);
            if (waitUntil(done, 8)) return true;
        }
        return false;
    }
    // The tab rows the tab panel lists, in order.
    std::vector<std::string> tabRows() {
        std::vector<std::string> out;
        auto panel = anywhere("tab-panel");
        if (!panel) return out;
        std::function<void(const json&)> walk = [&](const json& node) {
            if (!node.is_object()) return;
            const std::string id = node.value("identifier", "");
            if (id.starts_with("tab-") && id != "tab-panel") out.push_back(id);
            auto children = node.find("children");
            if (children == node.end() || !children->is_array()) return;
            for (const auto& child : *children) walk(child);
        };
        walk(panel->node);
        return out;
    }
    void pointerTo(platform::desktop::Point at) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::move, .at = at}).has_value());
    }

    pid_t chrome = 0;
};

// Disabled: under the sanitizers on a loaded machine it fails at varying
// steps (the session's start not taken, the island read before it reached the
// browser); it passes in the debug build. Run it with
// --gtest_also_run_disabled_tests until it is steady.
TEST_F(BrowserIslandEndToEnd, DISABLED_ATabPickedOnTheIslandComesToTheFrontOfTheBrowser) {
    launch();
    // The window a launch opens is closed first: it lies over the browser's top.
    ASSERT_TRUE(waitForElement("window-close")) << "no main window";
    ASSERT_TRUE(pressUntil("window-close", [&] { return !anywhere("main-window"); }));
    ASSERT_TRUE(waitForElement("tarnhollow-status-item")) << "no menu-bar item";
    ASSERT_TRUE(pressUntil("tarnhollow-status-item", [&] { return anywhere("start-sheet").has_value(); }))
        << "the sheet did not open";

    // Chrome's window row opens its tab panel; all four tabs are picked.
    ASSERT_TRUE(waitForElement("target-w:com.google.Chrome*")) << "no row for Chrome's window";
    ASSERT_TRUE(pressUntil("target-w:com.google.Chrome*", [&] { return anywhere("tab-panel").has_value(); }))
        << "the tab panel did not open";
    // Every tab of the window is picked, so the island lists four rows.
    std::vector<std::string> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows = tabRows();
        return rows.size() >= 4;
    })) << "the panel lists fewer than four tabs";
    for (const auto& row : rows) {
        const auto picked = [&] {
            auto found = anywhere(row);
            return found && found->node.dump().find("selected") != std::string::npos;
        };
        EXPECT_TRUE(pressUntil(row, picked)) << row << " was not picked";
    }
    ASSERT_TRUE(pressUntil("tabs-done", [&] { return !anywhere("tab-panel"); })) << "Done left the panel up";
    ASSERT_TRUE(pressUntil("start", [&] { return hidden("com.example.notes"); })) << "no session started";

    // The island on Chrome's window opens under the pointer and lists the tabs.
    ASSERT_TRUE(waitForElement("island-compact")) << "no island on the browser window";
    // On screen, on the browser window's content top (Chrome lies at 100,60,
    // 800 × 600), once its first tick has moved it there.
    std::optional<Located> compact;
    const bool onChrome = waitUntil(
        [&] {
            compact = anywhere("island-compact");
            return compact && compact->centre.x > 100 && compact->centre.x < 900 && compact->centre.y > 60 &&
                   compact->centre.y < 360;
        },
        20);
    ASSERT_TRUE(onChrome) << "the island is not on Chrome's content top"
                          << (compact ? " but at y " + std::to_string(compact->centre.y) : std::string());
    pointerTo(compact->centre);
    ASSERT_TRUE(waitForElement("island-tab-3", 10)) << "the island did not open";
    EXPECT_EQ(chromeCurrentTab(), 1);
    ASSERT_TRUE(pressUntil("island-tab-3", [&] { return chromeCurrentTab() == 4; }))
        << "the browser shows tab " << chromeCurrentTab();
    if (HasFailure()) printLog();
}

}  // namespace
}  // namespace tarnhollow::ui
