// Launch-time recovery, leftover retries and the wait for other watchers, on
// a fake workspace and the manual clock.

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include "Support/ProcessHelpers.h"

#include <gtest/gtest.h>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "RecoveryFakes.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Foundation/Processes.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine {
namespace {

using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using recoverytest::RecoveryHooksFixture;
using recoverytest::thisBoot;
using tarnhollow::testing::deadPid;

// Holds a lock file the way a live watcher does.
class HeldLock {
public:
    // A flock lock belongs to the open file description, not the process, so Recovery sees the
    // file as locked when it opens it again, even from within this process.
    explicit HeldLock(const std::string& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        ::flock(fd_, LOCK_EX);
    }
    ~HeldLock() { release(); }
    // Closing the only descriptor drops the lock. Setting fd_ to -1 lets a test release early
    // without the destructor closing the number again.
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Two hidden apps serve all the tests here: 501 comes back when asked, while 502 refuses every
// time and so leaves its record unfinished.
class LaunchRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.workspace->add({.pid = 501, .bundleID = "com.example.mail", .hidden = true});
        fixture.workspace->add({.pid = 502, .bundleID = "com.example.stubborn", .hidden = true});
        fixture.workspace->refuseUnhide(502);
    }

    // Sets the owner inside the record to the pid that names the file, so the two agree. A failed
    // write ends just this helper, not the calling test.
    void record(std::int32_t owner, RecoveryRecord record) {
        record.ownerPID = owner;
        ASSERT_TRUE(Recovery::write(record, folder));
    }
    bool exists(std::int32_t owner) { return std::filesystem::exists(Recovery::path(owner, folder)); }

    RecoveryHooksFixture fixture;
    tarnhollow::testing::TempDir temp;
    std::string folder = temp.path().string();
};

TEST_F(LaunchRecovery, SettlesRecordsOfOwnersThatAreGone) {
    std::int32_t gone = deadPid();
    std::int32_t failing = deadPid();
    std::int32_t watched = deadPid();
    std::int32_t me = ::getpid();
    record(gone, thisBoot({.hidden = {{501, "com.example.mail"}}}));
    record(failing, thisBoot({.hidden = {{502, "com.example.stubborn"}}}));
    record(watched, thisBoot({.hidden = {{501, "com.example.mail"}}}));
    // The owner is dead, but the held lock shows that a watcher still has the record in hand, so
    // recovery must leave it alone.
    HeldLock watcher(Recovery::lockPath(watched, folder));
    // This process's own live session, and its pid under another start time
    // (a reused pid) and from an earlier boot.
    record(me, thisBoot({.ownerStart = Processes::startTime(me)}));
    // Both copies hold a well-formed record, so it is their names that rule them out: junk is no
    // number, and 0 is no valid owner.
    std::filesystem::copy_file(Recovery::path(me, folder), temp / "recovery-junk.json");
    std::filesystem::copy_file(Recovery::path(me, folder), temp / "recovery-0.json");

    EXPECT_EQ(Recovery::recoverStale(folder), (Recovery::Counts{.restored = 1, .failed = 1}));
    EXPECT_FALSE(exists(gone));
    EXPECT_TRUE(exists(failing));  // rewritten with what is left
    EXPECT_EQ(Recovery::read(failing, folder)->hidden,
              (std::vector<RecoveryRecord::HiddenApp>{{502, "com.example.stubborn"}}));
    EXPECT_TRUE(exists(watched));
    EXPECT_TRUE(exists(me));
    EXPECT_TRUE(std::filesystem::exists(temp / "recovery-junk.json"));

    watcher.release();
    // The stubborn record fails again, and the watched one is now settled. App 501 was already
    // unhidden by the first pass, yet the record still counts as restored.
    EXPECT_EQ(Recovery::recoverStale(folder), (Recovery::Counts{.restored = 1, .failed = 1}));
    EXPECT_FALSE(exists(watched));
}

// A new run on a new desktop finds the record of a session whose desktop has
// ended: it is settled as any other (cleared, counted), but its line says
// that nothing of it was here rather than that the app is recovering.
TEST_F(LaunchRecovery, SaysARecordOfADesktopThatIsGoneHadNothingHere) {
    std::int32_t gone = deadPid();
    std::int32_t here = deadPid();
    record(gone, thisBoot({.hidden = {{deadPid(), "com.example.notes"}},
                           .browser = RecoveryRecord::Browser{.bundleID = "com.google.Chrome", .pid = deadPid()}}));
    record(here, thisBoot({.hidden = {{501, "com.example.mail"}, {deadPid(), "com.example.notes"}}}));

    // The counts are of records, not apps: the first record puts nothing back and still adds one,
    // and the second unhides one app and adds one.
    EXPECT_EQ(Recovery::recoverStale(folder), (Recovery::Counts{.restored = 2}));
    EXPECT_FALSE(exists(gone));
    EXPECT_FALSE(exists(here));
    // With the parentheses in the search text, a pid that merely begins or ends with the same
    // digits doesn't match.
    const auto goneLines = testing::logLinesContaining("(pid " + std::to_string(gone) + ")");
    ASSERT_EQ(goneLines.size(), 1u);
    EXPECT_TRUE(goneLines[0].ends_with("a recovery record from a desktop that is gone (pid " + std::to_string(gone) +
                                       "): nothing it lists runs any more, so nothing was put back; cleared it"))
        << goneLines[0];
    const auto hereLines = testing::logLinesContaining("(pid " + std::to_string(here) + ")");
    ASSERT_EQ(hereLines.size(), 1u);
    EXPECT_TRUE(hereLines[0].ends_with("recovering after a session that didn't end cleanly (pid " +
                                       std::to_string(here) + "): unhid 1 app(s), restored 0 browser window(s)"))
        << hereLines[0];
}

