// The start sheet's listing of a browser's windows and tabs, per family, and
// the automation permission's answers.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/InProcessDesktop.h"
#include "TarnhollowEngine/Browsers/BrowserCatalog.h"
#include "TarnhollowEngine/Browsers/ChromeDriver.h"
#include "TarnhollowEngine/Fakes/FakeBrowserDrivers.h"

namespace tarnhollow::engine {
namespace {

const BrowserApp chrome{"com.google.Chrome", "Google Chrome", "Google Chrome", BrowserFamily::chromium};
const BrowserApp safari{"com.apple.Safari", "Safari", "Safari", BrowserFamily::safari};
const BrowserApp firefox{"org.mozilla.firefox", "Firefox", "Firefox", BrowserFamily::firefox};

TEST(BrowserCatalogTest, ChromeWindowsWithoutTabsLeaveGapsInTheNumbering) {
    ChromeSnapshot snapshot;
    snapshot.windows = {{"10", false, 2, false, {{"1", "https://a.com/", "A"}, {"2", "https://b.com/", "B"}}, {}},
                        {"11", false, 1, false, {}, {}},
                        {"12", true, 1, true, {{"3", "https://c.com/", "C"}}, {}}};
    EXPECT_EQ(BrowserCatalog::chromeWindows(snapshot),
              (std::vector<BrowserWindowInfo>{
                  {"10",
                   1,
                   false,
                   false,
                   2,
                   {{"1", 1, "A", "https://a.com/", false}, {"2", 2, "B", "https://b.com/", false}}},
                  {"12", 3, true, true, 1, {{"3", 1, "C", "https://c.com/", false}}}}));
}

TEST(BrowserCatalogTest, FirefoxShowsOnlyTheSelectedTabsAddress) {
    FirefoxSnapshot snapshot;
    snapshot.windows = {
        {.id = "ff1", .tabs = {}, .url = "about:blank"},
        {.id = "ff2",
         .isPrivate = true,
         .tabs = {{"ff3", "A"}, {"ff4", "B"}, {"ff5", "C"}},
         .selected = "ff4",
         .url = "https://b.com/"},
        {.id = "ff6", .minimized = true, .tabs = {{"ff7", "D"}}, .selected = "ff99", .url = "https://d.com/"}};
    EXPECT_EQ(BrowserCatalog::firefoxWindows(snapshot),
              (std::vector<BrowserWindowInfo>{
                  {"ff2",
                   1,
                   false,
                   true,
                   2,
                   {{"ff3", 1, "A", "", true}, {"ff4", 2, "B", "https://b.com/", false}, {"ff5", 3, "C", "", true}}},
                  {"ff6", 2, true, false, 1, {{"ff7", 1, "D", "", true}}}}));
}

TEST(BrowserCatalogTest, SafariRepliesAreParsedOrDescribedBySize) {
    const auto listed = BrowserCatalog::parseSafariList(
        R"([{"id": "5", "minimized": false, "current": 2, "tabs": [{"title": "A", "url": "https://a.com/"}, {"title": "", "url": ""}]},
            {"id": "9", "minimized": true, "current": 1, "tabs": [{"title": "C", "url": "https://c.com/"}]}])");
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, (std::vector<BrowserWindowInfo>{
                           {"5", 1, false, false, 2, {{"1", 1, "A", "https://a.com/", false}, {"2", 2, "", "", false}}},
                           {"9", 2, true, false, 1, {{"1", 1, "C", "https://c.com/", false}}}}));
    EXPECT_EQ(BrowserCatalog::parseSafariList("[]"), std::vector<BrowserWindowInfo>{});

