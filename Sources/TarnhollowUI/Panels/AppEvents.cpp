/*
 * Takes every desktop event through one subscription and routes it by where it happened. Monitors
 * sit in one list in the order they were added, and window handlers in a map by window number.
 * Delivery walks the monitors first and reaches the window handler last.
 */
#include "TarnhollowUI/Panels/AppEvents.h"

#include <algorithm>

namespace tarnhollow::ui {

AppEvents::AppEvents(platform::desktop::AppInput* input) {
    if (input) subscription_ = input->subscribeEvents([this](const Event& event) { deliver(event); });
}

AppEvents::Token AppEvents::addGlobalMonitor(std::vector<EventType> types, Handler handler) {
    // Just one of the two callbacks is filled in, and the flag tells delivery which one to call.
    monitors_.push_back({next_, true, std::move(types), std::move(handler), nullptr});
    return next_++;
}

AppEvents::Token AppEvents::addLocalMonitor(std::vector<EventType> types, LocalHandler handler) {
    monitors_.push_back({next_, false, std::move(types), nullptr, std::move(handler)});
    return next_++;
}

void AppEvents::removeMonitor(Token token) {
    std::erase_if(monitors_, [token](const Monitor& m) { return m.token == token; });
}

void AppEvents::setWindowHandler(platform::desktop::WindowNumber window, Handler handler) {
    windows_[window] = std::move(handler);
}

void AppEvents::removeWindow(platform::desktop::WindowNumber window) { windows_.erase(window); }

void AppEvents::deliver(const Event& event) {
    // A handler may add or remove monitors: work on a copy of the list.
    const std::vector<Monitor> monitors = monitors_;
    for (const auto& monitor : monitors) {
        if (monitor.global != event.inOtherApp) continue;
        if (std::ranges::find(monitor.types, event.type) == monitor.types.end()) continue;
        if (monitor.global) {
            monitor.handler(event);
        } else if (monitor.local(event)) {
            return;
        }
    }
    // Events from other apps end here, as do the app's own events that belong to no window.
    if (event.inOtherApp || event.window == 0) return;
    auto found = windows_.find(event.window);
    if (found == windows_.end()) return;
    Handler handler = found->second;  // the handler may remove its window
    handler(event);
}

}  // namespace tarnhollow::ui
