/*
 * Looks up apps by bundle identifier and opens one, then polls the list of running apps until it
 * appears or the time is up. Nothing is remembered between calls: the desktop is asked each time.
 */
#include "TarnhollowApp/LiveReservationApps.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;

LiveReservationApps::LiveReservationApps(Options options) : options_(std::move(options)) {
    if (!options_.desktop) options_.desktop = desktop::sharedDesktop();
    if (!options_.log) options_.log = [](const std::string& line) { engine::log(line); };
}

bool LiveReservationApps::isInstalled(const std::string& bundleID) const {
    return options_.desktop->installedApp(bundleID).has_value();
}

bool LiveReservationApps::runs(const std::string& bundleID) const {
    for (const auto& app : options_.desktop->runningApps()) {
        // An app still listed but marked as terminated does not count as running, so open launches
        // it again.
        if (app.bundleID == bundleID && !app.terminated) return true;
    }
    return false;
}

core::Task<bool> LiveReservationApps::open(std::string bundleID) {
    if (runs(bundleID)) co_return true;
    const auto installed = options_.desktop->installedApp(bundleID);
    if (!installed) co_return false;
    options_.log("reservations: opening " + bundleID);
    auto opened = options_.desktop->openApplication(installed->bundlePath, desktop::OpenOptions{true, {}});
    if (!opened) {
        options_.log("reservations: couldn't open " + bundleID + ": " + opened.error().message);
        co_return false;
    }
    const double start = dispatch::nanosToSeconds(dispatch::RunLoop::main().now());
    // Running is tested before the time, so an app that is already listed costs no pause. The
    // sleep suspends the coroutine and leaves the thread free.
    while (!runs(bundleID) && dispatch::nanosToSeconds(dispatch::RunLoop::main().now()) - start < launchWait) {
        (void)co_await dispatch::sleepFor(0.2);
    }
    // Asked once more, because the app may have appeared during the last pause, just as the time
    // ran out.
    co_return runs(bundleID);
}

}  // namespace tarnhollow::app
