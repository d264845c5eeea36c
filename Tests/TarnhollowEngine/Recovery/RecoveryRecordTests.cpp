// The recovery record's JSON form, its files and the same-boot test.

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Support/FileFacts.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine {
namespace {

using tarnhollow::testing::fileMode;

using nlohmann::json;
using ::testing::HasSubstr;

// Read as binary, so comparisons see the exact bytes. A missing file gives an empty string, not an
// error.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The mode is set explicitly, because writing to an existing file keeps its old mode and a new one
// depends on the umask. The stream is closed by then, so the text is on file first.
void put(const std::filesystem::path& file, const std::string& text, mode_t mode = 0600) {
    std::ofstream(file, std::ios::binary) << text;
    ::chmod(file.c_str(), mode);
}

// Fills every optional field of the record and leaves a few nested ones unset: the second hidden
// app has no bundleID, and each browser has just the lists and flags of its family. The version
// isn't set, so the default applies.
RecoveryRecord fullRecord() {
    return RecoveryRecord{
        .ownerPID = 4321,
        .ownerStart = 987654321,
        .boot = 1700000000,
        .bootSession = "5f1e",
        .hidden = {{.pid = 10, .bundleID = "com.example.mail"}, {.pid = 11}},
        .browser =
            RecoveryRecord::Browser{
                .bundleID = "com.google.Chrome", .pid = 20, .chromium = true, .restore = {"1", "7"}},
        .pending = {{.bundleID = "com.apple.Safari", .pid = 21, .keepMinimized = std::vector<std::string>{"3"}},
                    {.bundleID = "org.mozilla.firefox", .pid = 22, .firefox = true}},
        .focusOff = "Focus Off",
    };
}

struct DecodeCase {
    const char* name;
    const char* text;
    // Nullopt means that the text must decode; otherwise this is the exact failure expected.
    std::optional<Recovery::DecodeFailure> failure;
    friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }
};

class RecordDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(RecordDecoding, FollowsTheReadingRules) {
    auto result = Recovery::decode(GetParam().text);
    if (GetParam().failure) {
        // An expected value must not be asked for its error when it holds a result, so this check
        // has to end the test.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), *GetParam().failure);
    } else {
        EXPECT_TRUE(result.has_value());
    }
}

using enum Recovery::DecodeFailure;
// The numbers sit at the edges: 2147483648 is one more than a signed 32-bit pid can hold, and
// 18446744073709551615 is the largest unsigned 64-bit value, which must not wrap round to a small
// or negative version. The case names become test names, so they may hold letters and digits but
// no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordDecoding,
    ::testing::Values(
        DecodeCase{"minimal", R"({"ownerPID":5})", std::nullopt},
        DecodeCase{"unknownKeysIgnored", R"({"ownerPID":5,"later":{"x":1}})", std::nullopt},
        DecodeCase{"nullOptional", R"({"ownerPID":5,"browser":null})", std::nullopt},
        DecodeCase{"newer", R"({"version":3,"ownerPID":5})", newer},
        // The version is looked at before the rest, so a newer record stays
        // "newer" even when this version can't decode what else it holds.
        DecodeCase{"newerWithUnknownShape", R"({"version":4,"hidden":"all of them"})", newer},
        DecodeCase{"newerHuge", R"({"version":18446744073709551615})", newer},
        DecodeCase{"versionAsText", R"({"version":"2","ownerPID":5})", unreadable},
        DecodeCase{"versionAsFraction", R"({"version":2.5,"ownerPID":5})", unreadable},
        DecodeCase{"noOwner", R"({"version":2})", unreadable},
        DecodeCase{"ownerOutOfRange", R"({"ownerPID":2147483648})", unreadable},
        DecodeCase{"ownerAsText", R"({"ownerPID":"5"})", unreadable},
        DecodeCase{"negativeStart", R"({"ownerPID":5,"ownerStart":-1})", unreadable},
        DecodeCase{"hiddenNotArray", R"({"ownerPID":5,"hidden":{}})", unreadable},
        DecodeCase{"hiddenWithoutPid", R"({"ownerPID":5,"hidden":[{"bundleID":"a"}]})", unreadable},
        DecodeCase{"browserWithoutRestore", R"({"ownerPID":5,"browser":{"bundleID":"b","pid":1,"chromium":true}})",
                   unreadable},
        DecodeCase{
            "pendingFirefoxAsText",
            R"({"ownerPID":5,"pending":[{"bundleID":"b","pid":1,"chromium":false,"restore":[],"firefox":"yes"}]})",
            unreadable},
        DecodeCase{"empty", "", unreadable}, DecodeCase{"notAnObject", "[1,2]", unreadable},
        DecodeCase{"truncated", R"({"ownerPID":5,"hidd)", unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecoveryRecord, DecodesDefaultsForAbsentKeys) {
    auto record = Recovery::decode(R"({"ownerPID":5})");
    ASSERT_TRUE(record);
    // An absent version decodes as 1, although a record made in code is encoded as version 2.
    EXPECT_EQ(record->version, 1);  // written before versions existed
    EXPECT_TRUE(record->hidden.empty());
    EXPECT_TRUE(record->pending.empty());
    EXPECT_FALSE(record->browser || record->boot || record->bootSession || record->ownerStart || record->focusOff);
}

TEST(RecoveryRecord, EncodesCompactlyWithOnlyThePresentOptionals) {
    auto empty = json::parse(Recovery::encode(RecoveryRecord{.ownerPID = 7}));
    // Compared as parsed JSON, so the order of the keys doesn't matter. The two lists are written
    // even when empty, but unset optionals leave no key.
    EXPECT_EQ(empty, json::parse(R"({"version":2,"ownerPID":7,"hidden":[],"pending":[]})"));

    std::string text = Recovery::encode(fullRecord());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto full = json::parse(text);
    EXPECT_EQ(full["hidden"][1], json::parse(R"({"pid":11})"));
    // The firefox flag is written when true and left out when false, so a Chromium browser has no
    // such key and decoding must take its absence as false.
    EXPECT_FALSE(full["browser"].contains("firefox"));
    EXPECT_FALSE(full["browser"].contains("keepMinimized"));
    EXPECT_FALSE(full["pending"][0].contains("firefox"));
    EXPECT_EQ(full["pending"][1]["firefox"], true);

    auto back = Recovery::decode(text);
    ASSERT_TRUE(back);
    // The round trip compares whole records, so a field that encode or decode forgets shows up
    // here.
    EXPECT_EQ(*back, fullRecord());

    // A text that isn't valid UTF-8 is repaired, not thrown over.
    auto odd = Recovery::decode(Recovery::encode({.ownerPID = 7, .hidden = {{.pid = 1, .bundleID = "a\xFFz"}}}));
    ASSERT_TRUE(odd);
    // The single bad byte FF becomes the three bytes EF BF BD, the UTF-8 form of the replacement
    // character. In both literals the hex escape ends at z, which is no hex digit.
    EXPECT_EQ(odd->hidden[0].bundleID, "a\xEF\xBF\xBDz");
}

// The boot time and session of a record against those of the machine now. Either can be missing on
// the record's side, and the current session can be unknown too.
struct BootCase {
    const char* name;
    std::optional<std::uint64_t> recordTime;
    std::optional<std::string> recordSession;
    BootIdentity current;
    bool same;
    friend void PrintTo(const BootCase& c, std::ostream* out) { *out << c.name; }
};

class SameBoot : public ::testing::TestWithParam<BootCase> {};

TEST_P(SameBoot, ComparesSessionThenTime) {
    RecoveryRecord record{.ownerPID = 1, .boot = GetParam().recordTime, .bootSession = GetParam().recordSession};
    EXPECT_EQ(record.sameBoot(GetParam().current), GetParam().same);
}

// Sessions decide when both are known: equal ones match though the times are 89000 apart, and
// different ones don't though the times are equal. Otherwise the times decide, and a gap of 599 is
// the same boot but 600 is not. With nothing to compare, the boot counts as the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameBoot,
    ::testing::Values(BootCase{"equalSessionsHoursApart", 1000, "a", {.time = 90000, .session = "a"}, true},
                      BootCase{"otherSessionSameTime", 1000, "a", {.time = 1000, .session = "b"}, false},
                      BootCase{"time599Apart", 1000, std::nullopt, {.time = 1599, .session = "b"}, true},
                      BootCase{"time600Apart", 1600, std::nullopt, {.time = 1000, .session = "b"}, false},
                      BootCase{"sessionUnknownNowFallsBackToTime", 1000, "a", {.time = 5000}, false},
                      BootCase{"neither", std::nullopt, std::nullopt, {.time = 5000, .session = "b"}, true},
                      // A boot time of 0 was unreadable when written: unknown, not another
                      // boot, or every hidden app would be dropped and stay hidden.
                      BootCase{"recordBootZero", 0, std::nullopt, {.time = 1700000000, .session = "b"}, true},
                      BootCase{"currentBootZero", 1700000000, std::nullopt, {.time = 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecoveryRecord, SameBootAgainstThisMachine) {
    auto now = BootIdentity::current();
    RecoveryRecord current{.ownerPID = 1, .boot = now.time, .bootSession = now.session};
    // Called without an argument, sameBoot compares with the boot of this machine.
    EXPECT_TRUE(current.sameBoot());
    RecoveryRecord earlier{.ownerPID = 1, .boot = 1000, .bootSession = "an earlier boot"};
    EXPECT_FALSE(earlier.sameBoot());
}

class RecoveryStore : public ::testing::Test {
protected:
    tarnhollow::testing::TempDir temp;
    // Two levels below the temporary folder, and neither exists yet, so the first write has to
    // create both.
    std::string folder = (temp / "a" / "Recovery").string();
};

TEST_F(RecoveryStore, WritesPrivatelyAndReadsBack) {
    ASSERT_TRUE(Recovery::write(fullRecord(), folder));
    auto file = Recovery::path(4321, folder);
    EXPECT_EQ(file, folder + "/recovery-4321.json");
    EXPECT_EQ(fileMode(folder), 0700u);
    // The parent that had to be created is as private as the folder itself.
    EXPECT_EQ(fileMode(temp / "a"), 0700u);
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(Recovery::read(4321, folder), fullRecord());

    // Replaced whole; no temporary file stays behind.
    ASSERT_TRUE(Recovery::write(RecoveryRecord{.ownerPID = 4321}, folder));
    EXPECT_EQ(Recovery::read(4321, folder), RecoveryRecord{.ownerPID = 4321});
    // Counts every entry in the folder, so a leftover temporary file would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    Recovery::clear(4321, folder);
    EXPECT_FALSE(std::filesystem::exists(file));
    Recovery::clear(4321, folder);  // a missing file is fine
    EXPECT_EQ(Recovery::read(4321, folder), std::nullopt);
}

TEST_F(RecoveryStore, SetsAsideUnreadableRecordsKeepingAnEarlierOne) {
    ASSERT_TRUE(Recovery::write(RecoveryRecord{.ownerPID = 9}, folder));
    auto file = Recovery::path(9, folder);
    // Takes the first name a set-aside record would get, so the next one has to find another.
    put(file + ".unreadable", "older");
    // Valid JSON, but a Chromium browser without its restore list is unreadable under the decoding
    // rules.
    put(file, R"({"ownerPID":9,"browser":{"bundleID":"b","pid":1,"chromium":true}})");

    EXPECT_EQ(Recovery::read(9, folder), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(slurp(file + ".unreadable"), "older");
    // The new one gets the number 2 and the older file keeps its text, so neither piece of
    // evidence is lost.
    EXPECT_THAT(slurp(file + ".2.unreadable"), HasSubstr("chromium"));
    EXPECT_EQ(testing::logLinesContaining("set aside an unreadable recovery record: " + file + ".2.unreadable").size(),
              1u);
    // Never read again.
    EXPECT_EQ(Recovery::read(9, folder), std::nullopt);
    EXPECT_THAT(slurp(file + ".2.unreadable"), HasSubstr("chromium"));
}

// A record larger than any this app writes is set aside unread, at once.
TEST_F(RecoveryStore, SetsAsideARecordLargerThanTheBoundUnread) {
    ASSERT_TRUE(Recovery::write(RecoveryRecord{.ownerPID = 9}, folder));
    auto file = Recovery::path(9, folder);
    // Lengthening the file leaves a hole, so 2 GiB takes up hardly any disk space. Owner and mode
    // stay private, which leaves the size as the reason for refusing it.
    ASSERT_EQ(::truncate(file.c_str(), off_t{2} << 30), 0);
    EXPECT_EQ(Recovery::read(9, folder), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
    // The full size is still there, so the file was moved aside and not cut down.
    EXPECT_EQ(std::filesystem::file_size(file + ".unreadable"), std::uintmax_t{2} << 30);
    EXPECT_EQ(
        testing::logLinesContaining("set aside a recovery record that is larger than 1 MB: " + file + ".unreadable")
            .size(),
        1u);
}

TEST_F(RecoveryStore, LeavesNewerRecordsAlone) {
    ASSERT_TRUE(Recovery::write(RecoveryRecord{.ownerPID = 9}, folder));
    auto file = Recovery::path(9, folder);
    // The owner and the hidden list have the wrong types for this version. Were they looked at
    // before the version, the record would be taken for unreadable and set aside.
    std::string newer = R"({"version":3,"ownerPID":"renamed","hidden":7})";
    put(file, newer);
    EXPECT_EQ(Recovery::read(9, folder), std::nullopt);
    EXPECT_EQ(Recovery::read(9, folder), std::nullopt);
    EXPECT_EQ(slurp(file), newer);
    EXPECT_FALSE(std::filesystem::exists(file + ".unreadable"));
    // Two reads, but one line in the log: the notice isn't repeated for the same file.
    EXPECT_EQ(testing::logLinesContaining("newer version of Tarnhollow alone: " + file).size(), 1u);
}

TEST_F(RecoveryStore, ActsOnNothingThatIsNotPrivateToThisUser) {
    ASSERT_TRUE(Recovery::write(RecoveryRecord{.ownerPID = 9}, folder));
    auto file = Recovery::path(9, folder);

    // A record others may write to is neither used nor set aside.
    put(file, "not json", 0622);
    // A private file with this text would be renamed as unreadable. Here the permissions are
    // checked first, and the file stays where it is, untouched.
    EXPECT_EQ(Recovery::read(9, folder), std::nullopt);
    EXPECT_EQ(slurp(file), "not json");

    put(file, Recovery::encode(RecoveryRecord{.ownerPID = 9}), 0600);
    // Shows that the record is good while file and folder are private, so the failures below come
    // from the folder's mode alone.
    ASSERT_TRUE(Recovery::read(9, folder));

    // A folder others may write to: nothing in it is read, and nothing is
    // written there either. Its mode is not changed behind the user's back.
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(Recovery::read(9, folder), std::nullopt);
    EXPECT_FALSE(Recovery::write(RecoveryRecord{.ownerPID = 10}, folder));
    EXPECT_FALSE(Recovery::canWrite(folder));
    // The write was refused rather than made possible by tightening the folder.
    EXPECT_EQ(fileMode(folder), 0777u);
    ::chmod(folder.c_str(), 0700);

    // Giving a file to another user takes root, so this part is left out for ordinary users. The
    // mode is still 0600, so it is the owner that makes the read fail.
    if (::geteuid() == 0) {
        // Another user's file in our folder.
        ASSERT_EQ(::chown(file.c_str(), 12345, 12345), 0);
        EXPECT_EQ(Recovery::read(9, folder), std::nullopt);
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

TEST_F(RecoveryStore, ProbeLeavesNothingBehind) {
    // The folder doesn't exist before this call. The probe creates it, since the next check finds
    // it there, and removes its own file again.
    EXPECT_TRUE(Recovery::canWrite(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    put(temp / "file", "x");
    // The path runs through a regular file, so the folder can't be created, even by root. Both
    // calls report this by returning false.
    EXPECT_FALSE(Recovery::canWrite((temp / "file" / "Recovery").string()));
    EXPECT_FALSE(Recovery::write(RecoveryRecord{.ownerPID = 3}, (temp / "file" / "Recovery").string()));
}

TEST_F(RecoveryStore, ProbeFileNameHasTheNegativePid) {
    // The minus sign gives a double dash, which ownerFromName rejects, so a probe file is never
    // taken for someone's record.
    EXPECT_EQ(Recovery::path(-4321, folder), folder + "/recovery--4321.json");
    EXPECT_EQ(Recovery::lockPath(4321, folder), folder + "/recovery-4321.lock");
}

TEST(RecoveryFolder, ComesFromTheEnvironmentUnlessEmpty) {
    ::setenv("TARNHOLLOW_RECOVERY_DIR", "/some/where", 1);
    EXPECT_EQ(Recovery::directory(), "/some/where");
    ::setenv("TARNHOLLOW_RECOVERY_DIR", "", 1);
    EXPECT_TRUE(Recovery::directory().ends_with("/Recovery"));
    // Guards against the empty value being used as the start of the path, which would give a
    // folder at the root.
    EXPECT_NE(Recovery::directory(), "/Recovery");
    ::unsetenv("TARNHOLLOW_RECOVERY_DIR");
    EXPECT_TRUE(Recovery::directory().ends_with("/Recovery"));
}

TEST(RecoveryFolder, ReadsOwnerIdsFromNames) {
    struct Case {
        const char* name;
        const char* suffix;
        std::optional<std::int32_t> owner;
    };
    // The name needs the prefix, a whole number from 1 up to the 32-bit limit, and then exactly
    // the given suffix. 99999999999 is past 2147483647, so it is refused rather than cut down to
    // some other pid. A plus sign is accepted, so two names can give the same owner.
    for (const auto& c : std::vector<Case>{
             {"recovery-42.json", ".json", 42},
             {"recovery-+42.json", ".json", 42},
             {"recovery-42.lock", ".lock", 42},
             {"recovery-42.lock", ".json", std::nullopt},
             {"recovery--42.json", ".json", std::nullopt},  // the probe
             {"recovery-0.json", ".json", std::nullopt},
             {"recovery-.json", ".json", std::nullopt},
             {"recovery-4a.json", ".json", std::nullopt},
             {"recovery-42.json.unreadable", ".json", std::nullopt},
             {"recovery-42.json.Ab12cd", ".json", std::nullopt},  // a write in progress
             {"recovery-99999999999.json", ".json", std::nullopt},
             {"other-42.json", ".json", std::nullopt},
         }) {
        EXPECT_EQ(Recovery::ownerFromName(c.name, c.suffix), c.owner) << c.name;
    }
}

}  // namespace
}  // namespace tarnhollow::engine
