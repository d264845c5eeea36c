#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sys/stat.h>

#include "Platform/System/Folders.h"
#include "Support/EnvironmentScope.h"
#include "Support/FileFacts.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {
namespace {

using tarnhollow::testing::fileMode;

namespace fs = std::filesystem;
using tarnhollow::testing::TempDir;

// ---- Address cutting --------------------------------------------------------------

struct RedactCase {
    std::string in;
    std::string out;
};
void PrintTo(const RedactCase& c, std::ostream* out) { *out << c.in; }

class LogPrivacyTests : public ::testing::TestWithParam<RedactCase> {};

TEST_P(LogPrivacyTests, AddressesAreCutToTheirSite) {
    EXPECT_EQ(LogPrivacy::redactURLs(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogPrivacyTests,
    ::testing::Values(RedactCase{"no address here: a:b //c", "no address here: a:b //c"},
                      RedactCase{"open https://example.com/path?q=1 now", "open https://example.com/\u2026 now"},
                      RedactCase{"https://example.com", "https://example.com/"},
                      RedactCase{"https://example.com/", "https://example.com/"},
                      RedactCase{"at http://host:8080/a", "at http://host:8080/\u2026"},
                      RedactCase{"https://example.com?", "https://example.com/\u2026"},
                      RedactCase{"https://example.com/#", "https://example.com/\u2026"},
                      RedactCase{"file:///Users/me/notes.txt", "file:\u2026"},
                      RedactCase{"tab \"https://a.com/x\" <https://b.org/y>",
                                 "tab \"https://a.com/\u2026\" <https://b.org/\u2026>"},
                      RedactCase{"two http://a.com/1 and chrome-extension://id",
                                 "two http://a.com/\u2026 and chrome-extension://id/"},
                      RedactCase{"\u00e9https://a.com/x", "\u00e9https://a.com/\u2026"},
                      RedactCase{"https://a.com/x\u00a0next", "https://a.com/\u2026\u00a0next"},
                      RedactCase{"https://\u4f8b.jp/x", "<address>"}, RedactCase{"https://a.com/%zz", "<address>"}));

// ---- Paths, folder name, switches -------------------------------------------------------

TEST(AppFolderTests, FolderNamePerBundleIdentifier) {
    EXPECT_EQ(AppFolder::name(std::optional<std::string>("io.velmorra.tarnhollow")), "Tarnhollow");
    EXPECT_EQ(AppFolder::name(std::optional<std::string>("io.velmorra.tarnhollow.dev")),
              "Tarnhollow (io.velmorra.tarnhollow.dev)");
    EXPECT_EQ(AppFolder::name(std::optional<std::string>("io.velmorra.tarnhollowx")), "Tarnhollow");
    EXPECT_EQ(AppFolder::name(std::optional<std::string>("com.example.other")), "Tarnhollow");
    EXPECT_EQ(AppFolder::name(std::nullopt), "Tarnhollow");
}

TEST(EngineLogTests, PathRule) {
    std::map<std::string, std::string> env;
    const auto lookup = [&env](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
    const std::string testsLog = (platform::system::temporaryRoot() / "tarnhollow-tests.log").string();

    EXPECT_EQ(EngineLog::resolvePath(lookup, false), EngineLog::defaultPath());
    EXPECT_EQ(EngineLog::resolvePath(lookup, true), testsLog);
    env["TARNHOLLOW_LOG"] = "";
    EXPECT_EQ(EngineLog::resolvePath(lookup, false), EngineLog::defaultPath());
    env["TARNHOLLOW_LOG"] = "/some/where.log";
    EXPECT_EQ(EngineLog::resolvePath(lookup, true), "/some/where.log");

    const fs::path expected = platform::system::logsRoot() / AppFolder::name() / "tarnhollow.log";
    EXPECT_EQ(EngineLog::defaultPath(), expected.string());
}

TEST(EngineLogTests, FullAddressesOnlyForExactlyOne) {
    for (const auto& [value, full] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"1", true}, {"0", false}, {"true", false}, {"1 ", false}, {std::nullopt, false}}) {
        EXPECT_EQ(EngineLog::fullURLs([&](const char*) { return value; }), full) << value.value_or("<unset>");
    }
}

// ---- Time stamps ----------------------------------------------------------------------

class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) : zone_(std::in_place, "TZ", zone) { ::tzset(); }
    ~TimeZoneScope() {
        zone_.reset();
        ::tzset();
    }

private:
    std::optional<tarnhollow::testing::EnvironmentScope> zone_;
};

