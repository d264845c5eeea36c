/*
 * Decides which process is the running copy, and carries the short talk between it and a later
 * one. A starting process goes through settleWithRunningCopy, which alternates between trying the
 * lock and asking the holder over its socket until one of them settles the matter or the time is
 * up. The lock has to be held before ControlServer::listen, because listen deletes whatever socket
 * it finds at the path. From there the run loop drives the server: accept fills peers_, read
 * gathers a line and calls the handler, and every accepted peer leaves through close. Clearing the
 * folders of ended desktops stands apart and uses neither lock nor server.
 */
#include "TarnhollowApp/SingleInstance.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/System/Folders.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace {

using InstanceClock = std::chrono::steady_clock;

std::expected<sockaddr_un, std::string> controlSocketAddress(const std::filesystem::path& socket) {
    sockaddr_un address{};
    const std::string text = socket.string();
    // A path as long as sun_path is refused too, which leaves room for the terminating zero. With
    // Linux's 108-byte field the longest path accepted is 107 bytes; the zero itself comes from
    // the value-initialised address, as memcpy copies only the text.
    if (text.size() >= sizeof address.sun_path) return std::unexpected("the socket path is too long: " + text);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

// Counts on the steady clock, so setting the system's time neither shortens nor lengthens a wait.
InstanceClock::time_point instanceDeadlineAfter(double seconds) {
    return InstanceClock::now() +
           std::chrono::duration_cast<InstanceClock::duration>(std::chrono::duration<double>(seconds));
}

// Goes negative once the deadline has passed; callers have to test the sign before making a
// timeout of it.
double secondsUntilInstanceDeadline(InstanceClock::time_point deadline) {
    return std::chrono::duration<double>(deadline - InstanceClock::now()).count();
}

}  // namespace

InstancePaths InstancePaths::forUser() {
    return InstancePaths{platform::system::configRoot() / engine::AppFolder::name()};
}

// Lines may come in either order, lines with another prefix are skipped, and a repeated one
// replaces the earlier value. Without a valid pid there is no record, even when a desktop line was
// read.
std::optional<RunningCopy> readRunningCopy(const InstancePaths& paths) {
    auto text = platform::system::readRegularText(
        {.file = paths.lock(), .maximumBytes = 4096, .followLinks = false, .owner = ::getuid()});
    if (!text) return std::nullopt;
    RunningCopy copy;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.starts_with("pid ")) {
            const auto digits = line.substr(4);
            pid_t pid = 0;
            const auto [past, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
            // The whole rest of the line must be a number: "pid 812" gives 812, while "pid 812x"
            // stops before the end and "pid -5" isn't positive, so both leave the pid at 0.
            if (error == std::errc() && past == digits.data() + digits.size() && pid > 0) copy.pid = pid;
        } else if (line.starts_with("desktop ")) {
            copy.desktop = std::string(line.substr(8));
        }
    }
    if (copy.pid == 0) return std::nullopt;
    return copy;
}

// Apart from one trailing carriage return, the match is exact: "quit\r" is a quit, but "Quit" and
// "quit " are nothing.
std::optional<ControlRequest> parseControlRequest(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line == "reopen") return ControlRequest::reopen;
    if (line == "quit") return ControlRequest::quit;
    return std::nullopt;
}

// ---- The lock ---------------------------------------------------------------

