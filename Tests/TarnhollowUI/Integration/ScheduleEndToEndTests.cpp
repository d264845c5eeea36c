// The schedule page as a person uses it: the app runs on a served desktop
// and the test works it only through the desktop's input, reading the
// window through accessibility. A drag on an empty week draws a new
// reservation, picking its app in the editor creates it, a drag on its
// block moves it, and deleting it is undone from the page's toast; a drag
// held at the grid's edge scrolls the day the way the pointer points.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "AppOnDesktop.h"
#include "TarnhollowCore/Domain/Preferences.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace desktop = platform::desktop;

const char* const scheduleScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]}],
  "running": [{"bundleID": "com.example.notes"}]
})";

// A returning user with nothing reserved.
std::string scheduleUser() {
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.telemetry.asked = true;
    auto encoded = preferences.encode();
    return encoded ? encoded->dump() : std::string();
}

class ScheduleEndToEnd : public AppOnDesktop {
protected:
    void SetUp() override {
        serve(scheduleScenario);
        writePreferences(scheduleUser());
    }

    // The first node of the main window whose identifier starts with `prefix`.
    static const json* findPrefix(const json& node, const std::string& prefix) {
        if (!node.is_object()) return nullptr;
        if (node.value("identifier", "").starts_with(prefix)) return &node;
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return nullptr;
        for (const auto& child : *children) {
            if (const json* found = findPrefix(child, prefix)) return found;
        }
        return nullptr;
    }
    bool showsPrefix(const std::string& prefix, const std::string& text = {}) {
        auto entry = window("main-window");
        if (!entry) return false;
        const json* node = findPrefix((*entry)["tree"], prefix);
        return node && (text.empty() || texts(*node).find(text) != std::string::npos);
    }
    bool waitPrefix(const std::string& prefix, const std::string& text = {}, int seconds = 30) {
        return waitUntil([&] { return showsPrefix(prefix, text); }, seconds);
    }
    bool waitGone(const std::string& prefix, int seconds = 30) {
        return waitUntil([&] { return window("main-window") && !showsPrefix(prefix); }, seconds);
    }
    // An element's frame on the desktop.
    std::optional<desktop::Rect> frame(const std::string& prefix) {
        auto entry = window("main-window");
        if (!entry) return std::nullopt;
        const json* node = findPrefix((*entry)["tree"], prefix);
        if (!node) return std::nullopt;
        const auto origin = (*entry)["frame"].get<desktop::Rect>();
        const auto& f = (*node)["frame"];
        return desktop::Rect{origin.x + f[0].get<double>(), origin.y + f[1].get<double>(), f[2].get<double>(),
                             f[3].get<double>()};
    }
    void press(const std::string& prefix) {
        auto at = frame(prefix);
        ASSERT_TRUE(at.has_value()) << prefix;
        clickAt({at->x + at->width / 2, at->y + at->height / 2});
    }
    void input(desktop::SyntheticInput request) { ASSERT_TRUE(desk->input(request).has_value()); }
    // The desktop point of a slot of the grid (its canvas is minute 0 at its top).
    static desktop::Point slot(const desktop::Rect& grid, int day, int minute) {
        return {grid.x + (day + 0.5) * grid.width / 7, grid.y + minute * 0.75};
    }
    std::string gridTexts() {
        auto entry = window("main-window");
        if (!entry) return {};
        const json* grid = findPrefix((*entry)["tree"], "schedule-grid");
        return grid ? texts(*grid) : std::string();
    }
    // Presses Escape until the editor has gone and the week panel shows.
    bool finishEditor() {
        for (int presses = 0; presses < 4; ++presses) {
            key(53);
            if (waitPrefix("week-panel", {}, 2)) return true;
        }
        return false;
    }
    // The app opened on its schedule page, showing next week (every slot
    // ahead whatever the time of day).
    void openNextWeek() {
        launch();
        ASSERT_TRUE(waitPrefix("window-page-focus-now")) << "the window did not open";
        // A press the loaded machine drew too late to take is pressed again,
        // as a person would.
        press("window-nav-schedule");
        for (int tries = 0; tries < 3 && !waitPrefix("window-page-schedule", {}, 10); ++tries)
            press("window-nav-schedule");
        if (!waitPrefix("schedule-invite")) {
            printLog();
            FAIL() << "the empty week shows no invitation";
        }
        press("schedule-next");
        ASSERT_TRUE(waitPrefix("window-page-schedule", "Next week", 10)) << "the page stayed on this week";
    }
};

