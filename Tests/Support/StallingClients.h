#pragma once
// Clients of a loopback TCP port that connect, send nothing and hold the
// connection; each one dropped connects again at once. They stand for a local
// program that tries to keep a listener busy so that the client it waits for
// never gets through.

#include <atomic>
#include <thread>

namespace tarnhollow::testing {

class StallingClients {
public:
    StallingClients(int port, int count);
    ~StallingClients();
    StallingClients(const StallingClients&) = delete;
    StallingClients& operator=(const StallingClients&) = delete;

    // Connections started so far, the first round and every reconnection.
    int connections() const { return connections_; }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<int> connections_ = 0;
    std::thread thread_;
};

}  // namespace tarnhollow::testing
