// The simulated browsers on the desktop model, with real placeholder
// processes and a clock the tests move by hand: windows in the window list,
// tabs and their closing, timed behaviours, hooks, refusals and managed
// preferences.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "DesktopSim/BrowserPicture.h"
#include "DesktopSim/Compositor.h"
#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/Scenario.h"

namespace tarnhollow::desktopsim {
namespace {

using desktop::Pid;
using nlohmann::json;
using ::testing::ElementsAre;

// The tests address windows and tabs by their place in this text. Chrome's window 0 has two tabs
// with the second current, window 1 has no tabs and window 2 is full screen; Firefox has a normal
// window, a dialog and a popup. Reordering or adding windows here shifts the indexes and counts
// expected below.
const char* const scenarioText = R"({
  "installed": [{"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"},
                {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"},
                {"bundleID": "org.mozilla.firefox", "name": "Firefox", "bundlePath": "/Applications/Firefox.app"}],
  "running": [{"bundleID": "com.apple.Safari", "browser": {"windows": [{"tabs": [{"url": "https://s.example/"}]}]}},
              {"bundleID": "org.mozilla.firefox", "browser": {"windows": [{"tabs": [{"url": "https://f.example/"}]},
                                                                            {"dialog": true}, {"popup": true}]}},
              {"bundleID": "com.google.Chrome", "browser": {"windows": [
                  {"tabs": [{"url": "https://a.example/"}, {"url": "https://b.example/"}], "current": 2},
                  {"noTabs": true},
                  {"tabs": [{"url": "https://c.example/"}], "fullScreen": true}]}}],
  "permissions": {"managedPreferences": {"com.google.Chrome": {"IncognitoModeAvailability": 1}}}
})";

// Each test gets a fresh fixture, so knobs, hooks and closed windows never carry over from one
// test to the next. Tests act as the user through person() or as another program through script(),
// then read the outcome back with state().
class BrowserModelTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends the set-up and keeps the test body from running. The pids belong
    // to placeholder processes and can't be written down in advance, so they are looked up by
    // bundle ID once the scenario has been applied.
    void SetUp() override {
        auto scenario = parseScenario(scenarioText);
        ASSERT_TRUE(scenario.has_value()) << scenario.error().message;
        auto applied = applyScenario(model, *scenario);
        ASSERT_TRUE(applied.has_value()) << applied.error().message;
        for (const auto& app : model.runningApps()) {
            if (app.bundleID == "com.google.Chrome") chrome = app.pid;
            if (app.bundleID == "com.apple.Safari") safari = app.pid;
            if (app.bundleID == "org.mozilla.firefox") firefox = app.pid;
        }
    }

    BrowserModel& browsers() { return model.browsers(); }
    // A failed lookup becomes a null json, so the failure shows up in the expectation that reads
    // it.
    json state(Pid pid) { return browsers().state(pid).value_or(json()); }
    // A user's action that is expected to succeed: a refusal fails the test with its message, but
    // the test goes on. Tests that expect a refusal call browsers().person() themselves and put
    // the pid in the request.
    json person(json request, Pid pid = 0) {
        // Pid 0 stands for Chrome. The request is taken by value, so adding the pid leaves the
        // caller's json as it was and a request can be sent again.
        request["pid"] = pid ? pid : chrome;
        auto done = browsers().person(request);
        EXPECT_TRUE(done.has_value()) << (done ? "" : done.error());
        return done.value_or(json());
    }
    // An Apple event from this process.
    AutomationAnswer script(json request, Pid pid = 0) {
        request["pid"] = pid ? pid : chrome;
        // Errors are not checked here, unlike in person(): the answer carries the error number,
        // and many tests expect one other than 0.
        return browsers().script(::getpid(), request);
    }
    std::vector<json> windowIDs() {
        std::vector<json> ids;
        // The named copy keeps the array alive during the loop; looping straight over
        // state(chrome)["windows"] would refer into a temporary that is already gone. It also
        // hides the clock field of the same name.
        const json now = state(chrome);
        for (const auto& window : now["windows"]) ids.push_back(window["id"]);
        return ids;
    }
    // Moving the clock alone sets nothing off. The time has to be changed first, because
    // runTimers() judges what is due by the clock it reads through the model's callback.
    void advance(double seconds) {
        now += seconds;
        model.runTimers();
    }

