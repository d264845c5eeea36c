#include "TarnhollowUI/Islands/IslandController.h"

#include <algorithm>
#include <cmath>

#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/Queue.h"
#include "Platform/Views/Accessibility.h"
#include "TarnhollowUI/Islands/IslandView.h"
#include "TarnhollowUI/Panels/PublishedAccessibility.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
namespace views = platform::views;
namespace placement = island_placement;
using platform::graphics::Size;

namespace {

// A window counts as still once its bounds have not changed for this long.
constexpr double settleTime = 0.3;
// A still window of unchanged size is read again after this long.
constexpr double rereadAfter = 10;
// The windows above are read at most this often while the window is still.
constexpr double aboveInterval = 0.25;

const IslandController::Date distantPast{-1e12};

dispatch::SerialQueue& islandReadingQueue() {
    // Never destroyed: reads may still be queued when the process ends.
    static auto* queue = new dispatch::SerialQueue("tarnhollow.island.ax");
    return *queue;
}

double loopSeconds() { return dispatch::nanosToSeconds(dispatch::RunLoop::main().now()); }

}  // namespace

std::shared_ptr<IslandController> IslandController::make(IslandWindow window,
                                                         std::shared_ptr<core::SessionScreen> screen,
                                                         std::int64_t minutes, std::string level,
                                                         IslandState::OnShow onShow, IslandEnvironment environment) {
    auto state = std::make_shared<IslandState>(window, minutes, std::move(level));
    state->setOnShow(std::move(onShow));
    if (!environment.offload) {
        environment.offload = [](std::function<void()> work) { islandReadingQueue().async(std::move(work)); };
    }
    std::shared_ptr<IslandController> made(
        new IslandController(std::move(window), std::move(state), std::move(environment)));
    made->build(std::move(screen));
    return made;
}

IslandController::IslandController(IslandWindow window, std::shared_ptr<IslandState> state,
                                   IslandEnvironment environment)
    : window_(std::move(window)), state_(std::move(state)), environment_(std::move(environment)) {}

void IslandController::build(std::shared_ptr<core::SessionScreen> screen) {
    auto& desk = environment_.desktop;
    panel_ = std::make_unique<SurfacePanel>(desk, environment_.events);
    panel_->setTakesKeyboard(false);
    panel_->setHasShadow(false);
    panel_->setIgnoresMouse(true);
    panel_->setLevel(desktop::levelForKey(desktop::LevelKey::floating));
    // The island publishes its elements itself, only while it is placed.
    panel_->publishesElements = false;

    auto& display = DisplayEnvironment::shared();
    const Size size{placement::panelWidth, placement::panelHeight(window_.tabs.size())};
    host_ = std::make_unique<views::ViewHost>(themed(IslandView(state_, std::move(screen))), size, 2,
                                              display.environment());
    display_ = display.follow(*host_);
    panel_->setContent(host_.get());
    std::weak_ptr<IslandController> weak = weak_from_this();
    host_->onDamage = [weak](const std::vector<views::Rect>& damage) {
        auto self = weak.lock();
        if (!self || self->closed_) return;
        self->panel_->present(damage);
        // Only an island on screen answers for its elements: one published
        // before its first placement would be found at the panel's parking
        // spot, off the browser window, where no pointer can reach it.
        if (self->visible_) self->publishAccessibility();
    };
    if (environment_.events && panel_->number() != 0) {
        environment_.events->setWindowHandler(panel_->number(), [weak](const desktop::DesktopEvent& event) {
            if (auto self = weak.lock()) self->handle(event);
        });
    }
    // Off screen until the first tick places it; not ordered in.
    panel_->setFrameDirect(Rect::make(0, 0, size.width, size.height), "island");
}

IslandController::~IslandController() { close(); }

void IslandController::close() {
    if (closed_) return;
    closed_ = true;
    fade_.cancel();
    if (panel_) {
        panel_->orderOut();
        if (environment_.desktop && panel_->number() != 0) published_.withdraw(*environment_.desktop, panel_->number());
        panel_->setContent(nullptr);
        if (environment_.events && panel_->number() != 0) environment_.events->removeWindow(panel_->number());
        panel_.reset();
    }
    display_ = {};
    host_.reset();
}

