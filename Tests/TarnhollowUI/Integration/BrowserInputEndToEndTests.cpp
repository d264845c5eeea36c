// A session holding a browser window to two of its tabs, and a person at the
// browser with the desktop's pointer and keys alone, for each simulated
// family: a click on the window's third tab (found where the browser's
// accessibility says it lies; in Safari, which holds the chosen pages in a
// window of their own, an address typed into its field) is sent back to the
// chosen tabs, said on the window's island and counted in the summary, and the window Command-N opens is
// minimized (or, a blank window of Chrome's, closed). The held window's tabs show the pages' own titles
// (in Safari's window of its own too).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Desktop/KeyCodes.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/SettledPerson.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

struct BrowserInputFamily {
    const char* bundleID;
    const char* name;
    // Safari holds the chosen pages in a window of its own, of just those
    // tabs: there the person types another address instead of clicking a
    // third tab.
    bool heldInOwnWindow = false;
};

std::string browserInputScenario(const BrowserInputFamily& family) {
    const std::string id = family.bundleID;
    const std::string name = family.name;
    return R"({
  "installed": [
    {"bundleID": ")" + id + R"(", "name": ")" + name + R"(", "bundlePath": "/Applications/)" + name + R"(.app"},
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 1300, "y": 700, "width": 500, "height": 300}, "title": "Notes"}]}],
  "running": [
    {"bundleID": "com.example.notes"},
    {"bundleID": ")" + id + R"(", "browser": {"windows": [
      {"tabs": [{"url": "https://docs.example.com/a", "title": "Docs"}, {"url": "https://mail.example.com/", "title": "Mail"},
                {"url": "https://news.example.com/", "title": "News"}],
       "bounds": {"x": 100, "y": 60, "width": 1000, "height": 640}}]}}]
})";
}

std::string browserInputPreferences() {
    return uitest::preferencesText(uitest::settledPerson());
}

