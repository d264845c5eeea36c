// `tarnhollow-desktop view` under SDL's offscreen video driver: its window
// shows both displays as arranged with an app's window where it lies, a click
// in the viewer reaches that window at the matching point, and the viewer
// ends with a message when the desktop is missing or goes away; and under a
// real X server (Xvfb), its window's title reaches the window manager as
// UTF-8.

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/Integration/DesktopHarness.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Desktop/PixelBuffer.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Graphics/Image.h"
#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"
#include "DesktopSim/Integration/XClick.h"

namespace tarnhollow::desktopsim {
namespace {

namespace desktop = platform::desktop;
namespace system = platform::system;
using platform::graphics::Color;
using ::testing::HasSubstr;
using ::testing::Not;

// The primary display and a smaller one to its right, their tops aligned: the
// strip under the second one lies on no display.
const char* const viewerScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]}],
  "running": [{"bundleID": "com.example.notes"}],
  "displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1440, "height": 900}},
               {"id": 2, "bounds": {"x": 1440, "y": 0, "width": 1280, "height": 800}}]
})";
constexpr double areaWidth = 2720, areaHeight = 900;
// The test's own window, on the second display, filled with red.
const desktop::Rect redWindow{1640, 200, 200, 150};

struct ViewerRun {
    pid_t pid = -1;
    int output = -1;
    int error = -1;

    // Waits for the viewer to end: its exit status and what it wrote.
    std::pair<int, std::string> finish() {
        std::string text = testing::readAll(output) + testing::readAll(error);
        ::close(output);
        ::close(error);
        int status = system::waitForExit(pid);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }
};

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        auto started = serveScenario(folder.path(), viewerScenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        app = desktop::makeDesktopClient(
            {.socketPath = server->socketPath().string(), .poster = [](std::function<void()> work) { work(); }});
        subscription = app->subscribeEvents([this](const desktop::DesktopEvent& event) {
            std::lock_guard lock(mutex);
            if (event.type == desktop::EventType::leftMouseDown) downs.push_back(event);
            arrived.notify_all();
        });
        auto window =
            app->createWindow({.bounds = redWindow, .level = desktop::levelForKey(desktop::LevelKey::floating)});
        ASSERT_TRUE(window.has_value());
        number = *window;
        ASSERT_TRUE(app->setStyle(number, {.kind = desktop::WindowKind::panel, .nonActivating = true}));
        ASSERT_TRUE(app->orderFront(number));
        auto pixels = desktop::PixelBuffer::make(400, 300);
        ASSERT_TRUE(pixels.has_value());
        std::fill_n(reinterpret_cast<std::uint32_t*>((*pixels)->data()), 400 * 300, 0xFFFF0000u);
        ASSERT_TRUE(app->attachPixels(number, *pixels).has_value());
        ASSERT_TRUE(app->damage(number, {{0, 0, 200, 150}}));
        buffer = *pixels;
    }

    // SDL loads its video drivers at run time and unloads them when it quits;
    // the leak checker of sanitizer builds cannot name what they keep, so the
    // viewer runs without it (the option means nothing to other builds).
    static std::vector<std::string> viewerEnvironment() {
        std::vector<std::string> environment = testing::environmentWithout("ASAN_OPTIONS=");
        const char* options = std::getenv("ASAN_OPTIONS");
        environment.push_back("ASAN_OPTIONS=" + (options ? std::string(options) + ":" : std::string()) +
                              "detect_leaks=0");
        return environment;
    }

    ViewerRun view(std::vector<std::string> words, const std::string& socket) {
        words.insert(words.begin(), {"view", "--socket", socket});
        auto child = system::spawnProcess(system::SpawnOptions{
            .path = desktopTool().string(), .arguments = words, .environment = viewerEnvironment()});
        if (!child) return {};
        return {child->pid, child->output, child->error};
    }

    // Where a desktop point shows in a window of the given size.
    static std::pair<double, double> inWindow(double x, double y, int width, int height) {
        const double factor = std::min(width / areaWidth, height / areaHeight);
        return {(width - areaWidth * factor) / 2 + x * factor, (height - areaHeight * factor) / 2 + y * factor};
    }

    testing::TempDir folder;
    // Before the client: its reader thread may deliver an event until the
    // client is gone, so what the handler touches is destroyed after it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<desktop::DesktopEvent> downs;
    std::unique_ptr<DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> app;
    desktop::Subscription subscription;
    desktop::WindowNumber number = 0;
    std::shared_ptr<desktop::PixelBuffer> buffer;
};

