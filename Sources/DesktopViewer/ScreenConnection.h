#pragma once
// The viewer's line to a served desktop: one connection, one request at a time,
// each answered before the next is sent (the viewer subscribes to nothing, so
// only answers come back). A request can carry a descriptor (SCM_RIGHTS).

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace tarnhollow::desktopviewer {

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

private:
    ScreenConnection(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
    std::string input_;
    std::uint64_t nextID_ = 1;
};

}  // namespace tarnhollow::desktopviewer
