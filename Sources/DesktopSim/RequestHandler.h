#pragma once
// Turns one request line of the desktop protocol (Platform/Desktop/Protocol.h)
// into an operation on the model and its answer. Pure: the server owns the
// sockets and the connection state; this only reads the request and the
// caller's identity, which comes from the socket's peer credentials, never
// from the request.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "DesktopSim/Compositor.h"
#include "DesktopSim/DesktopModel.h"

namespace tarnhollow::desktopsim {

struct RequestContext {
    desktop::Pid pid = 0;      // the calling process
    std::uint64_t client = 0;  // the connection, for hot-key presses
    bool subscribed = false;   // whether the connection receives notifications
    bool events = false;       // whether it receives input and other desktop events
    // Descriptors the peer passed (SCM_RIGHTS), oldest first, for requests
    // that take one (a window's pixel buffer). The handler owns what it takes;
    // the server closes what is left when the connection ends.
    std::deque<int> descriptors;
};

class RequestHandler {
public:
    explicit RequestHandler(DesktopModel& model) : model_(model), compositor_(model) {}

    // The pictures of the desktop this handler's requests see and draw into.
    Compositor& compositor() { return compositor_; }

    // The answer line (without its line feed). Never throws: a line that is not
    // a well-formed request gets an error answer. Empty for a request that gets
    // no answer at all (one addressed to a hung browser).
    std::string handleLine(std::string_view line, RequestContext& context);
    std::string handle(const nlohmann::json& request, RequestContext& context);

private:
    nlohmann::json perform(const std::string& op, const nlohmann::json& request, RequestContext& context);
    // Scripting, accessibility and the browsers' controls; absent for other ops.
    std::optional<std::string> browserRequest(const std::string& op, const nlohmann::json& id,
                                              const nlohmann::json& request, RequestContext& context);
    std::optional<std::string> publishedAccessibility(const nlohmann::json& id, const nlohmann::json& request,
                                                      const RequestContext& context);
    void requireOwnWindow(const nlohmann::json& request, const RequestContext& context) const;

    nlohmann::json screenshot(const nlohmann::json& request);
    nlohmann::json attachWindowBuffer(const nlohmann::json& request, RequestContext& context);

    DesktopModel& model_;
    Compositor compositor_;
};

}  // namespace tarnhollow::desktopsim
