#include "DesktopSim/DesktopServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include "DesktopSim/CodeReader.h"
#include "DesktopSim/DesktopLog.h"
#include "DesktopSim/PrivacyStore.h"
#include "DesktopSim/ProcessIdentity.h"
#include "DesktopSim/RequestHandler.h"
#include "Platform/Desktop/Protocol.h"
#include "Platform/System/Acceptor.h"
#include "Platform/System/Folders.h"

namespace tarnhollow::desktopsim {

namespace protocol = platform::desktop::protocol;
using desktop::DesktopError;

namespace {

// A reader that stops reading its answers is dropped once this much waits for
// it; checked as each answer or event is queued, so no connection holds more.
constexpr std::size_t maxPendingOutput = 16u << 20;

// Input taken from one connection per turn of the loop. Sockets are watched
// level-triggered, so what is left is read on the next turn, after every
// other ready connection had its share: a client sending without pause slows
// only itself.
constexpr std::size_t maxInputPerTurn = 4u << 10;

// How long the apps of a desktop whose session ends may take to quit in
// order; an app ends its session and puts the desktop back first.
constexpr double sessionEndLimit = 30;

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string errorText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The socket's folder must be this user's alone (made 0700 when missing) and,
// beyond the shared rule for private folders, closed to others altogether.
// Answers whether it was made here.
std::expected<bool, DesktopError> preparePrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    const bool existed = ::lstat(folder.c_str(), &info) == 0;
    if (auto made = platform::system::ensurePrivateFolder(folder); !made) {
        return std::unexpected(DesktopError{"can't use " + made.error()});
    }
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::unexpected(DesktopError{folder.string() + " is not a folder"});
    }
    if ((info.st_mode & 077) != 0) {
        return std::unexpected(DesktopError{folder.string() + " must belong to you alone (mode 0700)"});
    }
    return !existed;
}

std::expected<int, DesktopError> listenOn(const std::filesystem::path& path) {
    sockaddr_un address{};
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) {
        return std::unexpected(DesktopError{"socket path too long: " + text});
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());

    struct stat info {};
    if (::lstat(text.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            return std::unexpected(DesktopError{text + " exists and is not a socket"});
        }
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool served = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (probe >= 0) {
            ::close(probe);
        }
        if (served) {
            return std::unexpected(DesktopError{"another desktop already serves " + text});
        }
        ::unlink(text.c_str());  // left behind by a server that died
    }

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::unexpected(DesktopError{errorText("socket")});
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::chmod(text.c_str(), 0600) != 0 ||
        ::listen(fd, 64) != 0) {
        auto error = DesktopError{errorText("can't listen on " + text)};
        ::close(fd);
        return std::unexpected(error);
    }
    return fd;
}

}  // namespace

struct DesktopServer::Impl {
    struct Connection {
        int fd = -1;
        std::uint64_t id = 0;
        RequestContext context;
        std::string input;
        std::string output;
        bool skippingLongLine = false;
        bool closing = false;  // the peer has finished sending; close once its answers are out
        bool dropped = false;  // close now
        // Who the peer is is settled at its first request, once its code is
        // read (identify()).
        bool identified = false;
        // The peer's executable as it was when its code was last found read.
        std::optional<ProcessIdentities::FileKey> codeKnown;
        // The digest the peer's identity waits for: its requests wait (in
        // order, the socket unread meanwhile) while other clients are served.
        std::optional<ProcessIdentities::FileKey> awaiting;
        std::deque<std::string> waitingLines;
        // What epoll watches the socket for; changed only when that changes.
        std::uint32_t watching = EPOLLIN | EPOLLRDHUP;
    };

