#pragma once
// A private simulated desktop for an integration test or a benchmark: a
// scenario written into the caller's folder and served on a socket in it by
// this build's `tarnhollow-desktop`. Header-only, so that only the tests and
// benchmarks that serve a desktop (and link DesktopSim) depend on it.

#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include "DesktopSim/DesktopProcess.h"
#include "Support/TempDir.h"

namespace tarnhollow::testing {

// The `tarnhollow-desktop` executable of this build.
inline std::filesystem::path desktopTool() { return builtExecutable("Tarnhollow.app/bin/tarnhollow-desktop"); }

// The socket a desktop served in `folder` listens on.
inline std::filesystem::path desktopSocket(const std::filesystem::path& folder) {
    return folder / "desktop" / "desktop.sock";
}

// Writes `scenario` (JSON text) into `folder` and serves it on
// desktopSocket(folder), waiting up to `readyTimeout` seconds for it to answer;
// its own words from `systemTexts` when given, else its bundle's.
inline std::expected<std::unique_ptr<desktopsim::DesktopProcess>, platform::desktop::DesktopError> serveScenario(
    const std::filesystem::path& folder, std::string_view scenario, double readyTimeout = 10.0,
    std::optional<std::filesystem::path> systemTexts = std::nullopt) {
    std::ofstream(folder / "scenario.json") << scenario;
    return desktopsim::DesktopProcess::start(desktopsim::DesktopProcessOptions{.executable = desktopTool(),
                                                                               .socketPath = desktopSocket(folder),
                                                                               .scenario = folder / "scenario.json",
                                                                               .readyTimeout = readyTimeout,
                                                                               .systemTexts = std::move(systemTexts)});
}

}  // namespace tarnhollow::testing
