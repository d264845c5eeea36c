/*
 * Gives a test a complete engine session on a simulated desktop: a scenario written as JSON, a
 * served desktop with a client, a recovery folder and a link to a watcher. The constructor sets
 * these up, start prepares and runs a session on them, and the destructor ends it and clears what
 * it left. Waiting is done by turning the main run loop, so the engine's work goes on while a test
 * polls. The recovery record is filed under this process's pid, by which it is both read and
 * removed. For sessions in another process, ownerEnvironment passes on the same desktop and
 * folder.
 */
#include "EngineScene.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/ProcessHelpers.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine::enginetest {

namespace {

using nlohmann::json;
using platform::dispatch::RunLoop;

json window(double x, double y, double width, double height, int level = 0) {
    return {{"bounds", {{"x", x}, {"y", y}, {"width", width}, {"height", height}}}, {"level", level}};
}

// The bundle path is derived from the name, so "Notes" is installed at /Applications/Notes.app.
json app(const std::string& bundleID, const std::string& name, json windows, const std::string& policy = "regular") {
    return {{"bundleID", bundleID},
            {"name", name},
            {"bundlePath", "/Applications/" + name + ".app"},
            {"policy", policy},
            {"windows", std::move(windows)}};
}

}  // namespace

// Late is installed but left off the running list, so a test can launch it itself. The displays
// stand side by side: the second starts at x = 1920, so Mail's window at x = 2100 lies on it, 180
// points from its left edge.
std::string sceneScenario(const SceneOptions& options) {
    json target = app(notes, "Notes", json::array({window(200, 120, 1200, 800)}));
    target["behaviour"] = options.targetBehaviour;
    json installed = json::array({
        target,
        app(mail, "Mail", json::array({window(2100, 100, 1400, 900)})),
        app(music, "Music", json::array({window(80, 560, 900, 420)})),
        app(helper, "Helper", json::array({window(1300, 80, 320, 480, 3)}), "accessory"),
        app(late, "Late", json::array({window(300, 200, 600, 400)})),
    });
    json running =
        json::array({{{"bundleID", mail}}, {{"bundleID", music}}, {{"bundleID", helper}, {"activates", false}}});
    // Extra apps are both installed and started, so each entry must have a bundleID; at() throws
    // without one.
    for (const auto& more : options.moreInstalled) {
        installed.push_back(more);
        running.push_back({{"bundleID", more.at("bundleID")}});
    }
    running.push_back({{"bundleID", notes}});
    json displays = json::array({
        {{"id", 1}, {"bounds", {{"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}}}},
        {{"id", 2}, {"bounds", {{"x", 1920}, {"y", 0}, {"width", 1920}, {"height", 1080}}}},
    });
    return json{{"installed", installed}, {"running", running}, {"displays", displays}}.dump();
}

// The condition is tested before the clock, so it is checked at least once even with zero seconds,
// and once more after the last wait. Each round turns the loop for 0.05 seconds, so a limit of 10
// seconds allows about 200 tries.
bool eventually(const std::function<bool()>& done, double seconds) {
    const auto until = RunLoop::main().now() + static_cast<platform::dispatch::Nanos>(seconds * 1e9);
    while (!done()) {
        if (RunLoop::main().now() >= until) return false;
        RunLoop::main().runFor(0.05);
    }
    return true;
}

void runFor(double seconds) { RunLoop::main().runFor(seconds); }

EngineScene::EngineScene(const SceneOptions& options)
    : recoveryDir((temp / "Recovery").string()), served(sceneScenario(options)), desk(served.client()) {
    // Marks where this scene begins in the shared log; logLines starts reading there.
    marker_ = testing::uniqueMarker("engine-scene");
    log(marker_);
    // The watcher finds the desktop and the folder through the environment it
    // inherits; recovery's own work (leftover retries) uses the shared desktop.
    ::setenv(desktop::desktopSocketVariable, served.socketPath().c_str(), 1);
    ::setenv("TARNHOLLOW_RECOVERY_DIR", recoveryDir.c_str(), 1);
    if (desk) desktop::setSharedDesktop(desk);
    watcher = std::make_shared<OwnWatcherLink>(
        tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow").string());
}

// The order matters: the session ends first, then the retries stop so that nothing works on the
// folder any more, and the folder is made writable again because a test may have locked it and the
// record couldn't be removed otherwise.
EngineScene::~EngineScene() {
    if (engine && !engine->ended()) (void)end();
    platform::dispatch::blockOn(Recovery::stopRetryingLeftovers());
    (void)setReadOnly(recoveryDir, false);
    Recovery::clear(static_cast<std::int32_t>(::getpid()), recoveryDir);
    // A result of 0 means the watcher is still running. If it has already exited, this call reaps
    // it and the block is skipped.
    if (const pid_t pid = watcher->pid(); pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        // The watcher leaves by itself once the record is gone; don't wait long.
        if (!eventually([&] { return ::waitpid(pid, nullptr, WNOHANG) != 0; }, 3.0)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    ::unsetenv(desktop::desktopSocketVariable);
    ::unsetenv("TARNHOLLOW_RECOVERY_DIR");
}

// A test can pass its own desktop in through to stand between the session and the real client; hot
// keys stay on desk either way. A failed preparation is reported as a test failure, and engine is
// left as it was.
bool EngineScene::start(bool dryRun, std::shared_ptr<desktop::Desktop> through) {
    auto config = EngineConfig::withTarget(EngineTarget::app(notes), {}, dryRun);
    SessionEnvironment environment{
        .desktop = through ? through : desk, .recoveryFolder = recoveryDir, .watcher = watcher, .hotKeys = desk};
    auto prepared = platform::dispatch::blockOn(SessionEngine::prepare(std::move(config), nullptr, environment));
    if (!prepared) {
        ADD_FAILURE() << "the session couldn't be prepared: " << prepared.error().message;
        return false;
    }
    engine = *prepared;
    engine->setDelegate(statuses);
    engine->start();
    return true;
}

// Needs a session that start has stored in engine. Blocks until the end is complete, so the
// desktop can be checked right after it.
SessionStats EngineScene::end() { return platform::dispatch::blockOn(engine->end("test over")); }

bool EngineScene::hidden(desktop::Pid pid) const {
    auto app = desk->app(pid);
    return app && app->hidden;
}

std::optional<desktop::Pid> EngineScene::frontmost() const {
    auto app = desk->frontmostApp();
    if (!app) return std::nullopt;
    return app->pid;
}

// The engine runs inside the test process, so its windows are those with this process's pid.
int EngineScene::ownWindows(const std::string& title) const {
    const auto windows = desk->windowList();
    return static_cast<int>(std::ranges::count_if(
        windows, [&](const desktop::WindowInfo& window) { return window.pid == ::getpid() && window.title == title; }));
}

std::optional<RecoveryRecord> EngineScene::record() const {
    return Recovery::read(static_cast<std::int32_t>(::getpid()), recoveryDir);
}

// False both when the app isn't listed and when there is no record at all.
bool EngineScene::recordLists(desktop::Pid pid) const {
    auto current = record();
    return current && std::ranges::any_of(current->hidden, [&](const auto& entry) { return entry.pid == pid; });
}

// Drops everything logged before this scene's marker, so counts aren't upset by earlier tests. An
// empty needle returns every line from the marker on; if the marker isn't found, the result is
// empty.
std::vector<std::string> EngineScene::logLines(const std::string& needle) const {
    const auto all = testing::logLinesContaining("");
    auto begin = std::ranges::find_if(all, [&](const std::string& line) { return line.ends_with(marker_); });
    std::vector<std::string> lines;
    for (auto it = begin; it != all.end(); ++it) {
        if (it->find(needle) != std::string::npos) lines.push_back(*it);
    }
    return lines;
}

std::vector<std::string> ownerEnvironment(const EngineScene& scene, const std::string& logPath,
                                          const std::vector<std::string>& extra) {
    // Inherited TARNHOLLOW_ variables are removed first, so the owner sees just the values set
    // here and in extra.
    std::vector<std::string> result = tarnhollow::testing::environmentWithout("TARNHOLLOW_");
    result.push_back(std::string(desktop::desktopSocketVariable) + "=" + scene.served.socketPath());
    result.push_back("TARNHOLLOW_RECOVERY_DIR=" + scene.recoveryDir);
    result.push_back("TARNHOLLOW_LOG=" + logPath);
    // The watcher reopens the app through the app's open tool; here that is
    // the desktop's open of the bundle the scene installed, so a reopening
    // shows as that app running on the desktop (the bundle's path comes
    // last, after "-g" for the background).
    const std::string opener = (scene.temp / "open").string();
    // The empty loop leaves the last argument in $last: called with "-g" and a bundle path, it
    // opens the path. The stream is a temporary, so the script is written and closed before it is
    // made executable.
    std::ofstream(opener) << "#!/bin/sh\nfor last; do :; done\nexec '" << tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-desktop").string() << "' ctl --socket '"
                          << scene.served.socketPath() << "' open \"$last\" >/dev/null\n";
    ::chmod(opener.c_str(), 0700);
    result.push_back("TARNHOLLOW_OPEN=" + opener);
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// Returns whether the folder really ended up as asked, not just whether the calls worked. For root
// on a file system without the immutable flag, chmod succeeds but the folder stays writable, so
// asking for read-only returns false.
bool setReadOnly(const std::string& folder, bool readOnly) {
    // Permission bits don't stop root; the immutable flag does, where the file
    // system has it. It must be off before the mode can change.
    auto setImmutable = [&](bool on) {
        if (::geteuid() != 0) return;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        int flags = 0;
        // Reads the current flags first so that only the immutable bit changes. A file system
        // without these flags fails here quietly, and the final canWrite check shows the outcome.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    };
    if (!readOnly) setImmutable(false);
    if (::chmod(folder.c_str(), readOnly ? 0500 : 0700) != 0) return false;
    if (readOnly) setImmutable(true);
    return Recovery::canWrite(folder) != readOnly;
}

}  // namespace tarnhollow::engine::enginetest
