// Crash markers: a child process that crashes with the handler installed
// leaves one, and collecting it saves a crash report the usage counts read
// as a crash of the signal's kind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Support/TempDir.h"
#include "TarnhollowApp/CrashMarker.h"
#include "TarnhollowApp/CrashReports.h"

namespace tarnhollow::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::foundation::Date;

TEST(CrashMarker, MarkerTextBecomesACrashPayload) {
    struct Case {
        const char* text;
        std::optional<int> exceptionType;
        const char* signalName;
    };
    const Case cases[] = {
        {"signal=11\ncode=1\naddress=0x0\ntime=1800000000\npid=42\n", 1, "SIGSEGV"},
        {"signal=7\ntime=1800000000\n", 1, "SIGBUS"},
        {"signal=4\n", 2, "SIGILL"},
        {"signal=8\n", 3, "SIGFPE"},
        {"signal=5\n", 6, "SIGTRAP"},
        {"signal=6\ncode=-6\n", 10, "SIGABRT"},
        {"signal=\n", std::nullopt, ""},
        {"signal=11x\n", std::nullopt, ""},
        {"time=1800000000\n", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto payload = CrashMarker::payload(c.text);
        ASSERT_EQ(payload.has_value(), c.exceptionType.has_value());
        if (!payload) continue;
        EXPECT_EQ(CrashReports::kind(*payload), "crash");
        const auto& meta = (*payload)["crashDiagnostics"][0]["diagnosticMetaData"];
        EXPECT_EQ(meta["exceptionType"], *c.exceptionType);
        EXPECT_EQ(meta["signalName"], c.signalName);
    }
    const auto full = *CrashMarker::payload(cases[0].text);
    EXPECT_EQ(full["timeStampEnd"], 1800000000);
    EXPECT_EQ(full["crashDiagnostics"][0]["diagnosticMetaData"]["faultAddress"], "0x0");
    EXPECT_EQ(full["crashDiagnostics"][0]["diagnosticMetaData"]["pid"], 42);
}

// Runs `crash` in a child with the handler installed, its marker in `folder`;
// answers the child's wait status and its marker.
std::pair<int, fs::path> crashChild(const fs::path& folder, void (*crash)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        CrashMarker::install(CrashMarker::ownFile(folder));
        crash();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {status, folder / ("crash-" + std::to_string(child) + ".marker")};
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CrashMarker, CrashingProcessLeavesAMarkerAndStillEnds) {
    tarnhollow::testing::TempDir dir;
    // A write to a page that allows none (a null write would be caught
    // earlier by the undefined-behaviour sanitizer).
    const auto faults = crashChild(dir.path(), [] {
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    });
    const auto aborts = crashChild(dir.path(), [] { std::abort(); });
    const auto sent = crashChild(dir.path(), [] { ::kill(::getpid(), SIGSEGV); });
    for (const auto& [status, marker] : {faults, aborts, sent}) {
        SCOPED_TRACE(marker.string());
        // Ended by the signal, or by the sanitizer that took it over.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(fs::status(marker).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_TRUE(contentsOf(faults.second).starts_with("signal=11\ncode=2\naddress=0x")) << contentsOf(faults.second);
    EXPECT_TRUE(contentsOf(aborts.second).starts_with("signal=6\n"));
    EXPECT_TRUE(contentsOf(sent.second).starts_with("signal=11\ncode=0\n"));

    // The next launch: each marker becomes a crash report the counts take
    // for a crash, and goes.
    EXPECT_EQ(CrashMarker::collect(dir.path()), 3);
    EXPECT_EQ(CrashMarker::collect(dir.path()), 0);
    const auto reports = CrashReportFolder::reports(Date::fromUnix(0), dir.path());
    ASSERT_EQ(reports.size(), 3u);
    int badAccess = 0, crashes = 0;
    for (const auto& report : reports) {
        auto event = report.event();
        ASSERT_TRUE(event) << report.name;
        const auto parameters = event->parameters();
        badAccess += parameters.at("exceptionType") == "EXC_BAD_ACCESS";
        crashes += parameters.at("exceptionType") == "EXC_CRASH";
    }
    EXPECT_EQ(badAccess, 2);
    EXPECT_EQ(crashes, 1);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().extension(), ".marker") << entry.path();
    }
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A marker's fields are the handler's numbers: a field holding anything else
// (bytes that are not UTF-8 among them) is left out, and whatever a payload
// holds is saved without throwing.
TEST(CrashMarker, FieldsThatAreNotTheHandlersNumbersAreLeftOut) {
    const auto payload = CrashMarker::payload("signal=11\naddress=\xff\ncode=\xfe" "1\npid=7\n");
    ASSERT_TRUE(payload);
    const auto& meta = (*payload)["crashDiagnostics"][0]["diagnosticMetaData"];
    EXPECT_FALSE(meta.contains("faultAddress"));
    EXPECT_FALSE(meta.contains("signalCode"));
    EXPECT_EQ(meta["pid"], 7);
    for (const char* address : {"-1", " 0x10", "0x10 ", "0xg"}) {
        EXPECT_FALSE(CrashMarker::payload(std::string("signal=11\naddress=") + address)
                         ->at("crashDiagnostics")[0]["diagnosticMetaData"]
                         .contains("faultAddress"))
            << address;
    }
    EXPECT_EQ((*CrashMarker::payload("signal=11\naddress=0x7FFF0\n"))["crashDiagnostics"][0]["diagnosticMetaData"]
                  ["faultAddress"],
              "0x7fff0");

    tarnhollow::testing::TempDir dir;
    CrashReports::didReceive({json{{"crashDiagnostics", json::array({json{{"note", "\xff\xfe"}}})}}}, dir.path());
    const auto saved = CrashReportFolder::reports(Date::fromUnix(0), dir.path());
    ASSERT_EQ(saved.size(), 1u);
    // A time the clock can't hold is taken as now.
    for (const char* time : {"18000000000", "-18000000000"}) {
        tarnhollow::testing::TempDir far;
        ASSERT_TRUE(CrashMarker::payload(std::string("signal=11\ntime=") + time));
        CrashReports::didReceive({*CrashMarker::payload(std::string("signal=11\ntime=") + time)}, far.path());
        EXPECT_EQ(CrashReportFolder::reports(Date::fromUnix(0), far.path()).size(), 1u) << time;
    }
    const std::string contents(saved[0].contents.begin(), saved[0].contents.end());
    EXPECT_NE(contents.find("\uFFFD"), std::string::npos) << contents;
}

// Whatever lies in a marker's place is read through one open that never
// waits, within a bound: a pipe, a device behind a link, a huge file and a
// damaged marker are each removed with a line, and the launch goes on.
TEST(CrashMarker, MarkersThatAreNotSmallPlainFilesAreRemovedUnread) {
    tarnhollow::testing::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "crash-101.marker").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "crash-102.marker");
    writeFile(dir / "crash-103.marker", "signal=11\n" + std::string(1 << 20, 'x'));
    writeFile(dir / "crash-104.marker", "signal=11\naddress=\xff\n");
    EXPECT_EQ(CrashMarker::collect(dir.path()), 4);
    const auto reports = CrashReportFolder::reports(Date::fromUnix(0), dir.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].event());
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().extension(), ".marker") << entry.path();
    }
}

// The usage counts read a crash report's contents through the same bounded
// open: a pipe or a huge file named like a crash report counts with none.
TEST(CrashMarker, CrashReportsThatAreNotSmallPlainFilesAreReadWithoutContents) {
    tarnhollow::testing::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "20260101-000000-crash.json").c_str(), 0600), 0);
    writeFile(dir / "20260101-000001-crash.json", std::string(2 << 20, ' '));
    fs::create_symlink("/dev/zero", dir / "20260101-000002-crash.json");
    const auto reports = CrashReportFolder::reports(Date::fromUnix(0), dir.path());
    ASSERT_EQ(reports.size(), 3u);
    for (const auto& report : reports) EXPECT_TRUE(report.contents.empty()) << report.name;
}

}  // namespace
}  // namespace tarnhollow::app
