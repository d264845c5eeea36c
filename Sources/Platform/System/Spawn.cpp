/*
 * Starts a child with posix_spawn and hands its pid and the parent's pipe ends to the caller.
 * spawnProcess() makes the pipes, lists what the child does to its descriptors and signals,
 * spawns, and closes the ends that belong to the child. From then on the caller owns the remaining
 * descriptors and must collect the child once, through reapIfExited() or waitForExit().
 */
#include "Platform/System/Spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnhollow::platform::system {

namespace {

// Has no destructor, so each end must be closed or handed on explicitly. -1 marks an end that is
// not open, which makes close() harmless on a pipe that was never opened.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void close() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
        read = write = -1;
    }
};

// The pointers lead into the strings' own buffers: `strings` must stay alive and unchanged until
// the spawn is done. The closing null ends the list, as exec expects.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

std::expected<ChildProcess, std::string> spawnProcess(const SpawnOptions& options) {
    ignoreSigpipe();
    Pipe in, out, err;
    // The message is built before the call, so the closes in here cannot disturb the errno it was
    // made from.
    auto fail = [&](const std::string& why) {
        in.close();
        out.close();
        err.close();
        return std::unexpected(why);
    };
    if ((options.input == Stdio::pipe && !in.open()) || (options.output == Stdio::pipe && !out.open()) ||
        (options.error == Stdio::pipe && !err.open())) {
        return fail(std::string("pipe: ") + std::strerror(errno));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    auto wire = [&](Stdio mode, Pipe& pipe, int target, bool childReads) {
        switch (mode) {
            case Stdio::null:
                posix_spawn_file_actions_addopen(&actions, target, "/dev/null", childReads ? O_RDONLY : O_WRONLY, 0);
                break;
            case Stdio::pipe:
                // dup2 onto 0/1/2 clears close-on-exec for the child's copy only.
                posix_spawn_file_actions_adddup2(&actions, childReads ? pipe.read : pipe.write, target);
                break;
            case Stdio::inherit: break;
        }
    };
    wire(options.input, in, STDIN_FILENO, true);
    wire(options.output, out, STDOUT_FILENO, false);
    wire(options.error, err, STDERR_FILENO, false);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals stay ignored across exec, so without the reset to defaults the child would
    // inherit our ignored SIGPIPE.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group with the child's own pid as its id, so a signal to -pid
        // reaches the whole group.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<std::string> argvStrings{options.path};
    argvStrings.insert(argvStrings.end(), options.arguments.begin(), options.arguments.end());
    auto argv = cStrings(argvStrings);
    // An environment that is set but empty gives the child no variables at all; `environ` is
    // passed only when it is absent.
    std::vector<std::string> envStrings = options.environment.value_or(std::vector<std::string>{});
    auto envp = cStrings(envStrings);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, options.path.c_str(), &actions, &attributes, argv.data(),
                         options.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so `rc` is used here and not errno.
    if (rc != 0) return fail(options.path + ": " + std::strerror(rc));

    ChildProcess child;
    child.pid = pid;
    // If we kept the write end of the child's output, reading it would never reach the end, even
    // after the child is gone.
    if (in.read >= 0) ::close(in.read);
    if (out.write >= 0) ::close(out.write);
    if (err.write >= 0) ::close(err.write);
    child.input = in.write;
    child.output = out.read;
    child.error = err.read;
    return child;
}

// The status is waitpid's raw value, to be taken apart with WIFEXITED and its kin: exit code 3
// arrives as 768. A failing waitpid also answers nothing.
std::optional<int> reapIfExited(pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    return std::nullopt;
}

int waitForExit(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) return status;
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
}

}  // namespace tarnhollow::platform::system
