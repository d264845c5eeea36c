// The start sheet as a person uses it: the app runs on a served desktop and
// the test works it only through the desktop's input (clicks, keys, the
// pointer, the trackpad and the wheel), reading what the surfaces show
// through accessibility. A click on the menu-bar icon opens the sheet; a pick
// starts a real session which the session menu ends early, and the sheet
// opened again after the summary starts the next; the length and
// difficulty menus open above their pills and answer the keys; the custom
// length's drums follow the trackpad, the wheel's notches and clicks; the
// explanation card stands beside the highlighted difficulty; a browser's
// tab panel, its notes and its hover preview; the permission prompt's steps
// with the desktop's own prompts and the grants the person switches on in its
// settings; the check
// before a session that quits a browser's second copy.
#include <gtest/gtest.h>

#include <string>

#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/SettledPerson.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;

const char* const sheetScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";

// Notes and Safari showing one window of four tabs, the first in front.
const char* const sheetSafariScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"}],
  "running": [{"bundleID": "com.example.notes"},
              {"bundleID": "com.apple.Safari", "browser": {"windows": [
                  {"tabs": [{"url": "https://mail.example.net/inbox", "title": "Inbox"},
                            {"url": "https://news.example.org/", "title": "News"},
                            {"url": "https://docs.example.com/a", "title": "Docs"},
                            {"url": "https://wiki.example.com/b", "title": "Wiki"}]}]}}]
})";

// Firefox and a Chromium-family browser of their own, one window each.
const char* const sheetOtherBrowsersScenario = R"({
  "installed": [
    {"bundleID": "org.mozilla.firefox", "name": "Firefox", "bundlePath": "/Applications/Firefox.app"},
    {"bundleID": "com.google.Chrome.beta", "name": "Chrome Beta", "bundlePath": "/Applications/Chrome Beta.app"}],
  "running": [{"bundleID": "org.mozilla.firefox", "browser": {"windows": [
                  {"tabs": [{"url": "https://maps.example.com/", "title": "Maps"},
                            {"url": "https://blog.example.org/", "title": "Blog"}]}]}},
              {"bundleID": "com.google.Chrome.beta", "browser": {"windows": [
                  {"tabs": [{"url": "https://code.example.com/", "title": "Code"}]}]}}]
})";

// Safari not yet allowed to be scripted (the person answers the desktop's
// prompt), and the app not yet trusted with Accessibility, which Firefox needs.
const char* const sheetUnaskedScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"},
    {"bundleID": "org.mozilla.firefox", "name": "Firefox", "bundlePath": "/Applications/Firefox.app"}],
  "running": [{"bundleID": "com.example.notes"},
              {"bundleID": "com.apple.Safari", "browser": {"windows": [
                  {"tabs": [{"url": "https://mail.example.net/inbox", "title": "Inbox"}]}]}},
              {"bundleID": "org.mozilla.firefox", "browser": {"windows": [
                  {"tabs": [{"url": "https://maps.example.com/", "title": "Maps"}]}]}}],
  "permissions": {"automation": {"default": "notDetermined", "promptAnswer": "person"},
                  "accessibility": {"default": false}}
})";

// Safari running as two copies.
const char* const sheetTwoCopiesScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"}],
  "running": [{"bundleID": "com.example.notes"},
              {"bundleID": "com.apple.Safari", "browser": {"windows": [
                  {"tabs": [{"url": "https://mail.example.net/inbox", "title": "Inbox"}]}]}},
              {"bundleID": "com.apple.Safari"}]
})";

// Key codes of the desktop's keyboard.
constexpr std::uint16_t sheetReturn = 36, sheetBackspace = 51, sheetEscape = 53, sheetDown = 125, sheetUp = 126;

const std::string sheetSurface = "surface-sheet";
// The hover card's surface: the card names nothing but its hint, so its
// texts are read from the surface's whole tree.
const std::string hoverSurface = "surface-hover";
const std::string sheetIcon = "tarnhollow-status-item";

// A person who has seen the tour and answered the usage-count question.
std::string sheetReturningUser(bool realPreviews = false) {
    core::Preferences preferences = uitest::settledPerson();
    preferences.realPreviews = realPreviews;
    return uitest::preferencesText(preferences);
}

