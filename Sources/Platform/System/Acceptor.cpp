/*
 * Takes one connection per call off a non-blocking listener and sorts each failure into retry at
 * once, empty queue, or stalled. Running out of descriptors leads from accept to turnAway, which
 * spends the reserve to drop one client. Both share reserve_, where -1 means none is held.
 */
#include "Platform/System/Acceptor.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnhollow::platform::system {

namespace {

int openReserve() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Errors of a connection that was queued and has gone, or of an interrupted
// call: the next one in the queue may well be taken.
bool worthAnotherTry(int error) {
    switch (error) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH: return true;
        default: return false;
    }
}

}  // namespace

Acceptor::Acceptor() : reserve_(openReserve()) {}

Acceptor::~Acceptor() {
    if (reserve_ >= 0) ::close(reserve_);
}

Accepted Acceptor::accept(int listener, int flags) {
    // An earlier turnAway may have failed to reopen the reserve, so it is tried again before it
    // can be needed.
    if (reserve_ < 0) reserve_ = openReserve();
    while (true) {
        const int fd = ::accept4(listener, nullptr, nullptr, flags);
        if (fd >= 0) return {Accepted::Outcome::connection, fd};
        const int error = errno;
        if (worthAnotherTry(error)) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return {Accepted::Outcome::queueEmpty};
        if (error == EMFILE || error == ENFILE) return turnAway(listener);
        return {Accepted::Outcome::stalled};
    }
}

Accepted Acceptor::turnAway(int listener) {
    if (reserve_ < 0) return {Accepted::Outcome::stalled};
    ::close(reserve_);
    int fd = -1;
    do {
        fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && worthAnotherTry(errno));
    // Saved now because close and openReserve below may overwrite errno.
    const int error = errno;
    // Closing the client before reopening frees the number the reserve then takes; in the other
    // order the reopening could fail with EMFILE again.
    if (fd >= 0) ::close(fd);
    reserve_ = openReserve();
    if (fd >= 0) return {Accepted::Outcome::turnedAway};
    if (error == EAGAIN || error == EWOULDBLOCK) return {Accepted::Outcome::queueEmpty};
    return {Accepted::Outcome::stalled};
}

}  // namespace tarnhollow::platform::system
