/*
 * Stands in for the desktop, the browsers and the clock behind Recovery::Hooks, so recovery runs
 * without touching real apps. RecoveryHooksFixture installs hooks that all lead back to its own
 * members: one RecoveryWorkspace serves as both workspace and displays, browser answers come from
 * a map, and a pause adds to a counter. A test first adds apps and answers, then calls Recovery,
 * then reads the recorded requests. Mutexes guard the tables and request lists, and the plain
 * flags and counters are atomic. The fixture has to outlive any work that uses its hooks.
 */
#pragma once
// A workspace and displays of our own for recovery's unit tests: apps by pid,
// apps that refuse to unhide, a main display that sleeps, and a record of the
// requests made. Also a fake clock for the unhide wait, so nothing sleeps.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine::recoverytest {

namespace desktop = platform::desktop;

// The record stamped with this boot's identity.
inline RecoveryRecord thisBoot(RecoveryRecord record) {
    // Overwrites whatever boot fields the caller set, so a record meant to look like one from an
    // earlier boot must not pass through here.
    auto boot = BootIdentity::current();
    record.boot = boot.time;
    record.bootSession = boot.session;
    return record;
}

class RecoveryWorkspace final : public desktop::Workspace, public desktop::Displays {
public:
    void add(desktop::RunningApp app) {
        std::lock_guard lock(mutex_);
        // Adding a pid again replaces the app, including its hidden state.
        apps_[app.pid] = std::move(app);
    }
    void refuseUnhide(desktop::Pid pid) {
        std::lock_guard lock(mutex_);
        refusing_.insert(pid);
    }
    std::vector<desktop::Pid> unhideRequests() const {
        std::lock_guard lock(mutex_);
        return unhides_;
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    bool isHidden(desktop::Pid pid) const {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(pid);
        // An unknown pid counts as not hidden, so false alone doesn't show that an app was put
        // back.
        return it != apps_.end() && it->second.hidden;
    }
    void setAsleep(bool asleep) { asleep_ = asleep; }

    std::vector<desktop::RunningApp> runningApps() override {
        std::lock_guard lock(mutex_);
        std::vector<desktop::RunningApp> result;
        // The map is ordered by pid, so the list is in ascending pid order whatever the order of
        // adding.
        for (auto& [pid, app] : apps_) result.push_back(app);
        return result;
    }
    std::optional<desktop::RunningApp> app(desktop::Pid pid) override {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(pid);
        if (it == apps_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<desktop::RunningApp> frontmostApp() override { return std::nullopt; }
    bool hide(desktop::Pid pid) override {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(pid);
        if (it == apps_.end()) return false;
        it->second.hidden = true;
        return true;
    }
    bool unhide(desktop::Pid pid) override {
        std::lock_guard lock(mutex_);
        // Recorded before the pid is looked up, so requests that are refused or name an unknown
        // app count too. The retry tests rely on this to count attempts.
        unhides_.push_back(pid);
        auto it = apps_.find(pid);
        // A refusing app stays hidden, so a later look at it still finds work to do.
        if (it == apps_.end() || refusing_.contains(pid)) return false;
        it->second.hidden = false;
        return true;
    }
    bool activate(desktop::Pid) override { return false; }
    bool terminate(desktop::Pid) override { return false; }
    bool forceTerminate(desktop::Pid) override { return false; }
    std::optional<desktop::InstalledApp> installedApp(const std::string&) override { return std::nullopt; }
    std::expected<desktop::RunningApp, desktop::DesktopError> openApplication(const std::string& path,
                                                                              const desktop::OpenOptions&) override {
        std::lock_guard lock(mutex_);
        // The path is kept even though opening then fails, so a test can see what was asked for.
        opened_.push_back(path);
        return std::unexpected(desktop::DesktopError{"not here"});
    }
    std::expected<desktop::RunningApp, desktop::DesktopError> registerSelf(const desktop::SelfRegistration&) override {
        return std::unexpected(desktop::DesktopError{"not here"});
    }
    bool setActivationPolicy(desktop::ActivationPolicy) override { return false; }
    desktop::Subscription subscribe(std::function<void(const desktop::Notification&)>) override { return {}; }

    std::vector<desktop::Display> displays() override { return {}; }
    bool mainDisplayAsleep() override { return asleep_; }

private:
    mutable std::mutex mutex_;
    std::map<desktop::Pid, desktop::RunningApp> apps_;
    std::set<desktop::Pid> refusing_;
    std::vector<desktop::Pid> unhides_;
    std::vector<std::string> opened_;
    // Outside the mutex: setAsleep and mainDisplayAsleep touch nothing else, so an atomic is
    // enough.
    std::atomic<bool> asleep_{false};
};

// Installs the fake workspace, a browser restore that answers from a table,
// and an unhide wait that only moves a fake clock; puts the previous hooks
// back when it goes.
class RecoveryHooksFixture {
public:
    RecoveryHooksFixture() {
        Recovery::Hooks hooks;
        // Both hooks hand out the same object through a different base, so what one interface
        // changes the other sees.
        hooks.workspace = [this] { return std::static_pointer_cast<desktop::Workspace>(workspace); };
        hooks.displays = [this] { return std::static_pointer_cast<desktop::Displays>(workspace); };
        hooks.restoreWindows = [this](const RecoveryRecord::Browser& browser) -> std::optional<int> {
            std::lock_guard lock(mutex);
            restoreCalls.push_back(browser.pid);
            auto it = browserAnswers.find(browser.pid);
            // A pid with no entry restores 0 windows, which is a success. To play a browser that
            // doesn't answer, a test stores nullopt for its pid.
            return it == browserAnswers.end() ? std::optional<int>(0) : it->second;
        };
        hooks.uptimeNanos = [this] { return fakeUptime.load(); };
        hooks.pause = [this](double seconds) {
            ++pauses;
            // Waiting just moves the time forward: a pause of 0.5 adds 500,000,000 ns, so a loop
            // that waits for a deadline still reaches it.
            fakeUptime += static_cast<std::uint64_t>(seconds * 1e9);
        };
        // Settling runs at once on the calling thread, so the manual clock
        // alone decides when things happen.
        hooks.background = [](std::function<void()> work) { work(); };
        // The lambdas hold this, so the destructor must swap the old hooks back in. Its body runs
        // before the members are destroyed, so no installed hook points at a dead member.
        previous_ = Recovery::setHooks(std::move(hooks));
    }
    ~RecoveryHooksFixture() { Recovery::setHooks(std::move(previous_)); }
    // A copy would restore the previous hooks a second time, while the installed ones still
    // pointed at the first object.
    RecoveryHooksFixture(const RecoveryHooksFixture&) = delete;
    RecoveryHooksFixture& operator=(const RecoveryHooksFixture&) = delete;

    std::shared_ptr<RecoveryWorkspace> workspace = std::make_shared<RecoveryWorkspace>();
    std::mutex mutex;
    std::map<std::int32_t, std::optional<int>> browserAnswers;
    std::vector<std::int32_t> restoreCalls;
    std::atomic<std::uint64_t> fakeUptime{1'000'000'000'000};
    std::atomic<int> pauses{0};

private:
    Recovery::Hooks previous_;
};

}  // namespace tarnhollow::engine::recoverytest
