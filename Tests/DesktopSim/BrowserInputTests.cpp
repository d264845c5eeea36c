// A person at the simulated browsers, through the desktop model's pointer
// and keyboard (`DesktopModel::perform`, as `ctl click`, `key` and `type`
// and the viewer reach it): where the window's parts lie, a click on each,
// the Command-key shortcuts, typing into the address field, and the
// accessibility frames that say where a person sees each part.

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "DesktopSim/BrowserLayout.h"
#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Desktop/KeyNames.h"

namespace tarnhollow::desktopsim {
namespace {

using desktop::Pid;
using nlohmann::json;

// Checks the layout's geometry first, then hit-tests points taken from that geometry, so most
// cases do not depend on exact sizes. The few fixed points rely on the frame, which spans x 100 to
// 900 and y 50 to 650.
TEST(BrowserLayoutTest, EachPointOfAWindowFindsThePartDrawnThere) {
    using Part = BrowserHit::Part;
    const desktop::Rect frame{100, 50, 800, 600};
    const BrowserLayout three = browserLayout({.frame = frame, .tabs = 3});
    const BrowserLayout popup = browserLayout({.frame = frame, .tabs = 1, .tabStrip = false});
    // The tabs share the strip left to right, each close button inside its
    // tab, the new-tab button right after the last.
    ASSERT_EQ(three.tabs.size(), 3u);
    // Touching tabs are allowed, overlapping ones are not: each tab may start exactly where the
    // one before it ends.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(three.tabs[i].contains(three.tabCloseButtons[i])) << i;
        if (i > 0) {
            EXPECT_LE(three.tabs[i - 1].maxX(), three.tabs[i].x) << i;
        }
    }
    EXPECT_GE(three.newTabButton.x, three.tabs[2].maxX());
    EXPECT_TRUE(three.tabStrip.contains(three.newTabButton));
    EXPECT_EQ(three.page.maxY(), frame.maxY());
    EXPECT_EQ(popup.toolbar.y, three.tabStrip.y) << "a pop-up's toolbar sits where the strip would";

    auto centre = [](const desktop::Rect& r) { return desktop::Point{r.midX(), r.midY()}; };
    // The rows hold references to the layouts above, which must outlive the table. Tab indexes
    // count from 0, so the third tab is 2. Of the fixed points, {500, 60} lies 10 below the top
    // edge, x 880 is 20 short of the right edge, and x 50 is left of the window.
    const struct {
        const char* what;
        const BrowserLayout& layout;
        desktop::Point at;
        BrowserHit hit;
    } cases[] = {
        {"close button", three, centre(three.closeButton), {Part::close}},
        {"minimize button", three, centre(three.minimizeButton), {Part::minimize}},
        {"zoom button", three, centre(three.zoomButton), {Part::zoom}},
        {"title bar", three, {500, 60}, {Part::titleBar}},
        {"first tab", three, {three.tabs[0].x + 5, three.tabs[0].midY()}, {Part::tab, 0}},
        {"third tab", three, centre(three.tabs[2]), {Part::tab, 2}},
        {"second tab's close", three, centre(three.tabCloseButtons[1]), {Part::tabClose, 1}},
        {"new tab", three, centre(three.newTabButton), {Part::newTab}},
        {"strip after the tabs", three, {880, three.tabStrip.midY()}, {Part::tabStrip}},
        {"address field", three, centre(three.addressField), {Part::address}},
        {"toolbar beside the field", three, {110, three.toolbar.midY()}, {Part::toolbar}},
        {"page", three, {500, 400}, {Part::page}},
        {"outside", three, {50, 400}, {Part::none}},
        {"pop-up's tab row is its toolbar", popup, {110, three.tabs[0].midY()}, {Part::toolbar}},
    };
    for (const auto& c : cases) EXPECT_EQ(browserHit(c.layout, c.at), c.hit) << c.what;

