// The simulated desktop served on a private socket, with two client processes
// acting on one world: this test process through the product's socket client,
// and `tarnhollow-desktop ctl` as the second.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include "Support/ProcessHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/Integration/DesktopHarness.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Desktop/HideRequests.h"
#include "Platform/Desktop/Sockets.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Spawn.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

namespace desktop = platform::desktop;
namespace system = platform::system;
using desktop::LevelKey;
using desktop::NotificationKind;
using desktop::Pid;
using nlohmann::json;
using platform::dispatch::RunLoop;
using ::testing::HasSubstr;

const char* const serverScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"},
                 {"bounds": {"x": 120, "y": 80, "width": 300, "height": 200}, "level": 3}]},
    {"bundleID": "com.example.browser", "name": "Browser", "bundlePath": "/Applications/Browser.app",
     "windows": [{"bounds": {"x": 1920, "y": 0, "width": 1200, "height": 800}}]},
    {"bundleID": "com.example.clock", "name": "Clock", "policy": "accessory",
     "windows": [{"bounds": {"x": 1700, "y": 0, "width": 120, "height": 24}, "level": 25}]}],
  "running": [
    {"bundleID": "com.example.clock", "activates": false},
    {"bundleID": "com.example.browser", "arguments": ["--remote-debugging-port=9222"]},
    {"bundleID": "com.example.notes"}],
  "displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
               {"id": 2, "bounds": {"x": 1920, "y": 0, "width": 1440, "height": 900}}]
})";

std::string commandLine(Pid pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(file)), {});
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

class ServedDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = serveScenario(folder.path(), serverScenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        client = desktop::makeDesktopClient(desktop::DesktopClientOptions{.socketPath = socket});
    }

    void TearDown() override {
        client.reset();
        if (server) {
            int status = server->stop();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
    }

    ToolRun ctl(std::vector<std::string> words) { return runDesktopCtl(socket, std::move(words)); }

    Pid pidOf(const std::string& bundleID) {
        for (const auto& app : client->runningApps()) {
            if (app.bundleID == bundleID && !app.terminated) return app.pid;
        }
        return 0;
    }

    // Notifications the test process hears, delivered on its main loop.
    std::vector<desktop::Notification> heard;
    desktop::Subscription listen() {
        return client->subscribe([this](const desktop::Notification& n) { heard.push_back(n); });
    }
    bool awaitNotification(NotificationKind kind, std::optional<Pid> pid = std::nullopt) {
        return RunLoop::main().runUntil(
            [&] {
                return std::ranges::any_of(heard, [&](const desktop::Notification& n) {
                    return n.kind == kind && (!pid || (n.app && n.app->pid == *pid));
                });
            },
            10.0);
    }

    testing::TempDir folder;
    std::string socket = desktopSocket(folder.path()).string();
    std::unique_ptr<DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> client;
};

TEST_F(ServedDesktop, ScenarioAppsAreRealProcessesSeenAlikeByBothClients) {
    auto listed = ctl({"apps"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    auto apps = json::parse(listed.output);
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0]["bundleID"], "com.example.clock");
    EXPECT_EQ(apps[0]["policy"], "accessory");
    EXPECT_EQ(apps[2]["bundleID"], "com.example.notes");
    EXPECT_EQ(apps[2]["active"], true);
    for (const auto& app : apps) {
        for (const char* key : {"pid", "bundleID", "name", "hidden", "active", "terminated", "policy"}) {
            EXPECT_TRUE(app.contains(key)) << key;
        }
        Pid pid = app["pid"];
        EXPECT_EQ(::kill(pid, 0), 0);
        EXPECT_EQ(client->app(pid)->bundleID, app["bundleID"].get<std::string>());
    }
    EXPECT_THAT(commandLine(apps[1]["pid"]), HasSubstr("placeholder com.example.browser --remote-debugging-port=9222"));
}

