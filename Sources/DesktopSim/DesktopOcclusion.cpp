#include <algorithm>
#include <vector>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Desktop/WindowLevels.h"

namespace tarnhollow::desktopsim {

using desktop::WindowNumber;
using desktop::WindowOcclusion;

namespace {

// The corners of the windows the desktop draws are rounded (a browser's
// continuous ones bend farther): what lies behind shows through there, so
// a window covers with its body less this much at each corner.
constexpr double occlusionCorner = 20;

// `area` less `hole`, as rectangles that do not overlap.
void subtractCovered(std::vector<desktop::Rect>& area, const desktop::Rect& hole) {
    std::vector<desktop::Rect> left;
    left.reserve(area.size() + 4);
    for (const auto& r : area) {
        if (!r.intersects(hole)) {
            left.push_back(r);
            continue;
        }
        const double x0 = std::max(r.minX(), hole.minX()), x1 = std::min(r.maxX(), hole.maxX());
        if (hole.minY() > r.minY()) left.push_back({r.minX(), r.minY(), r.width, hole.minY() - r.minY()});
        if (hole.maxY() < r.maxY()) left.push_back({r.minX(), hole.maxY(), r.width, r.maxY() - hole.maxY()});
        const double y0 = std::max(r.minY(), hole.minY()), y1 = std::min(r.maxY(), hole.maxY());
        if (x0 > r.minX()) left.push_back({r.minX(), y0, x0 - r.minX(), y1 - y0});
        if (x1 < r.maxX()) left.push_back({x1, y0, r.maxX() - x1, y1 - y0});
    }
    area = std::move(left);
}

}  // namespace

bool DesktopModel::covers(const Window& window) const {
    if (!onScreen(window) || window.alpha < 1 || window.style.kind != desktop::WindowKind::window) return false;
    if (window.style.material != desktop::Material::none || !window.materials.empty()) return false;
    // The desktop draws its own dialogs and other apps' windows; an app's
    // own pixels may be translucent unless it says otherwise.
    if (window.pid == systemPid_) return true;
    const auto* owner = live(window.pid);
    if (owner != nullptr && owner->placeholder) return true;
    return window.style.opaque;
}

WindowOcclusion DesktopModel::occlusionIn(const Window& window, const std::vector<const Window*>& ordered) const {
    if (!window.shown) return window.minimized ? WindowOcclusion::minimized : WindowOcclusion::orderedOut;
    if (displayAsleep_) return WindowOcclusion::displayAsleep;
    if (const auto* owner = live(window.pid); owner != nullptr && owner->app.hidden && owner->keptWindow != window.number) {
        return WindowOcclusion::appHidden;
    }
    if (!onActiveSpace(window)) return WindowOcclusion::otherSpace;
    std::vector<desktop::Rect> seen;
    for (const auto& display : displays_) {
        if (auto part = window.bounds.intersection(display.bounds); !part.isEmpty()) seen.push_back(part);
    }
    if (seen.empty()) return WindowOcclusion::offDisplays;
    if (screenLocked_) return WindowOcclusion::covered;
    for (const auto* front : ordered) {
        if (front == &window) break;
        if (!covers(*front) || !front->bounds.intersects(window.bounds)) continue;
        subtractCovered(seen, front->bounds.insetBy(occlusionCorner, 0));
        subtractCovered(seen, front->bounds.insetBy(0, occlusionCorner));
        if (seen.empty()) return WindowOcclusion::covered;
    }
    return WindowOcclusion::visible;
}

WindowOcclusion DesktopModel::occlusion(WindowNumber number) const {
    const auto* found = window(number);
    return found == nullptr ? WindowOcclusion::orderedOut : occlusionIn(*found, zOrdered());
}

void DesktopModel::reportOcclusion() {
    std::erase_if(toldOcclusion_, [this](const auto& entry) { return window(entry.first) == nullptr; });
    std::vector<const Window*> ordered;
    for (const auto& [number, window] : windows_) {
        // Menus are the desktop's to draw, and status items sit in the menu
        // bar: neither has anything of the app's that pauses.
        using desktop::WindowKind;
        if (window.pid == systemPid_ || window.style.kind == WindowKind::menu ||
            window.style.kind == WindowKind::statusItem) {
            continue;
        }
        if (const auto* owner = live(window.pid); owner != nullptr && owner->placeholder) continue;
        if (ordered.empty()) ordered = zOrdered();
        const WindowOcclusion now = occlusionIn(window, ordered);
        auto told = toldOcclusion_.find(number);
        const WindowOcclusion before = told == toldOcclusion_.end() ? WindowOcclusion::orderedOut : told->second;
        if (now == before) continue;
        toldOcclusion_[number] = now;
        desktop::DesktopEvent event;
        event.type = desktop::EventType::occlusionChanged;
        event.window = number;
        event.occlusion = now;
        emit(window.pid, 0, event);
    }
}

}  // namespace tarnhollow::desktopsim
