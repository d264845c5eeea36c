// The clock a test moves: the file's number read leniently, a change seen
// once, and the scheduler's two clocks moved together by it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include "Platform/System/Clocks.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/TestClock.h"

namespace tarnhollow::app {
namespace {

TEST(TestClock, ReadsOnlyAFiniteNumberFromItsFile) {
    struct Case {
        const char* text;
        double offset;
    };
    for (const Case& c : {Case{"1500", 1500}, Case{" 90.5\n", 90.5}, Case{"-60", -60}, Case{"", 0}, Case{"soon", 0},
                          Case{"12 minutes", 0}, Case{"inf", 0}, Case{"nan", 0}}) {
        EXPECT_EQ(TestClock::parse(c.text), c.offset) << '"' << c.text << '"';
    }
}

TEST(TestClock, MovesBothClocksOfItsSchedulerAndSeesEachChangeOnce) {
    testing::TempDir folder;
    const auto file = folder.path() / "clock";
    auto clock = std::make_shared<TestClock>(file);
    EXPECT_FALSE(clock->reload()) << "a missing file is no change from 0";
    auto scheduler = clock->scheduler();
    const double before = scheduler->now().timeIntervalSince1970();

    std::ofstream(file) << "3600";
    EXPECT_TRUE(clock->reload());
    EXPECT_FALSE(clock->reload());
    const double wallAhead = scheduler->wallNow().timeIntervalSince1970() - platform::system::wallSeconds();
    EXPECT_NEAR(wallAhead, 3600, 5);
    EXPECT_NEAR(scheduler->now().timeIntervalSince1970() - before, 3600, 5);

    std::filesystem::remove(file);
    EXPECT_TRUE(clock->reload());
    EXPECT_EQ(clock->offsetSeconds(), 0);
}

// The file is read through one open that never waits, within a bound: a
// pipe, a device or a huge file in its place counts as 0 at once.
TEST(TestClock, ReadsNothingButASmallPlainFile) {
    testing::TempDir folder;
    const auto pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto huge = folder.path() / "huge";
    std::ofstream(huge) << "60" << std::string(1 << 20, ' ');
    const auto zero = folder.path() / "zero";
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const auto& file : {pipe, huge, zero}) {
        auto clock = std::make_shared<TestClock>(file);
        EXPECT_FALSE(clock->reload()) << file;
        EXPECT_EQ(clock->offsetSeconds(), 0) << file;
    }
}

}  // namespace
}  // namespace tarnhollow::app
