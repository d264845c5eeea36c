// The start sheet as a person uses it: the app runs on a served desktop and
// the test works it only through the desktop's input, reading what the
// surfaces show through accessibility. A click on the menu-bar icon opens
// the sheet, a click on an app's row picks it (its card joins the tray), the
// start button starts a real session (the other apps hide), and the
// session menu then ends it (they come back).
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
using SheetInput = desktop::SyntheticInput;
using nlohmann::json;

const char* const sheetScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";

// The same desktop with Safari showing one window of two tabs.
const char* const sheetBrowserScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"}],
  "running": [{"bundleID": "com.example.notes"},
              {"bundleID": "com.apple.Safari", "browser": {"windows": [
                  {"tabs": [{"url": "https://mail.example.net/inbox", "title": "Inbox"},
                            {"url": "https://news.example.org/", "title": "News"}]}]}}]
})";

// A person who has seen the tour and answered the usage-count question.
std::string sheetReturningUser() {
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.telemetry.asked = true;
    preferences.exitMode = core::ExitMode::easy;
    auto encoded = preferences.encode();
    return encoded ? encoded->dump() : std::string();
}

class SheetEndToEnd : public ::testing::Test {
protected:
    virtual const char* scenario() const { return sheetScenario; }
    void SetUp() override {
        std::filesystem::create_directories(home.path() / ".config" / "Tarnhollow");
        std::ofstream(home.path() / ".config" / "Tarnhollow" / "preferences.json") << sheetReturningUser();
        auto started = testing::serveScenario(folder.path(), scenario());
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        desk = desktop::makeDesktopClient(
            {.socketPath = server->socketPath().string(), .poster = [](std::function<void()> work) { work(); }});
        ASSERT_TRUE(desk->registerSelf({.bundleID = "io.example.sheet-tester", .name = "Tester",
                                        .policy = desktop::ActivationPolicy::accessory}));
        const std::string command = "'" + testing::desktopTool().string() + "' ctl --socket '" +
                                    server->socketPath().string() + "' trust " + std::to_string(::getpid()) +
                                    " on >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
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

    // An identifier ending in "*" matches every identifier it begins.
    static const json* findIn(const json& node, const std::string& id) {
        if (!node.is_object()) return nullptr;
        const auto own = node.value("identifier", "");
        if (own == id || (id.ends_with('*') && own.starts_with(id.substr(0, id.size() - 1)))) return &node;
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return nullptr;
        for (const auto& child : *children) {
            if (const json* found = findIn(child, id)) return found;
        }
        return nullptr;
    }
    static std::string textOf(const json& node) {
        if (!node.is_object()) return "";
        std::string all = node.value("label", "") + "|" + node.value("value", "") + "|";
        for (const auto& child : node.value("children", json::array())) all += textOf(child);
        return all;
    }

    struct Found {
        desktop::Rect window;
        json node;
    };
    // The element with the identifier in any window the app publishes.
    std::optional<Found> element(const std::string& id) {
        auto tree = desk->readAccessibility(pid);
        if (!tree) return std::nullopt;
        auto parsed = json::parse(*tree, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("windows")) return std::nullopt;
        for (const auto& window : parsed["windows"]) {
            if (!window.is_object() || !window.contains("tree")) continue;
            if (const json* node = findIn(window["tree"], id)) {
                return Found{window["frame"].get<desktop::Rect>(), *node};
            }
        }
        return std::nullopt;
    }
    // Waits until an element shows (with the text, and enabled, when asked).
    bool waitFor(const std::string& id, const std::string& text = {}, bool enabled = false, int seconds = 30) {
        for (int tries = 0; tries < seconds * 10; ++tries) {
            if (auto found = element(id)) {
                const bool hasText = text.empty() || textOf(found->node).find(text) != std::string::npos;
                if (hasText && (!enabled || found->node.value("enabled", true))) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    bool waitUntilGone(const std::string& id, int seconds = 30) {
        for (int tries = 0; tries < seconds * 10; ++tries) {
            if (!element(id)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void click(const std::string& id) {
        auto found = element(id);
        ASSERT_TRUE(found.has_value()) << id;
        desktop::Point at{found->window.x + found->window.width / 2, found->window.y + found->window.height / 2};
        if (found->node.contains("frame")) {
            const auto& f = found->node["frame"];
            at = {found->window.x + f[0].get<double>() + f[2].get<double>() / 2,
                  found->window.y + f[1].get<double>() + f[3].get<double>() / 2};
        }
        ASSERT_TRUE(desk->input({.kind = SheetInput::Kind::click, .at = at}).has_value());
    }
    bool hidden(const std::string& bundleID) {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == bundleID) return app.hidden;
        }
        return false;
    }
    bool waitHidden(const std::string& bundleID, bool wanted, int seconds = 60) {
        for (int tries = 0; tries < seconds * 10; ++tries) {
            if (hidden(bundleID) == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void showLog() { std::system(("tail -30 '" + (home.path() / "app.log").string() + "' >&2").c_str()); }

    testing::TempDir folder, home;
    std::unique_ptr<desktopsim::DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> desk;
    pid_t pid = -1;
};

TEST_F(SheetEndToEnd, TheIconOpensTheSheetAPickStartsASessionAndTheMenuEndsIt) {
    const std::string icon = "tarnhollow-status-item";
    const std::string notesRow = "target-a:com.example.notes";
    launch();
    ASSERT_TRUE(waitFor(icon)) << "no menu-bar icon";
    click(icon);
    ASSERT_TRUE(waitFor("start-sheet")) << "the sheet did not open";
    ASSERT_TRUE(waitFor(notesRow, "Notes")) << "no row for Notes";
    EXPECT_TRUE(waitFor("target-a:com.example.mail", "Mail"));
    EXPECT_TRUE(waitFor("staying-open", "Nothing yet"));
    ASSERT_TRUE(element("start").has_value());
    EXPECT_FALSE(element("start")->node.value("enabled", true)) << "start is enabled with nothing picked";

    click(notesRow);
    ASSERT_TRUE(waitFor("pick-a:com.example.notes")) << "the pick did not join the tray";
    ASSERT_TRUE(waitFor("start", "Start focus", true)) << "start did not become enabled";
    // The button takes its new look in a quarter of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    click("start");
    const bool started = waitHidden("com.example.mail", true);
    EXPECT_TRUE(started) << "Mail was not hidden: no session started";
    if (!started) return showLog();
    EXPECT_FALSE(hidden("com.example.notes"));
    EXPECT_TRUE(waitUntilGone("start-sheet")) << "the sheet stayed up over the session";

    click(icon);
    ASSERT_TRUE(waitFor("menu-end")) << "the session menu did not open";
    // The menu slides in for a quarter of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    click("menu-end");
    ASSERT_TRUE(waitFor("end-now")) << "no confirmation to end";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    click("end-now");
    EXPECT_TRUE(waitHidden("com.example.mail", false)) << "Mail stayed hidden after the session ended";
    if (HasFailure()) showLog();
}

class SheetBrowserEndToEnd : public SheetEndToEnd {
protected:
    const char* scenario() const override { return sheetBrowserScenario; }
};

TEST_F(SheetBrowserEndToEnd, ABrowserRowOpensItsTabPanelWhichDoneCloses) {
    const std::string icon = "tarnhollow-status-item";
    launch();
    ASSERT_TRUE(waitFor(icon)) << "no menu-bar icon";
    click(icon);
    ASSERT_TRUE(waitFor("start-sheet")) << "the sheet did not open";
    // A window row when Safari's tabs can be read, else the whole browser's row.
    ASSERT_TRUE(waitFor("target-*", "Safari")) << "no row for Safari";
    const std::string row = element("target-w:com.apple.Safari*") ? "target-w:com.apple.Safari*" : "target-b:com.apple.Safari*";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    click(row);
    ASSERT_TRUE(waitFor("tab-panel", "Safari")) << "the tab panel did not open";
    EXPECT_TRUE(waitFor("whole-app"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    click("tabs-done");
    EXPECT_TRUE(waitUntilGone("tab-panel")) << "Done left the tab panel up";
    EXPECT_TRUE(element("start-sheet").has_value()) << "closing the panel closed the sheet";
    if (HasFailure()) showLog();
}

}  // namespace
}  // namespace tarnhollow::ui