    ServerOptions options;
    bool madeFolder = false;
    int listenFD = -1;
    int epollFD = -1;
    int signalFD = -1;
    int socketWatchFD = -1;  // inotify on the socket's folder
    PlaceholderHost host;
    DesktopModel model;
    RequestHandler handler;
    std::map<int, Connection> connections;  // by descriptor
    std::uint64_t nextConnection = 1;
    // Out of descriptors, newcomers are turned away; when even that fails the
    // listener is not watched until `listenerPausedUntil`. Either way the
    // loop never turns for a listener it cannot serve.
    platform::system::Acceptor acceptor;
    std::optional<double> listenerPausedUntil;
    bool turningAway = false;  // this stretch without descriptors was reported
    bool stopping = false;
    // Processes that asked, quitting in order, that the desktop end with them.
    std::set<desktop::Pid> leaving;
    std::optional<double> sessionEndsBy;  // asked to end its session
    std::optional<PrivacyStore> store;
    // The process that owns a desktop served for it (the starter of --owned).
    std::optional<desktop::Pid> owner;
    // The app the desktop was started for: its bundle's client, else its executable.
    std::optional<std::string> starterClient;
    std::optional<ExecutableFile> starterExecutable;
    // Reads the digests of executables met for the first time off this loop.
    CodeReader codeReader;

    explicit Impl(ServerOptions serverOptions)
        : options(std::move(serverOptions))
        , host(options.placeholderExecutable)
        , model(host, monotonicSeconds,
                ModelSink{[this](const desktop::Notification& n) { broadcast(n); },
                          [this](const HotKeyHold& hold) { deliverPress(hold); },
                          [this](const EventDelivery& delivery) { deliverEvent(delivery); },
                          [this] { savePrivacy(); }})
        , handler(model) {
        // The desktop's own windows (its prompts, its settings) belong to
        // this process, as the platform's belong to its system processes.
        model.setSystemPid(::getpid());
        model.setOwnProgram(ownProgram());
        model.setBelievesClaimedIdentities(options.believesClaimedIdentities);
        model.setSystemTexts({.folder = options.systemTexts, .languages = options.languages});
        if (options.privacyStore) {
            store.emplace(*options.privacyStore);
            model.keepCodeDigestsIn(options.privacyStore->parent_path() / "code-digests.json");
            setDesktopLogFile(desktopLogBeside(*options.privacyStore));
        }
    }

    void savePrivacy() {
        if (!store) return;
        if (auto saved = store->save(model); !saved) {
            desktopLog("couldn't keep the privacy answers in " + store->file().string() + ": " + saved.error());
        }
    }

    // Who a new peer is, from its credentials.
    void identify(RequestContext& context) {
        const desktop::Pid pid = context.pid;
        const auto executable = executableOfProcess(pid);
        const bool ownTool = model.runsOwnProgram(executable) && !model.isPlaceholder(pid);
        context.control = ownTool || (owner && pid == *owner);
        context.startedFor = options.endsWithApp &&
                             ((starterClient && model.bundleClient(pid) == starterClient) ||
                              (!starterClient && starterExecutable && executable == starterExecutable));
    }

    ~Impl() {
        setDesktopLogFile(std::nullopt);
        // The socket goes first: a client that sees its connection close
        // finds the desktop gone, not still listening.
        if (socketWatchFD >= 0) {
            ::close(socketWatchFD);
        }
        if (listenFD >= 0) {
            ::close(listenFD);
            ::unlink(options.socketPath.c_str());
        }
        if (madeFolder) {
            ::rmdir(options.socketPath.parent_path().c_str());
        }
        for (auto& [fd, connection] : connections) {
            ::close(fd);
        }
        if (signalFD >= 0) {
            ::close(signalFD);
        }
        if (options.ownerFD) {
            ::close(*options.ownerFD);
        }
        if (epollFD >= 0) {
            ::close(epollFD);
        }
    }

