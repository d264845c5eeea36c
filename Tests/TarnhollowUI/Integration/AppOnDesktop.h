// The app as a person meets it: `tarnhollow` started on a served desktop of
// the test's own, with a home folder of its own, worked only through the
// desktop's input (clicks, keys, typing) and read back through the
// accessibility trees the app publishes for its windows and surfaces
// ("main-window", "surface-sheet", "surface-tourScrim" …), as an assistive
// tool reads them.
#pragma once

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Graphics/Image.h"
#include "Support/Pictures/PictureCheck.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"
#include "Support/TestClockFile.h"

namespace tarnhollow::ui::uitest {

// The starter desktop the app's bundle holds, to be served from another
// folder: its displays' picture is named by its place beside the app.
inline std::string starterScenarioServedElsewhere() {
    const auto file = testing::builtExecutable("Tarnhollow.app/Resources/Scenarios/starter.json");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string scenario = text.str();
    const std::string relative = "\"picture\": \"dusk.png\"";
    const std::string absolute = "\"picture\": \"" + (file.parent_path() / "dusk.png").string() + "\"";
    for (auto at = scenario.find(relative); at != std::string::npos; at = scenario.find(relative, at + absolute.size())) {
        scenario.replace(at, relative.size(), absolute);
    }
    return scenario;
}

class AppOnDesktop : public ::testing::Test {
protected:
    using Input = platform::desktop::SyntheticInput;
    using json = nlohmann::json;

    // Serves `scenario` and registers the test as a trusted accessibility
    // reader; the desktop's own words from `systemTexts` when given.
    void serve(const std::string& scenario, std::optional<std::filesystem::path> systemTexts = std::nullopt) {
        std::filesystem::create_directories(configFolder());
        auto started = testing::serveScenario(folder.path(), scenario, 10.0, std::move(systemTexts));
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        desk = platform::desktop::makeDesktopClient(
            {.socketPath = server->socketPath().string(), .poster = [](std::function<void()> work) { work(); }});
        // A background process, as a driver is: not an app the app under
        // test lists for a person to pick.
        ASSERT_TRUE(desk->registerSelf({.bundleID = "io.example.tester",
                                        .name = "Tester",
                                        .policy = platform::desktop::ActivationPolicy::prohibited}));
        ctl({"trust", std::to_string(::getpid()), "on"});
    }
    // The starter desktop, served from the test's own folder, as a person
    // has it who allowed scripting their browsers on its prompt long ago;
    // the app's clock is the test's (`giveAppClock`), at the pictures' moment.
    void serveSettledStarter() {
        const std::string scenario = starterScenarioServedElsewhere();
        ASSERT_FALSE(scenario.empty()) << "no starter scenario beside the app";
        serve(scenario);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(desk->automate(
            json{{"op", "browserPermissions"}, {"permissions", {{"automation", {{"default", "granted"}}}}}}.dump(), 5));
        giveAppClock(pictureMoment);
    }
    // The app launched next reads its time of day from the test's clock
    // (TARNHOLLOW_TEST_CLOCK naming `clockFile()`), which shows `at`,
    // seconds since 1970, from the app's first instant and runs on from
    // there: nothing it draws or keeps (the timeline's hours, where it
    // opened scrolled to, the end of a session) comes from the machine's hour.
    void giveAppClock(double at) {
        launchEnvironment.emplace_back("TARNHOLLOW_TEST_CLOCK", clockFile().string());
        writeAppTime(at);
    }
    void TearDown() override { quit(); }

    std::filesystem::path configFolder() const { return home.path() / ".config" / "Tarnhollow"; }
    // Seconds the app's clock runs ahead of the machine's, when the test
    // gives the app its clock.
    std::filesystem::path clockFile() const { return home.path() / "test-clock"; }
    void writePreferences(const std::string& text) { std::ofstream(configFolder() / "preferences.json") << text; }

    // `tarnhollow-desktop ctl` on the test's desktop.
    void ctl(const std::vector<std::string>& words) {
        std::string command =
            "'" + testing::desktopTool().string() + "' ctl --socket '" + server->socketPath().string() + "'";
        for (const auto& word : words) command += " '" + word + "'";
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    }
    // What `tarnhollow-desktop ctl` prints, read as JSON; null when it fails.
    nlohmann::json ctlOutput(const std::vector<std::string>& words) {
        std::string command =
            "'" + testing::desktopTool().string() + "' ctl --socket '" + server->socketPath().string() + "'";
        for (const auto& word : words) command += " '" + word + "'";
        FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r");
        if (out == nullptr) return nullptr;
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
        if (::pclose(out) != 0) return nullptr;
        return nlohmann::json::parse(text, nullptr, false);
    }

