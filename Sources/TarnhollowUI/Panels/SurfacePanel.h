// The panel under a floating surface: a borderless, non-activating window of
// the desktop that shows a view host's picture, keeps its top edge and one
// side edge where its placement pinned them while its size changes, and
// hands the desktop's events for it to the hosted views. While it is
// ordered out its views are held: they do no work until it comes in again
// or is measured. It tells the desktop where the hosted views draw
// behind-window materials (a card's rounded shape, a knob's capsule), so
// that the desktop blurs what lies behind the window there.
//
// Frames here are global points with y growing upward (a rectangle's maxY
// is its top), as the layout places surfaces; the panel converts to the
// desktop's top-left frames itself. A frame the window server cannot take
// (`isSaneWindowFrame`, SurfaceFrames.h) is never handed to it: the change is
// skipped with a log line and the panel keeps its frame. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/PixelBuffer.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/ViewHost.h"
#include "TarnhollowUI/Panels/AppEvents.h"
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
    // Off the screen into the Dock (ordered out as far as the panel knows).
    void minimize();
    // While ordered out: gives back the window's pixels and the host's
    // picture (the host laid out with no room); the next frame change
    // sizes and draws them again whole.
    void releasePixels();

    // The window's occlusion state, as the desktop last told it
    // (`occlusionChanged`); ordering the window in takes it to be visible
    // until the desktop says otherwise. The hosted views are drawn and
    // animate only while the window is ordered in and visible.
    platform::desktop::WindowOcclusion occlusion() const { return occlusion_; }
    void setOcclusion(platform::desktop::WindowOcclusion occlusion);
    bool seen() const { return orderedIn_ && occlusion_ == platform::desktop::WindowOcclusion::visible; }
    bool isKey() const;
    void makeKey();

    // The desktop's window (0 when the desktop refused to make one).
    platform::desktop::WindowNumber number() const { return number_; }

    // The content: a view host sized with the frame, drawn into the window.
    void setContent(platform::views::ViewHost* host);
    // One event for this window: a left click into a non-key panel that
    // takes the keyboard makes it key first; then the view gets it.
    void sendEvent(const platform::desktop::DesktopEvent& event);
    // Copies the host's picture into the window (after each repaint), tells
    // the desktop the picture's materials when they changed and, a moment
    // later, publishes its elements while it is ordered in.
    void present(const std::vector<platform::views::Rect>& damage);
    // The materials the desktop was last told.
    const std::vector<platform::desktop::MaterialRegion>& materials() const { return materials_; }
    void publishAccessibility();
    // False for a window that publishes its own elements (the main window).
    bool publishesElements = true;
    // The name the window's elements are published under ("surface-sheet" …).
    std::string accessibilityIdentifier;

private:
    bool applyFrame(const Rect& frame);
    void applyStyle();
    bool attachBuffer();
    void showToHost();
    void schedulePublication();
    void tellMaterials();

    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::shared_ptr<AppEvents> events_;
    platform::desktop::WindowNumber number_ = 0;
    platform::desktop::WindowStyle style_;
    bool takesKeyboard_ = true;
    std::int64_t level_ = 0;
    Rect frame_;
    double alpha_ = 1;
    bool orderedIn_ = false;
    platform::desktop::WindowOcclusion occlusion_ = platform::desktop::WindowOcclusion::orderedOut;
    platform::views::ViewHost* host_ = nullptr;
    std::shared_ptr<platform::desktop::PixelBuffer> buffer_;
    bool bufferIsNew_ = false;  // attached and not yet given the whole picture
    bool released_ = false;     // pixels given back; the host sized to nothing
    std::vector<platform::desktop::MaterialRegion> materials_;
    std::string published_;
    // The host's accessibility version and the identifier it was published with.
    std::optional<std::pair<std::uint64_t, std::string>> publishedVersion_;
    // The tree last built and its version, kept while the window is out: a
    // window shown again with nothing changed publishes it as it was.
    std::string built_;
    std::optional<std::pair<std::uint64_t, std::string>> builtVersion_;
    platform::dispatch::SourceHandle publication_;
    static constexpr double publicationDelay = 0.1;
};

}  // namespace tarnhollow::ui
