#pragma once
// Process-level helpers the app shell uses around its own life: whether a
// quit request came from the system settings app, waiting at launch for other
// copies of the app to quit, and having the app opened again shortly after it
// quits. Main thread only.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "Platform/System/ProcessFacts.h"

namespace tarnhollow::engine {

struct AppInstances {
    // The sender is the settings app ("com.apple.systempreferences" or an
    // identifier beginning with "com.apple.settings.").
    static bool isReopenRequest(const std::optional<std::string>& senderBundleID);

    // Checks the processes every `step` seconds until none is alive (true) or
    // the steps add up to `timeout` (false); by default a process is alive
    // while it exists. Blocks the calling thread.
    static bool waitForOthersToQuit(const std::vector<std::int32_t>& pids, double timeout, double step,
                                    const std::function<bool(std::int32_t)>& alive = platform::system::processExists,
                                    const std::function<void(double)>& sleep = sleepFor);

    // Once per process: starts a shell that outlives the app, waits one
    // second and opens the bundle again through the desktop's open tool.
    // Paths that do not end in ".app" are ignored.
    static void reopenAfterQuit(const std::string& bundlePath);
    // Whether reopenAfterQuit() arranged for a new copy: this one's desktop
    // is then left to it.
    static bool reopenIsScheduled();

    // Starts a shell that waits one second and opens the bundle through the
    // open tool, in a process group of its own so that it outlives the
    // caller apart from its signals; not waited for. Why not, when it could
    // not start. In the background (the tool's "-g"), the app opens without
    // coming to the front.
    static std::expected<pid_t, std::string> openAfterASecond(const std::string& bundlePath,
                                                             bool inBackground = false);

    // The open tool: a command that opens the bundle path given as its last
    // argument through the desktop, with "-g" before it for the background.
    // The platform layer registers it; else TARNHOLLOW_OPEN names it; else
    // "/usr/bin/open".
    static std::vector<std::string> openTool();
    static void setOpenTool(std::optional<std::vector<std::string>> command);

    // Suspends the calling thread.
    static void sleepFor(double seconds);
};

}  // namespace tarnhollow::engine
