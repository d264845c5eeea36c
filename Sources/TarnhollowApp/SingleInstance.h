// One running copy of the app per user: the copy that holds the lock file
// (an exclusive flock, held for the process's life and let go by the kernel
// when it ends, however it ends) is the running one; it listens on a control
// socket beside the lock. Both live beside the preferences, in the app's
// folder of the user's config folder, which is the user's alone (0700): every
// login of the user finds them there, with a runtime folder (a desktop
// session) or without one (ssh, su), so that one person runs one copy. The
// lock file also tells which copy holds it: its pid and the socket of its
// desktop ("pid N" and "desktop PATH" lines), for a later copy, or the
// bundle's launcher, to say where it runs.
//
// A later copy does not take over: it asks the running copy to show its
// window ("reopen") and leaves. A running copy that is quitting answers
// "quitting", and the later copy waits for the lock (up to 10 seconds) and
// then starts normally.
//
// The control socket takes one short line per connection, "reopen" or "quit",
// from peers of the same user only (SO_PEERCRED); anything else is refused
// and logged without its bytes. Out of descriptors, a caller is turned away
// (its connection closed) instead of left queued.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Acceptor.h"

namespace tarnhollow::app {

struct InstancePaths {
    std::filesystem::path folder;
    std::filesystem::path lock() const { return folder / "app.lock"; }
    std::filesystem::path socket() const { return folder / "control.sock"; }
    // <config root>/<app folder>, beside the preferences: one running copy
    // per user and build, whatever the runtime folder.
    static InstancePaths forUser();
};

// Which copy holds the lock, as it wrote it there.
struct RunningCopy {
    pid_t pid = 0;
    std::string desktop;  // its desktop's socket; empty until it has one
};
std::optional<RunningCopy> readRunningCopy(const InstancePaths& paths);

// What a line on the control socket asks for.
enum class ControlRequest { reopen, quit };
std::optional<ControlRequest> parseControlRequest(std::string_view line);

// The lock, held while the object lives.
class InstanceLock {
public:
    // Takes the lock without waiting; nothing when another process holds it.
    // An error when the folder or the lock file can't be made or opened.
    static std::expected<std::optional<InstanceLock>, std::string> tryTake(const InstancePaths& paths);
    InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();
    // Writes who holds the lock into the lock file, in place of what was there.
    void record(const RunningCopy& holder) const;

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The later copy's side: sends `request` and waits up to `timeout` seconds
// for the one-line answer ("ok", "quitting" or "refused"). An error when no
// copy listens or none answers in time.
std::expected<std::string, std::string> askRunningCopy(const std::filesystem::path& socket, std::string_view request,
                                                       double timeout);

// What a later copy does, decided while it waits for the lock: start, leave
// to the running copy that showed its window, or leave to one that never
// answered.
enum class LaterCopy { start, leave, unanswered };
// Takes the lock or leaves it to the running copy: asks a running copy to
// reopen (it answered: leave), and while the holder is starting, quitting or
// not answering, tries the lock every 0.1 seconds for up to `wait` seconds
// (then: unanswered).
// `lock` receives the lock when this copy is to start.
LaterCopy settleWithRunningCopy(const InstancePaths& paths, double wait, std::optional<InstanceLock>& lock);

// The socket of the desktop of its own that the app with process `app`
// starts: <temporary root>/desktop-<app>/desktop.sock.
std::filesystem::path ownDesktopSocket(const std::filesystem::path& temporaryRoot, pid_t app);
// What a copy that died with its desktop left: each folder of an own desktop
// under `temporaryRoot` whose app is gone and whose socket no process
// serves any more (a desktop killed, or one that crashed) is removed, its
// socket first; a folder that holds anything else is left. The folders
// removed.
std::vector<std::filesystem::path> clearEndedDesktops(const std::filesystem::path& temporaryRoot);

// The running copy's side, served on a run loop.
class ControlServer {
public:
    // Answers a request from process `peer`; the text goes back as the answer.
    using Handler = std::function<std::string(ControlRequest request, pid_t peer)>;
    static constexpr std::size_t longestLine = 64;
    static constexpr double lineTimeout = 2.0;  // seconds a peer has to send its line

    // Listens on `socket` (a stale socket left by a copy that died is
    // replaced: the caller holds the lock).
    static std::expected<std::unique_ptr<ControlServer>, std::string> listen(const std::filesystem::path& socket,
                                                                             platform::dispatch::RunLoop& loop,
                                                                             Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

private:
    struct Peer {
        pid_t pid = 0;
        std::string line;
        platform::dispatch::SourceHandle readable;
        platform::dispatch::SourceHandle expiry;
    };
    ControlServer(int fd, std::filesystem::path socket, platform::dispatch::RunLoop& loop, Handler handler)
        : fd_(fd), socket_(std::move(socket)), loop_(loop), handler_(std::move(handler)) {}
    void accept();
    void watchListener();
    void read(int fd);
    void answer(int fd, const std::string& text);
    void refuse(int fd, const std::string& why);
    void close(int fd);

    int fd_;
    std::filesystem::path socket_;
    platform::dispatch::RunLoop& loop_;
    Handler handler_;
    platform::dispatch::SourceHandle listening_;
    platform::dispatch::SourceHandle paused_;  // the listener unwatched for a while: nothing could be accepted
    platform::system::Acceptor acceptor_;
    std::map<int, Peer> peers_;
};

}  // namespace tarnhollow::app
