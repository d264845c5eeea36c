/*
 * Starts the desktop tool as a child process, waits for its ready line and only then connects a
 * client, so started() is true only when each step worked. control() runs the same tool again as a
 * short-lived process on the same socket, and pidOf() asks the connected client.
 */
#include "TarnhollowEngine/Fakes/ServedDesktop.h"
#include "Support/ProcessHelpers.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Desktop/DesktopClient.h"
#include "Platform/System/Spawn.h"

namespace tarnhollow::engine::testing {

namespace sys = platform::system;

namespace {

std::string desktopTool() {
    return tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow-desktop").string();
}

using tarnhollow::testing::readAll;

}  // namespace

ServedDesktop::ServedDesktop(const std::string& scenario) : socket_((folder_ / "desktop" / "desktop.sock").string()) {
    std::vector<std::string> arguments{"serve", "--socket", socket_, "--no-store", "--believe-claimed-identities", "--starter-controls"};
    if (!scenario.empty()) {
        std::ofstream(folder_ / "scenario.json") << scenario;
        arguments.insert(arguments.end(), {"--scenario", (folder_ / "scenario.json").string()});
    }
    auto child = sys::spawnProcess(sys::SpawnOptions{
        .path = desktopTool(), .arguments = arguments, .output = sys::Stdio::pipe, .error = sys::Stdio::inherit});
    if (!child) {
        ADD_FAILURE() << child.error();
        return;
    }
    // Recorded before the ready check, so that the destructor also stops a server that started but
    // never reported ready.
    server_ = child->pid;
    // Waits at most 10000 ms for output. One byte of the zeroed buffer is left unread, so the text
    // stays terminated for the comparison.
    pollfd ready{child->output, POLLIN, 0};
    char line[16] = {};
    const bool up = ::poll(&ready, 1, 10000) == 1 && ::read(child->output, line, sizeof line - 1) > 0 &&
                    std::string(line) == "ready\n";
    ::close(child->output);
    if (!up) {
        ADD_FAILURE() << "the simulated desktop did not start";
        return;
    }
    client_ = platform::desktop::makeDesktopClient(platform::desktop::DesktopClientOptions{.socketPath = socket_});
}

ServedDesktop::~ServedDesktop() {
    // The client goes first, while the server it is connected to is still running.
    client_.reset();
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        sys::waitForExit(server_);
    }
}

ControlRun ServedDesktop::control(const std::vector<std::string>& words) const {
    std::vector<std::string> arguments{"ctl", "--socket", socket_};
    arguments.insert(arguments.end(), words.begin(), words.end());
    auto child = sys::spawnProcess(sys::SpawnOptions{.path = desktopTool(), .arguments = arguments});
    if (!child) return {-1, child.error()};
    ControlRun run;
    run.output = readAll(child->output);
    run.output += readAll(child->error);
    ::close(child->output);
    ::close(child->error);
    // The exit is awaited after the output is read, as a child blocked on a full pipe could not
    // finish.
    const int status = sys::waitForExit(child->pid);
    // An exit code of 3 gives 3; a child ended by a signal has no exit code and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

platform::desktop::Pid ServedDesktop::pidOf(const std::string& bundleID) const {
    if (!client_) return 0;
    for (const auto& app : client_->runningApps()) {
        if (app.bundleID == bundleID && !app.terminated) return app.pid;
    }
    return 0;
}

}  // namespace tarnhollow::engine::testing
