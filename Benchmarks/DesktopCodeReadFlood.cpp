// How long a freshly started app waits for its first answer from the served
// desktop while another process floods the desktop's code reader: FLOODERS
// processes, each running from a sealed bundle whose executable is BYTES long
// (a copy of Perl padded with a hole), touch their own executable and
// connect again, asking to register, every 50 ms (each touch makes the file
// new to the desktop). Once they have been at it for a while, a small sealed
// app (Perl as it is) starts and registers, ROUNDS times; prints how long
// each registration took to answer, and how many descriptors the desktop
// held at the end.
//
//   DesktopCodeReadFlood [BYTES] [FLOODERS] [ROUNDS]    (default 1 GiB, 1 and 5)
//
// TARNHOLLOW_DESKTOP_TOOL=FILE measures another build's desktop tool.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DesktopSim/DesktopProcess.h"
#include "Support/BundledClient.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace sys = tarnhollow::platform::system;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::size_t descriptorsOf(pid_t pid) {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarnhollow;
    // Each line as it is measured, also when the run is cut short.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::uintmax_t bytes = argc > 1 ? std::stoull(argv[1]) : std::uintmax_t{1} << 30;
    const int flooders = argc > 2 ? std::stoi(argv[2]) : 1;
    const int rounds = argc > 3 ? std::stoi(argv[3]) : 5;
    const char* tool = std::getenv("TARNHOLLOW_DESKTOP_TOOL");

    testing::TempDir folder;
    const auto key = platform::codesigning::SigningKey::generate();
    std::vector<std::filesystem::path> floods;
    for (int i = 0; i < flooders; ++i) {
        auto made = testing::makeBundledClient(folder / ("Flood" + std::to_string(i) + ".app"),
                                               R"({"CFBundleIdentifier": "io.example.flood)" + std::to_string(i) +
                                                   R"("})",
                                               *key, bytes);
        if (!made) {
            std::fprintf(stderr, "DesktopCodeReadFlood: %s\n", made.error().c_str());
            return 1;
        }
        floods.push_back(*made);
    }
    auto small = testing::makeBundledClient(folder / "Small.app", R"({"CFBundleIdentifier": "io.example.small"})", *key);
    if (!small) {
        std::fprintf(stderr, "DesktopCodeReadFlood: %s\n", small.error().c_str());
        return 1;
    }
    auto served = testing::serveTellingByCode(folder.path(), tool);
    if (!served) {
        std::fprintf(stderr, "DesktopCodeReadFlood: %s\n", served.error().message.c_str());
        return 1;
    }
    const std::string socket = testing::desktopSocket(folder.path()).string();
    const std::string registration = R"({"id": 1, "op": "registerSelf", "self": {}})";

    // Each flooder keeps every connection it made open, as a process that
    // never reads its answers would.
    static const char* const flood =
        "use IO::Socket::UNIX; my @kept; while (1) { utime undef, undef, $^X;"
        " my $s = IO::Socket::UNIX->new(Peer => $ARGV[0]) or next; print $s $ARGV[1], \"\\n\";"
        " push @kept, $s; select(undef, undef, undef, 0.05); }";
    std::vector<sys::ChildProcess> flooding;
    for (const auto& executable : floods) {
        auto started = sys::spawnProcess({.path = executable.string(),
                                          .arguments = {"-e", flood, socket, registration},
                                          .output = sys::Stdio::null,
                                          .error = sys::Stdio::null});
        if (started) flooding.push_back(*started);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    std::printf("%d flooders of %.0f MiB, %d rounds\n", flooders, double(bytes) / (1 << 20), rounds);
    for (int round = 1; round <= rounds; ++round) {
        const auto began = Clock::now();
        auto client = testing::startBundledClient(*small, socket, registration);
        if (!client) {
            std::fprintf(stderr, "DesktopCodeReadFlood: %s\n", client.error().c_str());
            break;
        }
        const std::string answer = testing::answerOf(*client);
        std::printf("round %d: the small app's registration answered in %.3f s%s\n", round, secondsSince(began),
                    answer.find("\"ok\":true") != std::string::npos ? "" : " (refused)");
        // A new file to the desktop each round, the same code.
        ::utimensat(AT_FDCWD, small->c_str(), nullptr, 0);
    }
    std::printf("the desktop held %zu descriptors\n", descriptorsOf((*served)->pid()));
    for (const auto& child : flooding) {
        ::kill(child.pid, SIGKILL);
        sys::waitForExit(child.pid);
    }
    return 0;
}
