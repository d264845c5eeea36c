// The Chrome driver against a simulated Chrome in an in-process desktop.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/InProcessDesktop.h"
#include "TarnhollowEngine/Browsers/ChromeDriver.h"

namespace tarnhollow::engine {
namespace {

using nlohmann::json;
using A = ChromeAction;
using ChromeErrorKind = ChromeDriverError::Kind;

// The driver lists these in another order than written: the two-tab window is windows[0], the
// full-screen one windows[1], and the private minimized one windows[2]. "current" counts tabs from
// 1, so 2 means tab B.
const char* const chromeDriverScenario = R"({
  "installed": [{"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"}],
  "running": [{"bundleID": "com.google.Chrome", "browser": {"windows": [
      {"tabs": [{"url": "https://a.example/", "title": "A"}, {"url": "https://b.example/", "title": "B"}], "current": 2},
      {"tabs": [{"url": "https://c.example/"}], "private": true, "minimized": true},
      {"tabs": [{"url": "https://d.example/"}], "fullScreen": true}]}}]
})";

class ChromeDriverTest : public ::testing::Test {
protected:
    // Each test gets its own desktop, so changes never leak between tests. The desktop hands out
    // the process id, which is why it is looked up by bundle ID before the driver is made. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        sim = desktopsim::makeInProcessDesktop();
        auto parsed = desktopsim::parseScenario(chromeDriverScenario);
        ASSERT_TRUE(parsed.has_value());
        ASSERT_TRUE(sim->load(*parsed).has_value());
        for (const auto& app : sim->runningApps()) {
            if (app.bundleID == "com.google.Chrome") pid = app.pid;
        }
        driver = ChromeDriver::make(pid, 2, sim);
        ASSERT_NE(driver, nullptr);
    }

    // Talks to the simulated browser directly, past the driver, to play the person or to set up
    // trouble. ASSERT macros only work in functions returning void, so a missing answer is
    // recorded with EXPECT and null JSON is returned.
    json browser(json request) {
        request["op"] = "browser";
        request["pid"] = pid;
        auto answer = sim->automate(request.dump(), 5);
        EXPECT_TRUE(answer.has_value());
        return answer ? json::parse(*answer) : json();
    }

    // Full read: tabs of all windows, with titles. On failure the test is marked failed and
    // continues with an empty snapshot, so callers that index windows should expect the scenario
    // to have loaded.
    ChromeSnapshot read() {
        auto snapshot = driver->snapshot([](const std::string&) { return true; }, true);
        // The streamed text is evaluated only when the check fails, so error() isn't called on a
        // snapshot that holds a value.
        EXPECT_TRUE(snapshot.has_value()) << snapshot.error().description;
        return snapshot.value_or(ChromeSnapshot{});
    }

    std::shared_ptr<desktopsim::InProcessDesktop> sim;
    Pid pid = 0;
    std::unique_ptr<ChromeDriver> driver;
};

TEST_F(ChromeDriverTest, SnapshotReadsWindowsTabsAndTitles) {
    const auto snapshot = read();
    ASSERT_EQ(snapshot.windows.size(), 3u);
    const auto& front = snapshot.windows[0];
    ASSERT_EQ(front.tabs.size(), 2u);
    EXPECT_EQ(front.tabs[0].url, "https://a.example/");
    EXPECT_EQ(front.tabs[1].title, "B");
    EXPECT_EQ(front.activeTabIndex, 2);
    EXPECT_FALSE(front.incognito);
    EXPECT_TRUE(front.bounds.has_value());
    // The minimized window is listed last.
    EXPECT_TRUE(snapshot.windows[2].incognito);
    EXPECT_TRUE(snapshot.windows[2].minimized);
    EXPECT_FALSE(snapshot.windows[1].incognito);

    // Tabs only of the windows asked for; titles only when asked.
    const std::string skipped = snapshot.windows[0].id;
    // The callback chooses by window id whose tabs are read, and the second argument asks for
    // titles. A window that is turned down still appears in the list with its active tab index,
    // only without tabs.
    auto partial = driver->snapshot([&](const std::string& id) { return id != skipped; }, false);
    ASSERT_TRUE(partial.has_value());
    EXPECT_TRUE(partial->windows[0].tabs.empty());
    EXPECT_EQ(partial->windows[0].activeTabIndex, 2);
    EXPECT_EQ(partial->windows[1].tabs.at(0).title, "");
}

