// How long another client of the served desktop waits while the desktop
// meets a sealed app whose executable it has not read: a bundle whose
// executable is BYTES long (a copy of Perl padded with a hole), registering
// ROUNDS times with its modification time touched before each round (so
// that each round meets the file anew), while another connection asks for
// the displays without pause. Prints, per round, how long the registration
// took to answer, then the other client's worst wait and how many answers it
// got.
//
//   DesktopCodeReadWait [BYTES] [ROUNDS]      (default 2 GiB and 4)
//
// TARNHOLLOW_DESKTOP_TOOL=FILE measures another build's desktop tool.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DesktopSim/DesktopProcess.h"
#include "Platform/Desktop/Sockets.h"
#include "Support/BundledClient.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace desktop = tarnhollow::platform::desktop;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool askDisplays(int fd) {
    if (!desktop::sendAll(fd, "{\"id\": 1, \"op\": \"displays\"}\n")) return false;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') return true;
    }
    return false;
}


}  // namespace

int main(int argc, char** argv) {
    using namespace tarnhollow;
    const std::uintmax_t bytes = argc > 1 ? std::stoull(argv[1]) : std::uintmax_t{2} << 30;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 4;
    const char* tool = std::getenv("TARNHOLLOW_DESKTOP_TOOL");

    testing::TempDir folder;
    const auto key = platform::codesigning::SigningKey::generate();
    auto executable =
        testing::makeBundledClient(folder / "Big.app", R"({"CFBundleIdentifier": "io.example.big"})", *key, bytes);
    if (!executable) {
        std::fprintf(stderr, "DesktopCodeReadWait: %s\n", executable.error().c_str());
        return 1;
    }
    auto served = testing::serveTellingByCode(folder.path(), tool);
    if (!served) {
        std::fprintf(stderr, "DesktopCodeReadWait: %s\n", served.error().message.c_str());
        return 1;
    }
    const std::string socket = testing::desktopSocket(folder.path()).string();

    std::atomic<bool> stop{false};
    double worst = 0;
    long answers = 0;
    std::thread other([&] {
        const int fd = desktop::connectToDesktop(socket).value_or(-1);
        while (fd >= 0 && !stop) {
            const auto asked = Clock::now();
            if (!askDisplays(fd)) break;
            worst = std::max(worst, secondsSince(asked));
            ++answers;
        }
        if (fd >= 0) ::close(fd);
    });

    std::printf("executable %.0f MiB, %d rounds\n", double(bytes) / (1 << 20), rounds);
    for (int round = 1; round <= rounds; ++round) {
        // Another file to the desktop, the same code.
        ::utimensat(AT_FDCWD, executable->c_str(), nullptr, 0);
        const auto began = Clock::now();
        auto client =
            testing::startBundledClient(*executable, socket, R"({"id": 1, "op": "registerSelf", "self": {}})");
        if (!client) {
            std::fprintf(stderr, "DesktopCodeReadWait: %s\n", client.error().c_str());
            break;
        }
        const std::string answer = testing::answerOf(*client);
        std::printf("round %d: registration answered in %.3f s%s\n", round, secondsSince(began),
                    answer.find("\"ok\":true") != std::string::npos ? "" : " (refused)");
    }
    stop = true;
    other.join();
    std::printf("the other client: worst wait %.1f ms over %ld answers\n", worst * 1000, answers);
    return 0;
}
