// Crash-report files, the diagnostics version text and the usage-count
// adapter's settings and deletion draft.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/EnvironmentScope.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/CrashReports.h"
#include "TarnhollowApp/FileManagerReveal.h"
#include "TarnhollowApp/LiveTelemetry.h"
#include "TarnhollowEngine/Foundation/Diagnostics.h"

using namespace tarnhollow::app;
using nlohmann::json;
using tarnhollow::platform::foundation::Date;
using tarnhollow::platform::foundation::UUID;
namespace fs = std::filesystem;

namespace {

// Checks how crash payloads are saved and found again, how the diagnostics describe the app and
// export an archive, and how the usage-count adapter reads its settings and drafts a deletion
// mail. Payloads go through didReceive into a temporary folder and come back through
// CrashReportFolder, which selects them by date. The adapters get their settings from a Bundle
// built in the test, and callbacks record what they try to open. Two tests go further: the export
// writes real archives under a temporary home, and the last one starts a real shell script.
TEST(CrashReports, KindNamesWhatThePayloadHolds) {
    // The parts of a name have a fixed order: the json type sorts its keys, which puts the cpu
    // section before the crash one, yet the answer is "crash-cpu". A section with an empty list
    // counts as absent, and with nothing left the name is "diagnostic".
    const std::vector<std::pair<json, std::string>> cases{
        {json{{"diskWriteExceptionDiagnostics", {1}}}, "disk"},
        {json{{"crashDiagnostics", {1}}, {"cpuExceptionDiagnostics", {1}}}, "crash-cpu"},
        {json{{"hangDiagnostics", {1}}, {"crashDiagnostics", {1}}}, "crash-hang"},
        {json{{"crashDiagnostics", json::array()}}, "diagnostic"},
        {json::object(), "diagnostic"},
    };
    for (const auto& [payload, kind] : cases) EXPECT_EQ(CrashReports::kind(payload), kind) << payload.dump();
}

TEST(CrashReports, SavedPrivatelyAndReadBackByDate) {
    tarnhollow::testing::TempDir temp;
    const double end = 1'800'000'000;  // seconds since 1970
    // One crash and one hang, dated 60 seconds apart, so that a cut-off date can fall before, on
    // or between them.
    CrashReports::didReceive(
        {json{{"crashDiagnostics", {{{"diagnosticMetaData", {{"exceptionType", 1}}}}}}, {"timeStampEnd", end}},
         json{{"hangDiagnostics", {1}}, {"timeStampEnd", end + 60}}},
        temp.path());
    // Not a report, so the count of two further down also shows that the reader passes over other
    // files.
    std::ofstream(temp / "notes.md") << "ignored";
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        if (entry.path().extension() != ".json") continue;
        saved.push_back(entry.path());
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        // The mask drops the file-type bits and leaves the permissions, which must allow the owner
        // alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    }
    EXPECT_EQ(saved.size(), 2u);

    const Date first = Date::fromUnix(end);
    // Only reports strictly newer than the given date are returned, so one second is taken off to
    // include the first.
    auto all = CrashReportFolder::reports(first - 1, temp.path());
    ASSERT_EQ(all.size(), 2u);
    for (const auto& report : all) {
        // Told apart by name, because the order of the result is not assumed. Only the crash
        // report carries its contents; the hang is listed with none.
        if (report.name.find("crash") != std::string::npos) {
            EXPECT_EQ(report.date, first);
            EXPECT_FALSE(report.contents.empty());
            // The numeric exception type 1 saved above comes back as its Mach name.
            EXPECT_EQ(report.event()->parameters().at("exceptionType"), "EXC_BAD_ACCESS");
        } else {
            EXPECT_TRUE(report.contents.empty());
        }
    }
    EXPECT_EQ(CrashReportFolder::reports(first, temp.path()).size(), 1u);  // one dated exactly then is not newer
    // The hang is dated exactly 60 seconds after the crash, so this cut-off leaves out both.
    EXPECT_TRUE(CrashReportFolder::reports(first + 60, temp.path()).empty());
    EXPECT_TRUE(CrashReportFolder::reports(first, temp / "missing").empty());
}

// The build number goes in brackets after the version, and "dev" stands in when the bundle has no
// version string.
TEST(LiveDiagnostics, VersionTextFromTheBundle) {
    EXPECT_EQ(
        LiveDiagnostics(Bundle({}, {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "212"}})).appVersion(),
        "1.4 (212)");
    EXPECT_EQ(LiveDiagnostics(Bundle({}, {{"CFBundleVersion", "212"}})).appVersion(), "dev (212)");
}

