#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/PrivacyStore.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/Sockets.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Folders.h"
#include "TarnhollowApp/AppDelegate.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/CrashMarker.h"
#include "TarnhollowApp/ProcessEntry.h"
#include "TarnhollowApp/RestTrim.h"
#include "TarnhollowApp/SingleInstance.h"
#include "TarnhollowEngine/Foundation/AppInstances.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"
#include "TarnhollowEngine/Guard/LiveBrowsers.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowUI/Panels/AlertWindow.h"
#include "Platform/Dispatch/Queue.h"

namespace {

namespace fs = std::filesystem;
namespace desktop = tarnhollow::platform::desktop;
namespace dispatch = tarnhollow::platform::dispatch;
using tarnhollow::app::AppDelegate;
using tarnhollow::app::Bundle;
using tarnhollow::app::ProcessEntry;

std::int64_t monotonicNanos() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

fs::path ownFolder() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// Opening the app again after it quits (a Screen Recording grant applies
// only to a new process; the system's settings may ask for it), or after the
// recovery watcher put things back from a crash, starts this same executable:
// the desktop opens other apps' bundles, but only the app can start itself.
// The tool is handed the bundle path last and drops it; "-g" before it (the
// watcher's reopen) becomes TARNHOLLOW_OPENED_IN_BACKGROUND for the new copy.
// A tool named in TARNHOLLOW_OPEN is left in charge.
void reopenThroughThisExecutable() {
    if (tarnhollow::platform::system::environmentValue("TARNHOLLOW_OPEN")) return;
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return;
    tarnhollow::engine::AppInstances::setOpenTool(std::vector<std::string>{
        "/bin/sh", "-c", "if [ \"$1\" = -g ]; then export TARNHOLLOW_OPENED_IN_BACKGROUND=1; fi; exec \"$0\"",
        executable.string()});
}

// Opened in the background (`open -g`): the app does not come to the front.
// Read once, and kept from the processes the app starts.
bool openedInBackground() {
    const bool background =
        tarnhollow::platform::system::environmentValue("TARNHOLLOW_OPENED_IN_BACKGROUND") == "1";
    ::unsetenv("TARNHOLLOW_OPENED_IN_BACKGROUND");
    return background;
}

// The simulated desktop's server: named by TARNHOLLOW_DESKTOP_TOOL, else
// beside this executable in the bundle's bin folder.
fs::path desktopTool() {
    if (auto named = tarnhollow::platform::system::environmentValue("TARNHOLLOW_DESKTOP_TOOL")) return *named;
    return ownFolder() / "tarnhollow-desktop";
}

// The simulated desktop's script runner (for browsers driven by scripts),
// beside this executable; nothing when TARNHOLLOW_OSASCRIPT names one or the
// bundle has none (the system's own then).
std::optional<fs::path> scriptRunner() {
    if (tarnhollow::platform::system::environmentValue("TARNHOLLOW_OSASCRIPT")) return std::nullopt;
    std::error_code error;
    const fs::path candidate = ownFolder() / "osascript";
    if (fs::exists(candidate, error)) return candidate;
    return std::nullopt;
}

// The starter desktop among the bundle's resources.
fs::path starterScenario() { return Bundle::main().path() / "Resources" / "Scenarios" / "starter.json"; }

// Without TARNHOLLOW_DESKTOP the app starts a desktop of its own, from the
// scenario (checked before). It outlives a crash of the app: the watcher
// finds it through the environment it inherits, and so does the copy it
// opens again, which then ends it when it quits in order.
std::unique_ptr<tarnhollow::desktopsim::DesktopProcess> startEmbeddedDesktop(const fs::path& scenario) {
    const fs::path socket = tarnhollow::app::ownDesktopSocket(tarnhollow::platform::system::temporaryRoot(), ::getpid());
    auto started = tarnhollow::desktopsim::DesktopProcess::start(tarnhollow::desktopsim::DesktopProcessOptions{
        .executable = desktopTool(),
        .socketPath = socket,
        .scenario = scenario,
        .endsWithApp = true,
        // The person's own: grants kept under their state folder, apps known by their bundles.
        .privacyStore = tarnhollow::desktopsim::defaultPrivacyStore(),
        .believesClaimedIdentities = false});
    if (!started) {
        std::fprintf(stderr, "Tarnhollow: the simulated desktop didn't start: %s\n", started.error().message.c_str());
        return nullptr;
    }
    ::setenv(desktop::desktopSocketVariable, socket.c_str(), 1);
    return std::move(*started);
}

// The scenario of the app's own desktop, checked whole; nothing when the app
// uses a desktop named by TARNHOLLOW_DESKTOP. A fault is told on standard
// error with its line, and the app does not start.
std::expected<std::optional<fs::path>, int> embeddedScenario(const ProcessEntry::Arguments& arguments) {
    if (std::getenv(desktop::desktopSocketVariable) != nullptr) {
        if (!arguments.scenario) return std::optional<fs::path>();
        std::fprintf(stderr, "Tarnhollow: --scenario starts the app's own desktop; unset %s to use it\n",
                     desktop::desktopSocketVariable);
        return std::unexpected(2);
    }
    const fs::path file = arguments.scenario.value_or(starterScenario());
    if (auto checked = tarnhollow::desktopsim::checkScenarioFile(file); !checked) {
        std::fprintf(stderr, "Tarnhollow: bad scenario %s\n",
                     tarnhollow::desktopsim::describe(checked.error(), file).c_str());
        return std::unexpected(1);
    }
    return std::optional<fs::path>(file);
}

// Whether the desktop TARNHOLLOW_DESKTOP names takes connections. One that
// has ended (the watcher's reopen of a run whose desktop ended meanwhile)
// leaves the app nothing to show or guard, so it quits at once, as an app
// does whose window server is gone; told on standard error.
bool namedDesktopIsThere() {
    const char* socket = std::getenv(desktop::desktopSocketVariable);
    if (socket == nullptr) return true;
    auto connected = desktop::connectToDesktop(socket);
    if (connected) {
        ::close(*connected);
        return true;
    }
    std::fprintf(stderr, "Tarnhollow: %s\n", connected.error().c_str());
    return false;
}

// How long a shutdown may run before a later quit ends the app: 20 seconds,
// or TARNHOLLOW_TEST_SHUTDOWN_LIMIT (between 1 and 20) for tests.
double shutdownLimit() {
    constexpr double limit = 20;
    const auto named = tarnhollow::platform::system::environmentValue("TARNHOLLOW_TEST_SHUTDOWN_LIMIT");
    if (!named) return limit;
    char* end = nullptr;
    const double seconds = std::strtod(named->c_str(), &end);
    return end && *end == '\0' && seconds >= 1 && seconds <= limit ? seconds : limit;
}

// Quitting in order ends the app's own desktop, whichever copy of the app
// started it, unless a new copy opens as this one quits and takes it over.
void endDesktopWithThisCopy(std::unique_ptr<tarnhollow::desktopsim::DesktopProcess>& embedded) {
    if (tarnhollow::engine::AppInstances::reopenIsScheduled()) {
        if (embedded) embedded->release();
        return;
    }
    if (embedded) {
        embedded.reset();
        return;
    }
    if (auto socket = tarnhollow::platform::system::environmentValue(desktop::desktopSocketVariable)) {
        (void)tarnhollow::desktopsim::askToEndWithThisProcess(*socket);
    }
}

// The watcher and the app alike reach scripted browsers through the
// desktop's own script runner, put browser windows back through the same
// drivers, and open the app again the way the app reopens itself.
void shareToolsWithTheWatcher() {
    if (auto runner = scriptRunner()) tarnhollow::engine::setOSAScriptTool(runner->string());
    tarnhollow::engine::useLiveBrowsers();
    reopenThroughThisExecutable();
}

// One copy at a time, decided by the lock before any desktop starts: a
// later copy asks the running one to show its window and leaves. The lock
// this copy holds while it runs, or the status the process ends with.
std::expected<std::optional<tarnhollow::app::InstanceLock>, int> oneCopyAtATime(
    const tarnhollow::app::InstancePaths& instance) {
    auto taken = tarnhollow::app::InstanceLock::tryTake(instance);
    if (!taken) {
        std::fprintf(stderr, "Tarnhollow: can't tell whether another copy runs: %s\n", taken.error().c_str());
        return std::unexpected(1);
    }
    std::optional<tarnhollow::app::InstanceLock> lock = std::move(*taken);
    if (lock) return lock;
    const auto settled = tarnhollow::app::settleWithRunningCopy(instance, 10, lock);
    if (settled == tarnhollow::app::LaterCopy::leave) return std::unexpected(0);
    if (settled == tarnhollow::app::LaterCopy::unanswered) {
        const auto holder = tarnhollow::app::readRunningCopy(instance);
        const std::string who = holder ? " as pid " + std::to_string(holder->pid) : std::string();
        std::fprintf(stderr,
                     "Tarnhollow already runs%s but didn't answer within 10 seconds (its lock: %s); this copy "
                     "doesn't start beside it.\n",
                     who.c_str(), instance.lock().c_str());
        return std::unexpected(1);
    }
    return lock;
}

// Where a quit or a reopen reaches the app from outside: termination
// signals and the control socket. `quitFrom` is handed who asked.
struct OutsideRequests {
    std::vector<dispatch::SourceHandle> signalSources;
    std::expected<std::unique_ptr<tarnhollow::app::ControlServer>, std::string> control;

