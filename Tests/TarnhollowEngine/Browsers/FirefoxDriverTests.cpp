// The Firefox driver against a simulated Firefox whose clock moves only when
// the driver pauses.

#include <algorithm>
#include <gtest/gtest.h>

#include "SimulatedFirefox.h"
#include "TarnhollowEngine/Browsers/FirefoxDriver.h"

namespace tarnhollow::engine {
namespace {

using nlohmann::json;
using F = FirefoxAction;

// The second tab of the front window is selected and lies outside the a.example scope that the
// tests use. The third window starts minimized, so two windows are on screen.
const json scenarioWindows = json::parse(R"([
    {"tabs": [{"url": "https://a.example/", "title": "A"}, {"url": "https://elsewhere.example/", "title": "E"}], "current": 2},
    {"tabs": [{"url": "https://c.example/"}]},
    {"tabs": [{"url": "https://d.example/"}], "minimized": true, "fullScreen": false}])");

// The driver is held in an optional because it can only be built once start has brought the
// simulated browser up. It shares the registry and access objects with the fixture, so element ids
// from one read remain usable in later calls.
class FirefoxDriverTest : public testing::SimulatedFirefox {
protected:
    void SetUp() override {
        start(scenarioWindows);
        driver.emplace(pid, registry, access);
        first = read();
        ASSERT_EQ(first.windows.size(), 3u);
    }
    // Refers to the snapshot taken in SetUp, so it names the window that was in front at the
    // start, even after others have been raised or it has been closed.
    const FirefoxSnapshot::Window& front() const { return first.windows[0]; }
    // Asks the simulator rather than the driver, so a test sees what the browser really holds.
    // Both positions count from 0 and follow the current window order, which changes when a window
    // is raised.
    std::string url(std::size_t window, std::size_t tab) {
        return state()["windows"][window]["tabs"][tab]["url"].get<std::string>();
    }

    std::optional<FirefoxDriver> driver;
    FirefoxSnapshot first;
};

TEST_F(FirefoxDriverTest, ApplyActsInOrderAndStopsAtTheFirstFailure) {
    // An empty list succeeds and reports no opened tab.
    EXPECT_EQ(driver->apply({}).value(), std::optional<OpenedTab>());
    const auto& back = first.windows[1];
    // The third action names a window that doesn't exist and fails there. The two before it stay
    // done and the fourth never runs, so two windows are minimized afterwards: the scenario's own
    // and the second one.
    auto applied = driver->apply({F::minimize(back.id),
                                  {F::Select{front().id, front().tabs[0].id}},
                                  F::unminimize("ff999"),
                                  F::minimize(front().id)});
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error(), "Firefox element ff999 is gone");
    const auto after = read();
    EXPECT_EQ(after.windows[0].selected, front().tabs[0].id);
    EXPECT_FALSE(after.windows[0].minimized);
    EXPECT_EQ(std::ranges::count_if(after.windows, [](const auto& w) { return w.minimized; }), 2);

    // A full-screen window refuses to be minimized, and the refusal comes back as an error instead
    // of being ignored.
    person({{"do", "fullScreen"}, {"window", state()["windows"][0]["id"]}});
    EXPECT_EQ(driver->apply({F::minimize(front().id)}).error(), "Firefox refused AXMinimized (AXError -25204)");
}

