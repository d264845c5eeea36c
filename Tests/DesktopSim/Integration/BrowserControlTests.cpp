// The control tool as the person at a simulated browser: open, select and
// close tabs, navigate, minimize, close windows, type, and read the state and
// the accessibility tree, against a served desktop.

#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/Integration/DesktopHarness.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
namespace system = platform::system;

// One browser with one window and one tab is the start of both tests, so the counts and positions
// they expect all build on it: the first tab opened is the second in its window.
const char* const scenario = R"({
  "installed": [{"bundleID": "org.mozilla.firefox", "name": "Firefox", "bundlePath": "/Applications/Firefox.app"}],
  "running": [{"bundleID": "org.mozilla.firefox", "arguments": ["--marionette"],
               "browser": {"windows": [{"tabs": [{"url": "https://a.example/"}]}]}}]
})";

class BrowserControl : public ::testing::Test {
protected:
    // The asserts end this step early when the desktop does not start, so the lines after them can
    // use the server without a check.
    void SetUp() override {
        auto started = serveScenario(folder.path(), scenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        // This client lives only until the end of SetUp and serves to learn the browser's pid. Its
        // poster drops whatever it is handed, as no run loop is turned here; everything later goes
        // through the tool.
        auto client = platform::desktop::makeDesktopClient(platform::desktop::DesktopClientOptions{
            .socketPath = server->socketPath().string(), .poster = [](std::function<void()>) {}});
        pid = std::to_string(client->runningApps().at(0).pid);
    }

    ToolRun ctl(std::vector<std::string> words) {
        return runDesktopCtl(server->socketPath().string(), std::move(words));
    }
    // Parsing without exceptions turns output that is not JSON into a discarded value. The tool's
    // standard error is part of that output, so a message there spoils the parse too.
    json state() { return json::parse(ctl({"browser-state", pid}).output, nullptr, false); }

    // Declared before the server so that it is destroyed after it, since the served desktop's
    // files lie in this folder.
    tarnhollow::testing::TempDir folder;
    std::unique_ptr<DesktopProcess> server;
    std::string pid;
};

TEST_F(BrowserControl, ThePersonAtTheBrowserChangesWhatScriptsSee) {
    json opened = json::parse(ctl({"browser-open", pid, "https://b.example/"}).output);
    const std::string window = std::to_string(opened["window"].get<int>());
    const std::string tab = std::to_string(opened["tab"].get<int>());
    // The current tab is counted from 1 while the JSON arrays count from 0: the opened tab is
    // tabs[1] and reads as 2, and selecting tabs[0] reads as 1.
    EXPECT_EQ(state()["windows"][0]["current"], 2);
    EXPECT_EQ(ctl({"browser-navigate", pid, window, tab, "https://c.example/"}).status, 0);
    json first = state()["windows"][0]["tabs"][0];
    EXPECT_EQ(ctl({"browser-select-tab", pid, window, std::to_string(first["id"].get<int>())}).status, 0);
    EXPECT_EQ(state()["windows"][0]["current"], 1);
    EXPECT_EQ(state()["windows"][0]["tabs"][1]["url"], "https://c.example/");

    json second = json::parse(ctl({"browser-open", pid, "https://d.example/", "--new-window", "--private"}).output);
    EXPECT_EQ(state()["windows"].size(), 2u);
    // Windows change places in the list: the new one comes first, then stands at index 1 once
    // minimized. Later steps therefore name windows by id, not by index.
    EXPECT_EQ(state()["windows"][0]["private"], true);
    EXPECT_EQ(ctl({"browser-minimize", pid, std::to_string(second["window"].get<int>())}).status, 0);
    EXPECT_EQ(state()["windows"][1]["minimized"], true);
    EXPECT_EQ(ctl({"browser-close-window", pid, std::to_string(second["window"].get<int>())}).status, 0);
    // This leaves only the tab the scenario began with, so the keys below act on that one.
    EXPECT_EQ(ctl({"browser-close-tab", pid, window, tab}).status, 0);
    EXPECT_EQ(state()["windows"][0]["tabs"].size(), 1u);

    // Keys: Command-L, typing, Return.
    EXPECT_EQ(ctl({"browser-key", pid, "37", std::to_string(0x100000)}).status, 0);
    EXPECT_EQ(ctl({"browser-type", pid, "https://typed.example/"}).status, 0);
    EXPECT_EQ(ctl({"browser-key", pid, "36"}).status, 0);
    // Full equality shows that the typed text replaced the old address instead of being added to
    // it.
    EXPECT_EQ(state()["windows"][0]["tabs"][0]["url"], "https://typed.example/");

    auto tree = ctl({"ax", pid});
    EXPECT_THAT(tree.output, HasSubstr("\"AXDOMIdentifier\": \"urlbar-input\""));
    EXPECT_THAT(ctl({"dump"}).output, HasSubstr("* tab"));
}

// Status 2 marks words the tool cannot take, such as a missing address or "x" for a window; status
// 1 marks a well-formed request naming something that is not there.
TEST_F(BrowserControl, BadWordsAndStaleIdsAreRefusedAndTheDesktopServesOn) {
    EXPECT_EQ(ctl({"browser-open", pid}).status, 2);
    EXPECT_EQ(ctl({"browser-navigate", pid, "x", "1", "https://e.example/"}).status, 2);
    auto stale = ctl({"browser-close-tab", pid, "4242", "1"});
    EXPECT_EQ(stale.status, 1);
    EXPECT_THAT(stale.output, HasSubstr("no window 4242"));
    EXPECT_THAT(ctl({"browser-state", "999999"}).output, HasSubstr("is not a running browser"));
    EXPECT_THAT(ctl({"ax-press", pid, "w:4242:close"}).output, HasSubstr("-25202"));
    EXPECT_EQ(ctl({"browser-knobs", pid, "{not json"}).status, 2);
    // A last ordinary request shows that the desktop still answers and that no refused call opened
    // or closed a window.
    EXPECT_EQ(state()["windows"].size(), 1u);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
