// Keeps the main window in step with the flow's window state, for the life
// of the interface: it makes the window when the state says open (1280 ×
// 820 points, centred, or the frame kept under "TarnhollowMain"), brings it
// to the front each time the state's raise counter moves, and drops it when
// the state says closed. While the window exists the app has the regular
// activation policy and the main menu; without it, the accessory policy and
// no menu. A window the user closes tells the flow once.
//
// While a session holds the desktop (starting, running, ending; not on a
// break) the window stays open but is taken off the screen, so the session's
// backdrops leave nothing of the app in sight but its session surfaces: the
// app's own windows are never hidden or masked by the session, and a normal
// window would sit above the backdrop of the display it shares with the
// target. It comes back where it was once the session lets go; a raise asked
// for meanwhile waits until then. An app opened in the background shows the
// window at its first raise behind the app in front, which stays in front.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/ObservationLoop.h"
#include "TarnhollowUI/Window/MainMenu.h"
#include "TarnhollowUI/Window/MainWindow.h"
#include "TarnhollowUI/Window/WindowFrameStore.h"

namespace tarnhollow::ui {

class MainWindowController : public std::enable_shared_from_this<MainWindowController> {
public:
    static constexpr const char* autosaveName = "TarnhollowMain";
    static constexpr double contentWidth = 1280, contentHeight = 820;

    struct Options {
        std::shared_ptr<platform::desktop::Desktop> desktop;
        std::shared_ptr<AppEvents> events;
        // Where the frame is kept; memory alone when absent.
        std::shared_ptr<WindowFrameStore> frames;
        std::function<void()> about;
        std::function<void()> quit;
        // Runs an edit command ("paste", "undo" …) in another key window of
        // the app (a floating surface); the menu takes the keys from it.
        std::function<void(const std::string&)> editElsewhere;
        std::shared_ptr<core::AccountFlow> account;
        // The window's root view; MainWindowView of the flow when absent.
        std::function<platform::views::View(const std::shared_ptr<core::AppFlow>&)> content;
        // The app was opened in the background: the window's first raise
        // shows it behind the app in front, which stays in front.
        bool openedInBackground = false;
    };

    // Whether the window keeps off the screen in this phase of the flow.
    static bool givesWayTo(core::AppFlow::Phase phase);

    static std::shared_ptr<MainWindowController> make(std::shared_ptr<core::AppFlow> flow, Options options);
    ~MainWindowController();
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;

    void tearDown();
    // The user closed the window.
    void windowWillClose();

    MainWindow* window() { return window_.get(); }
    bool isMainWindow(platform::desktop::WindowNumber number) const {
        return window_ && number != 0 && window_->number() == number;
    }
    MainMenu& mainMenu() { return mainMenu_; }

private:
    MainWindowController(std::shared_ptr<core::AppFlow> flow, Options options);
    void follow();
    void makeWindow();
    void release(bool close);
    void send(const std::string& action);

    std::shared_ptr<core::AppFlow> flow_;
    Options options_;
    MainMenu mainMenu_;
    std::unique_ptr<MainWindow> window_;
    std::shared_ptr<ObservationLoop> loop_;
    std::int64_t raised_ = 0;
    // The window was on the screen when a session took it off.
    bool putBack_ = false;
    std::uint64_t menuID_ = 0;
    AppEvents::Token menuMonitor_ = 0;
};

}  // namespace tarnhollow::ui