TEST_F(FirefoxDriverTest, SendBackTypesOnlyWhenStillSelectedAndOutside) {
    const std::string w = front().id, locked = front().tabs[0].id, away = front().tabs[1].id;
    struct Case {
        const char* name;
        F::SendBack action;
    };
    // The second tab is selected and shows elsewhere.example in every row. Each row removes one
    // condition for typing: the selection, being outside the prefix, being outside the extra
    // addresses, or the window itself. A missing window is no error here, unlike for minimize and
    // unminimize.
    const Case nothing[] = {
        {"tab no longer selected", {w, locked, "https://a.example/", {}, "https://a.example/"}},
        {"back in scope", {w, away, "https://elsewhere.example/", {}, "https://elsewhere.example/home"}},
        {"in an extra address", {w, away, "https://a.example/", {"https://elsewhere.example/"}, "https://a.example/"}},
        {"window gone", {"ff999", away, "https://a.example/", {}, "https://a.example/"}},
    };
    for (const auto& c : nothing) {
        ASSERT_TRUE(driver->apply({{c.action}}).has_value()) << c.name;
        EXPECT_EQ(driver->sendBacksDone(), 0) << c.name;
        EXPECT_EQ(url(0, 1), "https://elsewhere.example/") << c.name;
    }
    // All conditions hold now: the tab is selected and its address is under neither the prefix nor
    // an extra address. The target ends in /back to tell it apart from the prefix.
    ASSERT_TRUE(
        driver->apply({{F::SendBack{w, away, "https://a.example/", {}, "https://a.example/back"}}}).has_value());
    EXPECT_EQ(driver->sendBacksDone(), 1);
    EXPECT_EQ(url(0, 1), "https://a.example/back");
    EXPECT_EQ(read().windows[0].url, "https://a.example/back");

    // A window behind another one is not typed into without raising it: no
    // keys go astray and nothing fails.
    const auto& behind = first.windows[1];
    person({{"do", "navigate"},
            {"window", state()["windows"][1]["id"]},
            {"tab", state()["windows"][1]["tabs"][0]["id"]},
            {"url", "https://off.example/"}});
    // The tab has strayed and would be sent back if its window were in front. Raising the window
    // would take the screen from the person, so the action succeeds without typing and the count
    // stays at 1.
    ASSERT_TRUE(
        driver->apply({{F::SendBack{behind.id, behind.tabs[0].id, "https://c.example/", {}, "https://c.example/"}}})
            .has_value());
    EXPECT_EQ(driver->sendBacksDone(), 1);
    EXPECT_EQ(url(1, 0), "https://off.example/");
    // Had the keys been sent anyway, they would have landed in the front window, so its address is
    // checked as well.
    EXPECT_EQ(url(0, 1), "https://a.example/back");
}

TEST_F(FirefoxDriverTest, NavigateReachesTheOnlyWindowOrRaisesOne) {
    // The only window on screen gets the keys even when Firefox is not in front.
    person({{"do", "minimize"}, {"window", state()["windows"][1]["id"]}});
    // Puts the test process in front in place of Firefox.
    sim->activate(::getpid());
    // The last argument says whether the window may be raised. The result tells whether the
    // address was typed, and false is not an error.
    auto typed = driver->navigate(front().id, "https://only.example/", false);
    ASSERT_TRUE(typed.has_value()) << typed.error().description;
    EXPECT_TRUE(*typed);
    EXPECT_EQ(url(0, 1), "https://only.example/");

    const auto& minimized = first.windows[2];
    // A minimized window can't take keys, and raising is not allowed here, so the answer is false.
    EXPECT_EQ(driver->navigate(minimized.id, "https://x.example/", false).value(), false);
    person({{"do", "minimize"}, {"window", state()["windows"][2]["id"]}, {"restore", true}});
    auto raised = driver->navigate(first.windows[1].id, "https://raised.example/", true);
    ASSERT_TRUE(raised.has_value()) << raised.error().description;
    EXPECT_TRUE(*raised);
    // Raising has moved the window to the first position, which is why its address is looked up
    // there.
    EXPECT_EQ(state()["windows"][0]["tabs"][0]["url"], "https://raised.example/");
}

TEST_F(FirefoxDriverTest, ReturnIsNotPressedWhenTheFieldLosesTheFocus) {
    // The page grabs the focus while the address is being entered. Return would then go to the
    // page and might submit a form, so the driver has to check the focus before pressing it;
    // pageReturns stays at 0.
    knobs({{"pageTakesFocus", true}});
    auto typed = driver->navigate(front().id, "https://form.example/", false);
    ASSERT_FALSE(typed.has_value());
    EXPECT_EQ(typed.error().description, "Firefox's address field lost the focus, so nothing was sent");
    EXPECT_EQ(state()["windows"][0]["pageReturns"], 0);
    EXPECT_EQ(url(0, 1), "https://elsewhere.example/");
    // The same failure stops apply, which hands on the description alone, and the send-back isn't
    // counted.
    EXPECT_EQ(
        driver->apply({{F::SendBack{front().id, front().tabs[1].id, "https://a.example/", {}, "https://a.example/"}}})
            .error(),
        "Firefox's address field lost the focus, so nothing was sent");
    EXPECT_EQ(driver->sendBacksDone(), 0);
}

