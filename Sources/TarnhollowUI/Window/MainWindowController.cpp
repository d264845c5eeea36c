/*
 * Turns the flow's window state into a real window, menu and activation policy. An observation
 * loop runs follow after changes in that state, and follow makes, raises, hides or releases the
 * window. Menu choices come back as desktop events, pass through MainMenu and reach send, which
 * picks the window or a callback. A close by the user runs the other way, from the window's
 * delegate to the flow.
 */
#include "TarnhollowUI/Window/MainWindowController.h"

#include <utility>

#include <unistd.h>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Window/MainWindowView.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace foundation = platform::foundation;

std::shared_ptr<MainWindowController> MainWindowController::make(std::shared_ptr<core::AppFlow> flow,
                                                                 Options options) {
    // The loop starts only once a shared_ptr owns the controller, because makeWindow needs
    // weak_from_this. The closures hold weak pointers: the controller owns the loop, and a strong
    // one would keep both alive forever.
    std::shared_ptr<MainWindowController> controller(new MainWindowController(std::move(flow), std::move(options)));
    std::weak_ptr<MainWindowController> weak = controller;
    if (controller->options_.events) {
        controller->menuMonitor_ = controller->options_.events->addLocalMonitor(
            {desktop::EventType::menuChosen}, [weak](const desktop::DesktopEvent& event) {
                auto self = weak.lock();
                // menuID_ is 0 while no menu is installed, so late events of a released menu are
                // left to others.
                if (!self || self->menuID_ == 0 || event.menu != self->menuID_) return false;
                if (!event.identifier.empty()) self->mainMenu_.perform(event.identifier);
                return true;
            });
    }
    controller->loop_ = ObservationLoop::start([weak] {
        if (auto self = weak.lock()) self->follow();
    });
    return controller;
}

MainWindowController::MainWindowController(std::shared_ptr<core::AppFlow> flow, Options options)
    : flow_(std::move(flow))
    , options_(std::move(options))
    , mainMenu_(flow_, options_.about, [this](const std::string& action) { send(action); }) {
    if (!options_.frames) options_.frames = WindowFrameStore::memory();
}

MainWindowController::~MainWindowController() { tearDown(); }

void MainWindowController::tearDown() {
    // The loop stops before the window goes, or follow could make it again while the flow still
    // says open. A second call finds nothing left to do.
    if (loop_) {
        loop_->stop();
        loop_.reset();
    }
    if (menuMonitor_ != 0 && options_.events) options_.events->removeMonitor(menuMonitor_);
    menuMonitor_ = 0;
    release(true);
}

void MainWindowController::windowWillClose() {
    // The window has closed itself by now, hence false. Releasing before telling the flow means
    // that follow, on seeing the closed state, finds no window to close.
    release(false);
    flow_->closeWindow();
}

bool MainWindowController::givesWayTo(core::AppFlow::Phase phase) {
    using Phase = core::AppFlow::Phase;
    return phase == Phase::starting || phase == Phase::session || phase == Phase::ending;
}

void MainWindowController::follow() {
    // These three reads are what the loop tracks, and they come before any early return so that
    // every pass tracks them all. The work below is untracked, so values read while making a
    // window don't cause another pass.
    const auto raised = flow_->window().raised();
    const bool open = flow_->window().isOpen();
    const bool givingWay = givesWayTo(flow_->phase());
    foundation::withoutTracking([&] {
        if (!open) {
            release(true);
            return;
        }
        if (!window_) makeWindow();
        if (!window_) return;
        if (givingWay) {
            // raised_ is left alone here, so a raise during a session is still seen afterwards:
            // with raised_ at 3 and the counter at 4, the window is raised on return. A window
            // already off the screen isn't marked for return.
            if (window_->isVisible()) {
                window_->orderOut();
                putBack_ = true;
            }
            return;
        }
        if (putBack_) {
            putBack_ = false;
            if (raised == raised_) window_->orderFront();
        }
        if (raised == raised_) return;
        raised_ = raised;
        // The exchange clears the flag, so only the first raise is treated this way.
        if (std::exchange(options_.openedInBackground, false) && options_.desktop) {
            // Shown, then the app in front raised over it again.
            const auto front = options_.desktop->frontmostApp();
            window_->orderFront();
            if (front && front->pid != ::getpid()) options_.desktop->activate(front->pid);
            return;
        }
        if (options_.desktop) options_.desktop->activate(::getpid());
        window_->makeKeyAndOrderFront();
    });
}

void MainWindowController::makeWindow() {
    auto content = options_.content ? options_.content(flow_) : platform::views::View(MainWindowView(flow_, options_.account));
    std::weak_ptr<MainWindowController> weak = weak_from_this();
    auto window = std::make_unique<MainWindow>(options_.desktop, options_.events, std::move(content),
                                               MainWindow::Delegate{.willClose = [weak] {
                                                   if (auto self = weak.lock()) self->windowWillClose();
                                               }});
    if (window->number() == 0) {
        uiLog().error("the desktop made no main window");
        return;
    }
    // The default frame is set before the autosave name, while saveFrame still does nothing; the
    // other way round it would overwrite the saved frame.
    window->setFrame({0, 0, contentWidth, contentHeight});
    window->center();
    window->setFrameAutosaveName(autosaveName, options_.frames);
    window_ = std::move(window);
    if (!options_.desktop) return;
    options_.desktop->setActivationPolicy(desktop::ActivationPolicy::regular);
    if (auto id = options_.desktop->setMainMenu(mainMenu_.make())) {
        menuID_ = *id;
    } else {
        uiLog().error("the main menu was refused: " + id.error().message);
    }
}

void MainWindowController::release(bool close) {
    if (!window_) return;
    // The window may be releasing itself from inside one of its own events
    // (its close button): it goes away on the next turn.
    std::shared_ptr<MainWindow> window(window_.release());
    // window_ is already empty, so a nested release returns at once. The frame is saved before the
    // name is dropped; after that, this window writes nothing more.
    putBack_ = false;
    window->saveFrame();
    window->setFrameAutosaveName("", nullptr);
    if (close) window->close();
    // The empty task holds a reference to the window until the main loop runs it.
    platform::dispatch::RunLoop::main().post([window] {});
    menuID_ = 0;
    if (!options_.desktop) return;
    (void)options_.desktop->setMainMenu(desktop::Menu{});
    options_.desktop->setActivationPolicy(desktop::ActivationPolicy::accessory);
}

void MainWindowController::send(const std::string& action) {
    if (action == "terminate:") {
        if (options_.quit) options_.quit();
        return;
    }
    if (action == "hide:") {
        if (options_.desktop) options_.desktop->hide(::getpid());
        return;
    }
    // Drops the trailing colon: "paste:" becomes "paste".
    const std::string command = action.substr(0, action.size() - 1);
    const auto key = options_.desktop ? options_.desktop->keyWindow() : std::nullopt;
    // With no key window known, the main window counts as key. Close and minimize go to it
    // whichever window is key; edit commands follow the key window.
    const bool mainIsKey = window_ && (!key || *key == window_->number());
    if (action != "performClose:" && action != "performMiniaturize:" && !mainIsKey) {
        if (options_.editElsewhere) options_.editElsewhere(command);
        return;
    }
    if (!window_) return;
    if (action == "performClose:") {
        window_->performClose();
    } else if (action == "performMiniaturize:") {
        window_->performMiniaturize();
    } else {
        // An edit command: "undo:" runs as "undo" in the window's focused field.
        window_->host().events().command(command);
    }
}

}  // namespace tarnhollow::ui