    // Launches the build's own bundle (Tarnhollow.app, with the app's bundle
    // identifier, under which the desktop keeps its permissions), as the run
    // command does, so that the app can open itself again after it quits (it
    // reopens only a bundle).
    void launchFromBundle() {
        bundledExecutable.clear();
        launch();
    }
    // After the app quits to be opened again: waits for it to go and for
    // the copy it opened to register with the desktop, which then is `pid`.
    bool waitForReopen(int seconds = 30) {
        const pid_t previous = pid;
        int status = 0;
        if (!waitUntil([&] { return ::waitpid(previous, &status, WNOHANG) == previous; }, seconds)) return false;
        pid = -1;
        return waitUntil(
            [&] {
                for (const auto& app : desk->runningApps()) {
                    if (app.pid != previous && !app.terminated && app.name == "Tarnhollow") pid = app.pid;
                }
                return pid > 0;
            },
            seconds);
    }

    void launch() {
        const std::string app = bundledExecutable.empty()
                                    ? testing::builtExecutable("Tarnhollow.app/bin/tarnhollow").string()
                                    : bundledExecutable.string();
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
            ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
            ::setenv("TZ", "UTC", 1);
            ::setenv(platform::desktop::desktopSocketVariable, server->socketPath().c_str(), 1);
            for (const auto& [name, value] : launchEnvironment) ::setenv(name.c_str(), value.c_str(), 1);
            ::execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // SIGTERM, then SIGKILL after 30 s. A copy the app opened itself is no
    // child of the test: it is watched until it is gone.
    void quit() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        auto running = [&] {
            const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
            if (reaped == 0) return true;
            return reaped < 0 && errno == ECHILD && ::kill(pid, 0) == 0;
        };
        for (int waited = 0; waited < 300 && running(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (running()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
    }
    void printLog() { std::system(("tail -30 '" + (home.path() / "app.log").string() + "' >&2").c_str()); }

    // The published entry (`frame`, `tree`) of the app's window named `window`.
    std::optional<json> window(const std::string& name) {
        auto tree = desk->readAccessibility(pid);
        if (!tree) return std::nullopt;
        auto parsed = json::parse(*tree, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("windows")) return std::nullopt;
        for (const auto& entry : parsed["windows"]) {
            if (!entry.is_object() || !entry.contains("tree") || !entry["tree"].is_object()) continue;
            if (entry["tree"].value("identifier", "") == name) return entry;
        }
        return std::nullopt;
    }
    // An identifier ending in "*" matches every identifier it begins.
    static const json* find(const json& node, const std::string& id) {
        if (!node.is_object()) return nullptr;
        const auto own = node.value("identifier", "");
        if (own == id || (id.ends_with('*') && own.starts_with(id.substr(0, id.size() - 1)))) return &node;
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return nullptr;
        for (const auto& child : *children) {
            if (const json* found = find(child, id)) return found;
        }
        return nullptr;
    }
    // Every label and value under `node`, joined by "|".
    static std::string texts(const json& node) {
        if (!node.is_object()) return "";
        std::string all = node.value("label", "") + "|" + node.value("value", "") + "|";
        for (const auto& child : node.value("children", json::array())) all += texts(child);
        return all;
    }
    // Whether `window` shows element `id` (holding `text`, when given) now.
    bool shows(const std::string& name, const std::string& id, const std::string& text = {}) {
        auto entry = window(name);
        if (!entry) return false;
        const json* node = find((*entry)["tree"], id);
        return node && (text.empty() || texts(*node).find(text) != std::string::npos);
    }
    // Waits until `window` shows element `id` (holding `text`, when given).
    bool waitFor(const std::string& name, const std::string& id, const std::string& text = {}, int seconds = 30) {
        return waitUntil([&] { return shows(name, id, text); }, seconds);
    }
    bool waitUntil(const std::function<bool()>& condition, int seconds = 30) {
        for (int tries = 0; tries < seconds * 10; ++tries) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return condition();
    }
    // Waits until `holds` is true of element `id` of `window` (nullptr while it is not shown).
    bool waitOn(const std::string& name, const std::string& id, const std::function<bool(const json*)>& holds,
                int seconds = 30) {
        return waitUntil(
            [&] {
                auto entry = window(name);
                return entry && holds(find((*entry)["tree"], id));
            },
            seconds);
    }
    // The centre of element `id` of `window` once it lies inside the window
    // and has stopped moving, turning the wheel over the window's right part
    // until it does.
    std::optional<platform::desktop::Point> reveal(const std::string& name, const std::string& id,
                                                   int seconds = 30) {
        // Where the element was at the last look; `seen` says whether there was one.
        platform::desktop::Point last{};
        bool seen = false;
        for (int tries = 0; tries < seconds * 10; ++tries) {
            auto entry = window(name);
            const json* node = entry ? find((*entry)["tree"], id) : nullptr;
            if (!node) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            const auto frame = (*entry)["frame"].get<platform::desktop::Rect>();
            if (!node->contains("frame")) return centre(name, id);
            const auto& f = (*node)["frame"];
            const double y = f[1].get<double>(), h = f[3].get<double>(), middle = y + h / 2;
            if (middle > 20 && middle < frame.height - 20) {
                const platform::desktop::Point at{frame.x + f[0].get<double>() + f[2].get<double>() / 2,
                                                  frame.y + middle};
                // A busy app may not have drawn every turn of the wheel yet.
                if (seen && last.x == at.x && last.y == at.y) return at;
                last = at;
                seen = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                continue;
            }
            seen = false;
            scrollToward(frame, middle < frame.height - 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return std::nullopt;
    }
    // One trackpad stroke over a window whose desktop frame is `frame`,
    // bringing what lies above its view (`up`) or below it into view.
    void scrollToward(const platform::desktop::Rect& frame, bool up) {
        desk->input({.kind = Input::Kind::scroll,
                     .at = {frame.x + frame.width * 0.6, frame.y + frame.height / 2},
                     .deltaY = up ? 120.0 : -120.0,
                     .precise = true});
    }
    platform::desktop::Rect frameOf(const std::string& name) {
        auto entry = window(name);
        if (!entry) return {};
        return (*entry)["frame"].get<platform::desktop::Rect>();
    }
    // The centre of element `id` of `window` on the desktop.
    std::optional<platform::desktop::Point> centre(const std::string& name, const std::string& id) {
        auto entry = window(name);
        if (!entry) return std::nullopt;
        const json* node = find((*entry)["tree"], id);
        if (!node) return std::nullopt;
        const auto frame = (*entry)["frame"].get<platform::desktop::Rect>();
        // A window's own root (a menu-bar item's) has no frame of its own.
        if (!node->contains("frame")) return platform::desktop::Point{frame.x + frame.width / 2, frame.y + frame.height / 2};
        const auto& f = (*node)["frame"];
        return platform::desktop::Point{frame.x + f[0].get<double>() + f[2].get<double>() / 2,
                                        frame.y + f[1].get<double>() + f[3].get<double>() / 2};
    }
    void click(const std::string& name, const std::string& id) {
        auto at = centre(name, id);
        ASSERT_TRUE(at.has_value()) << name << " has no " << id;
        ASSERT_TRUE(desk->input({.kind = Input::Kind::click, .at = *at}).has_value());
    }
    void clickAt(platform::desktop::Point at) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::click, .at = at}).has_value());
    }
    void key(std::uint16_t code, std::uint64_t modifiers = 0) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::key, .keyCode = code, .modifiers = modifiers}).has_value());
    }
    void type(const std::string& text) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::type, .text = text}).has_value());
    }
    bool hidden(const std::string& bundleID) {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == bundleID) return app.hidden;
        }
        return false;
    }
    // A picture of the whole desktop, for a person to look at.
    void screenshot(const std::filesystem::path& file) { ctl({"screenshot", file.string()}); }
    // A Wednesday afternoon, 14:02 UTC: the moment the app's clock starts
    // at and `setAppTime` brings it back to for a picture.
    static constexpr double pictureMoment = 1797429720;
    // The app's clock set, through its test clock file (the app must have
    // been given it, `giveAppClock`), to `at`, seconds since 1970, once the
    // app has read it and its views show it: what a picture shows of the
    // time of day (the timeline's rows and its mark at the current minute,
    // the end of a session) is then the same in every run, however long the
    // steps before it took.
    void setAppTime(double at) {
        writeAppTime(at);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    // The clock file's lead for `at`: the app adds it to the machine's time.
    void writeAppTime(double at) {
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        testing::writeTestClock(clockFile(), at - now);
    }
    // The first display as the desktop composes it now, in its points.
    platform::graphics::Image screenPicture() {
        const auto file = folder.path() / "screen.png";
        screenshot(file);
        auto picture = platform::graphics::Image::loadPNG(file.string());
        EXPECT_TRUE(picture.has_value()) << "no picture of the desktop: " << picture.error();
        if (!picture) return {};
        const auto displays = desk->displays();
        if (!displays.empty() && displays.front().bounds.width > 0) {
            *picture = picture->withScale(picture->pixelWidth() / displays.front().bounds.width);
        }
        return *picture;
    }
    // Two pictures of the first display a moment apart (longer than a
    // second, so a countdown ticks between them): the later, and the parts
    // that moved between them (Support/Pictures/PictureCheck.h, movingParts).
    std::pair<platform::graphics::Image, std::vector<platform::graphics::Rect>> stillScreen() {
        const auto first = screenPicture();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        auto second = screenPicture();
        auto moving = testing::movingParts(first, second);
        return {std::move(second), std::move(moving)};
    }
    // The first display, checked against the committed picture
    // docs/pictures/NAME.png, leaving out the parts that move by themselves
    // and `masks`, in the display's points.
    ::testing::AssertionResult matchesCommittedScreen(const std::string& name,
                                                      std::vector<platform::graphics::Rect> masks = {}) {
        auto still = stillScreen();
        if (still.first.isEmpty()) return ::testing::AssertionFailure() << "no picture of the desktop";
        masks.insert(masks.end(), still.second.begin(), still.second.end());
        return testing::matchesCommittedPicture(still.first, {.name = name, .masks = std::move(masks)});
    }

    // The published element `id` of `window` now, and its frame on the desktop.
    std::optional<json> node(const std::string& name, const std::string& id) {
        auto entry = window(name);
        if (!entry) return std::nullopt;
        const json* found = find((*entry)["tree"], id);
        return found ? std::optional<json>(*found) : std::nullopt;
    }
    std::optional<platform::desktop::Rect> frameOf(const std::string& name, const std::string& id) {
        auto entry = window(name);
        if (!entry) return std::nullopt;
        const json* found = find((*entry)["tree"], id);
        if (!found || !found->contains("frame")) return std::nullopt;
        const auto frame = (*entry)["frame"].get<platform::desktop::Rect>();
        const auto& f = (*found)["frame"];
        return platform::desktop::Rect{frame.x + f[0].get<double>(), frame.y + f[1].get<double>(), f[2].get<double>(),
                                       f[3].get<double>()};
    }
    // The pointer moves to `at` (hover follows it).
    void moveTo(platform::desktop::Point at) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::move, .at = at}).has_value());
    }
    // One scroll event at `at`: points from a trackpad when `precise` (with
    // its gesture and momentum phases), lines from a notched wheel otherwise.
    void scroll(platform::desktop::Point at, double deltaY, bool precise = false,
                platform::desktop::ScrollPhase phase = platform::desktop::ScrollPhase::none,
                platform::desktop::ScrollPhase momentum = platform::desktop::ScrollPhase::none) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::scroll,
                                 .at = at,
                                 .deltaY = deltaY,
                                 .precise = precise,
                                 .phase = phase,
                                 .momentumPhase = momentum})
                        .has_value());
    }
    // Clicks `id` until `done` holds: a press a loaded machine drew too late
    // to take is made again, as a person would.
    bool pressUntil(const std::string& name, const std::string& id, const std::function<bool()>& done,
                    int seconds = 8) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!shows(name, id)) break;
            click(name, id);
            if (waitUntil(done, seconds)) return true;
        }
        return done();
    }
    // An element of any window the app publishes, by identifier (one ending
    // in "*" matches every identifier it begins) and, when given, a text it
    // holds: the window's name, and the element's node and frame on the
    // desktop.
    struct Element {
        std::string window;
        platform::desktop::WindowNumber number = 0;  // the desktop's window showing it
        json node;
        platform::desktop::Rect frame;
        platform::desktop::Point centre() const { return {frame.x + frame.width / 2, frame.y + frame.height / 2}; }
        bool enabled() const { return node.value("enabled", true); }
    };
    std::optional<Element> element(const std::string& id, const std::string& text = {},
                                   std::optional<pid_t> owner = std::nullopt) {
        auto tree = desk->readAccessibility(owner.value_or(pid));
        if (!tree) return std::nullopt;
        auto parsed = json::parse(*tree, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("windows")) return std::nullopt;
        for (const auto& entry : parsed["windows"]) {
            if (!entry.is_object() || !entry.contains("tree") || !entry["tree"].is_object()) continue;
            std::vector<const json*> found;
            collect(entry["tree"], id, found);
            // With a text, the innermost element holding it (the last found:
            // a container comes before what it contains).
            if (!text.empty()) std::reverse(found.begin(), found.end());
            for (const json* node : found) {
                if (!text.empty() && texts(*node).find(text) == std::string::npos) continue;
                const auto window = entry["frame"].get<platform::desktop::Rect>();
                platform::desktop::Rect frame = window;
                if (node->contains("frame")) {
                    const auto& f = (*node)["frame"];
                    frame = {window.x + f[0].get<double>(), window.y + f[1].get<double>(), f[2].get<double>(),
                             f[3].get<double>()};
                }
                return Element{entry["tree"].value("identifier", ""),
                               entry.value("window", platform::desktop::WindowNumber{0}), *node, frame};
            }
        }
        return std::nullopt;
    }
    static void collect(const json& node, const std::string& id, std::vector<const json*>& found) {
        if (!node.is_object()) return;
        const auto own = node.value("identifier", "");
        if (own == id || (id.ends_with('*') && own.starts_with(id.substr(0, id.size() - 1)))) found.push_back(&node);
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return;
        for (const auto& child : *children) collect(child, id, found);
    }
    // An element of the desktop's own windows (its permission prompts, its
    // settings window), read through accessibility as any app's are.
    std::optional<Element> desktopElement(const std::string& id, const std::string& text = {}) {
        return element(id, text, server->pid());
    }
    bool waitForDesktopElement(const std::string& id, const std::string& text = {}, int seconds = 30) {
        return waitUntil([&] { return desktopElement(id, text).has_value(); }, seconds);
    }
    // Clicks the desktop's element `id` (holding `text`, when given) with
    // the desktop's pointer, as a person would.
    void pressDesktopElement(const std::string& id, const std::string& text = {}) {
        auto found = desktopElement(id, text);
        ASSERT_TRUE(found.has_value()) << "the desktop shows no " << id << " " << text;
        clickAt(found->centre());
    }
    // Waits until some window shows element `id` (holding `text`, when given).
    bool waitForElement(const std::string& id, const std::string& text = {}, int seconds = 30) {
        return waitUntil([&] { return element(id, text).has_value(); }, seconds);
    }
    // Clicks element `id` of whichever window shows it.
    void clickElement(const std::string& id) {
        auto found = element(id);
        ASSERT_TRUE(found.has_value()) << "no " << id << " on screen";
        clickAt(found->centre());
    }
    // Whether a click at the element's centre reaches the window showing it
    // now: that window is on screen and done fading in (a see-through window
    // lets a click through to whatever lies beneath it, where it may count
    // as a click outside the app), and no window still fading in or out lies
    // over the point.
    bool takesClicks(const Element& found) {
        const auto at = found.centre();
        for (const auto& info : desk->windowList({.onScreenOnly = true})) {
            if (info.number == found.number) return info.alpha >= 1;
            const auto& b = info.bounds;
            const bool over = at.x >= b.x && at.x < b.x + b.width && at.y >= b.y && at.y < b.y + b.height;
            if (over && info.alpha > 0 && info.alpha < 1) return false;
        }
        return false;
    }
    // Element `id` once a click on it lands where it is drawn: on a window
    // that takes clicks (`takesClicks`), and in the same place on two reads
    // in a row (an entrance slide, a glide or a new layout has ended). Waits
    // up to `seconds`: none when it never showed, the last one seen when it
    // never settled.
    std::optional<Element> settledElement(const std::string& id, int seconds = 10) {
        std::optional<Element> last;
        for (int tries = 0; tries < seconds * 10; ++tries) {
            auto found = element(id);
            if (found && last && found->number == last->number && found->frame.x == last->frame.x &&
                found->frame.y == last->frame.y && takesClicks(*found)) {
                return found;
            }
            if (found) last = std::move(found);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return last;
    }
    // Clicks `id` until `done` holds: a press the loaded machine drew too
    // late to take is made again, as a person would. Each press waits for
    // the element to settle (`settledElement`), and its effect is given
    // time: a loaded machine can take seconds, and a second press on a
    // toggle would undo the first. An element gone after a press was taken:
    // its effect is waited for.
    bool pressUntil(const std::string& id, const std::function<bool()>& done, int attempts = 3) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            auto found = settledElement(id);
            if (!found) return attempt > 0 ? waitUntil(done, 30) : done();
            clickAt(found->centre());
            if (waitUntil(done, 15)) return true;
        }
        return done();
    }
    void drag(platform::desktop::Point from, platform::desktop::Point to) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::drag, .at = from, .to = to}).has_value());
    }

    // Set before launch(): more of the app's environment.
    std::vector<std::pair<std::string, std::string>> launchEnvironment;

    testing::TempDir folder, home;
    std::unique_ptr<desktopsim::DesktopProcess> server;
    std::shared_ptr<platform::desktop::Desktop> desk;
    pid_t pid = -1;
    std::filesystem::path bundledExecutable;  // set by `launchFromBundle`
};

}  // namespace tarnhollow::ui::uitest
