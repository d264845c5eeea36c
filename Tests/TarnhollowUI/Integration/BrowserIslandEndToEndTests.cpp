// A session holding a browser window to its tabs, as a person starts and
// works it in the running app on a served desktop: the window's four tabs
// picked on the start sheet, the session started, the island opened on the
// browser window under the pointer, and a click on its fourth row brings
// that tab to the front of the browser, read back from the browser itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/SettledPerson.h"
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
    return uitest::preferencesText(uitest::settledPerson());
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
    void TearDown() override {
        if (HasFailure()) printLog();
        uitest::AppOnDesktop::TearDown();
    }
    // Chrome's front window's current tab, counted from 1.
    int chromeCurrentTab() {
        auto answer = desk->automate(json{{"op", "browserState"}, {"pid", chrome}}.dump(), 5);
        if (!answer) return 0;
        auto state = json::parse(*answer, nullptr, false);
        if (state.is_discarded() || !state.contains("windows") || state["windows"].empty()) return 0;
        return state["windows"][0].value("current", 0);
    }
    // The ids of the rows the sheet's target list shows.
    std::vector<std::string> targetRows() {
        std::vector<std::string> ids;
        auto sheet = element("start-sheet");
        if (!sheet) return ids;
        std::vector<const json*> rows;
        collect(sheet->node, "target-*", rows);
        for (const json* row : rows) ids.push_back(row->value("identifier", ""));
        return ids;
    }
    bool picked(const std::string& id) {
        auto found = element(id);
        return found && found->node.value("selected", false);
    }
    // The tab rows the tab panel lists, in order.
    std::vector<std::string> tabRows() {
        std::vector<std::string> out;
        auto panel = element("tab-panel");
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

    pid_t chrome = 0;
};

TEST_F(BrowserIslandEndToEnd, ATabPickedOnTheIslandComesToTheFrontOfTheBrowser) {
    launch();
    // The window a launch opens is closed first: it lies over the browser's top.
    ASSERT_TRUE(waitForElement("window-close")) << "no main window";
    ASSERT_TRUE(pressUntil("window-close", [&] { return !element("main-window"); }));
    ASSERT_TRUE(waitForElement("tarnhollow-status-item")) << "no menu-bar item";
    ASSERT_TRUE(pressUntil("tarnhollow-status-item", [&] { return element("start-sheet").has_value(); }))
        << "the sheet did not open";

    // The sheet may first show the rows of an earlier reading of what is
    // open (with more rows: Chrome as a whole, other apps), which move when
    // its own reading comes in: a press made before then can land on
    // another row. Rows are pressed once the list shows what this desktop
    // runs: Chrome's window and Notes.
    ASSERT_TRUE(waitUntil([&] {
        auto rows = targetRows();
        std::ranges::sort(rows);
        return rows.size() == 2 && rows[0] == "target-a:com.example.notes" &&
               rows[1].starts_with("target-w:com.google.Chrome");
    })) << "the sheet does not list Chrome's window and Notes alone";
    // Chrome's window row opens its tab panel; all four tabs are picked.
    ASSERT_TRUE(pressUntil("target-w:com.google.Chrome*", [&] { return element("tab-panel").has_value(); }))
        << "the tab panel did not open";
    std::vector<std::string> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows = tabRows();
        return rows.size() >= 4;
    })) << "the panel lists fewer than four tabs";
    for (const auto& row : rows) {
        // A row is a toggle: pressed only while it is not picked.
        if (!picked(row)) {
            ASSERT_TRUE(pressUntil(row, [&] { return picked(row); })) << row << " was not picked";
        }
    }
    ASSERT_TRUE(pressUntil("tabs-done", [&] { return !element("tab-panel"); })) << "Done left the panel up";
    ASSERT_TRUE(picked("target-w:com.google.Chrome*"));
    ASSERT_FALSE(picked("target-a:com.example.notes")) << "a press landed on the Notes row";
    ASSERT_TRUE(waitUntil([&] {
        auto start = element("start");
        return start && start->enabled();
    })) << "Start is not enabled";
    ASSERT_TRUE(pressUntil("start", [&] { return hidden("com.example.notes"); })) << "no session started";

    // The island on Chrome's window, on the window's content top (Chrome lies
    // at 100,60, 800 × 600) once a tick has placed it there.
    std::optional<Element> compact;
    const bool onChrome = waitUntil(
        [&] {
            compact = element("island-compact");
            if (!compact) return false;
            const auto at = compact->centre();
            return at.x > 100 && at.x < 900 && at.y > 60 && at.y < 360;
        },
        30);
    ASSERT_TRUE(onChrome) << "the island is not on Chrome's content top"
                          << (compact ? " but at y " + std::to_string(compact->centre().y) : std::string());
    // It opens under the pointer; the pointer is brought there again while
    // it has not (it may have been hidden for a moment when the move came).
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
        if (auto island = element("island-compact")) moveTo(island->centre());
        opened = waitUntil([&] { return element("island-tab-3").has_value(); }, 3);
    }
    ASSERT_TRUE(opened) << "the island did not open";
    EXPECT_EQ(chromeCurrentTab(), 1);
    ASSERT_TRUE(pressUntil("island-tab-3", [&] { return chromeCurrentTab() == 4; }))
        << "the browser shows tab " << chromeCurrentTab();
}

}  // namespace
}  // namespace tarnhollow::ui
