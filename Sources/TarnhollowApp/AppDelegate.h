// The application: when launching finishes it makes every adapter, the core's
// services record and the one app flow, starts the reservation triggers and
// the memory-pressure watch that trims the picture cache and the trim that
// gives memory back at rest, reports the launch and hands on the start-up
// recovery's result; for the
// rest of the process it answers reopen requests, decides whether a request
// to quit is obeyed (an orderly quit waits for the flow's shutdown) and tears
// down on the way out. A shutdown that has run past its limit (20 seconds)
// no longer holds the app: the next request to quit ends it at once.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/MemoryPressure.h"
#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/DesktopDisplay.h"
#include "TarnhollowApp/LiveServices.h"
#include "TarnhollowApp/ReservationTriggers.h"
#include "TarnhollowApp/RestTrim.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/AboutPanel.h"
#include "TarnhollowUI/Panels/TarnhollowInterface.h"

namespace tarnhollow::app {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    struct Options {
        const Bundle* bundle = nullptr;  // the running bundle when empty
        // The monotonic moment the process began (nanoseconds, CLOCK_MONOTONIC).
        std::int64_t launchBegan = 0;
        // The launch carries the login item's mark.
        bool markedAsLoginItem = false;
        // Opened without coming to the front (the watcher's reopen): its main
        // window, when it opens, opens behind the app in front.
        bool openedInBackground = false;
        // Ends the process's run loop once the quit is carried out.
        std::function<void()> stopRunning;
        // Makes the adapters; LiveServices::make when empty.
        std::function<LiveServices(const Bundle&, LiveServices::Options)> makeServices;
        // Never starts the flow's shutdown, so that a quit stays under way
        // (for the test of a shutdown that does not finish).
        bool holdShutdown = false;
        // How long a shutdown may run before a further quit request ends the
        // app without waiting for it (seconds).
        double shutdownLimit = 20;
    };

    // What a request to quit gets: `ignore` while a quit is under way.
    enum class Reply { terminateNow, cancel, terminateLater, ignore };
    struct QuitDecision {
        Reply reply = Reply::terminateNow;
        bool reopen = false;             // open the app again after it is gone
        std::vector<std::string> lines;  // for the log, in order
        bool operator==(const QuitDecision&) const = default;
    };
    // The facts the quit policy reads.
    struct QuitRequest {
        bool quitting = false;
        bool launched = false;  // the flow exists
        // The asking process's bundle identifier, when a process asked.
        std::optional<std::string> sender;
        bool fromAnotherProcess = false;  // a process asked (with or without an identifier)
        bool updateMayQuitNow = true;
        std::string phase;             // the flow's phase name
        bool previewsWaiting = false;  // the previews setup waits for the user
        // A quit is under way and its shutdown has run past the limit.
        bool shutdownOverdue = false;
    };
    static QuitDecision quitPolicy(const QuitRequest& request);

    static std::shared_ptr<AppDelegate> make(Options options);

    // Launching has finished: makes everything and reports the launch.
    void didFinishLaunching();
    // The app was opened again while it runs.
    void reopen();
    // A request to quit (the app's own menu, a signal, the flow, or another
    // process named by its bundle identifier); carried out through the
    // policy.
    void requestQuit(std::optional<std::string> sender = std::nullopt, bool fromAnotherProcess = false);
    // The desktop the app ran on ended: the app shuts down and quits, past
    // the quit policy, since nothing it would refuse for is left to guard.
    void desktopWentAway();
    // The last step before the process ends.
    void willTerminate();
    // The About menu item: the standard About panel with the bundle's version.
    void showAbout();

    bool quitting() const { return quitting_; }
    // The app ended without its shutdown finishing (a quit after the limit).
    bool shutdownCutShort() const { return cutShort_; }
    const std::shared_ptr<core::AppFlow>& flow() const { return flow_; }
    const std::shared_ptr<EngineLauncher>& launcher() const { return launcher_; }
    const std::shared_ptr<ui::TarnhollowInterface>& interface() const { return interface_; }

private:
    explicit AppDelegate(Options options);
    // Runs the flow's shutdown, then ends the app.
    void shutDownThenTerminate(platform::dispatch::Nanos now);
    void terminate();

    Options options_;
    std::shared_ptr<core::AppFlow> flow_;
    std::shared_ptr<EngineLauncher> launcher_;
    std::shared_ptr<LiveUpdates> updates_;
    std::shared_ptr<core::AccountPanelPort> accountPort_;
    std::shared_ptr<core::AccountFlow> accountModel_;
    std::unique_ptr<DisplaySettingsFollower> displaySettings_;
    std::shared_ptr<ui::TarnhollowInterface> interface_;
    std::unique_ptr<ui::AboutPanel> aboutPanel_;
    std::unique_ptr<ReservationTriggers> reservationTriggers_;
    std::unique_ptr<platform::dispatch::MemoryPressure> memoryPressure_;
    std::unique_ptr<RestTrim> restTrim_;
    std::vector<platform::dispatch::SourceHandle> timers_;
    std::shared_ptr<core::Cancellable> rehearsal_;
    bool quitting_ = false;
    bool terminated_ = false;
    bool cutShort_ = false;
    platform::dispatch::Nanos shutdownBegan_{};
};

}  // namespace tarnhollow::app
