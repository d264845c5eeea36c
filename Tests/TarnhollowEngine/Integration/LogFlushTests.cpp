// flushLog against a standard output nobody reads: the log's copy of a line
// is stuck in write(), and flushLog gives up on it after its bounded wait
// instead of waiting for a reader. No assertion on how long it took; only
// that it came back (within a generous 30 s) while the line was still stuck.

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {
namespace {

// Writes until the pipe takes no more, then makes its writes block again.
void fill(int writeEnd) {
    ::fcntl(writeEnd, F_SETFL, O_NONBLOCK);
    const std::string chunk(4096, 'x');
    while (::write(writeEnd, chunk.data(), chunk.size()) > 0) {}
    while (::write(writeEnd, "x", 1) > 0) {}
    ::fcntl(writeEnd, F_SETFL, 0);
}

int pending(int readEnd) {
    int bytes = 0;
    return ::ioctl(readEnd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// Reads what arrives until `needle` has come by or `seconds` have passed.
bool drainUntil(int readEnd, const std::string& needle, double seconds) {
    ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
    std::string seen;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n > 0) {
            seen.append(buffer, static_cast<std::size_t>(n));
            if (seen.find(needle) != std::string::npos) return true;
            if (seen.size() > 2 * needle.size()) seen.erase(0, seen.size() - needle.size());
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(FlushLog, ReturnsWhileStandardOutputIsBlocked) {
    const std::string marker = testing::uniqueMarker("blocked-stdout");
    ASSERT_EQ(std::fflush(stdout), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const int savedStdout = ::dup(STDOUT_FILENO);
    ASSERT_GE(savedStdout, 0);
    fill(pipeEnds[1]);
    const int full = pending(pipeEnds[0]);
    ASSERT_GT(full, 0);

    // Nothing below may print until standard output is put back.
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    log(marker);
    auto done = std::make_shared<std::promise<void>>();
    auto flushed = done->get_future();
    std::thread([done] {
        flushLog();
        done->set_value();
    }).detach();
    const bool returned = flushed.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const int stillPending = pending(pipeEnds[0]);  // the line's bytes are not among them

    // Let the stuck write finish, then put standard output back.
    const bool copied = drainUntil(pipeEnds[0], marker, 30);
    flushLog();
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    EXPECT_TRUE(returned) << "flushLog waited for a standard output nobody reads";
    EXPECT_EQ(stillPending, full) << "the line was not stuck when flushLog returned";
    EXPECT_TRUE(copied) << "the line never reached standard output";
    EXPECT_EQ(testing::logLinesContaining(marker).size(), 1u);  // the file has it regardless
}

}  // namespace
}  // namespace tarnhollow::engine
