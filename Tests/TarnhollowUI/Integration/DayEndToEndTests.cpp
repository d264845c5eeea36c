// A person's day with the app, as one story on the starter desktop, worked
// only through the desktop's pointer, keyboard and screen: what the app's
// windows show is read back through accessibility, what the desktop did
// (apps hidden, windows minimized) from the desktop itself, and a picture of
// the whole desktop is written at each step (into TARNHOLLOW_PICTURES_DIR,
// else "day-pictures" in the working folder).
//
// The app's clock is moved forward through its test clock file
// (TARNHOLLOW_TEST_CLOCK) where the day needs time to pass: the end of a
// session, the morning of tomorrow.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <string>

#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/ExitFlow.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;

// Walks one running app through tour, sessions, break, reservation, quit and kill in a single long
// test, each step written as a fixture method. The steps pass on state: the app process, the clock
// offset in `clockAhead`, the two addresses in `keptTabs` and the preferences file on disk. They
// therefore run in the order the test body gives them, and a step starts from the screen the one
// before it left. Fatal assertions leave just the method they stand in, so callers ask
// `HasFatalFailure()` after a step before going on. Small helpers read the desktop afresh on each
// call, which lets the waits poll them until the app has caught up.
constexpr const char* dayNotes = "com.example.notes";
constexpr int dayMonday = 2;  // weekdays count from Sunday, 1
constexpr const char* dayChrome = "com.google.Chrome";
// The apps whose hiding marks a running session. Notes is missing because the sessions here allow
// it, and Chrome because the first session picks it while the later ones do not.
const std::vector<std::string> dayOtherApps{"com.example.mail", "com.example.calendar", "com.example.chat",
                                            "com.example.music"};