TEST_F(ServedDesktop, WindowListIsFrontMostFirstWithLevelsFromTheTable) {
    auto windows = client->windowList();
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[0].level, desktop::levelForKey(LevelKey::status));
    EXPECT_EQ(windows[1].level, desktop::levelForKey(LevelKey::floating));
    EXPECT_EQ(windows[2].level, desktop::levelForKey(LevelKey::normal));
    EXPECT_EQ(windows[2].title, "Notes");  // launched last, so in front of the browser
    EXPECT_EQ(windows[3].bounds, (desktop::Rect{1920, 0, 1200, 800}));

    auto viaTool = ctl({"windows"});
    ASSERT_EQ(viaTool.status, 0) << viaTool.output;
    auto rows = json::parse(viaTool.output);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["number"], windows[i].number);
        EXPECT_EQ(rows[i]["level"], windows[i].level);
        for (const char* key : {"pid", "bounds", "alpha", "onScreen"}) {
            EXPECT_TRUE(rows[i].contains(key)) << key;
        }
    }
}

TEST_F(ServedDesktop, AppHiddenByTheSecondProcessIsHiddenForTheFirst) {
    auto subscription = listen();
    Pid notes = pidOf("com.example.notes");
    ASSERT_GT(notes, 0);

    auto hidden = ctl({"hide", std::to_string(notes)});
    ASSERT_EQ(hidden.status, 0) << hidden.output;

    ASSERT_TRUE(awaitNotification(NotificationKind::appHidden, notes));
    EXPECT_TRUE(client->app(notes)->hidden);
    auto all = client->windowList(desktop::WindowListOptions{false, true});
    ASSERT_EQ(all.size(), 4u);
    for (const auto& window : all) {
        EXPECT_EQ(window.onScreen, window.pid != notes) << window.number;
        EXPECT_TRUE(client->windowExists(window.number));
    }
    for (const auto& window : client->windowList()) {
        EXPECT_NE(window.pid, notes);
    }
    EXPECT_EQ(client->frontmostApp()->bundleID, "com.example.browser");
}

TEST_F(ServedDesktop, AppKilledFromOutsideIsSeenAsTerminatedWithANotification) {
    auto subscription = listen();
    Pid browser = pidOf("com.example.browser");
    ASSERT_GT(browser, 0);

    ASSERT_EQ(::kill(browser, SIGKILL), 0);

    ASSERT_TRUE(awaitNotification(NotificationKind::appTerminated, browser));
    auto app = client->app(browser);
    EXPECT_TRUE(!app || app->terminated);
    for (const auto& window : client->windowList()) {
        EXPECT_NE(window.pid, browser);
    }
    auto listed = json::parse(ctl({"apps"}).output);
    for (const auto& entry : listed) {
        EXPECT_TRUE(entry["pid"] != browser || entry["terminated"] == true);
    }
}

TEST_F(ServedDesktop, ChordHeldByOneAppIsRefusedToAnotherAndPressesReachTheHolder) {
    const desktop::HotKeyChord emergency{14, 0x1B00};
    const desktop::HotKeyChord reserve{15, 0x0900};
    Pid notes = pidOf("com.example.notes");
    Pid browser = pidOf("com.example.browser");

    auto held = ctl({"hold-key", std::to_string(notes), "14", "0x1b00"});
    ASSERT_EQ(held.status, 0) << held.output;
    auto refused = client->registerHotKey(emergency, "emergency", [] {});
    EXPECT_FALSE(refused.isRegistered());
    EXPECT_EQ(refused.status(), desktop::hotKeyStatus::exists);

    int pressed = 0;
    auto mine = client->registerHotKey(reserve, "reserve", [&] { ++pressed; });
    ASSERT_TRUE(mine.isRegistered());
    auto taken = ctl({"hold-key", std::to_string(browser), "15", "2304"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_THAT(taken.output, HasSubstr("-9878"));

    auto press = ctl({"press", "15", "0x0900"});
    ASSERT_EQ(press.status, 0) << press.output;
    EXPECT_EQ(press.output, std::to_string(::getpid()) + "\n");
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return pressed == 1; }, 10.0));

    mine.release();
    EXPECT_EQ(ctl({"press", "15", "0x0900"}).status, 1);  // nobody holds it now
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(pressed, 1);
}

