#include "DesktopSim/Placeholders.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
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
    if (::getppid() != parent) {
        ::_exit(0);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        ::sigaction(signal, &fallback, nullptr);
    }
    if (reportFD != 3) {
        ::dup2(reportFD, 3);
    }
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    closeFrom(4);
    if (executable == nullptr) {
        ::close(3);
        for (;;) {
            ::pause();
        }
    }
    ::execv(executable, argv);
    int error = errno;
    [[maybe_unused]] auto written = ::write(3, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

PlaceholderHost::PlaceholderHost(std::optional<std::string> executable)
    : executable_(std::move(executable)), epollFD_(::epoll_create1(EPOLL_CLOEXEC)) {}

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
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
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
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        return std::unexpected(std::string("couldn't start placeholder: ") + std::strerror(childError));
    }
    add(pid, true);
    return pid;
}

void PlaceholderHost::end(Pid pid, bool force) {
    auto it = watched_.find(pid);
    if (it == watched_.end() || !it->second.child) {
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
    if (watched_.contains(pid)) {
        return;
    }
    add(pid, false);
}

void PlaceholderHost::add(Pid pid, bool child) {
    int pidfd = platform::system::openProcessHandle(pid);
    if (pidfd < 0) {
        goneAtWatch_.push_back(pid);
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = static_cast<std::uint64_t>(static_cast<std::uint32_t>(pid));
    ::epoll_ctl(epollFD_, EPOLL_CTL_ADD, pidfd, &event);
    // Read once, with the pidfd already open: while it is not readable the id
    // still names this process, so the start belongs to it.
    watched_[pid] = Watched{pidfd, child, platform::system::processStartTicks(pid)};
}

std::optional<std::uint64_t> PlaceholderHost::startTime(Pid pid) const {
    auto it = watched_.find(pid);
    return it == watched_.end() ? std::nullopt : it->second.startTime;
}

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
    std::vector<Pid> exited = std::exchange(goneAtWatch_, {});
    std::array<epoll_event, 32> events{};
    for (;;) {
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

void runPlaceholder() {
    for (;;) {
        ::pause();
    }
}

}  // namespace tarnhollow::desktopsim
