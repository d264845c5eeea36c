#pragma once
// Starts `tarnhollow-desktop serve` as a child process and waits until it
// accepts connections; ends it (SIGTERM, then reaped) when the handle goes.
// Tests and benchmarks use it for a private desktop of their own: that server
// also ends by itself when this process ends without running the handle's
// destructor (a crash, SIGKILL), as it holds a pipe from us and stops once our
// end closes.
// The app uses it for its own desktop when TARNHOLLOW_DESKTOP is unset. That
// one is a window server: it outlives a crash of the app (the recovery
// watcher opens the app again on it), runs apart from the terminal's signals,
// and ends with the handle, or once an app on it that quits in order asked
// for it (askToEndWithThisProcess).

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
    bool endsWithApp = false;    // the app's own desktop, as above
    // Where the desktop keeps its privacy answers (PrivacyStore.h); none, as
    // a desktop served for a test, keeps them for its run alone.
    std::optional<std::filesystem::path> privacyStore;
    // A desktop served for a test takes the test process's registration as an
    // app at its word; the app's own desktop knows apps by their bundles only.
    bool believesClaimedIdentities = true;
    // Where its own words lie by language; its bundle's when none is named.
    std::optional<std::filesystem::path> systemTexts;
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
    // Leaves the server running when the handle goes (another copy of the
    // app, opened as this one quits, takes it over).
    void release();

private:
    DesktopProcess(pid_t pid, int owner, std::filesystem::path socketPath)
        : pid_(pid), owner_(owner), socketPath_(std::move(socketPath)) {}
    pid_t pid_;
    int owner_;  // our end of the server's standard input
    std::filesystem::path socketPath_;
};

// Asks the desktop at `socket` to end once this process has gone, when it is
// an app's own desktop (a served desktop goes on). For an app quitting in
// order, which may still use the desktop until it exits.
std::expected<void, platform::desktop::DesktopError> askToEndWithThisProcess(const std::filesystem::path& socket);

}  // namespace tarnhollow::desktopsim
