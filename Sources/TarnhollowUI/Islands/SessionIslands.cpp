/*
 * Keeps one IslandController per window id and drives them all from a single timer. `update`
 * matches the map to the list of windows, closing, refreshing or making controllers, then starts
 * or stops the timer. Each tick samples the desktop once, hands the same values to every
 * controller and picks the timer's next rate. The object must be owned by a shared_ptr, as `make`
 * arranges, because its callbacks reach it through weak_from_this.
 */
#include "TarnhollowUI/Islands/SessionIslands.h"

#include "TarnhollowUI/Panels/SurfaceWindow.h"

namespace tarnhollow::ui {

namespace dispatch = platform::dispatch;

namespace {

// Ticks and send-backs both take their time from here, so the controllers can compare the two.
core::SessionIsland::Date islandsNow() {
    return core::SessionIsland::Date{dispatch::nanosToSeconds(dispatch::RunLoop::main().now())};
}

}  // namespace

std::shared_ptr<SessionIslands> SessionIslands::make(Options options, std::shared_ptr<core::SessionScreen> screen,
                                                     std::int64_t minutes, std::string level, OnShow onShow) {
    return std::shared_ptr<SessionIslands>(
        new SessionIslands(std::move(options), std::move(screen), minutes, std::move(level), std::move(onShow)));
}

SessionIslands::SessionIslands(Options options, std::shared_ptr<core::SessionScreen> screen, std::int64_t minutes,
                               std::string level, OnShow onShow)
    : options_(std::move(options))
    , screen_(std::move(screen))
    , minutes_(minutes)
    , level_(std::move(level))
    , onShow_(std::move(onShow)) {
    // Made once and stored in the options, so the controllers share one event source instead of
    // each getting its own.
    if (!options_.environment.events && options_.environment.desktop) {
        options_.environment.events = std::make_shared<AppEvents>(options_.environment.desktop.get());
    }
}

SessionIslands::~SessionIslands() { close(); }

std::shared_ptr<IslandController> SessionIslands::island(const std::string& windowID) const {
    auto found = islands_.find(windowID);
    return found == islands_.end() ? nullptr : found->second;
}

void SessionIslands::update(const std::vector<IslandWindow>& given) {
    static const std::vector<IslandWindow> none;
    // An unset check counts as passed. A failed one swaps in the empty list, so the code below
    // closes the islands and stops the timer.
    const bool trusted = !options_.trusted || options_.trusted();
    const auto& windows = trusted ? given : none;

    // A window gone from the list loses its island. One that reads no tabs
    // keeps its island as it was: a momentary empty read makes nothing
    // vanish and fade back.
    for (auto it = islands_.begin(); it != islands_.end();) {
        const auto listed = std::ranges::find_if(windows, [&](const IslandWindow& w) { return w.id == it->first; });
        if (listed == windows.end()) {
            it->second->close();
            it = islands_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& window : windows) {
        // A new window without tabs gets no island until a later update lists some.
        if (window.tabs.empty()) continue;
        if (auto existing = islands_.find(window.id); existing != islands_.end()) {
            existing->second->update(window);
            continue;
        }
        // The controller keeps this callback and the map keeps the controller, so a strong pointer
        // would form a cycle and neither would be freed.
        std::weak_ptr<SessionIslands> weak = weak_from_this();
        auto show = [weak, id = window.id](std::int64_t tab) {
            if (auto self = weak.lock(); self && self->onShow_) self->onShow_(id, tab);
        };
        islands_[window.id] =
            IslandController::make(window, screen_, minutes_, level_, std::move(show), options_.environment);
    }
    if (islands_.empty()) {
        stop();
    } else {
        // Passing the current rate leaves a running timer untouched, so frequent updates do not
        // keep postponing its next tick.
        start(fast_);
    }
}

void SessionIslands::sentBack(const std::string& url, const std::string& windowID) {
    if (auto found = islands_.find(windowID); found != islands_.end()) found->second->sentBack(url, islandsNow());
}

void SessionIslands::close() {
    stop();
    // Closes explicitly instead of relying on destruction, since a caller of `island` may still
    // hold a controller. A second call finds the map empty.
    for (auto& [id, island] : islands_) island->close();
    islands_.clear();
}

void SessionIslands::stop() { timer_.cancel(); }

void SessionIslands::start(bool fast) {
    if (timer_.active() && fast == fast_) return;
    timer_.cancel();
    fast_ = fast;
    std::weak_ptr<SessionIslands> weak = weak_from_this();
    // Runs 60 times a second when fast, else four times.
    timer_ = dispatch::RunLoop::main().every(fast ? 1.0 / 60 : 0.25, fast ? 0.002 : 0.05, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

void SessionIslands::tick() {
    auto& desk = options_.environment.desktop;
    if (!desk) return;
    const auto front = desk->frontmostApp();
    const std::optional<std::int32_t> frontPID = front ? std::optional<std::int32_t>(front->pid) : std::nullopt;
    const double height = primaryDisplayHeight(*desk);
    const auto pointer = desk->mouseLocation();
    // Flips the pointer into window-list coordinates: with height 900, y 880 becomes 20.
    const platform::graphics::Point mouse{pointer.x, height - pointer.y};
    const auto now = islandsNow();
    // A tick may close nothing, but keep the controllers alive through it.
    const auto islands = islands_;
    bool guardedFront = false;
    for (const auto& [id, island] : islands) {
        island->tick(now, frontPID, mouse, height);
        if (frontPID && island->window().pid == *frontPID) guardedFront = true;
    }
    // Tests the live map, not the copy: if the islands were closed during the loop, starting here
    // would revive a stopped timer.
    if (!islands_.empty()) start(guardedFront);
}

}  // namespace tarnhollow::ui