    std::expected<void, DesktopError> start() {
        auto folder =
            preparePrivateFolder(options.socketPath.parent_path().empty() ? "." : options.socketPath.parent_path());
        if (!folder) {
            return std::unexpected(folder.error());
        }
        madeFolder = *folder;

        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        ::sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
        ::signal(SIGPIPE, SIG_IGN);
        signalFD = ::signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
        epollFD = ::epoll_create1(EPOLL_CLOEXEC);
        if (signalFD < 0 || epollFD < 0) {
            return std::unexpected(DesktopError{errorText("can't set up the event loop")});
        }

        if (options.scenario) {
            if (auto applied = applyScenario(model, *options.scenario); !applied) {
                return std::unexpected(applied.error());
            }
        }
        // The answers given before hold over the scenario's seeds.
        if (store) {
            if (auto fault = store->load(model)) desktopLog(*fault);
        }
        // Started by the process it serves: an app for itself, or a test.
        // Its code is read here, before anyone is served; from now on no
        // code is read on this loop.
        const desktop::Pid starter = ::getppid();
        if (options.ownerFD || options.starterControls) owner = starter;
        if (options.endsWithApp) {
            starterClient = model.bundleClient(starter);
            starterExecutable = executableOfProcess(starter);
        }
        if (codeReader.eventFD() >= 0) {
            model.readCodeWith([this](ProcessIdentities::CodeToRead code) { codeReader.read(std::move(code)); });
        }

        auto listening = listenOn(options.socketPath);
        if (!listening) {
            return std::unexpected(listening.error());
        }
        listenFD = *listening;
        if (auto watching = watchSocketRemoval(); !watching) {
            return std::unexpected(watching.error());
        }
        watch(listenFD, EPOLLIN);
        watch(socketWatchFD, EPOLLIN);
        watch(signalFD, EPOLLIN);
        watch(host.eventFD(), EPOLLIN);
        if (codeReader.eventFD() >= 0) watch(codeReader.eventFD(), EPOLLIN);
        if (options.ownerFD) {
            watch(*options.ownerFD, EPOLLIN);
        }
        return {};
    }

