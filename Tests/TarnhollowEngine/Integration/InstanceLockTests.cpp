// The session lock on real files, with real processes contending for it.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/FileFacts.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/InstanceLock.h"

namespace tarnhollow::engine {
namespace {

using tarnhollow::testing::fileMode;

namespace fs = std::filesystem;
using Failure = InstanceLock::Failure;

const std::string busyText = "Another Tarnhollow session is running (maybe tarnhollow in Terminal). End it first.";

std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Runs `body` in a forked child and answers what it wrote to the pipe it was given.
template <typename Body>
std::string inChild(Body body) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string said = body();
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said = tarnhollow::testing::readAll(out[0]);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}

// Sets or clears an environment variable for one test.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class InstanceLockTest : public ::testing::Test {
protected:
    tarnhollow::testing::TempDir temp;
    fs::path folder = temp / "Tarnhollow";
    std::string path = (folder / "session.lock").string();
};

TEST_F(InstanceLockTest, AnotherProcessHoldingTheLockMakesItBusyUntilThatProcessDies) {
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        auto lock = InstanceLock::acquire(path);
        char answer = lock ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        char ignored;
        (void)!::read(hold[0], &ignored, 1);  // until the parent ends it
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');

    // The missing folder and file were made private.
    EXPECT_EQ(fileMode(folder), 0700u);
    EXPECT_EQ(fileMode(path), 0600u);

    const auto descriptors = openDescriptors();
    auto refused = InstanceLock::acquire(path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Failure::busy());
    EXPECT_EQ(sessionLockRefusal(refused.error()), busyText);
    EXPECT_EQ(openDescriptors(), descriptors) << "the attempt's descriptor is closed again";

    // A holder that dies without releasing leaves no stale lock.
    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    ::close(hold[1]);
    auto taken = InstanceLock::acquire(path);
    ASSERT_TRUE(taken) << taken.error().reason;
    EXPECT_GE((*taken)->fd(), 0);
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(InstanceLockTest, SecondAcquireInTheSameProcessIsBusyAndReleasingTwiceIsHarmless) {
    auto first = InstanceLock::acquire(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(InstanceLock::acquire(path).error(), Failure::busy());
    EXPECT_EQ(InstanceLock::make(path), nullptr);

    (*first)->release();
    EXPECT_EQ((*first)->fd(), -1);
    auto second = InstanceLock::make(path);
    ASSERT_NE(second, nullptr);
    // The second release must not close a descriptor that now belongs to the new holder.
    (*first)->release();
    EXPECT_EQ(InstanceLock::acquire(path).error(), Failure::busy());

    second.reset();  // dropped without release()
    EXPECT_TRUE(InstanceLock::acquire(path));
    EXPECT_TRUE(fs::exists(path)) << "the file stays after release";
}

TEST_F(InstanceLockTest, UnusableLockFolderGivesUnavailableWithTheSystemText) {
    // The folder is a plain file: nothing can be made in it.
    std::ofstream(temp / "plain") << "x";
    auto notAFolder = InstanceLock::acquire((temp / "plain" / "session.lock").string());
    ASSERT_FALSE(notAFolder);
    EXPECT_EQ(notAFolder.error(), Failure::unavailable(std::strerror(ENOTDIR)));
    EXPECT_EQ(sessionLockRefusal(notAFolder.error()),
              "Tarnhollow can\u2019t start a session: its lock file can\u2019t be opened (Not a directory).");

    // A folder the user may not write to. The superuser may write anywhere, so
    // the attempt is made by a child that gave its rights up.
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0500);
    std::string reason = inChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("no setuid");
        auto lock = InstanceLock::acquire(path);
        return lock ? std::string("locked") : sessionLockRefusal(lock.error());
    });
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(reason, "Tarnhollow can\u2019t start a session: its lock file can\u2019t be opened (" +
                          std::string(std::strerror(EACCES)) + ").");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(InstanceLockTest, DefaultPathIsTheAppFolderUnlessTheEnvironmentNamesOne) {
    ScopedEnvironment data("XDG_DATA_HOME", temp.path().string());
    {
        ScopedEnvironment lock("TARNHOLLOW_LOCK", "relative/odd.lock");
        EXPECT_EQ(InstanceLock::defaultPath(), "relative/odd.lock");
    }
    ScopedEnvironment lock("TARNHOLLOW_LOCK", "");
    EXPECT_EQ(InstanceLock::defaultPath(), (temp / AppFolder::name() / "session.lock").string());
}

}  // namespace
}  // namespace tarnhollow::engine