TEST_F(ServedDesktop, DisplayRemovedWithItsNotificationAndSleepIsSharedState) {
    auto subscription = listen();
    ASSERT_EQ(client->displays().size(), 2u);

    ASSERT_EQ(ctl({"remove-display", "2"}).status, 0);

    // The subscribed client kept the displays it read; the notification
    // made it read them again.
    ASSERT_TRUE(awaitNotification(NotificationKind::screenParametersChanged));
    auto displays = client->displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].id, 1u);
    EXPECT_EQ(ctl({"remove-display", "2"}).status, 1);
    // A change the client makes itself is read back at once.
    ASSERT_TRUE(client->moveDisplay(1, {0, 0, 1680, 1050}));
    EXPECT_EQ(client->displays().at(0).bounds, (desktop::Rect{0, 0, 1680, 1050}));

    EXPECT_FALSE(client->mainDisplayAsleep());
    ASSERT_EQ(ctl({"display-sleep", "on"}).status, 0);
    EXPECT_TRUE(client->mainDisplayAsleep());
    ASSERT_EQ(ctl({"set-idle", "42"}).status, 0);
    EXPECT_GE(client->secondsSinceLastEvent(desktop::InputKind::mouseMoved), 42.0);
}

TEST_F(ServedDesktop, OwnWindowsAreListedUnderTheCallerAndGoWithItsConnection) {
    auto number = client->createWindow(desktop::NewWindow{desktop::Rect{0, 0, 1920, 1080}, 26, 1.0, true, ""});
    ASSERT_TRUE(number.has_value());
    EXPECT_FALSE(client->isVisible(*number));
    ASSERT_TRUE(client->orderFront(*number));
    auto front = client->windowList().front();
    EXPECT_EQ(front.number, *number);
    EXPECT_EQ(front.pid, ::getpid());
    // Asked for one process's windows, the list holds those only.
    const auto own = client->windowList({.onScreenOnly = false, .owner = ::getpid()});
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].number, *number);
    const Pid notes = pidOf("com.example.notes");
    const auto notesWindows = client->windowList({.onScreenOnly = false, .owner = notes});
    EXPECT_EQ(notesWindows.size(), 2u);
    EXPECT_TRUE(std::ranges::all_of(notesWindows, [&](const auto& w) { return w.pid == notes; }));

    client.reset();  // the test process is not a registered app: its windows go with it
    auto rows = json::parse(ctl({"windows"}).output);
    for (const auto& row : rows) {
        EXPECT_NE(row["number"], *number);
    }
}

// One request on a raw connection; the answer line, or "" when the server
// closed the connection without one.
std::string converse(const std::string& socketPath, const std::string& bytes) {
    int fd = connectToSocket(socketPath);
    if (fd < 0) return "";
    desktop::sendAll(fd, bytes);  // the server may close the connection before taking it all
    ::shutdown(fd, SHUT_WR);
    std::string answers = testing::readAll(fd);
    ::close(fd);
    return answers;
}

