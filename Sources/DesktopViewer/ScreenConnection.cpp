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

ScreenConnection::ScreenConnection(ScreenConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , path_(std::move(other.path_))
    , input_(std::move(other.input_))
    , nextID_(other.nextID_) {}

ScreenConnection::~ScreenConnection() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<nlohmann::json, ScreenConnection::Failure> ScreenConnection::ask(nlohmann::json request, int passed) {
    const Failure gone{"the simulated desktop at " + path_ + " went away", true};
    request["id"] = nextID_++;
    const std::string line = request.dump() + "\n";
    if (!platform::desktop::sendWithDescriptor(fd_, line, passed)) return std::unexpected(gone);
    char chunk[8192];
    for (;;) {
        auto end = input_.find('\n');
        if (end != std::string::npos) {
            std::string answer = input_.substr(0, end);
            input_.erase(0, end + 1);
            auto result = protocol::readAnswer(answer);
            if (!result) return std::unexpected(Failure{result.error(), false});
            return *result;
        }
        if (input_.size() > protocol::maxLineBytes) return std::unexpected(Failure{"an answer too long", true});
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(gone);
        input_.append(chunk, std::size_t(n));
    }
}

}  // namespace tarnhollow::desktopviewer
