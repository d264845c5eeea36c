// The watcher process: this executable started with "--recover-after <pid>".
// It holds the owner's lock file, reads the owner's heartbeat on standard
// input, and when the owner dies, hangs or overruns its session, it kills a
// stuck owner, puts the desktop back from the record, reopens the app and exits.
//
// One thread: the owner's exit (a pidfd), the heartbeat reader and a 1-second
// tick are all sources of the main run loop, so their handlers never overlap.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Clocks.h"
#include "Platform/System/Folders.h"
#include "Platform/System/ProcessFacts.h"
#include "TarnhollowEngine/Foundation/AppInstances.h"
#include "TarnhollowEngine/Foundation/Diagnostics.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Recovery/RecoveryDetail.h"

namespace tarnhollow::engine::Recovery {

namespace {

using platform::dispatch::RunLoop;
using platform::dispatch::SourceHandle;

// A signal through the owner's process handle can never reach a later
// process that reuses the id.
bool killThroughHandle(int handle) { return ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0) == 0; }

bool displaysAsleep() {
    if (platform::system::environmentValue("TARNHOLLOW_WATCH_AWAKE") == "1") return false;
    return currentHooks().displays()->mainDisplayAsleep();
}

class Watcher {
public:
    Watcher(WatchRequest request, std::string folder) : request_(std::move(request)), folder_(std::move(folder)) {}

    [[noreturn]] void run();

private:
    void takeLock();
    void readBeats();
    void tick();
    void finish();
    bool mayKillOwner() const;
    void killOwner(const std::string& reason, bool sample);
    [[noreturn]] void restoreAndExit();
    void relaunch(const std::string& bundlePath);

