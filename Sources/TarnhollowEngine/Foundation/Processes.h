#pragma once
// The kernel's facts about processes and about this boot, read from /proc:
// when the machine booted and which boot this is, when a process started,
// whether a debugger is attached, its launch arguments, and whether a browser
// process was started by an automation tool. The recovery record recognises
// its owner after a crash by the boot and start facts; the watcher checks the
// start time and the traced flag before it stops an app.
//
// Every member answers absent, false or 0 when the kernel does not answer;
// none throws or logs; all are safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnhollow::engine {

struct Processes {
    // Seconds since 1970 at boot; 0 when unknown.
    static std::uint64_t bootTime();
    // This boot's identifier; changes at every boot.
    static const std::optional<std::string>& bootSession();

    // The process's start time as the kernel's raw tick count since boot:
    // stable for the life of the process, unaffected by setting the clock,
    // and different for a later process that reuses the id. Absent for an id
    // of 0 or less or a process that does not exist.
    static std::optional<std::uint64_t> startTime(std::int32_t pid);
    // A debugger or tracer is attached.
    static bool isTraced(std::int32_t pid);
    // The launch arguments, argv[0] first, decoded as UTF-8 with replacement.
    static std::optional<std::vector<std::string>> arguments(std::int32_t pid);
    // A browser process started for automation or tests (by its arguments).
    static bool isAutomationBrowser(std::int32_t pid);
    // The rule of isAutomationBrowser for given arguments.
    static bool hasAutomationArgument(const std::vector<std::string>& arguments);
};

}  // namespace tarnhollow::engine