    void stop() {
        for (auto& source : signalSources) source.cancel();
        if (control) control->reset();
    }
};

// Termination signals become the orderly quit. They are taken over before
// any other thread starts, so that none of them receives one.
OutsideRequests listenFromOutside(dispatch::RunLoop& loop, const tarnhollow::app::InstancePaths& instance,
                                  const std::shared_ptr<AppDelegate>& delegate,
                                  const std::function<void(pid_t sender)>& quitFrom) {
    std::vector<dispatch::SourceHandle> signalSources;
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        // Delivered only while the loop runs, when the delegate exists.
        signalSources.push_back(
            loop.onSignal(signo, [quitFrom](const dispatch::SignalSender& from) { quitFrom(from.pid); }));
    }
    auto control = tarnhollow::app::ControlServer::listen(
        instance.socket(), loop, [&delegate, quitFrom](tarnhollow::app::ControlRequest request, pid_t peer) {
            if (!delegate) return std::string("starting");
            if (request == tarnhollow::app::ControlRequest::quit) {
                quitFrom(peer);
                return std::string("ok");
            }
            if (delegate->quitting()) return std::string("quitting");
            delegate->reopen();
            return std::string("ok");
        });
    if (!control) std::fprintf(stderr, "Tarnhollow: no control socket: %s\n", control.error().c_str());
    return OutsideRequests{std::move(signalSources), std::move(control)};
}