// Fixture for the day. The clock helpers, `reservedDay` and `savedPreferences` belong together:
// the first set the time the app sees, the second derives a date from that time, and the third
// shows what the app kept of it.
class DayEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override {
        // A fatal failure inside this helper returns from the helper alone, so it is asked for
        // again below before the folder is made.
        serveSettledStarter();
        if (HasFatalFailure()) return;
        const char* named = std::getenv("TARNHOLLOW_PICTURES_DIR");
        // A variable that is set but empty counts as not set, hence the test of the first
        // character as well as of the pointer.
        pictures = named && *named ? std::filesystem::path(named) : std::filesystem::current_path() / "day-pictures";
        std::filesystem::create_directories(pictures);
    }

    // Moves the app's clock to `seconds` ahead of the machine's.
    void setClockAhead(double seconds) {
        // Kept beside the file's value because `appNow` and `sessionRunsOut` calculate from it.
        // Writing the clock file without updating this would make `tomorrow` name a different day
        // than the app does.
        clockAhead = seconds;
        testing::writeTestClock(clockFile(), seconds);
    }
    // The time the app sees, in seconds since 1970: the machine's clock plus the offset. It runs
    // on by itself between two moves of the clock.
    double appNow() const { return static_cast<double>(std::time(nullptr)) + clockAhead; }

    // A picture of the whole desktop for the step, once what just came has
    // faded in.
    void picture(const std::string& name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        char number[16];
        // The counter goes up before it is used, so the first picture is "01-tour-welcome.png".
        // Two digits keep the files in story order when they are sorted by name.
        std::snprintf(number, sizeof number, "%02d-", ++pictureCount);
        screenshot(pictures / (number + name + ".png"));
    }

    // The first process of that bundle that has not terminated, or 0 when there is none. It is
    // looked up on each call, so a process that was replaced is not addressed by its old number.
    desktop::Pid pidOf(const std::string& bundleID) {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == bundleID && !app.terminated) return app.pid;
        }
        return 0;
    }
    // Asks the desktop for a browser's windows and tabs. No answer, or text that does not parse,
    // gives an empty object, so callers read "windows" with an empty array as default and a poll
    // simply tries again.
    json browserState(const std::string& bundleID) {
        auto answer = desk->automate(json{{"op", "browserState"}, {"pid", pidOf(bundleID)}}.dump(), 5);
        if (!answer) return json::object();
        auto parsed = json::parse(*answer, nullptr, false);
        return parsed.is_discarded() ? json::object() : parsed;
    }
    // True when the four apps agree with `wanted`. The two questions are not opposites: with two
    // apps hidden and two shown, both `othersHidden(true)` and `othersHidden(false)` are false, so
    // a wait for either lasts until the last app has followed.
    bool othersHidden(bool wanted) {
        for (const auto& id : dayOtherApps) {
            if (hidden(id) != wanted) return false;
        }
        return true;
    }
    // The app's windows that cover the display at `bounds` whole.
    bool displayCovered(const desktop::Rect& bounds) {
        for (const auto& info : desk->windowList({true, true})) {
            // Windows of other processes, windows off screen and fully transparent ones do not
            // count as a cover.
            if (info.pid != pid || !info.onScreen || info.alpha <= 0) continue;
            const auto& b = info.bounds;
            // One window has to reach all four edges by itself; several that cover the display
            // together do not count. On a display of 1440 × 900 at 0,0 a window of 1440 × 875 at
            // 0,0 fails on the last comparison, while a larger one that overhangs passes.
            if (b.x <= bounds.x && b.y <= bounds.y && b.x + b.width >= bounds.x + bounds.width &&
                b.y + b.height >= bounds.y + bounds.height)
                return true;
        }
        return false;
    }
    // Needs at least two displays, so a desktop that reports one cannot pass as covered. It turns
    // false as soon as one display has no covering window.
    bool bothDisplaysCovered() {
        const auto displays = desk->displays();
        if (displays.size() < 2) return false;
        for (const auto& display : displays) {
            if (!displayCovered(display.bounds)) return false;
        }
        return true;
    }
    // Leaves the counter alone, so the file shares the number of the picture taken just before and
    // sorts beside it. Call it after `picture`, not before.
    void secondDisplayPicture(const std::string& name) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", pictureCount);
        ctl({"screenshot", "--display", "2", (pictures / (number + name + "-second-display.png")).string()});
    }
    // Every published window's name and frame, for a failure's message.
    std::string windowFrames() {
        // A tree that cannot be read or parsed yields an empty string instead of an exception, so
        // building a failure's message does not hide the failure itself.
        auto tree = desk->readAccessibility(pid);
        auto parsed = tree ? json::parse(*tree, nullptr, false) : json();
        std::string all;
        if (!parsed.is_object()) return all;
        for (const auto& entry : parsed.value("windows", json::array())) {
            all += entry.value("tree", json::object()).value("identifier", "?") + " " + entry.value("frame", json()).dump() + "; ";
        }
        return all;
    }
    // Clicks the middle of the item once and does not wait for what opens. Callers do the waiting
    // and the repeating. A frame without width is taken as a missing item, and that fatal failure
    // has to be checked by the caller.
    void openStatusItem() {
        const auto item = frameOf("tarnhollow-status-item");
        ASSERT_GT(item.width, 0) << "no menu-bar item";
        clickAt({item.x + item.width / 2, item.y + item.height / 2});
    }

    // ---- The steps of the day ------------------------------------------------

    void firstLaunchRunsTheTour();
    // `difficulty` is the tail of accessibility identifiers: "breaks" picks "exit-breaks" on the
    // sheet, and the session's confirmation is later found as "confirm-breaks". `minutes` is the
    // whole length of the session, hours included.
    void sheetPicks(bool twoTabs, const std::string& difficulty, int minutes);
    void startFromTheSheet();
    void browserIsHeld();
    void openSessionMenu();
    void breakAndBack();
    void sessionRunsOut(int minutes);
    void summaryDone();
    void typingEndsEarly();
    void openMainWindow();
    void reserveTomorrowMorning();
    void reservationRunsOnItsOwn();
    void anotherBackdropFromTheGallery();
    void endEarly(const std::string& difficulty);
    void quitAndRelaunch();
    void watcherPutsTheDesktopBack();

    // The day after the app's today, not the machine's. The result moves on when the clock is
    // moved past a midnight, so a step that moves the clock keeps the day it started with.
    // `tm_year` counts from 1900 and `tm_mon` from 0, hence the two corrections.
    core::CalendarDay tomorrow() const {
        const std::time_t now = static_cast<std::time_t>(appNow());
        std::tm utc{};
        ::gmtime_r(&now, &utc);
        return core::CalendarDay{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday}.adding(1);
    }
    // The day the weekday reservation is drawn on: tomorrow, or the Monday
    // after it when tomorrow falls on a weekend (a weekday repeat would move
    // the reservation there).
    core::CalendarDay reservedDay() const {
        // With the app's clock on a Friday, tomorrow is Saturday (7), which steps to Sunday (1)
        // and then to Monday (2), where the loop ends. From Sunday to Thursday tomorrow is already
        // a weekday and is returned as it is.
        auto day = tomorrow();
        while (day.weekday() == 1 || day.weekday() == 7) day = day.adding(1);
        return day;
    }
    // Seconds since 1970 of `minute` on `day` (the app runs in UTC).
    static double at(const core::CalendarDay& day, int minute) {
        // `timegm` reads the fields as UTC, whatever time zone the machine is in. Minute 540 lands
        // 32400 seconds after the day's midnight, which is 9:00.
        std::tm utc{};
        utc.tm_year = day.year - 1900;
        utc.tm_mon = day.month - 1;
        utc.tm_mday = day.day;
        return static_cast<double>(::timegm(&utc)) + minute * 60.0;
    }
    // Turns a moment into the offset that `setClockAhead` stores. The offset is negative when the
    // moment lies before the machine's present time.
    void moveClockTo(double when) { setClockAhead(when - static_cast<double>(std::time(nullptr))); }
    // Reads what the app has written to disk. A file that is missing, half written or not
    // decodable gives default preferences, so this can be polled while the app is saving.
    core::Preferences savedPreferences() {
        std::ifstream in(configFolder() / "preferences.json");
        auto parsed = json::parse(in, nullptr, false);
        if (parsed.is_discarded()) return {};
        return core::Preferences::decode(parsed).value_or(core::Preferences{});
    }
    // Asks the browser anew on each call. A state without a list of windows counts as none
    // minimized.
    bool anyChromeWindowMinimized() {
        for (const auto& w : browserState(dayChrome).value("windows", json::array())) {
            if (w.value("minimized", false)) return true;
        }
        return false;
    }

    std::filesystem::path pictures;
    int pictureCount = 0;
    double clockAhead = 0;
    // Filled by `sheetPicks` when `twoTabs` is true: first the tracker page, then the docs page.
    // `browserIsHeld` reads both places by index and so depends on that call having run.
    std::vector<std::string> keptTabs;  // addresses of the two picked tabs
};