TEST_F(ServedDesktop, BadInputGetsErrorAnswersAndNeverStopsTheServer) {
    std::string bytes = "garbage\n{\"id\": 4, \"op\": \"nope\"}\n" + std::string(2u << 20, 'x') + "\n" +
                        "{\"id\": 5, \"op\": \"displays\"}\n";
    std::string answers = converse(socket, bytes);
    std::vector<json> lines;
    for (std::size_t start = 0, end; (end = answers.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(json::parse(answers.substr(start, end - start)));
    }
    ASSERT_EQ(lines.size(), 4u) << answers;
    EXPECT_EQ(lines[0]["ok"], false);
    EXPECT_EQ(lines[1]["id"], 4);
    EXPECT_THAT(lines[2]["error"].get<std::string>(), HasSubstr("too long"));
    EXPECT_EQ(lines[3]["id"], 5);
    EXPECT_EQ(lines[3]["ok"], true);
    EXPECT_EQ(client->displays().size(), 2u);
}

// Text the app sends that is not UTF-8 (a name read from a file, another
// process's title) goes as U+FFFD: the call is made, never thrown on.
TEST_F(ServedDesktop, TextThatIsNotUTF8GoesWithSubstitutes) {
    ASSERT_TRUE(client->setClipboardText("odd \xff\xfe name"));
    EXPECT_EQ(client->clipboardText(), "odd \uFFFD\uFFFD name");
}

// A request that asks for no answer gets none and is carried out before the
// next one on its connection; the client tells a window's damage that way
// and its next call is answered as usual.
TEST_F(ServedDesktop, ARequestThatAsksForNoAnswerIsTakenInOrderWithoutOne) {
    const Pid notes = pidOf("com.example.notes");
    ASSERT_NE(notes, 0);
    const auto answers = converse(socket, json{{"op", "hide"}, {"pid", notes}, {"answer", false}}.dump() + "\n" +
                                              json{{"id", 2}, {"op", "app"}, {"pid", notes}}.dump() + "\n");
    ASSERT_EQ(std::count(answers.begin(), answers.end(), '\n'), 1) << answers;
    const auto app = json::parse(answers);
    EXPECT_EQ(app["id"], 2);
    EXPECT_EQ(app["result"]["hidden"], true) << answers;

    auto number = client->createWindow(desktop::NewWindow{desktop::Rect{0, 0, 200, 100}, 0, 1.0, true, ""});
    ASSERT_TRUE(number.has_value());
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(client->damage(*number, {desktop::Rect{0, 0, 10.0 + i, 10}}));
    EXPECT_TRUE(client->orderFront(*number));
    EXPECT_TRUE(client->isVisible(*number));
}

// Hides sent together, before any answer is read, are carried out in order
// and each answered as a single hide is: an app that refuses, a process the
// desktop does not know and an app already hidden keep their own answers.
TEST_F(ServedDesktop, HidesSentTogetherAreEachAnsweredInOrder) {
    ASSERT_TRUE(client->install(desktop::InstalledApp{.bundleID = "com.example.stubborn",
                                                      .name = "Stubborn",
                                                      .bundlePath = "/Applications/Stubborn.app",
                                                      .behaviour = {.refusesHide = true}}));
    auto stubborn = client->launch("com.example.stubborn", {.activates = false});
    ASSERT_TRUE(stubborn.has_value()) << stubborn.error().message;
    const Pid notes = pidOf("com.example.notes");
    const Pid browser = pidOf("com.example.browser");
    ASSERT_NE(notes, 0);
    ASSERT_NE(browser, 0);

    const auto accepted = desktop::hideAll(*client, {notes, stubborn->pid, 999999, browser, notes});
    EXPECT_EQ(accepted, (std::vector<bool>{true, false, false, true, true}));
    EXPECT_TRUE(client->app(notes)->hidden);
    EXPECT_TRUE(client->app(browser)->hidden);
    EXPECT_FALSE(client->app(stubborn->pid)->hidden);
    // The connection goes on answering one request at a time.
    EXPECT_TRUE(client->unhide(notes));
    EXPECT_FALSE(client->app(notes)->hidden);
    EXPECT_EQ(desktop::hideAll(*client, {}), std::vector<bool>{});

    // More than one batch: the answers stay in order across batches.
    std::vector<Pid> many(300, 999999);
    many.back() = notes;
    const auto answers = desktop::hideAll(*client, many);
    ASSERT_EQ(answers.size(), many.size());
    EXPECT_EQ(std::ranges::count(answers, true), 1);
    EXPECT_TRUE(answers.back());
    EXPECT_TRUE(client->app(notes)->hidden);
}

// The questions a pass asks together travel as one request each and answer
// exactly what the single questions answer.
TEST_F(ServedDesktop, BatchedQuestionsAnswerAsTheSingleOnesDo) {
    const auto both = client->windowsAndDisplays(desktop::WindowListOptions{});
    EXPECT_EQ(both.windows, client->windowList());
    EXPECT_EQ(both.displays, client->displays());
    ASSERT_EQ(both.displays.size(), 2u);
    EXPECT_EQ(both.displays[1].bounds, (desktop::Rect{1920, 0, 1440, 900}));

    const auto appsAndFront = client->runningAppsAndFront();
    EXPECT_EQ(appsAndFront.apps, client->runningApps());
    ASSERT_TRUE(appsAndFront.front.has_value());
    EXPECT_EQ(appsAndFront.front->bundleID, "com.example.notes");

    client->setIdle(desktop::InputKind::keyDown, 7.0);
    client->setIdle(desktop::InputKind::mouseMoved, 30.0);
    const std::vector kinds{desktop::InputKind::mouseMoved, desktop::InputKind::keyDown};
    const auto seconds = client->secondsSinceLastEvents(kinds);
    ASSERT_EQ(seconds.size(), 2u);
    EXPECT_NEAR(seconds[0], client->secondsSinceLastEvent(desktop::InputKind::mouseMoved), 0.5);
    EXPECT_NEAR(seconds[1], 7.0, 0.5);

    // A list with a kind the desktop does not know is refused as a whole.
    const auto refused = converse(socket, R"({"id": 9, "op": "secondsSinceLastEvents", "kinds": ["keyDown", "sneeze"]})"
                                          "\n");
    EXPECT_THAT(refused, HasSubstr("unknown input kind"));
    EXPECT_THAT(refused, HasSubstr(R"("ok":false)"));
}

TEST_F(ServedDesktop, PeersOfAnotherUserAreRefused) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    // Open the folder and socket to everyone, so that only the peer check stands.
    ::chmod(folder.path().c_str(), 0711);
    ::chmod((folder / "desktop").c_str(), 0755);
    ::chmod(socket.c_str(), 0666);
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        int fd = connectToSocket(socket);
        if (fd < 0) ::_exit(3);
        const char request[] = "{\"id\": 1, \"op\": \"runningApps\"}\n";
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char answer[64];
        ::_exit(::read(fd, answer, sizeof answer) <= 0 ? 0 : 1);
    }
    int status = system::waitForExit(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's request was answered or could not be sent";
}