class SheetEndToEnd : public uitest::AppOnDesktop {
protected:
    void start(const char* scenario, bool realPreviews = false) {
        serve(scenario);
        if (HasFatalFailure()) return;
        writePreferences(sheetReturningUser(realPreviews));
        giveAppClock(pictureMoment);
        launch();
    }
    // Clicks the menu-bar icon until the sheet shows.
    void openSheet() {
        ASSERT_TRUE(waitUntil([&] { return window(sheetIcon).has_value(); })) << "no menu-bar icon";
        for (int attempt = 0; attempt < 3 && !shows(sheetSurface, "start-sheet"); ++attempt) {
            clickAt(centreOf(frameOf(sheetIcon)));
            waitFor(sheetSurface, "start-sheet", "", 10);
        }
        ASSERT_TRUE(shows(sheetSurface, "start-sheet")) << "the sheet did not open";
        // The sheet takes clicks once its entrance has settled.
        settle();
    }
    static desktop::Point centreOf(const desktop::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    static void settle(int milliseconds = 600) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    bool enabled(const std::string& name, const std::string& id) {
        auto found = node(name, id);
        return found && found->value("enabled", true);
    }
    // The minutes drum's value, or -1.
    int wheelValue(const std::string& drum) {
        auto found = node(sheetSurface, "wheel-" + drum);
        if (!found) return -1;
        const auto value = found->value("value", "");
        return value.empty() ? -1 : std::stoi(value);
    }
    bool waitWheel(const std::string& drum, int wanted) {
        return waitUntil([&] { return wheelValue(drum) == wanted; }, 10);
    }
    bool waitHidden(const std::string& bundleID, bool wanted) {
        return waitUntil([&] { return hidden(bundleID) == wanted; }, 60);
    }
    // Opens the tab panel of the row `row` (clicked until the panel shows).
    void openPanel(const std::string& row, const std::string& title) {
        ASSERT_TRUE(waitFor(sheetSurface, row)) << "no row " << row;
        ASSERT_TRUE(pressUntil(sheetSurface, row, [&] { return shows("surface-tabs", "tab-panel", title); }))
            << "the tab panel of " << row << " did not open";
        settle();
    }
    void closePanel() {
        EXPECT_TRUE(pressUntil("surface-tabs", "tabs-done", [&] { return !shows("surface-tabs", "tab-panel"); }))
            << "Done left the tab panel up";
        EXPECT_TRUE(shows(sheetSurface, "start-sheet")) << "closing the panel closed the sheet";
    }
    // Rests the pointer on `id` until `done` holds: a pointer already over
    // a row that moved under it is taken off and brought back, as a person would.
    bool hoverUntil(const std::string& name, const std::string& id, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto at = centre(name, id);
            if (!at) return false;
            moveTo({at->x, at->y + 400});
            moveTo(*at);
            if (waitUntil(done, 5)) return true;
        }
        return done();
    }
    // The whole desktop, at the pictures' moment once entrances have faded
    // in, checked against the committed picture.
    // `hovered`, when given, is the element the pointer rests on for the
    // picture: it is brought there again once the clock has moved, so that
    // its hover shows whatever the views made of the new moment.
    void checkPicture(const std::string& name, std::vector<desktop::Rect> masks = {},
                      std::optional<std::pair<std::string, std::string>> hovered = std::nullopt) {
        setAppTime(pictureMoment);
        if (hovered) {
            if (auto at = centre(hovered->first, hovered->second)) {
                moveTo({at->x, at->y + 400});
                moveTo(*at);
            }
        }
        settle(2500);
        EXPECT_TRUE(matchesCommittedScreen(name, std::move(masks)));
    }
    void TearDown() override {
        if (HasFailure()) printLog();
        AppOnDesktop::TearDown();
    }
};

TEST_F(SheetEndToEnd, TheIconOpensTheSheetAPickStartsASessionTheMenuEndsItAndTheSheetStartsAgain) {
    start(sheetScenario);
    openSheet();
    const std::string notesRow = "target-a:com.example.notes";
    ASSERT_TRUE(waitFor(sheetSurface, notesRow, "Notes")) << "no row for Notes";
    EXPECT_TRUE(waitFor(sheetSurface, "target-a:com.example.mail", "Mail"));
    EXPECT_TRUE(waitFor(sheetSurface, "staying-open", "Nothing yet"));
    EXPECT_FALSE(enabled(sheetSurface, "start")) << "start is enabled with nothing picked";

    click(sheetSurface, notesRow);
    ASSERT_TRUE(waitFor(sheetSurface, "pick-a:com.example.notes")) << "the pick did not join the tray";
    ASSERT_TRUE(waitUntil([&] { return enabled(sheetSurface, "start"); })) << "start did not become enabled";
    // The button takes its new look in a quarter of a second.
    settle();
    ASSERT_TRUE(pressUntil(sheetSurface, "start", [&] { return hidden("com.example.mail"); }, 30))
        << "Mail was not hidden: no session started";
    EXPECT_FALSE(hidden("com.example.notes"));
    EXPECT_TRUE(waitUntil([&] { return !shows(sheetSurface, "start-sheet"); })) << "the sheet stayed up over the session";

    clickAt(centreOf(frameOf(sheetIcon)));
    ASSERT_TRUE(waitFor("surface-menu", "menu-end")) << "the session menu did not open";
    settle();
    ASSERT_TRUE(pressUntil("surface-menu", "menu-end", [&] { return shows("surface-confirm", "end-now"); }))
        << "no confirmation to end";
    settle(500);
    EXPECT_TRUE(pressUntil("surface-confirm", "end-now", [&] { return !hidden("com.example.mail"); }, 30))
        << "Mail stayed hidden after the session ended";

    // Ended early: the summary, closed; the sheet opened again keeps Notes
    // picked, and its Start starts the next session at once.
    ASSERT_TRUE(waitFor("surface-summary", "summary-done")) << "no summary after the early end";
    settle();
    ASSERT_TRUE(pressUntil("surface-summary", "summary-done", [&] { return !shows("surface-summary", "summary"); }))
        << "the summary stayed";
    openSheet();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor(sheetSurface, "pick-a:com.example.notes")) << "the pick was not kept";
    ASSERT_TRUE(waitUntil([&] { return enabled(sheetSurface, "start"); }))
        << "start stayed disabled on the sheet opened after an early end";
    settle();
    EXPECT_TRUE(pressUntil(sheetSurface, "start", [&] { return hidden("com.example.mail"); }, 30))
        << "start did not start a second session";
}

