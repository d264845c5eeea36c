/*
 * Builds the interface's parts in dependency order and wires them to one another: events first,
 * then the status item, the surfaces, the main window and lastly the icon loop. The surfaces exist
 * before the window, so what they need to ask of it is set on them afterwards as callbacks. Those
 * callbacks, and the window's own one back to the surfaces, hold weak pointers; strong ones would
 * keep both controllers alive in a cycle. `tearDown()` ends the parts, and the destructor calls it
 * too.
 */
#include "TarnhollowUI/Panels/TarnhollowInterface.h"

#include "TarnhollowUI/Panels/AppIconLoop.h"

namespace tarnhollow::ui {

TarnhollowInterface::TarnhollowInterface(std::shared_ptr<core::AppFlow> flow,
                                         std::shared_ptr<platform::desktop::Desktop> desktop, Options options) {
    events_ = std::make_shared<AppEvents>(desktop.get());
    // The main menu's About and Quit are the status item's own commands:
    // taken before the status item takes the commands over.
    auto about = options.commands.about;
    // Copied, not moved: the status item still needs its own `quit` and `about` when the whole
    // command set is moved below.
    auto quit = options.commands.quit;
    status_ = std::make_shared<StatusItemController>(flow, desktop, events_, std::move(options.commands));
    surfaces_ = SurfaceController::make(flow, status_, desktop, events_, std::move(options.views));
    std::weak_ptr<SurfaceController> weakSurfaces = surfaces_;
    mainWindow_ = MainWindowController::make(flow, {.desktop = desktop,
                                                    .events = events_,
                                                    .frames = std::move(options.windowFrames),
                                                    .about = std::move(about),
                                                    .quit = std::move(quit),
                                                    // The menu's edit keys reach a surface's field too.
                                                    .editElsewhere =
                                                        [weakSurfaces](const std::string& command) {
                                                            if (auto surfaces = weakSurfaces.lock()) {
                                                                surfaces->edit(command);
                                                            }
                                                        },
                                                    .account = std::move(options.account),
                                                    .openedInBackground = options.openedInBackground});
    std::weak_ptr<MainWindowController> weakWindow = mainWindow_;
    // Answers false once the window controller is gone.
    surfaces_->isMainWindow = [weakWindow](platform::desktop::WindowNumber number) {
        auto controller = weakWindow.lock();
        return controller && controller->isMainWindow(number);
    };
    // The result says whether a presentation was dismissed; a missing controller or window counts
    // as no.
    surfaces_->closeMainWindowPresentation = [weakWindow] {
        auto controller = weakWindow.lock();
        return controller && controller->window() && controller->window()->host().events().dismissTopPresentation();
    };
    auto applier = options.iconApplier ? options.iconApplier : std::make_shared<AppIconApplier>(desktop);
    iconLoop_ = startAppIconLoop(std::weak_ptr<core::AppFlow>(flow), std::move(applier));
}

TarnhollowInterface::~TarnhollowInterface() { tearDown(); }

void TarnhollowInterface::tearDown() {
    // An explicit `tearDown()` is followed by another from the destructor. The reset pointer skips
    // the loop then, but the window and surfaces are told again.
    if (iconLoop_) {
        iconLoop_->stop();
        iconLoop_.reset();
    }
    // The main window goes before the surfaces.
    mainWindow_->tearDown();
    surfaces_->tearDown();
}

}  // namespace tarnhollow::ui
