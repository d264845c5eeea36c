/*
 * Runs the recovery tests' stage: a desktop server in its own process, a client of it, and the
 * owner and watcher processes the tests start. The constructor brings the server up first. Apps,
 * owners and watchers follow, all child programs but the server sharing the settings built by
 * environment(). Process ids are kept as they become known, and the destructor ends those still
 * running before it stops the server. Tests judge the outcome by asking the desktop or reading the
 * child programs' log.
 */
#include "RecoveryScene.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "Support/ProcessHelpers.h"

#include <gtest/gtest.h>

#include "Platform/Desktop/DesktopClient.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine::recoverytest {

namespace {

using Clock = std::chrono::steady_clock;
namespace sys = platform::system;

// Takes one byte at a time, so whatever follows the newline stays in the pipe for the next call. A
// partial line is dropped when time runs out or the writer closes its end; both give nullopt.
std::optional<std::string> readLine(int fd, double seconds) {
    std::string line;
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        // The short poll lets the deadline be checked about every 20 ms. A timeout or an
        // interrupted poll just goes round again.
        if (::poll(&p, 1, 20) <= 0) continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

// The engine log of this test process goes to a private file, never to the
// user's own log.
struct PrivateLog {
    // The process id in the name keeps test processes running at the same time apart.
    std::filesystem::path folder;
    PrivateLog() {
        folder = sys::temporaryRoot() / ("tarnhollow-recovery-tests-" + std::to_string(::getpid()));
        if (!sys::ensurePrivateFolder(folder)) return;
        ::setenv("TARNHOLLOW_LOG", (folder / "tarnhollow.log").c_str(), 1);
    }
    // The error_code overload reports a failed removal without throwing out of a destructor.
    ~PrivateLog() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Being a namespace-scope object, it sets the variable during static initialization, before any
// test body runs.
const PrivateLog privateLog;

}  // namespace

// Looks at least once, even with 0 seconds. The result is the raw wait status: a clean exit is an
// optional holding 0, which still tests true, and exit code 3 comes back as 768. Nullopt means
// still running or not our child.
std::optional<int> waitForExit(pid_t pid, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    do {
        int status = 0;
        pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) return status;
        if (reaped < 0 && errno == ECHILD) return std::nullopt;  // not ours (any more)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    return std::nullopt;
}

// `done` is asked once more after the last sleep, before the deadline is checked, so a late
// success still counts.
bool eventually(const std::function<bool()>& done, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// `temp` is declared before the path members, so the folder exists when they are built from it.
RecoveryScene::RecoveryScene()
    : socket((temp / "desktop.sock").string())
    , recoveryDir((temp / "Recovery").string())
    , logPath((temp / "tarnhollow.log").string())
    , reportsDir((temp / "Reports").string())
    , bundle((temp / "Tarnhollow.app").string())
    , sampler((temp / "sampler").string())
    , opener((temp / "open").string()) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The watcher's hang samples come from a quick stand-in for gdb: a real
    // gdb reading a debug build's symbols may take longer than the sample's
    // 8-second limit on a busy machine, and then no sample is saved.
    std::ofstream(sampler) << "#!/bin/sh\necho \"stand-in sample: $*\"\n";
    ::chmod(sampler.c_str(), 0700);
    // The app's open tool stands in as the desktop's open of the bundle the
    // scene installs, so that the watcher's reopening shows on the desktop
    // (the bundle's path comes last, after "-g" for the background).
    std::ofstream(opener) << "#!/bin/sh\nfor last; do :; done\nexec '"
                          << tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-desktop").string()
                          << "' ctl --socket '" << socket << "' open \"$last\" >/dev/null\n";
    ::chmod(opener.c_str(), 0700);
    sys::ignoreSigpipe();
    auto server =
        sys::spawnProcess({.path = tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-desktop"),
                           .arguments = {"serve", "--socket", socket, "--no-store", "--believe-claimed-identities", "--starter-controls"},
                           .output = sys::Stdio::pipe,
                           .error = sys::Stdio::inherit});
    if (!server) {
        ADD_FAILURE() << "the simulated desktop didn't start: " << server.error();
        return;
    }
    server_ = server->pid;
    // The client is made only after the server has announced itself, or after ten seconds with a
    // failed expectation.
    EXPECT_EQ(readLine(server->output, 10), "ready");
    ::close(server->output);
    // This poster discards the callbacks it is handed, so tests see changes by querying the
    // desktop.
    desk = desktop::makeDesktopClient({.socketPath = socket, .poster = [](std::function<void()>) {}});
    desk->install({.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow", .bundlePath = bundle});
}

// Runs before the members are destroyed, so the temporary folder is still there while the
// processes end.
RecoveryScene::~RecoveryScene() {
    for (pid_t pid : started_) {
        // Only 0 means a child still running; a reaped pid must not be signalled, since the system
        // may have reused it. An owner precedes its watcher in the list: once the owner is killed
        // and reaped, the watcher has become this process's child and can be ended in its turn.
        if (::waitpid(pid, nullptr, WNOHANG) != 0) continue;  // ended and reaped, or not ours
        ::kill(pid, SIGKILL);
        waitForExit(pid, 5);
    }
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        if (!waitForExit(server_, 5)) {
            ::kill(server_, SIGKILL);
            waitForExit(server_, 5);
        }
    }
}

// Inherited settings are removed first, including the log path PrivateLog set, so child programs
// write to the log that logText() reads.
std::vector<std::string> RecoveryScene::environment() const {
    std::vector<std::string> result = tarnhollow::testing::environmentWithout("TARNHOLLOW_");
    // The braced list needs a single element type, hence the explicit std::string around the plain
    // literals.
    for (std::string extra :
         {"TARNHOLLOW_DESKTOP=" + socket, "TARNHOLLOW_RECOVERY_DIR=" + recoveryDir, "TARNHOLLOW_LOG=" + logPath,
          "TARNHOLLOW_REPORTS=" + reportsDir, "TARNHOLLOW_GDB=" + sampler, "TARNHOLLOW_OPEN=" + opener, std::string("TARNHOLLOW_WATCH_STALL=1"),
          std::string("TARNHOLLOW_WATCH_GRACE=1")}) {
        result.push_back(extra);
    }
    return result;
}

// "Mail" becomes com.example.Mail at /Applications/Mail.app. The pid is -1 if the launch fails.
desktop::Pid RecoveryScene::launchApp(const std::string& name, const desktop::AppBehaviour& behaviour) {
    std::string bundleID = "com.example." + name;
    desk->install(
        {.bundleID = bundleID, .name = name, .bundlePath = "/Applications/" + name + ".app", .behaviour = behaviour});
    auto app = desk->launch(bundleID, {.activates = false});
    EXPECT_TRUE(app.has_value());
    return app ? app->pid : -1;
}

RecoveryScene::Owner RecoveryScene::startOwner(const std::string& mode, const std::vector<desktop::Pid>& apps,
                                               const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{
        "owner",  "--watcher", tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow"),
        "--mode", mode,        "--relaunch",
        bundle};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Apps 12 and 15 add "--hide 12 --hide 15".
    for (auto pid : apps) {
        arguments.push_back("--hide");
        arguments.push_back(std::to_string(pid));
    }
    auto child = sys::spawnProcess({.path = tarnhollow::testing::builtExecutable("Tools/RecoveryDrill/recovery-drill"),
                                    .arguments = arguments,
                                    .environment = environment(),
                                    .output = sys::Stdio::pipe,
                                    .error = sys::Stdio::inherit});
    if (!child) {
        ADD_FAILURE() << "the owner didn't start: " << child.error();
        return {};
    }
    // Noted before the wait for "ready", so the destructor also ends an owner that never gets
    // there.
    started_.push_back(child->pid);
    Owner owner{.pid = child->pid, .output = child->output};
    // The ten seconds apply to each line, not to the whole start.
    while (auto line = ownerLine(owner, 10)) {
        if (line->starts_with("watcher ")) {
            // The prefix is eight characters long, so "watcher 4321" gives 4321. The line has to
            // come before "ready" to be seen here.
            owner.watcher = std::stoi(line->substr(8));
            started_.push_back(owner.watcher);
        }
        if (*line == "ready") return owner;
    }
    ADD_FAILURE() << "the owner didn't get ready";
    return owner;
}

pid_t RecoveryScene::startTarnhollow(const std::vector<std::string>& arguments) {
    auto child = sys::spawnProcess({.path = tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow"),
                                    .arguments = arguments,
                                    .environment = environment(),
                                    .output = sys::Stdio::null,
                                    .error = sys::Stdio::inherit});
    if (!child) {
        ADD_FAILURE() << "tarnhollow didn't start: " << child.error();
        return -1;
    }
    started_.push_back(child->pid);
    return child->pid;
}

// Continues after the "ready" line that startOwner() consumed.
std::optional<std::string> RecoveryScene::ownerLine(const Owner& owner, double seconds) {
    return readLine(owner.output, seconds);
}

// An app the desktop doesn't know counts as not hidden.
bool RecoveryScene::hidden(desktop::Pid pid) {
    auto app = desk->app(pid);
    return app && app->hidden;
}

bool RecoveryScene::anyHidden(const std::vector<desktop::Pid>& pids) {
    return std::ranges::any_of(pids, [&](desktop::Pid pid) { return hidden(pid); });
}

bool RecoveryScene::relaunched() {
    return std::ranges::any_of(desk->runningApps(), [](const desktop::RunningApp& app) {
        // Entries marked terminated don't count as a reopened app.
        return app.bundleID == "io.velmorra.tarnhollow" && !app.terminated;
    });
}

// Empty while no log file exists.
std::string RecoveryScene::logText() const {
    std::ifstream in(logPath);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string RecoveryScene::recordPath(std::int32_t owner) const { return Recovery::path(owner, recoveryDir); }
std::string RecoveryScene::lockPath(std::int32_t owner) const { return Recovery::lockPath(owner, recoveryDir); }

}  // namespace tarnhollow::engine::recoverytest
