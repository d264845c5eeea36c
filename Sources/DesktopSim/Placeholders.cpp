/*
 * Starts placeholder processes, watches processes for their exit, and opens a program again the
 * way a running one was started. A watched process has a pidfd in one epoll set and an entry in
 * watched_, which also records whether it is a child that must be reaped here. spawn and watch
 * both enter processes through add; collectExited polls the set, reaps children and reports the
 * pids that ended. Processes started by relaunch are detached and never enter this bookkeeping.
 */
#include "DesktopSim/Placeholders.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/System/ProcessFacts.h"

namespace tarnhollow::desktopsim {

namespace {

// Closes the descriptors from lowest up. Where the kernel refuses close_range, the loop covers
// numbers up to 1023.
void closeFrom(int lowest) {
    if (::syscall(SYS_close_range, lowest, ~0U, 0) == 0) {
        return;
    }
    for (int fd = lowest; fd < 1024; ++fd) {
        ::close(fd);
    }
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void becomePlaceholder(pid_t parent, int reportFD, const char* executable, char* const* argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that ends after the prctl call. If it ended before,
    // this process already has another parent and must leave by itself. Linux ties the signal to
    // the thread that forked, not to the whole parent process.
    if (::getppid() != parent) {
        ::_exit(0);
    }
    // A blocked signal stays blocked across fork and exec, so without this a placeholder could be
    // deaf to SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals stay ignored across exec, and without an executable there is no exec to
    // remove the parent's handlers.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        ::sigaction(signal, &fallback, nullptr);
    }
    // The report pipe moves to 3 so that everything from 4 up can be closed. dup2 clears
    // close-on-exec on the copy, so the flag is set again afterwards; a successful exec then
    // closes the pipe, which tells the parent that all went well.
    if (reportFD != 3) {
        ::dup2(reportFD, 3);
    }
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    closeFrom(4);
    // With no program to run, the forked copy itself is the placeholder. Closing the pipe by hand
    // gives the parent the same end of file as a successful exec.
    if (executable == nullptr) {
        ::close(3);
        for (;;) {
            ::pause();
        }
    }
    ::execv(executable, argv);
    // Reached only when exec failed; the parent reads this number as the reason.
    int error = errno;
    [[maybe_unused]] auto written = ::write(3, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

PlaceholderHost::PlaceholderHost(std::optional<std::string> executable)
    : executable_(std::move(executable)), epollFD_(::epoll_create1(EPOLL_CLOEXEC)) {}

// Kills and reaps the children. Processes that were merely watched keep running and only lose
// their pidfd.
PlaceholderHost::~PlaceholderHost() {
    for (auto& [pid, entry] : watched_) {
        if (entry.child) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
        ::close(entry.pidfd);
    }
    ::close(epollFD_);
}

std::expected<Pid, std::string> PlaceholderHost::spawn(const std::string& bundleID,
                                                       const std::vector<std::string>& arguments) {
    // Everything the child needs is built before the fork.
    std::vector<std::string> words;
    if (executable_) {
        words.push_back(*executable_);
        words.emplace_back("placeholder");
        words.push_back(bundleID);
        words.insert(words.end(), arguments.begin(), arguments.end());
    }
    // These pointers lead into words, which must not change or go away before the exec.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const char* executable = executable_ ? executable_->c_str() : nullptr;

    std::array<int, 2> report{};
    if (::pipe2(report.data(), O_CLOEXEC) != 0) {
        return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    }
    // Taken before the fork, so the child can tell whether its parent is still the same.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        // Kept aside because the closes below may overwrite errno.
        int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::unexpected(std::string("fork: ") + std::strerror(error));
    }
    if (pid == 0) {
        ::close(report[0]);
        becomePlaceholder(parent, report[1], executable, argv.data());
    }
    ::close(report[1]);
    int childError = 0;
    ssize_t got = 0;
    // Waits until the child has run exec or failed. The parent's write end had to be closed first,
    // or end of file would never arrive. A read of 0 bytes means success, a whole int is the
    // child's errno.
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        // The failed child is exiting and was never added to watched_, so it is reaped here.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        return std::unexpected(std::string("couldn't start placeholder: ") + std::strerror(childError));
    }
    add(pid, true);
    return pid;
}

// A child is killed outright whatever force says, reaped and dropped at once, so collectExited
// won't report it. Another process gets SIGTERM or SIGKILL and, if watched, stays so until
// collectExited sees it exit.
void PlaceholderHost::end(Pid pid, bool force) {
    auto it = watched_.find(pid);
    if (it == watched_.end() || !it->second.child) {
        // kill takes 0 and negative numbers as process groups, so those are kept out.
        if (pid > 0) {
            ::kill(pid, force ? SIGKILL : SIGTERM);
        }
        return;
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    drop(pid);
}

void PlaceholderHost::watch(Pid pid) {
    // A second add would replace the entry, losing its open pidfd and marking a child as foreign.
    if (watched_.contains(pid)) {
        return;
    }
    add(pid, false);
}

void PlaceholderHost::add(Pid pid, bool child) {
    int pidfd = platform::system::openProcessHandle(pid);
    if (pidfd < 0) {
        // No handle could be had, so no event will come; collectExited reports this pid on its
        // next call instead.
        goneAtWatch_.push_back(pid);
        return;
    }
    epoll_event event{};
    // A pidfd becomes readable when its process ends.
    event.events = EPOLLIN;
    event.data.u64 = static_cast<std::uint64_t>(static_cast<std::uint32_t>(pid));
    ::epoll_ctl(epollFD_, EPOLL_CTL_ADD, pidfd, &event);
    // Read once, with the pidfd already open: while it is not readable the id
    // still names this process, so the start belongs to it.
    watched_[pid] = Watched{pidfd, child, platform::system::processStartTicks(pid)};
}

// Empty for a pid that isn't watched, hence also once its exit has been collected.
std::optional<std::uint64_t> PlaceholderHost::startTime(Pid pid) const {
    auto it = watched_.find(pid);
    return it == watched_.end() ? std::nullopt : it->second.startTime;
}

// Ends the watching only: it neither signals nor reaps, which callers do beforehand. Iterators to
// the entry are invalid afterwards.
void PlaceholderHost::drop(Pid pid) {
    auto it = watched_.find(pid);
    if (it == watched_.end()) {
        return;
    }
    ::epoll_ctl(epollFD_, EPOLL_CTL_DEL, it->second.pidfd, nullptr);
    ::close(it->second.pidfd);
    watched_.erase(it);
}

std::vector<Pid> PlaceholderHost::collectExited() {
    // Taking the list and leaving it empty reports those pids once.
    std::vector<Pid> exited = std::exchange(goneAtWatch_, {});
    std::array<epoll_event, 32> events{};
    for (;;) {
        // The zero timeout makes this a poll that never blocks. A batch that isn't full ends the
        // loop: 40 exits come as 32 and then 8. After an error the remaining exits stay ready for
        // the next call.
        int count = ::epoll_wait(epollFD_, events.data(), static_cast<int>(events.size()), 0);
        if (count <= 0) {
            break;
        }
        for (int i = 0; i < count; ++i) {
            auto pid = static_cast<Pid>(static_cast<std::uint32_t>(events[i].data.u64));
            auto it = watched_.find(pid);
            if (it == watched_.end()) {
                continue;
            }
            if (it->second.child) {
                // The child has already ended, so this collects its status without a real wait.
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
            }
            drop(pid);
            exited.push_back(pid);
        }
        if (count < static_cast<int>(events.size())) {
            break;
        }
    }
    return exited;
}

namespace {

std::optional<std::string> linkTarget(const std::string& path) {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) return std::nullopt;
    // readlink adds no terminating NUL, so the length bounds the text.
    return std::string(buffer.data(), std::size_t(length));
}

// The NUL-separated words of a /proc file.
std::vector<std::string> words(const std::string& text) {
    // A NUL closes a word, so the last one adds no empty word, while two in a row yield an empty
    // argument, which is kept.
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\0', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// A file an output descriptor leads to, to be written again after a
// relaunch; none for pipes, sockets, terminals and removed files.
std::string outputFile(Pid pid, int fd) {
    auto target = linkTarget("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd));
    // Pipes and sockets have targets such as pipe:[123], without a leading slash. An empty result
    // makes relaunch use /dev/null.
    if (!target || !target->starts_with('/') || target->ends_with(" (deleted)") || target->starts_with("/dev/")) return {};
    return *target;
}

}  // namespace

// Has to be called while the process still runs, as its /proc entries go with it. Program, command
// line and environment are required; an unreadable working folder becomes the root.
std::optional<Relaunch> PlaceholderHost::relaunchOf(Pid pid) const {
    const std::string proc = "/proc/" + std::to_string(pid);
    auto program = linkTarget(proc + "/exe");
    auto commandLine = platform::system::readProcessFile(proc + "/cmdline");
    auto environment = platform::system::readProcessFile(proc + "/environ");
    auto folder = linkTarget(proc + "/cwd");
    if (!program || !commandLine || !environment) return std::nullopt;
    // A program replaced since it started (a build, an install) is opened
    // again from its path, as the platform opens the app at its place.
    constexpr std::string_view replaced = " (deleted)";
    if (program->ends_with(replaced)) program->resize(program->size() - replaced.size());
    // Checked after the suffix is cut, so a replaced program needs an executable file at its old
    // path.
    if (::access(program->c_str(), X_OK) != 0) return std::nullopt;
    Relaunch how{.program = *program, .environment = words(*environment), .folder = folder.value_or("/")};
    auto arguments = words(*commandLine);
    // The first word is the name the program was called by; relaunch puts the program's path there
    // itself.
    if (!arguments.empty()) arguments.erase(arguments.begin());
    how.arguments = std::move(arguments);
    how.output = outputFile(pid, 1);
    how.errors = outputFile(pid, 2);
    return how;
}

// The result tells whether the middle process was forked and exited with 0. A failed exec happens
// later, in the detached process, and doesn't show in it.
bool PlaceholderHost::relaunch(const Relaunch& how) {
    // Everything the child needs is made before the fork: after it, a child
    // of a threaded process may only make system calls.
    std::vector<std::string> argumentText{how.program};
    argumentText.insert(argumentText.end(), how.arguments.begin(), how.arguments.end());
    std::vector<char*> arguments, environment;
    for (auto& word : argumentText) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    std::vector<std::string> environmentText = how.environment;
    for (auto& word : environmentText) environment.push_back(word.data());
    environment.push_back(nullptr);
    const char* output = how.output.empty() ? "/dev/null" : how.output.c_str();
    const char* errors = how.errors.empty() ? "/dev/null" : how.errors.c_str();
    // Twice forked, in a session of its own: no child of the desktop, so it
    // is neither killed with it nor left to it to reap.
    const pid_t middle = ::fork();
    if (middle < 0) return false;
    if (middle == 0) {
        ::setsid();
        // The middle process leaves at once, which orphans the new one. _exit skips the exit
        // handlers and stream flushing copied from the parent.
        if (::fork() != 0) ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = ::open("/dev/null", O_RDONLY);
        // Appending keeps what the earlier run wrote to the file.
        const int out = ::open(output, O_WRONLY | O_APPEND | O_CREAT, 0600);
        const int err = ::open(errors, O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (in >= 0) ::dup2(in, 0);
        if (out >= 0) ::dup2(out, 1);
        if (err >= 0) ::dup2(err, 2);
        // A folder that has since gone doesn't stop the start; the root serves instead.
        if (::chdir(how.folder.c_str()) != 0) (void)::chdir("/");
        ::execve(how.program.c_str(), arguments.data(), environment.data());
        ::_exit(127);
    }
    int status = 0;
    // Reaps the middle process; the wait is short, as it exits right after its own fork.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runPlaceholder() {
    // pause returns after a handled signal, so the loop puts the process back to sleep and this
    // function never returns.
    for (;;) {
        ::pause();
    }
}

}  // namespace tarnhollow::desktopsim
