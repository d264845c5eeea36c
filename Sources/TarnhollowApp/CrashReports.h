// Saved crash and hang reports. `CrashReports::didReceive` saves diagnostic
// payloads (the JSON the system's diagnostics delivery hands over: lists
// "crashDiagnostics", "hangDiagnostics", "cpuExceptionDiagnostics",
// "diskWriteExceptionDiagnostics" and the end of the period,
// "timeStampEnd", seconds since 1970) as report files named after what they
// hold. `CrashReportFolder::reports` reads report files back for the
// usage counts: those dated after a moment, contents read only for crashes
// (through one open that never waits, a plain file of the user's of at most
// 1 MB; anything else counts without them). A payload's texts are saved as
// valid UTF-8 (U+FFFD for what is not).
// `LiveDiagnostics` tells the app's version and writes a diagnostics
// archive when the user asks for one; it answers the folder the archive is
// in as the person reads it ("~/.local/state/Tarnhollow/Exports") and, asked
// to reveal it, shows it in the file manager (FileManagerReveal).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/FileManagerReveal.h"
#include "TarnhollowCore/Flow/TelemetryCenter.h"
#include "TarnhollowCore/Services/OptionalServices.h"

namespace tarnhollow::app {

struct CrashReports {
    // "crash", "hang", "cpu", "disk" joined by "-" for the lists present and
    // not empty, in that order; "diagnostic" when none is.
    static std::string kind(const nlohmann::json& payload);
    // Saves each payload as "<stamp>-<kind>.json" in `folder`, dated with
    // its end time (now when it has none).
    static void didReceive(const std::vector<nlohmann::json>& payloads, const std::filesystem::path& folder);
};

struct CrashReportFolder {
    // Reports in `folder` (the engine's reports folder when none is given)
    // whose time stamp is later than `after`, in listing order.
    static std::vector<core::CrashReport> reports(platform::foundation::Date after,
                                                  const std::optional<std::filesystem::path>& folder = {});
};

class LiveDiagnostics final : public core::DiagnosticsService {
public:
    explicit LiveDiagnostics(const Bundle& bundle, FileManagerReveal reveal = FileManagerReveal::live());
    // The short version with the build in parentheses ("1.4 (212)"); "dev"
    // without a short version.
    std::string appVersion() const override { return appVersion_; }
    platform::dispatch::Task<std::optional<std::string>> exportArchive(bool reveal) override;

private:
    std::string appVersion_;
    FileManagerReveal reveal_;
};

}  // namespace tarnhollow::app
