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

// {"event":"screenChanged"}: sent to a viewer that watches the screen
// (screenFrame with "watch"), once after each picture it was given, when the
// screen may have changed since.
inline constexpr const char* screenChangedEvent = "screenChanged";

struct RequestContext {
    desktop::Pid pid = 0;      // the calling process
    std::uint64_t client = 0;  // the connection, for hot-key presses
    bool subscribed = false;   // whether the connection receives notifications
    bool events = false;       // whether it receives input and other desktop events
    // An app quitting in order asked that a desktop started for it end once
    // its process has gone (the server decides; a served desktop goes on).
    bool endWhenGone = false;
    // The person's run command asked the desktop to end its session: every
    // app of its own is asked to quit, then the desktop ends.
    bool endSession = false;
    // Descriptors the peer passed (SCM_RIGHTS), oldest first, for requests
    // that take one (a window's pixel buffer). The handler owns what it takes;
    // the server closes what is left when the connection ends.
    std::deque<int> descriptors;
    // The shared picture a viewer asked the whole screen to be drawn into
    // (screenFrame), the change count and scale it was last drawn at, and
    // the displays as they were arranged then, and each display's
    // composition it shows.
    graphics::Image screenBuffer;
    std::optional<std::uint64_t> screenDrawnAt;
    double screenDrawnScale = 0;
    // The caller runs the desktop's own executable (its control tool, its
    // viewer), or owns a desktop served for a test: it may ask what only the
    // control tool may (RequestHandler.cpp lists those verbs). Set by the
    // server from the peer's credentials; an app's connection never has it.
    bool control = false;
    // The caller is the app the desktop was started for, or another copy of
    // it (the same bundle, or the same executable): it may ask the desktop to
    // end with it.
    bool startedFor = false;
    std::vector<desktop::Display> screenDisplays;
    std::map<desktop::DisplayID, std::uint64_t> screenCompositions;
    // The viewer asked to be told when the screen may have changed since its
    // last picture ("watch"), and was told since it last asked for one.
    bool screenWatched = false;
    bool screenToldChanged = false;
};

class RequestHandler {
public:
    explicit RequestHandler(DesktopModel& model) : model_(model), compositor_(model) {}

    // The pictures of the desktop this handler's requests see and draw into.
    Compositor& compositor() { return compositor_; }

    // The answer line (without its line feed). Never throws: a line that is not
    // a well-formed request gets an error answer. Empty for a request that gets
    // no answer at all (one addressed to a hung browser, one that asks for
    // none).
    std::string handleLine(std::string_view line, RequestContext& context);
    std::string handle(const nlohmann::json& request, RequestContext& context);

    // Counts what may have changed the screen: every request that is not a
    // plain query, and whatever the owner reports with noteChange() (timers
    // that ran, processes that ended). A viewer is drawn a new picture only
    // when the count moved since its last one.
    std::uint64_t changeCount() const { return changes_; }
    void noteChange() { ++changes_; }

private:
    // The operations of the protocol, each with its effect on the desktop.
    struct Operation;
    static const Operation* findOperation(std::string_view name);
    // Why the caller may not ask this, when it may not.
    std::optional<std::string> refusal(std::string_view op, const nlohmann::json& request,
                                       const RequestContext& context) const;
    std::optional<std::string> publishedAccessibility(const nlohmann::json& id, const nlohmann::json& request,
                                                      const RequestContext& context);
    void requireOwnWindow(const nlohmann::json& request, const RequestContext& context) const;

    nlohmann::json screenshot(const nlohmann::json& request);
    nlohmann::json attachWindowBuffer(const nlohmann::json& request, RequestContext& context);
    nlohmann::json screenFrame(const nlohmann::json& request, RequestContext& context);

    DesktopModel& model_;
    Compositor compositor_;
    std::uint64_t changes_ = 1;
};

}  // namespace tarnhollow::desktopsim
