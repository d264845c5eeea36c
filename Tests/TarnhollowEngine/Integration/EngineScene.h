#pragma once
// One session engine in this test process, on a simulated desktop of its own
// (`tarnhollow-desktop serve`, see ServedDesktop.h), with a private recovery
// folder and the built `tarnhollow` as its real recovery watcher. Waits run
// the main run loop (the engine's timer, the watcher's beats and the
// desktop's notifications all live there), polling with a bound.
//
// The desktop: two displays side by side; Notes (the target) in front on
// display 1, Mail on display 2, Music on display 1 and an accessory helper
// whose floating panel overlaps Notes; Late is installed but not running.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/ServedDesktop.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine::enginetest {

namespace desktop = platform::desktop;

inline constexpr const char* notes = "com.example.notes";
inline constexpr const char* mail = "com.example.mail";
inline constexpr const char* music = "com.example.music";
inline constexpr const char* helper = "com.example.helper";
inline constexpr const char* late = "com.example.late";

// What a test adds to the standard desktop.
struct SceneOptions {
    nlohmann::json targetBehaviour = nlohmann::json::object();
    nlohmann::json moreInstalled = nlohmann::json::array();  // running at the start, behind Notes
};

// The scenario text of the standard desktop.
std::string sceneScenario(const SceneOptions& options = {});

class StatusRecorder final : public SessionEngineDelegate {
public:
    std::vector<EngineStatus> statuses;
    void engineDidUpdate(SessionEngine&, const EngineStatus& status) override { statuses.push_back(status); }
    void engineExitHotKeyPressed(SessionEngine&) override {}
};

// Polls `done` every 50 ms for up to `seconds`, running the main run loop in between.
bool eventually(const std::function<bool()>& done, double seconds);
// Runs the main run loop for `seconds`.
void runFor(double seconds);

class EngineScene {
public:
    explicit EngineScene(const SceneOptions& options = {});
    // Ends a session still running, stops the leftover retries and a watcher
    // still there.
    ~EngineScene();
    EngineScene(const EngineScene&) = delete;
    EngineScene& operator=(const EngineScene&) = delete;

    bool ready() const { return served.started(); }
    // Prepares and starts a session on Notes; the engine acts on `through`
    // when given (a desktop wrapped around desk).
    bool start(bool dryRun = false, std::shared_ptr<desktop::Desktop> through = nullptr);
    SessionStats end();

    desktop::Pid pidOf(const std::string& bundleID) const { return served.pidOf(bundleID); }
    bool hidden(desktop::Pid pid) const;
    std::optional<desktop::Pid> frontmost() const;
    // This process's windows on screen with the title ("backdrop", "mask").
    int ownWindows(const std::string& title) const;
    // The record of this process in the scene's folder.
    std::optional<RecoveryRecord> record() const;
    bool recordLists(desktop::Pid pid) const;
    // The engine log's lines since the scene began that contain `needle`.
    std::vector<std::string> logLines(const std::string& needle) const;

    tarnhollow::testing::TempDir temp;
    std::string recoveryDir;
    testing::ServedDesktop served;
    std::shared_ptr<desktop::Desktop> desk;
    std::shared_ptr<OwnWatcherLink> watcher;  // to the built `tarnhollow`
    std::shared_ptr<StatusRecorder> statuses = std::make_shared<StatusRecorder>();
    std::shared_ptr<SessionEngine> engine;

private:
    std::string marker_;
};

// The environment of a child owner: this process's without its TARNHOLLOW_
// settings, pointed at the scene's desktop, recovery folder and `logPath`,
// then `extra` ("NAME=value").
std::vector<std::string> ownerEnvironment(const EngineScene& scene, const std::string& logPath,
                                          const std::vector<std::string>& extra = {});

// Makes the folder refuse new files (also to root, through the immutable
// flag) or accept them again; whether it now does as asked.
bool setReadOnly(const std::string& folder, bool readOnly);

}  // namespace tarnhollow::engine::enginetest
