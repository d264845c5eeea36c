/*
 * Passes one desktop event through the monitors and then the handlers, each in the order they were
 * added, since both live in maps keyed by a rising id. The mutex guards the maps only while they
 * are read or changed. deliver copies the ids, then looks up each function under the lock and
 * calls it with the lock released, so a callback can add or remove entries without deadlock.
 */
#include "Platform/Desktop/EventMonitors.h"

#include <vector>

namespace tarnhollow::platform::desktop {

bool isLocalInput(const DesktopEvent& event) {
    // Checked before the type, because a mouse-down in another app has a type that would otherwise
    // count as local.
    if (event.window == 0 || event.inOtherApp) return false;
    switch (event.type) {
        case EventType::mouseMoved:
        case EventType::mouseExited:
        case EventType::leftMouseDown:
        case EventType::leftMouseUp:
        case EventType::rightMouseDown:
        case EventType::rightMouseUp:
        case EventType::leftMouseDragged:
        case EventType::scrollWheel:
        case EventType::keyDown:
        case EventType::keyUp:
        case EventType::flagsChanged: return true;
        case EventType::menuChosen:
        case EventType::settingsChanged:
        case EventType::permissionsChanged:
        case EventType::accessibilityPress:
        case EventType::reopen:
        case EventType::occlusionChanged:
        case EventType::openPanelEnded:
        case EventType::desktopGone: return false;
    }
    // Reached only by a value outside the enumerators; with no default above, a compiler can warn
    // when a new type is left out.
    return false;
}

std::uint64_t EventMonitors::addMonitor(EventMask mask, LocalMonitor monitor) {
    std::lock_guard lock(mutex_);
    // One counter serves both maps, so an id is in at most one of them and remove can erase from
    // both.
    auto id = next_++;
    monitors_[id] = Monitor{mask, std::make_shared<LocalMonitor>(std::move(monitor))};
    return id;
}

std::uint64_t EventMonitors::addHandler(std::function<void(const DesktopEvent&)> handler) {
    std::lock_guard lock(mutex_);
    auto id = next_++;
    handlers_[id] = std::make_shared<std::function<void(const DesktopEvent&)>>(std::move(handler));
    return id;
}

void EventMonitors::remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    monitors_.erase(id);
    handlers_.erase(id);
}

bool EventMonitors::empty() const {
    std::lock_guard lock(mutex_);
    return monitors_.empty() && handlers_.empty();
}

void EventMonitors::deliver(const DesktopEvent& original) {
    std::vector<std::uint64_t> monitorIds;
    std::vector<std::uint64_t> handlerIds;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, monitor] : monitors_) monitorIds.push_back(id);
        for (const auto& [id, handler] : handlers_) handlerIds.push_back(id);
    }
    // Only the ids present when the event arrived take part, each looked up
    // again before its turn: one removed by an earlier link is skipped.
    DesktopEvent event = original;
    if (isLocalInput(event)) {
        for (auto id : monitorIds) {
            // This copy of the pointer keeps the function alive if it is removed during its own
            // call.
            std::shared_ptr<LocalMonitor> monitor;
            {
                std::lock_guard lock(mutex_);
                auto found = monitors_.find(id);
                // The mask is tested against the event as earlier monitors left it, so a changed
                // type decides who sees it next.
                if (found == monitors_.end() || (found->second.mask & eventMask(event.type)) == 0) continue;
                monitor = found->second.monitor;
            }
            auto passed = (*monitor)(event);
            if (!passed) return;
            event = std::move(*passed);
        }
    }
    for (auto id : handlerIds) {
        std::shared_ptr<std::function<void(const DesktopEvent&)>> handler;
        {
            std::lock_guard lock(mutex_);
            auto found = handlers_.find(id);
            if (found == handlers_.end()) continue;
            handler = found->second;
        }
        (*handler)(event);
    }
}

}  // namespace tarnhollow::platform::desktop
