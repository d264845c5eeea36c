/*
 * Runs one desktop window around a view tree: a SurfacePanel stands for the window on the desktop,
 * a ViewHost lays out and draws the views, and MainWindow ties the two together. Desktop events
 * enter through sendEvent, which handles the drags that resize or move the window and passes other
 * input to the panel. Repaints go the other way, from the host's damage callback to the panel and
 * then to the published accessibility tree. drag_ carries a drag from press to release, and
 * unzoomed_ holds the frame to return to while the window is zoomed.
 */
#include "TarnhollowUI/Window/MainWindow.h"

#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/Views/Accessibility.h"
#include "TarnhollowUI/Panels/PublishedAccessibility.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace views = platform::views;
using namespace platform::views;

// One value for the whole process, made at the first call: MainWindow's resize drags write it and
// MainWindowView's body reads it.
platform::foundation::ObservedValue<bool>& liveResizing() {
    static platform::foundation::ObservedValue<bool> resizing(false);
    return resizing;
}

namespace {

// The close, minimize and zoom buttons: 12-point circles 8 points apart in
// their usual colours, their marks shown while the pointer is over them.
struct TitleBarButtons final : ComponentOf<TitleBarButtons> {
    std::function<void()> close, minimize, zoom;

    View body() const override {
        // One hover state serves all three buttons, so the pointer over one of them shows the
        // marks of all.
        auto hovered = state<bool>(false);
        auto button = [&](const std::string& id, const std::string& label, Color fill, const std::string& mark,
                          const std::function<void()>& action) {
            View face = ZStack({Shape::circle().fill(fill),
                                Shape::circle().strokeBorder(Color::black(0.12), 0.5),
                                when(*hovered, Symbol(mark).font(Font::system(7, FontWeight::bold))
                                                   .foreground(Color::black(0.55)))})
                            .frame({.width = 12, .height = 12});
            return View(Button(action, face).buttonStyle(std::make_shared<PlainButtonStyle>()))
                .accessibilityIdentifier(id)
                .accessibilityLabel(label);
        };
        // Three 12-point circles and two 8-point gaps make a row 52 points wide; starting at
        // buttonsLeft, 36, it reaches x = 88.
        return HStack(VerticalAlignment::center, 8.0,
                      {button("window-close", "Close", Color::rgb8(255, 95, 87), "xmark", close),
                       button("window-minimize", "Minimize", Color::rgb8(254, 188, 46), "minus", minimize),
                       button("window-zoom", "Zoom", Color::rgb8(40, 200, 64), "plus", zoom)})
            .onHover([hovered](bool inside) { hovered.set(inside); });
    }
};

}  // namespace

MainWindow::MainWindow(std::shared_ptr<desktop::Desktop> desktop, std::shared_ptr<AppEvents> events, View content,
                       Delegate delegate)
    : desktop_(std::move(desktop)), events_(std::move(events)), delegate_(std::move(delegate)) {
    panel_ = std::make_unique<SurfacePanel>(desktop_, events_);
    // The tree is published by publishAccessibility below, under this same window number, so the
    // panel's own publishing is turned off.
    panel_->publishesElements = false;
    panel_->setLevel(0);
    // Number 0 means the desktop gave no window. The object is still built, without a style or an
    // event handler, and its maker has to check number().
    if (panel_->number() != 0) {
        desktop_->setStyle(panel_->number(), desktop::WindowStyle{.kind = desktop::WindowKind::window,
                                                                  .canBecomeKey = true,
                                                                  .canBecomeMain = true,
                                                                  .acceptsFirstMouse = true,
                                                                  .hasShadow = true});
    }
    TitleBarButtons buttons;
    buttons.close = [this] { performClose(); };
    buttons.minimize = [this] { performMiniaturize(); };
    buttons.zoom = [this] { zoom(); };
    // A press on the bare background (nothing else drawn there) moves the window.
    View ground = Shape::rectangle()
                      .fill(Color::clear())
                      .onDrag([this](const DragValue&) {
                          // Runs while the panel handles an event. sendEvent looks at drag_ right
                          // after passing on a press, to learn whether the ground took it.
                          if (drag_ == Drag::none) drag_ = Drag::moving;
                      });
    // Later entries lie above earlier ones: the ground gets only presses that the content leaves,
    // and the buttons stay reachable over the content.
    View root = ZStack(Alignment::topLeading(),
                       {ground, std::move(content),
                        View(buttons).padding(EdgeInsets{buttonsTop, buttonsLeft, 0, 0})});
    auto& display = DisplayEnvironment::shared();
    host_ = std::make_unique<views::ViewHost>(themed(std::move(root)), views::Size{0, 0}, 2, display.environment());
    display_ = display.follow(*host_);
    panel_->setContent(host_.get());
    if (desktop_) {
        auto& router = host_->events();
        // The closures hold the desktop itself rather than this window; an empty clipboard reads
        // as an empty string.
        auto desk = desktop_;
        router.clipboardRead = [desk] { return desk->clipboardText().value_or(std::string()); };
        router.clipboardWrite = [desk](const std::string& text) { desk->setClipboardText(text); };
    }
    host_->onDamage = [this](const std::vector<views::Rect>& damage) {
        panel_->present(damage);
        publishAccessibility();
    };
    // Covered, the window draws nothing but still tells assistive tools.
    host_->onUnseenUpdate = [this] {
        if (panel_->isOrderedIn()) publishAccessibility();
    };
    // The handler holds a bare `this`, so it must not outlive the window; close() calls
    // removeWindow for the same number.
    if (events_ && panel_->number() != 0) {
        events_->setWindowHandler(panel_->number(), [this](const desktop::DesktopEvent& event) { sendEvent(event); });
    }
}