// The length menu: above its pill, keys through the flow, the custom
// length's drums by trackpad, wheel, clicks and keys, confirmed by its button.
TEST_F(SheetEndToEnd, TheLengthMenuAndItsDrumsAnswerKeysTrackpadWheelAndClicks) {
    start(sheetScenario);
    openSheet();
    ASSERT_TRUE(pressUntil(sheetSurface, "duration-menu", [&] { return shows(sheetSurface, "duration-3"); }))
        << "the length menu did not open";
    const auto pill = *frameOf(sheetSurface, "duration-menu");
    const auto last = *frameOf(sheetSurface, "duration-3");
    EXPECT_NEAR(last.y + last.height, pill.y - 6 - 5, 1.0) << "the menu does not end 6 pt above its pill";
    EXPECT_NEAR(last.x, pill.x + 5, 1.0);
    EXPECT_LT(frameOf(sheetSurface, "duration-0")->y, last.y) << "the menu does not grow upward";
    EXPECT_TRUE(node(sheetSurface, "duration-1")->value("selected", false)) << "45 minutes is not marked chosen";

    // Down highlights the item after the chosen one; Return chooses it.
    key(sheetDown);
    key(sheetReturn);
    EXPECT_TRUE(waitFor(sheetSurface, "duration-menu", "90")) << "Down and Return did not choose 90 minutes";
    EXPECT_TRUE(waitUntil([&] { return !shows(sheetSurface, "duration-0"); })) << "choosing left the menu open";

    // Up twice from 90 reaches 20, a third wraps to the custom entry, whose
    // Return opens the drums inside the menu.
    ASSERT_TRUE(pressUntil(sheetSurface, "duration-menu", [&] { return shows(sheetSurface, "duration-3"); }));
    key(sheetUp);
    key(sheetUp);
    key(sheetUp);
    key(sheetReturn);
    ASSERT_TRUE(waitFor(sheetSurface, "custom-wheels")) << "Return on Custom… did not open the drums";
    EXPECT_TRUE(shows(sheetSurface, "duration-0")) << "the drums closed the menu";
    EXPECT_TRUE(waitWheel("Minutes", 25)) << "the drums do not open at 25 minutes";
    key(sheetUp);
    EXPECT_TRUE(waitWheel("Minutes", 30)) << "Up did not add 5 minutes";
    key(sheetDown);
    EXPECT_TRUE(waitWheel("Minutes", 25)) << "Down did not take 5 minutes";
    // Escape folds the drums only; a second Escape closes the menu.
    key(sheetEscape);
    EXPECT_TRUE(waitUntil([&] { return !shows(sheetSurface, "custom-wheels"); })) << "Escape left the drums open";
    EXPECT_TRUE(shows(sheetSurface, "duration-0")) << "the first Escape closed the menu";
    key(sheetEscape);
    EXPECT_TRUE(waitUntil([&] { return !shows(sheetSurface, "duration-0"); })) << "the second Escape left the menu open";

    // A click on Custom… opens the drums.
    ASSERT_TRUE(pressUntil(sheetSurface, "duration-menu", [&] { return shows(sheetSurface, "duration-3"); }));
    settle();
    ASSERT_TRUE(pressUntil(sheetSurface, "duration-3", [&] { return shows(sheetSurface, "custom-wheels"); }))
        << "Custom… did not open the drums";
    settle();
    ASSERT_TRUE(waitWheel("Minutes", 25));
    const auto drum = *frameOf(sheetSurface, "wheel-Minutes");
    const desktop::Point middle = centreOf(drum);
    using Phase = desktop::ScrollPhase;

    // The trackpad pulls the drum; each half row of pull steps one value.
    scroll(middle, -10, true, Phase::began);
    scroll(middle, -10, true, Phase::changed);
    EXPECT_TRUE(waitWheel("Minutes", 30)) << "20 points of pull did not step once";
    scroll(middle, 0, true, Phase::ended);
    // Settled: the pull left over is gone, so 10 more points step nothing
    // (unsettled, 9 left over and 10 more would step again).
    scroll(middle, -10, true, Phase::began);
    scroll(middle, -10, true, Phase::changed);
    EXPECT_TRUE(waitWheel("Minutes", 35)) << "the second gesture did not step";
    scroll(middle, 0, true, Phase::ended);
    scroll(middle, -14, true, Phase::began);
    scroll(middle, 0, true, Phase::cancelled);
    scroll(middle, -14, true, Phase::began);
    scroll(middle, 0, true, Phase::ended);
    settle(400);
    EXPECT_EQ(wheelValue("Minutes"), 35) << "a pull short of half a row stepped, or a cancelled one did not settle";
    // One large delta steps several rows.
    scroll(middle, -75, true, Phase::began);
    scroll(middle, 0, true, Phase::ended);
    EXPECT_TRUE(waitWheel("Minutes", 50)) << "75 points of pull did not step three rows";

    // A notched wheel steps exactly one row per event, whatever its size.
    scroll(middle, 5);
    EXPECT_TRUE(waitWheel("Minutes", 45)) << "a notch down the wheel did not step back one";
    scroll(middle, -1);
    EXPECT_TRUE(waitWheel("Minutes", 50)) << "a notch up the wheel did not step one";

    // Clicks on the upper and lower rows step back and on.
    clickAt({middle.x, drum.y + 15});
    EXPECT_TRUE(waitWheel("Minutes", 45)) << "a click on the upper row did not step back";
    clickAt({middle.x, drum.y + drum.height - 15});
    clickAt({middle.x, drum.y + drum.height - 15});
    EXPECT_TRUE(waitWheel("Minutes", 55)) << "clicks on the lower row did not step on";
    const auto hours = *frameOf(sheetSurface, "wheel-Hours");
    clickAt({hours.x + hours.width / 2, hours.y + hours.height - 15});
    EXPECT_TRUE(waitWheel("Hours", 1));
    EXPECT_TRUE(waitFor(sheetSurface, "custom-set", "Set 115 min"));

    click(sheetSurface, "custom-set");
    EXPECT_TRUE(waitUntil([&] { return !shows(sheetSurface, "duration-0"); })) << "the button left the menu open";
    EXPECT_TRUE(waitFor(sheetSurface, "duration-menu", "115")) << "the pill does not show the dialled length";
    EXPECT_TRUE(waitFor(sheetSurface, "start", "115 min"));
}

