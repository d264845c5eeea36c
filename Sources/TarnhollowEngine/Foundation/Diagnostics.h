#pragma once
// The report files that help explain a failure, and the archive that packs
// them for the user. Two kinds of report land in one reports folder: the
// crash, hang and resource diagnostics the app shell receives (JSON), and the
// stack samples the recovery watcher takes of a hung app before it stops it
// (text). The folder is pruned to the 20 reports saved last. An export copies the
// log with its two older generations, the saved reports, the recovery records,
// recent crash reports of this app and a short system summary into a private
// staging folder and zips it into a dated archive.
//
// Saved reports go through the log's address cutting; reports, archives and
// everything staged are created 0600 before anything is written to them,
// staging folders 0700 inside the per-user temporary folder. Everything here
// is synchronous and may block (export, sampleHang): call it off the main
// thread.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {

struct Diagnostics {
    using Time = std::chrono::system_clock::time_point;
    // (entry name inside "Tarnhollow diagnostics", source file path)
    using Entry = std::pair<std::string, std::filesystem::path>;

    static constexpr std::size_t keptReports = 20;

    // TARNHOLLOW_REPORTS when set, else "Reports" beside the default log file.
    static std::filesystem::path reportsDirectory();
    // "Exports" beside the default log file.
    static std::filesystem::path exportsDirectory();
    // Where the system keeps its crash reports: TARNHOLLOW_SYSTEM_REPORTS
    // when set, else /var/crash.
    static std::optional<std::filesystem::path> systemReportsDirectory();

    // Writes one report file named after the time (UTC) and the kind, then
    // prunes the folder. Never fails; a failure is one log line.
    static void save(std::string_view report, std::string_view kind, std::string_view ext,
                     const std::filesystem::path& folder, Time at);
    // The time in the first 15 characters of a report's name, when they are a stamp.
    static std::optional<Time> reportDate(std::string_view name);
    // The name a report of this kind would get in the folder now.
    static std::string reportName(Time at, std::string_view kind, std::string_view ext,
                                  const std::filesystem::path& folder);

    // The archive's entries, in order, without "system.txt".
    static std::vector<Entry> contents(const std::filesystem::path& log, const std::filesystem::path& reports,
                                       const std::filesystem::path& recovery,
                                       const std::optional<std::filesystem::path>& system, Time now);
    // Makes the archive in `folder` and returns its path. `recoveryDirectory`
    // is the recovery store's folder.
    static std::expected<std::filesystem::path, EngineStartError> exportArchive(
        const std::filesystem::path& folder, const std::string& appVersion,
        const std::filesystem::path& recoveryDirectory);
    // Takes a stack sample of the process (with gdb) and saves it as a
    // "hang-sample" report. A sample that takes longer than `limit` seconds
    // is given up.
    static constexpr double sampleLimit = 8.0;
    static void sampleHang(std::int32_t pid, double limit = sampleLimit);
    // The debugger that takes hang samples: TARNHOLLOW_GDB names it; else
    // "/usr/bin/gdb".
    static std::string sampler();

    // Five lines about the app and the machine.
    static std::string systemSummary(const std::string& appVersion);

    // Keeps the 20 ".json" and ".txt" files of the folder saved last (by
    // their modification time, not the stamp in their names, which a clock
    // set back makes sort ahead), `justWritten` always among them.
    static void prune(const std::filesystem::path& folder, std::string_view justWritten = {});
};

}  // namespace tarnhollow::engine
