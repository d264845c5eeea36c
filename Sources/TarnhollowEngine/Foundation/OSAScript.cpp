/*
 * Runs a child process to its end or its time limit and turns the outcome into a ScriptResult.
 * run() spawns the child and hands its pipes and pid to a ChildWatch, whose pumpUntil() drives
 * each phase: waiting for the exit, collecting the last output, and stopping a child that ran too
 * long or wrote too much. Reading and exit checks happen together on the calling thread, so
 * neither holds up the other. runOSA() and runCommand() only build the command or reduce the
 * result, and the runner's path sits in a registry behind a mutex.
 */
#include "TarnhollowEngine/Foundation/OSAScript.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/System/Clocks.h"
#include "Platform/System/Folders.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/Spawn.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine {

namespace sys = platform::system;

namespace {

constexpr std::uint64_t nanosPerSecond = 1'000'000'000ULL;

// The negated test also catches NaN, which compares false with everything. The upper bound lies
// just under 2^64, because converting a double beyond the integer's range is undefined. 0.25 gives
// 250,000,000.
std::uint64_t secondsToNanos(double seconds) {
    if (!(seconds > 0)) return 0;
    const double nanos = seconds * 1e9;
    return nanos >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(nanos);
}

// One output pipe of the child. Its data counts only once the pipe reached
// its end: a pipe still held open by a descendant yields no text. More than
// the bound ends the reading, with nothing kept.
struct OutputPipe {
    int fd = -1;
    std::string data;
    bool ended = false;
    bool overflowed = false;

    // Does a single read, so it does not block when poll() has just reported the pipe ready.
    // Exactly largestScriptOutput bytes are still accepted; one more frees the data and ends the
    // pipe. An interrupted read changes nothing and is tried again in the next round.
    void readAvailable() {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0 && data.size() + static_cast<std::size_t>(n) > largestScriptOutput) {
            std::string().swap(data);
            overflowed = ended = true;
        } else if (n > 0) {
            data.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            if (n < 0) data.clear();  // a read error counts as no data
            ended = true;
        }
    }
    std::string text() const { return ended ? text::trimmed(text::decodeUTF8Lossy(data)) : std::string(); }
};

// A running child: its pipes and its exit, watched with poll() on the pipes
// and the process's pidfd (or short polling slices without one).
class ChildWatch {
public:
    // Takes over both pipe descriptors, which the destructor closes. A negative pidfd_ is allowed
    // and switches pumpUntil() to short waits.
    explicit ChildWatch(const sys::ChildProcess& child) : pid_(child.pid) {
        out_.fd = child.output;
        err_.fd = child.error;
        pidfd_ = sys::openProcessHandle(pid_);
    }
    ~ChildWatch() {
        for (int fd : {out_.fd, err_.fd, pidfd_}) {
            if (fd >= 0) ::close(fd);
        }
        if (!exited_) {
            // Not gone even after SIGKILL (stuck in the kernel): reap it
            // whenever it ends, so it does not stay a zombie.
            std::thread([pid = pid_] { sys::waitForExit(pid); }).detach();
        }
    }
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    bool exited() const { return exited_; }
    int status() const { return status_; }
    bool outputsEnded() const { return out_.ended && err_.ended; }
    // The output that passed the bound, if one did.
    const char* overflowed() const {
        return out_.overflowed ? "standard output" : err_.overflowed ? "standard error" : nullptr;
    }
    const OutputPipe& out() const { return out_; }
    const OutputPipe& err() const { return err_; }
    // Once the child is reaped, its pid may belong to another process, so no signal is sent after
    // that. Until then the pid stays reserved, even if the child has already ended.
    void signal(int signo) const {
        if (!exited_) ::kill(pid_, signo);
    }