// A copy on the same desktop under another runtime folder: waits up to 10
// seconds for it to finish quitting. Whether none is left.
bool otherCopiesQuit(desktop::Desktop& desk, const std::optional<std::string>& bundleID) {
    if (!bundleID) return true;
    const auto others = ProcessEntry::otherCopies(desk.runningApps(), *bundleID, ::getpid(),
                                                  tarnhollow::engine::Recovery::isWatcherProcess);
    return others.empty() || tarnhollow::engine::AppInstances::waitForOthersToQuit(others, 10, 0.1);
}

void registerAs(desktop::Desktop& desk, const std::optional<std::string>& bundleID, const std::string& bundlePath,
                desktop::ActivationPolicy policy) {
    desktop::SelfRegistration self;
    self.bundleID = bundleID;
    self.name = "Tarnhollow";
    self.bundlePath = bundlePath;
    self.policy = policy;
    (void)desk.registerSelf(self);
}

bool isRefusedLocation(const std::string& bundlePath) {
    return ProcessEntry::isRefusedLocation(bundlePath,
                                           [](const std::string& path) { return ::access(path.c_str(), W_OK) == 0; });
}

// A Dock icon and the front, so that the alert is seen, until the alert
// ends however it does.
void showRefusal(const std::shared_ptr<desktop::Desktop>& desk, const std::optional<std::string>& bundleID,
                 const std::string& bundlePath) {
    registerAs(*desk, bundleID, bundlePath, desktop::ActivationPolicy::regular);
    (void)desk->activate(::getpid());
    tarnhollow::ui::runModalAlert(desk, ProcessEntry::refusalTitle, ProcessEntry::refusalText, "Quit");
}

// Opened again while it runs (`open` on its bundle): the delegate shows
// what it shows for that. Nothing the app shows or guards exists without
// its desktop.
auto followDesktopEvents(desktop::Desktop& desk, const std::shared_ptr<AppDelegate>& delegate) {
    return desk.subscribeEvents([&delegate](const desktop::DesktopEvent& event) {
        if (!delegate) return;
        if (event.type == desktop::EventType::reopen && !delegate->quitting()) delegate->reopen();
        if (event.type == desktop::EventType::desktopGone) delegate->desktopWentAway();
    });
}

}  // namespace

