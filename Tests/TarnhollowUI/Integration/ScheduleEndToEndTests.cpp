// The schedule page as a person uses it: the app runs on a served desktop
// and the test works it only through the desktop's input, reading the
// window through accessibility. A drag on an empty week draws a new
// reservation, picking its app in the editor creates it, a drag on its
// block moves it, and deleting it is undone from the page's toast; a drag
// held at the grid's edge scrolls the day the way the pointer points; the
// reservation chord typed on the keyboard opens the page with a new one.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "AppOnDesktop.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/SettledPerson.h"
#include "TarnhollowCore/Domain/Reservation.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace desktop = platform::desktop;

const char* const scheduleScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 300, "y": 200, "width": 700, "height": 500}, "title": "Inbox"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";

// A returning user with nothing reserved.
std::string scheduleUser() {
    return preferencesText(settledPerson(std::nullopt));
}

class ScheduleEndToEnd : public AppOnDesktop {
protected:
    void SetUp() override {
        serve(scheduleScenario);
        writePreferences(scheduleUser());
    }

    // The first element of the app's windows whose identifier starts with `prefix`.
    std::optional<Element> first(const std::string& prefix, const std::string& text = {}) {
        return element(prefix + "*", text);
    }
    bool showsPrefix(const std::string& prefix, const std::string& text = {}) {
        return first(prefix, text).has_value();
    }
    bool waitPrefix(const std::string& prefix, const std::string& text = {}, int seconds = 30) {
        return waitUntil([&] { return showsPrefix(prefix, text); }, seconds);
    }
    bool waitGone(const std::string& prefix, int seconds = 30) {
        return waitUntil([&] { return window("main-window") && !showsPrefix(prefix); }, seconds);
    }
    // An element's frame on the desktop.
    std::optional<desktop::Rect> frame(const std::string& prefix) {
        auto found = first(prefix);
        if (!found) return std::nullopt;
        return found->frame;
    }
    void press(const std::string& prefix) {
        auto at = frame(prefix);
        ASSERT_TRUE(at.has_value()) << prefix;
        clickAt({at->x + at->width / 2, at->y + at->height / 2});
    }
    // Presses the element again while `done` has not come true, as a person
    // would when a press on a loaded machine lands before the view takes it;
    // an element already gone is not pressed. Each press waits for the
    // element to hold still: a block springs to its new slot, and a press
    // aimed at it mid-flight lands on the empty grid.
    bool pressUntil(const std::string& prefix, const std::function<bool()>& done) {
        for (int tries = 0; tries < 3; ++tries) {
            if (auto found = settledElement(prefix + "*")) clickAt(found->centre());
            if (waitUntil(done, 10)) return true;
        }
        return false;
    }
    // The frame on the desktop of the first drawn element of the main
    // window labelled `label`.
    std::optional<desktop::Rect> labelled(const std::string& label, bool withValue = false) {
        auto entry = window("main-window");
        if (!entry) return std::nullopt;
        const auto origin = (*entry)["frame"].get<desktop::Rect>();
        std::optional<desktop::Rect> found;
        std::function<void(const json&)> look = [&](const json& node) {
            if (found || !node.is_object()) return;
            if (node.value("label", "") == label && node.contains("frame") &&
                (!withValue || !node.value("value", "").empty())) {
                const auto& f = node["frame"];
                found = desktop::Rect{origin.x + f[0].get<double>(), origin.y + f[1].get<double>(),
                                      f[2].get<double>(), f[3].get<double>()};
                return;
            }
            for (const auto& child : node.value("children", json::array())) look(child);
        };
        look((*entry)["tree"]);
        return found;
    }
    void pressLabel(const std::string& label) {
        const auto at = labelled(label);
        ASSERT_TRUE(at.has_value()) << "nothing labelled " << label;
        clickAt({at->x + at->width / 2, at->y + at->height / 2});
    }
    // The one reservation the app has saved, once `holds` is true of it.
    std::optional<core::Reservation> savedWhen(const std::function<bool(const core::Reservation&)>& holds) {
        std::optional<core::Reservation> seen;
        waitUntil([&] {
            std::ifstream file(configFolder() / "preferences.json");
            auto parsed = json::parse(file, nullptr, false);
            if (parsed.is_discarded() || !parsed.is_object()) return false;
            auto preferences = core::Preferences::decode(parsed);
            if (!preferences || preferences->reservations.size() != 1) return false;
            seen = preferences->reservations.front();
            return holds(*seen);
        }, 15);
        return seen && holds(*seen) ? seen : std::nullopt;
    }
    // The app's clock, moved to `when` (seconds since 1970) through the test clock file.
    void moveClockTo(double when) {
        writeAppTime(when);
    }
    // Seconds since 1970 of `minute` on `day` (the app runs in UTC).
    static double at(const core::CalendarDay& day, int minute) {
        std::tm utc{};
        utc.tm_year = static_cast<int>(day.year) - 1900;
        utc.tm_mon = static_cast<int>(day.month) - 1;
        utc.tm_mday = static_cast<int>(day.day);
        return static_cast<double>(::timegm(&utc)) + minute * 60.0;
    }
    void input(desktop::SyntheticInput request) { ASSERT_TRUE(desk->input(request).has_value()); }
    // The desktop point of a slot of the grid (its canvas is minute 0 at its top).
    static desktop::Point slot(const desktop::Rect& grid, int day, int minute) {
        return {grid.x + (day + 0.5) * grid.width / 7, grid.y + minute * 0.75};
    }
    std::string gridTexts() {
        auto grid = first("schedule-grid");
        return grid ? texts(grid->node) : std::string();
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
    // Wednesday 9:00 to 10:30 of the shown week drawn on the grid, made a
    // reservation of Notes from the editor's app picker.
    void drawNotesOnWednesday() {
        auto grid = frame("schedule-grid");
        ASSERT_TRUE(grid);
        input({.kind = Input::Kind::drag, .at = slot(*grid, 2, 9 * 60), .to = slot(*grid, 2, 10 * 60 + 30)});
        ASSERT_TRUE(waitPrefix("reservation-editor")) << "no editor for the drawn slot";
        press("editor-app-search");
        type("notes");
        ASSERT_TRUE(waitPrefix("editor-app-hint", "Return adds Notes"));
        key(36);
        ASSERT_TRUE(waitPrefix("schedule-block-")) << "picking the app made no reservation";
    }
    void openNextWeek() {
        launch();
        ASSERT_TRUE(waitPrefix("window-page-focus-now")) << "the window did not open";
        // Pressed once the window has faded in: a click through a window
        // still fading in brings the app beneath it forward.
        ASSERT_TRUE(AppOnDesktop::pressUntil("window-nav-schedule", [&] { return showsPrefix("window-page-schedule"); }))
            << "the sidebar did not switch to the schedule";
        if (!waitPrefix("schedule-invite")) {
            printLog();
            FAIL() << "the empty week shows no invitation";
        }
        press("schedule-next");
        ASSERT_TRUE(waitPrefix("window-page-schedule", "Next week", 10)) << "the page stayed on this week";
        // The week's grid opens scrolled to 7:20 (it holds no live block):
        // every slot worked out from the grid's frame needs that scroll,
        // so the frame is read only once it shows it.
        ASSERT_TRUE(waitUntil([&] {
            const auto viewport = frame("schedule-scroll");
            const auto grid = frame("schedule-grid");
            return viewport && grid && viewport->y - grid->y > 7 * 60 * 0.75;
        }, 30)) << "the grid never showed its opening scroll";
    }
};

TEST_F(ScheduleEndToEnd, DragCreateMoveAndUndoFromTheToast) {
    openNextWeek();
    if (HasFatalFailure()) return;
    // Wednesday 9:00 to 10:30 (the grid opens at 7:20).
    drawNotesOnWednesday();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(waitPrefix("editor-subtitle", "9:00"));
    EXPECT_TRUE(waitPrefix("editor-subtitle", "10:30"));
    EXPECT_TRUE(waitPrefix("editor-done", "Saved"));
    // Escape clears the search, closes the picker, then finishes the editor.
    ASSERT_TRUE(finishEditor());

    // Its block moved by its body to Thursday, an hour later.
    auto grid = frame("schedule-grid");
    input({.kind = Input::Kind::drag, .at = slot(*grid, 2, 9 * 60 + 20), .to = slot(*grid, 3, 10 * 60 + 20)});
    EXPECT_TRUE(waitPrefix("schedule-grid", "10:00")) << gridTexts();
    // The block springs there; a slow machine publishes few of its frames.
    const desktop::Point landed = slot(*grid, 3, 10 * 60 + 20);
    EXPECT_TRUE(waitUntil([&] {
        auto block = frame("schedule-block-");
        return block && block->x <= landed.x && landed.x <= block->x + block->width && block->y <= landed.y &&
               landed.y <= block->y + block->height;
    }, 30)) << "the moved block did not come to rest on Thursday";

    // Deleted from its editor, it comes back from the page's toast.
    ASSERT_TRUE(pressUntil("schedule-block-", [&] { return showsPrefix("editor-delete"); }));
    ASSERT_TRUE(pressUntil("editor-delete", [&] { return showsPrefix("editor-toast", "Deleted"); }))
        << "no toast after deleting";
    // A screen reader hears the toast: the desktop keeps what the app asked it to say.
    EXPECT_TRUE(waitUntil([&] { return desk->dump().find("priority 50: \"Deleted") != std::string::npos; }, 10))
        << desk->dump();
    EXPECT_TRUE(waitGone("schedule-block-"));
    EXPECT_TRUE(pressUntil("editor-undo", [&] { return showsPrefix("schedule-block-"); }))
        << "Undo did not bring the reservation back";
    if (HasFailure()) printLog();
}

// The pointer's shape the desktop shows (its dump names it, the viewer draws
// it) over the grid: a crosshair over an empty slot, an open hand over a
// block, up-down over its bottom band, a closed hand while moving it, the
// arrow once let go; a text field shows the text cursor.
TEST_F(ScheduleEndToEnd, TheGridsCursorsReachTheDesktop) {
    const auto shown = [&] {
        const std::string dump = desk->dump();
        const auto at = dump.find("Cursor: ");
        return at == std::string::npos ? std::string("<none>") : dump.substr(at + 8, dump.find('\n', at) - at - 8);
    };
    const auto hoverShows = [&](desktop::Point at, const std::string& cursor) {
        // A second move a point away: the first may reach the view before
        // it has drawn the block it lands on.
        return waitUntil([&] {
            moveTo({at.x + 1, at.y});
            moveTo(at);
            return shown() == cursor;
        }, 10);
    };
    openNextWeek();
    if (HasFatalFailure()) return;
    auto grid = frame("schedule-grid");
    ASSERT_TRUE(grid);
    EXPECT_TRUE(hoverShows(slot(*grid, 4, 9 * 60), "crosshair")) << shown();
    // Wednesday 9:00 to 10:30 drawn; the editor's search field shows the text cursor.
    input({.kind = Input::Kind::drag, .at = slot(*grid, 2, 9 * 60), .to = slot(*grid, 2, 10 * 60 + 30)});
    ASSERT_TRUE(waitPrefix("editor-app-search")) << "no editor for the drawn slot";
    const auto search = frame("editor-app-search");
    ASSERT_TRUE(search);
    EXPECT_TRUE(hoverShows({search->x + search->width / 2, search->y + search->height / 2}, "iBeam")) << shown();
    press("editor-app-search");
    type("notes");
    ASSERT_TRUE(waitPrefix("editor-app-hint", "Return adds Notes"));
    key(36);
    ASSERT_TRUE(waitPrefix("schedule-block-")) << "picking the app made no reservation";
    ASSERT_TRUE(finishEditor());
    EXPECT_TRUE(hoverShows(slot(*grid, 2, 9 * 60 + 30), "openHand")) << shown();
    auto block = frame("schedule-block-");
    ASSERT_TRUE(block);
    EXPECT_TRUE(hoverShows({block->x + block->width / 2, block->y + block->height - 3}, "resizeUpDown")) << shown();

    input({.kind = Input::Kind::mouseDown, .at = slot(*grid, 2, 9 * 60 + 30)});
    input({.kind = Input::Kind::move, .at = slot(*grid, 2, 10 * 60 + 30)});
    EXPECT_TRUE(waitUntil([&] { return shown() == "closedHand"; }, 10)) << shown();
    input({.kind = Input::Kind::mouseUp, .at = slot(*grid, 2, 10 * 60 + 30)});
    EXPECT_TRUE(waitUntil([&] { return shown() == "arrow"; }, 10)) << shown();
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

TEST_F(ScheduleEndToEnd, TheEditorEditsEverySection) {
    using Kind = core::ReservationRepeat::Kind;
    openNextWeek();
    if (HasFatalFailure()) return;
    drawNotesOnWednesday();
    if (HasFatalFailure()) return;
    const auto made = savedWhen([](const core::Reservation& r) { return r.start == 9 * 60; });
    ASSERT_TRUE(made) << "the drawn reservation was not saved";
    EXPECT_EQ(made->length, 90);

    // When: a later start keeps the length, a later end lengthens it, and
    // the next day moves it to Thursday.
    pressLabel("Later start");
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.start == 9 * 60 + 15 && r.length == 90; }));
    pressLabel("Later end");
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.length == 105; }));
    pressLabel("Next day");
    EXPECT_TRUE(savedWhen([&](const auto& r) { return r.day != made->day; }));

    // The repeat menu: weekdays.
    press("editor-repeat");
    ASSERT_TRUE(waitPrefix("editor-repeat-2", {}, 10)) << "the repeat menu did not open";
    press("editor-repeat-2");
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.repeats.kind() == Kind::weekdays; }));
    EXPECT_TRUE(waitPrefix("editor-repeat", "weekday"));

    // Apps: Mail added by search, then Notes removed.
    // The picker is still open from the reservation's making, its search
    // holding "notes": Escape in the field clears it.
    if (!showsPrefix("editor-app-search")) press("editor-apps-toggle");
    ASSERT_TRUE(waitPrefix("editor-app-search"));
    press("editor-app-search");
    key(53);
    ASSERT_TRUE(waitUntil([&] { return !showsPrefix("editor-app-search", "notes"); }, 10));
    type("mail");
    ASSERT_TRUE(waitPrefix("editor-app-hint", "Return adds Mail"));
    key(36);
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.apps().size() == 2; }));
    key(53);  // the search cleared
    ASSERT_TRUE(waitUntil([&] { return showsPrefix("editor-apps", "Remove Notes"); }, 10));
    pressLabel("Remove Notes");
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.apps().size() == 1 && r.app.bundleID == "com.example.mail"; }));

    // Difficulty: the slider's far end (the slider, not the section's title).
    const auto slider = labelled("Escape difficulty", true);
    ASSERT_TRUE(slider.has_value());
    clickAt({slider->x + slider->width - 4, slider->y + slider->height / 2});
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.difficulty == core::ExitMode::impossible; }));
    if (HasFailure()) printLog();
}

