/*
 * Works out which displays stay usable and keeps one full-screen window on each attached display,
 * raised to cover it or lowered behind normal windows. The free functions turn window lists into
 * sets of display ids; BackdropManager::sync() takes the uncovered set, makes missing windows,
 * corrects frame, level and visibility, and then removes those of detached displays. The entries
 * remember what the desktop last accepted, so a frame or level is sent only when it differs, and a
 * refused change is tried again on the next sync.
 */
#include "TarnhollowEngine/Session/Coverage.h"
#include "Platform/Dispatch/MainThread.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Desktop/WindowLevels.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {

namespace desktop = platform::desktop;

namespace Coverage {

namespace {

// Adds to `ids` without clearing it, so callers can collect over many windows. A window across two
// displays adds both: with displays at x 0 to 1000 and 1000 to 2000, one from 900 to 1100 counts
// for each.
void addDisplaysOf(const ScreenWindow& window, const std::vector<Display>& displays, std::set<DisplayID>& ids) {
    for (const auto& display : displays) {
        if (display.bounds.intersects(window.bounds)) ids.insert(display.id);
    }
}

}  // namespace

// Looked up once and kept for the life of the process. If the main-menu level is 24, this is 26.
std::int64_t coverLevel() {
    static const std::int64_t level = desktop::levelForKey(desktop::LevelKey::mainMenu) + 2;
    return level;
}

// With a normal level of 0 this is -1, a layer uncoveredDisplays() skips, so a lowered backdrop
// can't itself make a display count as uncovered.
std::int64_t backdropLevel() {
    static const std::int64_t level = desktop::levelForKey(desktop::LevelKey::normal) - 1;
    return level;
}

// Keeps the order, because sync() and targetDisplays() take the first entry as the primary
// display.
std::vector<Display> displaysFrom(const std::vector<desktop::Display>& screens) {
    std::vector<Display> result;
    for (const auto& display : screens) {
        if (display.id == 0) continue;  // a screen without a display number
        result.push_back(Display{display.id, display.bounds});
    }
    return result;
}

std::vector<Display> currentDisplays(desktop::Displays& source) { return displaysFrom(source.displays()); }

std::set<DisplayID> uncoveredDisplays(const std::vector<ScreenWindow>& windows, const std::vector<Display>& displays,
                                      const std::function<bool(Pid)>& allowed) {
    std::set<DisplayID> ids;
    for (const auto& window : windows) {
        // `allowed` is asked last, only about windows that pass the other tests. It must hold a
        // function, as calling an empty one throws.
        if (!window.substantial() || window.layer < 0 || !allowed(window.pid)) continue;
        addDisplaysOf(window, displays, ids);
    }
    return ids;
}

std::set<DisplayID> displays(Pid pid, const std::vector<ScreenWindow>& windows, const std::vector<Display>& displays) {
    std::set<DisplayID> ids;
    for (const auto& window : windows) {
        // No layer test here, unlike in uncoveredDisplays(): a window of the process below the
        // normal level still tells where it is.
        if (window.pid != pid || !window.substantial()) continue;
        addDisplaysOf(window, displays, ids);
    }
    return ids;
}

// Tries the displays found, then those last seen that are still attached, then the primary. With
// nothing found and displays 1 and 2 attached, last seen {2, 3} gives {2}, and last seen {3} gives
// {1}. An unavailable target gives none, whatever was found.
std::set<DisplayID> targetDisplays(const std::set<DisplayID>& found, bool targetAvailable,
                                   const std::set<DisplayID>& lastSeen, const std::vector<Display>& displays) {
    if (!targetAvailable) return {};
    if (!found.empty()) return found;
    // A target without a window on screen (minimized, or on another Space)
    // keeps the display it was last seen on, or else the primary display.
    std::set<DisplayID> stillThere;
    for (const auto& display : displays) {
        if (lastSeen.contains(display.id)) stillThere.insert(display.id);
    }
    if (!stillThere.empty()) return stillThere;
    // front() on an empty list is undefined, so having no displays must be handled first.
    if (displays.empty()) return {};
    return {displays.front().id};
}

std::optional<WindowNumber> createCoverWindow(desktop::Desktop& desktop, const desktop::NewWindow& newWindow) {
    const auto window = desktop.createWindow(newWindow);
    if (!window) return std::nullopt;
    // A non-activating panel that never takes the keyboard: a click on it
    // leaves the target in front and key. Opaque: whatever lies under a
    // cover is never drawn.
    const desktop::WindowStyle style{.kind = desktop::WindowKind::panel,
                                     .canBecomeKey = false,
                                     .canBecomeMain = false,
                                     .nonActivating = true,
                                     .opaque = true,
                                     .joinsAllSpaces = true,
                                     .stationary = true,
                                     .ignoresCycle = true,
                                     .fullScreenAuxiliary = true};
    // A refused style is only logged and the window is still returned. The caller owns it and has
    // to close it.
    if (!desktop.setStyle(*window, style)) log(fmt::format("window {} keeps the default style", *window));
    return window;
}

}  // namespace Coverage