TEST_F(FirefoxDriverTest, OpenTabAndOpenWindow) {
    auto tab = driver->openTab(front().id, "https://new-tab.example/");
    // The result is a pair whose second part is the id of the new tab, which has become the
    // selected one.
    ASSERT_TRUE(tab.has_value()) << tab.error().description;
    auto snapshot = read();
    EXPECT_EQ(snapshot.windows[0].tabs.back().id, tab->second);
    EXPECT_EQ(snapshot.windows[0].selected, tab->second);
    EXPECT_EQ(snapshot.windows[0].url, "https://new-tab.example/");

    // The new-window keys; the window comes a little later.
    knobs({{"newWindowDelay", 0.25}});
    // Drops the pauses recorded up to here, since the exact list is compared below.
    pauses.clear();
    auto applied = driver->apply({{F::OpenWindow{"https://new-window.example/"}}});
    ASSERT_TRUE(applied.has_value()) << applied.error();
    ASSERT_TRUE(applied->has_value());
    snapshot = read();
    ASSERT_EQ(snapshot.windows.size(), 4u);
    EXPECT_EQ(snapshot.windows[0].id, (*applied)->window);
    EXPECT_EQ(snapshot.windows[0].selected, (*applied)->tab);
    EXPECT_EQ(snapshot.windows[0].url, "https://new-window.example/");
    // Time passes only through these pauses. After 0.1 and 0.2 seconds the window, due at 0.25,
    // isn't there yet; the third pause brings the clock to 0.3. One longer pause follows.
    EXPECT_EQ(pauses, (std::vector<double>{0.1, 0.1, 0.1, 0.2}));
}

TEST_F(FirefoxDriverTest, OpenWindowFailuresCleanUpOnlyWhatItOpened) {
    // Two windows for one request: both are blank and go again.
    knobs({{"twoNewWindows", true}});
    // With two new windows the driver can't tell which one answers its request, as when Firefox is
    // restoring a session. It gives up and closes only those that are new and still blank.
    auto two = driver->openWindow("https://x.example/");
    ASSERT_FALSE(two.has_value());
    EXPECT_EQ(two.error().description, "Firefox opened more than one new window (still restoring yours?)");
    EXPECT_EQ(read().windows.size(), 3u);

    // Nothing comes: nothing to close.
    knobs({{"newWindowDelay", 60}});
    pauses.clear();
    EXPECT_EQ(driver->openWindow("https://x.example/").error().description, "Firefox didn't open it");
    // The wait is bounded: after 30 pauses the driver stops looking.
    EXPECT_EQ(pauses.size(), 30u);
    knobs({{"newWindowDelay", 0}});
    // Moving the clock by hand lets the overdue window appear after the request has ended. It
    // stays open, which makes four windows, and the next check counts from there.
    now += 60;
    EXPECT_EQ(read().windows.size(), 4u);

    // Typing fails: the window it was typing into goes.
    knobs({{"pageTakesFocus", true}});
    EXPECT_EQ(driver->openWindow("https://x.example/").error().description,
              "Firefox's address field lost the focus, so nothing was sent");
    // Still four: the window opened for this request is gone again, while the late one from before
    // was not touched.
    EXPECT_EQ(read().windows.size(), 4u);
}