TEST_F(ScheduleEndToEnd, AReservationDrawnOnTheGridRunsItsSessionAtItsTime) {
    launchEnvironment.emplace_back("TARNHOLLOW_TEST_CLOCK", clockFile().string());
    moveClockTo(static_cast<double>(std::time(nullptr)));
    openNextWeek();
    if (HasFatalFailure()) return;
    drawNotesOnWednesday();
    if (HasFatalFailure()) return;
    const auto made = savedWhen([](const core::Reservation& r) { return r.start == 9 * 60 && r.length == 90; });
    ASSERT_TRUE(made) << "the drawn reservation was not saved";
    ASSERT_TRUE(finishEditor());
    EXPECT_FALSE(hidden("com.example.mail"));

    // A moment before 9:00 nothing has started; at 9:00 the session does,
    // with Notes in front and the rest hidden.
    moveClockTo(at(made->day, 9 * 60) - 30);
    EXPECT_TRUE(waitForElement("heads-up", {}, 30)) << "no heads-up before the reservation";
    EXPECT_FALSE(hidden("com.example.mail"));
    moveClockTo(at(made->day, 9 * 60) + 2);
    ASSERT_TRUE(waitUntil([&] { return hidden("com.example.mail"); }, 60)) << "the reserved session did not start";
    EXPECT_FALSE(hidden("com.example.notes"));

    // At 10:30 it ends and gives the desktop back.
    moveClockTo(at(made->day, 10 * 60 + 30) + 2);
    EXPECT_TRUE(waitForElement("summary", {}, 30)) << "the reserved session did not end on time";
    EXPECT_TRUE(waitUntil([&] { return !hidden("com.example.mail"); }, 30)) << "Mail was not given back";
    if (HasFailure()) printLog();
}

