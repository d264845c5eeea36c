#include "TarnhollowEngine/Recovery/WatcherLink.h"
#include "Platform/Dispatch/MainThread.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Dispatch/Clock.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine {

namespace {

using platform::dispatch::RunLoop;

// The loop's clock is the uptime clock (time asleep doesn't count); tests
// put a manual clock in its place.
std::int64_t uptimeNow() { return RunLoop::main().now(); }

constexpr std::int64_t respawnInterval = 5'000'000'000;

class SharedWatcherLink final : public SessionWatcher {
public:
    void setRelaunch(std::optional<std::string> bundlePath) override {
        WatcherLink::shared().relaunch = std::move(bundlePath);
    }
    bool ensureRunning() override { return WatcherLink::shared().ensureRunning(); }
    void stop() override { WatcherLink::shared().stop(); }
    void setDeadline(platform::system::MonotonicInstant deadline) override {
        WatcherLink::shared().setDeadline(deadline);
    }
};

}  // namespace

std::shared_ptr<SessionWatcher> sharedWatcher() {
    static const auto watcher = std::make_shared<SharedWatcherLink>();
    return watcher;
}

WatcherLink& WatcherLink::shared() {
    static WatcherLink* link = new WatcherLink(std::nullopt, platform::system::processExecutable(::getpid()));
    return *link;
}

WatcherLink::WatcherLink(std::optional<std::string> relaunch, std::optional<std::string> executable)
    : relaunch(std::move(relaunch)), executable_(std::move(executable)) {}

WatcherLink::~WatcherLink() {
    timer_.cancel();
    exit_.cancel();
    closeBeatFD();
}

bool WatcherLink::ensureRunning() {
    platform::dispatch::requireMainThread();
    if (!watching_) {
        deadline_ = {};
        watching_ = true;
        timer_ = RunLoop::main().every(1.0, 0.1, [this] { beat(); });
    }
    if (processRunning()) {
        beat();
    } else {
        spawn(true);
    }
    return processRunning();
}

void WatcherLink::stop() {
    platform::dispatch::requireMainThread();
    timer_.cancel();
    watching_ = false;
    deadline_ = {};
    send("end\n");
}

void WatcherLink::setDeadline(platform::system::MonotonicInstant deadline) {
    platform::dispatch::requireMainThread();
    deadline_ = deadline;
    beat();
}

void WatcherLink::beat() {
    if (!watching_) return;
    if (!processRunning()) {
        spawn(false);
        return;
    }
    send(fmt::format("beat {}\n", deadline_.nanos));
}

// Decided by reaping, since an ended child that is not reaped still answers
// kill(pid, 0).
bool WatcherLink::processRunning() {
    if (process_ <= 0) return false;
    int status = 0;
    pid_t reaped = ::waitpid(process_, &status, WNOHANG);
    if (reaped == 0) return true;
    if (reaped < 0 && errno == EINTR) return true;
    process_ = -1;
    return false;
}

void WatcherLink::closeBeatFD() {
    if (beatFD_ >= 0) ::close(beatFD_);
    beatFD_ = -1;
}

void WatcherLink::spawn(bool force) {
    std::int64_t now = uptimeNow();
    if (!force && lastSpawn_ != 0 && now - static_cast<std::int64_t>(lastSpawn_) < respawnInterval) return;
    lastSpawn_ = static_cast<std::uint64_t>(now);
    closeBeatFD();
    exit_.cancel();
    if (processRunning()) {
        ::kill(process_, SIGKILL);
        platform::system::waitForExit(process_);
    }
    process_ = -1;
    if (!executable_) return;

    platform::system::ignoreSigpipe();
    Recovery::WatchRequest request{
        .owner = static_cast<std::int32_t>(::getpid()), .heartbeat = true, .relaunch = relaunch};
    auto child = platform::system::spawnProcess(platform::system::SpawnOptions{
        .path = *executable_,
        .arguments = request.arguments(),
        .environment = std::nullopt,
        .input = platform::system::Stdio::pipe,
        .output = platform::system::Stdio::null,
        .error = platform::system::Stdio::null,
    });
    if (!child) {
        if (!loggedSpawnFailure_) log("couldn't start the recovery watcher: " + child.error());
        loggedSpawnFailure_ = true;
        return;
    }
    loggedSpawnFailure_ = false;
    if (++spawns_ >= 2) log("the recovery watcher had stopped: started it again");
    process_ = child->pid;
    lastStarted_ = child->pid;
    // Reaped (by the running check) as soon as it ends, session or not.
    exit_ = RunLoop::main().onProcessExit(child->pid, [this] { processRunning(); });
    beatFD_ = child->input;
    if (beatFD_ < 0) return;  // the watcher then reads end of input and judges only our exit
    // Never block the main thread on a full pipe, and keep the pipe out of
    // every other child.
    int flags = ::fcntl(beatFD_, F_GETFL);
    if (flags >= 0) ::fcntl(beatFD_, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(beatFD_, F_SETFD, FD_CLOEXEC);
    beat();
}

void WatcherLink::send(const std::string& text) {
    if (beatFD_ < 0) return;
    // One write, no retry: a full pipe drops the line, which the watcher's
    // next beat makes up for. SIGPIPE is ignored process-wide.
    ssize_t written = ::write(beatFD_, text.data(), text.size());
    if (written < 0 && errno == EPIPE) closeBeatFD();
}

}  // namespace tarnhollow::engine
