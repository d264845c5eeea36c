// A running session as a person works it, on a served desktop, only through
// the desktop's input: a session started from the main window, the session
// menu opened from the menu-bar item with the time left and its highlight
// led by the pointer and the arrow keys, the exit confirmation of the
// difficulty (Escape keeps focusing), and then, by difficulty, the session
// ended early to a summary whose details fold and unfold (easy), ended once
// the passage is typed and never by a paste (typing), no way out
// (impossible), or a break taken and ended from its card (breaks).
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

    // From the main window: Notes picked by searching (the search typed, or
    // pasted from the desktop's clipboard), then started.
    void startOnNotes(bool pasteSearch = false) {
        ASSERT_TRUE(waitFor("main-window", "window-page-focus-now")) << "the window did not open";
        click("main-window", "focus-now-search");
        if (pasteSearch) {
            ASSERT_TRUE(desk->setClipboardText("notes"));
            paste();
        } else {
            type("notes");
        }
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
    // Waits until the desktop shows `window` fully: a surface fades in, and
    // while it is see-through the pointer and clicks pass to what lies under it.
    bool opaque(const std::string& name) {
        return waitUntil(
            [&] {
                auto entry = window(name);
                if (!entry) return false;
                const auto number = entry->value("window", platform::desktop::WindowNumber{0});
                for (const auto& info : desk->windowList()) {
                    if (info.number == number) return info.onScreen && info.alpha >= 1;
                }
                return false;
            },
            10);
    }
    void openSessionMenu() {
        const auto item = frameOf("tarnhollow-status-item");
        ASSERT_GT(item.width, 0) << "no menu-bar item";
        clickAt({item.x + item.width / 2, item.y + item.height / 2});
        ASSERT_TRUE(waitFor("surface-menu", "menu-time-left", " left", 10)) << "the session menu did not open";
        ASSERT_TRUE(opaque("surface-menu")) << "the session menu stayed see-through";
    }
    void paste() { key(9, platform::desktop::modifierFlag::command); }  // Command-V
    void movePointer(platform::desktop::Point to) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::move, .at = to}).has_value());
    }
    // Whether element `id` of `window` reads as selected.
    bool selected(const std::string& name, const std::string& id) {
        auto entry = window(name);
        const json* node = entry ? find((*entry)["tree"], id) : nullptr;
        return node && node->value("selected", false);
    }
    // What the typing challenge's field holds.
    std::string fieldText() {
        auto entry = window("surface-confirm");
        const json* node = entry ? find((*entry)["tree"], "typing-field") : nullptr;
        const json* field = node ? editable(*node) : nullptr;
        return field ? field->value("value", "") : "<no field>";
    }
    static const json* editable(const json& node) {
        if (node.value("role", "") == "textField") return &node;
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return nullptr;
        for (const auto& child : *children) {
            if (const json* found = editable(child)) return found;
        }
        return nullptr;
    }
    bool enabled(const std::string& name, const std::string& id) {
        auto entry = window(name);
        const json* node = entry ? find((*entry)["tree"], id) : nullptr;
        return node && node->value("enabled", true);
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

TEST_F(SessionCardsEndToEnd, TheMenuHighlightFollowsThePointerAndTheArrowKeys) {
    writePreferences(sessionCardsPreferences(core::ExitMode::easy));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openSessionMenu();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(selected("surface-menu", "menu-end")) << "a row lit before the pointer or a key came";

    // The pointer over the row lights it; over the status part it goes out.
    const auto row = centre("surface-menu", "menu-end");
    const auto status = centre("surface-menu", "menu-time-left");
    ASSERT_TRUE(row && status);
    movePointer(*row);
    EXPECT_TRUE(waitUntil([&] { return selected("surface-menu", "menu-end"); }, 10)) << "the pointer did not light it";
    movePointer(*status);
    EXPECT_TRUE(waitUntil([&] { return !selected("surface-menu", "menu-end"); }, 10)) << "the highlight stayed";

    // Down lights the first row, Up stays within the rows, Return runs it.
    key(125);
    EXPECT_TRUE(waitUntil([&] { return selected("surface-menu", "menu-end"); }, 10)) << "Down lit no row";
    key(126);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(selected("surface-menu", "menu-end")) << "Up left the rows";
    key(36);
    EXPECT_TRUE(waitFor("surface-confirm", "confirm-easy", "", 10)) << "Return did not run the lit row";
}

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

    // What the session handled unfolds under its row and folds away again.
    EXPECT_FALSE(shows("surface-summary", "summary-handled")) << "the details start open";
    EXPECT_TRUE(opaque("surface-summary"));
    EXPECT_TRUE(press("surface-summary", "summary-details", [&] { return shows("surface-summary", "summary-handled"); }))
        << "the details did not unfold";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(press("surface-summary", "summary-details", [&] { return !shows("surface-summary", "summary-handled"); }))
        << "the details did not fold";

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(press("surface-summary", "summary-done", [&] { return !shows("surface-summary", "summary"); }))
        << "the summary stayed";
}

TEST_F(SessionCardsEndToEnd, TypingEndsOnlyOnceThePassageIsTypedNeverByAPaste) {
    writePreferences(sessionCardsPreferences(core::ExitMode::typing));
    launch();
    // The search takes a paste, so the desktop's paste reaches the app's fields.
    startOnNotes(true);
    if (HasFatalFailure()) return;
    openConfirmation("typing");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(shows("surface-confirm", "typing-field"));
    EXPECT_FALSE(enabled("surface-confirm", "end-typed")) << "ending before the passage is typed";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    click("surface-confirm", "typing-field");

    const std::string passage(core::ExitRules::passage);
    ASSERT_TRUE(desk->setClipboardText(passage));
    paste();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(enabled("surface-confirm", "end-typed")) << "a pasted passage enabled ending";
    // Input comes in order: once the first typed character is all the field
    // holds, the paste before it was handled and added nothing.
    type(passage.substr(0, 1));
    EXPECT_TRUE(waitUntil([&] { return fieldText() == passage.substr(0, 1); }, 10))
        << "the field holds \"" << fieldText() << "\"";

    type(passage.substr(1));
    EXPECT_TRUE(waitUntil([&] { return enabled("surface-confirm", "end-typed"); }, 20))
        << "the typed passage did not enable ending";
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
