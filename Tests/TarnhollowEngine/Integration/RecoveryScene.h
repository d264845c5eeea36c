#pragma once
// A private simulated desktop for the recovery integration tests: the
// `tarnhollow-desktop` server on a socket of its own, a client of it, a
// recovery folder and a log file, and the owner program (`recovery-drill
// owner`) that hides apps and runs the real `tarnhollow` as its watcher.
//
// The test process becomes a child subreaper, so a watcher orphaned by its
// owner's death is reparented to the test and can be waited for.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>
#include "Support/ProcessHelpers.h"

#include "Platform/Desktop/Desktop.h"
#include "Support/TempDir.h"

namespace tarnhollow::engine::recoverytest {

namespace desktop = platform::desktop;

// Waits (real time) for a child or an adopted orphan to end; its wait status.
std::optional<int> waitForExit(pid_t pid, double seconds);
// Polls `done` every 20 ms for up to `seconds`.
bool eventually(const std::function<bool()>& done, double seconds);
using tarnhollow::testing::deadPid;

class RecoveryScene {
public:
    RecoveryScene();
    ~RecoveryScene();
    RecoveryScene(const RecoveryScene&) = delete;
    RecoveryScene& operator=(const RecoveryScene&) = delete;

    struct Owner {
        pid_t pid = -1;
        pid_t watcher = -1;
        int output = -1;  // the owner's standard output
    };

    // Installs and launches an app (misbehaving as told); its pid.
    desktop::Pid launchApp(const std::string& name, const desktop::AppBehaviour& behaviour = {});
    // Starts the owner in a mode (crash, hang, overrun, end) hiding `apps`;
    // returns once it is ready (or with pid -1).
    Owner startOwner(const std::string& mode, const std::vector<desktop::Pid>& apps,
                     const std::vector<std::string>& extra = {});
    // Starts `tarnhollow` with these arguments and the scene's environment.
    pid_t startTarnhollow(const std::vector<std::string>& arguments);
    // The next line the owner prints.
    std::optional<std::string> ownerLine(const Owner& owner, double seconds);

    bool hidden(desktop::Pid pid);
    bool anyHidden(const std::vector<desktop::Pid>& pids);
    // Whether the app was reopened (through the scene's open tool).
    bool relaunched();
    std::string logText() const;
    std::string recordPath(std::int32_t owner) const;
    std::string lockPath(std::int32_t owner) const;
    std::vector<std::string> environment() const;

    tarnhollow::testing::TempDir temp;
    std::string socket;
    std::string recoveryDir;
    std::string logPath;
    std::string reportsDir;
    std::string bundle;   // the app bundle the watcher reopens
    std::string sampler;  // the watcher's stand-in for gdb
    std::string opener;   // the app's open tool: the desktop's open of the bundle
    std::shared_ptr<desktop::Desktop> desk;

private:
    pid_t server_ = -1;
    std::vector<pid_t> started_;
};

}  // namespace tarnhollow::engine::recoverytest