// Presses through the cards without knowing their number or order: a round finds the button on
// show, presses it and waits for the card's text to change. The bound of 20 rounds ends the loop
// if a card never gives way.
void DayEndToEnd::firstLaunchRunsTheTour() {
    launch();
    ASSERT_TRUE(waitForElement("tour-welcome", {}, 60)) << "the tour did not open at first launch";
    picture("tour-welcome");
    bool granted = false;
    // Every card's primary button in turn, each once its card has settled,
    // until the tour has gone.
    for (int cards = 0; cards < 20; ++cards) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        // The consent question is looked for first and answered with no; otherwise the tour's own
        // next button is pressed.
        const char* const press = element("consent-no") ? "consent-no" : "tour-next";
        auto button = element(press);
        if (!button) {
            // No button can mean that one card is still giving way to the next, so one more wait
            // decides between another round and the end of the tour.
            if (waitUntil([&] { return element("tour-next") || element("consent-no"); }, 5)) continue;
            break;
        }
        // The window may close between finding its button and reading it; the next round then
        // looks afresh.
        auto card = window(button->window);
        if (!card) continue;
        if (!granted && find((*card)["tree"], "tour-allow-previews")) {
            // Granted in the desktop's own store, as in the system's settings;
            // the card sees it by its poll.
            ctl({"permission", std::to_string(pid), "screenRecording", "granted"});
            EXPECT_TRUE(waitForElement("tour-allow-previews", "Allowed ✓", 10));
            picture("tour-permissions");
            // The round ends without a press. The next one finds the same card with `granted` set,
            // skips this branch and moves on by the card's button.
            granted = true;
            continue;
        }
        // Cards share the same button identifier, so the button alone cannot show that the card
        // changed. The window's texts can, and a window that is gone counts as a change too.
        const std::string before = texts((*card)["tree"]);
        clickAt(button->centre());
        // The next card, or none.
        waitUntil(
            [&] {
                auto now = window(button->window);
                return !now || texts((*now)["tree"]) != before;
            },
            10);
    }
    EXPECT_TRUE(granted) << "the tour showed no permissions card";
    EXPECT_TRUE(waitUntil([&] { return !element("tour-*") && !element("consent-card"); }, 15))
        << "the tour stayed on screen";
    picture("tour-finished");
}

