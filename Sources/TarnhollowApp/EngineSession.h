// A started focus session as the rest of the app sees it. `EngineSession`
// stands between three parties that do not know each other: the app flow,
// which holds it as its `RunningSession` and hears its reports through
// `SessionEvents`; the session engine, whose delegate it is; and the islands
// over the guarded browser windows, which it keeps up to date. It owns the
// engine and the session lock, and gives the lock back when the session ends.
//
// `BackdropFactory` and `BackdropAdapter` hand the engine's backdrop windows
// to the interface's backdrop views, one view per display, all over the one
// screen model.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarnhollowApp/SessionIslands.h"
#include "TarnhollowCore/Services/Services.h"
#include "TarnhollowEngine/Session/InstanceLock.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::app {

class EngineLauncher;

class EngineSession final : public core::RunningSession,
                            public engine::SessionEngineDelegate,
                            public std::enable_shared_from_this<EngineSession> {
public:
    // Takes over the engine and the lock; `islands` may be empty.
    EngineSession(std::shared_ptr<engine::SessionEngine> engine, std::shared_ptr<engine::InstanceLock> lock,
                  std::weak_ptr<EngineLauncher> launcher, std::shared_ptr<SessionIslands> islands);

    // ---- As the flow's running session ---------------------------------------

    std::shared_ptr<core::SessionEvents> events() const override { return events_.lock(); }
    // A receiver attached while a problem is reported learns of it at once.
    void setEvents(std::weak_ptr<core::SessionEvents> events) override;
    core::Task<void> pause() override;
    core::Task<void> resume() override;
    // Ends the engine, gives the lock back and forgets the target frames.
    // A second call ends nothing more and answers the same counts.
    core::Task<core::SessionStatsSummary> end(std::string reason) override;
    void setDeadline(double secondsFromNow) override;

    // ---- As the engine's delegate --------------------------------------------

    void engineDidUpdate(engine::SessionEngine& engine, const engine::EngineStatus& status) override;
    void engineExitHotKeyPressed(engine::SessionEngine& engine) override;
    void engineDidSendBack(engine::SessionEngine& engine, const std::string& url,
                           const std::string& tabWindowID) override;

    // ---- State ----------------------------------------------------------------

    const std::shared_ptr<engine::SessionEngine>& engine() const { return engine_; }
    const std::optional<core::SessionProblem>& lastProblem() const { return lastProblem_; }
    const std::vector<engine::SessionTabWindow>& tabWindows() const { return tabWindows_; }
    bool holdsLock() const { return lock_ != nullptr; }

    // The core's problem for the engine's.
    static std::optional<core::SessionProblem> problem(const std::optional<engine::EngineProblem>& problem);
    static IslandWindow islandWindow(const engine::SessionTabWindow& window);

private:
    void showIslands();

    std::weak_ptr<core::SessionEvents> events_;
    std::optional<core::SessionProblem> lastProblem_;
    std::optional<std::string> lastProblemApp_;
    std::shared_ptr<engine::SessionEngine> engine_;
    std::shared_ptr<engine::InstanceLock> lock_;
    std::weak_ptr<EngineLauncher> launcher_;
    std::shared_ptr<SessionIslands> islands_;
    std::vector<engine::SessionTabWindow> tabWindows_;
    std::optional<core::SessionStatsSummary> ended_;
};

// The engine's backdrop content, one interface view per display.
class BackdropFactory final : public engine::BackdropContentFactory {
public:
    BackdropFactory(std::shared_ptr<core::SessionScreen> screen, BackdropHostMaker maker)
        : screen_(std::move(screen)), maker_(std::move(maker)) {}
    std::shared_ptr<engine::BackdropContent> makeContent() override;

private:
    std::shared_ptr<core::SessionScreen> screen_;
    BackdropHostMaker maker_;
};

class BackdropAdapter final : public engine::BackdropContent {
public:
    explicit BackdropAdapter(std::shared_ptr<BackdropHost> host) : host_(std::move(host)) {}
    const std::shared_ptr<BackdropHost>& host() const { return host_; }
    void attach(engine::WindowNumber window) override { host_->attach(window); }
    // Everything but the display's id goes to the view.
    void update(const engine::BackdropDisplayState& state) override;

private:
    std::shared_ptr<BackdropHost> host_;
};

}  // namespace tarnhollow::app
