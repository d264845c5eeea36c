// The application's one subscription to the desktop's events, shared out:
// copies of mouse-downs in other apps go to the global monitors; the app's
// own events go first to the local monitors (in the order they were added;
// one that consumes the event ends its delivery) and then to the window it
// is for. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::ui {

class AppEvents {
public:
    using Event = platform::desktop::DesktopEvent;
    using EventType = platform::desktop::EventType;
    using Handler = std::function<void(const Event&)>;
    // Returns true when it consumed the event.
    using LocalHandler = std::function<bool(const Event&)>;
    using Token = std::uint64_t;

    // Subscribes to the desktop's events (none without a desktop).
    explicit AppEvents(platform::desktop::AppInput* input);
    AppEvents(const AppEvents&) = delete;
    AppEvents& operator=(const AppEvents&) = delete;

    // Mouse-downs in other apps of the given types.
    Token addGlobalMonitor(std::vector<EventType> types, Handler handler);
    // The app's own events of the given types, before their window.
    Token addLocalMonitor(std::vector<EventType> types, LocalHandler handler);
    void removeMonitor(Token token);
    std::size_t monitorCount() const { return monitors_.size(); }

    void setWindowHandler(platform::desktop::WindowNumber window, Handler handler);
    void removeWindow(platform::desktop::WindowNumber window);

    // Delivers one event as the subscription does.
    void deliver(const Event& event);

private:
    struct Monitor {
        Token token = 0;
        bool global = false;
        std::vector<EventType> types;
        Handler handler;
        LocalHandler local;
    };

    platform::desktop::Subscription subscription_;
    std::vector<Monitor> monitors_;
    std::map<platform::desktop::WindowNumber, Handler> windows_;
    Token next_ = 1;
};

}  // namespace tarnhollow::ui
