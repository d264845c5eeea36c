/*
 * Turns diagnostic payloads into report files and report files back into dated entries, and has
 * the engine write a diagnostics archive on request. The file name ties the first two together:
 * saving puts a payload's time and kind into it, and reading takes the date from it and looks in
 * it for the word that decides whether the contents are loaded. Damaged input lowers the detail of
 * a report instead of stopping the work. The archive is made on the global pool, and its outcome
 * is answered on the main thread.
 */
#include "TarnhollowApp/CrashReports.h"

#include <chrono>
#include <cmath>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/Folders.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Diagnostics.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::app {

namespace fs = std::filesystem;
using platform::foundation::Date;

namespace {

// A crash report this app saves takes a few kilobytes.
constexpr std::uintmax_t largestCrashReport = 1u << 20;

// A key that is missing, holds something other than an array or holds an empty array counts as
// absent in the same way.
bool holds(const nlohmann::json& payload, const char* key) {
    auto found = payload.find(key);
    return found != payload.end() && found->is_array() && !found->empty();
}

engine::Diagnostics::Time timeOf(const nlohmann::json& payload) {
    auto end = payload.find("timeStampEnd");
    // The clock counts nanoseconds in 64 bits: about 292 years either side
    // of 1970. A time beyond that (a damaged marker or payload) is now.
    constexpr double reach = 9e9;
    // The bound is tested before the cast because 9e9 seconds are 9e18 nanoseconds, just under the
    // 64-bit limit of about 9.22e18. A NaN fails the comparison as well and falls through to the
    // present time.
    if (end != payload.end() && end->is_number() && std::fabs(end->get<double>()) < reach) {
        auto seconds = std::chrono::duration<double>(end->get<double>());
        return engine::Diagnostics::Time(std::chrono::duration_cast<std::chrono::system_clock::duration>(seconds));
    }
    return std::chrono::system_clock::now();
}

// Fractional seconds are kept, so a stamp finer than a second still compares correctly with the
// moment the caller gives.
Date dateOf(engine::Diagnostics::Time time) {
    return Date::fromUnix(std::chrono::duration<double>(time.time_since_epoch()).count());
}

}  // namespace

std::string CrashReports::kind(const nlohmann::json& payload) {
    std::string kind;
    // The order of this table is the order of the words in the name: a payload with disk and crash
    // lists gives "crash-disk", however its keys are arranged.
    const std::pair<const char*, const char*> words[] = {{"crashDiagnostics", "crash"},
                                                         {"hangDiagnostics", "hang"},
                                                         {"cpuExceptionDiagnostics", "cpu"},
                                                         {"diskWriteExceptionDiagnostics", "disk"}};
    if (payload.is_object()) {
        for (const auto& [key, word] : words) {
            if (!holds(payload, key)) continue;
            if (!kind.empty()) kind += '-';
            kind += word;
        }
    }
    // A payload that is no object skips the loop and ends here as "diagnostic" too.
    return kind.empty() ? "diagnostic" : kind;
}

void CrashReports::didReceive(const std::vector<nlohmann::json>& payloads, const fs::path& folder) {
    for (const auto& payload : payloads) {
        // A text in a payload may hold bytes that are not UTF-8 (a marker or a
        // report from outside); they are saved as U+FFFD, never thrown on.
        engine::Diagnostics::save(platform::foundation::json::dump(payload), kind(payload), "json", folder,
                                  payload.is_object() ? timeOf(payload) : std::chrono::system_clock::now());
    }
}

std::vector<core::CrashReport> CrashReportFolder::reports(Date after, const std::optional<fs::path>& folder) {
    std::vector<core::CrashReport> found;
    const fs::path where = folder.value_or(engine::Diagnostics::reportsDirectory());
    std::error_code error;
    fs::directory_iterator listing(where, error);
    // A folder that is missing or can't be opened gives an empty list, the same answer as a folder
    // without reports.
    if (error) return found;
    for (const auto& entry : listing) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".json") && !name.ends_with(".txt")) continue;
        // The date comes from the name, not from the file's modification time, so copying or
        // touching a report doesn't move it. A name without a readable stamp is skipped.
        auto stamp = engine::Diagnostics::reportDate(name);
        if (!stamp) continue;
        const Date date = dateOf(*stamp);
        // Strictly later: a report stamped exactly at `after` is left out, so a caller passing the
        // date of the last report it saw doesn't get that one again.
        if (!(date > after)) continue;
        core::CrashReport report{name, date, {}};
        // Looks for the word anywhere in the name, which also finds combined kinds such as
        // "crash-hang".
        if (name.find("crash") != std::string::npos) {
            // Read through one open that never waits, of a plain file of this
            // user's within the bound; anything else counts with no contents.
            auto text = platform::system::readRegularFile({.file = entry.path(),
                                                           .maximumBytes = largestCrashReport,
                                                           .followLinks = false,
                                                           .owner = ::getuid()});
            if (text) {
                report.contents = std::move(*text);
            } else {
                engine::log(fmt::format("crash report: read {} without its contents: it {}", name,
                                        platform::system::describeFailure(text.error())));
            }
        }
        // Reached after a failed read too; the report then goes in with empty contents.
        found.push_back(std::move(report));
    }
    return found;
}

LiveDiagnostics::LiveDiagnostics(const Bundle& bundle, FileManagerReveal reveal) : reveal_(std::move(reveal)) {
    // Without a short version the build is still appended, as in "dev (212)".
    appVersion_ = bundle.string("CFBundleShortVersionString").value_or("dev");
    if (auto build = bundle.string("CFBundleVersion")) appVersion_ += " (" + *build + ")";
}

platform::dispatch::Task<std::optional<std::string>> LiveDiagnostics::exportArchive(bool reveal) {
    // Both fields are copied before the first suspension, so the work on the pool uses the
    // coroutine's own values and reads no field from another thread.
    const std::string version = appVersion_;
    const FileManagerReveal shower = reveal_;
    co_await platform::dispatch::resumeOn(platform::dispatch::globalPool());
    auto archive = engine::Diagnostics::exportArchive(engine::Diagnostics::exportsDirectory(), version,
                                                      engine::Recovery::directory());
    // Asked here, off the main thread: the file manager answers over the bus.
    if (archive && reveal) (void)shower.show(*archive);
    // Comes before the result is examined, so success and failure both answer on the main thread.
    co_await platform::dispatch::resumeOnMain();
    if (!archive) {
        engine::log("diagnostics export failed: " + archive.error().message);
        co_return std::nullopt;
    }
    co_return placeOf(archive->parent_path(), platform::system::environmentValue("HOME"));
}

}  // namespace tarnhollow::app