TEST_F(ChromeDriverTest, ValueConversions) {
    using platform::scripting::SBValue;
    auto value = [](const json& j) { return SBValue::fromJSON(j, nullptr); };
    EXPECT_EQ(chromeText(value(42)), "42");
    EXPECT_EQ(chromeText(SBValue::none()), "");
    EXPECT_EQ(chromeText(value("w-1")), "w-1");
    struct Case {
        json raw;
        std::optional<Rect> bounds;
    };
    // An object gives position and size, while an array gives left, top, right and bottom: 10, 20,
    // 110, 70 becomes width 110 - 10 = 100 and height 70 - 20 = 50. Both forms are rejected when a
    // side comes out as zero, and an array also when it is too short or holds a non-number.
    const Case cases[] = {
        {{{"x", 1}, {"y", 2}, {"width", 30}, {"height", 40}}, Rect{1, 2, 30, 40}},
        {{{"x", 1}, {"y", 2}, {"width", 0}, {"height", 40}}, std::nullopt},
        {json::array({10, 20, 110, 70}), Rect{10, 20, 100, 50}},
        {json::array({10, 20, 10, 70}), std::nullopt},
        {json::array({10, 20, 110}), std::nullopt},
        {json::array({10, "20", 110, 70}), std::nullopt},
        {"0, 0, 10, 10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(chromeBounds(value(c.raw)), c.bounds) << c.raw.dump();
}

TEST_F(ChromeDriverTest, ChangesBetweenTwoReadsAreRaces) {
    // The person opens a tab between the two reads of the front window's tabs.
    browser({{"do", "hook"}, {"after", 7}, {"action", {{"do", "open"}, {"url", "https://e.example/"}}}});
    auto tabs = driver->snapshot([](const std::string&) { return true; }, true);
    ASSERT_FALSE(tabs.has_value());
    EXPECT_EQ(tabs.error(), (ChromeDriverError{ChromeErrorKind::race, "tabs changed while reading them"}));

    browser({{"do", "hook"},
             {"after", 1},
             {"action", {{"do", "open"}, {"url", "https://e.example/"}, {"newWindow", true}}}});
    // No tabs are asked for this time, so the only thing that can differ between the reads is the
    // list of windows.
    auto windows = driver->snapshot([](const std::string&) { return false; }, false);
    ASSERT_FALSE(windows.has_value());
    EXPECT_EQ(windows.error(),
              (ChromeDriverError{ChromeErrorKind::race, "Chrome's windows changed while reading them"}));
    // Three windows from the scenario plus the one the second hook opened; the first hook only
    // added a tab. A fresh read succeeds, so a race is a passing state that a retry clears.
    EXPECT_EQ(read().windows.size(), 4u);
}

TEST_F(ChromeDriverTest, DelegateErrorOutranksTheBodysOwnResult) {
    sim->automate(json{{"op", "browserPermissions"}, {"permissions", {{"automation", {{"default", "denied"}}}}}}.dump(),
                  5);
    // The body alone would report that no windows came back.
    auto captured = driver->capture();
    // The refusal must surface as a failure carrying its number, so that a denied permission isn't
    // mistaken for a browser without windows.
    ASSERT_FALSE(captured.has_value());
    EXPECT_EQ(captured.error().kind, ChromeErrorKind::failure);
    EXPECT_NE(captured.error().description.find("-1743"), std::string::npos) << captured.error().description;
}

TEST_F(ChromeDriverTest, ApplyActsInOrderAndStopsAtTheFirstFailure) {
    const auto before = read();
    const auto& w0 = before.windows[0];
    // The browser stops answering while the first action is being carried out.
    browser({{"do", "hook"}, {"after", 4}, {"action", {{"do", "knobs"}, {"knobs", {{"hung", true}}}}}});
    // The inner braces turn one action struct into a ChromeAction. The first address does arrive
    // although its action reports a failure, so after an error the browser has to be read again
    // rather than assumed unchanged. The second address is never sent.
    auto applied = driver->apply({{A::SetURL{w0.id, w0.tabs[0].id, "https://x.example/"}},
                                  {A::SetURL{w0.id, w0.tabs[1].id, "https://y.example/"}}});
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().kind, ChromeErrorKind::failure);
    EXPECT_NE(applied.error().description.find("-1712"), std::string::npos) << applied.error().description;
    // The browser has to answer again before read() can work.
    browser({{"do", "knobs"}, {"knobs", {{"hung", false}}}});
    const auto after = read();
    EXPECT_EQ(after.windows[0].tabs[0].url, "https://x.example/");
    EXPECT_EQ(after.windows[0].tabs[1].url, "https://b.example/");

    // Actions on windows and tabs that are gone do nothing.
    EXPECT_TRUE(driver->apply({A::minimize("no-such"), {A::CloseTab{w0.id, "no-such"}}}).has_value());
}

TEST_F(ChromeDriverTest, ResetsRecheckTheTabWhenTheyAct) {
    const auto before = read();
    const auto& w0 = before.windows[0];
    const std::string tab = w0.tabs[0].id;
    // Planned while the tab was away; it is back on its site by now.
    auto inside = driver->apply({{A::ResetIfOutside{w0.id, tab, "https://a.example/", {}, "https://a.example/home"}}});
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(driver->resetsDone(), 0);
    EXPECT_EQ(read().windows[0].tabs[0].url, "https://a.example/");

    // Now the prefix is another site, so the same tab counts as outside and is sent there. The
    // second action proves that the list goes on after a reset: the active tab moves from 2 to 1.
    auto outside = driver->apply({{A::ResetIfOutside{w0.id, tab, "https://z.example/", {}, "https://z.example/"}},
                                  {A::ActivateTab{w0.id, tab}}});
    ASSERT_TRUE(outside.has_value());
    EXPECT_EQ(driver->resetsDone(), 1);
    const auto after = read();
    EXPECT_EQ(after.windows[0].tabs[0].url, "https://z.example/");
    EXPECT_EQ(after.windows[0].activeTabIndex, 1);
}

TEST_F(ChromeDriverTest, ApplyOpensWindowsAndReportsTheLast) {
    auto applied = driver->apply({{A::OpenWindow{"https://one.example/"}}, {A::OpenWindow{"https://two.example/"}}});
    ASSERT_TRUE(applied.has_value());
    // The outer value says that nothing failed, the inner one that a window was opened at all.
    ASSERT_TRUE(applied->has_value());
    const auto snapshot = read();
    ASSERT_EQ(snapshot.windows.size(), 5u);
    // A new window comes to the front, so the last one opened is windows[0]: two.example, not
    // one.example.
    EXPECT_EQ(snapshot.windows[0].id, (*applied)->window);
    EXPECT_EQ(snapshot.windows[0].tabs.at(0).id, (*applied)->tab);
    EXPECT_EQ(snapshot.windows[0].tabs.at(0).url, "https://two.example/");
}

TEST_F(ChromeDriverTest, AFailedOpenWindowClosesItsWindow) {
    const auto before = read();
    // The window appears, then writing its address fails; closing still works.
    browser({{"do", "knobs"}, {"knobs", {{"refuseAddresses", true}}}});
    auto opened = driver->openWindow("https://new.example/");
    ASSERT_FALSE(opened.has_value());
    EXPECT_NE(opened.error().description.find("-10000"), std::string::npos) << opened.error().description;
    // Whole snapshots are compared, so the cleanup must also leave the other windows, their order
    // and their tabs as they were.
    EXPECT_EQ(read(), before);

    // Through apply the half-made window stays, as the pass decides what to do with it.
    ASSERT_FALSE(driver->apply({{A::OpenWindow{"https://new.example/"}}}).has_value());
    EXPECT_EQ(read().windows.size(), before.windows.size() + 1);
}

TEST_F(ChromeDriverTest, SingleOperations) {
    const auto made = driver->addWindow(true);
    ASSERT_TRUE(made.has_value());
    ASSERT_TRUE(driver->addTab(*made, "https://more.example/").has_value());
    auto snapshot = read();
    EXPECT_TRUE(snapshot.windows[0].incognito);
    EXPECT_EQ(snapshot.windows[0].tabs.back().url, "https://more.example/");

    // The tab just added has become the active one of the front window, so capture reports its
    // address.
    const auto front = driver->capture();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->window, *made);
    EXPECT_EQ(front->url, "https://more.example/");

    // A reference into snapshot, used until the end of the test, so snapshot must not be assigned
    // again below.
    const auto& minimized = snapshot.windows.back();
    ASSERT_TRUE(minimized.minimized);
    // Selecting a tab in a minimized window also restores that window and brings it to the front.
    ASSERT_TRUE(driver->select(minimized.id, minimized.tabs[0].id).has_value());
    EXPECT_EQ(read().windows[0].id, minimized.id);
    EXPECT_FALSE(read().windows[0].minimized);

    ASSERT_TRUE(driver->closeWindow(*made).has_value());
    // Single operations report a missing window or tab as an error, whereas apply passes over
    // actions whose target is gone.
    EXPECT_EQ(driver->closeWindow(*made).error().description, "can't find window " + *made);
    EXPECT_EQ(driver->navigate(minimized.id, "nope", "https://x/").error().description, "can't find tab nope");
    EXPECT_EQ(driver->addTab("nope", "https://x/").error().description, "can't add a tab");
}

TEST_F(ChromeDriverTest, IncognitoPolicyIsOnlyTheValueOne) {
    // Only the number 1 disables incognito. The number 2 and the text "1" don't, so neither a
    // truth test nor a loose conversion from text would do.
    for (const auto& [value, disabled] :
         std::vector<std::pair<json, bool>>{{1, true}, {2, false}, {0, false}, {"1", false}}) {
        sim->automate(json{{"op", "browserPermissions"},
                           {"permissions",
                            {{"managedPreferences", {{"com.google.Chrome", {{"IncognitoModeAvailability", value}}}}}}}}
                          .dump(),
                      5);
        EXPECT_EQ(chromeIncognitoDisabled(sim, "com.google.Chrome"), disabled) << value.dump();
    }
    // The setting belongs to one bundle ID. An app with no managed preferences of its own counts
    // as not disabled.
    EXPECT_FALSE(chromeIncognitoDisabled(sim, "com.google.Chrome.beta"));
}

}  // namespace
}  // namespace tarnhollow::engine
