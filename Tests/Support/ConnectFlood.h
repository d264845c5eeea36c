#pragma once
// Threads that open new connections to a loopback TCP port as fast as they
// can, each held open and silent (up to `held` a thread, the oldest closed to
// make room for the next): a local program that floods a listener's queue so
// that the client it waits for is not let in.

#include <atomic>
#include <thread>
#include <vector>

namespace tarnhollow::testing {

class ConnectFlood {
public:
    ConnectFlood(int port, int threads, int held = 1000);
    ~ConnectFlood();
    ConnectFlood(const ConnectFlood&) = delete;
    ConnectFlood& operator=(const ConnectFlood&) = delete;

    // Connections made so far.
    long connections() const { return connections_; }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<long> connections_ = 0;
    std::vector<std::thread> threads_;
};

// Raises this process's soft limit on open descriptors to at least `wanted`
// (at most to the hard limit) while it lives, for tests whose clients and
// listener share the process.
class DescriptorLimitRaised {
public:
    explicit DescriptorLimitRaised(long wanted);
    ~DescriptorLimitRaised();
    DescriptorLimitRaised(const DescriptorLimitRaised&) = delete;
    DescriptorLimitRaised& operator=(const DescriptorLimitRaised&) = delete;

    // The soft limit now in force.
    long limit() const { return limit_; }

private:
    long saved_ = -1;
    long limit_ = -1;
};

}  // namespace tarnhollow::testing
