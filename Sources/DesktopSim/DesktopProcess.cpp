/*
 * Launches the simulated desktop as a child process, waits for it to report on its standard output
 * that it is up, and then holds its pid and the write end of its input pipe, if it has one. That
 * pair is the shared state: stopping or releasing resets both to -1, which is how later calls know
 * nothing is left to end. Separately, a free function asks a desktop, over its socket, to end
 * together with the calling process.
 */
#include "DesktopSim/DesktopProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Desktop/Sockets.h"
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
    // A line may arrive in pieces: "rea" then "dy\n" takes two rounds. The deadline is fixed
    // before the loop, so neither pieces nor interrupted polls extend the wait.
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
        // Zero means the child closed its output, for instance by exiting early, so this fails at
        // once instead of waiting out the timeout.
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
    std::vector<std::string> arguments{"serve", "--socket", options.socketPath.string(),
                                       options.endsWithApp ? "--ends-with-app" : "--owned"};
    if (options.scenario) {
        arguments.insert(arguments.end(), {"--scenario", options.scenario->string()});
    }
    if (options.privacyStore) {
        // A relative path is resolved against this process's working directory before the child
        // sees it.
        arguments.insert(arguments.end(), {"--privacy-store", std::filesystem::absolute(*options.privacyStore).string()});
    } else {
        arguments.push_back("--no-store");
    }
    if (options.believesClaimedIdentities) arguments.push_back("--believe-claimed-identities");
    if (options.systemTexts) arguments.insert(arguments.end(), {"--system-texts", options.systemTexts->string()});
    // The app's own desktop is apart from the terminal's process group, so
    // that a Ctrl-C there reaches the app, which quits in order and then
    // ends its desktop, and not the desktop under it.
    auto child = system::spawnProcess(
        system::SpawnOptions{.path = options.executable.string(),
                             .arguments = arguments,
                             .input = options.endsWithApp ? system::Stdio::null : system::Stdio::pipe,
                             .output = system::Stdio::pipe,
                             .error = system::Stdio::inherit,
                             .newProcessGroup = options.endsWithApp});
    if (!child) {
        return std::unexpected(DesktopError{"couldn't start the simulated desktop: " + child.error()});
    }
    auto line = firstLine(child->output, options.readyTimeout);
    ::close(child->output);
    // Ownership is taken before the ready check, so the failure path below can end and reap the
    // child through stop().
    std::unique_ptr<DesktopProcess> process(new DesktopProcess(child->pid, child->input, options.socketPath));
    // An empty optional also differs from "ready", so a timeout, an early exit and a wrong first
    // line all end here.
    if (line != "ready") {
        process->stop();
        return std::unexpected(DesktopError{"the simulated desktop did not get ready"});
    }
    return process;
}

DesktopProcess::~DesktopProcess() { stop(); }

int DesktopProcess::stop() {
    // Makes a second call, or one after release(), harmless; kill() would take 0 or -1 as a whole
    // group of processes.
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, SIGTERM);
    if (owner_ >= 0) ::close(owner_);
    owner_ = -1;
    int status = system::waitForExit(pid_);
    // Once reaped, the pid may be reused by the system, so the destructor must not signal it
    // again.
    pid_ = -1;
    return status;
}

// Gives up the child without signalling or waiting for it; the destructor's stop() then returns
// early.
void DesktopProcess::release() {
    if (owner_ >= 0) ::close(owner_);
    owner_ = -1;
    pid_ = -1;
}

std::expected<void, DesktopError> askToEndWithThisProcess(const std::filesystem::path& socket) {
    auto connected = platform::desktop::connectToDesktop(socket.string());
    if (!connected) return std::unexpected(DesktopError{connected.error()});
    const int fd = *connected;
    // The answer tells that the request was taken; its content is not needed.
    const bool sent = platform::desktop::sendAll(fd, "{\"id\":1,\"op\":\"endWithCaller\"}\n");
    char answer[256];
    // Stays -1 if sending failed, since the loop is then skipped. Zero, a closed connection, also
    // counts as no answer.
    ssize_t n = -1;
    while (sent && (n = ::recv(fd, answer, sizeof answer, 0)) < 0 && errno == EINTR) {}
    ::close(fd);
    if (!sent || n <= 0) return std::unexpected(DesktopError{"the simulated desktop didn't answer"});
    return {};
}

}  // namespace tarnhollow::desktopsim
