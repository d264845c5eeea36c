#pragma once
// What the served-desktop tests share: a desktop served from a scenario in a
// test folder, runs of the `tarnhollow-desktop` tool, and raw connections to
// the socket for tests that speak the protocol themselves.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DesktopSim/DesktopProcess.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {

// The `tarnhollow-desktop` executable of this build.
std::filesystem::path desktopTool();

// The socket a desktop served in `folder` listens on.
std::filesystem::path desktopSocket(const testing::TempDir& folder);

// Writes `scenario` (JSON text) into `folder` and serves it on desktopSocket(folder).
std::expected<std::unique_ptr<DesktopProcess>, platform::desktop::DesktopError> serveScenario(
    const testing::TempDir& folder, std::string_view scenario);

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