TEST_F(LaunchRecovery, TellsTheOwnerApartByBootAndStartTime) {
    std::int32_t me = ::getpid();
    struct Case {
        const char* name;
        RecoveryRecord record;
        bool settled;
    };
    // The owner is this running process in every case, so the pid alone would never settle a
    // record. A start time of 1 doesn't match this process, and the last case has the right start
    // time but another boot. A missing start time can't prove a different process, so that record
    // stays.
    for (auto& c : std::vector<Case>{
             {"sameProcess", thisBoot({.ownerStart = Processes::startTime(me)}), false},
             {"noStartTimeCountsAsSame", thisBoot({}), false},
             {"reusedPid", thisBoot({.ownerStart = 1}), true},
             {"earlierBoot", {.ownerStart = Processes::startTime(me), .boot = 1000, .bootSession = "earlier"}, true},
         }) {
        record(me, c.record);
        Recovery::recoverStale(folder);
        EXPECT_EQ(!exists(me), c.settled) << c.name;
        // Removes the records that were rightly left, so each case starts with an empty folder.
        Recovery::clear(me, folder);
    }
}

TEST_F(LaunchRecovery, ActsOnNothingInAFolderOthersCanWrite) {
    std::int32_t gone = deadPid();
    record(gone, thisBoot({.hidden = {{501, "com.example.mail"}}}));
    ::chmod(folder.c_str(), 0775);
    // Group write permission on the folder is enough to stop everything: the record isn't used,
    // counted or removed, and the app stays hidden.
    EXPECT_EQ(Recovery::recoverStale(folder), Recovery::Counts{});
    EXPECT_TRUE(fixture.workspace->isHidden(501));
    EXPECT_TRUE(exists(gone));
    ::chmod(folder.c_str(), 0700);
}

TEST_F(LaunchRecovery, ReportsTheSameCountsToEveryWaiter) {
    // The launch recovery runs once per process, so a repeated run of this
    // test in the same process has nothing left to see.
    static bool ranBefore = false;
    if (std::exchange(ranBefore, true)) GTEST_SKIP() << "the launch recovery already ran in this process";
    ::setenv("TARNHOLLOW_RECOVERY_DIR", folder.c_str(), 1);
    // Written before the launch recovery starts, because that runs a single time and would miss a
    // later record.
    record(deadPid(), thisBoot({.hidden = {{501, "com.example.mail"}}}));
    // Asked before any launch recovery has started, the wait ends at once with nullopt instead of
    // blocking forever.
    EXPECT_EQ(platform::dispatch::blockOn(Recovery::launchRecoveryFinished()), std::nullopt);

    Recovery::recoverStaleAtLaunch();
    // The second call starts no second pass: the counts below are still those of the first one.
    Recovery::recoverStaleAtLaunch();
    auto first = platform::dispatch::blockOn(Recovery::launchRecoveryFinished());
    auto second = platform::dispatch::blockOn(Recovery::launchRecoveryFinished());
    EXPECT_EQ(first, (Recovery::Counts{.restored = 1}));
    EXPECT_EQ(second, first);
    ::unsetenv("TARNHOLLOW_RECOVERY_DIR");
}

// The retry takes no folder, so the environment variable has to lead it to the test's own one
// before it starts.
class LeftoverRetry : public LaunchRecovery {
protected:
    void SetUp() override {
        LaunchRecovery::SetUp();
        ::setenv("TARNHOLLOW_RECOVERY_DIR", folder.c_str(), 1);
    }
    void TearDown() override {
        // The retry must have ended before the variable is unset and the clock and folder are
        // destroyed, since it uses them between attempts.
        platform::dispatch::blockOn(Recovery::stopRetryingLeftovers());
        ::unsetenv("TARNHOLLOW_RECOVERY_DIR");
    }
    void advance(double seconds) { clock.advance(seconds); }
    std::size_t unhides() { return fixture.workspace->unhideRequests().size(); }

    ManualClock clock;
    std::int32_t me = ::getpid();
};

