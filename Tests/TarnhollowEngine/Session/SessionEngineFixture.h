#pragma once
// A session engine on the in-process simulated desktop, driven by the manual
// clock: installed apps with one window each, a private recovery folder, fake
// browser guards, a fake watcher link and a delegate that keeps what it is
// told. Tasks of the engine (prepare, pause, resume, end) are run to their
// end with run(), which moves the manual clock along while they sleep.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/FakeBrowserGuard.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine::testing {

// The watcher link as a record of what was asked of it.
class FakeWatcher final : public SessionWatcher {
public:
    bool answer = true;  // what ensureRunning() reports
    int ensured = 0;
    int stops = 0;
    std::vector<std::optional<std::string>> relaunches;
    std::vector<std::uint64_t> deadlines;
    // Runs inside each ensureRunning(), that is right after each successful
    // record write once a session is prepared.
    std::function<void()> onEnsure;

    void setRelaunch(std::optional<std::string> bundlePath) override { relaunches.push_back(std::move(bundlePath)); }
    bool ensureRunning() override {
        ++ensured;
        if (onEnsure) onEnsure();
        return answer;
    }
    void stop() override { ++stops; }
    void setDeadline(platform::system::MonotonicInstant deadline) override { deadlines.push_back(deadline.nanos); }
};

class RecordingDelegate final : public SessionEngineDelegate {
public:
    std::vector<EngineStatus> statuses;
    int exitPresses = 0;
    std::vector<std::pair<std::string, std::string>> sendBacks;

    void engineDidUpdate(SessionEngine&, const EngineStatus& status) override { statuses.push_back(status); }
    void engineExitHotKeyPressed(SessionEngine&) override { ++exitPresses; }
    void engineDidSendBack(SessionEngine&, const std::string& url, const std::string& tabWindowID) override {
        sendBacks.emplace_back(url, tabWindowID);
    }
};

class SessionEngineFixture : public ::testing::Test {
protected:
    using Pid = platform::desktop::Pid;
    static constexpr platform::desktop::HotKeyChord emergencyChord{14, 0x1B00};

    void install(const std::string& bundleID, const std::string& name,
                 platform::desktop::ActivationPolicy policy = platform::desktop::ActivationPolicy::regular) {
        platform::desktop::InstalledApp app;
        app.bundleID = bundleID;
        app.name = name;
        app.bundlePath = "/Applications/" + name + ".app";
        app.policy = policy;
        app.windows = {platform::desktop::NewWindow{}};
        ASSERT_TRUE(desk->install(app));
    }
    Pid launch(const std::string& bundleID) {
        auto app = desk->launch(bundleID, {});
        EXPECT_TRUE(app.has_value()) << bundleID;
        return app ? app->pid : 0;
    }
    bool isHidden(Pid pid) {
        auto app = desk->app(pid);
        return app && app->hidden;
    }

    // The engine's desktop is the simulated one, or `desktop` standing in
    // front of it (one that counts what is asked of it, say).
    SessionEnvironment environment(std::shared_ptr<platform::desktop::Desktop> desktop = nullptr) {
        return SessionEnvironment{desktop ? std::move(desktop) : desk, guards.factory(), folder.string(), watcher, desk};
    }

    SessionEngine::PrepareResult prepare(EngineConfig config,
                                         std::shared_ptr<platform::desktop::Desktop> desktop = nullptr) {
        return platform::dispatch::blockOn(
            SessionEngine::prepare(std::move(config), nullptr, environment(std::move(desktop))));
    }
    std::shared_ptr<SessionEngine> prepared(EngineConfig config,
                                            std::shared_ptr<platform::desktop::Desktop> desktop = nullptr) {
        auto result = prepare(std::move(config), std::move(desktop));
        EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
        if (!result) return nullptr;
        (*result)->setDelegate(delegate);
        return *result;
    }
    static EngineConfig appSession(const std::string& bundleID, bool dryRun = false) {
        return EngineConfig::withTarget(EngineTarget::app(bundleID), {}, dryRun);
    }

    // Runs an engine task to its end, moving the manual clock in steps of
    // 0.1 s while it sleeps.
    template <class T>
    T run(platform::dispatch::Task<T> task) {
        bool done = false;
        if constexpr (std::is_void_v<T>) {
            platform::dispatch::detail::storeResult(std::move(task), &done).detach();
            finish(done);
        } else {
            std::optional<T> result;
            platform::dispatch::detail::storeResult(std::move(task), &result, &done).detach();
            finish(done);
            return std::move(*result);
        }
    }

    // Whether another process can take the emergency chord now.
    bool chordIsFree() { return desk->press(emergencyChord) == std::nullopt; }

    std::optional<RecoveryRecord> recordOnDisk() {
        return Recovery::read(static_cast<std::int32_t>(::getpid()), folder.string());
    }
    bool recordFileExists() {
        return std::filesystem::exists(Recovery::path(static_cast<std::int32_t>(::getpid()), folder.string()));
    }

    platform::dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    tarnhollow::testing::TempDir temp;
    std::filesystem::path folder = temp / "Recovery";
    std::shared_ptr<FakeWatcher> watcher = std::make_shared<FakeWatcher>();
    FakeBrowserGuardFactory guards;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

private:
    void finish(const bool& done) {
        for (int step = 0; step < 2000 && !done; ++step) {
            clock.settle();
            if (!done) clock.advance(0.1);
        }
        ASSERT_TRUE(done) << "the engine task did not finish";
    }
};

}  // namespace tarnhollow::engine::testing
