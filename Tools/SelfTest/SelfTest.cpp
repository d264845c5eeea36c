// tarnhollow-selftest: runs one browser self-test against a browser that runs
// on the served simulated desktop (TARNHOLLOW_DESKTOP names its socket) and
// exits with the test's status.
//
//   tarnhollow-selftest chrome PID
//   tarnhollow-selftest firefox PID [--open-pages]
//   tarnhollow-selftest start-pages PID [--port N] [--no-site]
//   tarnhollow-selftest bench [chrome|firefox|safari] PID [--rounds N]
//   tarnhollow-selftest multi-window [chrome|firefox|safari] PID
//
// The tool also stands in for the web the tests expect: it gives the
// simulated browser the public test pages' titles and, for start-pages, the
// local test site's redirects (what a small loopback web server would do).

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Task.h"
#include "Platform/System/Folders.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"
#include "TarnhollowEngine/Guard/LiveBrowsers.h"
#include "TarnhollowEngine/SelfTest/BenchRun.h"
#include "TarnhollowEngine/SelfTest/ChromeSelfTest.h"
#include "TarnhollowEngine/SelfTest/FirefoxSelfTest.h"
#include "TarnhollowEngine/SelfTest/MultiWindowSelfTest.h"
#include "TarnhollowEngine/SelfTest/SelfTestPages.h"
#include "TarnhollowEngine/SelfTest/StartPagesSelfTest.h"
#include "Platform/Dispatch/Queue.h"

namespace {

namespace desktop = tarnhollow::platform::desktop;
namespace engine = tarnhollow::engine;
using nlohmann::json;

constexpr const char* usage =
    "usage: tarnhollow-selftest chrome|firefox|start-pages|bench|multi-window [BROWSER] PID [options]\n"
    "  chrome PID                    the Chrome guard checks\n"
    "  firefox PID [--open-pages]    the Firefox guard checks; --open-pages first opens the two\n"
    "                                home pages as tabs of one window\n"
    "  start-pages PID [--port N]    the start-page checks (port of the local test pages, 8765);\n"
    "              [--no-site]       without --no-site the browser is given the local test site\n"
    "  bench [BROWSER] PID [--rounds N]   every bench operation, checked and timed (5 rounds)\n"
    "  multi-window [BROWSER] PID    the multi-window checks\n"
    "BROWSER is chrome, firefox or safari; without it, the family of the app PID runs.\n"
    "PID is a browser of the served simulated desktop whose socket TARNHOLLOW_DESKTOP names\n"
    "(tarnhollow-desktop serve); the tool does not start a desktop of its own.\n"
    "Exit status: 0 when every check passed, 1 when one failed, 2 for a usage error.\n";

std::optional<long> number(const std::string& text) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct Options {
    std::string verb;
    std::optional<std::string> browser;
    engine::Pid pid = 0;
    int port = 8765;
    int rounds = 5;
    bool site = true;
    bool openPages = false;
};

std::optional<Options> parse(const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    Options options;
    options.verb = words[0];
    std::vector<std::string> positional;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        if (word == "--port" && hasValue) {
            auto value = number(words[++i]);
            if (!value || *value < 1 || *value > 65535) return std::nullopt;
            options.port = static_cast<int>(*value);
        } else if (word == "--rounds" && hasValue) {
            auto value = number(words[++i]);
            if (!value || *value < 1 || *value > 1000) return std::nullopt;
            options.rounds = static_cast<int>(*value);
        } else if (word == "--no-site") {
            options.site = false;
        } else if (word == "--open-pages") {
            options.openPages = true;
        } else if (word.starts_with("--")) {
            return std::nullopt;
        } else {
            positional.push_back(word);
        }
    }
    const bool namesBrowser = options.verb == "bench" || options.verb == "multi-window";
    if (positional.size() == 2 && namesBrowser) {
        options.browser = positional[0];
        positional.erase(positional.begin());
    }
    if (positional.size() != 1) return std::nullopt;
    auto pid = number(positional[0]);
    if (!pid || *pid <= 0) return std::nullopt;
    options.pid = static_cast<engine::Pid>(*pid);
    return options;
}