    // The clock, in seconds. It and the host are declared before the model, which uses both, so
    // they are built before it and destroyed after it.
    double now = 500.0;
    PlaceholderHost host;
    // The callback captures the fixture and not a copy of the time, so each change to the field is
    // seen at the model's next reading.
    DesktopModel model{host, [this] { return now; }, ModelSink{}};
    Pid chrome = 0;
    Pid safari = 0;
    Pid firefox = 0;
};

TEST_F(BrowserModelTest, WindowsAreWindowServerWindowsThatHideWithTheApp) {
    json windows = state(chrome)["windows"];
    ASSERT_EQ(windows.size(), 3u);
    // Tabs count from 1 here, as in the scenario: 2 is the second tab.
    EXPECT_EQ(windows[0]["current"], 2);
    EXPECT_TRUE(windows[1]["tabs"].empty());
    // Counts Chrome's entries in the window list; the comparison adds 1 for a match and 0 for the
    // other apps' windows.
    auto listed = [&] {
        int count = 0;
        for (const auto& info : model.windows(desktop::WindowListOptions{})) count += info.pid == chrome;
        return count;
    };
    EXPECT_EQ(listed(), 3);
    // The page was given no title, so the window is titled by the host of its current tab's
    // address.
    EXPECT_EQ(model.windowTitle(windows[0]["number"].get<desktop::WindowNumber>()), "b.example");
    model.hide(chrome);
    EXPECT_EQ(listed(), 0);
    // Chrome is shown again before the next step, so that the drop from 3 to 2 comes from the
    // minimized window alone.
    model.unhide(chrome);
    person({{"do", "minimize"}, {"window", windows[0]["id"]}});
    EXPECT_EQ(listed(), 2);
    EXPECT_FALSE(model.isVisible(windows[0]["number"].get<desktop::WindowNumber>()));
}

TEST_F(BrowserModelTest, ClosingTheLastTabClosesTheWindow) {
    // A copy from before any closing: its ids and window number are still at hand once the window
    // is gone.
    json front = state(chrome)["windows"][0];
    person({{"do", "closeTab"}, {"window", front["id"]}, {"tab", front["tabs"][1]["id"]}});
    // The current tab was the one closed, so the remaining tab takes over and the position goes
    // from 2 to 1.
    EXPECT_EQ(state(chrome)["windows"][0]["current"], 1);
    person({{"do", "closeTab"}, {"window", front["id"]}, {"tab", front["tabs"][0]["id"]}});
    EXPECT_EQ(windowIDs().size(), 2u);
    EXPECT_FALSE(model.windowExists(front["number"].get<desktop::WindowNumber>()));
    // Sent without the person() helper, which would count the expected refusal as a failure.
    auto stale = browsers().person(json{{"do", "selectTab"}, {"pid", chrome}, {"window", front["id"]}, {"tab", 1}});
    EXPECT_FALSE(stale.has_value());
}

TEST_F(BrowserModelTest, FullScreenWindowsRefuseToMinimize) {
    json full = state(chrome)["windows"][2];
    // A reference is a list of steps, each naming a kind of element and, if wanted, which one by
    // id, index or name. json::array keeps even a single step a list.
    auto refused = script({{"event", "set"},
                           {"ref", json::array({{{"elements", "windows"}, {"id", full["id"]}}})},
                           {"property", "minimized"},
                           {"value", true}});
    EXPECT_EQ(refused.error, scriptError::handlerFailed);
    EXPECT_FALSE(state(chrome)["windows"][2]["minimized"].get<bool>());
}