int main(int argc, char** argv) {
    tarnhollow::app::RestTrim::shapeAllocator();
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    const std::int64_t launchBegan = monotonicNanos();

    // Before anything else: this process may be the recovery watcher of a
    // running copy of the app. Then it watches and never comes back here.
    std::vector<std::string> arguments(argv, argv + argc);
    shareToolsWithTheWatcher();
    if (auto request = tarnhollow::engine::Recovery::WatchRequest::parse(arguments)) {
        tarnhollow::engine::Recovery::watch(*request, tarnhollow::engine::Recovery::directory());
    }

    const bool inBackground = openedInBackground();
    const Bundle& bundle = Bundle::main();
    const auto bundleID = bundle.string("CFBundleIdentifier");
    tarnhollow::engine::AppFolder::setMainBundleIdentifier(bundleID);
    const auto options = ProcessEntry::readArguments(arguments);
    if (!options) {
        std::fprintf(stderr, "Tarnhollow: %s\n", options.error().c_str());
        std::fputs(ProcessEntry::usage, stderr);
        return 2;
    }
    if (options->help) {
        std::fputs(ProcessEntry::usage, stdout);
        return 0;
    }
    if (options->version) {
        const auto line = ProcessEntry::versionLine(bundle.string("CFBundleName"),
                                                    bundle.string("CFBundleShortVersionString"),
                                                    bundle.string("CFBundleVersion"));
        std::printf("%s\n", line.c_str());
        return 0;
    }
    const auto scenario = embeddedScenario(*options);
    if (!scenario) return scenario.error();
    if (!*scenario && !namedDesktopIsThere()) return 1;
    auto& loop = dispatch::RunLoop::main();

    const auto instance = tarnhollow::app::InstancePaths::forUser();
    const auto lock = oneCopyAtATime(instance);
    if (!lock) return lock.error();
    (*lock)->record({.pid = ::getpid()});
    // From here a crash leaves a marker that the next launch reports.
    tarnhollow::app::CrashMarker::install();

    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<desktop::Desktop> desk;
    // Who asked to quit, for the policy: another app (the updater, the
    // system's settings) may be told no or bring the app back afterwards.
    auto quitFrom = [&delegate, &desk, &loop](pid_t sender) {
        // Without a delegate the loop runs only under the alert of a refused
        // location: a quit closes the alert, and the app with it.
        if (!delegate) {
            loop.stop();
            return;
        }
        const auto who = ProcessEntry::quitSender(sender, ::getpid(),
                                                  desk ? desk->runningApps() : std::vector<desktop::RunningApp>{});
        delegate->requestQuit(who.bundleID, who.fromAnotherProcess);
    };
    OutsideRequests outside = listenFromOutside(loop, instance, delegate, quitFrom);

    std::unique_ptr<tarnhollow::desktopsim::DesktopProcess> embedded;
    if (*scenario) {
        // What a copy killed with its desktop left behind goes first.
        for (const auto& folder : tarnhollow::app::clearEndedDesktops(tarnhollow::platform::system::temporaryRoot())) {
            tarnhollow::engine::log("removed the socket folder of a desktop that had ended: " + folder.string());
        }
        embedded = startEmbeddedDesktop(**scenario);
        if (!embedded) return 1;
    }
    desk = desktop::sharedDesktop();
    (*lock)->record({.pid = ::getpid(),
                     .desktop = tarnhollow::platform::system::environmentValue(desktop::desktopSocketVariable)
                                    .value_or(std::string())});
    if (!otherCopiesQuit(*desk, bundleID)) return 0;
    const std::string bundlePath = bundle.path().string();
    if (isRefusedLocation(bundlePath)) {
        // Then quit, however the alert ends.
        showRefusal(desk, bundleID, bundlePath);
        endDesktopWithThisCopy(embedded);
        return 0;
    }

    // A menu-bar app: no Dock icon, no menu bar of its own.
    registerAs(*desk, bundleID, bundlePath, desktop::ActivationPolicy::accessory);

    delegate = AppDelegate::make(AppDelegate::Options{
        .launchBegan = launchBegan,
        .markedAsLoginItem = ProcessEntry::markedAsLoginItem(arguments),
        .openedInBackground = inBackground,
        .stopRunning = [&loop] { loop.stop(); },
        .holdShutdown = tarnhollow::platform::system::environmentValue("TARNHOLLOW_TEST_HOLD_SHUTDOWN") == "1",
        .shutdownLimit = shutdownLimit(),
    });
    delegate->didFinishLaunching();
    auto reopened = followDesktopEvents(*desk, delegate);
    loop.run();
    const bool cutShort = delegate->shutdownCutShort();
    delegate.reset();
    outside.stop();
    endDesktopWithThisCopy(embedded);
    // A shutdown that never finished still holds work in flight: end the
    // process here rather than wait on it (the log is already flushed).
    if (cutShort) std::_Exit(0);
    return 0;
}
