// Accepting connections on a listening socket that a loop watches
// level-triggered (epoll, poll, the run loop), without spinning when the
// process runs out of descriptors.
//
// When accept fails for want of a descriptor (EMFILE, ENFILE) the connection
// stays queued, so the listener stays readable and a loop that only gives up
// is woken again at once: it turns at full speed and serves nobody. An
// `Acceptor` keeps one descriptor in reserve for that moment: it lets the
// reserve go, accepts the queued connection, closes it at once (its client
// sees the connection end instead of waiting on), and takes the reserve back.
// The queue drains and the loop sleeps until the next client. Only when even
// that fails (another thread took the freed number first, the whole system is
// out, the kernel is short of memory) does the caller have to stop watching
// the listener for a while: `Accepted::Outcome::stalled`.
#pragma once

namespace tarnhollow::platform::system {

struct Accepted {
    enum class Outcome {
        connection,  // `fd` is the new connection
        queueEmpty,  // nobody waits: back to the loop
        turnedAway,  // one connection was accepted and closed for want of a descriptor
        stalled,     // nothing could be taken: stop watching the listener for `Acceptor::pauseSeconds`
    };
    Outcome outcome = Outcome::queueEmpty;
    int fd = -1;
};

class Acceptor {
public:
    // How long a caller stops watching the listener after `stalled`.
    static constexpr double pauseSeconds = 0.25;

    // Takes the reserve (a descriptor of /dev/null); when there is none to be
    // had now, it is tried for again at each accept.
    Acceptor();
    ~Acceptor();
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

    // Accepts one connection on the non-blocking `listener` (accept4 with
    // `flags`). A connection that went away while queued is skipped.
    Accepted accept(int listener, int flags);

private:
    Accepted turnAway(int listener);

    int reserve_ = -1;
};

}  // namespace tarnhollow::platform::system
