#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "DesktopSim/DesktopProcess.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Folders.h"
#include "TarnhollowApp/AppDelegate.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/ProcessEntry.h"
#include "TarnhollowEngine/Foundation/AppInstances.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Guard/LiveBrowsers.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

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

// The simulated desktop's server: named by TARNHOLLOW_DESKTOP_TOOL, else
// beside this executable, else where the build tree puts it.
fs::path desktopTool() {
    if (auto named = tarnhollow::platform::system::environmentValue("TARNHOLLOW_DESKTOP_TOOL")) return *named;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error).parent_path();
    for (const fs::path& candidate : {self / "tarnhollow-desktop", self / ".." / "DesktopSim" / "tarnhollow-desktop"}) {
        if (fs::exists(candidate, error)) return candidate;
    }
    return self / "tarnhollow-desktop";
}

// Without TARNHOLLOW_DESKTOP the app starts a desktop of its own; the watcher
// finds it through the environment it inherits.
std::unique_ptr<tarnhollow::desktopsim::DesktopProcess> startEmbeddedDesktop() {
    if (std::getenv(desktop::desktopSocketVariable) != nullptr) return nullptr;
    const fs::path socket =
        tarnhollow::platform::system::temporaryRoot() / ("desktop-" + std::to_string(::getpid())) / "desktop.sock";
    auto started = tarnhollow::desktopsim::DesktopProcess::start(
        tarnhollow::desktopsim::DesktopProcessOptions{.executable = desktopTool(), .socketPath = socket});
    if (!started) {
        std::fprintf(stderr, "Tarnhollow: the simulated desktop didn't start: %s\n", started.error().message.c_str());
        return nullptr;
    }
    ::setenv(desktop::desktopSocketVariable, socket.c_str(), 1);
    return std::move(*started);
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t launchBegan = monotonicNanos();

    // Before anything else: this process may be the recovery watcher of a
    // running copy of the app. Then it watches and never comes back here.
    std::vector<std::string> arguments(argv, argv + argc);
    // The watcher puts browser windows back through the same drivers.
    tarnhollow::engine::useLiveBrowsers();
    if (auto request = tarnhollow::engine::Recovery::WatchRequest::parse(arguments)) {
        tarnhollow::engine::Recovery::watch(*request, tarnhollow::engine::Recovery::directory());
    }

    const Bundle& bundle = Bundle::main();
    const auto bundleID = bundle.string("CFBundleIdentifier");
    tarnhollow::engine::AppFolder::setMainBundleIdentifier(bundleID);

    // Termination signals become the orderly quit. They are taken over before
    // any other thread starts, so that none of them receives one.
    auto& loop = dispatch::RunLoop::main();
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<desktop::Desktop> desk;
    std::vector<dispatch::SourceHandle> signalSources;
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        // Delivered only while the loop runs, when the delegate exists. The
        // policy hears who asked: another app (the updater, the system's
        // settings) may be told no or bring the app back afterwards.
        signalSources.push_back(loop.onSignal(signo, [&delegate, &desk](const dispatch::SignalSender& from) {
            if (!delegate || delegate->quitting()) return;
            const auto sender = ProcessEntry::quitSender(
                from.pid, ::getpid(), desk ? desk->runningApps() : std::vector<desktop::RunningApp>{});
            delegate->requestQuit(sender.bundleID, sender.fromAnotherProcess);
        }));
    }

    auto embedded = startEmbeddedDesktop();
    desk = desktop::sharedDesktop();

    // One copy at a time: wait up to 10 seconds for another to finish quitting.
    if (bundleID) {
        const auto others = ProcessEntry::otherCopies(desk->runningApps(), *bundleID, ::getpid(),
                                                      tarnhollow::engine::Recovery::isWatcherProcess);
        if (!others.empty() && !tarnhollow::engine::AppInstances::waitForOthersToQuit(others, 10, 0.1)) return 0;
    }
    const std::string bundlePath = bundle.path().string();
    if (ProcessEntry::isRefusedLocation(bundlePath,
                                        [](const std::string& path) { return ::access(path.c_str(), W_OK) == 0; })) {
        std::fprintf(stderr, "%s\n%s\n", ProcessEntry::refusalTitle, ProcessEntry::refusalText);
        return 0;
    }

    // A menu-bar app: no Dock icon, no menu bar of its own.
    desktop::SelfRegistration self;
    self.bundleID = bundleID;
    self.name = "Tarnhollow";
    self.bundlePath = bundlePath;
    self.policy = desktop::ActivationPolicy::accessory;
    (void)desk->registerSelf(self);

    delegate = AppDelegate::make(AppDelegate::Options{
        .launchBegan = launchBegan,
        .markedAsLoginItem = ProcessEntry::markedAsLoginItem(arguments),
        .stopRunning = [&loop] { loop.stop(); },
    });
    delegate->didFinishLaunching();
    // Opened again while it runs (`open` on its bundle): the delegate shows
    // what it shows for that.
    auto reopened = desk->subscribeEvents([&delegate](const desktop::DesktopEvent& event) {
        if (event.type == desktop::EventType::reopen && delegate && !delegate->quitting()) delegate->reopen();
    });
    loop.run();
    delegate.reset();
    for (auto& source : signalSources) source.cancel();
    return 0;
}
