#include "TarnhollowUI/Panels/SurfaceWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Views/DisplayOptions.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Theme/DisplayEnvironment.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace views = platform::views;
using platform::graphics::Point;

namespace {

std::string describe(const SurfacePlacement& placement) {
    char text[120];
    std::snprintf(text, sizeof text, "(top %g, x %g, %s)", placement.top, placement.x,
                  placement.edge == SurfaceEdge::left ? "left" : "right");
    return text;
}

bool reduceMotion() { return views::DisplayOptions::shared().reduceMotion(); }

double clampSide(double side) {
    if (!std::isfinite(side)) return 0;
    return std::clamp(side, 0.0, maxContentSide);
}

}  // namespace

double SurfaceWindow::ease(double t) { return SurfaceAnimator::ease(t); }

std::shared_ptr<SurfaceWindow> SurfaceWindow::make(std::shared_ptr<desktop::Desktop> desktop,
                                                   std::shared_ptr<AppEvents> events, View view, bool fillsScreen) {
    std::shared_ptr<SurfaceWindow> window(new SurfaceWindow(desktop, std::move(events), fillsScreen));
    auto& display = DisplayEnvironment::shared();
    window->host_ =
        std::make_unique<views::ViewHost>(themed(std::move(view)), views::Size{0, 0}, 2, display.environment());
    window->display_ = display.follow(*window->host_);
    window->panel_->setContent(window->host_.get());
    if (desktop) {
        // The edit commands of the hosted text fields use the desktop's clipboard.
        auto& router = window->host_->events();
        router.clipboardRead = [desktop] { return desktop->clipboardText().value_or(std::string()); };
        router.clipboardWrite = [desktop](const std::string& text) { desktop->setClipboardText(text); };
    }
    std::weak_ptr<SurfaceWindow> weak = window;
    window->host_->onDamage = [weak](const std::vector<views::Rect>& damage) {
        if (auto self = weak.lock()) self->panel_->present(damage);
    };
    auto& graph = window->host_->graph();
    // A change of the fitting size resizes the panel first, which paints the
    // picture at its new size: painted at the old size before, it would be
    // drawn twice (a sheet whose list fills in, all of it twice).
    graph.onUpdated = [weak, repaint = std::move(graph.onUpdated)] {
        if (auto self = weak.lock()) self->contentUpdated();
        if (repaint) repaint();
    };
    return window;
}

SurfaceWindow::SurfaceWindow(std::shared_ptr<desktop::Desktop> desktop, std::shared_ptr<AppEvents> events,
                             bool fillsScreen)
    : panel_(std::make_unique<SurfacePanel>(std::move(desktop), std::move(events)))
    , animator_(std::make_unique<SurfaceAnimator>(*panel_))
    , fillsScreen_(fillsScreen) {}

SurfaceWindow::~SurfaceWindow() {
    animator_.reset();
    panel_->setContent(nullptr);
}

Size SurfaceWindow::fittedSize() {
    Size size = screenSize;
    if (!fillsScreen_) {
        auto& graph = host_->graph();
        if (graph.needsUpdate()) graph.update();
        const auto fitting = graph.root().measure(views::ProposedSize::unspecified());
        size = {fitting.width, fitting.height};
    }
    return {clampSide(size.width), clampSide(size.height)};
}

void SurfaceWindow::contentUpdated() {
    // The hosted view changed: a shown surface follows its fitting size,
    // its anchors holding its top and side edges.
    if (fillsScreen_ || !visible_) return;
    const Size fitted = fittedSize();
    if (fitted != panel_->frame().size()) panel_->setContentSize(fitted);
}

void SurfaceWindow::show(bool key) {
    const bool wasVisible = visible_;
    const bool wasKey = asksForKeyboard_;
    asksForKeyboard_ = key;
    if (wasVisible) {
        if (key && !wasKey) panel_->makeKey();
        return;
    }
    ++generation_;
    visible_ = true;
    panel_->gliding = false;

    panel_->setContentSize(fittedSize());
    const Rect target = panel_->anchored(panel_->frame());
    const bool sane = isSaneWindowFrame(target);
    // A fade-out this show interrupts completes under an older generation
    // and so leaves the panel ordered in.
    animator_->finishFade();
    const Point offset = reduceMotion() ? Point{0, 0} : entrance;
    const Rect start = Rect::make(target.x - offset.x, target.y - offset.y, target.width, target.height);
    // The desktop shows each change as it comes, not one run-loop turn's
    // changes together: the panel is made clear and put at its start before
    // it is ordered in, or its last picture flashes in its final place.
    // The entrance's clock starts there too: bringing the picture up to date
    // and publishing the elements as the window comes in take from the
    // entrance's first step, not add to it (no step runs before this call
    // returns).
    const bool slides = offset.x != 0 || offset.y != 0;
    if (sane) {
        panel_->setAlpha(0);
        panel_->setFrameDirect(start, "direct");
        animator_->fade(1, duration, nullptr);
        animator_->stopGlide();
        if (slides) animator_->glide(start, offset, duration);
    }
    panel_->orderFront();
    // Shown again with the same content, nothing repaints: publish now.
    panel_->publishAccessibility();
    if (key) panel_->makeKey();
    if (!sane) {
        uiLog().error("showed a panel without its entrance: frame " + describe(target));
        panel_->setAlpha(1);
        return;
    }
    if (!slides) panel_->reanchor();
}

void SurfaceWindow::prepare() {
    if (visible_ || generation_ > 0) return;
    const Size fitted = fittedSize();
    host_->setSize({fitted.width, fitted.height});
    host_->paintOutOfSight();
    // The window takes that size, and the desktop's buffer the picture, now
    // too: the first show copies no whole picture into a fresh buffer.
    panel_->setContentSize(fitted);
}

void SurfaceWindow::hide() {
    if (!visible_) return;
    visible_ = false;
    const std::uint64_t generation = ++generation_;
    animator_->stopGlide();
    panel_->gliding = false;
    std::weak_ptr<SurfaceWindow> weak = weak_from_this();
    animator_->fade(0, fadeOutLength, [weak, generation] {
        auto self = weak.lock();
        if (self && self->generation_ == generation) self->panel_->orderOut();
    });
}

void SurfaceWindow::releasePixels() {
    if (!visible_) panel_->releasePixels();
}

void SurfaceWindow::place(const SurfacePlacement& placement) {
    auto wild = [](double value) { return !std::isfinite(value) || std::abs(value) >= maxWindowOrigin; };
    if (wild(placement.top) || wild(placement.x)) {
        uiLog().error("ignored an invalid placement " + describe(placement));
        return;
    }
    auto& panel = *panel_;
    const bool unchanged = panel.anchorTop && *panel.anchorTop == placement.top && panel.anchorX &&
                           *panel.anchorX == placement.x && panel.anchorEdge == placement.edge;
    panel.anchorTop = placement.top;
    panel.anchorX = placement.x;
    panel.anchorEdge = placement.edge;
    if (unchanged || !visible_) return;
    if (animatesMoves) {
        glideToPlace();
    } else {
        panel.setFrame(panel.frame(), true);
    }
}

void SurfaceWindow::glideToPlace() {
    animator_->stopGlide();
    panel_->gliding = false;
    const Rect from = panel_->frame();
    const Rect to = panel_->anchored(from);
    if (reduceMotion() || to == from || !isSaneWindowFrame(from) || !isSaneWindowFrame(to)) {
        panel_->reanchor();
        return;
    }
    ++generation_;
    animator_->glide(from, {to.x - from.x, to.y - from.y}, glideLength);
}

}  // namespace tarnhollow::ui