// The home folder must match whole path components, so /home/anabel is not inside /home/ana. A
// home that is unset, relative or just "/" is ignored; with "/" every absolute path would
// otherwise be shortened.
TEST(LiveDiagnostics, APlaceIsTheFolderAsThePersonReadsIt) {
    struct Case {
        const char* folder;
        std::optional<std::string> home;
        const char* place;
    };
    const std::vector<Case> cases{
        {"/home/ana/.local/state/Tarnhollow/Exports", "/home/ana", "~/.local/state/Tarnhollow/Exports"},
        {"/home/ana/.local/state/Tarnhollow/Exports", "/home/ana/", "~/.local/state/Tarnhollow/Exports"},
        {"/home/anabel/Exports", "/home/ana", "/home/anabel/Exports"},
        {"/home/ana", "/home/ana", "~"},
        {"/srv/state/Tarnhollow/Exports", "/home/ana", "/srv/state/Tarnhollow/Exports"},
        {"/srv/Exports", std::nullopt, "/srv/Exports"},
        {"/srv/Exports", "relative", "/srv/Exports"},
        {"/srv/Exports", "/", "/srv/Exports"},
    };
    for (const auto& c : cases) EXPECT_EQ(placeOf(c.folder, c.home), c.place) << c.folder;
}

// The outer optional stays empty until the export has finished, and the inner one is empty when
// the export gave no folder. The caller detaches this task, so both pointers must stay valid until
// it ends.
tarnhollow::platform::dispatch::Task<void> exportInto(LiveDiagnostics* diagnostics, bool reveal,
                                                     std::optional<std::optional<std::string>>* place) {
    *place = co_await diagnostics->exportArchive(reveal);
}

TEST(LiveDiagnostics, AnExportNamesTheFolderItIsInAndShowsIt) {
    tarnhollow::testing::TempDir home;
    // Both variables have to be set before the exports folder is worked out, so that the archive
    // and the "~" in its place come from the temporary home.
    tarnhollow::testing::EnvironmentScope homeScope("HOME", home.path().string());
    tarnhollow::testing::EnvironmentScope state("XDG_STATE_HOME", (home / ".local/state").string());
    // Where this build's log lives, under the person's state folder.
    const fs::path exports = tarnhollow::engine::Diagnostics::exportsDirectory();
    ASSERT_EQ(exports.parent_path().parent_path(), home / ".local/state");
    std::vector<std::string> opened, logged;
    LiveDiagnostics diagnostics(Bundle({}, json::object()),
                                FileManagerReveal{.openFolder =
                                                      [&](const std::string& folder) {
                                                          opened.push_back(folder);
                                                          // Answering false says that the folder was not
                                                          // opened, which pushes the reveal on to its last
                                                          // resort, the log line.
                                                          return false;
                                                      },
                                                  .log = [&](const std::string& line) { logged.push_back(line); }});
    // The quiet export goes first, while the list of opened folders is still empty; the second
    // pass can then expect exactly one entry.
    for (const bool reveal : {false, true}) {
        std::optional<std::optional<std::string>> place;
        exportInto(&diagnostics, reveal, &place).detach();
        // The export finishes through the main run loop, so the test must run that loop itself,
        // here for at most 30 seconds.
        ASSERT_TRUE(tarnhollow::platform::dispatch::RunLoop::main().runUntil([&] { return place.has_value(); }, 30));
        ASSERT_TRUE(*place);
        // The middle folder's name is taken from the real path instead of being spelled out, so
        // the check holds whatever name this build uses.
        EXPECT_EQ(**place, "~/.local/state/" + exports.parent_path().filename().string() + "/Exports");
        std::vector<fs::path> archives;
        for (const auto& entry : fs::directory_iterator(exports))
            archives.push_back(entry.path());
        ASSERT_FALSE(archives.empty());
        if (!reveal) {
            EXPECT_TRUE(opened.empty()) << "shown without being asked to";
            continue;
        }
        // No session bus here and no program took the folder: the log says where it is.
        EXPECT_EQ(opened, std::vector<std::string>{exports.string()});
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_TRUE(logged[0].starts_with("no file manager to show ")) << logged[0];
        EXPECT_TRUE(logged[0].ends_with("; it is in " + exports.string()))
            << logged[0];
    }
}

