/*
 * Supplies the process-wide defaults a session can fall back on: one watcher object that forwards
 * every call to WatcherLink::shared(), and one browser guard factory that is read and replaced
 * under a mutex.
 */
#include "TarnhollowEngine/SessionEngine.h"

#include <mutex>

#include "TarnhollowEngine/Watchdog.h"

namespace tarnhollow::engine {

namespace {

class SharedWatcherLink final : public SessionWatcher {
public:
    void setRelaunch(std::optional<std::string> bundlePath) override { WatcherLink::shared().relaunch = std::move(bundlePath); }
    bool ensureRunning() override { return WatcherLink::shared().ensureRunning(); }
    void stop() override { WatcherLink::shared().stop(); }
    void setDeadline(std::uint64_t deadline) override { WatcherLink::shared().setDeadline(deadline); }
};

std::mutex defaultGuardsMutex;
// The function-local static is built on first use, so callers need not care about initialisation
// order between files. Both callers take defaultGuardsMutex first.
BrowserGuardFactory& defaultGuardsSlot() {
    static BrowserGuardFactory factory;
    return factory;
}

}  // namespace

std::shared_ptr<SessionWatcher> sharedWatcher() {
    static const auto watcher = std::make_shared<SharedWatcherLink>();
    return watcher;
}

void SessionEnvironment::setDefaultBrowserGuards(BrowserGuardFactory factory) {
    std::lock_guard lock(defaultGuardsMutex);
    defaultGuardsSlot() = std::move(factory);
}

BrowserGuardFactory SessionEnvironment::defaultBrowserGuards() {
    std::lock_guard lock(defaultGuardsMutex);
    // The copy is made while the lock is held.
    return defaultGuardsSlot();
}

}  // namespace tarnhollow::engine
