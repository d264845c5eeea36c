/*
 * Checks how Diagnostics saves reports and how it packs them into a zip archive for export.
 * Reports go into temporary folders with a fixed time passed in, so names, order and pruning can
 * be compared exactly. The export tests redirect the folders through environment variables, make
 * an archive, then open it with libzip to compare its entries and texts. The log is shared by the
 * whole process, so tests compare line counts before and after, or search for text of their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fmt/format.h>

#include "Platform/System/Folders.h"
#include "Support/EnvironmentScope.h"
#include "Support/FileFacts.h"
#include "Support/FilledPipe.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Foundation/Diagnostics.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {
namespace {

using tarnhollow::testing::fileMode;

namespace fs = std::filesystem;
using tarnhollow::testing::EnvironmentScope;
using tarnhollow::testing::TempDir;
using Time = Diagnostics::Time;

// std::tm counts years from 1900 and months from 0, so 2024 and March become 124 and 2. timegm
// reads the fields as UTC, which keeps the expected stamps the same in whatever time zone the
// tests run.
Time utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return std::chrono::system_clock::from_time_t(::timegm(&t));
}

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// comparison.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes the parent folders and writes the file's own name as its text, which lets a test recognise
// the file by its contents later. Without a time, the file keeps the moment it was written.
void touch(const fs::path& path, std::optional<Time> modified = std::nullopt) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << path.filename().string();
    if (!modified) return;
    // The array holds access time and then modification time, both set to the same whole second.
    const timespec times[2] = {{std::chrono::system_clock::to_time_t(*modified), 0},
                               {std::chrono::system_clock::to_time_t(*modified), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Directory iteration has no fixed order, so the names are sorted before they are compared.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DiagnosticsReportTests, NamesCarryStampAndCleanedKindWithNumberedFallback) {
    TempDir dir;
    const auto at = utc(2024, 3, 5, 8, 5, 7);
    const std::string cpuLine = "saved a cpu usage! report from macOS: 20240305-080507-cpuusage.json";
    // Other tests in this process may have logged the same line, so the check below looks for one
    // more than this count.
    const auto before = testing::logLinesContaining(cpuLine).size();
    // The same stamp and kind three times over gives crash, crash-2 and crash-3.
    for (int i = 0; i < 3; ++i) Diagnostics::save("{}", "crash", "json", dir.path(), at);
    Diagnostics::save("x", "cpu usage!", "json", dir.path(), at);
    // A kind that is empty, or has nothing left after cleaning such as "?!", becomes "report". The
    // two share a name, so the second is numbered.
    Diagnostics::save("x", "", "txt", dir.path(), at);
    Diagnostics::save("x", "?!", "txt", dir.path(), at);
    Diagnostics::save("x", "hang-sample", "txt", dir.path(), at);
    // The numbered names sort ahead of the plain one because "-" comes before "." in ASCII.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{
                                       "20240305-080507-cpuusage.json",
                                       "20240305-080507-crash-2.json",
                                       "20240305-080507-crash-3.json",
                                       "20240305-080507-crash.json",
                                       "20240305-080507-hang-sample.txt",
                                       "20240305-080507-report-2.txt",
                                       "20240305-080507-report.txt",
                                   }));
    EXPECT_EQ(fileMode(dir / "20240305-080507-crash.json"), 0600u);
    // The log keeps the kind as it was given.
    EXPECT_EQ(testing::logLinesContaining(cpuLine).size(), before + 1);
}

TEST(DiagnosticsReportTests, SavedReportsHavePlainSlashesAndCutAddresses) {
    TempDir dir;
    // The raw string holds JSON's escaped slashes as they are. The address is cut after its host,
    // with an ellipsis for the path and query, while the note "a\/b" only loses its backslash.
    Diagnostics::save(R"({"url":"https:\/\/example.com\/private\/page?id=7","note":"a\/b"})", "diagnostic", "json",
                      dir / "reports", utc(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(read(dir / "reports" / "20240101-000000-diagnostic.json"),
              "{\"url\":\"https://example.com/\u2026\",\"note\":\"a/b\"}");
    // The reports folder did not exist before, so this also shows that saving creates it, open to
    // its owner alone.
    EXPECT_EQ(fileMode(dir / "reports"), 0700u);
}

TEST(DiagnosticsReportTests, PruningKeepsTheTwentyNewestReportsOnly) {
    TempDir dir;
    // Days 1 to 20 of January, alternating txt for even i and json for odd, so that both kinds
    // count towards the same limit. This is why the 1st is a .txt and the 2nd a .json below.
    for (int i = 0; i < 20; ++i) touch(dir / fmt::format("202401{:02}-000000-crash.{}", i + 1, i % 2 ? "json" : "txt"));
    touch(dir / "20230101-000000-crash.unreadable");
    touch(dir / "notes.md");
    Diagnostics::save("{}", "hang", "json", dir.path(), utc(2024, 2, 1, 0, 0, 0));
    const auto names = namesIn(dir.path());
    // Twenty reports plus the two other files make 22. The new one makes 23 and pruning takes one
    // away, back to 22.
    EXPECT_EQ(names.size(), 22u);
    EXPECT_FALSE(fs::exists(dir / "20240101-000000-crash.txt"));
    EXPECT_TRUE(fs::exists(dir / "20240102-000000-crash.json"));
    // It has the oldest stamp of all and still stays, so .unreadable files are neither counted nor
    // pruned.
    EXPECT_TRUE(fs::exists(dir / "20230101-000000-crash.unreadable"));
    EXPECT_TRUE(fs::exists(dir / "notes.md"));
}

// Twenty reports stamped ahead of the clock (one that ran ahead, then was set
// back): a report saved now is kept, and the one saved longest ago goes.
TEST(DiagnosticsReportTests, PruningGoesByWhenReportsWereSavedNotByTheirStamps) {
    TempDir dir;
    const auto now = std::chrono::system_clock::now();
    std::vector<std::string> ahead;
    for (int i = 0; i < 20; ++i) {
        // Even reports are stamped 13 hours ahead and odd ones 1 hour, so the order of the stamps
        // disagrees with the order of saving. The modification times below run in saving order,
        // one minute apart, starting a day ago. Going by stamps, the report saved now would look
        // like the oldest and be the one to go.
        const auto stamp = now + std::chrono::hours(i % 2 ? 1 : 13) + std::chrono::seconds(i);
        ahead.push_back(Diagnostics::reportName(stamp, "crash", "json", dir.path()));
        touch(dir / ahead.back(), now - std::chrono::hours(24) + std::chrono::minutes(i));
    }
    // Worked out before saving, while the name is still free. Once the file exists, the same
    // question would give a numbered name.
    const std::string saved = Diagnostics::reportName(now, "hang-sample", "txt", dir.path());
    Diagnostics::save("{}", "hang-sample", "txt", dir.path(), now);
    // Twenty plus the new one is 21, and one is pruned.
    EXPECT_EQ(namesIn(dir.path()).size(), 20u);
    EXPECT_TRUE(fs::exists(dir / saved));
    EXPECT_FALSE(fs::exists(dir / ahead.front()));
    EXPECT_TRUE(fs::exists(dir / ahead.back()));
}

TEST(DiagnosticsReportTests, ReportDateReadsTheStamp) {
    // What follows the stamp, the kind and the number here, plays no part in the date.
    EXPECT_EQ(Diagnostics::reportDate("20240305-080507-crash-2.json"), utc(2024, 3, 5, 8, 5, 7));
    EXPECT_FALSE(Diagnostics::reportDate("crash.json"));
    // Month 13 has the right shape but is not a date.
    EXPECT_FALSE(Diagnostics::reportDate("20241305-080507-crash.json"));
    // Here the dash comes after seven digits instead of eight.
    EXPECT_FALSE(Diagnostics::reportDate("2024030-5080507"));
}

TEST(DiagnosticsArchiveTests, ContentsInGatheringOrder) {
    TempDir dir;
    const auto now = utc(2024, 6, 30, 12, 0, 0);
    const auto days = [&](int n) { return now - std::chrono::hours(24 * n); };
    touch(dir / "logs" / "custom.log");
    touch(dir / "logs" / "custom.log.2");
    touch(dir / "reports" / "b.json");
    touch(dir / "reports" / "a.txt");
    touch(dir / "reports" / "c.unreadable");
    touch(dir / "reports" / "d.log");
    touch(dir / "recovery" / "123.json");
    touch(dir / "recovery" / "123.lock");
    // Thirteen and fifteen days sit on either side of the age limit for system reports: the first
    // is gathered and the second is not.
    touch(dir / "system" / "Tarnhollow-2024-06-17.ips", days(13));
    touch(dir / "system" / "tarnhollow.crash", days(1));
    touch(dir / "system" / "Tarnhollow-old.ips", days(15));
    // This one misses by its name, and the next by its extension. The lower-case tarnhollow.crash
    // above is gathered, so the name is matched without regard to case.
    touch(dir / "system" / "Other-2024.ips", days(1));
    touch(dir / "system" / "Tarnhollow.txt", days(1));

    const auto entries =
        Diagnostics::contents(dir / "logs" / "custom.log", dir / "reports", dir / "recovery", dir / "system", now);
    std::vector<std::string> names;
    for (const auto& [name, source] : entries) names.push_back(name);
    // The log is filed under a fixed name whatever it is called on disk, and a rotated log keeps
    // its number. Within a folder the order is by name, so a.txt precedes b.json although it was
    // made second. d.log and 123.lock are missing because of their extensions.
    EXPECT_EQ(names,
              (std::vector<std::string>{"log/tarnhollow.log", "log/tarnhollow.log.2", "reports/a.txt", "reports/b.json",
                                        "reports/c.unreadable", "recovery/123.json",
                                        "macos-reports/Tarnhollow-2024-06-17.ips", "macos-reports/tarnhollow.crash"}));
    // Each pair carries the real path as its source, so renaming inside the archive does not
    // affect where the copy is read from.
    EXPECT_EQ(entries[1].second, dir / "logs" / "custom.log.2");

    // Missing folders give fewer entries, not an error.
    EXPECT_TRUE(Diagnostics::contents(dir / "none.log", dir / "x", dir / "y", std::nullopt, now).empty());
}

// Returns the entry names in the order the archive stores them, or an empty list if it cannot be
// opened. When a map is given, it is also filled with the contents of the file entries. Folder
// entries, whose names end in "/", are listed but have no contents to read.
std::vector<std::string> zipEntries(const fs::path& archive, std::map<std::string, std::string>* texts = nullptr) {
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) return {};
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        const std::string name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        names.push_back(name);
        if (texts == nullptr || name.ends_with("/")) continue;
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        // The size from the entry's stat is the uncompressed one, so a single read can fetch the
        // whole text.
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        (*texts)[name] = bytes;
    }
    zip_close(zip);
    return names;
}

// Lists the working folders that an export has under the temporary root at this moment. Comparing
// the list before and after shows whether the export removed its own.
std::vector<std::string> stagingFolders() {
    std::vector<std::string> found;
    std::error_code error;
    const auto root = platform::system::temporaryRoot() / AppFolder::name();
    // The overloads taking an error code do not throw, so a root that does not exist yet gives an
    // empty list.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("tarnhollow-diagnostics-")) found.push_back(it->path());
    }
    return found;
}

TEST(DiagnosticsArchiveTests, ExportMakesTheArchiveTreeAndLeavesNoStaging) {
    TempDir dir;
    EnvironmentScope reports("TARNHOLLOW_REPORTS", (dir / "reports").string());
    // A private temporary root of its own: other tests' exports, running at
    // the same time, stage in the shared one.
    const fs::path runtime = dir / "runtime";
    fs::create_directories(runtime);
    // A runtime directory is meant to be accessible to its owner only, so the stand-alone one is
    // given the same permissions.
    fs::permissions(runtime, fs::perms::owner_all);
    EnvironmentScope temporary("XDG_RUNTIME_DIR", runtime.string());
    touch(dir / "reports" / "20240101-000000-crash.json");
    touch(dir / "recovery" / "4242.json");
    // Unique text, so finding it in the archived log shows that this test's line got there and not
    // one from an earlier run.
    const std::string marker = testing::uniqueMarker("export");
    log(marker);
    // Taken after the temporary root has been redirected, so that both listings look in the same
    // place.
    const auto stagingBefore = stagingFolders();

    auto archive = Diagnostics::exportArchive(dir / "out" / "Exports", "1.2.3", dir / "recovery");
    ASSERT_TRUE(archive) << archive.error().message;
    EXPECT_TRUE(std::regex_match(archive->filename().string(),
                                 std::regex(R"(Tarnhollow diagnostics \d{4}-\d{2}-\d{2} \d{2}\.\d{2}\.zip)")))
        << archive->filename();
    EXPECT_EQ(fileMode(*archive), 0600u);
    // Neither "out" nor "Exports" existed, so the export had to create the target folder, and it
    // did so for the owner only.
    EXPECT_EQ(fileMode(dir / "out" / "Exports"), 0700u);
    EXPECT_EQ(stagingFolders(), stagingBefore);

    std::map<std::string, std::string> texts;
    const auto names = zipEntries(*archive, &texts);
    const std::string top = "Tarnhollow diagnostics/";
    // A folder's entry comes before the files in it, and the system summary comes last.
    EXPECT_EQ(names, (std::vector<std::string>{top, top + "log/", top + "log/tarnhollow.log", top + "reports/",
                                               top + "reports/20240101-000000-crash.json", top + "recovery/",
                                               top + "recovery/4242.json", top + "system.txt"}));
    // The log was flushed before it was copied.
    EXPECT_NE(texts[top + "log/tarnhollow.log"].find(marker), std::string::npos);
    const auto& summary = texts[top + "system.txt"];
    EXPECT_TRUE(std::regex_match(summary, std::regex("Tarnhollow 1\\.2\\.3\nLinux .+\nMachine .+, \\d+ cores, \\d+ GB\n"
                                                     "Up \\d+ h; low power mode (on|off)\nExported "
                                                     "\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z\n")))
        << summary;

    // A second export in the same minute gets " 2" before ".zip". Earlier
    // runs in this process may have logged the same names already.
    const std::string exported = "exported diagnostics: ";
    const auto exportsBefore = testing::logLinesContaining(exported).size();
    auto second = Diagnostics::exportArchive(dir / "out" / "Exports", "1.2.3", dir / "recovery");
    ASSERT_TRUE(second);
    const std::string first = archive->filename().string();
    // The clock may pass into the next minute between the two exports, and the second name then
    // needs no number. The comparison leaves off the four characters of ".zip" and checks the " 2"
    // only when the minutes agree.
    if (second->filename().string().substr(0, first.size() - 4) == first.substr(0, first.size() - 4)) {
        EXPECT_EQ(second->filename().string(), first.substr(0, first.size() - 4) + " 2.zip");
    }
    const auto exports = testing::logLinesContaining(exported);
    ASSERT_EQ(exports.size(), exportsBefore + 1);
    EXPECT_TRUE(exports.back().ends_with(exported + second->filename().string())) << exports.back();
}

// The system's crash folder is shared: another user can leave a link to the
// person's own private file, a pipe, a huge sparse file or a file of theirs
// under a name the export gathers. Only the person's own plain files within
// the bound go into the archive; each other one is left out and logged, and
// the export neither waits on the pipe nor reads the huge file.
TEST(DiagnosticsArchiveTests, SystemReportsThatAreNotThePersonsOwnPlainFilesAreLeftOut) {
    TempDir dir;
    EnvironmentScope reports("TARNHOLLOW_REPORTS", (dir / "reports").string());
    EnvironmentScope system("TARNHOLLOW_SYSTEM_REPORTS", (dir / "crash").string());
    fs::create_directories(dir / "reports");
    touch(dir / "crash" / "Tarnhollow-own.crash");
    std::ofstream(dir / "secret.txt") << "the person's secret";
    fs::permissions(dir / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(dir / "secret.txt", dir / "crash" / "Tarnhollow-link.ips");
    // The pipe is filled beforehand so that a reader would take bytes from it. The last line of
    // the test asks whether they are all still there.
    tarnhollow::testing::FilledPipe pipe(dir / "crash" / "Tarnhollow-pipe.hang", std::string(64, 'x'));
    ASSERT_TRUE(pipe.made());
    const fs::path huge = dir / "crash" / "Tarnhollow-huge.spin";
    std::ofstream(huge).close();
    // 64 GiB by length only. The file is sparse, so it takes up almost no disk space, but reading
    // it through would take very long.
    fs::resize_file(huge, std::uintmax_t{64} << 30);
    std::vector<std::pair<std::string, std::string>> leftOut = {
        {"Tarnhollow-link.ips", "is a symbolic link"},
        {"Tarnhollow-pipe.hang", "is not a regular file"},
        {"Tarnhollow-huge.spin", "is larger than"},
    };
    // Only root can give a file away; as anyone else that case is not made.
    if (::geteuid() == 0) {
        touch(dir / "crash" / "Tarnhollow-theirs.crash");
        ASSERT_EQ(::chown((dir / "crash" / "Tarnhollow-theirs.crash").c_str(), 4242, 4242), 0);
        leftOut.emplace_back("Tarnhollow-theirs.crash", "belongs to another user");
    }

    auto archive = Diagnostics::exportArchive(dir / "out", "1.0", dir / "recovery");
    ASSERT_TRUE(archive) << archive.error().message;
    std::map<std::string, std::string> texts;
    const std::string top = "Tarnhollow diagnostics/";
    std::vector<std::string> systemEntries;
    for (const auto& name : zipEntries(*archive, &texts)) {
        if (name.starts_with(top + "macos-reports/")) systemEntries.push_back(name.substr(top.size()));
    }
    EXPECT_EQ(systemEntries, (std::vector<std::string>{"macos-reports/", "macos-reports/Tarnhollow-own.crash"}));
    EXPECT_EQ(texts[top + "macos-reports/Tarnhollow-own.crash"], "Tarnhollow-own.crash");
    // Searches the text of every entry, so the linked file's contents would be found under
    // whatever name they had been stored.
    for (const auto& [entry, text] : texts) EXPECT_EQ(text.find("the person's secret"), std::string::npos) << entry;
    for (const auto& [name, reason] : leftOut) {
        const auto lines = testing::logLinesContaining("left out of the diagnostics: macos-reports/" + name);
        // Stops here when nothing was logged, since back() on an empty vector is undefined.
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_NE(lines.back().find(reason), std::string::npos) << lines.back();
    }
    EXPECT_TRUE(pipe.untouched());
}

TEST(DiagnosticsArchiveTests, UnwritableTargetIsAnError) {
    TempDir dir;
    touch(dir / "file");
    // A plain file stands where a folder is needed, so creating the target fails even for root,
    // whom permissions alone would not stop.
    auto archive = Diagnostics::exportArchive(dir / "file" / "Exports", "1.0", dir / "recovery");
    ASSERT_FALSE(archive);
    EXPECT_FALSE(archive.error().message.empty());
}

}  // namespace
}  // namespace tarnhollow::engine
