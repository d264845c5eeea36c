// Crash-report files, the diagnostics version text and the usage-count
// adapter's settings and deletion draft.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Support/TempDir.h"
#include "TarnhollowApp/CrashReports.h"
#include "TarnhollowApp/LiveTelemetry.h"

using namespace tarnhollow::app;
using nlohmann::json;
using tarnhollow::platform::foundation::Date;
using tarnhollow::platform::foundation::UUID;
namespace fs = std::filesystem;

namespace {

TEST(CrashReports, KindNamesWhatThePayloadHolds) {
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
    CrashReports::didReceive(
        {json{{"crashDiagnostics", {{{"diagnosticMetaData", {{"exceptionType", 1}}}}}}, {"timeStampEnd", end}},
         json{{"hangDiagnostics", {1}}, {"timeStampEnd", end + 60}}},
        temp.path());
    std::ofstream(temp / "notes.md") << "ignored";
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        if (entry.path().extension() != ".json") continue;
        saved.push_back(entry.path());
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    }
    EXPECT_EQ(saved.size(), 2u);

    const Date first = Date::fromUnix(end);
    auto all = CrashReportFolder::reports(first - 1, temp.path());
    ASSERT_EQ(all.size(), 2u);
    for (const auto& report : all) {
        if (report.name.find("crash") != std::string::npos) {
            EXPECT_EQ(report.date, first);
            EXPECT_FALSE(report.contents.empty());
            EXPECT_EQ(report.event()->parameters().at("exceptionType"), "EXC_BAD_ACCESS");
        } else {
            EXPECT_TRUE(report.contents.empty());
        }
    }
    EXPECT_EQ(CrashReportFolder::reports(first, temp.path()).size(), 1u);  // one dated exactly then is not newer
    EXPECT_TRUE(CrashReportFolder::reports(first + 60, temp.path()).empty());
    EXPECT_TRUE(CrashReportFolder::reports(first, temp / "missing").empty());
}

TEST(LiveDiagnostics, VersionTextFromTheBundle) {
    EXPECT_EQ(
        LiveDiagnostics(Bundle({}, {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "212"}})).appVersion(),
        "1.4 (212)");
    EXPECT_EQ(LiveDiagnostics(Bundle({}, {{"CFBundleVersion", "212"}})).appVersion(), "dev (212)");
}

TEST(LiveTelemetry, SettingsFromTheBundle) {
    struct Case {
        json info;
        bool configured;
        bool testMode;
    };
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
    EXPECT_EQ(LiveTelemetry(Bundle({}, {{"TNTelemetryURL", "http://collector.example/"}}), nullptr).collector(),
              "https://usage.velmorra.io/v1/signals");
}

TEST(LiveTelemetry, DeletionOpensADraftAndSaysWhetherItDid) {
    const UUID id = UUID::random();
    std::vector<std::string> opened;
    bool opens = false;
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
    EXPECT_TRUE(opened[1].ends_with("%3A%20" + id.uuidString()));
}

}  // namespace