TEST_F(LeftoverRetry, TriesEvery15SecondsUntilTwentyAttempts) {
    record(me, thisBoot({.hidden = {{502, "com.example.stubborn"}}}));
    Recovery::retryLeftovers(me);
    advance(14.9);
    EXPECT_EQ(unhides(), 0u);
    for (std::size_t attempt = 1; attempt <= 20; ++attempt) {
        // 14.9 and 0.1 seconds make the first attempt fall at 15 seconds, and the twentieth at
        // 300. App 502 refuses both requests of an attempt, so the count grows by two each time,
        // up to 40.
        advance(attempt == 1 ? 0.1 : 15);
        // Asked, then asked again after half the settle time.
        EXPECT_EQ(unhides(), 2 * attempt) << attempt;
    }
    advance(60);
    EXPECT_EQ(unhides(), 40u);  // no 21st attempt
    // Giving up doesn't discard the record, so what is left can still be recovered later.
    EXPECT_TRUE(exists(me));
}

TEST_F(LeftoverRetry, EndsWhenTheRecordIsGoneOrPutBack) {
    record(me, thisBoot({.hidden = {{502, "com.example.stubborn"}}}));
    Recovery::retryLeftovers(me);
    advance(15);
    Recovery::clear(me, folder);
    // The first attempt made two requests. The next one finds no record and ends without asking,
    // so the total stays at 2.
    advance(15);
    EXPECT_EQ(unhides(), 2u);

    // A second retry replaces the first; all put back at its first attempt.
    record(me, thisBoot({.hidden = {{501, "com.example.mail"}}}));
    Recovery::retryLeftovers(me);
    advance(15);
    EXPECT_FALSE(exists(me));
    // App 501 comes back on the first request, so this attempt adds one to the earlier two, not
    // two.
    EXPECT_EQ(unhides(), 3u);
}

TEST_F(LeftoverRetry, StopReturnsWhileTheRetrySleeps) {
    record(me, thisBoot({.hidden = {{502, "com.example.stubborn"}}}));
    platform::dispatch::blockOn(Recovery::stopRetryingLeftovers());  // none yet
    Recovery::retryLeftovers(me);
    // Five seconds in, the retry is still in its first 15-second wait. Stopping must not wait for
    // the rest of it, as nothing moves the clock meanwhile.
    advance(5);
    platform::dispatch::blockOn(Recovery::stopRetryingLeftovers());
    advance(60);
    EXPECT_EQ(unhides(), 0u);
}

class OtherWatchers : public LaunchRecovery {
protected:
    ManualClock clock;
};

TEST_F(OtherWatchers, FindsOnlyHeldLocksOfOwnersThatAreGone) {
    std::int32_t gone = deadPid();
    std::int32_t idle = deadPid();
    // Forked before any lock is taken. A child made later would inherit the descriptors, and the
    // locks would then outlast their release in this process.
    pid_t alive = ::fork();
    if (alive == 0) {
        ::pause();
        ::_exit(0);
    }
    HeldLock busy(Recovery::lockPath(gone, folder));
    HeldLock own(Recovery::lockPath(::getpid(), folder));
    HeldLock living(Recovery::lockPath(alive, folder));
    { std::ofstream unheld(Recovery::lockPath(idle, folder)); }

    // A watcher counts when its lock is held and its owner is dead. The idle file isn't held, and
    // the other two locks belong to live processes, one of them this one.
    EXPECT_EQ(Recovery::busyWatchers(folder), std::vector<std::int32_t>{gone});
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
}

TEST_F(OtherWatchers, WaitsUntilTheWatcherLetsGo) {
    HeldLock busy(Recovery::lockPath(deadPid(), folder));
    bool done = false;
    // The folder and the pointer are parameters, not captures: the coroutine keeps its parameters,
    // whereas captures would die with the temporary lambda at the end of this statement.
    [](std::string folder, bool* done) -> platform::dispatch::Task<void> {
        co_await Recovery::waitForOtherWatchers(25, folder);
        *done = true;
    }(folder, &done)
                                              .detach();
    clock.advance(10);
    EXPECT_FALSE(done);
    busy.release();
    // The lock is looked at again at intervals, so the release is noticed within a quarter of a
    // second, long before the limit of 25.
    clock.advance(0.25);
    EXPECT_TRUE(done);
}

TEST_F(OtherWatchers, GivesUpAtTheLimit) {
    HeldLock busy(Recovery::lockPath(deadPid(), folder));
    bool done = false;
    [](std::string folder, bool* done) -> platform::dispatch::Task<void> {
        co_await Recovery::waitForOtherWatchers(25, folder);
        *done = true;
    }(folder, &done)
                                              .detach();
    clock.advance(24.5);
    EXPECT_FALSE(done);
    // 24.5 and 0.5 seconds reach the limit of 25 exactly. The lock is still held, so a finished
    // wait doesn't mean that the watcher has gone.
    clock.advance(0.5);
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace tarnhollow::engine
