#include "TarnhollowEngine/Session/Masks.h"
#include "Platform/Dispatch/MainThread.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Desktop/WindowLevels.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::engine {

namespace desktop = platform::desktop;

namespace Masking {

namespace {

// Pieces thinner than this are slivers along an occluder's edge, not worth a
// window of their own.
constexpr double minimumPiece = 2;

// What remains of `region` outside `occluder`: up to four pieces, above,
// below, left and right of their common part.
void cutOut(const Rect& region, const Rect& occluder, std::vector<Rect>& out) {
    const Rect common = region.intersection(occluder);
    if (common.isEmpty()) {
        out.push_back(region);
        return;
    }
    const Rect pieces[] = {
        {region.minX(), region.minY(), region.width, common.minY() - region.minY()},
        {region.minX(), common.maxY(), region.width, region.maxY() - common.maxY()},
        {region.minX(), common.minY(), common.minX() - region.minX(), common.height},
        {common.maxX(), common.minY(), region.maxX() - common.maxX(), common.height},
    };
    for (const auto& piece : pieces) {
        if (piece.width >= minimumPiece && piece.height >= minimumPiece) out.push_back(piece);
    }
}

}  // namespace

std::int64_t maxLevel() {
    static const std::int64_t level = desktop::levelForKey(desktop::LevelKey::maximum);
    return level;
}

std::vector<Rect> exposedRegions(const ScreenWindow& window, const std::vector<Coverage::Display>& uncovered,
                                 const std::vector<Coverage::Display>& covered) {
    const Rect& bounds = window.bounds;
    if (bounds.width < 50 || bounds.height < 50 || window.alpha <= 0 || window.layer < 0) return {};
    // On an uncovered display the backdrop lies below normal windows, so a
    // window there is in view as a whole.
    if (window.layer <= 999) {
        for (const auto& display : uncovered) {
            if (display.bounds.intersects(bounds)) return {bounds};
        }
    }
    // Covered backdrops hide whatever lies below them; nothing sits above
    // the maximum level.
    if (window.layer <= Coverage::coverLevel() || window.layer >= maxLevel()) return {};
    std::vector<Rect> regions;
    for (const auto& display : covered) {
        const Rect part = bounds.intersection(display.bounds);
        if (!part.isEmpty()) regions.push_back(part);
    }
    return regions;
}

std::vector<Mask> masks(const std::vector<ScreenWindow>& windows, const std::vector<Coverage::Display>& uncovered,
                        const std::vector<Coverage::Display>& covered, const std::function<Kind(Pid)>& kind,
                        const std::function<double(Pid)>& visibleFor, double grace) {
    std::vector<Mask> result;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const ScreenWindow& window = windows[index];
        std::vector<Rect> regions = exposedRegions(window, uncovered, covered);
        if (regions.empty()) continue;

        bool masked = window.foreign;
        if (!masked) {
            switch (kind(window.pid)) {
                case Kind::exempt: break;
                case Kind::immediate: masked = true; break;
                case Kind::delayed: masked = visibleFor(window.pid) >= grace; break;
            }
        }
        if (!masked) continue;

        const std::int64_t level = window.layer + 1;
        // Allowed windows in front of this one stay usable: the mask leaves
        // their area out. Windows above the mask's level stay above it anyway.
        for (std::size_t front = 0; front < index && !regions.empty(); ++front) {
            const ScreenWindow& occluder = windows[front];
            if (occluder.alpha <= 0 || occluder.layer > level || occluder.foreign) continue;
            if (!occluder.bounds.intersects(window.bounds)) continue;
            if (kind(occluder.pid) != Kind::exempt) continue;
            std::vector<Rect> remaining;
            for (const auto& region : regions) cutOut(region, occluder.bounds, remaining);
            regions = std::move(remaining);
        }
        for (const auto& region : regions) result.push_back(Mask{region, level, window.pid});
    }
    return result;
}

}  // namespace Masking

// ---- MaskManager ------------------------------------------------------------

MaskManager::MaskManager(std::shared_ptr<desktop::Desktop> desktop)
    : desktop_(desktop ? std::move(desktop) : desktop::sharedDesktop()) {}

MaskManager::~MaskManager() {
    for (const auto& panel : panels_) {
        desktop_->orderOut(panel.window);
        desktop_->closeWindow(panel.window);
    }
}

void MaskManager::sync(const std::vector<Masking::Mask>& masks, const std::function<std::string(Pid)>& name,
                       const std::set<WindowNumber>* shown) {
    platform::dispatch::requireMainThread();
    const auto visible = [&](WindowNumber window) {
        return shown != nullptr ? shown->contains(window) : desktop_->isVisible(window);
    };
    // Panels are reused by position; a new one is made only when the pool is
    // short, already at the first mask's place and level.
    while (panels_.size() < masks.size()) {
        const auto& mask = masks[panels_.size()];
        desktop::NewWindow newWindow;
        newWindow.bounds = mask.rect;
        newWindow.level = mask.level;
        newWindow.title = "mask";
        const auto window = Coverage::createCoverWindow(*desktop_, newWindow);
        if (!window) break;  // the desktop refused; the next pass tries again
        panels_.push_back(Panel{*window, newWindow.bounds, newWindow.level});
    }

    // Frames given to the desktop are in global coordinates, as the masks are.
    const std::size_t used = std::min(masks.size(), panels_.size());
    for (std::size_t i = 0; i < used; ++i) {
        Panel& panel = panels_[i];
        const auto& mask = masks[i];
        if (panel.frame != mask.rect && desktop_->setFrame(panel.window, mask.rect)) panel.frame = mask.rect;
        if (panel.level != mask.level && desktop_->setLevel(panel.window, mask.level)) panel.level = mask.level;
        if (!visible(panel.window)) desktop_->orderFront(panel.window);
    }
    for (std::size_t i = used; i < panels_.size(); ++i) {
        if (visible(panels_[i].window)) desktop_->orderOut(panels_[i].window);
    }

    std::set<Pid> owners;
    for (const auto& mask : masks) owners.insert(mask.pid);
    if (owners != lastOwners_) {
        lastOwners_ = owners;
        if (owners.empty()) {
            log("no window blacked out");
        } else {
            std::vector<std::string> names;
            for (const Pid pid : owners) names.push_back(name(pid));
            log(fmt::format("blacking out what Tarnhollow can't hide: {}", fmt::join(names, ", ")));
        }
    }
}

void MaskManager::tearDown() {
    platform::dispatch::requireMainThread();
    for (const auto& panel : panels_) {
        desktop_->orderOut(panel.window);
        desktop_->closeWindow(panel.window);
    }
    panels_.clear();
    lastOwners_.clear();
}

std::vector<WindowNumber> MaskManager::panels() const {
    std::vector<WindowNumber> result;
    for (const auto& panel : panels_) result.push_back(panel.window);
    return result;
}

}  // namespace tarnhollow::engine