class BrowserInputEndToEnd : public uitest::AppOnDesktop, public ::testing::WithParamInterface<BrowserInputFamily> {
protected:
    void SetUp() override {
        serve(browserInputScenario(GetParam()));
        if (HasFatalFailure()) return;
        writePreferences(browserInputPreferences());
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == GetParam().bundleID) browser = app.pid;
        }
        ASSERT_GT(browser, 0);
    }
    void TearDown() override {
        if (HasFailure()) printLog();
        uitest::AppOnDesktop::TearDown();
    }
    json browserState() {
        auto answer = desk->automate(json{{"op", "browserState"}, {"pid", browser}}.dump(), 5);
        if (!answer) return json::object();
        auto parsed = json::parse(*answer, nullptr, false);
        return parsed.is_discarded() ? json::object() : parsed;
    }
    // The browser window the session holds: on screen, with the Docs page.
    json heldWindow() {
        for (const auto& w : browserState().value("windows", json::array())) {
            if (w.value("minimized", false)) continue;
            for (const auto& tab : w.value("tabs", json::array())) {
                if (tab.value("url", "") == "https://docs.example.com/a") return w;
            }
        }
        return json::object();
    }
    // The address of the held window's current tab.
    std::string shownAddress() {
        const json w = heldWindow();
        const auto tabs = w.value("tabs", json::array());
        const int current = w.value("current", 0);
        return current >= 1 && current <= static_cast<int>(tabs.size()) ? tabs[current - 1].value("url", "") : "";
    }
    bool backInScope() {
        const auto shown = shownAddress();
        return shown == "https://docs.example.com/a" || shown == "https://mail.example.com/";
    }
    // Where an element of the browser's accessibility tree lies on the screen.
    std::optional<platform::desktop::Rect> browserElementFrame(const std::string& name) {
        auto frame = desk->automate(json{{"op", "ax"}, {"pid", browser}, {"element", name}, {"get", "AXFrame"}}.dump(), 5);
        if (!frame) return std::nullopt;
        auto value = json::parse(*frame, nullptr, false);
        if (!value.is_object() || !value.contains("value") || !value["value"].is_object()) return std::nullopt;
        return value["value"].get<platform::desktop::Rect>();
    }
    void clickIn(const platform::desktop::Rect& frame) { clickAt({frame.x + frame.width / 2, frame.y + frame.height / 2}); }
    // The person leaves the chosen tabs: a click on the held window's third
    // tab, or where it has none an address typed into its field.
    void wander() {
        const json w = heldWindow();
        ASSERT_FALSE(w.empty()) << "no held window on screen";
        const std::string window = std::to_string(w.value("id", 0));
        if (GetParam().heldInOwnWindow) {
            auto field = browserElementFrame("w:" + window + ":urlbar");
            ASSERT_TRUE(field.has_value()) << "the held window has no address field";
            clickIn(*field);
            type("news.example.com");
            key(platform::desktop::keyCode::returnKey);
            return;
        }
        std::string third;
        for (const auto& tab : w.value("tabs", json::array())) {
            if (tab.value("url", "") == "https://news.example.com/") third = std::to_string(tab.value("id", 0));
        }
        ASSERT_FALSE(third.empty()) << "the held window has no third tab";
        auto tab = browserElementFrame("t:" + window + ":" + third);
        ASSERT_TRUE(tab.has_value()) << "the third tab has no frame";
        clickIn(*tab);
    }
    std::size_t windowCount() { return browserState().value("windows", json::array()).size(); }
    // Every window but the held one is minimized or closed (as a blank new
    // window of Chrome's is).
    bool othersPutAway() {
        const auto windows = browserState().value("windows", json::array());
        const auto held = heldWindow().value("id", 0);
        return std::ranges::all_of(windows, [&](const json& w) {
            return w.value("id", 0) == held || w.value("minimized", false);
        });
    }
    void openStatusItem() {
        const auto item = frameOf("tarnhollow-status-item");
        ASSERT_GT(item.width, 0) << "no menu-bar item";
        clickAt({item.x + item.width / 2, item.y + item.height / 2});
    }
    // The session started from the sheet on the browser window's first two
    // tabs.
    void startOnTwoTabs() {
        launch();
        ASSERT_TRUE(waitForElement("window-close", {}, 60)) << "no main window";
        ASSERT_TRUE(pressUntil("window-close", [&] { return !element("main-window"); }));
        ASSERT_TRUE(waitForElement("tarnhollow-status-item")) << "no menu-bar item";
        ASSERT_TRUE(pressUntil("tarnhollow-status-item", [&] { return element("start-sheet").has_value(); }))
            << "the sheet did not open";
        const std::string row = std::string("target-w:") + GetParam().bundleID + "*";
        ASSERT_TRUE(waitForElement(row, {}, 30)) << "the sheet lists no window of " << GetParam().name;
        // Rows settle once the sheet's own reading of what is open is in.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(pressUntil(row, [&] { return element("tab-panel").has_value(); })) << "the tab panel did not open";
        for (const std::string title : {"Docs", "Mail"}) {
            ASSERT_TRUE(waitForElement("tab-*", title)) << "no row for the tab " << title;
            const std::string id = element("tab-*", title)->node.value("identifier", "");
            ASSERT_TRUE(pressUntil(id, [&] {
                auto now = element(id);
                return now && (now->node.value("selected", false) ||
                               now->node.value("traits", json::array()).dump().find("selected") != std::string::npos);
            })) << title << " was not picked; the panel: "
                << (element("tab-panel") ? element("tab-panel")->node.dump().substr(0, 3000) : std::string("gone"));
        }
        ASSERT_TRUE(pressUntil("tabs-done", [&] { return !element("tab-panel"); })) << "Done left the panel up";
        ASSERT_TRUE(waitUntil([&] {
            auto start = element("start");
            return start && start->enabled();
        })) << "Start is not enabled";
        ASSERT_TRUE(pressUntil("start", [&] { return hidden("com.example.notes"); })) << "no session started";
    }

    // Chrome's run alone checks the desktop's pictures: just after the click
    // was sent back, light, then the same again in the dark appearance.
    void checkPictures(const std::string& name, const std::function<void()>& clickAway) {
        if (std::string(GetParam().bundleID) != "com.google.Chrome") return;
        auto check = [&](const std::string& appearance) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            // The session's item in the menu bar counts the time left down,
            // and the backdrop's glass beside the window wobbles slowly,
            // never in the same phase twice.
            const auto item = frameOf("tarnhollow-status-item");
            std::vector<platform::desktop::Rect> masks{{item.x - 40, item.y, item.width + 40, item.height}};
            const auto display = desk->displays().front().bounds;
            for (const auto& info : desk->windowList({})) {
                if (info.pid != browser || !info.onScreen) continue;
                const double beside = info.bounds.maxX() + 8;
                masks.push_back({beside, 0, display.maxX() - beside, display.height});
            }
            EXPECT_TRUE(matchesCommittedScreen(name + "-" + appearance, masks));
        };
        check("light");
        ctl({"set", "appearance", "dark"});
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        clickAway();
        check("dark");
        ctl({"set", "appearance", "light"});
    }

    pid_t browser = 0;
};