    WatchRequest request_;
    std::string folder_;
    std::optional<std::uint64_t> ownerStart_;
    int ownerHandle_ = -1;  // pidfd: a kill through it can't hit a reused pid
    int lockFD_ = -1;
    WatchClock clock_;
    HeartbeatBuffer pending_;
    bool killed_ = false;
    bool finishing_ = false;
    bool reading_ = false;
    SourceHandle reader_;
    SourceHandle exitSource_;
    SourceHandle ticker_;
};

void Watcher::takeLock() {
    // Only in a folder this user alone controls (isPrivateFolder logs otherwise).
    if (!isPrivateFolder(folder_)) return;
    int fd = ::open(lockPath(request_.owner, folder_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // A second watcher of the same owner waits here until the first exits.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    lockFD_ = fd;  // never closed before the end: the lock lasts the watcher's life
}

void Watcher::run() {
    for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signo, SIG_IGN);
    ownerStart_ = Processes::startTime(request_.owner);
    (void)platform::system::ensurePrivateFolder(folder_);
    takeLock();
    clock_.lastBeat = platform::system::uptimeNanos();
    clock_.beating = request_.heartbeat;

    if (!platform::system::processExists(request_.owner)) restoreAndExit();

    RunLoop& loop = RunLoop::main();
    ownerHandle_ = platform::system::openProcessHandle(request_.owner);
    exitSource_ = loop.onProcessExit(request_.owner, [this] { finish(); });
    if (!platform::system::processExists(request_.owner)) restoreAndExit();

    if (request_.heartbeat) {
        int flags = ::fcntl(STDIN_FILENO, F_GETFL);
        if (flags >= 0) ::fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
        reading_ = true;
        reader_ = loop.onReadable(STDIN_FILENO, [this] { readBeats(); });
    }
    ticker_ = loop.every(1.0, 0.1, [this] { tick(); });
    loop.run();
    flushLog();
    std::_Exit(0);
}

void Watcher::readBeats() {
    char buffer[4096];
    while (reading_) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            for (const auto& line : pending_.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
                clock_.receive(line, platform::system::uptimeNow());
            }
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // End of input (or a read error): the owner can no longer beat. From
        // now on only its exit and its record matter.
        clock_.beating = false;
        clock_.deadline = 0;
        clock_.overdueSince.reset();
        reader_.cancel();
        reading_ = false;
    }
}

void Watcher::finish() {
    if (finishing_) return;
    finishing_ = true;
    // Restore at the loop's next turn, not inside the event handler.
    RunLoop::main().post([this] { restoreAndExit(); });
}

void Watcher::tick() {
    if (finishing_) return;
    if (reading_) readBeats();
    struct stat info {};
    bool recordExists = ::stat(path(request_.owner, folder_).c_str(), &info) == 0;
    if (!recordExists && !(request_.heartbeat && clock_.beating)) {
        finish();
        return;
    }
    if (killed_) return;

    const auto now = platform::system::uptimeNow();
    if (displaysAsleep()) {
        // Nothing is judged while the display sleeps; stall and grace start
        // afresh when it wakes.
        clock_.restartMeasures(now);
        clock_.overdueSince.reset();
        return;
    }
    auto verdict = clock_.check(now, platform::system::monotonicNow());
    switch (verdict.kind) {
        case WatchClock::Verdict::Kind::fine: return;
        case WatchClock::Verdict::Kind::stalled:
            killOwner(fmt::format("hasn't responded for {} s", verdict.seconds), true);
            return;
        case WatchClock::Verdict::Kind::overdue:
            killOwner(fmt::format("is still running its session {} s after it should have ended", verdict.seconds),
                      false);
            return;
    }
}

bool Watcher::mayKillOwner() const {
    if (request_.owner <= 0 || !platform::system::processExists(request_.owner)) return false;
    if (ownerStart_ && Processes::startTime(request_.owner) != ownerStart_) return false;
    // Never an app under a debugger.
    return !Processes::isTraced(request_.owner);
}

void Watcher::killOwner(const std::string& reason, bool sample) {
    if (!mayKillOwner()) return;
    killed_ = true;
    log(fmt::format("Tarnhollow (pid {}) {}: ending it so your Mac comes back", request_.owner, reason));
    // Waits for the sample; a failed one doesn't hold the kill back.
    if (sample) Diagnostics::sampleHang(request_.owner);
    if (ownerHandle_ >= 0) {
        killThroughHandle(ownerHandle_);
        return;
    }
    ::kill(request_.owner, SIGKILL);
}

void Watcher::restoreAndExit() {
    // Whatever the owner wrote before it ended is in the pipe by now, even
    // when its exit is seen first (or before the pipe was watched at all): an
    // "end" still waiting there counts as a clean end.
    if (request_.heartbeat && !clock_.standingDown) {
        int flags = ::fcntl(STDIN_FILENO, F_GETFL);
        if (flags >= 0) ::fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
        reading_ = true;
        readBeats();
    }
    bool reopen = false;
    if (auto record = read(request_.owner, folder_)) {
        auto outcome = settle(*record, folder_);
        log(fmt::format("Tarnhollow (pid {}) stopped without ending its session: {}", request_.owner, outcome.summary));
        // An owner that said "end" and wasn't killed left on purpose.
        reopen = request_.relaunch && (killed_ || !clock_.standingDown);
    }
    if (lockFD_ >= 0) {
        (void)::unlink(lockPath(request_.owner, folder_).c_str());
        // Let go of the lock before the app comes back, so its launch
        // recovery can take over whatever is left.
        ::close(lockFD_);
        lockFD_ = -1;
    }
    if (reopen) relaunch(*request_.relaunch);
    flushLog();
    std::_Exit(0);
}

void Watcher::relaunch(const std::string& bundlePath) {
    log("opening Tarnhollow again");
    // Through the open tool, a second from now, when this process has gone:
    // the app comes back with the watcher's environment, so on the same
    // desktop, and in the background, behind whatever the person is at. A
    // failure is let go.
    (void)AppInstances::openAfterASecond(bundlePath, true);
}

}  // namespace

void watch(const WatchRequest& request, const std::string& folder) {
    // Lives for the rest of the process, which ends inside run().
    auto* watcher = new Watcher(request, folder);
    watcher->run();
}

void watch(std::int32_t owner, const std::string& folder) { watch(WatchRequest{.owner = owner}, folder); }

bool isWatcherProcess(std::int32_t pid) {
    auto arguments = Processes::arguments(pid);
    if (!arguments) return false;
    return std::ranges::find(*arguments, std::string(watchFlag)) != arguments->end();
}

}  // namespace tarnhollow::engine::Recovery
