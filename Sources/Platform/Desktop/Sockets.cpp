#include "Platform/Desktop/Sockets.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnhollow::platform::desktop {

namespace {

// Whether a send that failed with `error` may be tried again: after a signal,
// or on a non-blocking socket once it has room (waited for here, so that
// both kinds of socket behave alike).
bool mayRetry(int fd, int error) {
    if (error == EINTR) return true;
    if (error != EAGAIN && error != EWOULDBLOCK) return false;
    pollfd watch{fd, POLLOUT, 0};
    while (::poll(&watch, 1, -1) < 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

std::expected<int, std::string> connectToDesktop(const std::string& path) {
    sockaddr_un address{};
    if (path.empty()) return std::unexpected(std::string("no socket path for the simulated desktop"));
    if (path.size() >= sizeof address.sun_path) return std::unexpected("socket path too long: " + path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::string reason = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return std::unexpected("can't reach the simulated desktop at " + path + ": " + reason);
    }
    return fd;
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (mayRetry(fd, errno)) continue;
            return false;
        }
        if (n == 0) {
            errno = EPIPE;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sendWithDescriptor(int fd, std::string_view line, int descriptor) {
    if (descriptor < 0) return sendAll(fd, line);
    if (line.empty()) {
        errno = EINVAL;
        return false;
    }
    iovec io{const_cast<char*>(line.data()), line.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &descriptor, sizeof descriptor);
    // The descriptor goes with the first send that moves any bytes; a send
    // that failed moved neither, so a retry carries it again.
    ssize_t n;
    while ((n = ::sendmsg(fd, &message, MSG_NOSIGNAL)) < 0) {
        if (!mayRetry(fd, errno)) return false;
    }
    if (n == 0) {
        errno = EPIPE;
        return false;
    }
    return sendAll(fd, line.substr(static_cast<std::size_t>(n)));
}

}  // namespace tarnhollow::platform::desktop