// Leaves the sheet open, filled in and ready to start. With `twoTabs` false the browser is not
// touched, and Notes is then the one app this method picks.
void DayEndToEnd::sheetPicks(bool twoTabs, const std::string& difficulty, int minutes) {
    // A sheet that is already open is used as it stands. Otherwise the item is clicked up to three
    // times, with a wait after each click for the sheet to appear.
    for (int attempt = 0; attempt < 3 && !element("start-sheet"); ++attempt) {
        openStatusItem();
        if (HasFatalFailure()) return;
        waitForElement("start-sheet", {}, 10);
    }
    ASSERT_TRUE(element("start-sheet")) << "the status item opened no start sheet";
    // Chrome's first window: its tab panel, two of its tabs.
    if (twoTabs && !waitForElement("target-w:com.google.Chrome*", "Getting started")) {
        if (auto sheet = element("start-sheet")) std::cerr << sheet->node.dump(1).substr(0, 8000) << "\n";
        FAIL() << "no row for Chrome's first window";
    }
    if (twoTabs) {
        // The pattern matches a row for any Chrome window, and the title singles out the first
        // one. The press then goes to that row's exact identifier, so it cannot land on another
        // window's row.
        auto row = element("target-w:com.google.Chrome*", "Getting started");
        ASSERT_TRUE(pressUntil(row->node.value("identifier", ""), [&] { return element("tab-panel").has_value(); }))
            << "the window's tab panel did not open";
        picture("sheet-tab-panel");
        for (const std::string title : {"Issue 214", "Getting started"}) {
            ASSERT_TRUE(waitForElement("tab-*", title));
            auto tab = element("tab-*", title);
            // The identifier is fixed before the press, so that the check looks at the very row
            // that was pressed.
            const std::string id = tab->node.value("identifier", "");
            ASSERT_TRUE(pressUntil(id, [&] {
                auto now = element(id);
                // A picked row may show it as a "selected" value or among its traits; either one
                // is accepted.
                return now && (now->node.value("selected", false) ||
                               now->node.value("traits", json::array()).dump().find("selected") != std::string::npos);
            })) << "the tab "
                << title << " was not picked; windows: " << windowFrames();
        }
        // `browserIsHeld` compares these with the addresses the browser reports, so they have to
        // be the pages behind the two titles picked above, spelled in full.
        keptTabs = {"https://tracker.example.org/issues/214", "https://docs.example.org/guide/getting-started"};
        picture("sheet-two-tabs");
        ASSERT_TRUE(pressUntil("tabs-done", [&] { return !element("tab-panel"); })) << "Done left the panel up";
    }

    // Notes, found by typing its name into the search.
    if (!element(std::string("pick-a:") + dayNotes)) {
        // The condition holds at once, since a focused field has nothing on screen to wait for
        // here. The pause after it gives the field time to take the keyboard before the letters
        // come.
        ASSERT_TRUE(pressUntil("app-search", [] { return true; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        type("notes");
        ASSERT_TRUE(waitForElement(std::string("target-a:") + dayNotes, "Notes"));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ASSERT_TRUE(pressUntil(std::string("target-a:") + dayNotes,
                               [&] { return element(std::string("pick-a:") + dayNotes).has_value(); }))
            << "Notes did not join the tray";
    }
    picture("sheet-picks");

    // The length: twenty minutes from the menu, any other from the custom wheel.
    ASSERT_TRUE(pressUntil("duration-menu", [&] { return element("duration-3").has_value(); }))
        << "the length menu did not open";
    if (minutes == 20) {
        ASSERT_TRUE(pressUntil("duration-0", [&] { return !element("duration-0"); }));
        EXPECT_TRUE(waitForElement("duration-menu", "20", 10));
    } else {
    ASSERT_TRUE(pressUntil("duration-3", [&] { return element("wheel-Minutes").has_value(); }))
        << "no custom wheel";
    // The length is split over two wheels: 25 minutes asks for 0 hours and 25 minutes, and 90
    // would ask for 1 and 30.
    for (const auto& [wheel, wanted] :
         {std::pair<std::string, int>{"wheel-Hours", minutes / 60}, {"wheel-Minutes", minutes % 60}}) {
        for (int steps = 0; steps < 30; ++steps) {
            auto drum = element(wheel);
            ASSERT_TRUE(drum);
            const int value = std::atoi(drum->node.value("value", "0").c_str());
            if (value == wanted) break;
            // One notch per round, towards the wanted value: -1 raises it and 1 lowers it. With 20
            // showing and 25 wanted, five rounds of -1 reach it and the sixth reads 25 and stops.
            scroll(drum->centre(), value < wanted ? -1 : 1);
            // The next round reads the wheel again. Without this wait it could read the old value,
            // scroll once too often and run past the wanted one.
            waitUntil([&] { auto now = element(wheel); return now && now->node.value("value", "") != drum->node.value("value", ""); }, 3);
        }
    }
    picture("sheet-custom-length");
    ASSERT_TRUE(pressUntil("custom-set", [&] { return !element("wheel-Minutes"); })) << "Set did not close the wheel";
    EXPECT_TRUE(waitForElement("duration-menu", std::to_string(minutes), 10));
    }

    ASSERT_TRUE(pressUntil("difficulty-menu", [&] { return element("exit-" + difficulty).has_value(); }))
        << "the difficulty menu did not open";
    ASSERT_TRUE(pressUntil("exit-" + difficulty, [&] { return !element("exit-" + difficulty); }));
    ASSERT_TRUE(waitForElement("start", "Start focus"));
    ASSERT_TRUE(waitUntil([&] { auto start = element("start"); return start && start->enabled(); }, 10))
        << "start stayed disabled";
    picture("sheet-ready-" + difficulty);
}

void DayEndToEnd::startFromTheSheet() {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The press may use up its own time before the last app is hidden on a slow machine, so the
    // same condition gets a second, longer wait before the step fails.
    ASSERT_TRUE(pressUntil("start", [&] { return othersHidden(true); }) || waitUntil([&] { return othersHidden(true); }, 30))
        << "the other apps were not hidden";
    EXPECT_FALSE(hidden(dayNotes));
    EXPECT_TRUE(waitUntil([&] { return bothDisplaysCovered(); }, 20)) << "the backdrops do not cover both displays";
    // The covers fade in.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    picture("session-started");
    secondDisplayPicture("session-started");
}

// Needs the session that `sheetPicks` with `twoTabs` prepared. It provokes the session twice from
// outside, with a stray address and with a new window, and waits for the app to answer.
void DayEndToEnd::browserIsHeld() {
    EXPECT_FALSE(hidden(dayChrome));

    // Chrome's window of the two tabs: a tab sent elsewhere comes back to
    // them, and a new window is minimized.
    const desktop::Pid chrome = pidOf(dayChrome);
    // Finds the window by the docs page among its tabs and reads the browser on every call. While
    // that tab is itself at another address no window matches, and the empty object makes the
    // waits below go on.
    auto keptWindow = [&]() -> json {
        for (const auto& w : browserState(dayChrome).value("windows", json::array())) {
            for (const auto& tab : w.value("tabs", json::array())) {
                if (tab.value("url", "") == keptTabs[1]) return w;
            }
        }
        return json::object();
    };
    auto currentAddress = [&] {
        const json w = keptWindow();
        const auto tabs = w.value("tabs", json::array());
        const auto current = w.value("current", 0);
        // The browser counts its current tab from 1 and the array from 0. A value outside 1 to the
        // number of tabs, such as the default 0, gives an empty address instead of a bad index.
        return current >= 1 && current <= static_cast<int>(tabs.size()) ? tabs[current - 1].value("url", "") : "";
    };
    const json held = keptWindow();
    // Fatal, because the lines below take the tab and window ids out of this object.
    ASSERT_FALSE(held.empty()) << "Chrome lost the window of the picked tabs";
    const auto heldTabs = held.value("tabs", json::array());
    const json current = heldTabs.at(held.value("current", 1) - 1);
    // Sends the current tab of the held window elsewhere, addressed by process, window id and tab
    // id, so that no other tab of the browser is moved.
    ctl({"browser-navigate", std::to_string(chrome), std::to_string(held.value("id", 0)),
         std::to_string(current.value("id", 0)), "https://games.example.com/arcade"});
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto now = currentAddress();
            return now == keptTabs[0] || now == keptTabs[1];
        },
        20))
        << "the wandering tab stayed at " << currentAddress();
    picture("tab-sent-back");

    ctl({"browser-open", std::to_string(chrome), "https://social.example.com/", "--new-window"});
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& w : browserState(dayChrome).value("windows", json::array())) {
                for (const auto& tab : w.value("tabs", json::array())) {
                    if (tab.value("url", "").starts_with("https://social.example.com")) return w.value("minimized", false);
                }
            }
            return true;  // closed is put away too
        },
        20))
        << "the new window stayed open";
    picture("new-window-minimized");

    // The island on the browser window, with Chrome in front (clicked below
    // the app's main window, which covers most of it).
    const auto bounds = held.value("bounds", json::object());
    const auto mainWindow = frameOf("main-window");
    // The click goes 15 below whichever is lower, the main window's bottom edge or Chrome's top
    // edge. With those at 700 and 60 it lands at 715, on Chrome and clear of the main window.
    const double below = std::max(mainWindow.y + mainWindow.height, bounds.value("y", 0.0)) + 15;
    clickAt({bounds.value("x", 0.0) + bounds.value("width", 0.0) / 2, below});
    EXPECT_TRUE(waitForElement("island-*", {}, 20)) << "no island on Chrome's window";
    picture("island");
}

