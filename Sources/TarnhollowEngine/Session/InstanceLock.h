#pragma once
// The session lock: only one focus session runs on the machine at a time,
// whichever process runs it. An exclusive advisory lock (flock) on the small
// file "session.lock" in the app's folder under Application Support. The
// session launcher takes it before it prepares an engine, keeps it for the
// session and releases it when preparation fails or the session ends.
//
// The lock belongs to the open descriptor: a second acquire of the same file
// is refused even within one process, and the operating system lets go of it
// when the holder dies, so no stale lock outlives a crashed session. The file
// itself is never read or written and stays on disk after release.
//
// Operations are synchronous and never wait; the app shell calls them on the
// main thread.

#include <expected>
#include <memory>
#include <string>

namespace tarnhollow::engine {

class InstanceLock {
public:
    struct Failure {
        enum class Kind {
            // The file can't be opened, or locking failed for another reason
            // than a competing holder; `reason` is the C library's text for
            // the error number.
            unavailable,
            // Another holder has the lock.
            busy,
        };
        Kind kind = Kind::unavailable;
        std::string reason;

        static Failure unavailable(std::string reason) { return {Kind::unavailable, std::move(reason)}; }
        static Failure busy() { return {Kind::busy, {}}; }
        bool operator==(const Failure&) const = default;
    };

    // TARNHOLLOW_LOCK when set and not empty, used as it is; otherwise
    // "session.lock" in the app's folder under the per-user Application
    // Support folder (the temporary folder when there is none).
    static std::string defaultPath();

    // Takes the lock at once or fails at once. A missing folder is created
    // (mode 0700), a missing file too (mode 0600).
    static std::expected<std::shared_ptr<InstanceLock>, Failure> acquire(const std::string& path);
    // The same, with nothing instead of a failure.
    static std::shared_ptr<InstanceLock> make(const std::string& path);

    // Releases a lock that is still held.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Gives the lock up; later calls do nothing.
    void release();
    // The open lock file; -1 once released.
    int fd() const { return fd_; }

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// What the session launcher tells the user when it cannot take the lock.
std::string sessionLockRefusal(const InstanceLock::Failure& failure);

}  // namespace tarnhollow::engine
