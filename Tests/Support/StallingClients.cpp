#include "Support/StallingClients.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace tarnhollow::testing {

namespace {

// A connection on its way to the port; it may still be waiting to be accepted.
int startStallingConnection(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

}  // namespace

StallingClients::StallingClients(int port, int count) {
    std::vector<pollfd> clients(static_cast<std::size_t>(count));
    for (auto& client : clients) {
        client = {startStallingConnection(port), POLLIN, 0};
        ++connections_;
    }
    thread_ = std::thread([this, port, clients = std::move(clients)]() mutable {
        while (!stop_) {
            if (::poll(clients.data(), clients.size(), 20) <= 0) continue;
            for (auto& client : clients) {
                if (client.revents == 0) continue;
                // Anything that comes back (an answer, the end, an error)
                // means the listener let this one go: come again.
                ::close(client.fd);
                client.fd = startStallingConnection(port);
                client.revents = 0;
                ++connections_;
            }
        }
        for (const auto& client : clients) ::close(client.fd);
    });
}

StallingClients::~StallingClients() {
    stop_ = true;
    thread_.join();
}

}  // namespace tarnhollow::testing
