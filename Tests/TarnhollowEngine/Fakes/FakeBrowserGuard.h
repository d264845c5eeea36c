#pragma once
// A browser guard for engine tests: every answer is a field the test sets,
// every call is counted, and the asynchronous operations finish at once with
// the scripted answer.

#include <map>
#include <string>
#include <vector>

#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"

namespace tarnhollow::engine::testing {

class FakeBrowserGuard : public BrowserGuardPort {
public:
    FakeBrowserGuard(BrowserApp browser, bool dryRun = false, std::optional<Pid> fixedPID = std::nullopt)
        : browserRow(std::move(browser)), dryRun(dryRun), fixedPID(fixedPID), pinned(fixedPID) {}

    // Set by the test.
    BrowserApp browserRow;
    bool dryRun = false;
    std::optional<Pid> fixedPID;
    std::optional<Pid> pinned;
    std::optional<std::string> prepareMessage;
    std::optional<std::string> prepareFrontMessage;
    BrowserHealth healthState;
    // As a guard reports before its first pass: one window, place unknown, no key.
    std::vector<SessionWindow> windows{SessionWindow{SessionWindow::State::unknown(), "", std::nullopt, std::nullopt}};
    std::vector<GuardTabWindow> locked;
    std::vector<BouncedPage> bounced;
    std::int64_t sentBack = 0;
    std::int64_t reopenCount = 0;
    bool restoreAnswer = true;
    bool baselineAnswer = true;
    std::optional<RecoveryBrowser> recovery;

    // Seen by the test.
    std::vector<std::vector<BrowserLock>> preparedLocks;
    std::vector<std::vector<StartPage>> preparedPages;
    std::vector<bool> pinRefreshes;  // the rescan flag of each refreshPin()
    std::vector<bool> launches;      // the activate flag of each launchUserCopy()
    std::map<std::string, int> calls;
    bool mayActivate = false;
    bool isPaused = false;
    EngineMoment lastRunMoment = 0;
    std::optional<PendingShow> pendingShow;

    const BrowserApp& browser() const override { return browserRow; }
    std::optional<Pid> pinnedPID() const override { return pinned; }

    Task<std::optional<std::string>> prepare(std::vector<BrowserLock> locks) override {
        ++calls["prepare"];
        preparedLocks.push_back(std::move(locks));
        co_return prepareMessage;
    }
    Task<std::optional<std::string>> prepareFront(std::vector<StartPage> pages) override {
        ++calls["prepareFront"];
        preparedPages.push_back(std::move(pages));
        co_return prepareFrontMessage;
    }
    Task<void> abandon() override {
        ++calls["abandon"];
        isPaused = true;
        co_return;
    }

    void refreshPin(bool rescan) override { pinRefreshes.push_back(rescan); }
    void tick() override { ++calls["tick"]; }
    EngineMoment lastRun() const override { return lastRunMoment; }
    void setLastRun(EngineMoment moment) override { lastRunMoment = moment; }
    const BrowserHealth& health() const override { return healthState; }
    void launchUserCopy(bool activate) override { launches.push_back(activate); }
    void setMayActivate(bool value) override { mayActivate = value; }
    void activatePinned() override { ++calls["activatePinned"]; }
    std::vector<SessionWindow> sessionWindows() const override { return windows; }
    std::vector<GuardTabWindow> tabWindows() const override { return locked; }
    std::vector<BouncedPage> takeBounced() override { return std::exchange(bounced, {}); }
    void setPendingShow(std::optional<PendingShow> show) override { pendingShow = show; }
    std::int64_t pagesSentBack() const override { return sentBack; }
    std::int64_t reopens() const override { return reopenCount; }
    bool paused() const override { return isPaused; }
    void setPaused(bool value) override { isPaused = value; }
    bool inFlight() const override { return false; }
    Task<void> idle() override { co_return; }
    Task<bool> restoreMinimized() override {
        ++calls["restoreMinimized"];
        co_return restoreAnswer;
    }
    Task<bool> stop() override {
        ++calls["stop"];
        isPaused = true;
        co_return restoreAnswer;
    }
    Task<bool> refreshBaseline(Pid) override {
        ++calls["refreshBaseline"];
        co_return baselineAnswer;
    }
    std::optional<RecoveryBrowser> recoveryInfo() const override { return recovery; }
};

// A factory that makes fakes and keeps them for the test to inspect.
struct FakeBrowserGuardFactory {
    std::vector<std::shared_ptr<FakeBrowserGuard>> made;
    // Adjusts each new guard before the engine sees it.
    std::function<void(FakeBrowserGuard&)> configure;

    BrowserGuardFactory factory() {
        return [this](const BrowserApp& browser, bool dryRun, std::optional<Pid> fixedPID) {
            auto guard = std::make_shared<FakeBrowserGuard>(browser, dryRun, fixedPID);
            if (configure) configure(*guard);
            made.push_back(guard);
            return std::shared_ptr<BrowserGuardPort>(guard);
        };
    }
};

}  // namespace tarnhollow::engine::testing
