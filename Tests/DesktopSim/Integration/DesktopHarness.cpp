/*
 * Runs the desktop tool as a child process and gathers its text and exit status, the ctl form
 * going through the same path, and gives tests raw socket connections to read line by line.
 */
#include "DesktopSim/Integration/DesktopHarness.h"

#include <cstring>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Desktop/Sockets.h"
#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"

namespace tarnhollow::desktopsim {

namespace system = platform::system;

ToolRun runDesktopTool(const std::vector<std::string>& arguments) {
    auto child = system::spawnProcess(system::SpawnOptions{.path = desktopTool().string(), .arguments = arguments});
    if (!child) {
        ADD_FAILURE() << "tarnhollow-desktop did not start: " << child.error();
        return {};
    }
    ToolRun run;
    run.output = testing::readAll(child->output);
    run.output += testing::readAll(child->error);
    ::close(child->output);
    ::close(child->error);
    const int status = system::waitForExit(child->pid);
    // A child ended by a signal has no exit code, so -1 keeps it apart from real ones.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ToolRun runDesktopCtl(const std::string& socket, std::vector<std::string> words) {
    // For example, {"apps"} becomes ctl --socket <socket> apps.
    words.insert(words.begin(), {"ctl", "--socket", socket});
    return runDesktopTool(words);
}

int connectToSocket(const std::string& path) { return platform::desktop::connectToDesktop(path).value_or(-1); }

// Taking one byte at a time leaves whatever follows the line feed in the socket for the next call.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') line.push_back(c);
    return line;
}

}  // namespace tarnhollow::desktopsim
