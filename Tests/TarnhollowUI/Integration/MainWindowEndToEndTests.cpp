// The main window as a person uses it: the app runs on a served desktop and
// the test works it only through the desktop's input, reading what the
// window shows through accessibility. The window opens on Today at launch,
// the sidebar switches pages, the up-next card names the next reservation,
// a resize drag on its corner lays the page out at the new size, a moved
// and resized window keeps its frame across a relaunch, focus now starts a
// real session on the picked app (the other apps hidden, the window off
// the screen), and Command-Q in the window quits the app.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <ctime>
#include <string>

#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/SettledPerson.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;
using Input = desktop::SyntheticInput;

const char* const windowScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";

// The record a returning user has: the tour seen, usage counts answered,
// and Notes reserved for later today (or early tomorrow near midnight).
std::string returningUser() {
    core::Preferences preferences = uitest::settledPerson();
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    const int minute = utc.tm_hour * 60 + utc.tm_min;
    core::Reservation notes;
    notes.id = platform::foundation::UUID::random();
    notes.app = core::ReservedApp{"com.example.notes", "Notes", false};
    const bool tomorrow = minute + 120 >= 1440;
    notes.day = core::CalendarDay{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday}.adding(tomorrow ? 1 : 0);
    notes.firstDay = notes.day;
    notes.start = tomorrow ? 9 * 60 : ((minute + 90) / 5) * 5;
    notes.length = 45;
    notes.difficulty = core::ExitMode::breaks;
    preferences.reservations.push_back(notes);
    return uitest::preferencesText(preferences);
}

class MainWindowEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override {
        serve(windowScenario);
        writePreferences(returningUser());
    }
    bool waitFor(const std::string& id, const std::string& text = {}, int seconds = 30) {
        return AppOnDesktop::waitFor("main-window", id, text, seconds);
    }
    // The desktop's window of the main window (0 before it is published).
    desktop::WindowNumber mainWindowNumber() {
        auto entry = window("main-window");
        return entry ? (*entry).value("window", desktop::WindowNumber(0)) : 0;
    }
    // The app's windows on the screen now.
    std::vector<desktop::WindowInfo> appWindowsOnScreen() {
        std::vector<desktop::WindowInfo> found;
        for (const auto& info : desk->windowList({.onScreenOnly = true, .excludeDesktopElements = false})) {
            if (info.pid == pid && info.onScreen && info.alpha > 0) found.push_back(info);
        }
        return found;
    }
    void click(const std::string& id) { AppOnDesktop::click("main-window", id); }
    desktop::Rect windowFrame() { return frameOf("main-window"); }
};