    std::expected<void, DesktopError> watchSocketRemoval() {
        socketWatchFD = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const auto folder = options.socketPath.parent_path().empty() ? std::filesystem::path(".")
                                                                      : options.socketPath.parent_path();
        if (socketWatchFD < 0 ||
            ::inotify_add_watch(socketWatchFD, folder.c_str(),
                                IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
            return std::unexpected(DesktopError{errorText("can't watch " + folder.string())});
        }
        return {};
    }

    // The socket (or its folder) was removed or moved away: nobody can reach
    // this desktop any more.
    bool socketRemoved() {
        alignas(inotify_event) char buffer[4096];
        bool removed = false;
        for (;;) {
            ssize_t n = ::read(socketWatchFD, buffer, sizeof buffer);
            if (n <= 0) return removed;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const bool self = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
                const bool named = event->len > 0 && options.socketPath.filename() == event->name;
                removed |= self || named;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    // Every app of the desktop's own is asked to quit; the desktop stops once
    // they have gone, or at the limit.
    void endSession() {
        if (sessionEndsBy) return;
        sessionEndsBy = monotonicSeconds() + sessionEndLimit;
        for (auto pid : model.selfRegisteredApps()) model.terminate(pid);
    }

    bool sessionEnded() const {
        return sessionEndsBy && (model.selfRegisteredApps().empty() || monotonicSeconds() >= *sessionEndsBy);
    }

    void watch(int fd, std::uint32_t events) {
        epoll_event event{};
        event.events = events;
        event.data.fd = fd;
        ::epoll_ctl(epollFD, EPOLL_CTL_ADD, fd, &event);
    }

    void run() {
        std::array<epoll_event, 64> events{};
        while (!stopping) {
            int count = ::epoll_wait(epollFD, events.data(), static_cast<int>(events.size()), timeoutMilliseconds());
            if (count < 0 && errno != EINTR) {
                break;
            }
            for (int i = 0; i < count; ++i) {
                handle(events[i]);
            }
            resumeListenerWhenDue();
            // Timed behaviour and ended processes change the screen without
            // any request.
            if (auto due = model.nextTimer(); due && *due <= monotonicSeconds()) handler.noteChange();
            model.runTimers();
            model.reportOcclusion();
            tellScreenWatchers();
            stopping |= sessionEnded();
            flushAll();
        }
    }

    int timeoutMilliseconds() const {
        auto due = model.nextTimer();
        if (listenerPausedUntil) due = due ? std::min(*due, *listenerPausedUntil) : *listenerPausedUntil;
        if (sessionEndsBy) due = std::min(due.value_or(*sessionEndsBy), *sessionEndsBy);
        if (!due) {
            return -1;
        }
        double wait = (*due - monotonicSeconds()) * 1000.0;
        return wait <= 0 ? 0 : static_cast<int>(std::ceil(wait));
    }

    void handle(const epoll_event& event) {
        int fd = event.data.fd;
        if (fd == listenFD) {
            acceptAll();
        } else if (fd == signalFD) {
            signalfd_siginfo info{};
            while (::read(signalFD, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                stopping = true;
            }
        } else if (fd == socketWatchFD) {
            stopping |= socketRemoved();
        } else if (options.ownerFD && fd == *options.ownerFD) {
            // The owner never writes; what it might send is dropped. End of
            // file (or an error) means its end closed.
            char ignored[64];
            ssize_t n = ::read(fd, ignored, sizeof ignored);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                stopping = true;
            }
        } else if (fd == host.eventFD()) {
            for (auto pid : host.collectExited()) {
                model.processExited(pid);
                handler.noteChange();
            }
        } else if (fd == codeReader.eventFD()) {
            for (const auto& read : codeReader.results()) codeWasRead(read);
        } else if (auto found = connections.find(fd); found != connections.end()) {
            if ((event.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !found->second.dropped && !found->second.awaiting) {
                readFrom(found->second);
            }
            if (event.events & EPOLLOUT) {
                flush(found->second);
            }
        }
    }

    void acceptAll() {
        for (;;) {
            auto accepted = acceptor.accept(listenFD, SOCK_NONBLOCK | SOCK_CLOEXEC);
            switch (accepted.outcome) {
                case platform::system::Accepted::Outcome::connection: break;
                case platform::system::Accepted::Outcome::queueEmpty: return;
                case platform::system::Accepted::Outcome::turnedAway: noteTurnedAway(); continue;
                case platform::system::Accepted::Outcome::stalled: return pauseListener();
            }
            turningAway = false;
            const int fd = accepted.fd;
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
                ::close(fd);  // only the same user's processes may act on this desktop
                continue;
            }
            Connection connection;
            connection.fd = fd;
            connection.id = nextConnection++;
            connection.context.pid = peer.pid;
            connection.context.client = connection.id;
            connections.emplace(fd, std::move(connection));
            watch(fd, EPOLLIN | EPOLLRDHUP);
        }
    }

    // Said once for each stretch without descriptors, not for every client.
    void noteTurnedAway() {
        if (turningAway) return;
        turningAway = true;
        desktopLog("out of descriptors; turning new connections away");
    }

    void pauseListener() {
        ::epoll_ctl(epollFD, EPOLL_CTL_DEL, listenFD, nullptr);
        listenerPausedUntil = monotonicSeconds() + platform::system::Acceptor::pauseSeconds;
    }

    void resumeListenerWhenDue() {
        if (!listenerPausedUntil || *listenerPausedUntil > monotonicSeconds()) return;
        listenerPausedUntil.reset();
        watch(listenFD, EPOLLIN);
    }

    // Descriptors a peer may have passed and not yet used; more are closed.
    static constexpr std::size_t maxPendingDescriptors = 4;

    void readFrom(Connection& connection) {
        char chunk[maxInputPerTurn];
        ssize_t n = 0;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maxPendingDescriptors)];
        do {
            iovec io{chunk, sizeof chunk};
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            n = ::recvmsg(connection.fd, &message, MSG_CMSG_CLOEXEC);
            if (n >= 0) keepDescriptors(connection, message);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n <= 0) {
            connection.closing = true;
            return;
        }
        take(connection, std::string_view(chunk, static_cast<std::size_t>(n)));
    }

    void keepDescriptors(Connection& connection, msghdr& message) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (connection.context.descriptors.size() < maxPendingDescriptors) {
                    connection.context.descriptors.push_back(fd);
                } else {
                    ::close(fd);
                }
            }
        }
    }

    void take(Connection& connection, std::string_view bytes) {
        while (!bytes.empty() && !connection.dropped) {
            auto end = bytes.find('\n');
            if (end == std::string_view::npos) {
                if (!connection.skippingLongLine) {
                    connection.input.append(bytes);
                }
                if (connection.input.size() > protocol::maxLineBytes) {
                    send(connection, protocol::failureLine(nullptr, "request too long"));
                    connection.input.clear();
                    connection.skippingLongLine = true;
                }
                return;
            }
            if (connection.skippingLongLine) {
                connection.skippingLongLine = false;
            } else {
                connection.input.append(bytes.substr(0, end));
                answer(connection, connection.input);
            }
            connection.input.clear();
            bytes.remove_prefix(end + 1);
        }
    }

    void answer(Connection& connection, const std::string& line) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            return;  // blank lines are not requests
        }
        if (connection.awaiting || codeAwaited(connection)) {
            connection.waitingLines.push_back(line);
            return;
        }
        if (!connection.identified) {
            identify(connection.context);
            connection.identified = true;
        }
        std::string reply = handler.handleLine(line, connection.context);
        if (!reply.empty()) {  // a hung browser answers nothing
            send(connection, reply);
        }
        if (connection.context.endSession) endSession();
    }

    // Whether the peer's identity waits for the digest of its code, which is
    // then being read: its requests wait. A stat of its executable tells at
    // each request whether anything could have changed since it was known.
    bool codeAwaited(Connection& connection) {
        const desktop::Pid pid = connection.context.pid;
        const auto now = ProcessIdentities::fileOf(pid);
        if (now && now == connection.codeKnown) return false;
        connection.awaiting = model.awaitedCode(pid);
        if (!connection.awaiting) {
            connection.codeKnown = now;
            return false;
        }
        // Not watched at all until the digest is in (a peer that hung up
        // would wake the loop at every turn); what it sent meanwhile waits
        // in its socket.
        ::epoll_ctl(epollFD, EPOLL_CTL_DEL, connection.fd, nullptr);
        connection.watching = 0;
        return true;
    }

    // A digest came in: the requests waiting for it go on, in order.
    void codeWasRead(const CodeReader::Result& read) {
        model.codeRead(read.file, read.sha256);
        for (auto& [fd, connection] : connections) {
            if (connection.awaiting != read.file) continue;
            connection.awaiting.reset();
            while (!connection.awaiting && !connection.waitingLines.empty() && !connection.dropped) {
                std::string line = std::move(connection.waitingLines.front());
                connection.waitingLines.pop_front();
                answer(connection, line);
            }
            if (connection.awaiting || connection.watching != 0) continue;
            connection.watching = EPOLLIN | EPOLLRDHUP;
            watch(connection.fd, connection.watching);
        }
    }

    void send(Connection& connection, const std::string& line) {
        if (connection.dropped) {
            return;
        }
        if (connection.output.size() + line.size() + 1 > maxPendingOutput) {
            desktopLog(fmt::format("dropped client {} (process {}): more than {} MB of answers left unread",
                                   connection.id, connection.context.pid, maxPendingOutput >> 20));
            connection.dropped = true;
            std::string().swap(connection.output);
            return;
        }
        connection.output += line;
        connection.output += '\n';
    }

    void broadcast(const desktop::Notification& notification) {
        std::string event = nlohmann::json{{"event", protocol::notificationEvent}, {"notification", notification}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        for (auto& [fd, connection] : connections) {
            if (connection.context.subscribed) {
                send(connection, event);
            }
        }
    }

    // A viewer watching the screen is told once that it may have changed
    // since its last picture; it asks for the next when it wants it, so a
    // still screen costs neither side anything and a busy one is sent no
    // more pictures than the viewer takes.
    void tellScreenWatchers() {
        for (auto& [fd, connection] : connections) {
            auto& context = connection.context;
            if (!context.screenWatched || context.screenToldChanged ||
                context.screenDrawnAt == handler.changeCount()) {
                continue;
            }
            context.screenToldChanged = true;
            send(connection, nlohmann::json{{"event", screenChangedEvent}}.dump());
        }
    }

    void deliverPress(const HotKeyHold& hold) {
        for (auto& [fd, connection] : connections) {
            if (connection.id == hold.client) {
                send(connection, nlohmann::json{{"event", protocol::hotKeyEvent}, {"registration", hold.id}}.dump());
            }
        }
    }

    void deliverEvent(const EventDelivery& delivery) {
        std::string line;
        for (auto& [fd, connection] : connections) {
            const auto pid = connection.context.pid;
            if (!connection.context.events) continue;
            if (delivery.target ? pid != *delivery.target : pid == delivery.except) continue;
            if (line.empty()) {
                line = nlohmann::json{{"event", protocol::desktopEvent}, {"desktop", delivery.event}}.dump(
                    -1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
            send(connection, line);
        }
    }

    void flush(Connection& connection) {
        while (!connection.output.empty()) {
            ssize_t n = ::send(connection.fd, connection.output.data(), connection.output.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            }
            if (n <= 0) {
                connection.dropped = true;
                connection.output.clear();
                return;
            }
            connection.output.erase(0, static_cast<std::size_t>(n));
        }
        if (connection.awaiting) return;  // watched again once its code is read
        // A peer that has finished sending is only waited on for writing.
        const std::uint32_t wanted = (connection.closing ? 0u : static_cast<std::uint32_t>(EPOLLIN | EPOLLRDHUP)) |
                                     (connection.output.empty() ? 0u : static_cast<std::uint32_t>(EPOLLOUT));
        if (wanted == connection.watching) {
            return;
        }
        epoll_event event{};
        event.events = wanted;
        event.data.fd = connection.fd;
        ::epoll_ctl(epollFD, EPOLL_CTL_MOD, connection.fd, &event);
        connection.watching = wanted;
    }

    void flushAll() {
        std::vector<int> closing;
        for (auto& [fd, connection] : connections) {
            if (!connection.dropped) {
                flush(connection);
            }
            if (connection.dropped ||
                (connection.closing && connection.output.empty() && connection.waitingLines.empty())) {
                closing.push_back(fd);
            }
        }
        for (int fd : closing) {
            close(fd);
        }
    }

    // A connection went away: its hot keys go with it, and when it was the
    // process's last one, so do the windows the process made.
    void close(int fd) {
        auto found = connections.find(fd);
        if (found == connections.end()) {
            return;
        }
        auto id = found->second.id;
        auto pid = found->second.context.pid;
        if (found->second.context.endWhenGone) leaving.insert(pid);
        ::epoll_ctl(epollFD, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        for (int unused : found->second.context.descriptors) ::close(unused);
        connections.erase(found);
        model.releaseHotKeysOfClient(id);
        for (const auto& [other, connection] : connections) {
            if (connection.context.pid == pid) {
                return;
            }
        }
        // An app that quit in order and asked for it takes the desktop it
        // was started with along.
        if (options.endsWithApp && leaving.contains(pid)) stopping = true;
        if (!model.app(pid)) {
            model.closeWindowsOf(pid);
            handler.noteChange();
        }
    }
};

std::expected<std::unique_ptr<DesktopServer>, DesktopError> DesktopServer::create(ServerOptions options) {
    auto impl = std::make_unique<Impl>(std::move(options));
    if (auto started = impl->start(); !started) {
        return std::unexpected(started.error());
    }
    return std::unique_ptr<DesktopServer>(new DesktopServer(std::move(impl)));
}

DesktopServer::DesktopServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DesktopServer::~DesktopServer() = default;

void DesktopServer::run() { impl_->run(); }

}  // namespace tarnhollow::desktopsim