// The difficulty menu: the card beside the highlighted row, following it at
// one height, gone once the pointer leaves; Return chooses the highlight.
TEST_F(SheetEndToEnd, TheExplanationCardFollowsTheHighlightedDifficulty) {
    start(sheetScenario);
    openSheet();
    ASSERT_TRUE(pressUntil(sheetSurface, "difficulty-menu", [&] { return shows(sheetSurface, "exit-impossible"); }))
        << "the difficulty menu did not open";
    settle();
    EXPECT_FALSE(shows(sheetSurface, "difficulty-explanation")) << "the card shows with nothing highlighted";
    const auto pill = *frameOf(sheetSurface, "difficulty-menu");
    EXPECT_LT(frameOf(sheetSurface, "exit-impossible")->y, pill.y) << "the menu is not above its pill";

    moveTo(centreOf(*frameOf(sheetSurface, "exit-breaks")));
    ASSERT_TRUE(waitFor(sheetSurface, "difficulty-explanation", "Up to two 5-minute breaks", 10)) << "no card for Breaks";
    settle();
    const auto menuLeft = frameOf(sheetSurface, "exit-breaks")->x - 5;
    auto card = *frameOf(sheetSurface, "difficulty-explanation");
    const double height = card.height;
    EXPECT_NEAR(card.y + card.height / 2, centreOf(*frameOf(sheetSurface, "exit-breaks")).y, 1.0) << "not beside Breaks";
    EXPECT_NEAR(card.x + card.width, menuLeft - 10, 1.0) << "not 10 pt left of the menu";
    EXPECT_GE(card.width, 150.0);
    EXPECT_LE(card.width, 212.0);

    moveTo(centreOf(*frameOf(sheetSurface, "exit-impossible")));
    ASSERT_TRUE(waitFor(sheetSurface, "difficulty-explanation", "No way out until the timer ends", 10));
    settle();
    card = *frameOf(sheetSurface, "difficulty-explanation");
    EXPECT_NEAR(card.y + card.height / 2, centreOf(*frameOf(sheetSurface, "exit-impossible")).y, 1.0)
        << "the card did not follow the highlight";
    EXPECT_DOUBLE_EQ(card.height, height) << "the card changed its height with the mode";

    // Return chooses the highlighted difficulty and closes the menu.
    key(sheetReturn);
    EXPECT_TRUE(waitFor(sheetSurface, "difficulty-menu", "Impossible")) << "Return did not choose Impossible";
    EXPECT_TRUE(waitUntil([&] { return !shows(sheetSurface, "exit-easy"); }));

    // The pointer leaving the menu takes the card away.
    ASSERT_TRUE(pressUntil(sheetSurface, "difficulty-menu", [&] { return shows(sheetSurface, "exit-impossible"); }));
    settle();
    moveTo(centreOf(*frameOf(sheetSurface, "exit-typing")));
    ASSERT_TRUE(waitFor(sheetSurface, "difficulty-explanation", "Type a passage", 10));
    moveTo({pill.x + 20, pill.y + pill.height + 60});
    EXPECT_TRUE(waitUntil([&] { return !shows(sheetSurface, "difficulty-explanation"); }, 10))
        << "the card stayed after the pointer left the menu";
    EXPECT_TRUE(shows(sheetSurface, "exit-typing")) << "leaving the menu closed it";
}

