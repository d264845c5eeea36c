// The served desktop against clients that misbehave on purpose: one of them
// must never be able to stop the server or lock the other clients out.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/Integration/DesktopHarness.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Desktop/Sockets.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

// What the served desktop may reach while a flood is cut off. Under
// AddressSanitizer freed memory waits in a quarantine of up to 256 MB and every
// allocation carries red zones, so the bound there leaves room for those.
// ThreadSanitizer keeps shadow memory beside all the server touches (about
// 170 MB at the cut-off where the plain build stays under 96 MB).
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t serverMemoryBound = std::size_t{768} << 20;
#elif defined(__SANITIZE_THREAD__)
constexpr std::size_t serverMemoryBound = std::size_t{384} << 20;
#else
constexpr std::size_t serverMemoryBound = std::size_t{96} << 20;
#endif

namespace desktop = platform::desktop;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* const hostileScenario = R"({
  "installed": [{"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
                 "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}}]}],
  "running": [{"bundleID": "com.example.notes"}],
  "displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}}]
})";

// How a connection fared with one request: answered, closed by the server, or
// left without a word for `seconds`.
enum class Fared { answered, ended, silent };

Fared askDisplays(int fd, double seconds) {
    if (!desktop::sendAll(fd, "{\"id\":1,\"op\":\"displays\"}\n")) return Fared::ended;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(seconds * 1000)) != 1) return Fared::silent;
    return readLine(fd).empty() ? Fared::ended : Fared::answered;
}

// A limit on descriptors that leaves process `pid` exactly `free` numbers to
// open (the lowest that are not in use, wherever the gaps are).
rlim_t limitLeaving(pid_t pid, int free) {
    std::set<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        open.insert(std::stoi(entry.path().filename().string()));
    }
    int number = 0;
    for (int left = free; left > 0 || open.contains(number); ++number) {
        if (!open.contains(number)) --left;
    }
    return static_cast<rlim_t>(number);
}

// The server's peak resident memory, in bytes.
std::size_t peakMemory(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

class HostileClients : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = serveScenario(folder.path(), hostileScenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        client = desktop::makeDesktopClient(desktop::DesktopClientOptions{.socketPath = socket});
    }

    testing::TempDir folder;
    std::string socket = desktopSocket(folder.path()).string();
    std::unique_ptr<DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> client;
};

TEST_F(HostileClients, AHugelyNestedIDGetsAnErrorAndTheServerCarriesOn) {
    int fd = connectToSocket(socket);
    ASSERT_GE(fd, 0);
    const std::size_t depth = 100'000;
    std::string request = "{\"id\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"op\":\"displays\"}\n";
    ASSERT_TRUE(desktop::sendAll(fd, request + "{\"id\":2,\"op\":\"displays\"}\n"));
    auto refused = json::parse(readLine(fd));
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["id"], nullptr);
    auto answered = json::parse(readLine(fd));
    EXPECT_EQ(answered["id"], 2);
    EXPECT_EQ(answered["ok"], true);
    ::close(fd);
    EXPECT_EQ(client->displays().size(), 1u);
    EXPECT_EQ(::kill(server->pid(), 0), 0);
}

TEST_F(HostileClients, AFloodThatIsNeverReadIsDroppedWhileOthersAreServed) {
    ASSERT_FALSE(client->runningApps().empty());  // connected before the flood
    std::atomic<bool> stop{false};
    std::atomic<bool> cutOff{false};
    std::thread flooder([&] {
        int fd = connectToSocket(socket);
        if (fd < 0) return;
        timeval wait{0, 100'000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        std::string batch;
        for (int i = 0; i < 4096; ++i) batch += "{\"id\":1,\"op\":\"runningApps\"}\n";
        std::string_view left = batch;
        while (!stop) {
            ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                cutOff = true;
                break;
            }
            left.remove_prefix(static_cast<std::size_t>(n));
            if (left.empty()) left = batch;
        }
        ::close(fd);
    });

    // Another client keeps asking while the flood lasts. Under the
    // sanitizers the server builds the 16 MiB of answers it drops a reader
    // at in about 20 s on a quiet machine and over a minute beside the whole
    // suite: the limit only has to tell that from a server that never drops.
    auto began = Clock::now();
    double slowest = 0;
    int asked = 0;
    while (!cutOff && Clock::now() - began < std::chrono::seconds(180)) {
        auto before = Clock::now();
        bool answered = !client->runningApps().empty();
        slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - before).count());
        if (!answered) {
            ADD_FAILURE() << "no answer after " << asked << " answers";
            break;
        }
        ++asked;
    }
    stop = true;
    flooder.join();

    EXPECT_TRUE(cutOff) << "the flooding client was never dropped";
    EXPECT_GT(asked, 0);
    // A starved client gets no answer at all; the bound only has to tell that
    // apart from a busy machine running the whole suite at once.
    EXPECT_LT(slowest, 2.0) << "over " << asked << " requests";
    EXPECT_LT(peakMemory(server->pid()), serverMemoryBound);
    EXPECT_FALSE(client->runningApps().empty());
}

TEST_F(HostileClients, OutOfDescriptorsNewcomersAreTurnedAwayAndServedAgainOnceOneFrees) {
    ASSERT_FALSE(client->displays().empty());
    // A few numbers above those in use are left; clients take them one by one.
    rlimit lowered{};
    ASSERT_EQ(::prlimit(server->pid(), RLIMIT_NOFILE, nullptr, &lowered), 0);
    lowered.rlim_cur = limitLeaving(server->pid(), 3);
    ASSERT_EQ(::prlimit(server->pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);

    std::vector<int> served;
    Fared last = Fared::answered;
    while (last == Fared::answered && served.size() < 16) {
        const int fd = connectToSocket(socket);
        ASSERT_GE(fd, 0);
        // Left queued, a newcomer would wait for ever: the bound tells a
        // hang from a busy machine.
        last = askDisplays(fd, 20);
        if (last == Fared::answered) {
            served.push_back(fd);
        } else {
            ::close(fd);
        }
    }
    EXPECT_FALSE(served.empty());
    EXPECT_EQ(last, Fared::ended) << "a client that came while the server was out of descriptors";

    // One served client leaves; two round trips on another make sure the
    // server has closed its end before the next client comes.
    ASSERT_GE(served.size(), 2u);
    ::close(served.back());
    served.pop_back();
    EXPECT_EQ(askDisplays(served.front(), 20), Fared::answered);
    EXPECT_EQ(askDisplays(served.front(), 20), Fared::answered);
    const int newcomer = connectToSocket(socket);
    EXPECT_EQ(askDisplays(newcomer, 20), Fared::answered);
    ::close(newcomer);
    for (int fd : served) ::close(fd);
    EXPECT_FALSE(client->displays().empty());
}

}  // namespace
}  // namespace tarnhollow::desktopsim