    // Reads output and watches for the exit until `done()` holds or the
    // deadline (uptime nanoseconds; 0 means none) passes. True when done.
    template <class Done>
    bool pumpUntil(std::uint64_t deadline, Done done) {
        for (;;) {
            checkExit();
            // Tested before the deadline, so a child that finished just as the limit passed still
            // counts as done.
            if (done()) return true;
            const std::uint64_t now = sys::uptimeNanos();
            if (deadline != 0 && now >= deadline) return false;
            int waitMillis = -1;
            // Rounds up to whole milliseconds: 1,500,000 ns left gives 2. Rounding down would turn
            // the last fraction into a wait of 0 and spin until the deadline.
            if (deadline != 0) waitMillis = static_cast<int>((deadline - now + 999'999) / 1'000'000);
            // Without a pidfd nothing wakes poll() when the child exits, so the wait is cut to 20
            // ms and checkExit() looks again.
            if (pidfd_ < 0 && !exited_ && (waitMillis < 0 || waitMillis > 20)) waitMillis = 20;
            poll(waitMillis);
        }
    }

private:
    // The exit status can be collected only once, so it is stored here and later calls return at
    // once.
    void checkExit() {
        if (exited_) return;
        if (auto status = sys::reapIfExited(pid_)) {
            exited_ = true;
            status_ = *status;
        }
    }

    void poll(int waitMillis) {
        pollfd fds[3];
        nfds_t count = 0;
        OutputPipe* pipes[3] = {nullptr, nullptr, nullptr};
        for (OutputPipe* pipe : {&out_, &err_}) {
            // A pipe at its end stays ready for good, so leaving it in the set would make poll()
            // return immediately each time. The pidfd is left out after the exit for the same
            // reason.
            if (pipe->ended || pipe->fd < 0) continue;
            pipes[count] = pipe;
            fds[count++] = pollfd{pipe->fd, POLLIN, 0};
        }
        if (pidfd_ >= 0 && !exited_) fds[count++] = pollfd{pidfd_, POLLIN, 0};
        if (count == 0) {
            if (waitMillis > 0) ::usleep(static_cast<useconds_t>(waitMillis) * 1000);
            return;
        }
        const int ready = ::poll(fds, count, waitMillis);
        if (ready <= 0) return;
        for (nfds_t i = 0; i < count; ++i) {
            if (pipes[i] != nullptr && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) pipes[i]->readAvailable();
        }
    }

    pid_t pid_;
    int pidfd_ = -1;
    OutputPipe out_;
    OutputPipe err_;
    bool exited_ = false;
    int status_ = 0;
};

struct ToolRegistry {
    std::mutex mutex;
    std::optional<std::string> path;
};

ToolRegistry& toolRegistry() {
    static auto* registry = new ToolRegistry;
    return *registry;
}

}  // namespace

// The searched letters also cover exponents, "inf" and "nan", which must not get a ".0" added.
std::string formatSeconds(double seconds) {
    std::string text = fmt::format("{}", seconds);
    if (text.find_first_of(".eEni") == std::string::npos) text += ".0";
    return text;
}

ScriptResult run(const ProcessCommand& command, std::optional<double> timeout) {
    auto child = sys::spawnProcess(sys::SpawnOptions{
        .path = command.executable,
        .arguments = command.arguments,
        .input = sys::Stdio::null,
        .output = sys::Stdio::pipe,
        .error = sys::Stdio::pipe,
    });
    if (!child) return ScriptResult{false, {}, child.error()};

    ChildWatch watch(*child);
    const std::uint64_t start = sys::uptimeNanos();
    // Since 0 stands for no deadline, at least 1 ns is added to the start: a timeout of zero or
    // less means a limit that passes at once, not an endless run.
    const std::uint64_t deadline = timeout ? start + std::max<std::uint64_t>(secondsToNanos(*timeout), 1) : 0;

    const bool finished = watch.pumpUntil(deadline, [&] { return watch.exited() || watch.overflowed(); });
    if (finished && !watch.overflowed()) {
        // The exit can be seen before the last output is read, so the pipes get up to 2 s to reach
        // their end. The wait is bounded because a descendant may keep them open.
        watch.pumpUntil(sys::uptimeNanos() + 2 * nanosPerSecond,
                        [&] { return watch.outputsEnded() || watch.overflowed(); });
    }
    // Checked ahead of the exit status, so too much output fails the run even if the child exited
    // with 0. It is killed without SIGTERM first.
    if (const char* output = watch.overflowed()) {
        watch.signal(SIGKILL);
        watch.pumpUntil(sys::uptimeNanos() + nanosPerSecond / 2, [&] { return watch.exited(); });
        std::string refusal = fmt::format("its {} was larger than {} MB; stopped it and read none of it", output,
                                          largestScriptOutput >> 20);
        engine::log(command.executable + ": " + refusal);
        return ScriptResult{false, {}, std::move(refusal)};
    }
    if (finished) {
        const int status = watch.status();
        // A child ended by a signal has no exit code, so WIFEXITED has to hold before WEXITSTATUS
        // means anything.
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return ScriptResult{ok, watch.out().text(), watch.err().text()};
    }

    // Past the limit: ask, then insist.
    watch.signal(SIGTERM);
    // With a limit of 5 s, SIGTERM goes out at 5.0 s and SIGKILL at 6.0 s, and the call returns by
    // about 6.7 s. Only a passed deadline leads here, so `timeout` holds a value.
    const auto ended = [&] { return watch.exited(); };
    if (!watch.pumpUntil(sys::uptimeNanos() + nanosPerSecond, ended)) {
        watch.signal(SIGKILL);
        watch.pumpUntil(sys::uptimeNanos() + nanosPerSecond / 2, ended);
    }
    watch.pumpUntil(sys::uptimeNanos() + nanosPerSecond / 5, [&] { return watch.outputsEnded(); });
    return ScriptResult{false, {}, "timed out after " + formatSeconds(*timeout) + " s"};
}

// Returns a copy, since the registered path may be replaced as soon as the lock is released. The
// path is looked up on each runOSA(), so a change counts from the next script on.
std::string osaScriptTool() {
    {
        std::lock_guard lock(toolRegistry().mutex);
        if (toolRegistry().path) return *toolRegistry().path;
    }
    if (auto configured = sys::environmentValue("TARNHOLLOW_OSASCRIPT")) return *configured;
    return "/usr/bin/osascript";
}

// Passing no value removes the registration and brings back the environment variable and the
// default.
void setOSAScriptTool(std::optional<std::string> path) {
    std::lock_guard lock(toolRegistry().mutex);
    toolRegistry().path = std::move(path);
}

ScriptResult runOSA(const std::string& script, const std::vector<std::string>& arguments,
                    std::optional<double> timeout) {
    ProcessCommand command{osaScriptTool(), {"-l", "JavaScript", "-e", script}};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return run(command, timeout);
}

// The error text is dropped, so a caller cannot tell a timeout from a failed start or a non-zero
// exit.
std::pair<bool, std::string> runCommand(const std::string& executable, const std::vector<std::string>& arguments,
                                        double timeout) {
    auto result = run(ProcessCommand{executable, arguments}, timeout);
    return {result.ok, std::move(result.output)};
}

}  // namespace tarnhollow::engine
