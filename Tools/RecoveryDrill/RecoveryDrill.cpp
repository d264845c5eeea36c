// recovery-drill: times how fast the desktop comes back when the app dies.
//
//   recovery-drill drill [--apps N] [--rounds R] [--desktop EXE] [--tarnhollow EXE]
//   recovery-drill owner …   (see DrillOwner.h)
//
// The drill starts a private simulated desktop, launches N apps, starts an
// owner that hides them and runs its watcher (the real `tarnhollow` in watcher
// mode), kills the owner with SIGKILL and measures the time until the last app
// is visible again. It prints one line per round and a summary.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "DrillOwner.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/System/Folders.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/Spawn.h"
#include "Platform/Dispatch/Queue.h"

extern char** environ;

namespace tarnhollow::tools {
namespace {

namespace fs = std::filesystem;
namespace desktop = platform::desktop;
namespace sys = platform::system;
using Clock = std::chrono::steady_clock;

// The path of this program is kept because the drill starts it again as the owner.
struct DrillOptions {
    int apps = 8;
    int rounds = 5;
    std::string desktopExe;
    std::string tarnhollowExe;
    std::string self;
};

// Reads one line from a child's output, waiting at most `seconds`.
std::optional<std::string> readLine(int fd, double seconds) {
    // Reads byte by byte so that nothing after the newline is taken; the next call finds the
    // following line whole. The time limit covers the whole line, and a part-read line is dropped
    // when it runs out.
    std::string line;
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        // Waits in steps of 50 ms so the deadline is checked again even if the child stays silent.
        // A timeout and an interrupted poll both just go round again.
        if (::poll(&p, 1, 50) <= 0) continue;
        char c = 0;
        // End of output gives no line, the same result as running out of time.
        if (::read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    // environ ends with a null pointer. Working on a copy leaves the drill's own environment
    // unchanged.
    for (char** entry = environ; *entry != nullptr; ++entry) result.emplace_back(*entry);
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// One simulated desktop serves all the rounds. A round whose apps stay hidden sets the status to 1
// and the next still runs, but an owner that fails to start or get ready ends the rounds.
int runDrill(const DrillOptions& options) {
    // Orphaned watchers come to us, so we can reap them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A write to a peer that has gone then returns an error instead of ending the drill.
    sys::ignoreSigpipe();
    std::string pattern = (sys::temporaryRoot() / "recovery-drill-XXXXXX").string();
    (void)sys::ensurePrivateFolder(sys::temporaryRoot());
    // mkdtemp writes the folder's final name over the six X's, so the pattern has to be a
    // changeable string and holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "recovery-drill: no temporary folder\n";
        return 1;
    }
    fs::path temp = pattern;
    std::string socket = (temp / "desktop.sock").string();

    // The drill's own: it may end the desktop's apps between rounds, and
    // keeps no privacy answers.
    auto server = sys::spawnProcess({.path = options.desktopExe,
                                     .arguments = {"serve", "--socket", socket, "--no-store",
                                                   "--believe-claimed-identities", "--starter-controls"},
                                     .output = sys::Stdio::pipe,
                                     .error = sys::Stdio::inherit});
    // An empty result compares unequal to "ready", so silence for 10 seconds, an early end and a
    // wrong line all count as a failed start.
    if (!server || readLine(server->output, 10) != "ready") {
        std::cerr << "recovery-drill: the simulated desktop didn't start\n";
        return 1;
    }
    // The poster drops what it is given, so posted callbacks don't run here. The rounds ask the
    // desktop for each app's state instead.
    auto desk = desktop::makeDesktopClient({.socketPath = socket, .poster = [](std::function<void()>) {}});
    std::string bundle = (temp / "Tarnhollow.app").string();
    desk->install({.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow", .bundlePath = bundle});
    for (int i = 0; i < options.apps; ++i) {
        desk->install({.bundleID = fmt::format("com.example.drill{}", i),
                       .name = fmt::format("Drill {}", i),
                       .bundlePath = fmt::format("/Applications/Drill {}.app", i)});
    }
    // Points the owner at the private desktop and keeps its record and log in the temporary
    // folder, away from the user's own.
    auto environment =
        environmentWith({"TARNHOLLOW_DESKTOP=" + socket, "TARNHOLLOW_RECOVERY_DIR=" + (temp / "Recovery").string(),
                         "TARNHOLLOW_LOG=" + (temp / "tarnhollow.log").string()});

    std::vector<double> times;
    int status = 0;
    for (int round = 1; round <= options.rounds; ++round) {
        std::vector<desktop::Pid> pids;
        for (int i = 0; i < options.apps; ++i) {
            if (auto app = desk->launch(fmt::format("com.example.drill{}", i), {.activates = false})) {
                // An app that doesn't launch is left out, so the count printed for a round can be
                // lower than the one asked for.
                pids.push_back(app->pid);
            }
        }
        // With 8 apps this comes to 5 words plus 8 pairs of "--hide" and a pid, 21 in all.
        std::vector<std::string> ownerArguments{"owner", "--watcher", options.tarnhollowExe, "--relaunch", bundle};
        for (auto pid : pids) {
            ownerArguments.push_back("--hide");
            ownerArguments.push_back(std::to_string(pid));
        }
        auto owner = sys::spawnProcess({.path = options.self,
                                        .arguments = ownerArguments,
                                        .environment = environment,
                                        .output = sys::Stdio::pipe,
                                        .error = sys::Stdio::inherit});
        if (!owner) {
            std::cerr << "recovery-drill: " << owner.error() << '\n';
            status = 1;
            break;
        }
        std::optional<std::string> line;
        pid_t watcher = -1;
        while ((line = readLine(owner->output, 10)) && *line != "ready") {
            // The prefix is 8 characters long, so "watcher 1234" gives 1234. The owner prints this
            // line before "ready", so the pid is known when the loop ends.
            if (line->starts_with("watcher ")) watcher = std::stoi(line->substr(8));
        }
        if (!line) {
            std::cerr << "recovery-drill: the owner didn't get ready\n";
            ::kill(owner->pid, SIGKILL);
            sys::waitForExit(owner->pid);
            status = 1;
            break;
        }

        ::kill(owner->pid, SIGKILL);
        // Taken right after the signal is sent and before the owner is reaped, so the time it
        // takes to die is part of the result.
        auto killed = Clock::now();
        sys::waitForExit(owner->pid);
        bool back = false;
        while (Clock::now() - killed < std::chrono::seconds(10)) {
            // An app the desktop no longer lists counts as back, since there is nothing left to
            // unhide.
            back = std::ranges::none_of(pids, [&](desktop::Pid pid) {
                auto app = desk->app(pid);
                return app && app->hidden;
            });
            // The checks are at least half a millisecond apart, which limits how fine the measured
            // time can be.
            if (back) break;
            ::usleep(500);
        }
        // Measured before waiting for the watcher, so the watcher's own exit doesn't add to the
        // time.
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - killed).count();
        // The owner's death makes the watcher an orphan, and the subreaper setting above is what
        // makes it ours to wait for.
        if (watcher > 0) sys::waitForExit(watcher);
        if (!back) {
            std::cout << fmt::format("round {}: apps still hidden after 10 s\n", round);
            status = 1;
        } else {
            times.push_back(ms);
            std::cout << fmt::format("round {}: owner killed → last of {} apps unhidden in {:.1f} ms\n", round,
                                     pids.size(), ms);
        }
        // Clears the desktop, with whatever else was started there, so the next round launches its
        // apps anew and not hidden.
        for (const auto& app : desk->runningApps()) desk->forceTerminate(app.pid);
    }

    if (!times.empty()) {
        std::ranges::sort(times);
        // Needs the sorted order. Five rounds take index 2, the middle one; four also take index
        // 2, the higher of the two middle times.
        std::cout << fmt::format("owner's death to last app unhidden: min {:.1f} ms, median {:.1f} ms, max {:.1f} ms\n",
                                 times.front(), times[times.size() / 2], times.back());
    }
    ::kill(server->pid, SIGTERM);
    sys::waitForExit(server->pid);
    std::error_code ignored;
    // The desktop has exited by now, so its socket is no longer in use. The error code form keeps
    // a failed clean-up from throwing or changing the result.
    fs::remove_all(temp, ignored);
    return status;
}

std::optional<DrillOptions> parseDrill(const std::vector<std::string>& arguments) {
    DrillOptions options;
    auto self = sys::processExecutable(::getpid()).value_or("");
    options.self = self;
    // Built beside the other executables of this tree.
    fs::path root = fs::path(self).parent_path().parent_path().parent_path();
    options.desktopExe = (root / "Tarnhollow.app/bin/tarnhollow-desktop").string();
    options.tarnhollowExe = (root / "Tarnhollow.app/bin/tarnhollow").string();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        bool hasValue = i + 1 < arguments.size();
        if (arguments[i] == "--apps" && hasValue) {
            // atoi gives 0 for text that isn't a number, and max lifts that, like zero or a
            // negative count, to 1.
            options.apps = std::max(1, std::atoi(arguments[++i].c_str()));
        } else if (arguments[i] == "--rounds" && hasValue) {
            options.rounds = std::max(1, std::atoi(arguments[++i].c_str()));
        } else if (arguments[i] == "--desktop" && hasValue) {
            options.desktopExe = arguments[++i];
        } else if (arguments[i] == "--tarnhollow" && hasValue) {
            options.tarnhollowExe = arguments[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace
}  // namespace tarnhollow::tools

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && words.front() == "owner") {
        // The owner reads its own words and prints its own usage, so its result is returned as it
        // is.
        return tarnhollow::tools::runOwner({words.begin() + 1, words.end()});
    }
    if (!words.empty() && words.front() == "drill") {
        // Options that can't be read fall through to the shared usage text and exit status 2.
        if (auto options = tarnhollow::tools::parseDrill({words.begin() + 1, words.end()})) {
            return tarnhollow::tools::runDrill(*options);
        }
    }
    std::cerr << "usage: recovery-drill drill [--apps N] [--rounds R] [--desktop EXE] [--tarnhollow EXE]\n"
                 "       recovery-drill owner --watcher EXE [--relaunch BUNDLE] [--hide PID]... [--mode MODE]\n";
    return 2;
}