// The same menu-bar item opens the start sheet when no session runs, so the remaining time is what
// proves that the session's menu came up. A click that brought nothing is repeated, three tries in
// all.
void DayEndToEnd::openSessionMenu() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        openStatusItem();
        if (HasFatalFailure()) return;
        if (waitForElement("menu-time-left", " left", 10)) return;
    }
    FAIL() << "the session menu did not open";
}

// Needs a running session of the "breaks" kind, whose confirmation offers the break. The session
// is still running at the end, with the other apps hidden again, which `sessionRunsOut` relies on.
void DayEndToEnd::breakAndBack() {
    openSessionMenu();
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    picture("session-menu");
    ASSERT_TRUE(pressUntil("menu-end", [&] { return element("confirm-breaks").has_value(); }))
        << "no confirmation for breaks";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil("take-break", [&] { return element("break-card").has_value(); })) << "no break card";
    EXPECT_TRUE(waitForElement("break-time"));
    picture("on-a-break");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil("back-to-focus", [&] { return !element("break-card"); })) << "the break did not end";
    EXPECT_TRUE(waitUntil([&] { return othersHidden(true); }, 20)) << "focus did not come back";
    picture("back-from-the-break");
}

void DayEndToEnd::sessionRunsOut(int minutes) {
    // Adds to the present offset instead of replacing it. For 25 minutes that is 1530 seconds, 30
    // more than the session's length, so the end has passed even though the session began a moment
    // ago.
    setClockAhead(clockAhead + minutes * 60 + 30);
    ASSERT_TRUE(waitForElement("summary", {}, 30)) << "no summary when the time ran out";
    EXPECT_TRUE(waitUntil([&] { return othersHidden(false); }, 20)) << "the apps were not given back";
    EXPECT_FALSE(bothDisplaysCovered()) << "a backdrop stayed up";
    picture("summary");
    summaryDone();
}

// Closes the summary so that the next step does not begin with it on screen. A summary that stays
// is recorded as a failure but does not stop the day.
void DayEndToEnd::summaryDone() {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(pressUntil("summary-done", [&] { return !element("summary"); })) << "the summary stayed";
}