// ---- BackdropManager ------------------------------------------------------------

BackdropManager::BackdropManager(std::shared_ptr<desktop::Desktop> desktop,
                                 std::shared_ptr<BackdropContentFactory> factory)
    : desktop_(desktop ? std::move(desktop) : desktop::sharedDesktop()), factory_(std::move(factory)) {}

BackdropManager::~BackdropManager() {
    // The windows belong to this manager; none may outlive it and keep a
    // display covered.
    for (const auto& [id, entry] : entries_) {
        desktop_->orderOut(entry.window);
        desktop_->closeWindow(entry.window);
    }
}

// The window starts with an empty frame at the cover level, and the entry records just that, so
// sync() sees the difference and moves it to its display. A window number of 0 in the result means
// failure.
BackdropManager::Entry BackdropManager::makeEntry(DisplayID id) {
    Entry entry;
    desktop::NewWindow newWindow;
    newWindow.bounds = Rect{};
    newWindow.level = Coverage::coverLevel();
    newWindow.title = "backdrop";
    const auto window = Coverage::createCoverWindow(*desktop_, newWindow);
    if (!window) return entry;  // the desktop refused; the next pass tries again
    entry.window = *window;
    entry.frame = newWindow.bounds;
    entry.level = newWindow.level;
    if (factory_) {
        entry.content = factory_->makeContent();
        // The factory may return no content; the backdrop is then kept without any, and sync()
        // skips the state update.
        if (entry.content) entry.content->attach(entry.window);
    }
    log(fmt::format("backdrop added on display {}", id));
    return entry;
}