TEST(LogTimestampTests, LocalTimeWithMillisecondsAndOffset) {
    std::tm utc{};
    utc.tm_year = 2024 - 1900;
    utc.tm_mon = 2;
    utc.tm_mday = 5;
    utc.tm_hour = 8;
    utc.tm_min = 5;
    utc.tm_sec = 7;
    const std::timespec at{::timegm(&utc), 123'999'999};
    {
        TimeZoneScope zone("TST-1");  // one hour east of UTC
        EXPECT_EQ(logTimestamp(at), "2024-03-05T09:05:07.123+01:00");
    }
    {
        TimeZoneScope zone("TST+5:30");
        EXPECT_EQ(logTimestamp(at), "2024-03-05T02:35:07.123-05:30");
    }
    {
        TimeZoneScope zone("UTC0");
        EXPECT_EQ(logTimestamp(at), "2024-03-05T08:05:07.123Z");
    }
}

// ---- The file -----------------------------------------------------------------------------

std::uintmax_t sizeOf(const fs::path& path) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

TEST(LogFileTests, RotatesToTwoOlderGenerationsAndNoMore) {
    TempDir dir;
    const fs::path path = dir / "logs" / "tarnhollow.log";
    LogFile file(path.string());
    const std::string line = std::string(999, 'x') + "\n";

    const auto writeUntilRotated = [&](const fs::path& generation, std::uintmax_t before) {
        for (int i = 0; i < 2100 && sizeOf(generation) == before; ++i) file.write(line);
    };
    writeUntilRotated(path.string() + ".1", 0);
    ASSERT_GE(sizeOf(path.string() + ".1"), static_cast<std::uintmax_t>(LogFile::maxBytes));
    EXPECT_LT(sizeOf(path.string() + ".1"), static_cast<std::uintmax_t>(LogFile::maxBytes) + 32 * 1000);
    EXPECT_LT(sizeOf(path), 32u * 1000u);

    writeUntilRotated(path.string() + ".2", 0);
    ASSERT_TRUE(fs::exists(path.string() + ".2"));
    const auto secondGeneration = sizeOf(path.string() + ".2");
    for (int i = 0; i < 2100; ++i) file.write(line);
    EXPECT_FALSE(fs::exists(path.string() + ".3"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path())) ++files;
    EXPECT_EQ(files, 3u);
    EXPECT_GE(secondGeneration, static_cast<std::uintmax_t>(LogFile::maxBytes));
    EXPECT_EQ(fileMode(path.parent_path()), 0700u);
    EXPECT_EQ(fileMode(path), 0600u);
}

TEST(LogFileTests, DeletedFolderIsRecreatedAtTheNextCheck) {
    TempDir dir;
    const fs::path folder = dir / "state" / "Tarnhollow";
    const fs::path path = folder / "tarnhollow.log";
    LogFile file(path.string());
    file.write("first\n");
    ASSERT_TRUE(fs::exists(path));
    fs::remove_all(dir / "state");
    for (int i = 0; i < 32; ++i) file.write("again\n");
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fileMode(folder), 0700u);
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_GT(sizeOf(path), 0u);
}

TEST(LogFileTests, BrokenFileIsRetriedOnlyAfterThirtySecondsOfUptime) {
    TempDir dir;
    std::uint64_t uptime = 1'000'000'000;
    const fs::path blocker = dir / "blocker";
    std::ofstream(blocker) << "a file where the log folder should be";
    const fs::path path = blocker / "tarnhollow.log";
    LogFile file(path.string(), [&] { return uptime; });

    file.write("lost\n");
    EXPECT_FALSE(file.isOpen());
    fs::remove(blocker);
    uptime += 29'000'000'000ULL;
    file.write("still dropped\n");
    EXPECT_FALSE(file.isOpen());
    uptime += 1'000'000'000ULL;
    file.write("kept\n");
    ASSERT_TRUE(file.isOpen());
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "kept\n");
}

// ---- The pipeline -----------------------------------------------------------------------------

TEST(LogPipelineTests, LinesCarryStampAndCutAddressesInCallOrder) {
    const std::string marker = testing::uniqueMarker("pipeline");
    for (int i = 0; i < 5; ++i) log(marker + " line " + std::to_string(i) + " https://example.com/secret?token=1");
    const auto lines = testing::logLinesContaining(marker);
    ASSERT_EQ(lines.size(), 5u);
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2})  )");
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(std::regex_search(lines[i], stamp)) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(marker + " line " + std::to_string(i) + " https://example.com/\u2026"))
            << lines[i];
    }
}

TEST(LogPipelineTests, LogOnceRemembersUpToFiveThousandTexts) {
    const std::string marker = testing::uniqueMarker("once");
    logOnce(marker);
    logOnce(marker);
    EXPECT_EQ(testing::logLinesContaining(marker).size(), 1u);

    // The memory is emptied when it is full; then the text counts as new.
    for (int i = 0; i < 5000; ++i) logOnce(marker + "-filler-" + std::to_string(i));
    logOnce(marker);
    EXPECT_EQ(testing::logLinesContaining(marker + "-filler-4999").size(), 1u);
    std::size_t exact = 0;
    for (const auto& line : testing::logLinesContaining(marker)) {
        if (line.ends_with("  " + marker)) ++exact;
    }
    EXPECT_EQ(exact, 2u);
}

}  // namespace
}  // namespace tarnhollow::engine