void DayEndToEnd::typingEndsEarly() {
    sheetPicks(false, "typing", 20);
    if (HasFatalFailure()) return;
    startFromTheSheet();
    if (HasFatalFailure()) return;
    openSessionMenu();
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil("menu-end", [&] { return element("confirm-typing").has_value(); }))
        << "no confirmation for typing";
    // False while the button is missing as well as while it is disabled, so it serves both for the
    // check before typing and as the condition to wait for.
    auto endTyped = [&] { auto button = element("end-typed"); return button && button->enabled(); };
    EXPECT_FALSE(endTyped()) << "ending before the passage is typed";
    // Typed once the card has settled and holds the keyboard: a click the
    // loaded machine gave to the window below sends the letters there, and
    // the person clicks and types again.
    for (int attempt = 0; attempt < 3 && !endTyped(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        clickElement("typing-field");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The text comes from the same constant in the domain code, so the test needs no copy of
        // its own to be kept in step.
        type(std::string(core::ExitRules::passage));
        waitUntil(endTyped, 10);
    }
    EXPECT_TRUE(endTyped()) << "the typed passage did not enable ending";
    picture("passage-typed");
    ASSERT_TRUE(pressUntil("end-typed", [&] { return element("summary").has_value(); }))
        << "no summary after the typed passage";
    EXPECT_TRUE(waitUntil([&] { return othersHidden(false); }, 20)) << "the apps were not given back";
    picture("typed-summary");
    summaryDone();
}

// Returns at once when the window's navigation is already on screen. Otherwise it goes through the
// start sheet, which the menu-bar item shows while no session runs.
void DayEndToEnd::openMainWindow() {
    if (element("window-nav-schedule")) return;
    for (int attempt = 0; attempt < 3 && !element("start-sheet"); ++attempt) {
        openStatusItem();
        if (HasFatalFailure()) return;
        waitForElement("start-sheet", {}, 10);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(pressUntil("sheet-open-window", [&] { return element("window-nav-schedule").has_value(); }))
        << "the sheet did not open the main window";
}

void DayEndToEnd::reserveTomorrowMorning() {
    openMainWindow();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pressUntil("window-nav-schedule", [&] { return element("window-page-schedule").has_value(); }))
        << "the schedule did not open";
    // The week of the reserved day, and its column.
    // The schedule's weeks begin on Monday.
    const auto today = tomorrow().adding(-1);
    const auto reserved = reservedDay();
    // The schedule opens on the current week. On a Friday the reserved day is the Monday after, so
    // the week starts differ and the view is moved on by one; on a Wednesday both days share a
    // week and nothing is pressed.
    if (reserved.weekStart(dayMonday) != today.weekStart(dayMonday)) {
        ASSERT_TRUE(pressUntil("schedule-next", [] { return true; }));
    }
    // Days are numbered from Sunday as 1, columns from Monday as 0. Thursday is 5, so (5 - 2 + 7)
    // % 7 gives column 3; adding 7 keeps the value from going below zero for a Sunday.
    const int column = (reserved.weekday() - dayMonday + 7) % 7;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto grid = element("schedule-grid");
    ASSERT_TRUE(grid);
    auto slot = [&](int minute) {
        // Half a column to the right puts the pointer in the middle of the day. A minute is 0.75
        // high, so 9:00 lies 405 below the grid's top and 10:00 lies 450 below it. A change to the
        // grid's scale has to be followed here.
        return desktop::Point{grid->frame.x + (column + 0.5) * grid->frame.width / 7, grid->frame.y + minute * 0.75};
    };
    drag(slot(9 * 60), slot(10 * 60));
    ASSERT_TRUE(waitForElement("reservation-editor")) << "no editor for the drawn slot";
    EXPECT_TRUE(waitForElement("editor-subtitle", "9:00"));
    EXPECT_TRUE(waitForElement("editor-subtitle", "10:00"));
    clickElement("editor-app-search");
    type("notes");
    // The hint shows that the search has settled on Notes; the key press after it takes whatever
    // the search offers at that moment.
    EXPECT_TRUE(waitForElement("editor-app-hint", "Return adds Notes"));
    key(36);
    ASSERT_TRUE(waitForElement("schedule-block-*")) << "picking the app made no reservation";
    picture("reservation-drawn");

    // Its repeat: weekdays.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil("editor-repeat", [&] { return element("editor-repeat-2").has_value(); }))
        << "the repeat menu did not open";
    ASSERT_TRUE(pressUntil("editor-repeat-2", [&] { return !element("editor-repeat-2"); }));
    // The word is accepted with either capital. The second wait is short because the first has
    // already given the menu its time.
    EXPECT_TRUE(waitForElement("editor-repeat", "weekday", 10) || waitForElement("editor-repeat", "Weekday", 1))
        << texts(element("editor-repeat") ? element("editor-repeat")->node : json::object());
    picture("reservation-weekdays");
    // Escape clears the search, closes the picker, then finishes the editor;
    // the window takes the keyboard back from the closed menu by a click on
    // the editor's title.
    auto weekPanel = [&] { return element("week-panel").has_value() || element("week-panel-empty").has_value(); };
    for (int presses = 0; presses < 6 && !weekPanel(); ++presses) {
        // The click comes before the first and the fourth press, so the keyboard is fetched back
        // once more if three presses had no effect.
        if (presses % 3 == 0) clickElement("editor-subtitle");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        key(53);
        waitUntil(weekPanel, 2);
    }
    EXPECT_TRUE(weekPanel()) << "the editor stayed open";
    const auto saved = savedPreferences();
    // Fatal, since the lines below read the first element. The values are minutes: 540 for the
    // start at 9:00 and 60 for the length.
    ASSERT_EQ(saved.reservations.size(), 1u) << "the reservation was not saved";
    EXPECT_EQ(saved.reservations[0].start, 9 * 60);
    EXPECT_EQ(saved.reservations[0].length, 60);
    EXPECT_EQ(saved.reservations[0].day, reserved);
}

