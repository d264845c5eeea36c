#pragma once
// The real processes behind simulated apps. Every running app of the simulated
// desktop is a placeholder process that does nothing but wait to be killed, so
// its process id, start time, liveness and SIGKILL are the kernel's own. Apps
// that join by themselves (the app, its watcher) are watched the same way.
//
// `PlaceholderHost` starts and ends placeholders and watches every process it
// was given through a pidfd. All pidfds sit in one epoll descriptor of its own:
// a server adds `eventFD()` to its loop and calls `collectExited()` when it is
// readable; an in-process desktop simply calls `collectExited()` before each
// operation.
//
// A placeholder asks the kernel to kill it when the thread that started it
// ends, so none outlives its desktop.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::desktopsim {

using Pid = platform::desktop::Pid;

// What starts a process that joined by itself again as it was started: its
// program, arguments, environment, folder and where its output went, read
// while it runs.
struct Relaunch {
    std::string program;
    std::vector<std::string> arguments;    // after argv[0]
    std::vector<std::string> environment;  // "K=V"
    std::string folder;
    std::string output, errors;  // files its standard output and error went to; empty: none
};

// What the desktop model needs of processes.
class ProcessHost {
public:
    virtual ~ProcessHost() = default;
    // Starts a placeholder for an app; its command line carries the bundle
    // identifier and the arguments.
    virtual std::expected<Pid, std::string> spawn(const std::string& bundleID,
                                                  const std::vector<std::string>& arguments) = 0;
    // Ends a process. A placeholder is killed and reaped before this returns;
    // any other process is sent SIGTERM, or SIGKILL when forced, and its exit
    // is reported later like any other.
    virtual void end(Pid pid, bool force) = 0;
    // Reports the process's exit from now on (for processes that joined by themselves).
    virtual void watch(Pid pid) = 0;
    // The watched processes that ended since the last call (placeholders are reaped).
    virtual std::vector<Pid> collectExited() = 0;
    // The start time (clock ticks since boot) of a watched process, read once
    // when it began to be watched; absent for a process not watched.
    virtual std::optional<std::uint64_t> startTime(Pid pid) const = 0;
    // How to start a running process again (a quit and reopen), and starting
    // it so, apart from the desktop: it outlives it as an app outlives its
    // window server's restart.
    virtual std::optional<Relaunch> relaunchOf(Pid /*pid*/) const { return std::nullopt; }
    virtual bool relaunch(const Relaunch& /*how*/) { return false; }
};

class PlaceholderHost final : public ProcessHost {
public:
    // With an executable, a placeholder runs `executable placeholder BUNDLE ARGS…`;
    // without one it is a fork of this process that waits.
    explicit PlaceholderHost(std::optional<std::string> executable = std::nullopt);
    ~PlaceholderHost() override;
    PlaceholderHost(const PlaceholderHost&) = delete;
    PlaceholderHost& operator=(const PlaceholderHost&) = delete;

    std::expected<Pid, std::string> spawn(const std::string& bundleID,
                                          const std::vector<std::string>& arguments) override;
    void end(Pid pid, bool force) override;
    void watch(Pid pid) override;
    std::vector<Pid> collectExited() override;
    std::optional<std::uint64_t> startTime(Pid pid) const override;
    std::optional<Relaunch> relaunchOf(Pid pid) const override;
    bool relaunch(const Relaunch& how) override;

    // Readable when a watched process may have ended.
    int eventFD() const { return epollFD_; }

private:
    struct Watched {
        int pidfd = -1;
        bool child = false;
        std::optional<std::uint64_t> startTime;
    };
    void add(Pid pid, bool child);
    void drop(Pid pid);

    std::optional<std::string> executable_;
    int epollFD_ = -1;
    std::map<Pid, Watched> watched_;
    std::vector<Pid> goneAtWatch_;  // processes that had ended before they could be watched
};

// The body of the `placeholder` verb: waits until killed. Never returns.
[[noreturn]] void runPlaceholder();

}  // namespace tarnhollow::desktopsim
