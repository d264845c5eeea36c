#pragma once
// Opaque masks over windows the session cannot hide.
//
// Hiding apps and the backdrops leave some windows in view: windows of apps
// that cannot be hidden (accessory and background apps, system agents), of
// regular apps in the moments before they are hidden again, of a browser whose
// guard is not healthy, a supervised browser's foreign windows, and windows
// that float above the backdrop on a covered display. For each such window
// that must not be seen, Masking works out the exposed parts, cuts away what
// allowed windows in front of it cover, and MaskManager places a black mask
// window over each remaining part, one level above the window. Which processes
// are masked, and when, is the reconcile pass's decision. Main thread only.
//
// Rectangles are in the window server's global coordinates (points, origin at
// the top-left of the primary display, y downwards).

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"
#include "TarnhollowEngine/Session/Coverage.h"
#include "TarnhollowEngine/Session/ScreenWindow.h"

namespace tarnhollow::engine {

namespace Masking {

struct Mask {
    Rect rect;               // the area to cover, global coordinates
    std::int64_t level = 0;  // the mask window's level
    Pid pid = 0;             // the process whose window it covers
    bool operator==(const Mask&) const = default;
};

// The maximum window level; windows at or above it are never masked.
std::int64_t maxLevel();

// How an app's exposed windows are treated.
enum class Kind {
    exempt,     // never masked
    immediate,  // masked as soon as exposed
    delayed,    // masked once the app has had an exposed window for the grace period
};

// The parts of `window` that no backdrop hides.
std::vector<Rect> exposedRegions(const ScreenWindow& window, const std::vector<Coverage::Display>& uncovered,
                                 const std::vector<Coverage::Display>& covered);

// The masks for `windows` (front-most first), in window order. `visibleFor`
// answers how long, in seconds, a process has had an exposed window.
std::vector<Mask> masks(const std::vector<ScreenWindow>& windows, const std::vector<Coverage::Display>& uncovered,
                        const std::vector<Coverage::Display>& covered, const std::function<Kind(Pid)>& kind,
                        const std::function<double(Pid)>& visibleFor, double grace);

}  // namespace Masking

// The mask windows, owned by the session engine. Windows are kept in a pool
// and reused by position, so steady masks cost no window traffic.
class MaskManager {
public:
    explicit MaskManager(std::shared_ptr<platform::desktop::Desktop> desktop);
    ~MaskManager();
    MaskManager(const MaskManager&) = delete;
    MaskManager& operator=(const MaskManager&) = delete;

    // Shows exactly these masks; `name` describes a process for the log.
    // `shown`, when given, is every window the pass's list showed on screen,
    // so the pool's visibility is not asked again.
    void sync(const std::vector<Masking::Mask>& masks, const std::function<std::string(Pid)>& name,
              const std::set<WindowNumber>* shown = nullptr);
    // Removes every mask window.
    void tearDown();

    // For tests: the pool of mask windows, those in use first.
    std::vector<WindowNumber> panels() const;
    // The processes masked at the last sync.
    const std::set<Pid>& lastOwners() const { return lastOwners_; }

private:
    struct Panel {
        WindowNumber window = 0;
        Rect frame;
        std::int64_t level = 0;
    };

    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::vector<Panel> panels_;
    std::set<Pid> lastOwners_;
};

}  // namespace tarnhollow::engine