TEST(LiveTelemetry, SettingsFromTheBundle) {
    struct Case {
        json info;
        bool configured;
        bool testMode;
    };
    // An id that is blank or not a string leaves the adapter unconfigured. Test mode is on unless
    // the bundle holds a real boolean false: a missing value and the text "no" both keep it on.
    const std::vector<Case> cases{
        {json{{"TNTelemetryAppID", " \t "}}, false, true},
        {json{{"TNTelemetryAppID", 7}}, false, true},
        {json{{"TNTelemetryAppID", " app-1 "}, {"TNTelemetryTestMode", false}}, true, false},
        {json{{"TNTelemetryAppID", "app-1"}, {"TNTelemetryTestMode", "no"}}, true, true},
    };
    for (const auto& c : cases) {
        LiveTelemetry telemetry(Bundle({}, c.info), nullptr);
        EXPECT_EQ(telemetry.isConfigured(), c.configured) << c.info.dump();
        EXPECT_EQ(telemetry.testMode(), c.testMode) << c.info.dump();
    }
    EXPECT_EQ(LiveTelemetry(Bundle({}, {{"TNTelemetryAppID", " app-1 "}}), nullptr).appID(), "app-1");
    // The plain http address in the bundle is not taken up, and the built-in https collector stays
    // in use.
    EXPECT_EQ(LiveTelemetry(Bundle({}, {{"TNTelemetryURL", "http://collector.example/"}}), nullptr).collector(),
              "https://usage.velmorra.io/v1/signals");
}

TEST(LiveTelemetry, DeletionOpensADraftAndSaysWhetherItDid) {
    const UUID id = UUID::random();
    std::vector<std::string> opened;
    bool opens = false;
    // The callback reads the flag by reference, so one adapter can be shown a failed opening and
    // then a successful one. Both attempts are recorded, hence two addresses.
    LiveTelemetry telemetry(Bundle({}, json::object()), [&](const std::string& address) {
        opened.push_back(address);
        return opens;
    });
    EXPECT_FALSE(telemetry.requestDeletion(id));
    opens = true;
    EXPECT_TRUE(telemetry.requestDeletion(id));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(
        opened[1].starts_with("mailto:support@velmorra.io?subject=Delete%20my%20Tarnhollow%20usage%20data&body="));
    // The encoded ": " and the id come last in the body, so the person's message carries the exact
    // id to delete.
    EXPECT_TRUE(opened[1].ends_with("%3A%20" + id.uuidString()));
}

TEST(LiveTelemetry, TheMailProgramIsNotWaitedFor) {
    // A mail program that keeps its draft open until the test lets it go
    // (or, were it waited for, 20 seconds pass and it fails).
    tarnhollow::testing::TempDir temp;
    const fs::path program = temp / "mail", release = temp / "release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    // Opening a named pipe for reading blocks until someone opens it for writing, which holds the
    // script in place. The stream is a temporary that closes at the end of this statement, so the
    // script is complete on disk before it is started.
    std::ofstream(program) << "#!/bin/sh\nexec timeout 20 sh -c 'read line < " << release.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    // Nobody has written to the pipe yet, so an answer of true here means the opener returned
    // while the program was still running.
    EXPECT_TRUE(LiveTelemetry::defaultOpener(program.string())(LiveTelemetry::deletionAddress(UUID::random())));
    // Back before the program ended: let it go now.
    std::ofstream(release) << "done\n";
    // Not waiting must not hide a failed start: a program that does not exist still answers false.
    EXPECT_FALSE(LiveTelemetry::defaultOpener((temp / "missing").string())("mailto:x"));
}

}  // namespace
