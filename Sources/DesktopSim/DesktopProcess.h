#pragma once
// Starts `tarnhollow-desktop serve` as a child process and waits until it
// accepts connections; ends it (SIGTERM, then reaped) when the handle goes.
// The server also ends by itself when this process ends without running the
// handle's destructor (a crash, SIGKILL): it holds a pipe from us, and stops
// once our end closes.
// The app uses it for its embedded desktop when TARNHOLLOW_DESKTOP is unset,
// and tests and benchmarks use it for a private desktop of their own.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

#include <sys/types.h>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::desktopsim {

struct DesktopProcessOptions {
    std::filesystem::path executable;  // tarnhollow-desktop
    std::filesystem::path socketPath;  // its folder is made 0700 when missing
    std::optional<std::filesystem::path> scenario;
    double readyTimeout = 10.0;  // seconds
};

class DesktopProcess {
public:
    static std::expected<std::unique_ptr<DesktopProcess>, platform::desktop::DesktopError> start(
        const DesktopProcessOptions& options);
    ~DesktopProcess();
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::filesystem::path& socketPath() const { return socketPath_; }
    // Ends the server now; answers its exit status (-1 when it was not running).
    int stop();

private:
    DesktopProcess(pid_t pid, int owner, std::filesystem::path socketPath)
        : pid_(pid), owner_(owner), socketPath_(std::move(socketPath)) {}
    pid_t pid_;
    int owner_;  // our end of the server's standard input
    std::filesystem::path socketPath_;
};

}  // namespace tarnhollow::desktopsim
