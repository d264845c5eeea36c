#pragma once
// A scenario file seeds a simulated desktop: the installed apps, the apps
// running at start with their windows, and the displays.
//
//   {
//     "installed": [ { "bundleID": "com.example.notes", "name": "Notes",
//                      "bundlePath": "/Applications/Notes.app", "policy": "regular",
//                      "appleSigned": false, "windows": [ { "bounds": {...}, "level": 0 } ],
//                      "behaviour": { "refusesHide": true, "refusesUnhide": false,
//                                     "unhidesAfter": 2.0, ... } } ],
//     "running":   [ { "bundleID": "com.example.notes", "activates": true,
//                      "hidden": false, "arguments": [], "windows": [ ... ] } ],
//     "displays":  [ { "id": 1, "bounds": { "x": 0, "y": 0, "width": 1920, "height": 1080 },
//                      "picture": "pictures/harbour.png" } ]
//   }
//
// A running browser may carry "browser": its windows and tabs, front window
// first, and its test behaviours (BrowserModel::seed); a top-level
// "permissions" sets Automation and Accessibility (BrowserModel::configure).
//
// Running apps start in the order listed; each is activated unless
// "activates" is false, so the last one activated is in front. "windows" on a
// running entry replaces the installed app's launch windows for that copy.
// Without "displays" the desktop has one 1920×1080 display; an empty list
// is refused (a desktop has at least one). A display's
// "picture" is its desktop picture, a PNG or JPEG file (DisplayPicture.h),
// relative to the scenario file's folder or absolute; without one the
// display shows the desktop's own plain wallpaper.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopModel.h"

namespace tarnhollow::desktopsim {

struct ScenarioRunning {
    std::string bundleID;
    bool activates = true;
    bool hidden = false;
    std::vector<std::string> arguments;
    std::optional<std::vector<desktop::NewWindow>> windows;
    std::optional<nlohmann::json> browser;
    bool operator==(const ScenarioRunning&) const = default;
};

struct ScenarioPicture {
    desktop::DisplayID display = 0;
    std::filesystem::path file;  // as written
    bool operator==(const ScenarioPicture&) const = default;
};

struct Scenario {
    std::vector<desktop::InstalledApp> installed;
    std::vector<ScenarioRunning> running;
    std::vector<desktop::Display> displays;
    std::vector<ScenarioPicture> pictures;
    std::optional<nlohmann::json> permissions;
    // Where relative picture files are taken from: the scenario file's
    // folder when read from a file, else the current folder.
    std::filesystem::path folder;
    bool operator==(const Scenario&) const = default;
};

void from_json(const nlohmann::json& j, ScenarioRunning& value);
void from_json(const nlohmann::json& j, Scenario& value);

std::expected<Scenario, desktop::DesktopError> parseScenario(const std::string& text);
std::expected<Scenario, desktop::DesktopError> loadScenario(const std::filesystem::path& path);

// Installs, sets the displays and launches. Stops at the first failure; what
// was launched before it keeps running.
std::expected<void, desktop::DesktopError> applyScenario(DesktopModel& model, const Scenario& scenario);
// The same, saying where it stopped: the entry as a JSON pointer into the
// scenario ("/running/2", "/running/2/browser", "/displays", "/displays/1",
// "/permissions").
struct ScenarioApplyFailure {
    std::string pointer;
    desktop::DesktopError error;
};
std::expected<void, ScenarioApplyFailure> applyScenarioEntries(DesktopModel& model, const Scenario& scenario);

// What is wrong with a scenario file, and on which line (1-based; 0 when the
// file could not be read at all).
struct ScenarioProblem {
    int line = 0;
    std::string reason;
    bool operator==(const ScenarioProblem&) const = default;
};
// "FILE:LINE: reason", or "FILE: reason" without a line.
std::string describe(const ScenarioProblem& problem, const std::filesystem::path& file);

// The largest scenario file read. Hand-written scenarios are a few
// kilobytes and generated ones (many apps, many windows) stay well under a
// megabyte; this leaves room for far larger ones while a file of white space
// or a device's endless output is refused before it is read.
inline constexpr std::uintmax_t maximumScenarioBytes = 16ull * 1024 * 1024;

// The text of a scenario file: a regular file (a pipe or device is refused
// before it is read) of at most `maximumScenarioBytes`; else why not, for
// people ("can't be read", "is not a regular file", "is larger than …").
std::expected<std::string, std::string> readScenarioFile(const std::filesystem::path& path);

// Reads a scenario as a desktop would start from it and refuses it whole at
// the first fault: a syntax error, an unknown top-level key, an entry of the
// wrong shape, an empty list of displays, or an entry the desktop would refuse
// (a running app that is not installed, a bad browser seed, displays that
// overlap in id, a display picture that is missing or not a picture). The entries are
// tried on a desktop model of its own with no processes, so a scenario that
// passes starts without a half-applied desktop.
std::expected<Scenario, ScenarioProblem> checkScenario(std::string_view text,
                                                       const std::filesystem::path& folder = {});
// The same for a file read with `readScenarioFile` (a file it refuses is a
// problem without a line). Lines are found in time linear in the file's size.
std::expected<Scenario, ScenarioProblem> checkScenarioFile(const std::filesystem::path& path);

}  // namespace tarnhollow::desktopsim