TEST_F(BrowserModelTest, NewWindowsCanComeLateOrTwoAtOnce) {
    person({{"do", "knobs"}, {"knobs", {{"newWindowDelay", 0.5}}}});
    auto made = script({{"event", "make"}, {"ref", json::array()}, {"class", "window"}});
    // Success only says that the request was taken: the count is still 3 until the timer runs.
    EXPECT_EQ(made.error, 0);
    EXPECT_EQ(windowIDs().size(), 3u);
    // The clock stands at 500.0 and the delay is 0.5, so the window is due at 500.5, a time that a
    // double holds exactly.
    EXPECT_EQ(model.nextTimer(), 500.5);
    advance(0.5);
    EXPECT_EQ(windowIDs().size(), 4u);

    // With the delay back at 0 the windows appear without advancing the clock: 4 and 2 make 6, and
    // the request after that adds one.
    person({{"do", "knobs"}, {"knobs", {{"newWindowDelay", 0}, {"twoNewWindows", true}}}});
    script({{"event", "make"}, {"ref", json::array()}, {"class", "window"}});
    EXPECT_EQ(windowIDs().size(), 6u);
    script({{"event", "make"}, {"ref", json::array()}, {"class", "window"}});
    EXPECT_EQ(windowIDs().size(), 7u);  // only the next request opened two
}

TEST_F(BrowserModelTest, RedirectsLandElsewhereAfterTheirDelay) {
    // Three kinds of rule: a pattern ending in a star that waits one second, an exact address that
    // moves on at once, and one that adds a running number to its target.
    person(
        {{"do", "knobs"},
         {"knobs",
          {{"redirects",
            json::array({{{"from", "https://short.example/*"}, {"to", "https://long.example/landed"}, {"after", 1.0}},
                         {{"from", "https://hop.example/"}, {"to", "https://hop.example/1"}},
                         {{"from", "https://new.example/"}, {"to", "https://new.example/p"}, {"numbered", true}}})}}}});
    json front = state(chrome)["windows"][0];
    person({{"do", "navigate"},
            {"window", front["id"]},
            {"tab", front["tabs"][0]["id"]},
            {"url", "https://short.example/x"}});
    EXPECT_EQ(state(chrome)["windows"][0]["tabs"][0]["url"], "https://short.example/x");
    // At 500.9 the redirect is not due yet and the tab still shows the address it was sent to; the
    // next 0.1 completes the second.
    advance(0.9);
    EXPECT_EQ(state(chrome)["windows"][0]["tabs"][0]["url"], "https://short.example/x");
    advance(0.1);
    EXPECT_EQ(state(chrome)["windows"][0]["tabs"][0]["url"], "https://long.example/landed");
    person({{"do", "navigate"},
            {"window", front["id"]},
            {"tab", front["tabs"][1]["id"]},
            {"url", "https://hop.example/"}});
    EXPECT_EQ(state(chrome)["windows"][0]["tabs"][1]["url"], "https://hop.example/1");
    // Both rounds load the same address, and the rule's count makes the difference: the target
    // ending in /p becomes /p1, then /p2.
    for (const char* landed : {"https://new.example/p1", "https://new.example/p2"}) {
        person({{"do", "navigate"},
                {"window", front["id"]},
                {"tab", front["tabs"][1]["id"]},
                {"url", "https://new.example/"}});
        EXPECT_EQ(state(chrome)["windows"][0]["tabs"][1]["url"], landed);
    }
}

TEST_F(BrowserModelTest, AOnceRedirectMovesOnlyTheFirstLoadOn) {
    // A sign-in trip: the account page goes to sign in once and comes back to stay.
    person(
        {{"do", "knobs"},
         {"knobs",
          {{"redirects",
            json::array(
                {{{"from", "http://127.0.0.1:9/account"}, {"to", "http://127.0.0.1:9/sign-in"}, {"once", true}},
                 {{"from", "http://127.0.0.1:9/sign-in"}, {"to", "http://127.0.0.1:9/account"}, {"after", 0.5}}})}}}});
    json front = state(chrome)["windows"][0];
    // Both trips send the identical request, so a different outcome can only come from the first
    // rule having been used up.
    const auto go = [&] {
        person({{"do", "navigate"},
                {"window", front["id"]},
                {"tab", front["tabs"][0]["id"]},
                {"url", "http://127.0.0.1:9/account"}});
    };
    go();
    EXPECT_EQ(state(chrome)["windows"][0]["tabs"][0]["url"], "http://127.0.0.1:9/sign-in");
    // Coming back lands on the very address the first rule matches. As that rule is spent, the tab
    // stays there; otherwise it would be sent to sign in again.
    advance(0.5);
    EXPECT_EQ(state(chrome)["windows"][0]["tabs"][0]["url"], "http://127.0.0.1:9/account");
    go();
    EXPECT_EQ(state(chrome)["windows"][0]["tabs"][0]["url"], "http://127.0.0.1:9/account");
}

