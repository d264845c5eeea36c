// The schedule page as a person uses it: the app runs on a served desktop
// and the test works it only through the desktop's input, reading the
// window through accessibility. A drag on an empty week draws a new
// reservation, picking its app in the editor creates it, a drag on its
// block moves it, and deleting it is undone from the page's toast.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Desktop/DesktopClient.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"
#include "TarnhollowCore/Domain/Preferences.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;
using ScheduleInput = desktop::SyntheticInput;
using nlohmann::json;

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

class ScheduleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.path() / ".config" / "Tarnhollow");
        std::ofstream(home.path() / ".config" / "Tarnhollow" / "preferences.json") << scheduleUser();
        auto started = testing::serveScenario(folder.path(), scheduleScenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        desk = desktop::makeDesktopClient(
            {.socketPath = server->socketPath().string(), .poster = [](std::function<void()> work) { work(); }});
        ASSERT_TRUE(desk->registerSelf({.bundleID = "io.example.scheduletester", .name = "Tester",
                                        .policy = desktop::ActivationPolicy::accessory}));
        std::string command = "'" + testing::desktopTool().string() + "' ctl --socket '" +
                              server->socketPath().string() + "' trust " + std::to_string(::getpid()) + " on";
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0);
    }
    void TearDown() override {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int waited = 0; waited < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }

    void launch() {
        const std::string app = testing::builtExecutable("Sources/TarnhollowApp/tarnhollow").string();
        const std::string log = (home.path() / "app.log").string();
        pid = ::fork();
        if (pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::setenv("HOME", home.path().c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (home.path() / ".cache").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home.path() / ".local/share").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home.path() / ".local/state").c_str(), 1);
            ::setenv("TZ", "UTC", 1);
            ::setenv(desktop::desktopSocketVariable, server->socketPath().c_str(), 1);
            ::execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    std::optional<json> mainWindow() {
        auto tree = desk->readAccessibility(pid);
        if (!tree) return std::nullopt;
        auto parsed = json::parse(*tree, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("windows")) return std::nullopt;
        for (const auto& window : parsed["windows"]) {
            if (!window.is_object() || !window.contains("tree") || !window["tree"].is_object()) continue;
            if (window["tree"].value("identifier", "") == "main-window") return window;
        }
        return std::nullopt;
    }
    // The first node whose identifier starts with `prefix`.
    static const json* find(const json& node, const std::string& prefix) {
        if (!node.is_object()) return nullptr;
        if (node.value("identifier", "").starts_with(prefix)) return &node;
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return nullptr;
        for (const auto& child : *children) {
            if (const json* found = find(child, prefix)) return found;
        }
        return nullptr;
    }
    static std::string labels(const json& node) {
        if (!node.is_object()) return "";
        std::string all = node.value("label", "") + "|" + node.value("value", "") + "|";
        for (const auto& child : node.value("children", json::array())) all += labels(child);
        return all;
    }
    bool waitFor(const std::string& id, const std::string& text = {}, int seconds = 30) {
        for (int tries = 0; tries < seconds * 10; ++tries) {
            if (auto window = mainWindow()) {
                if (const json* node = find((*window)["tree"], id);
                    node && (text.empty() || labels(*node).find(text) != std::string::npos))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    bool waitGone(const std::string& id, int seconds = 30) {
        for (int tries = 0; tries < seconds * 10; ++tries) {
            if (auto window = mainWindow(); window && !find((*window)["tree"], id)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // An element's frame on the desktop.
    std::optional<desktop::Rect> frame(const std::string& id) {
        auto window = mainWindow();
        if (!window) return std::nullopt;
        const json* node = find((*window)["tree"], id);
        if (!node) return std::nullopt;
        const auto origin = (*window)["frame"].get<desktop::Rect>();
        const auto& f = (*node)["frame"];
        return desktop::Rect{origin.x + f[0].get<double>(), origin.y + f[1].get<double>(), f[2].get<double>(),
                             f[3].get<double>()};
    }
    void click(const std::string& id) {
        auto at = frame(id);
        ASSERT_TRUE(at.has_value()) << id;
        ASSERT_TRUE(desk->input({.kind = ScheduleInput::Kind::click,
                                 .at = {at->x + at->width / 2, at->y + at->height / 2}})
                        .has_value());
    }
    // The desktop point of a slot of the grid (its canvas is minute 0 at its top).
    desktop::Point slot(const desktop::Rect& grid, int day, int minute) {
        return {grid.x + (day + 0.5) * grid.width / 7, grid.y + minute * 0.75};
    }
    std::string blockLabels() {
        auto window = mainWindow();
        if (!window) return {};
        const json* grid = find((*window)["tree"], "schedule-grid");
        return grid ? labels(*grid) : std::string();
    }
    // Escape in the window finishes the open editor, as its Done does.
    void escape() { ASSERT_TRUE(desk->input({.kind = ScheduleInput::Kind::key, .keyCode = 53}).has_value()); }
    // Presses Escape until the editor has gone and the week panel shows.
    bool finishEditor() {
        for (int presses = 0; presses < 4; ++presses) {
            escape();
            if (waitFor("week-panel", {}, 2)) return true;
        }
        return false;
    }
    void showLog() { std::system(("tail -25 '" + (home.path() / "app.log").string() + "' >&2").c_str()); }

    testing::TempDir folder, home;
    std::unique_ptr<desktopsim::DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> desk;
    pid_t pid = -1;
};

TEST_F(ScheduleEndToEnd, DragCreateMoveAndUndoFromTheToast) {
    launch();
    ASSERT_TRUE(waitFor("window-page-focus-now")) << "the window did not open";
    // A press the loaded machine drew too late to take is pressed again, as
    // a person would.
    click("window-nav-schedule");
    for (int tries = 0; tries < 3 && !waitFor("window-page-schedule", {}, 10); ++tries) click("window-nav-schedule");
    if (!waitFor("schedule-invite")) {
        auto window = mainWindow();
        std::cerr << (window ? window->dump(1).substr(0, 6000) : std::string("no window")) << "\n";
        showLog();
        std::system(("'" + testing::desktopTool().string() + "' ctl --socket '" + server->socketPath().string() +
                     "' screenshot /tmp/h48-e2e.png").c_str());
        FAIL() << "the empty week shows no invitation";
    }

    // Next week, so that every slot lies ahead whatever the time of day.
    click("schedule-next");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto grid = frame("schedule-grid");
    ASSERT_TRUE(grid);
    // Wednesday 9:00 to 10:30 (the grid opens at 7:20).
    ASSERT_TRUE(desk->input({.kind = ScheduleInput::Kind::drag, .at = slot(*grid, 2, 9 * 60), .to = slot(*grid, 2, 10 * 60 + 30)})
                    .has_value());
    ASSERT_TRUE(waitFor("reservation-editor")) << "no editor for the drawn slot";
    EXPECT_TRUE(waitFor("editor-subtitle", "9:00"));
    EXPECT_TRUE(waitFor("editor-subtitle", "10:30"));
    click("editor-app-search");
    ASSERT_TRUE(desk->input({.kind = ScheduleInput::Kind::type, .text = "notes"}).has_value());
    EXPECT_TRUE(waitFor("editor-app-hint", "Return adds Notes"));
    ASSERT_TRUE(desk->input({.kind = ScheduleInput::Kind::key, .keyCode = 36}).has_value());
    ASSERT_TRUE(waitFor("schedule-block-")) << "picking the app made no reservation";
    EXPECT_TRUE(waitFor("editor-done", "Saved"));
    // Escape clears the search, closes the picker, then finishes the editor.
    ASSERT_TRUE(finishEditor());

    // Its block moved by its body to Thursday, an hour later.
    grid = frame("schedule-grid");
    ASSERT_TRUE(desk->input({.kind = ScheduleInput::Kind::drag, .at = slot(*grid, 2, 9 * 60 + 20), .to = slot(*grid, 3, 10 * 60 + 20)})
                    .has_value());
    EXPECT_TRUE(waitFor("schedule-grid", "10:00")) << blockLabels();

    // Deleted from its editor, it comes back from the page's toast.
    click("schedule-block-");
    ASSERT_TRUE(waitFor("editor-delete"));
    click("editor-delete");
    ASSERT_TRUE(waitFor("editor-toast", "Deleted")) << "no toast after deleting";
    EXPECT_TRUE(waitGone("schedule-block-"));
    click("editor-undo");
    EXPECT_TRUE(waitFor("schedule-block-")) << "Undo did not bring the reservation back";
    if (HasFailure()) showLog();
}

}  // namespace
}  // namespace tarnhollow::ui