// "chrome", "firefox" or "safari" for the app with this pid.
std::optional<std::string> familyOf(desktop::Desktop& desk, engine::Pid pid) {
    for (const auto& app : desk.runningApps()) {
        if (app.pid != pid) continue;
        auto row = engine::BrowserApp::with(app.bundleID);
        if (!row) return std::nullopt;
        switch (row->family) {
            case engine::BrowserFamily::chromium: return "chrome";
            case engine::BrowserFamily::firefox: return "firefox";
            case engine::BrowserFamily::safari: return "safari";
        }
    }
    return std::nullopt;
}

// A request to the simulated browser, as the person or the web around it.
bool tellBrowser(desktop::Desktop& desk, engine::Pid pid, json request) {
    request["op"] = "browser";
    request["pid"] = pid;
    auto answer = desk.automate(request.dump(), 5);
    if (!answer) return false;
    auto parsed = json::parse(*answer, nullptr, false);
    return !parsed.is_discarded() && !parsed.contains("error");
}

// The public test pages' titles, as the web gives them.
void giveTitles(desktop::Desktop& desk, engine::Pid pid) {
    namespace pages = engine::selftest_pages;
    (void)tellBrowser(desk, pid,
                      {{"do", "knobs"},
                       {"knobs",
                        {{"titles",
                          {{pages::home, "Example Domain"},
                           {pages::secondHome, "Example Domain"},
                           {pages::outside, "Internet Assigned Numbers Authority"}}}}}});
}

// The browsers are driven with the script runner the build puts in the app's
// bundle, as the app drives them, unless TARNHOLLOW_OSASCRIPT names another.
void findScriptRunner() {
    if (tarnhollow::platform::system::environmentValue("TARNHOLLOW_OSASCRIPT")) return;
    engine::setOSAScriptTool(TARNHOLLOW_SCRIPT_RUNNER);
}

}  // namespace

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    auto options = parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    const std::string& verb = options->verb;
    if (verb != "chrome" && verb != "firefox" && verb != "start-pages" && verb != "bench" && verb != "multi-window") {
        std::cerr << usage;
        return 2;
    }
    if (!tarnhollow::platform::system::environmentValue(desktop::desktopSocketVariable)) {
        std::cerr << "tarnhollow-selftest: set " << desktop::desktopSocketVariable
                  << " to the socket of a served simulated desktop\n";
        return 2;
    }
    // Standard output carries the checks alone; the engine's log goes to standard error.
    engine::setLogTerminalCopy(STDERR_FILENO);
    auto desk = desktop::sharedDesktop();
    engine::useLiveBrowsers(desk);
    findScriptRunner();
    giveTitles(*desk, options->pid);

    if (verb == "chrome") return engine::ChromeSelfTest::run(options->pid, desk);
    if (verb == "firefox") {
        if (options->openPages) {
            namespace pages = engine::selftest_pages;
            (void)tellBrowser(*desk, options->pid, {{"do", "open"}, {"url", pages::home}, {"newWindow", true}});
            (void)tellBrowser(*desk, options->pid, {{"do", "open"}, {"url", pages::secondHome}});
        }
        return engine::FirefoxSelfTest::run(options->pid, desk);
    }
    if (verb == "start-pages") {
        if (options->site) {
            (void)tellBrowser(*desk, options->pid,
                              {{"do", "knobs"}, {"knobs", engine::StartPagesSelfTest::localTestSite(options->port)}});
        }
        return tarnhollow::platform::dispatch::blockOn(
            engine::StartPagesSelfTest::run(options->pid, options->port, desk));
    }
    std::string browser = options->browser ? *options->browser : familyOf(*desk, options->pid).value_or("");
    if (!options->browser && browser.empty()) {
        std::cerr << "tarnhollow-selftest: pid " << options->pid
                  << " is not a browser of the desktop; name the browser\n";
        return 2;
    }
    if (verb == "bench") return engine::BenchRun::run(browser, options->pid, options->rounds, desk);
    return tarnhollow::platform::dispatch::blockOn(engine::MultiWindowSelfTest::run(browser, options->pid, desk));
}