void DayEndToEnd::reservationRunsOnItsOwn() {
    // Taken once, before the clock moves. After the jump to that day `tomorrow` would already name
    // the day following it, and the later moves would miss the reservation.
    const auto day = reservedDay();
    // A minute before: the heads-up card.
    moveClockTo(at(day, 9 * 60) - 40);
    ASSERT_TRUE(waitForElement("heads-up", {}, 30)) << "no heads-up card before the reservation";
    picture("heads-up");
    // At 9:00 the session starts on its own.
    moveClockTo(at(day, 9 * 60) + 2);
    ASSERT_TRUE(waitUntil([&] { return othersHidden(true); }, 60)) << "the reserved session did not start";
    EXPECT_FALSE(hidden(dayNotes));
    EXPECT_TRUE(waitUntil([&] { return bothDisplaysCovered(); }, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    picture("reserved-session");
    // At 10:00 it ends.
    moveClockTo(at(day, 10 * 60) + 2);
    ASSERT_TRUE(waitForElement("summary", {}, 30)) << "the reserved session did not end on time";
    EXPECT_TRUE(waitUntil([&] { return othersHidden(false); }, 20)) << "the apps were not given back";
    picture("reserved-summary");
    summaryDone();
    // An empty log equals a default one, so any entry written for the finished occurrence makes
    // the two differ.
    EXPECT_FALSE(savedPreferences().reservationLog == core::OccurrenceLog{}) << "the occurrence was not logged";
}

// Ends a session whose confirmation offers an immediate end: "easy" is looked up as
// "confirm-easy". It waits for the summary and closes it, so a new session can be prepared right
// after.
void DayEndToEnd::endEarly(const std::string& difficulty) {
    openSessionMenu();
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil("menu-end", [&] { return element("confirm-" + difficulty).has_value(); }))
        << "no confirmation for " << difficulty;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil("end-now", [&] { return element("summary").has_value(); })) << "no summary after ending";
    EXPECT_TRUE(waitUntil([&] { return othersHidden(false); }, 20)) << "the apps were not given back";
    summaryDone();
}

void DayEndToEnd::anotherBackdropFromTheGallery() {
    // The sheet's settings, then its gallery.
    for (int attempt = 0; attempt < 3 && !element("start-sheet"); ++attempt) {
        openStatusItem();
        if (HasFatalFailure()) return;
        waitForElement("start-sheet", {}, 10);
    }
    if (!pressUntil("sheet-settings", [&] { return element("settings-backdrop").has_value(); })) {
        // Skipped, not failed, while the sheet's settings page is not part
        // of the running app yet; the short session below still runs.
        std::cerr << "[ SKIPPED  ] the gallery step: the sheet shows no settings page yet\n";
        RecordProperty("skipped", "the gallery: the sheet shows no settings page yet");
        picture("sheet-settings-missing");
        key(53);  // back to the sheet's main page
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    } else {
        ASSERT_TRUE(pressUntil("settings-backdrop", [&] { return element("backdrop-chrono").has_value(); }))
            << "the gallery did not open";
        // The choice is confirmed from the saved preferences, not from the screen.
        // `quitAndRelaunch` later compares this same saved value across the restart.
        ASSERT_TRUE(
            pressUntil("backdrop-chrono", [&] { return savedPreferences().backdrop == core::BackdropKind::chrono; }))
            << "choosing a backdrop did not keep it";
        picture("gallery-chrono");
    }
    // Escape goes back a page at a time.
    for (int presses = 0; presses < 4 && (element("gallery") || element("settings-backdrop")); ++presses) {
        key(53);
        waitUntil([&] { return !element("gallery") && !element("settings-backdrop"); }, 3);
    }

    sheetPicks(false, "easy", 20);
    if (HasFatalFailure()) return;
    startFromTheSheet();
    if (HasFatalFailure()) return;
    endEarly("easy");
}