TEST_F(ServedDesktop, ASecondServerOnTheSameSocketOrAnOpenFolderIsRefused) {
    // Without a store: the person's own is none of this test's business.
    auto second = runDesktopTool({"serve", "--socket", socket, "--no-store"});
    EXPECT_EQ(second.status, 1);
    EXPECT_THAT(second.output, HasSubstr("already serves"));

    testing::TempDir other;
    ::mkdir((other / "open").c_str(), 0755);
    ::chmod((other / "open").c_str(), 0755);
    auto open = runDesktopTool({"serve", "--socket", (other / "open" / "d.sock").string(), "--no-store"});
    EXPECT_EQ(open.status, 1);
    EXPECT_THAT(open.output, HasSubstr("0700"));
}

}  // namespace
}  // namespace tarnhollow::desktopsim

namespace tarnhollow::desktopsim {
namespace {

TEST_F(ServedDesktop, OpenByBundlePathLaunchesAQuitAppAndRefusesAnUnknownPath) {
    auto subscription = listen();
    Pid notes = pidOf("com.example.notes");
    ASSERT_GT(notes, 0);
    ASSERT_EQ(ctl({"kill", std::to_string(notes)}).status, 0);
    ASSERT_TRUE(awaitNotification(NotificationKind::appTerminated, notes));

    auto opened = ctl({"open", "/Applications/Notes.app"});
    ASSERT_EQ(opened.status, 0) << opened.output;
    Pid reopened = std::stoi(opened.output);
    EXPECT_NE(reopened, notes);
    EXPECT_TRUE(awaitNotification(NotificationKind::appLaunched, reopened));
    EXPECT_EQ(client->app(reopened)->bundleID, "com.example.notes");

    auto unknown = ctl({"open", "/Applications/Nowhere.app"});
    EXPECT_EQ(unknown.status, 1);
}

TEST_F(ServedDesktop, InstalledAppsAreListedAndCanBeAddedByTheTool) {
    ASSERT_EQ(ctl({"install", "com.example.maps", "Maps", "/Applications/Maps.app"}).status, 0);
    auto listed = ctl({"installed"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::vector<std::string> tool;
    for (const auto& app : json::parse(listed.output)) tool.push_back(app["bundleID"]);
    std::vector<std::string> seen;
    for (const auto& app : client->installedApps()) seen.push_back(app.bundleID + " " + app.bundlePath);
    EXPECT_THAT(tool, ::testing::UnorderedElementsAre("com.example.notes", "com.example.browser", "com.example.clock",
                                                      "com.example.maps"));
    EXPECT_THAT(seen, ::testing::Contains("com.example.maps /Applications/Maps.app"));
    EXPECT_EQ(ctl({"launch", "com.example.maps"}).status, 0) << "an installed app can be launched";
}


// Ended (gone, or a zombie of a parent that does not reap yet).
bool serverEnded(Pid pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    return !(stat >> number >> name >> state) || state == "Z";
}

bool serverEndsWithin(Pid pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (!serverEnded(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return serverEnded(pid);
}

// A process of its own that registers itself as an app on the desktop, asks
// it (when told) to end once it has gone, and then waits to be ended or
// leaves at once.
pid_t startSelfRegisteredApp(const std::string& socket, bool askToEnd, bool leave) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto desk = desktop::makeDesktopClient({.socketPath = socket, .poster = [](std::function<void()>) {}});
        desktop::SelfRegistration self;
        self.name = "Own";
        if (!desk->registerSelf(self)) ::_exit(1);
        if (askToEnd && !askToEndWithThisProcess(socket)) ::_exit(1);
        if (!leave) ::pause();
        ::_exit(0);
    }
    return pid;
}

TEST_F(ServedDesktop, RemovingItsSocketEndsTheDesktop) {
    const Pid pid = server->pid();
    ASSERT_EQ(::unlink(socket.c_str()), 0);
    EXPECT_TRUE(serverEndsWithin(pid, 10));
    EXPECT_EQ(server->stop(), 0);
    server.reset();
}

TEST_F(ServedDesktop, EndingItsSessionQuitsItsOwnAppsInOrderThenTheDesktop) {
    const Pid pid = server->pid();
    const pid_t own = startSelfRegisteredApp(socket, false, false);
    for (int turn = 0; turn < 500 && !client->app(own); ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(client->app(own).has_value());
    const Pid notes = pidOf("com.example.notes");
    client.reset();
    EXPECT_EQ(ctl({"end"}).status, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(own, &status, 0), own);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(serverEndsWithin(pid, 10));
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_TRUE(serverEnded(notes));
}

TEST_F(ServedDesktop, AnAppAskingToEndItDoesNotEndADesktopServedForTests) {
    const pid_t own = startSelfRegisteredApp(socket, true, true);
    int status = 0;
    ASSERT_EQ(::waitpid(own, &status, 0), own);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(serverEnded(server->pid()));
    EXPECT_FALSE(client->runningApps().empty());
}

// Another process of the user (an app) is refused what only the control
// tool may ask: the prompt it is shown stays for the person, and the app it
// would end runs on; the control tool answers the prompt, and the test that
// owns the desktop is served too.
TEST_F(ServedDesktop, AnAppsConnectionIsRefusedTheControlToolsVerbsAndTheToolIsServed) {
    const Pid notes = pidOf("com.example.notes");
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t app = ::fork();
    if (app == 0) {
        ::close(told[0]);
        auto desk = desktop::makeDesktopClient({.socketPath = socket, .poster = [](std::function<void()>) {}});
        desk->requestPermission(desktop::Permission::screenRecording);
        char refused = 0;
        refused += !desk->answerPrompt(1, true).has_value();
        refused += !desk->setPermission(::getpid(), desktop::Permission::screenRecording,
                                        desktop::PermissionState::granted);
        refused += !desk->forceTerminate(notes);
        (void)::write(told[1], &refused, 1);
        ::pause();  // its prompt waits while it runs
        ::_exit(0);
    }
    ::close(told[1]);
    char refused = 0;
    ASSERT_EQ(::read(told[0], &refused, 1), 1);
    ::close(told[0]);
    struct EndAtExit {
        pid_t pid;
        ~EndAtExit() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } endApp{app};
    EXPECT_EQ(refused, 3) << "an app was served a control verb";
    EXPECT_GT(pidOf("com.example.notes"), 0);

    auto prompts = ctl({"prompts"});
    ASSERT_EQ(prompts.status, 0);
    auto listed = json::parse(prompts.output);
    ASSERT_EQ(listed.size(), 1u) << prompts.output;
    EXPECT_EQ(ctl({"answer", std::to_string(listed[0]["id"].get<int>()), "deny"}).status, 0);
    EXPECT_EQ(json::parse(ctl({"prompts"}).output).size(), 0u);
    EXPECT_TRUE(client->forceTerminate(notes));
}

// An app's own desktop is a window server: it outlives the app that started
// it when that dies without stopping it, and ends once an app on it that
// quit in order and asked for it has gone.
// Starts a desktop from a forked child that then leaves at once without
// stopping it (as a crash would); the server's pid, or 0.
static Pid startedByAChildThatLeaves(const std::function<Pid()>& start) {
    int pids[2];
    if (::pipe(pids) != 0) return 0;
    const pid_t starter = ::fork();
    if (starter == 0) {
        ::close(pids[0]);
        const Pid server = start();
        (void)::write(pids[1], &server, sizeof server);
        ::_exit(0);
    }
    ::close(pids[1]);
    Pid server = 0;
    if (::read(pids[0], &server, sizeof server) != static_cast<ssize_t>(sizeof server)) server = 0;
    ::close(pids[0]);
    ::waitpid(starter, nullptr, 0);
    return server;
}

TEST(AppsOwnDesktop, OutlivesItsStarterAndEndsWithTheAppThatAskedOnceItHasGone) {
    testing::TempDir home;
    const auto socketPath = desktopSocket(home.path());
    std::ofstream(home.path() / "scenario.json") << serverScenario;
    const Pid server = startedByAChildThatLeaves([&]() -> Pid {
        auto started = DesktopProcess::start({.executable = desktopTool(),
                                              .socketPath = socketPath,
                                              .scenario = home.path() / "scenario.json",
                                              .endsWithApp = true});
        // Left running, as a crash leaves it: the handle is never destroyed.
        return started ? started->release()->pid() : 0;
    });
    ASSERT_GT(server, 0);
    // Ends the server however the test goes.
    struct StopAtExit {
        Pid pid;
        ~StopAtExit() {
            if (!serverEnded(pid)) ::kill(pid, SIGTERM);
        }
    } stopAtExit{server};

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(serverEnded(server));
    EXPECT_EQ(runDesktopCtl(socketPath.string(), {"apps"}).status, 0);

    // An app that leaves without asking (a crash) leaves it too.
    const pid_t crashed = startSelfRegisteredApp(socketPath.string(), false, true);
    ::waitpid(crashed, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(serverEnded(server));

    const pid_t quitting = startSelfRegisteredApp(socketPath.string(), true, true);
    int status = 0;
    ASSERT_EQ(::waitpid(quitting, &status, 0), quitting);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(serverEndsWithin(server, 10));
    EXPECT_FALSE(std::filesystem::exists(socketPath.parent_path()));
}

// A process that started a desktop and then died without running the
// handle's destructor (a crash: here it leaves by _exit) leaves no desktop
// behind: the server ends by itself, in order, with its placeholders.
TEST(DesktopProcessOwner, TheServerEndsWhenItsStarterDiesWithoutStoppingIt) {
    testing::TempDir home;
    const auto socketPath = desktopSocket(home.path());
    const Pid server = startedByAChildThatLeaves([&]() -> Pid {
        auto started = serveScenario(home.path(), serverScenario);
        // Left running, as a crash leaves it: the handle is never destroyed.
        return started ? started->release()->pid() : 0;
    });
    ASSERT_GT(server, 0);

    // Ended (gone, or a zombie of a parent that does not reap) and its
    // socket removed, as on SIGTERM.
    auto ended = [server] {
        std::ifstream stat("/proc/" + std::to_string(server) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(ended());
    if (!ended()) ::kill(server, SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(socketPath));
}

// `ctl apps` reads each running app's bundle for its version, from a folder
// the app named: only an information file that is a regular file within
// bounds is read, so a pipe there neither blocks the tool nor a huge file
// fills its memory.
TEST(DesktopToolApps, AVersionIsReadOnlyFromAnInformationFileWithinBounds) {
    testing::TempDir home;
    const std::map<std::string, std::function<void(const std::filesystem::path&)>> bundles{
        {"plain", [](const auto& info) { std::ofstream(info) << R"({"CFBundleShortVersionString": "2.1"})"; }},
        {"padded",
         [](const auto& info) {
             std::ofstream(info) << R"({"CFBundleShortVersionString": "9.9"})" << std::string(1 << 20, ' ');
         }},
        {"fifo", [](const auto& info) { ::mkfifo(info.c_str(), 0600); }},
    };
    json scenario{{"installed", json::array()}, {"running", json::array()}};
    for (const auto& [name, make] : bundles) {
        const auto bundle = home.path() / (name + ".app");
        std::filesystem::create_directories(bundle);
        make(bundle / "Info.json");
        scenario["installed"].push_back({{"bundleID", "com.example." + name}, {"name", name}, {"bundlePath", bundle}});
        scenario["running"].push_back({{"bundleID", "com.example." + name}});
    }
    auto server = serveScenario(home.path(), scenario.dump());
    ASSERT_TRUE(server.has_value()) << server.error().message;

    auto listed = runDesktopCtl(desktopSocket(home.path()).string(), {"apps"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::map<std::string, json> versions;
    for (const auto& app : json::parse(listed.output)) versions[app["name"]] = app.value("version", json());
    EXPECT_EQ(versions, (std::map<std::string, json>{{"fifo", nullptr}, {"padded", nullptr}, {"plain", "2.1"}}));
}

// A desktop with more apps installed than one answer line holds still hands
// them all over: to the socket client and to `ctl installed`, in pages.
TEST(DesktopInstalledApps, AListLargerThanOneAnswerComesWholeInPages) {
    testing::TempDir home;
    json scenario{{"installed", json::array()}};
    const std::size_t count = 6000;  // about 2 MB of answer, twice what a line may hold
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "com.example.app" + std::to_string(i);
        scenario["installed"].push_back(
            {{"bundleID", id}, {"name", std::string(200, 'n')}, {"bundlePath", "/Applications/" + id + ".app"}});
    }
    auto server = serveScenario(home.path(), scenario.dump());
    ASSERT_TRUE(server.has_value()) << server.error().message;
    const auto socket = desktopSocket(home.path()).string();

    auto client = desktop::makeDesktopClient(desktop::DesktopClientOptions{.socketPath = socket});
    const auto installed = client->installedApps();
    ASSERT_EQ(installed.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(installed[i].bundleID, "com.example.app" + std::to_string(i));

    auto listed = runDesktopCtl(socket, {"installed"});
    ASSERT_EQ(listed.status, 0) << listed.output.substr(0, 200);
    EXPECT_EQ(json::parse(listed.output).size(), count);
    EXPECT_EQ(client->displays().size(), 1u);  // the connection is still served
}

}  // namespace
}  // namespace tarnhollow::desktopsim
