#include "Support/ProcessHelpers.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnhollow::testing {

std::string readAll(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

std::int32_t deadPid() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::vector<std::string> environmentWithout(std::string_view prefix) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with(prefix)) result.emplace_back(*entry);
    }
    return result;
}

}  // namespace tarnhollow::testing
