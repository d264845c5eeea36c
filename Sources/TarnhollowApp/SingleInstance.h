// One running copy of the app per user: the copy that holds the lock file
// (an exclusive flock, held for the process's life and let go by the kernel
// when it ends, however it ends) is the running one; it listens on a control
// socket beside the lock. Both live in a folder of the user's runtime folder
// that is the user's alone (0700).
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

#include <sys/types.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Acceptor.h"

namespace tarnhollow::app {

struct InstancePaths {
    std::filesystem::path folder;
    std::filesystem::path lock() const { return folder / "app.lock"; }
    std::filesystem::path socket() const { return folder / "control.sock"; }
    // <runtime folder>/<app folder>: one running copy per user and build.
    static InstancePaths forUser();
};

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

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The later copy's side: sends `request` and waits up to `timeout` seconds
// for the one-line answer ("ok", "quitting" or "refused"). An error when no
// copy listens or none answers in time.
std::expected<std::string, std::string> askRunningCopy(const std::filesystem::path& socket, std::string_view request,
                                                       double timeout);

// What a later copy does, decided while it waits for the lock.
enum class LaterCopy { start, leave };
// Takes the lock or leaves it to the running copy: asks a running copy to
// reopen (it answered: leave), and while the holder is starting, quitting or
// not answering, tries the lock every 0.1 seconds for up to `wait` seconds.
// `lock` receives the lock when this copy is to start.
LaterCopy settleWithRunningCopy(const InstancePaths& paths, double wait, std::optional<InstanceLock>& lock);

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