// Runs in a fixed order: create and adjust the window of each attached display, log a changed
// covered set, remove the windows of detached displays, and place the message line last, when the
// entries match the screens.
void BackdropManager::sync(const std::vector<Coverage::Display>& displays, const std::set<DisplayID>& uncovered,
                           const std::vector<Rect>& targetFrames, const PassView& view) {
    platform::dispatch::requireMainThread();
    // The screens as the desktop reports them now; `displays` may be a moment
    // older and only serves the content's geometry.
    const auto screens = view.screens != nullptr ? *view.screens : Coverage::currentDisplays(*desktop_);
    // `shown` was read before this sync, so a window made during it isn't in the set and is
    // ordered front below.
    const auto visible = [&](WindowNumber window) {
        return view.shown != nullptr ? view.shown->contains(window) : desktop_->isVisible(window);
    };
    const std::optional<DisplayID> primary =
        screens.empty() ? std::nullopt : std::optional<DisplayID>(screens.front().id);

    std::set<DisplayID> present;
    for (const auto& screen : screens) {
        const DisplayID id = screen.id;
        present.insert(id);
        auto found = entries_.find(id);
        if (found == entries_.end()) {
            Entry made = makeEntry(id);
            // Nothing is stored for a refused window, so the next sync finds no entry and asks
            // again.
            if (made.window == 0) continue;
            found = entries_.emplace(id, std::move(made)).first;
        }
        Entry& entry = found->second;

        // The new frame is recorded only if the desktop took it; otherwise the difference remains
        // and the next sync repeats the call. The level below works the same way.
        if (entry.frame != screen.bounds && desktop_->setFrame(entry.window, screen.bounds)) {
            entry.frame = screen.bounds;
        }
        const std::int64_t level = uncovered.contains(id) ? Coverage::backdropLevel() : Coverage::coverLevel();
        if (entry.level != level && desktop_->setLevel(entry.window, level)) {
            entry.level = level;
        }
        if (!visible(entry.window)) {
            desktop_->orderFront(entry.window);
        }

        if (entry.content) {
            auto known = std::ranges::find(displays, id, &Coverage::Display::id);
            // Prefers the bounds from the caller's pass, to which the target frames belong; a
            // display missing there falls back to the current screen.
            const Rect bounds = known != displays.end() ? known->bounds : screen.bounds;
            BackdropDisplayState state;
            state.displayID = id;
            state.size = Size{screen.bounds.width, screen.bounds.height};
            state.isPrimary = primary == id;
            state.isCovered = !uncovered.contains(id);
            for (const auto& frame : targetFrames) {
                // Cuts the frame to this display and makes it relative to the display's corner.
                // For a display from x 1000 to 2000, a frame at 900 that is 300 wide becomes x
                // 1000, width 200, and then x 0.
                const Rect part = frame.intersection(bounds);
                if (part.isEmpty()) continue;
                state.targetFrames.push_back(Rect{part.x - bounds.x, part.y - bounds.y, part.width, part.height});
            }
            // True even if the target is only on another display, when this display's own list is
            // empty.
            state.targetAnywhere = !targetFrames.empty();
            // The content hears only of changes; a new entry has no state yet and so gets its
            // first update. The state is moved away only after update() has used it.
            if (!entry.state || *entry.state != state) {
                entry.content->update(state);
                entry.state = std::move(state);
            }
        }
    }

    std::set<DisplayID> covered;
    // Needs both inputs sorted, which std::set ensures. Present {1, 2, 3} and uncovered {2} give
    // {1, 3}; uncovered ids of detached displays drop out.
    std::ranges::set_difference(present, uncovered, std::inserter(covered, covered.end()));
    // Logs only a change. With nothing remembered, as on the first sync or after tearDown(), even
    // an empty set is logged.
    if (!lastCovered_ || *lastCovered_ != covered) {
        lastCovered_ = covered;
        log(covered.empty() ? std::string("no display covered")
                            : fmt::format("covered display(s) {}", fmt::join(covered, ", ")));
    }

    for (auto it = entries_.begin(); it != entries_.end();) {
        if (present.contains(it->first)) {
            ++it;
            continue;
        }
        // Copied because erase() destroys the entry while the log line still needs the id.
        const DisplayID id = it->first;
        desktop_->orderOut(it->second.window);
        desktop_->closeWindow(it->second.window);
        if (labelHost_ == id) labelHost_.reset();
        it = entries_.erase(it);
        log(fmt::format("backdrop removed from display {}", id));
    }

    if (!factory_) placeLabel(screens);
}

void BackdropManager::placeLabel(const std::vector<Coverage::Display>& displays) {
    if (displays.empty()) return;
    const DisplayID primary = displays.front().id;
    if (labelHost_ == primary) return;
    // If the primary display has no backdrop yet, the line stays where it was and a later sync
    // tries again.
    if (!entries_.contains(primary)) return;
    labelHost_ = primary;
}

// May be called twice, as the second call finds no entries. Forgetting the covered set makes the
// next sync log it anew.
void BackdropManager::tearDown() {
    platform::dispatch::requireMainThread();
    for (const auto& [id, entry] : entries_) {
        desktop_->orderOut(entry.window);
        desktop_->closeWindow(entry.window);
    }
    entries_.clear();
    lastCovered_.reset();
    labelHost_.reset();
}

// An unchanged message does nothing; clearing one takes effect without a log line.
void BackdropManager::setMessage(std::optional<std::string> message) {
    platform::dispatch::requireMainThread();
    if (message == message_) return;
    message_ = std::move(message);
    if (message_) log("screen message: " + *message_);
}

std::map<DisplayID, WindowNumber> BackdropManager::windows() const {
    std::map<DisplayID, WindowNumber> result;
    for (const auto& [id, entry] : entries_) result.emplace(id, entry.window);
    return result;
}

}  // namespace tarnhollow::engine
