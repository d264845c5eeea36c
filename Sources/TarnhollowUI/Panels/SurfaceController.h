// Owns every floating surface and keeps them in step with the flow: one
// layout pass, re-run by an observation loop whenever anything it read
// changes, decides which surfaces show, which takes the keyboard and where
// each goes, and applies that to the windows. It also redraws the menu-bar
// item on the same kind of loop, follows the item when its window moves,
// chooses the early-end card's screen and installs the app's event
// monitors: clicks in other apps, clicks in the main window, and the keys
// the flow handles itself. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/ObservationLoop.h"
#include "TarnhollowUI/Panels/StatusItem.h"
#include "TarnhollowUI/Panels/SurfaceFrames.h"
#include "TarnhollowUI/Panels/SurfaceGeometry.h"
#include "TarnhollowUI/Panels/SurfaceHosts.h"
#include "TarnhollowUI/Panels/SurfaceLayout.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"

namespace tarnhollow::ui {

class SurfaceController : public std::enable_shared_from_this<SurfaceController> {
public:
    static std::shared_ptr<SurfaceController> make(std::shared_ptr<core::AppFlow> flow,
                                                   std::shared_ptr<StatusItemController> status,
                                                   std::shared_ptr<platform::desktop::Desktop> desktop,
                                                   std::shared_ptr<AppEvents> events, SurfaceViews views = {});
    ~SurfaceController();
    SurfaceController(const SurfaceController&) = delete;
    SurfaceController& operator=(const SurfaceController&) = delete;

    // The screen a session would use (y-up frame), set by the app shell;
    // read only to choose the early-end card's screen.
    std::function<std::optional<Rect>()> targetScreen = [] { return std::nullopt; };
    // Whether a window is the main window (its clicks go to the flow).
    std::function<bool(platform::desktop::WindowNumber)> isMainWindow = [](auto) { return false; };
    // Closes the main window's own topmost popover or menu; false when none
    // shows. Escape there closes it before the flow sees the key.
    std::function<bool()> closeMainWindowPresentation = [] { return false; };

    // Stops the controller for good: loops, monitors and observers go, and
    // every surface is ordered out at once.
    void tearDown();
    bool tornDown() const { return loops_.empty() && monitors_.empty(); }
    // The hidden surfaces give back their pixels (the host's picture and the
    // window's: a screenful each for the tour's and the full-screen
    // preview); shown again, they are drawn afresh, as at their first show.
    // The sheet and the tabs and hover card beside it keep theirs, so a
    // click on the menu-bar item shows the sheet as fast as before.
    void releaseHiddenPixels();

    SurfaceWindow& window(SurfaceID id) { return *windows_[static_cast<std::size_t>(id)]; }
    SheetGeometry& geometry() { return *geometry_; }
    TourGeometry& tourGeometry() { return *tourGeometry_; }
    std::uint64_t passes() const { return passes_; }

    // One layout pass (the loop runs it; the status item's moves too).
    void layout();

    // Runs an edit command ("paste", "copy" …) in the key surface's focused
    // field, as the main menu's edit items do while a surface has the
    // keyboard; false when no surface has it. A field that refuses a paste
    // still refuses it here.
    bool edit(const std::string& command);

private:
    SurfaceController(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<StatusItemController> status,
                      std::shared_ptr<platform::desktop::Desktop> desktop, std::shared_ptr<AppEvents> events);
    void build(const SurfaceViews& views);
    void installMonitors();
    bool keyDown(const platform::desktop::DesktopEvent& event);
    SurfaceWindow* surfaceOf(platform::desktop::WindowNumber number);
    bool editsText(platform::desktop::WindowNumber number);
    Rect confirmScreen(const Rect& fallback);
    void watchStatusItem();

    // The steps of a layout pass.
    std::optional<ScreenFrames> readFrames();
    SurfaceLayout::Input layoutInput(const ScreenFrames& frames);
    std::optional<Rect> pointTourFromSheet(const SurfaceLayout::Input& input);
    void applyLevels(const SurfaceLayout::Input& input);
    void applyLayout(const SurfaceLayout& layout, const ScreenFrames& frames);
    void bringConfirmCardForward();
    void keepSheetKeyAfterPreviews(const SurfaceLayout& layout);

    std::shared_ptr<core::AppFlow> flow_;
    std::shared_ptr<StatusItemController> status_;
    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::shared_ptr<AppEvents> events_;
    std::shared_ptr<SheetGeometry> geometry_ = std::make_shared<SheetGeometry>();
    std::shared_ptr<TourGeometry> tourGeometry_ = std::make_shared<TourGeometry>();
    std::array<std::shared_ptr<SurfaceWindow>, surfaceCount> windows_;
    std::vector<std::shared_ptr<ObservationLoop>> loops_;
    std::vector<AppEvents::Token> monitors_;
    std::vector<platform::desktop::Subscription> iconObservers_;
    std::optional<Rect> lastIcon_;
    bool wasPreviewing_ = false;
    std::optional<ScreenFrames> lastFrames_;
    ConfirmScreenChooser confirm_;
    std::uint64_t passes_ = 0;
};

}  // namespace tarnhollow::ui
