// The login-launch rule with its log line, and the login time read from a
// records file written here in the system's own record layout.

#include <cstdio>
#include <cstring>
#include <string>
#include <utmpx.h>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TempDir.h"
#include "TarnhollowApp/LoginLaunchProbe.h"

namespace tarnhollow::app {
namespace {

struct Record {
    short type;
    const char* line;
    const char* user;
    std::int64_t seconds;
};

std::filesystem::path writeRecords(const testing::TempDir& dir, const std::vector<Record>& records) {
    auto path = dir / "utmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    for (const auto& r : records) {
        struct utmpx entry {};
        entry.ut_type = r.type;
        std::strncpy(entry.ut_line, r.line, sizeof entry.ut_line);
        std::strncpy(entry.ut_user, r.user, sizeof entry.ut_user);
        entry.ut_tv.tv_sec = static_cast<decltype(entry.ut_tv.tv_sec)>(r.seconds);
        entry.ut_tv.tv_usec = 999'999;
        std::fwrite(&entry, sizeof entry, 1, file);
    }
    std::fclose(file);
    return path;
}

TEST(LoginLaunchProbe, RuleAndLogLine) {
    constexpr std::int64_t login = 1'800'000'000;
    struct Case {
        bool marked;
        std::optional<std::int64_t> start;
        double now;
        bool answer;
        const char* line;
    };
    const Case cases[] = {
        {true, login, login + 3600.0, true,
         "launch: marked as the login item true, logged in 3600 s ago: a launch at login, the window stays closed"},
        {false, login, login + 30.7, true,
         "launch: marked as the login item false, logged in 30 s ago: a launch at login, the window stays closed"},
        {false, login, login + 120.0, false,
         "launch: marked as the login item false, logged in 120 s ago: the window opens"},
        {false, login, login + 3600.0, false,
         "launch: marked as the login item false, logged in 3600 s ago: the window opens"},
        {false, login, login - 5.5, false,
         "launch: marked as the login item false, logged in -5 s ago: the window opens"},
        {false, std::nullopt, login, false,
         "launch: marked as the login item false, logged in at an unknown time ago: the window opens"},
        {true, std::nullopt, login, true,
         "launch: marked as the login item true, logged in at an unknown time ago: a launch at login, the window "
         "stays closed"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        EXPECT_EQ(
            LoginLaunchProbe::isAtLogin(c.marked, c.start, c.now, [&](const std::string& l) { lines.push_back(l); }),
            c.answer)
            << c.line;
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
}

TEST(LoginLaunchProbe, LatestLocalLoginOfTheUserCounts) {
    testing::TempDir dir;
    auto records = writeRecords(dir, {
                                         {BOOT_TIME, "~", "reboot", 900},
                                         {USER_PROCESS, "tty1", "ana", 1000},
                                         {USER_PROCESS, ":0", "ana", 2000},
                                         {USER_PROCESS, "pts/3", "ana", 9000},  // a terminal window
                                         {USER_PROCESS, "seat0", "bo", 8000},   // another user
                                         {DEAD_PROCESS, "tty2", "ana", 7000},   // logged out
                                         {USER_PROCESS, "console", "anabel", 6000},
                                         {USER_PROCESS, "tty2", "ana", 1500},
                                     });
    EXPECT_EQ(LoginLaunchProbe::sessionStart("ana", records), 2000);
    EXPECT_EQ(LoginLaunchProbe::sessionStart("anabel", records), 6000);
    EXPECT_EQ(LoginLaunchProbe::sessionStart("carl", records), std::nullopt);
    EXPECT_EQ(LoginLaunchProbe::sessionStart("ana", dir / "missing"), std::nullopt);
    EXPECT_EQ(LoginLaunchProbe::sessionStart("", records), std::nullopt);
}

TEST(LoginLaunchProbe, FullLengthNamesWithoutZeroByteAreRead) {
    testing::TempDir dir;
    std::string user(sizeof(utmpx::ut_user), 'u');
    std::string line = "tty" + std::string(sizeof(utmpx::ut_line) - 3, '9');
    auto records = writeRecords(dir, {{USER_PROCESS, line.c_str(), user.c_str(), 4242}});
    EXPECT_EQ(LoginLaunchProbe::sessionStart(user, records), 4242);
    EXPECT_EQ(LoginLaunchProbe::sessionStart(user + "x", records), std::nullopt);
}

}  // namespace
}  // namespace tarnhollow::app
