/*
 * Sends each request as one line of JSON over a socket and blocks until an answer line is
 * complete. `ask` and `readWaiting` both append what they receive to `input_`, and only
 * `nextAnswer` takes lines off it, so a line split across reads stays there until its end arrives.
 */
#include "DesktopViewer/ScreenConnection.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Desktop/Protocol.h"
#include "Platform/Desktop/Sockets.h"

namespace tarnhollow::desktopviewer {

namespace protocol = platform::desktop::protocol;

std::expected<ScreenConnection, std::string> ScreenConnection::open(const std::string& path) {
    auto fd = platform::desktop::connectToDesktop(path);
    if (!fd) return std::unexpected(fd.error());
    return ScreenConnection(*fd, path);
}

// Leaves -1 in the moved-from object, whose destructor then closes nothing; the descriptor has one
// owner.
ScreenConnection::ScreenConnection(ScreenConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , path_(std::move(other.path_))
    , input_(std::move(other.input_))
    , nextID_(other.nextID_)
    , screenChanged_(other.screenChanged_) {}

ScreenConnection::~ScreenConnection() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::expected<nlohmann::json, ScreenConnection::Failure>> ScreenConnection::nextAnswer() {
    for (auto end = input_.find('\n'); end != std::string::npos; end = input_.find('\n')) {
        std::string line = input_.substr(0, end);
        input_.erase(0, end + 1);
        // Events are small objects naming themselves first; answers never
        // carry "event".
        if (line.starts_with("{\"event\"")) {
            // Parsing without exceptions gives a discarded value for malformed text, which is no
            // object, so such a line is dropped.
            auto event = nlohmann::json::parse(line, nullptr, false);
            if (event.is_object() && event.value("event", std::string()) == screenChangedEvent) screenChanged_ = true;
            continue;
        }
        auto result = protocol::readAnswer(line);
        if (!result) return std::unexpected(Failure{result.error(), false});
        return *result;
    }
    // Reached only when no newline is left, so this measures one unfinished line and bounds how
    // far the buffer can grow.
    if (input_.size() > protocol::maxLineBytes) return std::unexpected(Failure{"an answer too long", true});
    return std::nullopt;
}

std::expected<nlohmann::json, ScreenConnection::Failure> ScreenConnection::ask(nlohmann::json request, int passed) {
    request["id"] = nextID_++;
    // `dump` escapes newlines inside strings, so the one added here is the only one and ends the
    // request.
    const std::string line = request.dump() + "\n";
    if (!platform::desktop::sendWithDescriptor(fd_, line, passed)) return std::unexpected(gone());
    char chunk[8192];
    for (;;) {
        // Looks in the buffer before each blocking read, as one chunk may hold events and the
        // answer together.
        if (auto answer = nextAnswer()) return *answer;
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(gone());
        input_.append(chunk, std::size_t(n));
    }
}

std::expected<void, ScreenConnection::Failure> ScreenConnection::readWaiting() {
    char chunk[8192];
    for (;;) {
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // Nothing more is queued: leave the loop to take the lines gathered. A zero from `recv`
        // instead means the other end closed.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) return std::unexpected(gone());
        input_.append(chunk, std::size_t(n));
    }
    // Only events come unasked; an answer here would be one nobody waits for.
    if (auto answer = nextAnswer(); answer && !*answer && answer->error().gone) return std::unexpected(answer->error());
    return {};
}

}  // namespace tarnhollow::desktopviewer
