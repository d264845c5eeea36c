// Accepting when the process is out of descriptors: the queued client is
// turned away and the listener goes quiet, so a loop watching it sleeps.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/System/Acceptor.h"
#include "Support/DescriptorsUsedUp.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::system {
namespace {

using Outcome = Accepted::Outcome;

// A non-blocking listener on a socket in `folder` and clients of it.
class AcceptorListener {
public:
    explicit AcceptorListener(const std::filesystem::path& folder) {
        const std::string path = (folder / "listen.sock").string();
        address_.sun_family = AF_UNIX;
        std::memcpy(address_.sun_path, path.data(), path.size());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        (void)::bind(fd_, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
        (void)::listen(fd_, 8);
    }
    ~AcceptorListener() { ::close(fd_); }
    int fd() const { return fd_; }
    // A client socket, made while descriptors are to be had.
    static int clientSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }
    // Queues `client`; false when it could not be.
    bool connect(int client) const {
        return ::connect(client, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) == 0;
    }
    // What a level-triggered loop would be woken for now.
    bool readable() const {
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }

private:
    sockaddr_un address_{};
    int fd_ = -1;
};

// The client's connection was closed by the other end (as opposed to still
// waiting in the queue).
bool endedByPeer(int client) {
    pollfd ready{client, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 0) == 1 && ::recv(client, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(Acceptor, OutOfDescriptorsTheQueuedClientIsTurnedAwayAndTheListenerGoesQuiet) {
    tarnhollow::testing::TempDir folder;
    AcceptorListener listener(folder.path());
    Acceptor acceptor;
    const int first = AcceptorListener::clientSocket();
    const int second = AcceptorListener::clientSocket();
    const int third = AcceptorListener::clientSocket();
    ASSERT_TRUE(listener.connect(first));
    ASSERT_TRUE(listener.connect(second));
    {
        tarnhollow::testing::DescriptorsUsedUp usedUp;
        ASSERT_TRUE(usedUp.exhausted());
        EXPECT_EQ(acceptor.accept(listener.fd(), SOCK_CLOEXEC).outcome, Outcome::turnedAway);
        EXPECT_TRUE(endedByPeer(first));
        EXPECT_EQ(acceptor.accept(listener.fd(), SOCK_CLOEXEC).outcome, Outcome::turnedAway);
        EXPECT_EQ(acceptor.accept(listener.fd(), SOCK_CLOEXEC).outcome, Outcome::queueEmpty);
        EXPECT_FALSE(listener.readable());

        // Once a descriptor is free again, the next client is served.
        usedUp.freeOne();
        ASSERT_TRUE(listener.connect(third));
        auto accepted = acceptor.accept(listener.fd(), SOCK_CLOEXEC);
        EXPECT_EQ(accepted.outcome, Outcome::connection);
        EXPECT_FALSE(endedByPeer(third));
        if (accepted.fd >= 0) ::close(accepted.fd);
    }
    for (int fd : {first, second, third}) ::close(fd);
}

TEST(Acceptor, WithoutItsReserveItAsksForAPauseAndTakesTheReserveLater) {
    tarnhollow::testing::TempDir folder;
    AcceptorListener listener(folder.path());
    const int client = AcceptorListener::clientSocket();
    ASSERT_TRUE(listener.connect(client));
    {
        tarnhollow::testing::DescriptorsUsedUp usedUp;
        ASSERT_TRUE(usedUp.exhausted());
        Acceptor acceptor;  // no reserve to be had
        EXPECT_EQ(acceptor.accept(listener.fd(), SOCK_CLOEXEC).outcome, Outcome::stalled);
        EXPECT_TRUE(listener.readable());
        usedUp.freeOne();  // the reserve takes it at the next accept
        EXPECT_EQ(acceptor.accept(listener.fd(), SOCK_CLOEXEC).outcome, Outcome::turnedAway);
        EXPECT_TRUE(endedByPeer(client));
    }
    ::close(client);
}

}  // namespace
}  // namespace tarnhollow::platform::system
