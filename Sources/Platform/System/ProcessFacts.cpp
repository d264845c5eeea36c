#include "Platform/System/ProcessFacts.h"

#include <cerrno>
#include <csignal>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

#include "Platform/System/RegularFile.h"

namespace tarnhollow::platform::system {

namespace {

// An argument list may take a few megabytes; the rest far less.
constexpr std::uintmax_t largestProcessFile = 8u << 20;

std::string procPath(pid_t pid, const char* leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

}  // namespace

// Not a stream: a process that ends between the open and the read fails the
// read with ESRCH, which a stream's buffer throws past its own error state.
std::optional<std::string> readProcessFile(const std::string& path) {
    auto text = readRegularText({.file = path, .maximumBytes = largestProcessFile, .followLinks = false});
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::optional<std::uint64_t> processStartTicks(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    auto stat = readProcessFile(procPath(pid, "stat"));
    if (!stat) return std::nullopt;
    // The command name (field 2) is in parentheses and may hold spaces or
    // parentheses itself: fields are counted from the last ')'.
    auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    // After ')' comes field 3 (state); start time is field 22.
    for (int index = 3; fields >> field; ++index) {
        if (index == 22) {
            try {
                return std::stoull(field);
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

std::optional<bool> processIsTraced(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    auto status = readProcessFile(procPath(pid, "status"));
    if (!status) return std::nullopt;
    std::istringstream lines(*status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("TracerPid:", 0) != 0) continue;
        try {
            return std::stol(line.substr(10)) != 0;
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> processArguments(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    auto raw = readProcessFile(procPath(pid, "cmdline"));
    if (!raw || raw->empty()) return std::nullopt;
    std::vector<std::string> args;
    std::string current;
    for (char c : *raw) {
        if (c == '\0') {
            args.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) args.push_back(std::move(current));
    return args;
}

std::optional<std::string> processExecutable(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    char buffer[4096];
    auto path = procPath(pid, "exe");
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

bool processExists(pid_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

int openProcessHandle(pid_t pid) {
#ifdef SYS_pidfd_open
    // pidfd_open always sets close-on-exec.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

std::optional<std::int64_t> bootTime() {
    auto stat = readProcessFile("/proc/stat");
    if (!stat) return std::nullopt;
    std::istringstream lines(*stat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("btime ", 0) != 0) continue;
        try {
            return std::stoll(line.substr(6));
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> bootSessionID() {
    auto id = readProcessFile("/proc/sys/kernel/random/boot_id");
    if (!id) return std::nullopt;
    while (!id->empty() && (id->back() == '\n' || id->back() == ' ')) id->pop_back();
    if (id->empty()) return std::nullopt;
    return id;
}

}  // namespace tarnhollow::platform::system
