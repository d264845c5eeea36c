// Finishing what earlier sessions left behind: the launch-time recovery of
// stale records, the retries of a session's own leftovers, and the wait for
// watchers of dead app processes that are still at work.

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Task.h"
#include "Platform/System/ProcessFacts.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Recovery/RecoveryDetail.h"

namespace tarnhollow::engine::Recovery {

namespace {

using platform::dispatch::CancellationSource;
using platform::dispatch::Continuation;
using platform::dispatch::RunLoop;
using platform::dispatch::Task;

// Names in the folder, in listing order; empty when it can't be listed or
// isn't this user's alone.
std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (!isPrivateFolder(folder)) return names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

// The owner still runs its session: same boot, alive, and the same process.
bool ownerStillRuns(const RecoveryRecord& record) {
    if (!record.sameBoot() || !platform::system::processExists(record.ownerPID)) return false;
    return !record.ownerStart || Processes::startTime(record.ownerPID) == record.ownerStart;
}

// Whether any app or browser the record names runs now: one the workspace
// lists, or a process of one that is still alive. A record left on a desktop
// that has since ended names nothing that runs.
bool namesAnythingRunning(const RecoveryRecord& record) {
    auto workspace = currentHooks().workspace();
    auto runs = [&workspace](std::int32_t pid) {
        if (auto app = workspace->app(pid)) return !app->terminated;
        return pid > 0 && platform::system::processExists(pid);
    };
    if (std::ranges::any_of(record.hidden, runs, &RecoveryRecord::HiddenApp::pid)) return true;
    if (record.browser && runs(record.browser->pid)) return true;
    return std::ranges::any_of(record.pending, runs, &RecoveryRecord::Browser::pid);
}

}  // namespace

bool watcherHolds(std::int32_t owner, const std::string& folder) {
    int fd = ::open(lockPath(owner, folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else {
        held = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return held;
}

Counts recoverStale(const std::string& folder) {
    Counts counts;
    for (const auto& name : listFolder(folder)) {
        auto owner = ownerFromName(name, ".json");
        if (!owner) continue;
        auto record = read(*owner, folder);
        if (!record || ownerStillRuns(*record) || watcherHolds(*owner, folder)) continue;
        // Settled all the same (cleared, or kept with what is left); only the
        // line differs, so that a new desktop is not told of a recovery that
        // found nothing of its own.
        const bool gone = record->listsAnything() && !namesAnythingRunning(*record);
        auto outcome = settle(*record, folder);
        log(gone ? fmt::format("a recovery record from a desktop that is gone (pid {}): nothing it lists runs any "
                               "more, so nothing was put back; {}",
                               *owner, outcome.finished() ? "cleared it" : "kept it for later")
                 : fmt::format("recovering after a session that didn't end cleanly (pid {}): {}", *owner,
                               outcome.summary));
        if (outcome.finished()) {
            ++counts.restored;
        } else {
            ++counts.failed;
        }
    }
    return counts;
}

std::vector<std::int32_t> busyWatchers(const std::string& folder) {
    std::vector<std::int32_t> busy;
    for (const auto& name : listFolder(folder)) {
        auto pid = ownerFromName(name, ".lock");
        if (!pid || *pid == ::getpid() || platform::system::processExists(*pid)) continue;
        if (watcherHolds(*pid, folder)) busy.push_back(*pid);
    }
    return busy;
}

// ---- The launch recovery ----------------------------------------------------------

namespace {

// Main thread only, except where noted.
struct Startup {
    bool started = false;
    std::optional<Counts> counts;
    std::vector<Continuation<std::optional<Counts>>> waiters;
};

Startup& startup() {
    static Startup instance;
    return instance;
}

}  // namespace

void recoverStaleAtLaunch() {
    if (startup().started) return;
    startup().started = true;
    std::string folder = directory();
    currentHooks().background([folder] {
        Counts counts = recoverStale(folder);
        RunLoop::main().post([counts] {
            startup().counts = counts;
            for (auto& waiter : std::exchange(startup().waiters, {})) waiter.resume(counts);
        });
    });
}

Task<std::optional<Counts>> launchRecoveryFinished() {
    if (!startup().started) co_return std::nullopt;
    if (startup().counts) co_return startup().counts;
    co_return co_await platform::dispatch::withContinuation<std::optional<Counts>>(
        [](Continuation<std::optional<Counts>> waiter) { startup().waiters.push_back(std::move(waiter)); });
}

// ---- Leftover retries ----------------------------------------------------------------

namespace {

struct Retry {
    CancellationSource cancel;
    bool ended = false;
    std::vector<Continuation<void>> waiters;
};

std::shared_ptr<Retry>& leftoverRetry() {
    static std::shared_ptr<Retry> current;
    return current;
}

constexpr double retryInterval = 15.0;
constexpr int maxAttempts = 20;

// Settles off the main thread, which stays free meanwhile, and comes back to it.
Task<Outcome> settleInBackground(RecoveryRecord record, std::string folder) {
    auto background = currentHooks().background;
    co_return co_await platform::dispatch::withContinuation<Outcome>([&](Continuation<Outcome> done) {
        background([record, folder, done] { done.resume(settle(record, folder)); });
    });
}

Task<void> retryLoop(std::int32_t owner, std::string folder, std::shared_ptr<Retry> retry) {
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        co_await platform::dispatch::sleepFor(retryInterval, retry->cancel.token());
        if (retry->cancel.isCancelled()) break;
        auto record = read(owner, folder);
        // Gone (cleared meanwhile) or nothing left that can be put back.
        if (!record || !record->listsAnything()) break;
        // A named task: g++ 12 can destroy by-value coroutine arguments twice
        // when the call is a temporary inside the co_await expression.
        auto settling = settleInBackground(*record, folder);
        Outcome outcome = co_await std::move(settling);
        log("tried again to put back what the last session couldn't: " + outcome.summary);
        if (outcome.finished()) break;
    }
    retry->ended = true;
    for (auto& waiter : std::exchange(retry->waiters, {})) waiter.resume();
}

}  // namespace

void retryLeftovers(std::int32_t owner) {
    if (auto& previous = leftoverRetry()) previous->cancel.cancel();
    auto retry = std::make_shared<Retry>();
    leftoverRetry() = retry;
    retryLoop(owner, directory(), retry).detach();
}

Task<void> stopRetryingLeftovers() {
    auto retry = leftoverRetry();
    if (!retry) co_return;
    retry->cancel.cancel();
    if (!retry->ended) {
        // A plain pointer: `retry` keeps it alive, and the awaiter copies
        // nothing that needs destroying.
        Retry* waitingFor = retry.get();
        co_await platform::dispatch::withContinuation<void>(
            [waitingFor](Continuation<void> waiter) { waitingFor->waiters.push_back(std::move(waiter)); });
    }
    if (leftoverRetry() == retry) leftoverRetry().reset();
}

// ---- Waiting for other watchers --------------------------------------------------------

Task<void> waitForOtherWatchers(double limit, std::string folder) {
    auto start = RunLoop::main().now();
    auto busy = busyWatchers(folder);
    if (busy.empty()) co_return;
    log(fmt::format("waiting for the recovery of an earlier session (pid {})", fmt::join(busy, ", ")));
    while (platform::dispatch::nanosToSeconds(RunLoop::main().now() - start) < limit) {
        co_await platform::dispatch::sleepFor(0.25);
        if (busyWatchers(folder).empty()) co_return;
    }
}

}  // namespace tarnhollow::engine::Recovery