MainWindow::~MainWindow() {
    // A window destroyed in the middle of a resize gets no mouse-up, and the shared flag would
    // stay true for the next window's panes.
    if (drag_ == Drag::resizing) liveResizing().set(false);
    // Members go in reverse order, host_ before panel_, so the panel must let go of its pointer to
    // the host first.
    panel_->setContent(nullptr);
}

MainWindow::Frame MainWindow::frame() const {
    return toDesktopFrame(panel_->frame(), primaryDisplayHeight(*desktop_));
}

// Applies a frame without saving it, so a drag doesn't write to the store at every mouse event.
// Only the size is clamped; the origin may lie anywhere.
void MainWindow::resize(const Frame& frame) {
    Frame clamped = frame;
    clamped.width = std::max(clamped.width, minWidth);
    clamped.height = std::max(clamped.height, minHeight);
    panel_->setFrameDirect(fromDesktopFrame(clamped, primaryDisplayHeight(*desktop_)), "main window");
}

void MainWindow::setFrame(const Frame& frame) {
    resize(frame);
    saveFrame();
}

void MainWindow::center() {
    Frame f = frame();
    const auto displays = desktop_->displays();
    if (displays.empty()) return;
    const auto& screen = displays.front().bounds;
    f.x = screen.x + std::round((screen.width - f.width) / 2);
    f.y = screen.y + std::round((screen.height - f.height) / 2);
    // On a 1440 × 900 display at the origin, a 1280 × 820 window lands at (80, 40). On one 800
    // points high, y would be -10 and becomes 24, so the title-bar buttons stay in reach.
    f.y = std::max(f.y, screen.y + 24);  // below the menu bar
    resize(f);
}

void MainWindow::setFrameAutosaveName(const std::string& name, std::shared_ptr<WindowFrameStore> store) {
    autosaveName_ = name;
    store_ = std::move(store);
    if (name.empty() || !store_) return;
    // Goes through resize, so a saved frame below the minimum size is enlarged and nothing is
    // written back.
    if (auto saved = store_->frame(name)) resize(*saved);
}

void MainWindow::saveFrame() {
    // A zoomed frame is not saved: the store keeps the last ordinary frame, which is what a later
    // launch should get.
    if (autosaveName_.empty() || !store_ || unzoomed_) return;
    store_->saveFrame(autosaveName_, frame());
}

void MainWindow::makeKeyAndOrderFront() {
    miniaturized_ = false;
    panel_->orderFront();
    panel_->makeKey();
}

void MainWindow::orderFront() {
    if (!closed_) panel_->orderFront();
}

void MainWindow::orderOut() { panel_->orderOut(); }

void MainWindow::close() {
    if (closed_) return;
    closed_ = true;
    panel_->orderOut();
    if (events_ && panel_->number() != 0) events_->removeWindow(panel_->number());
}

void MainWindow::performClose() {
    if (closed_) return;
    // Copied out before closing, because the delegate may let go of this window while the callback
    // runs. The callback comes after close(), so the delegate finds the window already closed.
    auto willClose = delegate_.willClose;
    close();
    if (willClose) willClose();
}

void MainWindow::performMiniaturize() {
    miniaturized_ = true;
    panel_->minimize();
}

