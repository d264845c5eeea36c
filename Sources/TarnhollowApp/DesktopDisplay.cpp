/*
 * Links the desktop's state to what the interface draws. The follower applies the settings once
 * when built, then again from its event handler whenever a fresh copy differs from the last one
 * applied. The visibility test cuts the windows in front out of a window's rectangle until nothing
 * is left or none remain. The icon loader draws a letter tile from an installed app's name. The
 * handler and the loader hold the desktop weakly and do nothing once it is gone.
 */
#include "TarnhollowApp/DesktopDisplay.h"

#include <algorithm>
#include <vector>

#include "TarnhollowUI/Components/LetterTile.h"

namespace tarnhollow::app {

namespace desktop = platform::desktop;
namespace g = platform::graphics;

DisplaySettingsFollower::DisplaySettingsFollower(std::shared_ptr<desktop::Desktop> desk, Changed changed,
                                                 ui::DisplayEnvironment& keeper)
    : current_(std::make_shared<desktop::DesktopSettings>(desk->settings())) {
    keeper.apply(*current_);
    if (changed) changed(*current_);
    std::weak_ptr<desktop::Desktop> weak = desk;
    // The handler shares this settings object instead of capturing the follower, so `current()`
    // sees its updates without the handler needing `this`.
    auto current = current_;
    // Held as a plain pointer, so the keeper has to outlive the subscription.
    auto* into = &keeper;
    subscription_ = desk->subscribeEvents([weak, current, into, changed](const desktop::DesktopEvent& event) {
        if (event.type != desktop::EventType::settingsChanged) return;
        auto d = weak.lock();
        if (!d) return;
        desktop::DesktopSettings now = d->settings();
        if (now == *current) return;  // the clipboard, or nothing new
        *current = now;
        into->apply(now);
        if (changed) changed(now);
    });
}

namespace {

// What is left of `area` once `cover` is taken away, as up to four strips.
std::vector<desktop::Rect> subtract(const desktop::Rect& area, const desktop::Rect& cover) {
    double x0 = std::max(area.minX(), cover.minX()), x1 = std::min(area.maxX(), cover.maxX());
    double y0 = std::max(area.minY(), cover.minY()), y1 = std::min(area.maxY(), cover.maxY());
    // Rectangles that only touch along an edge have no common area, so the part stays whole.
    if (x0 >= x1 || y0 >= y1) return {area};
    std::vector<desktop::Rect> out;
    auto keep = [&](double x, double y, double w, double h) {
        if (w > 0 && h > 0) out.push_back({x, y, w, h});
    };
    // The strips above and below take the full width and the side strips only the covered height,
    // so none overlap. Taking a 50 by 40 cover at (20, 30) from a 100 by 100 area at the origin
    // leaves 100x30, 100x30, 20x40 and 30x40: 8000 of 10000.
    keep(area.minX(), area.minY(), area.width, y0 - area.minY());  // above
    keep(area.minX(), y1, area.width, area.maxY() - y1);           // below
    keep(area.minX(), y0, x0 - area.minX(), y1 - y0);              // left
    keep(x1, y0, area.maxX() - x1, y1 - y0);                       // right
    return out;
}

}  // namespace

bool windowShows(desktop::Desktop& desk, desktop::WindowNumber window) {
    if (window == 0 || !desk.isVisible(window)) return false;
    auto list = desk.windowList(desktop::WindowListOptions{.onScreenOnly = true, .excludeDesktopElements = true});
    auto own = std::ranges::find(list, window, &desktop::WindowInfo::number);
    if (own == list.end()) return false;
    // Windows before it in the list lie in front of it.
    std::vector<desktop::Rect> uncovered{own->bounds};
    for (auto it = list.begin(); it != own && !uncovered.empty(); ++it) {
        if (it->alpha <= 0) continue;  // a clear window hides nothing
        std::vector<desktop::Rect> next;
        for (const auto& part : uncovered) {
            auto rest = subtract(part, it->bounds);
            next.insert(next.end(), rest.begin(), rest.end());
        }
        // Each window cuts only what the earlier ones left, so several that each cover a part can
        // hide the window together.
        uncovered = std::move(next);
    }
    return !uncovered.empty();
}

ui::IconCache::Loader desktopIconSource(std::weak_ptr<desktop::Desktop> weak) {
    return [weak](const std::string& bundleID, int pixels) -> std::optional<g::Image> {
        auto desk = weak.lock();
        if (!desk || pixels <= 0) return std::nullopt;
        auto app = desk->installedApp(bundleID);
        if (!app) return std::nullopt;
        // Without a name the last part of the identifier serves: "org.example.Reader" gives
        // "Reader". With no dot, `rfind` gives npos, adding 1 wraps to 0, and the whole identifier
        // is used.
        std::string name = app->name.empty() ? bundleID.substr(bundleID.rfind('.') + 1) : app->name;
        return ui::letterIcon(name, pixels);
    };
}

}  // namespace tarnhollow::app