// A browser window's tab panel: its tabs, a tab kept, the whole window,
// the hover preview of a tab behind the front one; the whole browser's row
// asks to see its tabs; a row's hover preview sketches its window.
TEST_F(SheetEndToEnd, TheTabPanelOfAWindowRowAndOfABrowserRowAndTheirPreviews) {
    start(sheetSafariScenario);
    openSheet();
    const std::string windowRow = "target-w:com.apple.Safari*";
    ASSERT_TRUE(waitFor(sheetSurface, windowRow, "Safari")) << "no row for Safari's window";

    // The row's hover preview: a sketch of the window, its strip and caption.
    ASSERT_TRUE(hoverUntil(sheetSurface, windowRow, [&] { return shows(hoverSurface, hoverSurface, "4 tabs"); }))
        << "no preview of Safari's window";
    const auto preview = texts(*node(hoverSurface, hoverSurface));
    for (const auto* part : {"Inbox", "News", "Docs", "mail.example.net", "Safari"}) {
        EXPECT_NE(preview.find(part), std::string::npos) << part << " missing from " << preview;
    }
    EXPECT_EQ(preview.find("Wiki"), std::string::npos) << "the strip shows more than three tabs";
    EXPECT_TRUE(shows(hoverSurface, "hover-hint", "turn on Real previews")) << "no hint of the previews setting";

    openPanel(windowRow, "Safari");
    const std::string panel = "surface-tabs";
    EXPECT_TRUE(shows(panel, "tab-panel", "4 tabs"));
    EXPECT_TRUE(shows(panel, "whole-app", "Whole window"));
    EXPECT_TRUE(shows(panel, "whole-app", "All 4 tabs, and any new ones you open"));
    EXPECT_FALSE(shows(panel, "tab-filter")) << "a filter for four tabs";
    EXPECT_TRUE(shows(panel, "tab-panel", "Nothing from this window yet"));
    const auto panelText = texts(*node(panel, "tab-panel"));
    EXPECT_EQ(panelText.find("runs on its own"), std::string::npos) << "a note under Safari's tabs";
    EXPECT_EQ(panelText.find("shows only the tab in front"), std::string::npos);

    // A tab behind the front one: its own preview, drawn.
    std::string news;
    for (const auto& child : node(panel, "tab-panel")->value("children", json::array())) {
        const auto id = child.value("identifier", "");
        if (id.starts_with("tab-") && texts(child).find("News") != std::string::npos) news = id;
    }
    ASSERT_FALSE(news.empty()) << "no row for the News tab: " << panelText;
    EXPECT_TRUE(hoverUntil(panel, news, [&] { return shows(hoverSurface, hoverSurface, "Tab 2 of 4"); }))
        << "no preview of the hovered tab";
    EXPECT_TRUE(shows(hoverSurface, hoverSurface, "news.example.org"));

    click(panel, news);
    EXPECT_TRUE(waitFor(panel, "tab-panel", "Keeping 1 tab")) << "a click did not keep the tab";
    // Between the panel's count and its Done button a faint mark is drawn
    // that is not the same from run to run.
    const auto done = frameOf(panel, "tabs-done");
    ASSERT_TRUE(done) << "the panel has no Done button";
    checkPicture("sheet-tab-panel-desktop", {{done->x - 170, done->y, 160, done->height}});
    EXPECT_TRUE(node(panel, news) && node(panel, news)->value("selected", false));
    click(panel, "whole-app");
    EXPECT_TRUE(waitFor(panel, "tab-panel", "Keeping the whole window"));
    EXPECT_TRUE(waitFor(panel, "tab-panel", "All included"));
    closePanel();
    EXPECT_TRUE(waitFor(sheetSurface, "pick-w:com.apple.Safari*")) << "the whole window did not join the tray";

    // The whole browser's row: its panel offers to see the tabs.
    click(sheetSurface, "app-search");
    type("safari");
    const std::string browserRow = "target-b:com.apple.Safari*";
    ASSERT_TRUE(waitFor(sheetSurface, browserRow)) << "no row for the whole of Safari";
    settle();
    EXPECT_TRUE(hoverUntil(sheetSurface, browserRow, [&] { return shows(hoverSurface, hoverSurface, "1 window"); }))
        << "no preview of the whole browser";
    openPanel(browserRow, "Safari");
    EXPECT_TRUE(shows(panel, "whole-app", "Whole app"));
    EXPECT_TRUE(shows(panel, "whole-app", "Every Safari window, as it is"));
    closePanel();
}