TEST_F(MainWindowEndToEnd, OpensSwitchesKeepsItsFrameAndStartsASession) {
    launch();
    ASSERT_TRUE(waitFor("window-page-focus-now")) << "the window did not open on Today";
    EXPECT_TRUE(waitFor("window-up-next", "Notes")) << "the up-next card does not name the reservation";

    // Pressed once the window has faded in: a click through a window still
    // fading in brings the app beneath it forward.
    EXPECT_TRUE(pressUntil("window-nav-schedule", [&] { return element("window-page-schedule").has_value(); }));
    key(18, desktop::modifierFlag::command);  // Command-1
    EXPECT_TRUE(waitFor("window-page-focus-now"));

    // A drag arrives as a run of moves: the frame once the window rests.
    const auto restingFrame = [&](const desktop::Rect& before) {
        desktop::Rect now = before;
        for (int tries = 0, still = 0; tries < 100 && still < 5; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto frame = windowFrame();
            still = frame == now && frame != before ? still + 1 : 0;
            now = frame;
        }
        return now;
    };
    // A drag on the background between the sidebar and the page moves it.
    const auto before = windowFrame();
    const desktop::Point grip{before.x + 240, before.y + 400};
    ASSERT_TRUE(desk->input({.kind = Input::Kind::drag, .at = grip, .to = {grip.x - 120, grip.y - 60}}).has_value());
    const desktop::Rect moved = restingFrame(before);
    EXPECT_EQ(moved.x, before.x - 120);
    EXPECT_EQ(moved.y, before.y - 60);

    // A drag on its bottom-right corner resizes it, and once the drag ends
    // the page is laid out afresh at the new size.
    const auto page = frameOf("main-window", "window-page-focus-now");
    ASSERT_TRUE(page.has_value());
    const desktop::Point corner{moved.maxX() - 4, moved.maxY() - 4};
    ASSERT_TRUE(
        desk->input({.kind = Input::Kind::drag, .at = corner, .to = {corner.x + 60, corner.y + 40}}).has_value());
    const desktop::Rect resized = restingFrame(moved);
    EXPECT_EQ(resized.width, moved.width + 60);
    EXPECT_EQ(resized.height, moved.height + 40);
    EXPECT_TRUE(waitUntil([&] {
        const auto now = frameOf("main-window", "window-page-focus-now");
        return now && now->width == page->width + 60 && now->height == page->height + 40;
    })) << "the page did not follow the window's new size";

    // Relaunched, the window comes back where and as it was left.
    quit();
    launch();
    ASSERT_TRUE(waitFor("window-page-focus-now"));
    EXPECT_EQ(windowFrame(), resized);

    // Focus now: pick Notes by searching, then start. The page is published
    // a moment before its window is on the screen: the field is clicked
    // once a click reaches it.
    const auto search = settledElement("focus-now-search");
    ASSERT_TRUE(search.has_value());
    clickAt(search->centre());
    ASSERT_TRUE(desk->input({.kind = Input::Kind::type, .text = "notes"}).has_value());
    EXPECT_TRUE(waitFor("window-page-focus-now", "1 apps"));
    key(36);  // Return picks the first match
    EXPECT_TRUE(waitFor("window-page-focus-now", "Notes stays open"));
    EXPECT_TRUE(waitFor("focus-now-start", "Start focus"));
    // The button takes its new look in a quarter of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    click("focus-now-start");
    bool started = false;
    for (int tries = 0; tries < 600 && !started; ++tries) {
        started = hidden("com.example.mail");
        if (started) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // A press the loaded machine drew too late to take is pressed again,
        // as a person would.
        if (tries == 100 && waitFor("focus-now-start", "Start focus", 1)) click("focus-now-start");
    }
    EXPECT_TRUE(started) << "Mail was not hidden: no session started";
    if (!started) printLog();
    EXPECT_FALSE(hidden("com.example.notes"));

    // The session's backdrop is up, and the main window has left the
    // screen rather than sit above it.
    const auto display = desk->displays().front().bounds;
    const auto mainNumber = mainWindowNumber();
    ASSERT_NE(mainNumber, 0u);
    const bool covered = waitUntil([&] {
        bool backdrop = false, main = false;
        for (const auto& info : appWindowsOnScreen()) {
            backdrop = backdrop || info.bounds == display;
            main = main || info.number == mainNumber;
        }
        return backdrop && !main;
    });
    EXPECT_TRUE(covered) << "the main window is still on the screen over the session's backdrop";
    if (!covered) printLog();
}

// Command-Q in the main window quits the app as the menu-bar item's Quit
// does: it exits cleanly and leaves nothing of it on the desktop. A driver
// on the desktop (this test) is no app the window offers to keep open.
TEST_F(MainWindowEndToEnd, CommandQInTheWindowQuitsTheApp) {
    launch();
    ASSERT_TRUE(waitFor("window-page-focus-now")) << "the window did not open on Today";
    EXPECT_TRUE(waitFor("window-page-focus-now", "Mail"));
    EXPECT_FALSE(shows("main-window", "window-page-focus-now", "Tester"));
    click("window-nav-today");  // the window has the keyboard, as after any click in it

    int status = -1;
    bool exited = false;
    // A key the loaded machine took before the window had its menu is
    // pressed again.
    for (int attempt = 0; attempt < 3 && !exited; ++attempt) {
        key(12, desktop::modifierFlag::command);  // Command-Q
        exited = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30);
    }
    ASSERT_TRUE(exited) << "Command-Q did not quit the app";
    const pid_t gone = pid;
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& info : desk->windowList({.onScreenOnly = false, .excludeDesktopElements = false})) {
            if (info.pid == gone) return false;
        }
        return true;
    })) << "windows of the app are left on the desktop";
    EXPECT_FALSE(hidden("com.example.notes"));
    EXPECT_FALSE(hidden("com.example.mail"));
}

}  // namespace
}  // namespace tarnhollow::ui