TEST_F(Viewer, ShowsBothDisplaysAndPassesAClickThrough) {
    const std::string snapshot = (folder / "view.png").string();
    auto [status, text] = view({"--frames", "3", "--snapshot", snapshot}, server->socketPath()).finish();
    ASSERT_EQ(status, 0) << text;
    auto picture = platform::graphics::Image::loadPNG(snapshot);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    const int width = picture->pixelWidth(), height = picture->pixelHeight();
    auto at = [&](double x, double y) {
        auto [px, py] = inWindow(x, y, width, height);
        return picture->pixel(int(px), int(py));
    };
    EXPECT_EQ(at(redWindow.x + 100, redWindow.y + 75), Color::rgb(1.0, 0, 0));  // the red window, scaled down
    EXPECT_EQ(at(2000, 870), Color::rgb(0.0, 0, 0));                            // under the second display: nothing
    EXPECT_NE(at(720, 450), Color::rgb(0.0, 0, 0));                             // the primary display's wallpaper
    EXPECT_NE(at(720, 450), Color::rgb(1.0, 0, 0));

    // A click at the red window's middle, as the viewer's window shows it,
    // reaches the window near its middle (within what one window pixel spans).
    auto [x, y] = inWindow(redWindow.x + 100, redWindow.y + 75, width, height);
    ViewerRun clicking = view({"--click-at", std::to_string(int(x)), std::to_string(int(y))}, server->socketPath());
    std::optional<desktop::DesktopEvent> down;
    {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !downs.empty(); });
        if (!downs.empty()) down = downs.front();
    }
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->window, number);
    const double span = areaWidth / width + 1;
    EXPECT_NEAR(down->location.x, 100, span);
    EXPECT_NEAR(down->location.y, 75, span);

    // The desktop goes away under the running viewer: it ends, saying so.
    server->stop();
    auto [gone, message] = clicking.finish();
    EXPECT_EQ(gone, 1);
    EXPECT_THAT(message, HasSubstr("went away"));
}

TEST_F(Viewer, ShowsWhatAnOwnerRedrawsWhileItRuns) {
    // The viewer runs about three seconds; the window turns blue in its
    // first. Whether the viewer had its first picture by then or not, what
    // it shows last is the blue: the part the owner redrew reached it.
    const std::string snapshot = (folder / "redrawn.png").string();
    ViewerRun running = view({"--frames", "90", "--snapshot", snapshot}, server->socketPath());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::fill_n(reinterpret_cast<std::uint32_t*>(buffer->data()), 400 * 300, 0xFF0000FFu);
    ASSERT_TRUE(app->damage(number, {{0, 0, 200, 150}}));
    auto [status, text] = running.finish();
    ASSERT_EQ(status, 0) << text;
    auto picture = platform::graphics::Image::loadPNG(snapshot);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    auto [x, y] = inWindow(redWindow.x + 100, redWindow.y + 75, picture->pixelWidth(), picture->pixelHeight());
    EXPECT_EQ(picture->pixel(int(x), int(y)), Color::rgb(0.0, 0, 1.0));
}

TEST_F(Viewer, EndsWithAMessageWithoutADesktop) {
    auto [status, text] = view({"--frames", "1"}, (folder / "nobody.sock").string()).finish();
    EXPECT_EQ(status, 1);
    EXPECT_THAT(text, HasSubstr("can't reach the simulated desktop"));
}

// A program on PATH, or empty.
std::string programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const auto end = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, end)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

// What a short-lived tool writes, given its environment.
std::string toolOutput(const std::string& path, std::vector<std::string> words, std::vector<std::string> environment) {
    auto child = system::spawnProcess(
        system::SpawnOptions{.path = path, .arguments = std::move(words), .environment = std::move(environment)});
    if (!child) return {};
    std::string text = testing::readAll(child->output);
    testing::readAll(child->error);
    ::close(child->output);
    ::close(child->error);
    system::waitForExit(child->pid);
    return text;
}

// A real X server (Xvfb) on a free display, ended at the end of the scope,
// and the live viewer onto the fixture's desktop shown on it.
struct XServerWithViewer {
    system::ChildProcess xserver;
    std::string display;                   // ":N"
    std::vector<std::string> environment;  // the tools' own, on that display
    ViewerRun viewer;
    std::string window;  // the viewer's window id, once it is mapped
    std::optional<int> viewerEnded;

    ~XServerWithViewer() {
        if (viewer.pid > 0) {
            if (!viewerEnded) ::kill(viewer.pid, SIGTERM);
            said();
            if (!viewerEnded) system::waitForExit(viewer.pid);
        }
        if (xserver.pid > 0) {
            ::kill(xserver.pid, SIGTERM);
            ::close(xserver.output);
            system::waitForExit(xserver.pid);
        }
    }
    // What the viewer wrote, once it has been told to end.
    std::string said() {
        if (viewer.output < 0) return saidText;
        if (!viewerEnded) ::kill(viewer.pid, SIGTERM);
        saidText = testing::readAll(viewer.output) + testing::readAll(viewer.error);
        ::close(viewer.output);
        ::close(viewer.error);
        viewer.output = viewer.error = -1;
        return saidText;
    }
    std::string saidText;
};

std::string xwininfoPath() { return programOnPath("xwininfo"); }

