#pragma once
// Running a child process (a system tool, or the JavaScript-for-Automation
// runner with a script) and collecting everything it writes, within a time
// limit, into one plain result. The runners never throw, and every failure
// comes back in the result; the one they also log is a child stopped for
// writing more than largestScriptOutput.
//
// run() blocks its calling thread for the whole run; call it off the main
// thread. Both output pipes are drained while the child runs, so a chatty
// child never stalls on a full pipe. A child past its limit gets SIGTERM, and
// SIGKILL 1.0 s later if it is still there.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnhollow::engine {

// The most a child may write on either output (and the longest answer line
// of the script worker): a reply of the Safari scripts for thousands of tabs
// takes a few hundred kilobytes. A child that writes more is killed at once
// and its run fails, none of its output read.
inline constexpr std::size_t largestScriptOutput = 4u << 20;

struct ScriptResult {
    // Started, ended within the limit, and exited with status 0.
    bool ok = false;
    // Standard output as UTF-8 (invalid bytes replaced), trimmed of white
    // space at both ends; empty when the start failed or the limit passed.
    std::string output;
    // The same for standard error; the start error's description when it did
    // not start; "timed out after <limit> s" when the limit passed.
    std::string error;
    bool operator==(const ScriptResult&) const = default;
};

// What to run: an executable (no search path) and its arguments.
struct ProcessCommand {
    std::string executable;
    std::vector<std::string> arguments;
    bool operator==(const ProcessCommand&) const = default;
};

// Runs the command with standard input from the null device. `timeout` in
// seconds; absent means no limit.
ScriptResult run(const ProcessCommand& command, std::optional<double> timeout);

// Runs a JavaScript-for-Automation text once: the runner tool with "-l",
// "JavaScript", "-e", the script, then the arguments (the script's argv).
ScriptResult runOSA(const std::string& script, const std::vector<std::string>& arguments,
                    std::optional<double> timeout);

// run() reduced to whether it succeeded and its output.
std::pair<bool, std::string> runCommand(const std::string& executable, const std::vector<std::string>& arguments,
                                        double timeout);

// The path of the JavaScript-for-Automation runner: the one the platform
// layer registered, else TARNHOLLOW_OSASCRIPT, else "/usr/bin/osascript".
std::string osaScriptTool();
void setOSAScriptTool(std::optional<std::string> path);

// "5.0" for 5, "0.25" for 0.25: the shortest decimal form, whole numbers with ".0".
std::string formatSeconds(double seconds);

}  // namespace tarnhollow::engine