TEST_P(BrowserInputEndToEnd, AClickedAwayTabIsSentBackAndANewWindowMinimized) {
    startOnTwoTabs();
    if (HasFatalFailure()) return;
    // The guard holds the window once its first pass has read it.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    // Away from the chosen tabs, where the browser says its parts lie.
    auto clickAway = [&] {
        wander();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(waitUntil([&] { return backInScope(); }, 20)) << "the tab stayed at " << shownAddress();
    };
    // The pages' own titles, not their hosts, also where Safari loaded them afresh.
    std::vector<std::string> titles;
    for (const auto& tab : heldWindow().value("tabs", json::array())) titles.push_back(tab.value("title", ""));
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles[0], "Docs");
    EXPECT_EQ(titles[1], "Mail");

    clickAway();
    if (HasFatalFailure()) return;
    // The island on the held window says what was sent back.
    EXPECT_TRUE(waitForElement("island-alert-site", "news.example.com is not in this session", 10))
        << "the island said nothing of the page sent back";
    checkPictures("browser-session-sent-back", clickAway);

    // Command-N, to the browser window the click made key.
    const std::size_t before = windowCount();
    key(45, platform::desktop::modifierFlag::command);
    EXPECT_EQ(windowCount(), before + 1) << "Command-N opened no window";
    EXPECT_TRUE(waitUntil([&] { return othersPutAway(); }, 20)) << "the new window stayed open";

    // Ended early: the summary counts the page sent back.
    ASSERT_NO_FATAL_FAILURE(openStatusItem());
    ASSERT_TRUE(waitForElement("menu-end", {}, 15)) << "the session menu did not open";
    ASSERT_TRUE(pressUntil("menu-end", [&] { return element("end-now").has_value(); })) << "no end-now button";
    ASSERT_TRUE(pressUntil("end-now", [&] { return element("summary").has_value(); })) << "no summary";
    ASSERT_TRUE(pressUntil("summary-details", [&] { return element("summary-handled").has_value(); }));
    EXPECT_TRUE(waitForElement("summary-handled", "Brought you back from", 10))
        << "the summary counts no page sent back";
}

INSTANTIATE_TEST_SUITE_P(Families, BrowserInputEndToEnd,
                         ::testing::Values(BrowserInputFamily{"com.google.Chrome", "Google Chrome"},
                                           BrowserInputFamily{"org.mozilla.firefox", "Firefox"},
                                           BrowserInputFamily{"com.apple.Safari", "Safari", true}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace
}  // namespace tarnhollow::ui
