// Connecting to the desktop's socket, and lines with and without a passed
// descriptor over a socket pair.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/Desktop/Sockets.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::desktop {
namespace {

struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    ~SocketPair() {
        for (int fd : ends)
            if (fd >= 0) ::close(fd);
    }
    void closeReader() { ::close(std::exchange(ends[1], -1)); }
};

// Everything the reader end receives until `bytes` have come, with the
// descriptors that came along.
struct Received {
    std::string bytes;
    std::vector<int> descriptors;
};

Received receive(int fd, std::size_t bytes) {
    Received got;
    std::vector<char> chunk(65536);
    while (got.bytes.size() < bytes) {
        iovec io{chunk.data(), chunk.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
        if (n <= 0) break;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int passed;
                std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
                got.descriptors.push_back(passed);
            }
        }
        got.bytes.append(chunk.data(), std::size_t(n));
    }
    return got;
}

bool sameFile(int a, int b) {
    struct stat first {
    }, second{};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

TEST(SocketsTest, ConnectsToAListeningSocketAndSaysWhyNot) {
    testing::TempDir folder;
    const std::string path = (folder / "desktop.sock").string();
    auto nobody = connectToDesktop(path);
    ASSERT_FALSE(nobody.has_value());
    EXPECT_THAT(nobody.error(), ::testing::HasSubstr(path));
    EXPECT_FALSE(connectToDesktop(std::string(200, 'x')).has_value());
    EXPECT_FALSE(connectToDesktop("").has_value());

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    auto connected = connectToDesktop(path);
    ASSERT_TRUE(connected.has_value()) << connected.error();
    EXPECT_TRUE(::fcntl(*connected, F_GETFD) & FD_CLOEXEC);
    ::close(*connected);
    ::close(listener);
}

TEST(SocketsTest, DescriptorArrivesOnceWithTheWholeLine) {
    struct Case {
        const char* name;
        std::size_t length;
        bool nonBlocking;
    };
    const Case cases[] = {
        {"short", 12, false},
        {"long", 1 << 20, false},
        {"long, non-blocking", 1 << 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        // A small buffer fills at once, so the sender must wait for room.
        const int small = 4096;
        ASSERT_EQ(::setsockopt(pair.ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
        if (c.nonBlocking) {
            ASSERT_EQ(::fcntl(pair.ends[0], F_SETFL, O_NONBLOCK), 0);
        }
        const int file = ::memfd_create("passed", MFD_CLOEXEC);
        ASSERT_GE(file, 0);
        std::string line(c.length - 1, 'x');
        for (std::size_t i = 0; i < line.size(); i += 997) line[i] = char('a' + i % 26);
        line += '\n';

        Received got;
        std::thread reader([&] { got = receive(pair.ends[1], line.size()); });
        EXPECT_TRUE(sendWithDescriptor(pair.ends[0], line, file)) << std::strerror(errno);
        ::shutdown(pair.ends[0], SHUT_WR);  // a failed send must not leave the reader waiting
        reader.join();

        EXPECT_TRUE(got.bytes == line);
        ASSERT_EQ(got.descriptors.size(), 1u);
        EXPECT_TRUE(sameFile(got.descriptors[0], file));
        EXPECT_GE(::fcntl(file, F_GETFD), 0) << "the sender keeps its own copy";
        for (int fd : got.descriptors) ::close(fd);
        ::close(file);
    }
}

TEST(SocketsTest, NoDescriptorSendsTheLineAloneAndEmptyLineCannotCarryOne) {
    SocketPair pair;
    ASSERT_TRUE(sendWithDescriptor(pair.ends[0], "plain\n", -1));
    auto got = receive(pair.ends[1], 6);
    EXPECT_EQ(got.bytes, "plain\n");
    EXPECT_TRUE(got.descriptors.empty());

    errno = 0;
    EXPECT_FALSE(sendWithDescriptor(pair.ends[0], "", pair.ends[0]));
    EXPECT_EQ(errno, EINVAL);
}

TEST(SocketsTest, ClosedPeerIsAnErrorNotASignal) {
    // SIGPIPE is blocked here so that one raised would stay pending (and be
    // seen) instead of ending the test run.
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &pipe, &before), 0);

    SocketPair pair;
    pair.closeReader();
    errno = 0;
    EXPECT_FALSE(sendWithDescriptor(pair.ends[0], "line\n", pair.ends[0]));
    EXPECT_EQ(errno, EPIPE);
    errno = 0;
    EXPECT_FALSE(sendAll(pair.ends[0], "line\n"));
    EXPECT_EQ(errno, EPIPE);

    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    const timespec now{0, 0};
    while (::sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {}
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
}  // namespace tarnhollow::platform::desktop
