/*
 * Hides the given apps, starts a watcher for them and then stays, stalls or leaves according to
 * the mode, so the watcher can be tried against different endings. The arguments become one
 * options value that steers a single pass through runOwner. The order there matters: the record is
 * on disk before an app is hidden, and "ready" is printed after the watcher runs, so a reader of
 * the output may kill the process from then on.
 */
#include "DrillOwner.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Clocks.h"
#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Recovery/WatcherLink.h"

namespace tarnhollow::tools {

namespace {

using engine::RecoveryRecord;
namespace Recovery = engine::Recovery;
using platform::dispatch::RunLoop;

struct OwnerOptions {
    std::string watcher;
    std::optional<std::string> relaunch;
    std::vector<std::int32_t> hide;
    std::string mode = "crash";
    bool clearRecord = false;
};

std::optional<OwnerOptions> parse(const std::vector<std::string>& arguments) {
    OwnerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A flag that needs a value but comes last matches no branch and ends in the usage
        // message.
        bool hasValue = i + 1 < arguments.size();
        if (arguments[i] == "--watcher" && hasValue) {
            options.watcher = arguments[++i];
        } else if (arguments[i] == "--relaunch" && hasValue) {
            options.relaunch = arguments[++i];
        } else if (arguments[i] == "--hide" && hasValue) {
            // Text that isn't a number makes stoi throw rather than return the usage error.
            options.hide.push_back(std::stoi(arguments[++i]));
        } else if (arguments[i] == "--mode" && hasValue) {
            options.mode = arguments[++i];
        } else if (arguments[i] == "--clear-record") {
            options.clearRecord = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.watcher.empty()) return std::nullopt;
    return options;
}

// Waits (on real time, this is a tool) for our watcher child to leave.
int waitForWatcher(pid_t watcher, double seconds) {
    // Twenty tries a second, so 10 seconds are 200 tries. The result is the exit status, 128 if a
    // signal ended the child, or -1 if time ran out.
    for (int i = 0; i < static_cast<int>(seconds * 20); ++i) {
        int status = 0;
        if (::waitpid(watcher, &status, WNOHANG) == watcher) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        ::usleep(50'000);
    }
    return -1;
}

}  // namespace

int runOwner(const std::vector<std::string>& arguments) {
    auto options = parse(arguments);
    if (!options) {
        std::cerr << "usage: recovery-drill owner --watcher EXE [--relaunch BUNDLE] [--hide PID]... [--mode "
                     "crash|hang|overrun|end|leave] [--clear-record]\n";
        return 2;
    }
    auto desktop = platform::desktop::sharedDesktop();
    std::string folder = Recovery::directory();
    std::int32_t me = ::getpid();

    // Write ahead: the record lists an app before it is hidden.
    RecoveryRecord record{.ownerPID = me,
                          .ownerStart = engine::Processes::startTime(me),
                          .boot = engine::Processes::bootTime(),
                          .bootSession = engine::Processes::bootSession()};
    for (auto pid : options->hide) {
        auto app = desktop->app(pid);
        // An app the desktop doesn't know is still recorded, by its pid alone.
        record.hidden.push_back({.pid = pid, .bundleID = app ? app->bundleID : std::nullopt});
    }
    if (!Recovery::write(record, folder)) {
        std::cerr << "recovery-drill: couldn't write the recovery record\n";
        return 1;
    }
    for (auto pid : options->hide) desktop->hide(pid);

    engine::WatcherLink link(options->relaunch, options->watcher);
    if (!link.ensureRunning()) {
        std::cerr << "recovery-drill: couldn't start the watcher\n";
        return 1;
    }
    if (options->clearRecord) Recovery::clear(me, folder);
    // One second in the past, in nanoseconds, so the deadline has passed when it is set.
    if (options->mode == "overrun") link.setDeadline({platform::system::monotonicNanos() - 1'000'000'000});
    // endl flushes, which a parent reading through a pipe depends on.
    std::cout << "watcher " << link.watcherPID() << "\nready" << std::endl;

    if (options->mode == "hang") {
        // pause returns after a handled signal, hence the loop. The run loop below is not reached.
        for (;;) ::pause();
    }
    if (options->mode == "leave") {
        // Ends the watching cleanly but leaves, with the record still listing
        // what it hid.
        link.stop();
        return 0;
    }
    if (options->mode == "end") {
        RunLoop::main().runFor(1.5);
        // Puts the apps back before the record goes, so a death in between still leaves the list
        // on disk.
        Recovery::unhide(record.hidden, 1.5);
        Recovery::clear(me, folder);
        link.stop();
        std::cout << "watcher-exit " << waitForWatcher(link.watcherPID(), 10) << std::endl;
        return 0;
    }
    // Reached by crash, overrun and modes not named above.
    RunLoop::main().run();
    return 0;
}

}  // namespace tarnhollow::tools