TEST_F(BrowserModelTest, NewWindowsCanAllBeFullScreen) {
    person({{"do", "knobs"}, {"knobs", {{"fullScreenWindows", true}}}});
    // The answer to "open" carries the new window's id, which the next request needs to name it.
    auto made = person({{"do", "open"}, {"url", "https://late.example/"}, {"newWindow", true}});
    auto refused = browsers().person(json{{"do", "minimize"}, {"pid", chrome}, {"window", made["window"]}});
    EXPECT_FALSE(refused.has_value());
    // The newly opened window is at index 0, ahead of the three from the scenario.
    EXPECT_TRUE(state(chrome)["windows"][0]["fullScreen"].get<bool>());
}

TEST_F(BrowserModelTest, AHookActsAfterItsReads) {
    // The hook counts script reads and acts once two have been answered, so the reads below see 3,
    // 3 and 4 windows.
    person({{"do", "hook"},
            {"after", 2},
            {"action", {{"do", "open"}, {"url", "https://late.example/"}, {"newWindow", true}}}});
    // A step without an id or index means all the windows, so the answer is a list with one id for
    // each.
    json read{{"event", "get"}, {"ref", json::array({{{"elements", "windows"}}})}, {"property", "id"}};
    auto first = script(read);
    auto second = script(read);
    auto third = script(read);
    // Equal answers show that the second read, which completes the count, was itself answered
    // before the new window opened.
    EXPECT_EQ(first.value, second.value);
    EXPECT_EQ(third.value.size(), second.value.size() + 1);
}

TEST_F(BrowserModelTest, VocabulariesDifferByFamilyAndErrorsCarryNumbers) {
    json windowsRef = json::array({{{"elements", "windows"}}});
    // The same property is known to Safari and unknown to Chrome, which has "mode" instead. Asked
    // of all windows, it gives one value per window: one for Safari, three for Chrome.
    EXPECT_EQ(script({{"event", "get"}, {"ref", windowsRef}, {"property", "miniaturized"}}, safari).value,
              json::array({false}));
    EXPECT_EQ(script({{"event", "get"}, {"ref", windowsRef}, {"property", "miniaturized"}}).error,
              scriptError::noSuchObject);
    EXPECT_EQ(script({{"event", "get"}, {"ref", windowsRef}, {"property", "mode"}}).value,
              json::array({"normal", "normal", "normal"}));
    // The window exists but has only two tabs, so index 5 gives badIndex and not noSuchObject.
    json tabRef = json::array({{{"elements", "windows"}, {"index", 0}}, {{"elements", "tabs"}, {"index", 5}}});
    EXPECT_EQ(script({{"event", "get"}, {"ref", tabRef}, {"property", "URL"}}).error, scriptError::badIndex);
    EXPECT_EQ(script({{"event", "get"}, {"ref", "not a reference"}, {"property", "URL"}}).error,
              scriptError::cantConvert);
    EXPECT_EQ(script({{"event", "get"}, {"ref", windowsRef}, {"property", "id"}}, 999999).error,
              scriptError::notRunning);
    // A Safari tab without a page has no address.
    json safariWindow = state(safari)["windows"][0];
    // The last step names the tabs as a whole, the place where the new one is to go.
    script({{"event", "make"},
            {"ref", json::array({{{"elements", "windows"}, {"id", safariWindow["id"]}}, {{"elements", "tabs"}}})},
            {"class", "tab"}},
           safari);
    // The tab without a page answers null in its own place, so the list stays as long as the list
    // of tabs.
    auto urls = script({{"event", "get"},
                        {"ref", json::array({{{"elements", "windows"}, {"index", 0}}, {{"elements", "tabs"}}})},
                        {"property", "url"}},
                       safari);
    EXPECT_EQ(urls.value, json::array({"https://s.example/", nullptr}));
}

