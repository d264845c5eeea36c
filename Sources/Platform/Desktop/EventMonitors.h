#pragma once
// How an app's events reach its code: first through its local monitors, then
// to every subscriber.
//
// A local monitor sees the key, pointer and scroll events of the app's own
// windows before any subscriber does, in the order the monitors were added,
// and only the kinds its mask names. It answers the event to pass on (the same
// one, or one it changed) or nothing, which consumes the event: later monitors
// and the subscribers never see it. Events that are not for one of the app's
// windows (a mouse-down in another app, menu choices, setting and permission
// changes, accessibility presses) skip the monitors.
//
// Thread-safe: monitors and subscribers may be added and removed from any
// thread, and from inside a monitor or a subscriber; one added during a
// delivery first sees the next event, one removed during a delivery is not
// called again.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::platform::desktop {

// The event kinds a monitor asks for, one bit per `EventType`.
using EventMask = std::uint64_t;
constexpr EventMask eventMask(EventType type) { return EventMask{1} << static_cast<unsigned>(type); }
inline constexpr EventMask allEventsMask = ~EventMask{0};

using LocalMonitor = std::function<std::optional<DesktopEvent>(const DesktopEvent&)>;

// Whether the event comes from the person at one of the app's own windows, the
// events local monitors see.
bool isLocalInput(const DesktopEvent& event);

class EventMonitors {
public:
    std::uint64_t addMonitor(EventMask mask, LocalMonitor monitor);
    std::uint64_t addHandler(std::function<void(const DesktopEvent&)> handler);
    // Removing an id that is gone already does nothing.
    void remove(std::uint64_t id);
    // Whether anyone listens, monitor or subscriber: the desktop only sends
    // events to an app that asked for them.
    bool empty() const;

    // Runs the chain on the caller's thread (the app's main loop).
    void deliver(const DesktopEvent& event);

private:
    struct Monitor {
        EventMask mask = 0;
        std::shared_ptr<LocalMonitor> monitor;
    };
    mutable std::mutex mutex_;
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, Monitor> monitors_;
    std::map<std::uint64_t, std::shared_ptr<std::function<void(const DesktopEvent&)>>> handlers_;
};

}  // namespace tarnhollow::platform::desktop
