/*
 * Turns a path into a held lock in two steps, opening the file and then locking its descriptor,
 * which passes to a shared object whose destructor gives it up. Failures come back as values that
 * sessionLockRefusal words for the user.
 */
#include "TarnhollowEngine/Session/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/System/Folders.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {

namespace fs = std::filesystem;
namespace sys = platform::system;

std::string InstanceLock::defaultPath() {
    if (auto configured = sys::environmentValue("TARNHOLLOW_LOCK")) return *configured;
    fs::path root = sys::applicationSupportRoot();
    if (root.empty()) root = sys::temporaryRoot();
    return (root / AppFolder::name() / "session.lock").string();
}

std::expected<std::shared_ptr<InstanceLock>, InstanceLock::Failure> InstanceLock::acquire(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    // Folders that exist are left as they are (the path may be one the user
    // chose); a failure shows up when the file is opened.
    if (!folder.empty()) (void)sys::makeFolders(folder);

    int fd = -1;
    do {
        // Only an open interrupted by a signal is repeated. O_CLOEXEC keeps the descriptor out of
        // programs this process executes, where an inherited copy could hold the lock on after
        // this process died.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(Failure::unavailable(std::strerror(errno)));

    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno and blur busy with unavailable.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return std::unexpected(Failure::busy());
        return std::unexpected(Failure::unavailable(std::strerror(error)));
    }
    return std::shared_ptr<InstanceLock>(new InstanceLock(fd));
}

std::shared_ptr<InstanceLock> InstanceLock::make(const std::string& path) {
    auto lock = acquire(path);
    return lock ? *lock : nullptr;
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release() {
    // The -1 set below ends a second call here, so the destructor after an explicit release can't
    // close a descriptor number that has since been reused.
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

std::string sessionLockRefusal(const InstanceLock::Failure& failure) {
    switch (failure.kind) {
        case InstanceLock::Failure::Kind::busy:
            return "Another Tarnhollow session is running (maybe tarnhollow in Terminal). End it first.";
        case InstanceLock::Failure::Kind::unavailable:
            return "Tarnhollow can\u2019t start a session: its lock file can\u2019t be opened (" + failure.reason +
                   ").";
    }
    return {};
}

}  // namespace tarnhollow::engine