// A reference step that names its element by something that names none
// (an id that is no id, a name that is no text) finds nothing, for windows
// and for tabs alike.
TEST_F(BrowserModelTest, AStepNamingNoElementFindsNothing) {
    // A step that does find a window, so that in the first three references only the tab step can
    // fail.
    const json window{{"elements", "windows"}, {"index", 0}};
    const std::vector<json> refs{
        json::array({window, {{"elements", "tabs"}, {"id", "not an id"}}}),
        json::array({window, {{"elements", "tabs"}, {"id", -3}}}),
        json::array({window, {{"elements", "tabs"}, {"name", 7}}}),
        json::array({{{"elements", "windows"}, {"name", json::array()}}}),
    };
    for (const auto& ref : refs) {
        EXPECT_EQ(script({{"event", "get"}, {"ref", ref}, {"property", "URL"}}).error, scriptError::noSuchObject)
            << ref.dump();
    }
}

TEST_F(BrowserModelTest, ChromeCanRefuseAddressesSetByScript) {
    person({{"do", "knobs"}, {"knobs", {{"refuseAddresses", true}}}});
    json tabRef = json::array({{{"elements", "windows"}, {"index", 0}}, {{"elements", "tabs"}, {"index", 0}}});
    EXPECT_EQ(script({{"event", "set"}, {"ref", tabRef}, {"property", "URL"}, {"value", "https://x.example/"}}).error,
              scriptError::handlerFailed);
    // The knob stops addresses from being set, not scripting as a whole: the window still closes,
    // leaving 2 of 3.
    EXPECT_EQ(script({{"event", "close"}, {"ref", json::array({{{"elements", "windows"}, {"index", 0}}})}}).error, 0);
    EXPECT_EQ(windowIDs().size(), 2u);
}

TEST_F(BrowserModelTest, FirefoxWindowKindsLateTreeAndStolenFocus) {
    // Like script(), but for accessibility requests and always addressed to Firefox.
    auto ax = [&](json request) {
        request["pid"] = firefox;
        return browsers().accessibility(::getpid(), request);
    };
    auto children = [&](const std::string& element) {
        std::vector<std::string> names;
        for (const auto& child : ax({{"element", element}, {"get", "AXChildren"}}).value)
            names.push_back(child["element"]);
        return names;
    };
    const json windows = state(firefox)["windows"];
    // Elements are named by their window's id, with parts added after a colon: window 7 would be
    // "w:7" and its address field "w:7:urlbar".
    const std::string normal = "w:" + windows[0]["id"].dump();
    const std::string dialog = "w:" + windows[1]["id"].dump();
    const std::string popup = "w:" + windows[2]["id"].dump();
    EXPECT_THAT(children(dialog), ElementsAre(dialog + ":dialog"));
    EXPECT_EQ(ax({{"element", dialog + ":dialog"}, {"get", "AXDOMIdentifier"}}).value, "window-modal-dialog");
    EXPECT_THAT(children(popup), ElementsAre(popup + ":nav", popup + ":panels"));
    EXPECT_TRUE(windows[1]["tabs"].empty());

    // The tree shows no window until it has been switched on for a while.
    person({{"do", "knobs"}, {"knobs", {{"treeDelay", 0.4}}}}, firefox);
    // All three windows exist and are still in state(); only the accessibility tree leaves them
    // out.
    EXPECT_EQ(ax({{"get", "AXWindows"}}).value.size(), 0u);
    ax({{"set", "AXManualAccessibility"}, {"value", true}});
    // 0.3 of the 0.4 seconds is not enough; the further 0.1 brings all three windows into the tree
    // at once.
    advance(0.3);
    EXPECT_EQ(ax({{"get", "AXWindows"}}).value.size(), 0u);
    advance(0.1);
    EXPECT_EQ(ax({{"get", "AXWindows"}}).value.size(), 3u);

    // A page that takes the focus back gets the Return meant for the address field.
    person({{"do", "knobs"}, {"knobs", {{"pageTakesFocus", true}}}}, firefox);
    ax({{"element", normal + ":urlbar"}, {"set", "AXValue"}, {"value", "https://typed.example/"}});
    // Typing into the field would normally come before Return, but the page has already taken the
    // focus by the time the key goes down.
    EXPECT_EQ(ax({{"element", normal + ":urlbar"}, {"get", "AXFocused"}}).value, false);
    ax({{"keyCode", 36}, {"down", true}});
    // The page counted the key press and the tab kept its address, so the typed text was never
    // loaded.
    EXPECT_EQ(state(firefox)["windows"][0]["pageReturns"], 1);
    EXPECT_EQ(state(firefox)["windows"][0]["tabs"][0]["url"], "https://f.example/");
}