void IslandController::handle(const desktop::DesktopEvent& event) {
    if (closed_) return;
    if (event.type == desktop::EventType::accessibilityPress) {
        auto& graph = host_->graph();
        if (graph.needsUpdate()) graph.update();
        const auto tree = views::accessibilityTree(graph.root());
        PublishedAccessibility::press(tree, event.identifier);
        return;
    }
    panel_->sendEvent(event);
}

void IslandController::publishAccessibility() {
    if (!environment_.desktop || panel_->number() == 0) return;
    published_.publish(*environment_.desktop, panel_->number(), views::accessibilityTree(host_->graph().root()),
                       "island-window", "Session island");
}

void IslandController::update(const IslandWindow& window) {
    if (closed_) return;
    if (window.tabs.size() != window_.tabs.size()) {
        const Size size{placement::panelWidth, placement::panelHeight(window.tabs.size())};
        const Rect frame = panel_->frame();
        // The top edge stays where it is; the panel grows downwards.
        panel_->setFrameDirect(Rect::make(frame.x, frame.maxY() - size.height, size.width, size.height), "island");
    }
    if (window.windowNumber != window_.windowNumber) {
        contentOffset_.reset();
        readSize_.reset();
    }
    window_ = window;
    state_->change([&](core::SessionIsland& island) { island.update(window.tabs, window.front); });
}

void IslandController::sentBack(const std::string& url, Date now) {
    if (closed_) return;
    state_->change([&](core::SessionIsland& island) { island.bounce(url, now); });
    state_->shake();
}

void IslandController::tick(Date now, std::optional<std::int32_t> frontPID, Point mouse, double primaryHeight) {
    if (closed_) return;
    if (const auto due = state_->island().nextChange(); due && now >= *due) {
        state_->change([&](core::SessionIsland& island) { island.advance(now); });
    }
    if (!frontPID || *frontPID != window_.pid || !window_.windowNumber || !environment_.desktop) return hide(now);
    // Without a primary display's height no place on screen can be worked out.
    if (!(primaryHeight > 0)) return hide(now);
    auto& desk = *environment_.desktop;
    const auto found = bounds(desk, *window_.windowNumber);
    if (!found) return hide(now);
    const Rect windowBounds = *found;
    if (!lastBounds_ || *lastBounds_ != windowBounds) {
        lastBounds_ = windowBounds;
        lastMoved_ = now;
    }
    const bool moving = now - lastMoved_ < settleTime;
    bool checkAbove = true;
    if (moving) {
        if (!contentOffset_) return hide(now);
    } else {
        if (!readSize_ || *readSize_ != windowBounds.size() || now - lastRead_ > rereadAfter) {
            readContentTop(windowBounds, now);
        }
        if (!contentOffset_) return hide(now);
        checkAbove = now - lastAboveCheck_ >= aboveInterval;
    }
    if (checkAbove) {
        lastAboveCheck_ = now;
        above_ = windowsAbove(desk, *window_.windowNumber, environment_.ownPID);
    }

    const double top = windowBounds.minY() + *contentOffset_;
    const Rect frame = panel_->frame();
    const Point origin = placement::panelOrigin(windowBounds, top, frame.size(), primaryHeight);
    if (origin != frame.origin()) {
        panel_->setFrameDirect(Rect::make(origin.x, origin.y, frame.width, frame.height), "island");
        // A placement the window server did not take leaves the panel where
        // it was: before the first one, at its parking spot off the browser
        // window. It stays out of sight until a placement is taken.
        if (panel_->frame().origin() != origin) return hide(now);
    }

    const Size shape = state_->shapeSize();
    const Rect zone = placement::zone(windowBounds, top, shape);
    if (placement::covered(above_, window_.pid, windowBounds, zone)) return hide(now);
    show();

    const bool inside = placement::inside(placement::hitArea(zone, shape, primaryHeight), mouse);
    state_->change([&](core::SessionIsland& island) { island.pointer(inside, now); });
    if (panel_->ignoresMouse() == inside) panel_->setIgnoresMouse(!inside);
}