// The notes under the tabs of a browser that shows only its front tab's
// address, and of one that runs as an app of its own.
TEST_F(SheetEndToEnd, TheTabPanelNotesOfOtherBrowsers) {
    start(sheetOtherBrowsersScenario);
    openSheet();
    openPanel("target-w:org.mozilla.firefox*", "Firefox");
    EXPECT_TRUE(shows("surface-tabs", "tab-panel", "Firefox shows only the tab in front"));
    closePanel();
    openPanel("target-w:com.google.Chrome.beta*", "Chrome Beta");
    EXPECT_TRUE(shows("surface-tabs", "tab-panel", "Chrome Beta runs on its own. Its other copies stay hidden."));
    closePanel();
}

// A live picture of the hovered window when real previews are on and the
// desktop allows Screen Recording: no sketch and no hint.
TEST_F(SheetEndToEnd, TheHoverPreviewShowsTheLiveWindowWhenAllowed) {
    start(sheetSafariScenario, true);
    ASSERT_TRUE(waitUntil([&] { return window(sheetIcon).has_value(); })) << "no menu-bar icon";
    ASSERT_TRUE(desk->setPermission(pid, desktop::Permission::screenRecording, desktop::PermissionState::granted));
    openSheet();
    const std::string windowRow = "target-w:com.apple.Safari*";
    ASSERT_TRUE(waitFor(sheetSurface, windowRow));
    ASSERT_TRUE(hoverUntil(sheetSurface, windowRow, [&] { return shows(hoverSurface, hoverSurface, "4 tabs"); }))
        << "no preview of Safari's window";
    // The capture comes in its own time.
    const bool live = waitUntil(
        [&] {
            return shows(hoverSurface, hoverSurface, "4 tabs") && !shows(hoverSurface, hoverSurface, "News");
        },
        10);
    EXPECT_TRUE(live) << "the preview did not turn to the live window: "
                      << (node(hoverSurface, hoverSurface) ? texts(*node(hoverSurface, hoverSurface)) : "none");
    EXPECT_FALSE(shows(hoverSurface, "hover-hint")) << "a hint with a live picture";
    checkPicture("sheet-hover-live-desktop", {}, std::pair{sheetSurface, windowRow});

    // A tab behind the front one cannot show live: its sketch, and a hint.
    openPanel(windowRow, "Safari");
    EXPECT_TRUE(hoverUntil("surface-tabs", "tab-2", [&] { return shows(hoverSurface, hoverSurface, "Tab 2 of 4"); }))
        << "no preview of the hovered tab";
    EXPECT_TRUE(waitFor(hoverSurface, "hover-hint", "Only the tab in front can show live"));
    EXPECT_TRUE(shows(hoverSurface, hoverSurface, "Inbox")) << "no strip in the tab's sketch";
}

