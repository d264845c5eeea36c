// The one object through which the app shell creates, reaches and ends the
// whole interface: the menu-bar item, the floating surfaces with their
// layout loop and event monitors, the main window, and the loop that keeps the
// app's icon on
// the chosen style. Created once after the flow; `tearDown()` at quit.
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/ObservationLoop.h"
#include "TarnhollowUI/Panels/StatusItem.h"
#include "TarnhollowUI/Panels/SurfaceController.h"
#include "TarnhollowUI/Window/MainWindowController.h"

namespace tarnhollow::ui {

class TarnhollowInterface {
public:
    struct Options {
        StatusCommands commands;
        SurfaceViews views;
        // Applies the chosen app icon; by default the app's own pictures,
        // set on the desktop.
        std::shared_ptr<AppIconApplier> iconApplier;
        // Where the main window's frame is kept; memory alone when absent.
        std::shared_ptr<WindowFrameStore> windowFrames;
        // The signed-in account the main window's sidebar shows.
        std::shared_ptr<core::AccountFlow> account;
        // The app was opened in the background (MainWindowController). No
        // member initializer: one would keep `Options{}` from being the
        // constructor's default; an Options made with {} has it false.
        bool openedInBackground;
    };

    TarnhollowInterface(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<platform::desktop::Desktop> desktop,
                        Options options = {});
    ~TarnhollowInterface();
    TarnhollowInterface(const TarnhollowInterface&) = delete;
    TarnhollowInterface& operator=(const TarnhollowInterface&) = delete;

    SurfaceController& surfaces() { return *surfaces_; }
    StatusItemController& status() { return *status_; }
    MainWindowController& mainWindow() { return *mainWindow_; }
    AppEvents& events() { return *events_; }
    // The menu-bar item's frame (global, y up); none while it has no window.
    std::optional<Rect> statusItemFrame() const { return status_->anchor(); }
    bool statusItemVisible() const { return status_->visible(); }
    bool iconLoopRunning() const { return iconLoop_ != nullptr; }

    // Draws the start sheet ahead, out of sight (SurfaceWindow::prepare):
    // the shell asks once, at a quiet moment after launch, so the first
    // click on the item finds the sheet's picture made.
    void prepareSheet() { surfaces_->window(SurfaceID::sheet).prepare(); }

    // Stops and dismantles everything the interface started.
    void tearDown();

private:
    std::shared_ptr<AppEvents> events_;
    std::shared_ptr<StatusItemController> status_;
    std::shared_ptr<SurfaceController> surfaces_;
    std::shared_ptr<MainWindowController> mainWindow_;
    std::shared_ptr<ObservationLoop> iconLoop_;
};

}  // namespace tarnhollow::ui
