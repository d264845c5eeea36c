// One session island: the borderless, non-activating panel over one
// guarded browser window, and what keeps it there.
//
// Each tick (driven by `SessionIslands`) the controller applies the
// island's due face change, finds the window on the window server, and
// shows the island on the top edge of the window's web content, centred,
// only while the browser is frontmost and no other app's window covers the
// island, and only once the window server has taken the panel's placement:
// until then the panel waits at its parking spot, off the browser window,
// neither ordered in nor publishing its elements. The content top is read from the browser's accessibility tree
// away from the main thread: never while the window moves, at most once
// per 10 s for a still window of unchanged size, one read at a time. A read
// that timed out is made again on the next tick; one that found nothing
// keeps the last known offset. While moving, the island follows the window
// with the last offset. The panel takes mouse events only while the
// pointer is over the island's shape, so every other click falls through
// to the browser; the island opens while the pointer is there.
//
// Showing fades the panel in over 0.18 s; hiding collapses an open island
// at once and fades out over 0.12 s, and orders the panel out at the end
// only when nothing showed it again meanwhile (its generation is
// unchanged). The panel publishes the island's accessibility tree, and an
// accessibility press on a tab row shows that tab. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/ViewHost.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Islands/IslandPlacement.h"
#include "TarnhollowUI/Islands/IslandState.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/PublishedAccessibility.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"
#include "TarnhollowUI/Theme/DisplayEnvironment.h"

namespace tarnhollow::ui {

// What one reading of a browser window's content top found: the y of the
// web content's top edge (window-list coordinates), or nothing; and whether
// the browser did not answer in time.
struct ContentTopRead {
    std::optional<double> top;
    bool timedOut = false;
    friend bool operator==(const ContentTopRead&, const ContentTopRead&) = default;
};

// Reads the content top of the browser window of process `pid` with the
// given window-server bounds. Blocks; never called on the main thread by
// the islands' own queue.
using ContentTopReader = std::function<ContentTopRead(std::int32_t pid, const platform::graphics::Rect& bounds)>;

// What every island of a session shares.
struct IslandEnvironment {
    std::shared_ptr<platform::desktop::Desktop> desktop;
    std::shared_ptr<AppEvents> events;
    ContentTopReader readContentTop;
    // Runs a read away from the main thread; by default on the serial queue
    // "tarnhollow.island.ax" that all islands share.
    std::function<void(std::function<void()>)> offload;
    // This process: its windows never cover an island.
    std::int32_t ownPID = 0;
};

class IslandController : public std::enable_shared_from_this<IslandController> {
public:
    using Date = core::SessionIsland::Date;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;

    static std::shared_ptr<IslandController> make(IslandWindow window, std::shared_ptr<core::SessionScreen> screen,
                                                  std::int64_t minutes, std::string level,
                                                  IslandState::OnShow onShow, IslandEnvironment environment);
    ~IslandController();
    IslandController(const IslandController&) = delete;
    IslandController& operator=(const IslandController&) = delete;

    // A new description of the window: tabs, front tab, window number.
    void update(const IslandWindow& window);
    // A page of the window was sent back from `url`.
    void sentBack(const std::string& url, Date now);
    // `mouse` in screen coordinates (y up); `primaryHeight` the primary
    // display's height.
    void tick(Date now, std::optional<std::int32_t> frontPID, Point mouse, double primaryHeight);
    // Orders the panel out and closes it; the island is never used again.
    void close();

    const IslandWindow& window() const { return window_; }
    IslandState& state() { return *state_; }
    const std::shared_ptr<IslandState>& sharedState() const { return state_; }
    SurfacePanel& panel() { return *panel_; }
    bool visible() const { return visible_; }
    std::uint64_t generation() const { return generation_; }
    const std::optional<double>& contentOffset() const { return contentOffset_; }
    int readsStarted() const { return readsStarted_; }

    // The window server's bounds of an on-screen window; none otherwise.
    static std::optional<Rect> bounds(platform::desktop::Desktop& desktop, std::uint32_t windowNumber);
    // The windows of other apps at layer 0, visible, in front of the window.
    static std::vector<island_placement::WindowAbove> windowsAbove(platform::desktop::Desktop& desktop,
                                                                   std::uint32_t windowNumber, std::int32_t ownPID);

private:
    IslandController(IslandWindow window, std::shared_ptr<IslandState> state, IslandEnvironment environment);
    void build(std::shared_ptr<core::SessionScreen> screen);
    void show();
    void hide(Date now);
    void readContentTop(const Rect& bounds, Date now);
    void fadeTo(double alpha, double length, std::function<void()> done);
    void handle(const platform::desktop::DesktopEvent& event);
    void publishAccessibility();

    IslandWindow window_;
    std::shared_ptr<IslandState> state_;
    IslandEnvironment environment_;
    std::unique_ptr<SurfacePanel> panel_;
    std::unique_ptr<platform::views::ViewHost> host_;
    DisplayEnvironment::Following display_;  // gone before the host
    std::optional<double> contentOffset_;
    std::optional<platform::graphics::Size> readSize_;
    Date lastRead_{-1e12};
    bool reading_ = false;
    bool visible_ = false;
    std::uint64_t generation_ = 0;
    std::optional<Rect> lastBounds_;
    Date lastMoved_{-1e12};
    Date lastAboveCheck_{-1e12};
    std::vector<island_placement::WindowAbove> above_;
    platform::dispatch::SourceHandle fade_;
    PublishedAccessibility published_;
    int readsStarted_ = 0;
    bool closed_ = false;
};

}  // namespace tarnhollow::ui