    // Many tabs narrow, all within the strip.
    const BrowserLayout many = browserLayout({.frame = frame, .tabs = 40});
    // With 40 tabs the new-tab button must still end by x 900, and a tab may shrink to nothing but
    // never have a negative width.
    EXPECT_LE(many.newTabButton.maxX(), frame.maxX());
    EXPECT_GE(many.tabs.back().width, 0);
}

TEST(BrowserLayoutTest, TypedTextBecomesAnAddressOrASearch) {
    const struct {
        BrowserKind kind;
        const char* typed;
        const char* address;
    } cases[] = {
        {BrowserKind::chromium, "https://docs.example.com/a?b", "https://docs.example.com/a?b"},
        {BrowserKind::chromium, "  news.example.com ", "https://news.example.com/"},
        {BrowserKind::chromium, "example.com/path", "https://example.com/path"},
        {BrowserKind::chromium, "localhost:8080", "https://localhost:8080/"},
        {BrowserKind::firefox, "about:preferences", "about:preferences"},
        {BrowserKind::chromium, "cats", "https://www.google.com/search?q=cats"},
        {BrowserKind::safari, "cat videos & more", "https://www.google.com/search?q=cat+videos+%26+more"},
        {BrowserKind::firefox, "cats", "https://www.google.com/search?client=firefox-b-d&q=cats"},
        {BrowserKind::chromium, "trailing.", "https://www.google.com/search?q=trailing."},
        {BrowserKind::chromium, "   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(addressForTyped(c.kind, c.typed), c.address) << c.typed;
}

// Three browsers with a window each at a known place; Chrome's of three tabs.
const char* const browserInputScenario = R"({
  "installed": [{"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"},
                {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"},
                {"bundleID": "org.mozilla.firefox", "name": "Firefox", "bundlePath": "/Applications/Firefox.app"}],
  "running": [
    {"bundleID": "com.apple.Safari", "browser": {"windows": [{"tabs": [{"url": "https://s.example/"}, {"url": "https://t.example/"}],
      "bounds": {"x": 100, "y": 700, "width": 700, "height": 370}}]}},
    {"bundleID": "org.mozilla.firefox", "browser": {"windows": [{"tabs": [{"url": "https://f.example/"}, {"url": "https://g.example/"}],
      "bounds": {"x": 1100, "y": 100, "width": 700, "height": 500}}]}},
    {"bundleID": "com.google.Chrome", "browser": {"windows": [{"tabs": [
      {"url": "https://a.example/"}, {"url": "https://b.example/"}, {"url": "https://c.example/"}],
      "bounds": {"x": 100, "y": 80, "width": 900, "height": 600}}]}}]
})";

// Loads the scenario into a fresh model for each test and offers helpers that act as a person
// would: ask accessibility where a part is, click its middle, press keys, then read the browser's
// state as JSON. Keys name no browser, so a test first clicks in the one it means.
class BrowserInputTest : public ::testing::Test {
protected:
    using Input = desktop::SyntheticInput;

    void SetUp() override {
        auto scenario = parseScenario(browserInputScenario);
        ASSERT_TRUE(scenario.has_value()) << scenario.error().message;
        auto applied = applyScenario(model, *scenario);
        ASSERT_TRUE(applied.has_value()) << applied.error().message;
        // The model assigns the process ids, so they are looked up by bundle ID after the scenario
        // is applied.
        for (const auto& app : model.runningApps()) {
            if (app.bundleID == "com.google.Chrome") chrome = app.pid;
            if (app.bundleID == "com.apple.Safari") safari = app.pid;
            if (app.bundleID == "org.mozilla.firefox") firefox = app.pid;
        }
    }

    // An unknown process gives a null value instead of an error.
    json state(Pid pid) { return model.browsers().state(pid).value_or(json()); }
    // The first window in the list is the front one. With no windows left this gives null, so
    // tests check for an empty list through `state`.
    json front(Pid pid) { return state(pid)["windows"][0]; }
    // An accessibility element's frame as the browser reports it.
    desktop::Rect axFrame(Pid pid, const std::string& element) {
        // The question is asked in this test process's own name. A failure is recorded and an
        // empty rectangle returned, because the fatal assertions cannot be used in a function that
        // returns a value.
        auto answer = model.browsers().accessibility(::getpid(), json{{"pid", pid}, {"element", element}, {"get", "AXFrame"}});
        EXPECT_EQ(answer.error, 0) << element;
        return answer.error == 0 ? answer.value.get<desktop::Rect>() : desktop::Rect{};
    }
    // Builds `t:<window id>:<tab id>`, with `:<part>` added when one is given. The index counts
    // from 0, while the browser's "current" counts from 1. The tab must exist, since a lookup in
    // constant JSON does not create what it lacks.
    std::string tabElement(Pid pid, std::size_t index, const std::string& part = "") {
        const json w = front(pid);
        return "t:" + w["id"].dump() + ":" + w["tabs"][index]["id"].dump() + (part.empty() ? "" : ":" + part);
    }
    // Reads the front window's id at each call, so the name follows whichever window is in front
    // at that moment.
    std::string windowElement(Pid pid, const std::string& part) { return "w:" + front(pid)["id"].dump() + ":" + part; }
    // Clicks the middle of the rectangle, in screen coordinates. A failed assertion here ends only
    // the helper, not the test that called it.
    void click(const desktop::Rect& at, std::uint64_t modifiers = 0) {
        ASSERT_TRUE(model.perform({.kind = Input::Kind::click, .at = {at.midX(), at.midY()}, .modifiers = modifiers}));
    }
    // Takes a chord as text, such as "cmd+shift+[", and turns it into a key code and modifiers
    // before sending it.
    void press(const std::string& chord) {
        auto key = desktop::parseKeyChord(chord);
        ASSERT_TRUE(key.has_value()) << chord;
        ASSERT_TRUE(model.perform({.kind = Input::Kind::key, .keyCode = key->keyCode, .modifiers = key->modifiers}));
    }
    void type(const std::string& text) { ASSERT_TRUE(model.perform({.kind = Input::Kind::type, .text = text})); }
    std::vector<std::string> urls(const json& window) {
        std::vector<std::string> out;
        for (const auto& tab : window["tabs"]) out.push_back(tab["url"]);
        return out;
    }

    double now = 100.0;
    PlaceholderHost host;
    // The model takes the host by reference and reads the clock through `this`, so `now` and
    // `host` are declared before it: they are built first and destroyed last. The clock stands at
    // 100 unless a test changes it.
    DesktopModel model{host, [this] { return now; }, ModelSink{}};
    Pid chrome = 0, safari = 0, firefox = 0;
};

// Compares two independent answers, the accessibility frame and the layout, part by part. If they
// disagreed, clicks aimed by accessibility would land on the wrong part.
TEST_F(BrowserInputTest, ElementsCarryTheirFramesOnTheScreen) {
    // The window's number, not the id used in element names, is what the layout is looked up by.
    const auto layout = model.browsers().layout(front(chrome)["number"].get<desktop::WindowNumber>());
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(axFrame(chrome, tabElement(chrome, 2)), layout->tabs[2]);
    EXPECT_EQ(axFrame(chrome, tabElement(chrome, 0, "close")), layout->tabCloseButtons[0]);
    EXPECT_EQ(axFrame(chrome, windowElement(chrome, "urlbar")), layout->addressField);
    EXPECT_EQ(axFrame(chrome, windowElement(chrome, "newtab")), layout->newTabButton);
    EXPECT_EQ(axFrame(chrome, windowElement(chrome, "minimize")), layout->minimizeButton);
    // An element name without a part stands for the whole window, so its frame is the bounds given
    // in the scenario.
    EXPECT_EQ(axFrame(chrome, "w:" + front(chrome)["id"].dump()), (desktop::Rect{100, 80, 900, 600}));
    // The window's top is at y 80, so a tab position relative to the window would miss that amount
    // and fail here.
    EXPECT_EQ(layout->tabs[0].y, 80 + titleBarHeight + 5) << "in screen coordinates";
}

// Runs as one continuous story: each step starts from the state the last one left, so the order
// matters.
TEST_F(BrowserInputTest, ClicksOnTabsButtonsAndTheWindowsButtonsChangeTheBrowser) {
    click(axFrame(chrome, tabElement(chrome, 2)));
    // Index 2 in the element name is tab 3 in the browser's own count.
    EXPECT_EQ(front(chrome)["current"], 3);
    EXPECT_EQ(model.windowTitle(front(chrome)["number"].get<desktop::WindowNumber>()), "c.example");
    EXPECT_EQ(model.frontmost()->pid, chrome) << "a click on a background browser brings it forward";

    click(axFrame(chrome, tabElement(chrome, 0, "close")));
    EXPECT_EQ(urls(front(chrome)), (std::vector<std::string>{"https://b.example/", "https://c.example/"}));

    click(axFrame(chrome, windowElement(chrome, "newtab")));
    EXPECT_EQ(urls(front(chrome)).back(), "chrome://newtab/");
    // Closing the first of three tabs left two, so the new tab is the third and becomes current.
    EXPECT_EQ(front(chrome)["current"], 3);

    // The green button: full screen, which no minimize undoes, and back.
    const json before = front(chrome)["bounds"];
    // The button's frame is asked for again before the second click, because going full screen
    // changes the window's bounds.
    click(axFrame(chrome, windowElement(chrome, "zoom")));
    EXPECT_TRUE(front(chrome)["fullScreen"].get<bool>());
    EXPECT_EQ(front(chrome)["bounds"], json(model.displays().front().bounds));
    click(axFrame(chrome, windowElement(chrome, "zoom")));
    EXPECT_FALSE(front(chrome)["fullScreen"].get<bool>());
    EXPECT_EQ(front(chrome)["bounds"], before);

    // Kept now because the number can no longer be read from the state once the window has closed.
    const auto number = front(chrome)["number"].get<desktop::WindowNumber>();
    click(axFrame(chrome, windowElement(chrome, "minimize")));
    EXPECT_TRUE(front(chrome)["minimized"].get<bool>());
    EXPECT_FALSE(model.isVisible(number));
    // The minimized window is off the screen, so it is brought back by its id rather than by a
    // click; the close button can then be clicked.
    ASSERT_TRUE(model.browsers().person(json{{"do", "minimize"}, {"pid", chrome}, {"window", front(chrome)["id"]}, {"restore", true}}));
    click(axFrame(chrome, windowElement(chrome, "close")));
    EXPECT_TRUE(state(chrome)["windows"].empty());
    EXPECT_FALSE(model.windowExists(number));
}

// Each row gives the whole outcome of one chord, so a chord that also changed something else would
// fail. Starting from tab 2 of 3, Command-9 goes to the last tab, Command-T adds a fourth and
// selects it, and Command-W leaves two with the former third now current as 2.
TEST_F(BrowserInputTest, KeyChordsActAsTheBrowserDoes) {
    const struct {
        const char* chord;
        int current;        // the front window's current tab after it, from 1
        std::size_t tabs;   // its tab count
        std::size_t windows;
        bool minimized = false;
    } cases[] = {
        {"cmd+1", 1, 3, 1},       {"cmd+3", 3, 3, 1},        {"cmd+9", 3, 3, 1},
        {"cmd+shift+[", 1, 3, 1}, {"cmd+shift+]", 1, 3, 1},  {"cmd+t", 4, 4, 1},
        {"cmd+w", 2, 2, 1},  // the tab after the closed one
        {"cmd+n", 1, 1, 2},       {"cmd+m", 2, 3, 1, true},
        {"cmd+5", 2, 3, 1},  // no fifth tab: nothing happens
    };
    // Each from the same start: Chrome in front on its second tab.
    for (const auto& c : cases) {
        // Applying the scenario again puts the browsers back as they were and looks up the process
        // ids afresh. Without it the window opened by "cmd+n" would still be there for "cmd+m",
        // which expects one.
        SetUp();
        click(axFrame(chrome, tabElement(chrome, 1)));
        // One press from tab 2 would only reach tab 3, so an extra one comes first and the press
        // under test is the one that wraps round.
        if (std::string(c.chord) == "cmd+shift+]") press("cmd+shift+]");  // round the end: 2 → 3 → 1
        press(c.chord);
        const json windows = state(chrome)["windows"];
        ASSERT_EQ(windows.size(), c.windows) << c.chord;
        // After "cmd+n" the new window is first in the list, which is why that row expects a
        // single tab.
        const json& shown = c.minimized ? windows.back() : windows[0];
        EXPECT_EQ(shown["current"], c.current) << c.chord;
        EXPECT_EQ(shown["tabs"].size(), c.tabs) << c.chord;
        EXPECT_EQ(shown["minimized"], c.minimized) << c.chord;
    }
}

// Safari starts with two tabs: the first Command-W leaves one and the second closes the window
// with it. The application stays in front without windows, so Command-N can still open one.
TEST_F(BrowserInputTest, TheLastTabsCommandWClosesTheWindow) {
    // The click is there to bring Safari forward, so that the chords reach it.
    click(axFrame(safari, tabElement(safari, 0)));
    press("cmd+w");
    press("cmd+w");
    EXPECT_TRUE(state(safari)["windows"].empty());
    press("cmd+n");
    ASSERT_EQ(state(safari)["windows"].size(), 1u);
    EXPECT_EQ(front(safari)["tabs"][0]["url"], "");
}

// Runs the same steps in all three browsers, each brought forward by the click on its own field.
TEST_F(BrowserInputTest, TheAddressFieldTakesTypingReturnAndHistory) {
    for (Pid pid : {chrome, safari, firefox}) {
        // A click focuses the field and selects its text: typing replaces it.
        click(axFrame(pid, windowElement(pid, "urlbar")));
        EXPECT_TRUE(front(pid)["addressFocused"].get<bool>());
        EXPECT_TRUE(front(pid)["addressSelected"].get<bool>());
        type("news.example.com");
        EXPECT_EQ(front(pid)["typed"], "news.example.com");
        press("return");
        // Read once and used to the end of the round: the searches and history moves below stay in
        // this tab. It counts from 1, hence the `- 1` for the JSON list.
        const int current = front(pid)["current"];
        EXPECT_EQ(front(pid)["tabs"][current - 1]["url"], "https://news.example.com/") << pid;
        EXPECT_FALSE(front(pid)["addressFocused"].get<bool>());

        // Command-L and a bare word: the search page.
        press("cmd+l");
        type("weather");
        // Delete takes off the last letter, so "weather" is searched as "weathe".
        press("delete");
        press("return");
        // Only the end of the address is compared, since Firefox puts another parameter before the
        // query.
        EXPECT_TRUE(front(pid)["tabs"][current - 1]["url"].get<std::string>().ends_with("q=weathe")) << pid;

        // The tab's history is now its first page, the news page and the search page. One step
        // back gives the news page and the next the first page, where a further press is ignored.
        // One step forward must then reach the news page again; had the ignored press been
        // counted, it would not.
        press("cmd+[");
        EXPECT_EQ(front(pid)["tabs"][current - 1]["url"], "https://news.example.com/");
        press("cmd+[");
        press("cmd+[");  // nothing further back
        press("cmd+]");
        EXPECT_EQ(front(pid)["tabs"][current - 1]["url"], "https://news.example.com/");
    }
}

// The first click selects the whole address and the second drops the selection but keeps the
// focus, so typing adds to the text instead of replacing it.
TEST_F(BrowserInputTest, AClickOnTheFieldWithTheFocusPutsTheCaretAfterTheText) {
    const auto field = axFrame(firefox, windowElement(firefox, "urlbar"));
    click(field);
    click(field);
    EXPECT_TRUE(front(firefox)["addressFocused"].get<bool>());
    EXPECT_FALSE(front(firefox)["addressSelected"].get<bool>());
    type("x");
    EXPECT_EQ(front(firefox)["typed"], "https://f.example/x");
    press("escape");
    EXPECT_FALSE(front(firefox)["addressFocused"].get<bool>());
    // Escape gives up the edit: the focus goes and the tab stays on its page.
    EXPECT_EQ(front(firefox)["tabs"][0]["url"], "https://f.example/");
}

}  // namespace
}  // namespace tarnhollow::desktopsim
