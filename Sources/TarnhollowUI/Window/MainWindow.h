// The main window: the app's one ordinary window on the desktop. It hosts a
// view tree (themed, drawn into the window's pixels at 2×), places the three
// title-bar buttons (close, minimize, zoom) 36 points from its left edge and
// 40 points below its top edge, where the sidebar draws their capsule, moves
// with a drag on its background, resizes from its bottom-right corner (never
// below 1250 × 720 points) and publishes its accessibility tree for other
// processes after each repaint, pressing an element when asked.
//
// While a resize drag lasts, `liveResizing()` is true (what the panes read to
// keep their blurred art) and the host draws its panes' pictures from the
// size the drag began at, scaled (ViewHost::setLiveResize); the frame after
// the drag is drawn exactly. Its frame can be kept under an autosave name: the
// saved frame replaces the current one when the name is set, and every move,
// resize or zoom saves it again. Frames are the desktop's (top-left origin,
// points). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Views/ViewHost.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"
#include "TarnhollowUI/Theme/DisplayEnvironment.h"
#include "TarnhollowUI/Window/WindowFrameStore.h"

namespace tarnhollow::ui {

// True while the user live-resizes a window of this app.
platform::foundation::ObservedValue<bool>& liveResizing();

class MainWindow {
public:
    using View = platform::views::View;
    using Frame = platform::desktop::Rect;

    static constexpr double minWidth = 1250, minHeight = 720;
    // The title-bar buttons' first button, from the window's top-left corner.
    static constexpr double buttonsLeft = 36, buttonsTop = 40;
    // How far in from the bottom-right corner a press resizes.
    static constexpr double resizeCorner = 16;

    struct Delegate {
        std::function<void()> willClose;  // the user closed the window
    };

    MainWindow(std::shared_ptr<platform::desktop::Desktop> desktop, std::shared_ptr<AppEvents> events,
               View content, Delegate delegate);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    platform::desktop::WindowNumber number() const { return panel_->number(); }
    platform::views::ViewHost& host() { return *host_; }

    Frame frame() const;
    // Clamped to the minimum size; saved under the autosave name.
    void setFrame(const Frame& frame);
    // Centred on the primary display at its current size.
    void center();
    void setFrameAutosaveName(const std::string& name, std::shared_ptr<WindowFrameStore> store);
    void saveFrame();
    const std::string& frameAutosaveName() const { return autosaveName_; }

    void makeKeyAndOrderFront();
    // In front of the app's other windows of its level, or off the screen,
    // without changing the key window or the app's activation.
    void orderFront();
    void orderOut();
    bool isVisible() const { return panel_->isOrderedIn(); }
    bool isMiniaturized() const { return miniaturized_; }
    // Closes the window without telling the delegate.
    void close();
    // What the close button, Command-W and the menu's Close do.
    void performClose();
    void performMiniaturize();
    // Fills the primary display below the menu bar, or goes back.
    void zoom();

    // One event of the window (the desktop's, or a test's).
    void sendEvent(const platform::desktop::DesktopEvent& event);

private:
    void resize(const Frame& frame);
    void publishAccessibility();
    bool pressElement(const std::string& identifier);

    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::shared_ptr<AppEvents> events_;
    Delegate delegate_;
    std::unique_ptr<SurfacePanel> panel_;
    std::unique_ptr<platform::views::ViewHost> host_;
    DisplayEnvironment::Following display_;  // gone before the host
    std::string autosaveName_;
    std::shared_ptr<WindowFrameStore> store_;
    std::string published_;
    std::optional<std::uint64_t> publishedVersion_;  // the host's accessibility version it shows
    enum class Drag { none, moving, resizing };
    Drag drag_ = Drag::none;
    platform::graphics::Point dragStart_;
    Frame dragFrame_;
    std::optional<Frame> unzoomed_;
    bool miniaturized_ = false;
    bool closed_ = false;
};

}  // namespace tarnhollow::ui