// Starts Xvfb (its standard error goes nowhere: nobody reads it while the
// test runs, and a server whose pipe filled would stop serving its
// clients), then the viewer on it, and waits for the viewer's window: its
// id from the tree's line that carries the viewer's class. The viewer runs
// until it is told to end, so a start slowed by a loaded machine (a
// sanitizer build on two cores, caches cold) is waited for; one that ends
// early is seen at once.
void startXServerWithViewer(XServerWithViewer& x, const std::string& socket, std::vector<std::string> viewerEnv) {
    auto xserver = system::spawnProcess(system::SpawnOptions{
        .path = programOnPath("Xvfb"),
        .arguments = {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"},
        .error = system::Stdio::null});
    ASSERT_TRUE(xserver.has_value()) << xserver.error();
    x.xserver = *xserver;
    std::string number;
    for (char c = 0; ::read(x.xserver.output, &c, 1) == 1 && c != '\n';) number.push_back(c);
    ASSERT_FALSE(number.empty()) << "Xvfb named no display";
    x.display = ":" + number;
    x.environment = testing::environmentWithout("DISPLAY=");
    x.environment.push_back("DISPLAY=" + x.display);
    std::erase_if(viewerEnv, [](const std::string& entry) {
        return entry.starts_with("DISPLAY=") || entry.starts_with("SDL_VIDEODRIVER=");
    });
    viewerEnv.push_back("DISPLAY=" + x.display);
    auto child = system::spawnProcess(system::SpawnOptions{
        .path = desktopTool().string(), .arguments = {"view", "--socket", socket}, .environment = viewerEnv});
    ASSERT_TRUE(child.has_value());
    x.viewer = ViewerRun{child->pid, child->output, child->error};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (x.window.empty() && std::chrono::steady_clock::now() < deadline && !x.viewerEnded) {
        const std::string tree = toolOutput(xwininfoPath(), {"-root", "-tree"}, x.environment);
        for (std::string_view rest = tree; !rest.empty();) {
            const auto end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            if (line.find("(\"tarnhollow-desktop\"") != std::string_view::npos) {
                const auto start = line.find("0x");
                x.window = std::string(line.substr(start, line.find(' ', start) - start));
                break;
            }
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        if (x.window.empty()) {
            x.viewerEnded = system::reapIfExited(x.viewer.pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_FALSE(x.window.empty()) << "the viewer's window never showed"
                                   << (x.viewerEnded ? "; the viewer ended early" : "") << ": " << x.said();
}

TEST_F(Viewer, TheWindowsTitleIsSetAsUtf8UnderX11) {
    if (programOnPath("Xvfb").empty() || xwininfoPath().empty() || programOnPath("xprop").empty()) {
        GTEST_SKIP() << "needs Xvfb and x11-utils";
    }
    std::vector<std::string> viewerEnv = viewerEnvironment();
    viewerEnv.push_back("LANG=C");
    viewerEnv.push_back("LC_ALL=");
    const std::string socket = server->socketPath().string();
    XServerWithViewer x;
    startXServerWithViewer(x, socket, viewerEnv);
    if (HasFatalFailure()) return;
    const std::string names = toolOutput(programOnPath("xprop"), {"-id", x.window, "_NET_WM_NAME", "WM_NAME"}, x.environment);
    EXPECT_THAT(names, HasSubstr("_NET_WM_NAME(UTF8_STRING) = \"Tarnhollow desktop \u2014 " + socket + "\""));
    EXPECT_THAT(names, Not(HasSubstr("WM_NAME(STRING)")));
}

// Another window had the focus: the click that brings the viewer's window
// forward reaches the desktop too, as a click on the desktop itself does.
// The X server delivers such a click right behind the window's FocusIn;
// here both come to the viewer at once.
TEST_F(Viewer, TheClickThatFocusesItsWindowReachesTheDesktop) {
    if (programOnPath("Xvfb").empty() || xwininfoPath().empty()) GTEST_SKIP() << "needs Xvfb and x11-utils";
    XServerWithViewer x;
    startXServerWithViewer(x, server->socketPath().string(), viewerEnvironment());
    if (HasFatalFailure()) return;
    const std::string size = toolOutput(xwininfoPath(), {"-id", x.window}, x.environment);
    auto dimension = [&](const std::string& label) {
        const auto at = size.find(label);
        return at == std::string::npos ? 0 : std::atoi(size.c_str() + at + label.size());
    };
    const int width = dimension("Width: "), height = dimension("Height: ");
    ASSERT_GT(width, 0) << size;
    // Its first picture is shown: the click lands on what it shows.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    auto [px, py] = inWindow(redWindow.x + 100, redWindow.y + 75, width, height);
    ASSERT_TRUE(testing::sendFocusingClick(x.display, std::stoul(x.window, nullptr, 16), int(px), int(py)));
    bool reached = false;
    {
        std::unique_lock lock(mutex);
        reached = arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !downs.empty(); });
    }
    EXPECT_TRUE(reached) << "the focusing click never reached the desktop: " << x.said();
}

}  // namespace
}  // namespace tarnhollow::desktopsim
