#pragma once
// What the served-desktop tests share besides serving a scenario
// (Support/ServedScenario.h): runs of the `tarnhollow-desktop` tool, and raw
// connections to the socket for tests that speak the protocol themselves.

#include <string>
#include <string_view>
#include <vector>

#include "Support/ServedScenario.h"

namespace tarnhollow::desktopsim {

using testing::desktopSocket;
using testing::desktopTool;
using testing::serveScenario;

struct ToolRun {
    int status = -1;     // the exit status; -1 when it did not exit normally or did not start
    std::string output;  // its standard output, then its standard error
};

// Runs `tarnhollow-desktop` with `arguments` to its end.
ToolRun runDesktopTool(const std::vector<std::string>& arguments);

// Runs `tarnhollow-desktop ctl` with `words` against the desktop on `socket`.
ToolRun runDesktopCtl(const std::string& socket, std::vector<std::string> words);

// A connection to the socket at `path`; -1 when there is none.
int connectToSocket(const std::string& path);

// The next line from `fd`, without its line feed; what came when it closed
// first.
std::string readLine(int fd);

}  // namespace tarnhollow::desktopsim