// Kept disabled: the custom repeat panel opens from the menu, but a pointer
// click inside a popover does not reach its controls yet (the chips, the
// stepper and the end segments); the view tests work them by their
// accessibility actions meanwhile.
TEST_F(ScheduleEndToEnd, TheCustomRepeatPanelTakesClicks) {
    using Kind = core::ReservationRepeat::Kind;
    openNextWeek();
    if (HasFatalFailure()) return;
    drawNotesOnWednesday();
    if (HasFatalFailure()) return;
    // Custom…: its panel opens; Tuesday toggled, every second week, ending
    // on a date, then never.
    // A press the loaded machine drew too late to take is made again.
    for (int tries = 0; tries < 3 && !showsPrefix("editor-custom"); ++tries) {
        if (!showsPrefix("editor-repeat-4")) press("editor-repeat");
        if (!waitPrefix("editor-repeat-4", {}, 10)) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        press("editor-repeat-4");
        waitPrefix("editor-custom", {}, 10);
    }
    if (!showsPrefix("editor-custom")) {
        screenshot("/tmp/h48-custom.png");
        FAIL() << "no custom repeat panel";
    }
    const auto custom = savedWhen([](const auto& r) { return r.repeats.kind() == Kind::custom; });
    ASSERT_TRUE(custom && custom->repeats.customRule());
    const bool hadTuesday = custom->repeats.customRule()->weekdays.contains(3);
    pressLabel("Tuesday");
    EXPECT_TRUE(savedWhen([&](const auto& r) {
        return r.repeats.customRule() && r.repeats.customRule()->weekdays.contains(3) != hadTuesday;
    })) << "Tuesday was not toggled";
    pressLabel("More");
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.repeats.customRule() && r.repeats.customRule()->everyWeeks == 2; }));
    press("editor-ends-after");
    EXPECT_TRUE(waitPrefix("editor-end-date"));
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.repeats.customRule() && r.repeats.customRule()->endOn; }));
    press("editor-ends-never");
    EXPECT_TRUE(savedWhen([](const auto& r) { return r.repeats.customRule() && !r.repeats.customRule()->endOn; }));
    key(53);  // the panel closes
    EXPECT_TRUE(waitGone("editor-custom", 10));

    if (HasFailure()) printLog();
}

// Option-Command-R typed on the desktop's keyboard, as a person at the
// viewer types it with another app in front, reaches the app's hot key and
// opens the schedule with a new reservation being made.
TEST_F(ScheduleEndToEnd, OptionCommandRTypedOpensTheScheduleWithANewReservation) {
    launch();
    ASSERT_TRUE(waitPrefix("window-page-focus-now")) << "the window did not open";
    for (const auto& app : desk->runningApps()) {
        if (app.bundleID == "com.example.notes") {
            ASSERT_TRUE(desk->activate(app.pid));
        }
    }
    key(15, desktop::modifierFlag::option | desktop::modifierFlag::command);
    EXPECT_TRUE(waitPrefix("window-page-schedule")) << "the chord did not open the schedule";
    EXPECT_TRUE(waitPrefix("reservation-editor")) << "no new reservation to make";
    if (HasFailure()) printLog();
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