    for (const std::string& reply :
         std::vector<std::string>{"not json at", R"([{"id": "5", "minimized": false, "tabs": []}])", R"({"id": "5"})",
                                  // Nested deeper than any reply of ours, under a key nobody reads.
                                  R"([{"id": "5", "minimized": false, "current": 1, "tabs": [], "extra": )" +
                                      std::string(100'000, '[') + std::string(100'000, ']') + "}]"}) {
        EXPECT_EQ(BrowserCatalog::parseSafariList(reply).error(),
                  (BrowserCatalogError{"unexpected answer from Safari (" + std::to_string(reply.size()) +
                                           " bytes; not logged: it holds your tab titles)",
                                       false}))
            << reply.substr(0, 60);
    }
}

TEST(BrowserCatalogTest, ActiveTabFallsBackToTheFirst) {
    BrowserWindowInfo window{"1", 1, false, false, 7, {{"a", 1, "", "", false}, {"b", 2, "", "", false}}};
    EXPECT_EQ(window.activeTab()->id, "a");
    window.activeTabIndex = 2;
    EXPECT_EQ(window.activeTab()->id, "b");
    window.tabs.clear();
    EXPECT_EQ(window.activeTab(), std::nullopt);
}

TEST(BrowserCatalogTest, FailuresSayWhetherPermissionIsMissing) {
    testing::BrowserDriversScope drivers{
        BrowserDrivers{.readFirefox = [](Pid) -> std::expected<FirefoxSnapshot, FirefoxReadError> {
            return std::unexpected(FirefoxReadError{FirefoxReadError::Kind::notAllowed, "Accessibility isn't allowed"});
        }}};
    const auto answering = [](ScriptResult result) {
        return [result](const std::string&, const std::vector<std::string>&, double) { return result; };
    };
    struct Case {
        BrowserApp browser;
        BrowserCatalog::ScriptRunner run;
        BrowserCatalogError error;
    };
    const Case cases[] = {
        {chrome, {}, {"can't address Google Chrome pid 42", false}},
        {safari,
         answering({false, "", "Error: Not authorized to send Apple events to Safari. (-1743)"}),
         {"Error: Not authorized to send Apple events to Safari. (-1743)", true}},
        {safari, answering({false, "", "timed out after 3.0 s"}), {"timed out after 3.0 s", false}},
        {safari,
         answering({true, "garbage", ""}),
         {"unexpected answer from Safari (7 bytes; not logged: it holds your tab titles)", false}},
        {firefox, {}, {"Accessibility isn't allowed", true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserCatalog::windows(c.browser, 42, 3.0, c.run).error(), c.error) << c.error.description;
    }
    double limit = 0;
    const auto listed = BrowserCatalog::windows(
        safari, 42, 3.0, [&](const std::string&, const std::vector<std::string>& args, double timeout) {
            limit = timeout;
            EXPECT_EQ(args, std::vector<std::string>{"42"});
            return ScriptResult{true, "[]", ""};
        });
    EXPECT_TRUE(listed.has_value());
    EXPECT_EQ(limit, 3.0);
}

TEST(BrowserCatalogTest, ChromeIsListedWithTitlesThroughItsDriver) {
    auto sim = desktopsim::makeInProcessDesktop();
    auto scenario = desktopsim::parseScenario(R"({
      "installed": [{"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"}],
      "running": [{"bundleID": "com.google.Chrome", "browser": {"windows": [
          {"tabs": [{"url": "https://docs.example.com/a", "title": "Docs"}, {"url": "https://news.example.org/", "title": "News"}], "current": 2}]}}]})");
    ASSERT_TRUE(scenario.has_value());
    ASSERT_TRUE(sim->load(*scenario).has_value());
    Pid pid = 0;
    for (const auto& app : sim->runningApps()) pid = app.bundleID == chrome.bundleID ? app.pid : pid;
    testing::BrowserDriversScope drivers{
        BrowserDrivers{.chrome = [sim](Pid p, double timeout) -> std::unique_ptr<ChromeDriving> {
            return ChromeDriver::make(p, timeout, sim);
        }}};
    const auto listed = BrowserCatalog::windows(chrome, pid, 3.0);
    ASSERT_TRUE(listed.has_value()) << listed.error().description;
    ASSERT_EQ(listed->size(), 1U);
    EXPECT_EQ((*listed)[0].activeTab(),
              (BrowserTabInfo{(*listed)[0].tabs[1].id, 2, "News", "https://news.example.org/", false}));
    EXPECT_EQ((*listed)[0].tabs[0].title, "Docs");
}

TEST(AutomationAccessTest, StatusCodesMap) {
    using Kind = AutomationAccess::Kind;
    const std::pair<std::int32_t, Kind> cases[] = {{0, Kind::granted},
                                                   {-1743, Kind::denied},
                                                   {-1744, Kind::notDetermined},
                                                   {-600, Kind::notRunning},
                                                   {-50, Kind::unknown}};
    for (const auto& [status, kind] : cases) {
        EXPECT_EQ(AutomationAccess::fromStatus(status), (AutomationAccess{kind, status})) << status;
    }
}

}  // namespace
}  // namespace tarnhollow::engine
