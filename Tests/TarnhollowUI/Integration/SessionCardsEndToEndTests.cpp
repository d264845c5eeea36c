// A running session as a person works it, on a served desktop, only through
// the desktop's input: a session started from the main window, the session
// menu opened from the menu-bar item with the time left, the exit
// confirmation of the difficulty (Escape keeps focusing), and then, by
// difficulty, the session ended early to its summary (easy), ended once
// the passage is typed (typing), no way out (impossible), or a break taken
// and ended from its card (breaks).
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/ExitFlow.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

const char* const sessionCardsScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";

std::string sessionCardsPreferences(core::ExitMode mode) {
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.telemetry.asked = true;
    preferences.exitMode = mode;
    auto encoded = preferences.encode();
    return encoded ? encoded->dump() : std::string();
}

class SessionCardsEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override { serve(sessionCardsScenario); }

    // From the main window: Notes picked by searching, then started.
    void startOnNotes() {
        ASSERT_TRUE(waitFor("main-window", "window-page-focus-now")) << "the window did not open";
        click("main-window", "focus-now-search");
        type("notes");
        ASSERT_TRUE(waitFor("main-window", "window-page-focus-now", "1 apps"));
        key(36);
        ASSERT_TRUE(waitFor("main-window", "focus-now-start", "Start focus"));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        click("main-window", "focus-now-start");
        bool started = waitUntil([&] { return hidden("com.example.mail"); }, 30);
        if (!started && waitFor("main-window", "focus-now-start", "Start focus", 1)) {
            click("main-window", "focus-now-start");
            started = waitUntil([&] { return hidden("com.example.mail"); }, 30);
        }
        if (!started) printLog();
        ASSERT_TRUE(started) << "no session started";
    }
    // Clicks `id` until `done` holds: a press the loaded machine drew too
    // late to take is made again, as a person would.
    bool press(const std::string& name, const std::string& id, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!shows(name, id)) break;
            click(name, id);
            if (waitUntil(done, 8)) return true;
        }
        return done();
    }
    void openSessionMenu() {
        const auto item = frameOf("tarnhollow-status-item");
        ASSERT_GT(item.width, 0) << "no menu-bar item";
        clickAt({item.x + item.width / 2, item.y + item.height / 2});
        ASSERT_TRUE(waitFor("surface-menu", "menu-time-left", " left", 10)) << "the session menu did not open";
    }
    void openConfirmation(const std::string& mode) {
        // A press the loaded machine drew too late to take is made again,
        // as a person would.
        for (int attempt = 0; attempt < 2; ++attempt) {
            openSessionMenu();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            click("surface-menu", "menu-end");
            if (waitFor("surface-confirm", "confirm-" + mode, "", 10)) return;
        }
        printLog();
        FAIL() << "no confirmation for " << mode;
    }
};

TEST_F(SessionCardsEndToEnd, EasyEndsEarlyToItsSummaryAfterEscapeKeptFocusing) {
    writePreferences(sessionCardsPreferences(core::ExitMode::easy));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openConfirmation("easy");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(shows("surface-confirm", "end-now"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    key(53);  // Escape keeps focusing
    EXPECT_TRUE(waitUntil([&] { return !shows("surface-confirm", "confirm-easy"); }, 10));
    EXPECT_TRUE(hidden("com.example.mail")) << "the session goes on";

    openConfirmation("easy");
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(press("surface-confirm", "end-now", [&] { return shows("surface-summary", "summary"); }))
        << "no summary after ending";
    EXPECT_TRUE(waitUntil([&] { return !hidden("com.example.mail"); }, 20)) << "Mail was not given back";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(press("surface-summary", "summary-done", [&] { return !shows("surface-summary", "summary"); }))
        << "the summary stayed";
}

TEST_F(SessionCardsEndToEnd, TypingEndsOnlyOnceThePassageIsTyped) {
    writePreferences(sessionCardsPreferences(core::ExitMode::typing));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openConfirmation("typing");
    if (HasFatalFailure()) return;
    auto enabled = [&](const std::string& id) {
        auto entry = window("surface-confirm");
        const json* node = entry ? find((*entry)["tree"], id) : nullptr;
        return node && node->value("enabled", true);
    };
    ASSERT_TRUE(shows("surface-confirm", "typing-field"));
    EXPECT_FALSE(enabled("end-typed")) << "ending before the passage is typed";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    click("surface-confirm", "typing-field");
    type(std::string(core::ExitRules::passage));
    EXPECT_TRUE(waitUntil([&] { return enabled("end-typed"); }, 20)) << "the typed passage did not enable ending";
    EXPECT_TRUE(press("surface-confirm", "end-typed", [&] { return shows("surface-summary", "summary"); }))
        << "no summary after the typed passage";
}

TEST_F(SessionCardsEndToEnd, ImpossibleOffersNoWayOutWhileNothingIsWrong) {
    writePreferences(sessionCardsPreferences(core::ExitMode::impossible));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openConfirmation("impossible");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(shows("surface-confirm", "keep-focusing"));
    for (const char* way : {"end-now", "end-typed", "take-break", "end-safety"}) {
        EXPECT_FALSE(shows("surface-confirm", way)) << way;
    }
    EXPECT_TRUE(press("surface-confirm", "keep-focusing", [&] { return !shows("surface-confirm", "confirm-impossible"); }));
    EXPECT_TRUE(hidden("com.example.mail")) << "the session goes on";
}

TEST_F(SessionCardsEndToEnd, BreaksTakesABreakAndEndsItFromItsCard) {
    writePreferences(sessionCardsPreferences(core::ExitMode::breaks));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openConfirmation("breaks");
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(press("surface-confirm", "take-break", [&] { return shows("surface-breakCard", "break-card"); }))
        << "no break card";
    EXPECT_TRUE(shows("surface-breakCard", "break-time"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(
        press("surface-breakCard", "back-to-focus", [&] { return !shows("surface-breakCard", "break-card"); }))
        << "the break did not end";
    EXPECT_TRUE(waitUntil([&] { return hidden("com.example.mail"); }, 20)) << "focus did not come back";
}

}  // namespace
}  // namespace tarnhollow::ui
