#include "DesktopSim/DesktopProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "Platform/System/Spawn.h"

namespace tarnhollow::desktopsim {

namespace system = platform::system;
using platform::desktop::DesktopError;

namespace {

// Reads the server's first line, waiting at most `timeout` seconds.
std::optional<std::string> firstLine(int fd, double timeout) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    std::string line;
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return std::nullopt;
        }
        pollfd ready{fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return std::nullopt;
        }
        char chunk[64];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return std::nullopt;
        }
        line.append(chunk, static_cast<std::size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

std::expected<std::unique_ptr<DesktopProcess>, DesktopError> DesktopProcess::start(
    const DesktopProcessOptions& options) {
    std::vector<std::string> arguments{"serve", "--socket", options.socketPath.string(), "--owned"};
    if (options.scenario) {
        arguments.insert(arguments.end(), {"--scenario", options.scenario->string()});
    }
    auto child = system::spawnProcess(system::SpawnOptions{.path = options.executable.string(),
                                                           .arguments = arguments,
                                                           .input = system::Stdio::pipe,
                                                           .output = system::Stdio::pipe,
                                                           .error = system::Stdio::inherit});
    if (!child) {
        return std::unexpected(DesktopError{"couldn't start the simulated desktop: " + child.error()});
    }
    auto line = firstLine(child->output, options.readyTimeout);
    ::close(child->output);
    std::unique_ptr<DesktopProcess> process(new DesktopProcess(child->pid, child->input, options.socketPath));
    if (line != "ready") {
        process->stop();
        return std::unexpected(DesktopError{"the simulated desktop did not get ready"});
    }
    return process;
}

DesktopProcess::~DesktopProcess() { stop(); }

int DesktopProcess::stop() {
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, SIGTERM);
    ::close(owner_);
    owner_ = -1;
    int status = system::waitForExit(pid_);
    pid_ = -1;
    return status;
}

}  // namespace tarnhollow::desktopsim