TEST_F(ScheduleEndToEnd, DragCreateMoveAndUndoFromTheToast) {
    openNextWeek();
    if (HasFatalFailure()) return;
    auto grid = frame("schedule-grid");
    ASSERT_TRUE(grid);
    // Wednesday 9:00 to 10:30 (the grid opens at 7:20).
    input({.kind = Input::Kind::drag, .at = slot(*grid, 2, 9 * 60), .to = slot(*grid, 2, 10 * 60 + 30)});
    ASSERT_TRUE(waitPrefix("reservation-editor")) << "no editor for the drawn slot";
    EXPECT_TRUE(waitPrefix("editor-subtitle", "9:00"));
    EXPECT_TRUE(waitPrefix("editor-subtitle", "10:30"));
    press("editor-app-search");
    type("notes");
    EXPECT_TRUE(waitPrefix("editor-app-hint", "Return adds Notes"));
    key(36);
    ASSERT_TRUE(waitPrefix("schedule-block-")) << "picking the app made no reservation";
    EXPECT_TRUE(waitPrefix("editor-done", "Saved"));
    // Escape clears the search, closes the picker, then finishes the editor.
    ASSERT_TRUE(finishEditor());

    // Its block moved by its body to Thursday, an hour later.
    grid = frame("schedule-grid");
    input({.kind = Input::Kind::drag, .at = slot(*grid, 2, 9 * 60 + 20), .to = slot(*grid, 3, 10 * 60 + 20)});
    EXPECT_TRUE(waitPrefix("schedule-grid", "10:00")) << gridTexts();

    // Deleted from its editor, it comes back from the page's toast.
    press("schedule-block-");
    ASSERT_TRUE(waitPrefix("editor-delete"));
    press("editor-delete");
    ASSERT_TRUE(waitPrefix("editor-toast", "Deleted")) << "no toast after deleting";
    EXPECT_TRUE(waitGone("schedule-block-"));
    press("editor-undo");
    EXPECT_TRUE(waitPrefix("schedule-block-")) << "Undo did not bring the reservation back";
    if (HasFailure()) printLog();
}

TEST_F(ScheduleEndToEnd, AHeldDragScrollsTheGridTowardTheEdgeItIsHeldAt) {
    openNextWeek();
    if (HasFatalFailure()) return;
    const auto viewport = frame("schedule-scroll");
    const auto grid = frame("schedule-grid");
    ASSERT_TRUE(viewport && grid);
    // The canvas's top lies above the visible area by the scroll offset
    // less the inset above the day.
    const auto offset = [&] {
        auto now = frame("schedule-grid");
        return now ? viewport->y - now->y : -1.0;
    };
    const double opening = offset();
    // Scrolled to its end, the day's last line lies the inset above the visible bottom.
    const double end = grid->height + 8 - viewport->height;
    ASSERT_LT(opening, end - 100);

    // Drawn from Tuesday 9:00, then held 12 points inside the bottom edge.
    const desktop::Point from = slot(*grid, 1, 9 * 60);
    input({.kind = Input::Kind::mouseDown, .at = from});
    input({.kind = Input::Kind::move, .at = {from.x, from.y + 30}});
    input({.kind = Input::Kind::move, .at = {from.x, viewport->y + viewport->height - 12}});
    EXPECT_TRUE(waitUntil([&] { return offset() > end - 1; }, 30))
        << "held at the bottom, the grid went from " << opening << " to " << offset() << " of " << end;

    // Held above the visible area, it scrolls back up to the top of the day.
    input({.kind = Input::Kind::move, .at = {from.x, viewport->y - 20}});
    EXPECT_TRUE(waitUntil([&] { return offset() > -8.5 && offset() < -7.5; }, 30))
        << "held at the top, the grid stopped at " << offset();
    input({.kind = Input::Kind::mouseUp, .at = {from.x, viewport->y - 20}});
    // The draft reaches from midnight to 9:00 (drawn upwards from the press).
    EXPECT_TRUE(waitPrefix("editor-subtitle", "9:00")) << gridTexts();
    if (HasFailure()) printLog();
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