// The permission prompt from a browser row's panel: each step's pill,
// buttons and primary label; Safari refused on the desktop's own prompt,
// then switched on in the desktop's settings window that "Open Settings"
// opens; the session facts unfolded; then the browser's window can be
// picked by its tabs.
TEST_F(SheetEndToEnd, ThePermissionPromptFollowsTheDesktopsPermissionStore) {
    start(sheetUnaskedScenario);
    openSheet();
    const std::string panel = "surface-tabs", prompt = "surface-permission";
    const auto openPrompt = [&](const std::string& search, const std::string& name) {
        click(sheetSurface, "app-search");
        type(search);
        // The rows move as the filter narrows: the other browser's row gone,
        // the list has taken every letter, and a click lands where it aims.
        const std::string safari = "target-b:com.apple.Safari*", firefox = "target-b:org.mozilla.firefox*";
        ASSERT_TRUE(waitUntil([&] { return !shows(sheetSurface, name == "Safari" ? firefox : safari); }))
            << "the search did not narrow the list to " << name;
        settle();
        openPanel(name == "Safari" ? safari : firefox, name);
        EXPECT_TRUE(waitFor(panel, "tab-panel", "Allow Tarnhollow to see " + name + "’s tabs", 10))
            << (node(panel, "tab-panel") ? texts(*node(panel, "tab-panel")) : "no panel");
        ASSERT_TRUE(pressUntil(panel, "allow-tabs", [&] { return shows(prompt, "permission"); }, 20))
            << "Set up… did not open the prompt for " << name;
        settle();
        EXPECT_TRUE(shows(prompt, "permission", "Let Tarnhollow use " + name));
        EXPECT_TRUE(shows(prompt, "permission-status", "Not set up yet"));
        EXPECT_TRUE(shows(prompt, "permission-primary", "Continue"));
        EXPECT_TRUE(enabled(prompt, "permission-primary"));
        EXPECT_TRUE(shows(prompt, "permission-back"));
        EXPECT_FALSE(shows(prompt, "open-settings"));
    };

    // Safari: the system asks and the person refuses.
    openPrompt("safari", "Safari");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(shows(prompt, "permission", "So you can pick a tab, and stay on it."));
    // The session facts unfold and fold.
    EXPECT_FALSE(shows(prompt, "permission", "Power button always works"));
    click(prompt, "session-facts");
    EXPECT_TRUE(waitFor(prompt, "permission", "Power button always works")) << "the facts did not unfold";
    for (const auto* fact : {"Other apps hide", "Your windows come back", "Other pages bounce back",
                             "Notifications still show", "Sign in before you start"}) {
        EXPECT_TRUE(shows(prompt, "permission", fact)) << fact;
    }
    settle();
    click(prompt, "session-facts");
    EXPECT_TRUE(waitUntil([&] { return !shows(prompt, "permission", "Power button always works"); }))
        << "the facts did not fold";

    click(prompt, "permission-primary");
    // The desktop asks, naming the app and the browser; the person refuses.
    ASSERT_TRUE(waitForDesktopElement("prompt-deny")) << "the desktop showed no prompt";
    EXPECT_TRUE(desktopElement("permission-prompt", "“Tarnhollow” wants access to control “Safari”."));
    EXPECT_TRUE(desktopElement("prompt-allow", "Allow"));
    EXPECT_TRUE(waitFor(prompt, "permission-status", "Waiting for macOS")) << "the card did not wait for the answer";
    pressDesktopElement("prompt-deny", "Don’t Allow");
    ASSERT_TRUE(waitFor(prompt, "permission-status", "Not allowed")) << "the refusal was not shown";
    EXPECT_FALSE(desktopElement("prompt-deny")) << "the answered prompt stayed";
    EXPECT_TRUE(waitFor(prompt, "permission-primary", "Check again"));
    EXPECT_TRUE(shows(prompt, "open-settings", "Open Settings"));
    EXPECT_TRUE(shows(prompt, "permission", "Turn on Tarnhollow under Automation."));
    // Not yet allowed: "Check again" stays where it is.
    settle();
    click(prompt, "permission-primary");
    settle(1000);
    EXPECT_TRUE(shows(prompt, "permission-status", "Not allowed"));

    // "Open Settings": the desktop's settings window at Automation, with the
    // app's switch for Safari off; the person turns it on and closes it, and
    // "Check again" finds the grant.
    settle();
    click(prompt, "open-settings");
    ASSERT_TRUE(waitForDesktopElement("settings-switch:*", "Safari")) << "no switch for Safari in the settings";
    EXPECT_TRUE(desktopElement("settings-page-automation")->node.value("selected", false));
    EXPECT_TRUE(desktopElement("privacy-settings", "Tarnhollow"));
    EXPECT_EQ(desktopElement("settings-switch:*", "Safari")->node.value("value", ""), "0");
    pressDesktopElement("settings-switch:*", "Safari");
    EXPECT_EQ(desktopElement("settings-switch:*", "Safari")->node.value("value", ""), "1");
    pressDesktopElement("settings-close");
    ASSERT_TRUE(waitUntil([&] { return !desktopElement("settings-close"); })) << "the settings window stayed";
    EXPECT_TRUE(shows(prompt, "permission-status", "Not allowed")) << "the card changed before Check again";
    ASSERT_TRUE(pressUntil(prompt, "permission-primary", [&] { return shows(prompt, "permission-status", "Allowed"); }))
        << "Check again did not find the grant";
    EXPECT_TRUE(waitFor(prompt, "permission-primary", "Choose a tab"));
    EXPECT_FALSE(shows(prompt, "open-settings"));
    // The status's pill comes in with a transition that a loaded machine
    // has not always finished by the picture.
    const auto status = frameOf(prompt, "permission-status");
    ASSERT_TRUE(status) << "the prompt shows no status";
    checkPicture("sheet-permission-allowed-desktop", {status->insetBy(-6, -4)});
    const auto primary = *frameOf(prompt, "permission-primary");
    const auto card = frameOf(prompt);
    EXPECT_LE(primary.x + primary.width, card.x + card.width) << "the primary button lies outside the card";
    settle();
    ASSERT_TRUE(pressUntil(prompt, "permission-primary", [&] { return !shows(prompt, "permission"); }))
        << "Choose a tab left the prompt up";
    EXPECT_TRUE(waitFor(sheetSurface, "target-w:com.apple.Safari*", "Safari", 30)) << "Safari's window did not show";
    settle();

    // Firefox: read through Accessibility. The desktop's prompt sends the
    // person to its settings, where they turn the app's switch on while the
    // card waits.
    click(sheetSurface, "app-search");
    for (int letter = 0; letter < 6; ++letter) key(sheetBackspace);
    openPrompt("firefox", "Firefox");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(shows(prompt, "permission", "Firefox can’t be scripted, so Tarnhollow reads its tabs through Accessibility."));
    click(prompt, "permission-primary");
    ASSERT_TRUE(waitFor(prompt, "permission-status", "Waiting for macOS")) << "the prompt is not waiting";
    EXPECT_FALSE(enabled(prompt, "permission-primary")) << "Continue stays pressable while the system asks";
    EXPECT_TRUE(shows(prompt, "permission-primary", "Continue"));
    EXPECT_TRUE(enabled(prompt, "permission-back"));
    ASSERT_TRUE(waitForDesktopElement("prompt-open-settings", "Open System Settings")) << "the desktop showed no prompt";
    EXPECT_TRUE(desktopElement("permission-prompt",
                               "“Tarnhollow” would like to control this computer using accessibility features."));
    EXPECT_TRUE(desktopElement("permission-prompt",
                               "Grant access to this application in Privacy & Security settings, located in System Settings."));
    EXPECT_TRUE(desktopElement("prompt-deny", "Deny"));
    pressDesktopElement("prompt-open-settings");
    ASSERT_TRUE(waitForDesktopElement("settings-switch:*", "Tarnhollow")) << "no switch for the app in the settings";
    EXPECT_FALSE(desktopElement("prompt-open-settings")) << "the prompt stayed over the settings";
    EXPECT_TRUE(desktopElement("settings-page-accessibility")->node.value("selected", false));
    EXPECT_EQ(desktopElement("settings-switch:*", "Tarnhollow")->node.value("value", ""), "0");
    EXPECT_TRUE(shows(prompt, "permission-status", "Waiting for macOS")) << "the prompt's button answered for the person";
    pressDesktopElement("settings-switch:*", "Tarnhollow");
    // Should it fail, the switch's state tells a press that missed from a
    // grant the app's check never saw.
    const auto switchReads = [&] {
        auto shown = desktopElement("settings-switch:*", "Tarnhollow");
        return shown ? shown->node.value("value", "?") : std::string("nothing");
    };
    ASSERT_TRUE(waitFor(prompt, "permission-status", "Allowed"))
        << "the grant was not seen; the app's switch reads " << switchReads();
    EXPECT_EQ(desktopElement("settings-switch:*", "Tarnhollow")->node.value("value", ""), "1");
    EXPECT_TRUE(waitFor(prompt, "permission-primary", "Choose a tab"));
    EXPECT_TRUE(enabled(prompt, "permission-primary"));
}

