#pragma once
// The app's own desktop as the end-to-end tests of its identity read it:
// as any process of the user reads it (the desktop's client and its
// control tool), with the app started as the run command starts it
// (LaunchedApp.h) in a home of its own.

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "LaunchedApp.h"
#include "Platform/CodeSigning/BundleSeal.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Support/ServedScenario.h"

namespace tarnhollow::app::launched {

namespace desktop = platform::desktop;
namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr const char* chrome = "com.google.Chrome";
inline constexpr const char* ownIdentifier = "io.velmorra.tarnhollow";

// Whether `done` holds within `seconds`. It is asked once a turn and never
// again once it held: it may act (click, choose) as well as look, and the
// same act a second time can fail where the first succeeded.
template <class Done>
bool soon(Done done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// `tarnhollow-desktop ctl` on a socket: its exit status and output.
inline std::pair<int, std::string> ctlOn(const fs::path& socket, const std::vector<std::string>& words) {
    std::string command = "'" + testing::desktopTool().string() + "' ctl --socket '" + socket.string() + "'";
    for (const auto& word : words) command += " '" + word + "'";
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, {}};
    std::string output;
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A reservation of Chrome starting now, held to two of its tabs (both in
// the starter desktop's first Chrome window), for `minutes`.
inline void reserveChromeTabsNow(const AppHome& home, std::int64_t minutes = 30) {
    reserveNow(home, core::ReservedApp{chrome, "Google Chrome", true},
               {core::SavedPage{.url = "https://tracker.example.org/issues/214"},
                core::SavedPage{.url = "https://docs.example.org/guide/getting-started"}},
               minutes, true);
}

// The app's own desktop, read as any process of the user reads it.
struct OwnDesktop {
    fs::path socket;
    std::shared_ptr<desktop::Desktop> desk =
        desktop::makeDesktopClient({.socketPath = socket.string(), .poster = [](std::function<void()> work) { work(); }});

    std::pair<int, std::string> ctl(const std::vector<std::string>& words) const { return ctlOn(socket, words); }
    json prompts() const {
        auto [status, output] = ctl({"prompts"});
        auto parsed = json::parse(output, nullptr, false);
        return status == 0 && parsed.is_array() ? parsed : json::array();
    }
    // The automation prompt about Chrome, once the app asked.
    std::optional<json> chromePrompt() const {
        for (const auto& prompt : prompts()) {
            if (prompt.value("target", "") == chrome) return prompt;
        }
        return std::nullopt;
    }
    desktop::Pid pidOf(const std::string& bundleID) const {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == bundleID && !app.terminated) return app.pid;
        }
        return 0;
    }
    json chromeWindows() const {
        auto answer = desk->automate(json{{"op", "browserState"}, {"pid", pidOf(chrome)}}.dump(), 5);
        auto parsed = answer ? json::parse(*answer, nullptr, false) : json();
        return parsed.is_object() ? parsed.value("windows", json::array()) : json::array();
    }
    bool anyChromeWindowMinimized() const {
        for (const auto& window : chromeWindows()) {
            if (window.value("minimized", false)) return true;
        }
        return false;
    }
    bool anyAppHidden() const {
        for (const auto& app : desk->runningApps()) {
            if (app.hidden && !app.terminated) return true;
        }
        return false;
    }
    // Clicks the button `identifier` of the desktop's own windows (its
    // prompts, its settings) with the desktop's pointer, as a person does:
    // found through accessibility, as any app's are, in the windows of the
    // desktop's process `server`. False while no such button shows.
    bool pressDesktopButton(pid_t server, const std::string& identifier) const {
        auto tree = desk->readAccessibility(server);
        auto parsed = tree ? json::parse(*tree, nullptr, false) : json();
        if (!parsed.is_object() || !parsed.contains("windows")) return false;
        const std::function<const json*(const json&)> find = [&](const json& node) -> const json* {
            if (!node.is_object()) return nullptr;
            if (node.value("identifier", "") == identifier && node.contains("frame")) return &node;
            auto children = node.find("children");
            if (children == node.end() || !children->is_array()) return nullptr;
            for (const auto& child : *children) {
                if (const json* found = find(child)) return found;
            }
            return nullptr;
        };
        for (const auto& window : parsed["windows"]) {
            if (!window.is_object() || !window.contains("tree") || !window.contains("frame")) continue;
            const json* button = find(window["tree"]);
            if (button == nullptr) continue;
            const auto at = window["frame"].get<desktop::Rect>();
            const auto& f = (*button)["frame"];
            const double x = at.x + f[0].get<double>() + f[2].get<double>() / 2;
            const double y = at.y + f[1].get<double>() + f[3].get<double>() / 2;
            return ctl({"click", std::to_string(x), std::to_string(y)}).first == 0;
        }
        return false;
    }
    // Another copy of the app than `previous`, as the desktop lists it.
    std::optional<desktop::RunningApp> copyOtherThan(pid_t previous) const {
        for (const auto& app : desk->runningApps()) {
            if (app.name == "Tarnhollow" && app.pid != previous && !app.terminated) return app;
        }
        return std::nullopt;
    }
};

inline bool ended(pid_t pid) { return ::kill(pid, 0) != 0 || LaunchedApp::zombie(pid); }

// Asks a process that is no child of the test to end, however the test goes.
struct EndAtExit {
    pid_t pid;
    ~EndAtExit() {
        if (pid > 0 && !ended(pid)) ::kill(pid, SIGTERM);
    }
};

inline std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the desktop's store in `home` keeps a grant for Chrome to
// `client` (the app's, unless told).
inline bool storeKeepsTheChromeGrant(const AppHome& home, const std::string& client = ownIdentifier) {
    auto stored = json::parse(fileText(home.path() / ".local/state/tarnhollow-desktop/privacy.json"), nullptr, false);
    if (!stored.is_object()) return false;
    for (const auto& answer : stored.value("answers", json::array())) {
        if (answer.value("client", "") == client && answer.value("target", "") == chrome &&
            answer.value("state", "") == "granted") {
            return true;
        }
    }
    return false;
}

// A copy of the built bundle under `folder`, its files linked rather than
// copied where the file system allows, without the seal.
inline fs::path unsealedCopyOfTheBuiltBundle(const fs::path& folder) {
    const fs::path copy = folder / "Tarnhollow.app";
    fs::create_directories(folder);
    std::error_code error;
    fs::copy(testing::builtExecutable("Tarnhollow.app"), copy,
             fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
    if (error) {
        fs::remove_all(copy);
        fs::copy(testing::builtExecutable("Tarnhollow.app"), copy, fs::copy_options::recursive);
    }
    fs::remove(copy / platform::codesigning::sealFileName);
    return copy;
}

}  // namespace tarnhollow::app::launched