void IslandController::show() {
    if (visible_) return;
    visible_ = true;
    ++generation_;
    panel_->setAlpha(0);
    panel_->orderFront();
    publishAccessibility();
    fadeTo(1, 0.18, nullptr);
}

void IslandController::hide(Date now) {
    if (!visible_) return;
    visible_ = false;
    ++generation_;
    panel_->setIgnoresMouse(true);
    state_->change([&](core::SessionIsland& island) {
        island.pointer(false, distantPast);
        island.advance(now);
    });
    const std::uint64_t fading = generation_;
    std::weak_ptr<IslandController> weak = weak_from_this();
    fadeTo(0, 0.12, [weak, fading] {
        auto self = weak.lock();
        // A show since the fade began keeps the panel on screen.
        if (!self || self->closed_ || self->generation_ != fading) return;
        self->panel_->orderOut();
        // Off screen, the island answers for no elements.
        if (self->environment_.desktop) self->published_.withdraw(*self->environment_.desktop, self->panel_->number());
    });
}

void IslandController::fadeTo(double alpha, double length, std::function<void()> done) {
    fade_.cancel();
    const double from = panel_->alpha();
    const double began = loopSeconds();
    std::weak_ptr<IslandController> weak = weak_from_this();
    fade_ = dispatch::RunLoop::main().every(1.0 / 60, 0, [weak, from, alpha, began, length, done] {
        auto self = weak.lock();
        if (!self || self->closed_) return;
        const double t = (loopSeconds() - began) / length;
        if (t < 1) {
            self->panel_->setAlpha(from + (alpha - from) * t);
            return;
        }
        self->fade_.cancel();
        self->panel_->setAlpha(alpha);
        if (done) done();
    });
}

void IslandController::readContentTop(const Rect& windowBounds, Date now) {
    if (reading_ || !environment_.readContentTop) return;
    reading_ = true;
    lastRead_ = now;
    ++readsStarted_;
    std::weak_ptr<IslandController> weak = weak_from_this();
    auto read = environment_.readContentTop;
    const std::int32_t pid = window_.pid;
    environment_.offload([weak, read, pid, windowBounds] {
        const ContentTopRead found = read(pid, windowBounds);
        dispatch::RunLoop::main().post([weak, found, windowBounds] {
            auto self = weak.lock();
            if (!self || self->closed_) return;
            self->reading_ = false;
            // A browser that did not answer in time is asked again on the
            // next tick; one that answered is not asked again until its
            // window's size changes or the re-read time has passed.
            if (found.timedOut) {
                self->readSize_.reset();
            } else {
                self->readSize_ = windowBounds.size();
            }
            if (found.top) self->contentOffset_ = *found.top - windowBounds.minY();
        });
    });
}

std::optional<IslandController::Rect> IslandController::bounds(desktop::Desktop& desk, std::uint32_t windowNumber) {
    for (const auto& info : desk.windowList({.onScreenOnly = false})) {
        if (info.number != windowNumber) continue;
        if (!info.onScreen) return std::nullopt;
        return info.bounds;
    }
    return std::nullopt;
}

std::vector<placement::WindowAbove> IslandController::windowsAbove(desktop::Desktop& desk, std::uint32_t windowNumber,
                                                                  std::int32_t ownPID) {
    std::vector<placement::WindowAbove> above;
    for (const auto& info : desk.windowList({.onScreenOnly = true})) {
        if (info.number == windowNumber) return above;
        if (info.level != 0 || info.pid == ownPID || !(info.alpha > 0)) continue;
        above.push_back({info.pid, info.bounds});
    }
    // The window is not on screen: nothing lies above it.
    return {};
}

}  // namespace tarnhollow::ui
