#pragma once
// The viewer's line to a served desktop: one connection, one request at a time,
// each answered before the next is sent. The only other lines the desktop
// sends on it are "screenChanged" events, once the viewer asked to watch the
// screen: they are noted (`takeScreenChanged`) wherever they come, between
// answers or while the viewer is not asking anything (`readWaiting`, after
// the connection's descriptor turned readable). A request can carry a
// descriptor (SCM_RIGHTS).

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace tarnhollow::desktopviewer {

// The event the desktop sends a viewer that watches the screen: the screen
// may have changed since its last picture.
inline constexpr const char* screenChangedEvent = "screenChanged";

class ScreenConnection {
public:
    static std::expected<ScreenConnection, std::string> open(const std::string& path);
    ScreenConnection(ScreenConnection&& other) noexcept;
    ScreenConnection& operator=(ScreenConnection&&) = delete;
    ~ScreenConnection();

    // The result of a request, or the desktop's refusal. `gone` tells the two
    // apart: true when the desktop can no longer be reached.
    struct Failure {
        std::string message;
        bool gone = false;
    };
    std::expected<nlohmann::json, Failure> ask(nlohmann::json request, int passed = -1);

    // Reads what has arrived without waiting for more; a failure only when
    // the desktop went away.
    std::expected<void, Failure> readWaiting();
    // Whether a "screenChanged" event came since the last call.
    bool takeScreenChanged() { return std::exchange(screenChanged_, false); }
    int descriptor() const { return fd_; }

private:
    ScreenConnection(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    // The first answer among the lines read so far, taking the events
    // before it; none when no whole answer has come yet.
    std::optional<std::expected<nlohmann::json, Failure>> nextAnswer();
    Failure gone() const { return {"the simulated desktop at " + path_ + " went away", true}; }

    int fd_;
    std::string path_;
    std::string input_;
    std::uint64_t nextID_ = 1;
    bool screenChanged_ = false;
};

}  // namespace tarnhollow::desktopviewer