TEST_F(BrowserModelTest, ManagedPreferencesAndPermissionsAnswerPerApp) {
    EXPECT_EQ(browsers().managedPreference("com.google.Chrome", "IncognitoModeAvailability"), json(1));
    EXPECT_TRUE(browsers().managedPreference("com.google.Chrome", "Other").is_null());
    // The bundle ID has to match as a whole: a longer one that starts with Chrome's gets nothing.
    EXPECT_TRUE(browsers().managedPreference("com.google.Chrome.beta", "IncognitoModeAvailability").is_null());
    EXPECT_EQ(browsers().automationPermission(::getpid(), "com.google.Chrome", false), 0);
    EXPECT_EQ(browsers().automationPermission(::getpid(), "com.example.none", false), scriptError::notRunning);
    // Here a value is an error, the reverse of parseScenario(), so having none means the settings
    // were accepted.
    ASSERT_FALSE(browsers().configure(json::parse(R"({"automation": {"default": "notDetermined"}})")).has_value());
    // With false the call only reports that the user would have to be asked; with true it asks and
    // records a prompt. The order matters: once the prompt has been answered, the last call gets 0
    // without asking again.
    EXPECT_EQ(browsers().automationPermission(::getpid(), "com.google.Chrome", false), scriptError::wouldAsk);
    EXPECT_EQ(browsers().automationPermission(::getpid(), "com.google.Chrome", true), 0);
    EXPECT_EQ(browsers().prompts().size(), 1u);
    EXPECT_EQ(browsers().automationPermission(::getpid(), "com.google.Chrome", false), 0);
}

TEST_F(BrowserModelTest, AWindowsPictureShowsItsTabsAndCurrentPage) {
    json front = state(chrome)["windows"][0];
    auto picture = browserWindowPicture(model, front["number"].get<desktop::WindowNumber>());
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->kind, BrowserKind::chromium);
    EXPECT_EQ(picture->appName, "Google Chrome");
    ASSERT_EQ(picture->tabs.size(), 2u);
    EXPECT_EQ(picture->tabs[1], (BrowserWindowPicture::Tab{"b.example", "https://b.example/"}));
    // The picture counts tabs from 0, so the tab that state() calls 2 is 1 here.
    EXPECT_EQ(picture->current, 1u);
    EXPECT_FALSE(browserWindowPicture(model, 424242).has_value());

    // Composed on screen: the address field (white) below the tab strip, the
    // tinted page below it.
    Compositor compositor(model);
    auto bounds = front["bounds"];
    const double x = bounds["x"].get<double>() + bounds["width"].get<double>() / 2;
    const double y = bounds["y"].get<double>();
    // At scale 1 a pixel is a point, so the window's bounds serve directly as pixel positions.
    auto shot = compositor.composeDisplay(1, 1);
    ASSERT_TRUE(shot.has_value()) << shot.error().message;
    auto field = shot->pixel(static_cast<int>(x), static_cast<int>(y + 28 + 34 + 20));
    EXPECT_GT(field.red, 0.97);
    EXPECT_GT(field.blue, 0.97);
    auto page = shot->pixel(static_cast<int>(x), static_cast<int>(y + 300));
    // White would have equal red and blue; less red than blue shows that the tinted page was drawn
    // and not a blank area.
    EXPECT_LT(page.red, page.blue);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
