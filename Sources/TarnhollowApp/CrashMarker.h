// Crashes of the app that arrive as crash reports on its next launch.
//
// `install` takes over the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, SIGABRT). Their handler does only async-signal-safe work: it writes
// a small marker file (the signal, its code, the fault address, the time and
// the process id, as "key=value" lines) whose path was prepared beforehand,
// puts back the handler that was there before (a sanitizer's, or the
// default) and lets the signal go on to it, so the process still ends as it
// would have, with its core. The main thread's handler runs on a stack of its
// own, so a stack overflow still leaves a marker.
//
// `collect`, early in the next launch (off the main thread), reads the
// markers left behind through one open that never waits (a plain file of
// this user's, not a link, at most 4 KB; anything else is removed unread) (each
// process writes its own, "crash-<pid>.marker" in the reports folder), hands
// each to the crash-report intake (CrashReports::didReceive) as a payload
// with one crash diagnostic — its exception type the Mach number of the
// signal's kind, dated with the crash's time — and removes it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tarnhollow::app {

struct CrashMarker {
    // This process's marker: "crash-<pid>.marker" in `reports` (the engine's
    // reports folder when none is given).
    static std::filesystem::path ownFile(const std::optional<std::filesystem::path>& reports = {});

    // Makes the marker's folder and installs the handler (once per process;
    // a later call only changes the file).
    static void install(const std::filesystem::path& marker = ownFile());

    // The payload a marker's text stands for; none when it holds no signal.
    // Only the handler's numbers are taken: a field that is no number (an
    // address with a byte that is not a hex digit) is left out.
    static std::optional<nlohmann::json> payload(const std::string& markerText);
    // The Mach exception number the crash reports give a fatal signal.
    static int machException(int signal);

    // Saves the payload of every other process's marker in `reports` (the
    // engine's reports folder when none is given) as a crash report and
    // removes the marker; answers how many there were.
    static int collect(const std::optional<std::filesystem::path>& reports = {});
};

}  // namespace tarnhollow::app
