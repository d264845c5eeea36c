// Keeping the recovery record equal to what would have to be put back if the
// app died now, and telling the watcher the session's deadline.

#include <cmath>
#include <filesystem>

#include "Platform/Dispatch/MainThread.h"
#include "Platform/System/Clocks.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {

namespace {

constexpr double recordCheckInterval = 5.0;
constexpr double longestDeadline = 604'800.0;  // seven days

RecoveryRecord::Browser toRecord(const RecoveryBrowser& info) {
    return RecoveryRecord::Browser{info.bundleID, info.pid,           info.chromium,
                                   info.restore,  info.keepMinimized, info.firefox};
}

}  // namespace

bool SessionEngine::saveRecovery() {
    if (config_.dryRun || ended_) return true;
    std::vector<RecoveryRecord::Browser> infos;
    for (const auto& guard : browsers_) {
        if (auto info = guard->recoveryInfo()) infos.push_back(toRecord(*info));
    }
    RecoveryRecord record = makeRecord(infos, hiding_.recorded);
    if (record != record_.last) return store(record);
    if (!record_.writable) return store(record);
    if (recordWentMissing()) return store(record);
    return true;
}

RecoveryRecord SessionEngine::makeRecord(const std::vector<RecoveryRecord::Browser>& browsers,
                                         const std::map<Pid, std::optional<std::string>>& hidden) const {
    RecoveryRecord record;
    record.version = RecoveryRecord::currentVersion;
    record.ownerPID = myPID_;
    record.ownerStart = ownStart();
    record.boot = Processes::bootTime();
    record.bootSession = Processes::bootSession();
    // The map is ordered by process id, so the list comes out ascending.
    for (const auto& [pid, bundleID] : hidden) record.hidden.push_back({pid, bundleID});
    if (!browsers.empty()) record.browser = browsers.front();
    record.pending = record_.pendingRestores;
    for (std::size_t i = 1; i < browsers.size(); ++i) record.pending.push_back(browsers[i]);
    return record;
}

bool SessionEngine::store(const RecoveryRecord& record) {
    if (!Recovery::write(record, recoveryFolder())) {
        record_.last.reset();
        record_.writable = false;
        return false;
    }
    record_.last = record;
    record_.writable = true;
    // A watcher must run whenever a record exists.
    (void)record_.watcher->ensureRunning();
    return true;
}

bool SessionEngine::recordWentMissing() {
    const EngineMoment moment = now();
    if (secondsBetween(record_.lastCheck, moment) < recordCheckInterval) return false;
    record_.lastCheck = moment;
    std::error_code error;
    if (std::filesystem::exists(Recovery::path(myPID_, recoveryFolder()), error)) return false;
    logOnce("the recovery record had gone: writing it again");
    return true;
}

void SessionEngine::setDeadline(double secondsFromNow) {
    platform::dispatch::requireMainThread();
    if (config_.dryRun || ended_) return;
    if (!std::isfinite(secondsFromNow) || secondsFromNow < 0) return;
    const double seconds = std::min(secondsFromNow, longestDeadline);
    const auto nanos = static_cast<std::uint64_t>(std::llround(seconds * 1e9));
    record_.watcher->setDeadline({platform::system::monotonicNanos() + nanos});
}

}  // namespace tarnhollow::engine
