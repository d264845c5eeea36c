#pragma once
// What the kernel says about a process and about this boot, read from /proc.
// Every function answers for any process id and returns nothing (or false)
// when the process is gone or the fact cannot be read; none of them throws.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnhollow::platform::system {

// The whole text of a file under /proc (a process's "stat", "status",
// "environ"), within a bound far above what the kernel writes there; none
// when it can't be read, also when the process ends between the open and the
// read (which fails with ESRCH).
std::optional<std::string> readProcessFile(const std::string& path);

// The process's start time as the raw tick count since boot (field 22 of
// /proc/<pid>/stat). Stable for the life of the process and independent of
// the wall clock, so it tells a process apart from a later one that reuses
// its id.
std::optional<std::uint64_t> processStartTicks(pid_t pid);

// True when a debugger or tracer is attached (TracerPid is not 0).
std::optional<bool> processIsTraced(pid_t pid);

// The process's launch arguments, the program path first.
std::optional<std::vector<std::string>> processArguments(pid_t pid);

// The path of the process's executable, when readable.
std::optional<std::string> processExecutable(pid_t pid);

// kill(pid, 0) succeeds, or fails only for want of permission. A zombie still
// answers; for your own children, reap them to learn that they ended.
bool processExists(pid_t pid);

// A process handle (pidfd) for the process, close-on-exec: it becomes
// readable when the process ends and, unlike the id, never names a later
// process. -1 with errno set when the process is gone or the kernel has none.
int openProcessHandle(pid_t pid);

// Boot time as seconds since 1970 ("btime" in /proc/stat).
std::optional<std::int64_t> bootTime();

// This boot's identifier (/proc/sys/kernel/random/boot_id).
std::optional<std::string> bootSessionID();

}  // namespace tarnhollow::platform::system