std::expected<std::optional<InstanceLock>, std::string> InstanceLock::tryTake(const InstancePaths& paths) {
    if (auto folder = platform::system::ensurePrivateFolder(paths.folder); !folder) {
        return std::unexpected(paths.folder.string() + ": " + folder.error());
    }
    // Close-on-exec matters here: a flock belongs to the open file description, so a program
    // started by this process would otherwise inherit it and could keep the lock held after the
    // app has ended. The file is not truncated on opening, since it may carry the current holder's
    // record.
    const int fd = ::open(paths.lock().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(paths.lock().string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // Held by somebody else is an ordinary result, an empty optional, and is kept apart from a
        // real failure. errno was saved above because close may change it.
        if (error == EWOULDBLOCK) return std::optional<InstanceLock>();
        return std::unexpected(paths.lock().string() + ": " + std::strerror(error));
    }
    return std::optional<InstanceLock>(InstanceLock(fd));
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        // Closing the descriptor lets go of a lock this object already held, before it takes over
        // the other's. The other is left with -1, so its destructor closes nothing.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

void InstanceLock::record(const RunningCopy& holder) const {
    if (fd_ < 0) return;
    std::string text = "pid " + std::to_string(holder.pid) + "\n";
    // A newline inside the path would split it into a second line that the reader could take for a
    // record of its own, so such a path is left out and only the pid is written.
    if (!holder.desktop.empty() && holder.desktop.find('\n') == std::string::npos) {
        text += "desktop " + holder.desktop + "\n";
    }
    // What the file says is a help to a person, never what decides: a short
    // write leaves a record the reader takes for none.
    if (::ftruncate(fd_, 0) != 0) return;
    (void)::pwrite(fd_, text.data(), text.size(), 0);
}

// ---- The later copy ---------------------------------------------------------

std::expected<std::string, std::string> askRunningCopy(const std::filesystem::path& socket, std::string_view request,
                                                       double timeout) {
    auto address = controlSocketAddress(socket);
    if (!address) return std::unexpected(address.error());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string("socket: ") + std::strerror(errno));
    auto fail = [fd](std::string why) {
        ::close(fd);
        return std::unexpected(std::move(why));
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return fail(std::string("no running copy answers: ") + std::strerror(errno));
    }
    const std::string line = std::string(request) + "\n";
    // MSG_NOSIGNAL turns a connection the other side has already closed into an error here;
    // without it SIGPIPE could end this process.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        return fail("the running copy didn't take the request");
    }
    const auto deadline = instanceDeadlineAfter(timeout);
    std::string answer;
    // Collects pieces until a newline arrives, the answer reaches 64 bytes or the other side
    // closes. In the last two cases there may be no newline, and the check after the loop reports
    // that as no answer.
    while (answer.find('\n') == std::string::npos && answer.size() < ControlServer::longestLine) {
        const double left = secondsUntilInstanceDeadline(deadline);
        pollfd ready{fd, POLLIN, 0};
        // The added millisecond rounds up: with 0.0004 seconds left the product truncates to 0,
        // and poll would return at once instead of waiting out the rest.
        const int polled = left > 0 ? ::poll(&ready, 1, static_cast<int>(left * 1000) + 1) : 0;
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return fail("the running copy didn't answer in time");
        char chunk[64];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (answer.find('\n') == std::string::npos) return std::unexpected(std::string("the running copy gave no answer"));
    return answer.substr(0, answer.find('\n'));
}

LaterCopy settleWithRunningCopy(const InstancePaths& paths, double wait, std::optional<InstanceLock>& lock) {
    const auto deadline = instanceDeadlineAfter(wait);
    bool quitting = false;
    while (true) {
        // The lock is tried before the time is looked at, so even a wait of 0 gets one attempt. An
        // error from tryTake counts like a lock held elsewhere and is tried again until the
        // deadline.
        if (auto taken = InstanceLock::tryTake(paths); taken && *taken) {
            lock = std::move(**taken);
            return LaterCopy::start;
        }
        const double left = secondsUntilInstanceDeadline(deadline);
        if (left <= 0) return LaterCopy::unanswered;
        // A copy that is quitting keeps the lock until it has gone; asking it
        // again would change nothing.
        if (!quitting) {
            auto answer = askRunningCopy(paths.socket(), "reopen", left);
            if (answer && *answer == "ok") return LaterCopy::leave;
            // Only "quitting" stops the asking. After a failed connection or another answer this
            // stays false, so a holder that has the lock but doesn't listen yet is asked again in
            // the next round.
            quitting = answer && *answer == "quitting";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// ---- What a copy that died left ---------------------------------------------

std::filesystem::path ownDesktopSocket(const std::filesystem::path& temporaryRoot, pid_t app) {
    return temporaryRoot / ("desktop-" + std::to_string(app)) / "desktop.sock";
}

namespace {

// The app's pid from a folder's name desktop-<pid>; nothing for another name.
std::optional<pid_t> ownDesktopApp(const std::string& name) {
    constexpr std::string_view prefix = "desktop-";
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    pid_t pid = 0;
    const auto [past, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // from_chars reads a minus sign for a signed type, hence the test for a positive number:
    // "desktop-812" gives 812, "desktop--5" and "desktop-812x" give nothing.
    if (digits.empty() || error != std::errc() || past != digits.data() + digits.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// A process that has ended but that its parent has not reaped yet has gone.
bool stillRuns(pid_t pid) {
    const auto stat = platform::system::readProcessFile("/proc/" + std::to_string(pid) + "/stat");
    // Without a readable stat file, signal 0 probes the process without touching it. EPERM means
    // that it exists but belongs to someone else, so it still counts as running.
    if (!stat) return ::kill(pid, 0) == 0 || errno == EPERM;
    // The process's name stands in parentheses and may itself contain ") ", so the last one is
    // searched for: in "812 (a) b) Z 1" the state is the Z two characters after it. Text without
    // that shape counts as running, which keeps the folder.
    const auto end = stat->rfind(") ");
    return end == std::string::npos || end + 2 >= stat->size() || ((*stat)[end + 2] != 'Z' && (*stat)[end + 2] != 'X');
}

// A socket of this user's that refuses a connection: no process listens on it.
bool nobodyServes(const std::filesystem::path& socket) {
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link is not taken for the socket it points
    // to.
    if (::lstat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return false;
    auto address = controlSocketAddress(socket);
    if (!address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Only a refused connection proves that nobody listens. Any other failure, such as a missing
    // permission, leaves the question open and answers false.
    const bool refused =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

}  // namespace

std::vector<std::filesystem::path> clearEndedDesktops(const std::filesystem::path& temporaryRoot) {
    std::vector<std::filesystem::path> cleared;
    std::error_code error;
    // With the error code given, a root that is missing or can't be opened yields an empty range,
    // and the result is an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(temporaryRoot, error)) {
        const auto app = ownDesktopApp(entry.path().filename().string());
        if (!app || !entry.is_directory(error) || entry.is_symlink(error)) continue;
        // The app that started it still runs (its desktop may be starting).
        if (stillRuns(*app)) continue;
        const auto socket = ownDesktopSocket(temporaryRoot, *app);
        if (!nobodyServes(socket)) continue;
        if (::unlink(socket.c_str()) != 0) continue;
        // rmdir removes only an empty folder, which is why the socket goes first and why other
        // contents survive. Such a folder has lost its socket but is not reported as cleared.
        if (::rmdir(entry.path().c_str()) == 0) cleared.push_back(entry.path());
    }
    return cleared;
}

// ---- The running copy -------------------------------------------------------

std::expected<std::unique_ptr<ControlServer>, std::string> ControlServer::listen(const std::filesystem::path& socket,
                                                                                 platform::dispatch::RunLoop& loop,
                                                                                 Handler handler) {
    auto address = controlSocketAddress(socket);
    if (!address) return std::unexpected(address.error());
    struct stat info {};
    if (::lstat(socket.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return std::unexpected(socket.string() + " exists and is not a socket");
        ::unlink(socket.c_str());  // left by a copy that has gone: the lock is ours
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string("socket: ") + std::strerror(errno));
    // The order counts: bind creates the file with a mode that depends on the umask, chmod narrows
    // it to the owner, and only then does listen let connections in.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(socket.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        const std::string why = socket.string() + ": " + std::strerror(errno);
        ::close(fd);
        return std::unexpected(why);
    }
    std::unique_ptr<ControlServer> server(new ControlServer(fd, socket, loop, std::move(handler)));
    // Done once the server is on the heap, because the callback keeps its address; moving the
    // unique_ptr to the caller doesn't change that address.
    server->watchListener();
    return server;
}

ControlServer::~ControlServer() {
    // Both sources are cancelled before anything is closed, since their callbacks use this object
    // and its descriptor.
    listening_.cancel();
    paused_.cancel();
    while (!peers_.empty()) close(peers_.begin()->first);
    ::close(fd_);
    ::unlink(socket_.c_str());
}

void ControlServer::watchListener() {
    listening_ = loop_.onReadable(fd_, [this] { accept(); });
}

void ControlServer::accept() {
    using Outcome = platform::system::Accepted::Outcome;
    // Takes every waiting connection in one go; the non-blocking listener ends the loop by
    // reporting an empty queue.
    while (true) {
        const auto accepted = acceptor_.accept(fd_, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted.outcome == Outcome::queueEmpty) return;
        if (accepted.outcome == Outcome::turnedAway) {
            engine::logOnce("control: out of descriptors; turned a caller away");
            continue;
        }
        if (accepted.outcome == Outcome::stalled) {
            // Nothing can be accepted for now, so the listener goes unwatched for pauseSeconds and
            // watchListener then takes it up again. Connected peers are still served meanwhile.
            listening_.cancel();
            paused_ = loop_.after(platform::system::Acceptor::pauseSeconds, [this] { watchListener(); });
            return;
        }
        const int fd = accepted.fd;
        ucred peer{};
        socklen_t size = sizeof peer;
        // The kernel supplies these credentials, not the peer. The check is needed beside the 0600
        // mode because root can connect regardless of it.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
            engine::log("control: refused a connection from another user");
            ::close(fd);
            continue;
        }
        Peer& entry = peers_[fd];
        entry.pid = peer.pid;
        entry.readable = loop_.onReadable(fd, [this, fd] { read(fd); });
        // One timer covers the whole line from the moment of acceptance and isn't restarted by
        // partial input, so a peer sending a byte at a time still has to finish within
        // lineTimeout.
        entry.expiry = loop_.after(lineTimeout, [this, fd] { refuse(fd, "no request line in time"); });
    }
}

void ControlServer::read(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) return;
    Peer& peer = found->second;
    // One byte more than the longest line, so a line of 64 bytes and its newline fit into a single
    // read.
    char chunk[longestLine + 1];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // refuse erases the peer, so the reference to it is dead afterwards and the function has to
    // return at once. A "quit" whose sender closes without a newline ends here too.
    if (got <= 0) return refuse(fd, "the connection ended without a request line");
    peer.line.append(chunk, static_cast<std::size_t>(got));
    const auto end = peer.line.find('\n');
    if (end == std::string::npos) {
        // Exactly 64 bytes without a newline may still be completed by the next read; the 65th
        // makes the line too long. A request in pieces, "reo" and then "pen\n", is joined in
        // peer.line.
        if (peer.line.size() > longestLine) refuse(fd, "a line longer than " + std::to_string(longestLine) + " bytes");
        return;
    }
    if (end > longestLine) return refuse(fd, "a line longer than " + std::to_string(longestLine) + " bytes");
    const auto request = parseControlRequest(std::string_view(peer.line).substr(0, end));
    // The bytes are never written out: only how many there were.
    if (!request) return refuse(fd, "not a request it knows (" + std::to_string(end) + " bytes)");
    const pid_t from = peer.pid;
    // The handler runs on the loop while the peer is still registered, so a slow handler holds up
    // the other peers. Whatever followed the newline is dropped with the connection.
    answer(fd, handler_(*request, from));
}

// Sends without waiting, so a peer that doesn't read can't block the loop, and closes the
// connection whether or not the text went out.
void ControlServer::answer(int fd, const std::string& text) {
    const std::string line = text + "\n";
    (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
}

void ControlServer::refuse(int fd, const std::string& why) {
    // A descriptor no longer in the map may have been given to something else by now, so nothing
    // is sent to it.
    if (!peers_.contains(fd)) return;
    engine::log("control: refused a request: " + why);
    answer(fd, "refused");
}

void ControlServer::close(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) return;
    // The sources are cancelled and the entry erased before the descriptor is closed: the kernel
    // may hand the same number to the next connection, which must not meet the old peer's timer or
    // half a line.
    found->second.readable.cancel();
    found->second.expiry.cancel();
    peers_.erase(found);
    ::close(fd);
}

}  // namespace tarnhollow::app