// Two copies of a picked browser: the check before the session offers to
// quit the second, then starts.
TEST_F(SheetEndToEnd, ThePreflightQuitsTheSecondCopyThenStarts) {
    start(sheetTwoCopiesScenario);
    openSheet();
    const std::string row = "target-w:com.apple.Safari*";
    ASSERT_TRUE(waitFor(sheetSurface, row)) << "no row for Safari's window";
    openPanel(row, "Safari");
    click("surface-tabs", "whole-app");
    ASSERT_TRUE(waitFor("surface-tabs", "tab-panel", "Keeping the whole window"));
    closePanel();
    ASSERT_TRUE(waitUntil([&] { return enabled(sheetSurface, "start"); })) << "start did not become enabled";
    settle();
    const std::string check = "surface-preflight";
    ASSERT_TRUE(pressUntil(sheetSurface, "start", [&] { return shows(check, "preflight"); }, 30)) << "no check before the session";
    EXPECT_TRUE(shows(check, "preflight", "One thing to fix first"));
    EXPECT_TRUE(shows(check, "preflight", "Safari is running twice"));
    EXPECT_TRUE(enabled(check, "quit-second"));
    EXPECT_FALSE(enabled(check, "preflight-start"));
    settle();

    click(check, "quit-second");
    ASSERT_TRUE(waitFor(check, "preflight", "All clear", 30)) << "the second copy was not quit";
    EXPECT_TRUE(shows(check, "preflight", "Only one copy of Safari is open"));
    EXPECT_FALSE(shows(check, "quit-second"));
    int copies = 0;
    for (const auto& app : desk->runningApps()) copies += app.bundleID == "com.apple.Safari" && !app.terminated;
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(waitUntil([&] { return enabled(check, "preflight-start"); }));
    settle();
    ASSERT_TRUE(pressUntil(check, "preflight-start", [&] { return hidden("com.example.notes"); }, 30))
        << "the session did not start: Notes is not hidden";
    EXPECT_FALSE(hidden("com.apple.Safari"));
}

}  // namespace
}  // namespace tarnhollow::ui
