/*
 * Starts threads that each loop opening non-blocking loopback connections, keeping a queue of
 * their newest descriptors, until the destructor sets the shared stop flag and joins them. Also
 * raises the process's soft descriptor limit for an object's lifetime, remembering the old value.
 */
#include "Support/ConnectFlood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>

namespace tarnhollow::testing {

ConnectFlood::ConnectFlood(int port, int threads, int held) {
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this, port, held] {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            std::deque<int> open;
            while (!stop_) {
                // Closing the oldest before opening the next keeps a thread at `held` descriptors
                // at most: 4 threads with 1000 held need up to 4000.
                if (static_cast<int>(open.size()) >= held) {
                    ::close(open.front());
                    open.pop_front();
                }
                // Non-blocking, so connect returns without waiting for the handshake, even when
                // the listener's queue is full.
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (fd < 0) continue;
                (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                open.push_back(fd);
                ++connections_;
            }
            for (int fd : open) ::close(fd);
        });
    }
}

ConnectFlood::~ConnectFlood() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
}

DescriptorLimitRaised::DescriptorLimitRaised(long wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    saved_ = static_cast<long>(limit.rlim_cur);
    limit_ = saved_;
    if (limit.rlim_cur >= static_cast<rlim_t>(wanted)) return;
    // An unprivileged process can't pass its hard limit: wanting 8192 under a hard limit of 4096
    // gives 4096.
    limit.rlim_cur = std::min(limit.rlim_max, static_cast<rlim_t>(wanted));
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) limit_ = static_cast<long>(limit.rlim_cur);
}

DescriptorLimitRaised::~DescriptorLimitRaised() {
    // Negative means the limit was never read; equal means it was never changed.
    if (saved_ < 0 || saved_ == limit_) return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = static_cast<rlim_t>(saved_);
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace tarnhollow::testing
