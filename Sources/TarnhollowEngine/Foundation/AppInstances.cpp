/*
 * Polls until given processes are gone, and starts a detached shell that opens the app bundle
 * again. reopenAfterQuit() sets an atomic flag, which reopenIsScheduled() reads, and then calls
 * openAfterASecond(), which asks openTool() for the command to run. That command comes from a
 * mutex-guarded registry, then the environment, then a fixed path, so setOpenTool() has to run
 * before the shell is spawned to have an effect on it.
 */
#include "TarnhollowEngine/Foundation/AppInstances.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "Platform/System/Folders.h"
#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {

namespace sys = platform::system;

namespace {

// No value in `command` means that nothing is registered, and openTool() then moves on to the
// environment.
struct OpenToolRegistry {
    std::mutex mutex;
    std::optional<std::vector<std::string>> command;
};

OpenToolRegistry& openToolRegistry() {
    // Allocated once and never freed, so a call made during static destruction still finds a live
    // mutex.
    static auto* registry = new OpenToolRegistry;
    return *registry;
}

std::atomic<bool> reopenScheduled{false};

}  // namespace

bool AppInstances::isReopenRequest(const std::optional<std::string>& senderBundleID) {
    if (!senderBundleID) return false;
    return *senderBundleID == "com.apple.systempreferences" || senderBundleID->starts_with("com.apple.settings.");
}

void AppInstances::sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool AppInstances::waitForOthersToQuit(const std::vector<std::int32_t>& pids, double timeout, double step,
                                       const std::function<bool(std::int32_t)>& alive,
                                       const std::function<void(double)>& sleep) {
    if (pids.empty()) return true;
    double waited = 0;
    for (;;) {
        // The check comes before the timeout test, so the last sleep is followed by one more look.
        // With a timeout of 1 and a step of 0.5 there are three checks and two sleeps before
        // false. `step` must be above zero, or `waited` never grows.
        const bool anyAlive = std::any_of(pids.begin(), pids.end(), alive);
        if (!anyAlive) return true;
        if (waited >= timeout) return false;
        sleep(step);
        waited += step;
    }
}

std::vector<std::string> AppInstances::openTool() {
    {
        std::lock_guard lock(openToolRegistry().mutex);
        if (openToolRegistry().command) return *openToolRegistry().command;
    }
    // The variable's whole value becomes one argument; it is not split at spaces.
    if (auto configured = sys::environmentValue("TARNHOLLOW_OPEN")) return {*configured};
    return {"/usr/bin/open"};
}

void AppInstances::setOpenTool(std::optional<std::vector<std::string>> command) {
    std::lock_guard lock(openToolRegistry().mutex);
    // An empty list counts as no registration, so openTool() never returns a registered command
    // that lacks a program.
    if (command && command->empty()) command.reset();
    openToolRegistry().command = std::move(command);
}

std::expected<pid_t, std::string> AppInstances::openAfterASecond(const std::string& bundlePath, bool inBackground) {
    // The path and the tool travel as arguments ("$0" and "$@"), never as
    // part of the command text, so a path with spaces or quotes stays one
    // argument and cannot change what the shell runs.
    std::vector<std::string> arguments{
        "-c", inBackground ? "sleep 1; exec \"$@\" -g \"$0\"" : "sleep 1; exec \"$@\" \"$0\"", bundlePath};
    const auto tool = openTool();
    // The shell takes the first word after the script as $0 and the rest as $@. With the default
    // tool, $0 is the bundle path and $@ is /usr/bin/open.
    arguments.insert(arguments.end(), tool.begin(), tool.end());
    auto child = sys::spawnProcess(sys::SpawnOptions{
        .path = "/bin/sh",
        .arguments = std::move(arguments),
        .input = sys::Stdio::null,
        .output = sys::Stdio::null,
        .error = sys::Stdio::null,
        .newProcessGroup = true,
    });
    if (!child) return std::unexpected(child.error());
    return child->pid;
}

bool AppInstances::reopenIsScheduled() { return reopenScheduled.load(); }

void AppInstances::reopenAfterQuit(const std::string& bundlePath) {
    if (reopenScheduled.load()) return;
    if (!bundlePath.ends_with(".app")) return;
    reopenScheduled = true;
    auto opener = openAfterASecond(bundlePath);
    if (!opener) {
        log("couldn't arrange to reopen: " + opener.error());
        return;
    }
    // Not waited for; reap it whenever it ends so that it leaves no zombie
    // while the app is still quitting.
    std::thread([pid = *opener] { sys::waitForExit(pid); }).detach();
    log("will reopen after quitting");
}

}  // namespace tarnhollow::engine