void MainWindow::zoom() {
    if (unzoomed_) {
        const Frame back = *unzoomed_;
        // Cleared before setFrame, whose saveFrame does nothing while unzoomed_ is set.
        unzoomed_.reset();
        setFrame(back);
        return;
    }
    const auto displays = desktop_->displays();
    if (displays.empty()) return;
    const Frame before = frame();
    const auto& screen = displays.front().bounds;
    // A 1440 × 900 display gives 1440 × 876 at y = 24. The minimum size still applies, so on a
    // smaller display the window reaches past the edge.
    resize(Frame{screen.x, screen.y + 24, screen.width, screen.height - 24});
    unzoomed_ = before;
}

void MainWindow::sendEvent(const desktop::DesktopEvent& event) {
    using desktop::EventType;
    const Frame now = frame();
    switch (event.type) {
        case EventType::leftMouseDown:
            // With a 1280 × 820 window, the corner starts at x = 1264, y = 804. The views never
            // see this press, and so the matching release is kept from them too.
            if (event.location.x >= now.width - resizeCorner && event.location.y >= now.height - resizeCorner) {
                drag_ = Drag::resizing;
                dragStart_ = {event.screenLocation.x, event.screenLocation.y};
                dragFrame_ = now;
                liveResizing().set(true);
                host_->setLiveResize(true);
                return;
            }
            panel_->sendEvent(event);
            // Start point and frame are taken after the panel call, since only then is it known
            // that the press began a move.
            if (drag_ == Drag::moving) {
                dragStart_ = {event.screenLocation.x, event.screenLocation.y};
                dragFrame_ = now;
            }
            return;
        case EventType::leftMouseDragged: {
            // Screen coordinates, because window coordinates would shift as the window moves under
            // the pointer. The distance is counted from the press, so clamping loses nothing: from
            // 1280 wide, -100 stops at 1250, and going back to -10 gives 1270.
            const double dx = event.screenLocation.x - dragStart_.x, dy = event.screenLocation.y - dragStart_.y;
            if (drag_ == Drag::moving) {
                resize(Frame{dragFrame_.x + dx, dragFrame_.y + dy, dragFrame_.width, dragFrame_.height});
                return;
            }
            if (drag_ == Drag::resizing) {
                resize(Frame{dragFrame_.x, dragFrame_.y, dragFrame_.width + dx, dragFrame_.height + dy});
                return;
            }
            panel_->sendEvent(event);
            return;
        }
        case EventType::leftMouseUp: {
            const Drag ended = drag_;
            drag_ = Drag::none;
            if (ended == Drag::resizing) {
                liveResizing().set(false);
                host_->setLiveResize(false);  // draws the window exactly at its new size
            }
            if (ended != Drag::none) {
                // After a drag the present frame is the ordinary one, even if the window was
                // zoomed. Forgetting the old frame first also lets saveFrame write.
                unzoomed_.reset();
                saveFrame();
                if (ended == Drag::resizing) return;
            }
            panel_->sendEvent(event);
            return;
        }
        case EventType::accessibilityPress: pressElement(event.identifier); return;
        default: panel_->sendEvent(event); return;
    }
}

bool MainWindow::pressElement(const std::string& identifier) {
    auto& graph = host_->graph();
    // Brings pending changes into the graph first, so the identifier is looked up among the
    // elements as they are now. `node` points into `tree`, which has to live until the action has
    // run.
    if (graph.needsUpdate()) graph.update();
    const auto tree = views::accessibilityTree(graph.root());
    const auto* node = pressableElement(tree, identifier);
    if (!node) return false;
    node->defaultAction();
    return true;
}

void MainWindow::publishAccessibility() {
    if (panel_->number() == 0) return;
    // Built again only after a frame with a change the tree can show: the
    // frames of a running animation in a hidden view (the sparkle) say
    // nothing new.
    const auto version = host_->accessibilityVersion();
    if (publishedVersion_ == version) return;
    publishedVersion_ = version;
    const auto tree = views::accessibilityTree(host_->graph().root());
    nlohmann::json children = nlohmann::json::array();
    exportAccessibility(tree, children);
    nlohmann::json window{{"role", "AXWindow"},
                          {"identifier", "main-window"},
                          {"label", "Tarnhollow"},
                          {"children", std::move(children)}};
    std::string text = platform::foundation::json::dump(window);
    // A second filter after the version check: a change that leaves the text the same sends
    // nothing to the desktop.
    if (text == published_) return;
    published_ = std::move(text);
    desktop_->publishAccessibility(panel_->number(), published_);
}

}  // namespace tarnhollow::ui
