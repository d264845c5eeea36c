// One floating surface: a panel (SurfacePanel.h) hosting a themed view
// tree, sized to the view's fitting size (or the screen's), animated in (a
// fade and a short slide), out (a fade) and from place to place (a glide)
// by its animator (SurfaceAnimator.h). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/ViewHost.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/SurfaceAnimator.h"
#include "TarnhollowUI/Panels/SurfaceLayout.h"
#include "TarnhollowUI/Panels/SurfacePanel.h"
#include "TarnhollowUI/Theme/DisplayEnvironment.h"

namespace tarnhollow::ui {

class SurfaceWindow : public std::enable_shared_from_this<SurfaceWindow> {
public:
    using View = platform::views::View;

    // A surface hosting `view`, themed. A surface that fills the screen takes
    // its size from `screenSize` only; another from the view's fitting size.
    static std::shared_ptr<SurfaceWindow> make(std::shared_ptr<platform::desktop::Desktop> desktop,
                                               std::shared_ptr<AppEvents> events, View view, bool fillsScreen);
    ~SurfaceWindow();
    SurfaceWindow(const SurfaceWindow&) = delete;
    SurfaceWindow& operator=(const SurfaceWindow&) = delete;

    SurfacePanel& panel() { return *panel_; }
    const SurfacePanel& panel() const { return *panel_; }
    platform::views::ViewHost& hosting() { return *host_; }

    bool visible() const { return visible_; }
    std::uint64_t generation() const { return generation_; }
    // The distance the surface slides in by, and the entrance's length.
    platform::graphics::Point entrance{0, 14};
    double duration = 0.42;
    // Placement changes glide instead of jumping.
    bool animatesMoves = false;
    bool fillsScreen() const { return fillsScreen_; }
    Size screenSize;

    // The content size the surface is given: `screenSize` for a full-screen
    // surface, else the view's fitting size; each side clamped to
    // 0…`maxContentSide`, a side that is not finite 0.
    Size fittedSize();

    void show(bool key);
    void hide();
    // Lays the surface out at its fitted size and paints its picture while
    // it is out of sight, once, before it ever shows: its first show then
    // draws only what changed meanwhile, as every later one does. The
    // picture is kept, as a shown surface keeps it, and handed to the
    // desktop's buffer for the window, sized to it while still ordered out.
    void prepare();
    // A hidden surface gives back its pixels (SurfacePanel::releasePixels);
    // showing it again draws it afresh.
    void releasePixels();
    void place(const SurfacePlacement& placement);
    // Whether a glide or an entrance slide is stepping.
    bool glideRunning() const { return animator_->gliding(); }

    // The glide's timing curve (SurfaceAnimator::ease).
    static double ease(double t);
    static constexpr double glideLength = 0.6;
    static constexpr double fadeOutLength = 0.22;
    static constexpr double stepInterval = SurfaceAnimator::stepInterval;

private:
    SurfaceWindow(std::shared_ptr<platform::desktop::Desktop> desktop, std::shared_ptr<AppEvents> events,
                  bool fillsScreen);
    void glideToPlace();
    void contentUpdated();

    std::unique_ptr<SurfacePanel> panel_;
    std::unique_ptr<SurfaceAnimator> animator_;
    std::unique_ptr<platform::views::ViewHost> host_;
    DisplayEnvironment::Following display_;  // gone before the host
    bool visible_ = false;
    bool asksForKeyboard_ = false;
    std::uint64_t generation_ = 0;
    bool fillsScreen_ = false;
};

}  // namespace tarnhollow::ui