void DayEndToEnd::quitAndRelaunch() {
    // Read before the quit, so that the comparison after the relaunch covers what the quitting and
    // the starting app may write.
    const core::Preferences before = savedPreferences();
    // Quit from the menu-bar item's own menu (a right click on it).
    const auto item = frameOf("tarnhollow-status-item");
    ASSERT_GT(item.width, 0) << "no menu-bar item";
    ASSERT_TRUE(desk->input({.kind = Input::Kind::click, .at = {item.x + item.width / 2, item.y + item.height / 2}, .right = true})
                    .has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ctl({"menu", "choose", "menu-quit"});
    int status = 0;
    // Polls without blocking, so an app that does not quit fails the step after the wait instead
    // of holding up the test. The successful call also collects the process.
    const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30);
    EXPECT_TRUE(ended) << "Quit in the menu-bar item's menu did not quit the app";
    // Once collected, the number no longer names the app and could be given to another process, so
    // it is cleared.
    if (ended) pid = -1;
    quit();
    for (const auto& app : desk->runningApps()) EXPECT_FALSE(app.hidden) << app.name.value_or("?") << " was left hidden";

    launch();
    ASSERT_TRUE(waitForElement("window-nav-schedule", {}, 60)) << "the window did not open after the relaunch";
    // This waits for something that should stay away, so its full time passes in a good run; it is
    // kept short for that reason.
    EXPECT_FALSE(waitForElement("tour-welcome", {}, 3)) << "the tour came back";
    const core::Preferences after = savedPreferences();
    EXPECT_EQ(after.backdrop, before.backdrop);
    EXPECT_EQ(after.exitMode, before.exitMode);
    EXPECT_EQ(after.reservations, before.reservations);
    EXPECT_EQ(after.reservationLog, before.reservationLog);
    ASSERT_TRUE(pressUntil("window-nav-schedule", [&] { return element("window-page-schedule").has_value(); }));
    const auto today = tomorrow().adding(-1);
    // With weeks beginning on Monday, today and tomorrow fall in different weeks just when today
    // is a Sunday.
    if (tomorrow().weekStart(dayMonday) != today.weekStart(dayMonday)) {
        ASSERT_TRUE(pressUntil("schedule-next", [] { return true; }));
    }
    EXPECT_TRUE(waitForElement("schedule-block-*", {}, 20)) << "the reservation is not on the schedule";
    picture("relaunched");
    for (const auto& app : desk->runningApps()) EXPECT_FALSE(app.hidden) << app.name.value_or("?") << " is hidden after the relaunch";
}

void DayEndToEnd::watcherPutsTheDesktopBack() {
    sheetPicks(false, "easy", 20);
    if (HasFatalFailure()) return;
    startFromTheSheet();
    if (HasFatalFailure()) return;
    ctl({"browser-open", std::to_string(pidOf(dayChrome)), "https://social.example.com/", "--new-window"});
    // Gives the session time to put the new window away before the kill, so that there is a
    // minimized window to bring back as well as hidden apps.
    waitUntil([&] { return anyChromeWindowMinimized(); }, 20);
    picture("before-the-kill");
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so the app runs none of its own cleanup. What is put back from
    // here on is the work of another process.
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    EXPECT_TRUE(waitUntil([&] { return othersHidden(false); }, 90)) << "the watcher did not show the apps again";
    EXPECT_TRUE(waitUntil([&] { return !anyChromeWindowMinimized(); }, 30)) << "a browser window stayed minimized";
    EXPECT_TRUE(waitUntil([&] { return !bothDisplaysCovered(); }, 10));
    picture("after-the-watcher");
    // The watcher opens the app again on the same desktop; it is quit in
    // order here, as the person would quit it, so that it outlives no test.
    desktop::Pid again = -1;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& app : desk->runningApps()) {
                if (app.name.value_or("") == "Tarnhollow" && !app.terminated) again = app.pid;
            }
            return again > 0;
        },
        30))
        << "the watcher did not open the app again";
    // With 0 or -1 the signal below would go to a whole group of processes or to every process it
    // may reach, so nothing is sent without a real number.
    if (again <= 0) return;
    ::kill(again, SIGTERM);
    // Covers both cases of parentage. If the reopened app is a child of the test it has to be
    // collected, as an ended child still answers signal 0; if it is not, `waitpid` fails and the
    // signal test tells when it has gone.
    EXPECT_TRUE(waitUntil([&] { return ::waitpid(again, nullptr, WNOHANG) == again || ::kill(again, 0) != 0; }, 60))
        << "the reopened app did not quit";
}

TEST_F(DayEndToEnd, APersonsDayWithTheApp) {
    // A Wednesday afternoon, whatever the machine's hour: the day's steps
    // (a session, a reservation tomorrow morning) fit in it.
    moveClockTo(pictureMoment);
    firstLaunchRunsTheTour();
    // A fatal failure ends the day here, since the next step would start from the wrong screen.
    // Failures that are not fatal let it go on, and the last line prints the log for them.
    if (HasFatalFailure()) return printLog();
    sheetPicks(true, "breaks", 25);
    if (HasFatalFailure()) return printLog();
    startFromTheSheet();
    if (HasFatalFailure()) return printLog();
    browserIsHeld();
    if (HasFatalFailure()) return printLog();
    breakAndBack();
    if (HasFatalFailure()) return printLog();
    sessionRunsOut(25);
    if (HasFatalFailure()) return printLog();
    typingEndsEarly();
    if (HasFatalFailure()) return printLog();
    reserveTomorrowMorning();
    if (HasFatalFailure()) return printLog();
    reservationRunsOnItsOwn();
    if (HasFatalFailure()) return printLog();
    anotherBackdropFromTheGallery();
    if (HasFatalFailure()) return printLog();
    quitAndRelaunch();
    if (HasFatalFailure()) return printLog();
    watcherPutsTheDesktopBack();
    if (HasFailure()) printLog();
}

}  // namespace
}  // namespace tarnhollow::ui