TEST_F(FirefoxDriverTest, NewWindowRules) {
    using W = FirefoxSnapshot::Window;
    // With selected set to false the window has tabs but no selected one, as when it is still
    // being built up.
    auto window = [](std::string id, std::vector<std::string> tabs, std::string url, bool selected = true) {
        W w{.id = std::move(id), .url = std::move(url)};
        for (auto& t : tabs) w.tabs.push_back({std::move(t), ""});
        if (selected && !w.tabs.empty()) w.selected = w.tabs[0].id;
        return w;
    };
    const std::set<std::string> before{"old"};
    const FirefoxSnapshot restoring{{window("old", {"t"}, "https://o/"), window("n1", {"a"}, "about:newtab"),
                                     window("n2", {"b"}, ""), window("n3", {"c"}, "https://kept.example/"),
                                     window("n4", {"d", "e"}, "about:blank"), window("n5", {"f"}, "ABOUT:Home")}};
    // Unused means not in the earlier set, exactly one tab, and a blank or start page, in any
    // letter case. "n3" has a real address and "n4" has two tabs, so both are kept, because they
    // may hold the person's restored pages.
    EXPECT_EQ(FirefoxDriver::unusedNewWindows(restoring, before), (std::vector<std::string>{"n1", "n2", "n5"}));
    // Several new windows are an error, and so is a single one with several tabs, since neither
    // looks like the answer to one request.
    EXPECT_FALSE(FirefoxDriver::newWindow(restoring, before).has_value());
    EXPECT_FALSE(FirefoxDriver::newWindow({{window("n4", {"d", "e"}, "")}}, before).has_value());
    // No new window yet is not an error but an empty result, which tells the caller to keep
    // waiting. The same goes for a new window without a selected tab.
    EXPECT_EQ(FirefoxDriver::newWindow({{window("old", {"t"}, "")}}, before).value(), std::optional<W>());
    EXPECT_EQ(FirefoxDriver::newWindow({{window("n1", {"a"}, "", false)}}, before).value(), std::optional<W>());
    EXPECT_EQ(FirefoxDriver::newWindow({{window("n1", {"a"}, "")}}, before)->value().id, "n1");
}

TEST_F(FirefoxDriverTest, CloseClosesTheOtherTabsThenTheWindow) {
    // Firefox asks before it closes a window of several tabs.
    knobs({{"confirmClose", true}});
    // Three more tabs make five in the front window. Closing it in one go would bring up Firefox's
    // question, so the tabs are closed down to the last before the window goes.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(driver->openTab(front().id, "https://more.example/").has_value());
    ASSERT_EQ(read().windows[0].tabs.size(), 5u);
    ASSERT_TRUE(driver->close(front().id).has_value());
    EXPECT_EQ(read().windows.size(), 2u);
    // Closing the same window again is an error, because its id no longer leads anywhere.
    EXPECT_EQ(driver->close(front().id).error().description, "Firefox element " + front().id + " is gone");

    // The last window: done as soon as Firefox has none.
    ASSERT_TRUE(driver->close(first.windows[1].id).has_value());
    ASSERT_TRUE(driver->close(first.windows[2].id).has_value());
    EXPECT_TRUE(read().windows.empty());
}

TEST_F(FirefoxDriverTest, AddressesOfTabsAndTheStartingTabAgain) {
    const std::string w = front().id, a = front().tabs[0].id, e = front().tabs[1].id;
    // The selected tab is read without pressing anything.
    pauses.clear();
    EXPECT_EQ(driver->shownAddress(e, w).value(), "https://elsewhere.example/");
    // No pause recorded means the driver had nothing to wait for: the address was read straight
    // from the window.
    EXPECT_TRUE(pauses.empty());

    // A window shows only the address of its selected tab, so the other tab has to be selected for
    // a moment. Afterwards the starting tab is selected again, and the person finds the window as
    // it was.
    auto both = firefox_tabs::addresses(pid, w, {e, a}, registry, access);
    ASSERT_TRUE(both.has_value()) << both.error().description;
    EXPECT_EQ(*both,
              (std::map<std::string, std::string>{{a, "https://a.example/"}, {e, "https://elsewhere.example/"}}));
    EXPECT_EQ(read().windows[0].selected, e);

    auto failed = firefox_tabs::addresses(pid, w, {a, "ff999"}, registry, access);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().description, "Firefox element ff999 is gone");
    // The starting tab comes back even when the reading fails partway, after "a" had already been
    // visited.
    EXPECT_EQ(read().windows[0].selected, e);
    EXPECT_EQ(firefox_tabs::addresses(pid, w, {}, registry, access)->size(), 0u);
}

}  // namespace
}  // namespace tarnhollow::engine
