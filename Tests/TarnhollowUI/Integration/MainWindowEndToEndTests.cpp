// The main window as a person uses it: the app runs on a served desktop and
// the test works it only through the desktop's input, reading what the
// window shows through accessibility. The window opens on Today at launch,
// the sidebar switches pages, the up-next card names the next reservation,
// a moved window keeps its frame across a relaunch, and focus now starts a
// real session on the picked app (the other apps hidden).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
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
using Input = desktop::SyntheticInput;
using nlohmann::json;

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
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.telemetry.asked = true;
    preferences.exitMode = core::ExitMode::easy;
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
    auto encoded = preferences.encode();
    return encoded ? encoded->dump() : std::string();
}

class MainWindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.path() / ".config" / "Tarnhollow");
        std::ofstream(home.path() / ".config" / "Tarnhollow" / "preferences.json") << returningUser();
        auto started = testing::serveScenario(folder.path(), windowScenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        desk = desktop::makeDesktopClient(
            {.socketPath = server->socketPath().string(), .poster = [](std::function<void()> work) { work(); }});
        ASSERT_TRUE(desk->registerSelf({.bundleID = "io.example.tester", .name = "Tester",
                                        .policy = desktop::ActivationPolicy::accessory}));
        ctl({"trust", std::to_string(::getpid()), "on"});
    }
    void TearDown() override { quit(); }

    void ctl(const std::vector<std::string>& words) {
        std::string command = "'" + testing::desktopTool().string() + "' ctl --socket '" +
                              server->socketPath().string() + "'";
        for (const auto& word : words) command += " '" + word + "'";
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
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
    void quit() {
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
        pid = -1;
    }

    // The main window's entry of the app's published accessibility.
    std::optional<json> mainWindow() {
        auto tree = desk->readAccessibility(pid);
        if (!tree) return std::nullopt;
        auto parsed = json::parse(*tree, nullptr, false);
        if (parsed.is_discarded()) return std::nullopt;
        if (!parsed.is_object() || !parsed.contains("windows")) return std::nullopt;
        for (const auto& window : parsed["windows"]) {
            if (!window.is_object() || !window.contains("tree") || !window["tree"].is_object()) continue;
            if (window["tree"].value("identifier", "") == "main-window") return window;
        }
        return std::nullopt;
    }
    static const json* find(const json& node, const std::string& id) {
        if (!node.is_object()) return nullptr;
        if (node.value("identifier", "") == id) return &node;
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return nullptr;
        for (const auto& child : *children) {
            if (const json* found = find(child, id)) return found;
        }
        return nullptr;
    }
    static std::string labels(const json& node) {
        if (!node.is_object()) return "";
        std::string all = node.value("label", "") + "|" + node.value("value", "") + "|";
        for (const auto& child : node.value("children", json::array())) all += labels(child);
        return all;
    }
    // Waits until the main window shows an element (and, when given, a text in it).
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
    desktop::Rect windowFrame() {
        auto window = mainWindow();
        if (!window) return {};
        return (*window)["frame"].get<desktop::Rect>();
    }
    // The centre of an element on the desktop.
    std::optional<desktop::Point> centre(const std::string& id) {
        auto window = mainWindow();
        if (!window) return std::nullopt;
        const json* node = find((*window)["tree"], id);
        if (!node) return std::nullopt;
        const auto frame = (*window)["frame"].get<desktop::Rect>();
        const auto& f = (*node)["frame"];
        return desktop::Point{frame.x + f[0].get<double>() + f[2].get<double>() / 2,
                              frame.y + f[1].get<double>() + f[3].get<double>() / 2};
    }
    void click(const std::string& id) {
        auto at = centre(id);
        ASSERT_TRUE(at.has_value()) << id;
        ASSERT_TRUE(desk->input({.kind = Input::Kind::click, .at = *at}).has_value());
    }
    void key(std::uint16_t code, std::uint64_t modifiers = 0) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::key, .keyCode = code, .modifiers = modifiers}).has_value());
    }
    bool hidden(const std::string& bundleID) {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == bundleID) return app.hidden;
        }
        return false;
    }

    testing::TempDir folder, home;
    std::unique_ptr<desktopsim::DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> desk;
    pid_t pid = -1;
};

TEST_F(MainWindowEndToEnd, OpensSwitchesKeepsItsFrameAndStartsASession) {
    launch();
    ASSERT_TRUE(waitFor("window-page-focus-now")) << "the window did not open on Today";
    EXPECT_TRUE(waitFor("window-up-next", "Notes")) << "the up-next card does not name the reservation";

    click("window-nav-schedule");
    EXPECT_TRUE(waitFor("window-page-schedule"));
    key(18, desktop::modifierFlag::command);  // Command-1
    EXPECT_TRUE(waitFor("window-page-focus-now"));

    // A drag on the background between the sidebar and the page moves it.
    const auto before = windowFrame();
    const desktop::Point grip{before.x + 240, before.y + 400};
    ASSERT_TRUE(desk->input({.kind = Input::Kind::drag, .at = grip, .to = {grip.x - 120, grip.y - 60}}).has_value());
    // The drag arrives as a run of moves: wait until the window rests.
    desktop::Rect moved = before;
    for (int tries = 0, still = 0; tries < 100 && still < 5; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto now = windowFrame();
        still = now == moved && now != before ? still + 1 : 0;
        moved = now;
    }
    EXPECT_EQ(moved.x, before.x - 120);
    EXPECT_EQ(moved.y, before.y - 60);

    // Relaunched, the window comes back where it was left.
    quit();
    launch();
    ASSERT_TRUE(waitFor("window-page-focus-now"));
    EXPECT_EQ(windowFrame(), moved);

    // Focus now: pick Notes by searching, then start.
    click("focus-now-search");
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
    if (!started) std::system(("tail -25 '" + (home.path() / "app.log").string() + "' >&2").c_str());
    EXPECT_FALSE(hidden("com.example.notes"));
}

}  // namespace
}  // namespace tarnhollow::ui
