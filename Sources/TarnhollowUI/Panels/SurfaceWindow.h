// One floating surface: a borderless, non-activating panel on the desktop
// that hosts a view tree, keeps its top edge and one side edge where its
// placement pinned them while the view grows or shrinks, and animates
// itself in (a fade and a short slide), out (a fade) and from place to
// place (a glide stepped 120 times a second on the main loop's clock).
//
// Frames here are global points with y growing upward (a rectangle's maxY
// is its top), as the layout places surfaces; the panel converts to the
// desktop's top-left frames itself. A frame the window server cannot take
// (not finite, a side over 16384 points, an origin a million points or
// more away) is never handed to it: the change is skipped with a log line
// and the panel keeps its frame. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/PixelBuffer.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/ViewHost.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/PublishedAccessibility.h"
#include "TarnhollowUI/Panels/SurfaceFrames.h"
#include "TarnhollowUI/Panels/SurfaceLayout.h"

namespace tarnhollow::ui {

using Size = platform::graphics::Size;

// The window server's level for the main menu.
std::int64_t mainMenuLevel();

// y-up global frames and the desktop's top-left ones, about the primary
// display's height.
platform::desktop::Rect toDesktopFrame(const Rect& frame, double primaryHeight);
Rect fromDesktopFrame(const platform::desktop::Rect& frame, double primaryHeight);
// The primary display's height (0 without displays).
double primaryDisplayHeight(platform::desktop::Displays& displays);

class SurfacePanel {
public:
    SurfacePanel(std::shared_ptr<platform::desktop::Desktop> desktop, std::shared_ptr<AppEvents> events);
    ~SurfacePanel();
    SurfacePanel(const SurfacePanel&) = delete;
    SurfacePanel& operator=(const SurfacePanel&) = delete;

    // Screen y of the top edge and screen x of the anchored side edge; none
    // = not held.
    std::optional<double> anchorTop;
    std::optional<double> anchorX;
    SurfaceEdge anchorEdge = SurfaceEdge::right;
    // True while a glide or an entrance slide drives the frame: the anchors
    // are then not applied.
    bool gliding = false;

    bool takesKeyboard() const { return takesKeyboard_; }
    void setTakesKeyboard(bool takes);
    bool ignoresMouse() const { return style_.ignoresMouse; }
    void setIgnoresMouse(bool ignores);
    bool hasShadow() const { return style_.hasShadow; }
    void setHasShadow(bool shadow);
    std::int64_t level() const { return level_; }
    void setLevel(std::int64_t level);

    Rect frame() const { return frame_; }
    // The frame the anchors call for, keeping the size (unchanged while gliding).
    Rect anchored(const Rect& frame) const;
    // Anchored, then guarded.
    void setFrame(const Rect& frame, bool display = true);
    void setContentSize(Size size);
    // Moves the panel so that its current frame obeys the anchors; clears `gliding`.
    void reanchor();
    // No anchoring, no redisplay; guarded under the caller's reason.
    void setFrameDirect(const Rect& frame, const std::string& reason = "direct");
    // Runs a frame change unless the frame fails the check; a refused or
    // failed change is logged and otherwise ignored.
    void safely(const Rect& frame, const std::function<std::string()>& reason, const std::function<bool()>& change);

    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isOrderedIn() const { return orderedIn_; }
    void orderFront();
    void orderOut();
    bool isKey() const;
    void makeKey();

    // The desktop's window (0 when the desktop refused to make one).
    platform::desktop::WindowNumber number() const { return number_; }

    // The content: a view host sized with the frame, drawn into the window.
    void setContent(platform::views::ViewHost* host) { host_ = host; }
    // One event for this window: a left click into a non-key panel that
    // takes the keyboard makes it key first; then the view gets it.
    void sendEvent(const platform::desktop::DesktopEvent& event);
    // Copies the host's picture into the window (after each repaint).
    void present(const std::vector<platform::views::Rect>& damage);

private:
    bool applyFrame(const Rect& frame);
    void applyStyle();
    bool attachBuffer();

    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::shared_ptr<AppEvents> events_;
    platform::desktop::WindowNumber number_ = 0;
    platform::desktop::WindowStyle style_;
    bool takesKeyboard_ = true;
    std::int64_t level_ = 0;
    Rect frame_;
    double alpha_ = 1;
    bool orderedIn_ = false;
    platform::views::ViewHost* host_ = nullptr;
    std::shared_ptr<platform::desktop::PixelBuffer> buffer_;
};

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
    // The name the surface's elements are published under to the desktop's
    // accessibility while it is on screen; none published while empty.
    std::string accessibilityIdentifier;

    // The content size the surface is given: `screenSize` for a full-screen
    // surface, else the view's fitting size; each side clamped to 0…16000,
    // a side that is not finite 0.
    Size fittedSize();

    void show(bool key);
    void hide();
    void place(const SurfacePlacement& placement);
    // Whether a glide or an entrance slide is stepping.
    bool glideRunning() const { return glide_.active(); }

    // The glide's timing curve: a cubic Bézier through (0.22, 0.8) and (0.24, 1.0).
    static double ease(double t);
    static constexpr double glideLength = 0.6;
    static constexpr double fadeOutLength = 0.22;
    static constexpr double stepInterval = 1.0 / 120;

private:
    struct GlideStep {
        std::uint64_t generation = 0;
        double began = 0;
        double length = 0;
        Rect start;
        platform::graphics::Point offset;
    };

    SurfaceWindow(std::shared_ptr<platform::desktop::Desktop> desktop, std::shared_ptr<AppEvents> events,
                  bool fillsScreen);
    void glideToPlace();
    void startGlide(GlideStep step);
    void advance(const GlideStep& step);
    void fade(double to, double length, std::function<void()> completion);
    void finishFade();
    void contentUpdated();
    void publishAccessibility();
    static double uptime();

    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::unique_ptr<SurfacePanel> panel_;
    std::unique_ptr<platform::views::ViewHost> host_;
    bool visible_ = false;
    bool asksForKeyboard_ = false;
    std::uint64_t generation_ = 0;
    bool fillsScreen_ = false;
    platform::dispatch::SourceHandle glide_;
    struct Fade;
    std::shared_ptr<Fade> fade_;
    PublishedAccessibility published_;
};

}  // namespace tarnhollow::ui
