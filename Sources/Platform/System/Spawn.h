#pragma once
// Starting child processes with pipes.
//
// Pipes are made close-on-exec from the start, so no other child inherits
// them; the child gets a clean signal mask and default signal handlers (our
// own threads block signals for the main loop's signal sources). SIGPIPE is
// ignored process-wide, so writing to a child that went away fails with EPIPE
// instead of killing us.

#include <expected>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnhollow::platform::system {

enum class Stdio { null, pipe, inherit };

struct SpawnOptions {
    std::string path;                                     // executable (no PATH search)
    std::vector<std::string> arguments;                   // after argv[0]
    std::optional<std::vector<std::string>> environment;  // "K=V"; absent: inherit
    Stdio input = Stdio::null;
    Stdio output = Stdio::pipe;
    Stdio error = Stdio::pipe;
    bool newProcessGroup = false;
};

struct ChildProcess {
    pid_t pid = -1;
    int input = -1;   // write end of the child's standard input, when piped
    int output = -1;  // read end of its standard output, when piped
    int error = -1;   // read end of its standard error, when piped
};

// Starts the child. A missing or non-executable program fails here, with the
// system's reason.
std::expected<ChildProcess, std::string> spawnProcess(const SpawnOptions& options);

// Reaps `pid` if it has ended; returns its wait status, or nothing while it runs.
std::optional<int> reapIfExited(pid_t pid);
// Waits for `pid` to end and returns its wait status (-1 when not our child).
int waitForExit(pid_t pid);

// Ignores SIGPIPE for the whole process (idempotent).
void ignoreSigpipe();

}  // namespace tarnhollow::platform::system
