#include "TarnhollowUI/Panels/SurfaceWindow.h"

#include <algorithm>
#include <cmath>

#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Views/DisplayOptions.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
namespace views = platform::views;
using platform::graphics::Point;

std::int64_t mainMenuLevel() { return desktop::levelForKey(desktop::LevelKey::mainMenu); }

desktop::Rect toDesktopFrame(const Rect& frame, double primaryHeight) {
    return {frame.x, primaryHeight - (frame.y + frame.height), frame.width, frame.height};
}

Rect fromDesktopFrame(const desktop::Rect& frame, double primaryHeight) {
    return Rect::make(frame.x, primaryHeight - (frame.y + frame.height), frame.width, frame.height);
}

double primaryDisplayHeight(desktop::Displays& displays) {
    auto all = displays.displays();
    return all.empty() ? 0 : all.front().bounds.height;
}

namespace {

std::string describeOptional(const std::optional<double>& value) {
    if (!value) return "nil";
    char text[40];
    std::snprintf(text, sizeof text, "%g", *value);
    return text;
}

std::string describe(const SurfacePlacement& placement) {
    char text[120];
    std::snprintf(text, sizeof text, "(top %g, x %g, %s)", placement.top, placement.x,
                  placement.edge == SurfaceEdge::left ? "left" : "right");
    return text;
}

// y of the cubic Bézier timing curve from (0, 0) to (1, 1) through two
// control points, at the x `t` found by bisection.
double bezierTiming(double t, double x1, double y1, double x2, double y2) {
    auto coordinate = [](double s, double c1, double c2) {
        const double u = 1 - s;
        return 3 * u * u * s * c1 + 3 * u * s * s * c2 + s * s * s;
    };
    double low = 0, high = 1;
    for (int step = 0; step < 30; ++step) {
        const double middle = (low + high) / 2;
        if (t > coordinate(middle, x1, x2)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return coordinate((low + high) / 2, y1, y2);
}

// The platform's default timing of an animation group.
double defaultTiming(double t) { return bezierTiming(t, 0.25, 0.1, 0.25, 1.0); }

bool reduceMotion() { return views::DisplayOptions::shared().reduceMotion(); }

double clampSide(double side) {
    if (!std::isfinite(side)) return 0;
    return std::clamp(side, 0.0, 16000.0);
}

unsigned viewModifiers(std::uint64_t flags) {
    unsigned modifiers = views::modNone;
    if (flags & desktop::modifierFlag::shift) modifiers |= views::modShift;
    if (flags & desktop::modifierFlag::control) modifiers |= views::modControl;
    if (flags & desktop::modifierFlag::option) modifiers |= views::modOption;
    if (flags & desktop::modifierFlag::command) modifiers |= views::modCommand;
    return modifiers;
}

views::KeyPress keyPress(const desktop::DesktopEvent& event) {
    views::KeyPress press;
    switch (event.keyCode) {
        case 36:
        case 76: press.key = views::Key::returnKey; break;
        case 53: press.key = views::Key::escape; break;
        case 51: press.key = views::Key::deleteBackward; break;
        case 117: press.key = views::Key::deleteForward; break;
        case 48: press.key = views::Key::tab; break;
        case 49: press.key = views::Key::space; break;
        case 123: press.key = views::Key::leftArrow; break;
        case 124: press.key = views::Key::rightArrow; break;
        case 125: press.key = views::Key::downArrow; break;
        case 126: press.key = views::Key::upArrow; break;
        case 116: press.key = views::Key::pageUp; break;
        case 121: press.key = views::Key::pageDown; break;
        case 115: press.key = views::Key::home; break;
        case 119: press.key = views::Key::end; break;
        default:
            press.key = views::Key::character;
            // A chord names its key as unshifted (Command-Shift-Z is "z");
            // plain typing keeps what Shift made of it ("X", "?").
            press.characters =
                (event.modifiers & (desktop::modifierFlag::command | desktop::modifierFlag::control)) != 0
                    ? event.charactersIgnoringModifiers
                    : event.characters;
            break;
    }
    press.modifiers = viewModifiers(event.modifiers);
    return press;
}

views::ScrollPhase scrollPhase(desktop::ScrollPhase phase) {
    switch (phase) {
        case desktop::ScrollPhase::none: return views::ScrollPhase::none;
        case desktop::ScrollPhase::began: return views::ScrollPhase::began;
        case desktop::ScrollPhase::changed: return views::ScrollPhase::changed;
        case desktop::ScrollPhase::ended: return views::ScrollPhase::ended;
        case desktop::ScrollPhase::cancelled: return views::ScrollPhase::cancelled;
        case desktop::ScrollPhase::mayBegin: return views::ScrollPhase::mayBegin;
    }
    return views::ScrollPhase::none;
}

// A wheel event with its gesture and momentum phases, so a gesture stays
// with the view it began over until its momentum ends.
views::ScrollEvent scrollEvent(const desktop::DesktopEvent& event) {
    views::ScrollEvent scroll;
    scroll.delta = {event.deltaX, event.deltaY};
    scroll.precise = event.precise;
    scroll.phase = scrollPhase(event.phase);
    scroll.momentumPhase = scrollPhase(event.momentumPhase);
    return scroll;
}

}  // namespace

// ---- The panel ------------------------------------------------------------------

SurfacePanel::SurfacePanel(std::shared_ptr<desktop::Desktop> desktop, std::shared_ptr<AppEvents> events)
    : desktop_(std::move(desktop)), events_(std::move(events)), level_(mainMenuLevel() + 3) {
    style_ = desktop::WindowStyle{.kind = desktop::WindowKind::panel,
                                  .canBecomeKey = true,
                                  .canBecomeMain = false,
                                  .nonActivating = true,
                                  .hasShadow = true,
                                  .joinsAllSpaces = true,
                                  .ignoresCycle = true,
                                  .fullScreenAuxiliary = true,
                                  .transient = true};
    if (!desktop_) return;
    // No content yet: the first show sizes the panel.
    auto made = desktop_->createWindow({.bounds = {0, 0, 0, 0}, .level = level_, .onScreen = false});
    if (!made) {
        uiLog().error("the desktop made no panel window");
        return;
    }
    number_ = *made;
    applyStyle();
    if (events_) {
        events_->setWindowHandler(number_, [this](const desktop::DesktopEvent& event) { sendEvent(event); });
    }
}

SurfacePanel::~SurfacePanel() {
    if (number_ == 0) return;
    if (events_) events_->removeWindow(number_);
    desktop_->closeWindow(number_);
}

void SurfacePanel::applyStyle() {
    style_.canBecomeKey = takesKeyboard_;
    if (number_ != 0) desktop_->setStyle(number_, style_);
}

void SurfacePanel::setTakesKeyboard(bool takes) {
    if (takes == takesKeyboard_) return;
    takesKeyboard_ = takes;
    applyStyle();
}

void SurfacePanel::setIgnoresMouse(bool ignores) {
    if (ignores == style_.ignoresMouse) return;
    style_.ignoresMouse = ignores;
    applyStyle();
}

void SurfacePanel::setHasShadow(bool shadow) {
    if (shadow == style_.hasShadow) return;
    style_.hasShadow = shadow;
    applyStyle();
}

void SurfacePanel::setLevel(std::int64_t level) {
    level_ = level;
    if (number_ != 0) desktop_->setLevel(number_, level);
}

Rect SurfacePanel::anchored(const Rect& frame) const {
    if (gliding) return frame;
    Rect result = frame;
    if (anchorTop) result.y = *anchorTop - frame.height;
    if (anchorX) result.x = anchorEdge == SurfaceEdge::right ? *anchorX - frame.width : *anchorX;
    return result;
}

void SurfacePanel::safely(const Rect& frame, const std::function<std::string()>& reason,
                          const std::function<bool()>& change) {
    if (!isSaneWindowFrame(frame)) {
        uiLog().error("skipped an invalid panel frame " + describe(frame) + " (" + reason() + "; frame " +
                      describe(frame_) + ", anchors " + describeOptional(anchorTop) + " " + describeOptional(anchorX) +
                      ", gliding " + (gliding ? "true" : "false") + ")");
        return;
    }
    std::string failure;
    try {
        if (!change()) failure = "the window server refused it";
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) uiLog().fault("panel frame " + describe(frame) + " raised " + failure);
}

bool SurfacePanel::applyFrame(const Rect& frame) {
    if (number_ == 0) return false;
    if (!desktop_->setFrame(number_, toDesktopFrame(frame, primaryDisplayHeight(*desktop_)))) return false;
    const bool resized = frame.size() != frame_.size();
    frame_ = frame;
    if (resized && host_) {
        host_->setSize({frame.width, frame.height});
        attachBuffer();
        present(host_->render());
    }
    return true;
}

bool SurfacePanel::attachBuffer() {
    buffer_.reset();
    const double scale = host_->scale();
    const int width = static_cast<int>(std::lround(frame_.width * scale));
    const int height = static_cast<int>(std::lround(frame_.height * scale));
    if (width <= 0 || height <= 0) return false;
    auto buffer = desktop::PixelBuffer::make(width, height);
    if (!buffer) return false;
    if (!desktop_->attachPixels(number_, *buffer)) {
        uiLog().error("the desktop refused a panel's pixels");
        return false;
    }
    buffer_ = *buffer;
    return true;
}

void SurfacePanel::present(const std::vector<views::Rect>& damage) {
    if (!buffer_ || !host_ || damage.empty()) return;
    const auto& image = host_->image();
    if (image.pixelWidth() != buffer_->width() || image.pixelHeight() != buffer_->height()) return;
    buffer_->copyFrom(image.data(), image.stride());
    std::vector<desktop::Rect> rects;
    rects.reserve(damage.size());
    for (const auto& r : damage) rects.push_back({r.x, r.y, r.width, r.height});
    desktop_->damage(number_, rects);
}

void SurfacePanel::setFrame(const Rect& frame, bool display) {
    (void)display;  // the desktop composes whenever it is asked for a picture
    const Rect target = anchored(frame);
    safely(
        target, [&frame] { return "setFrame " + describe(frame); }, [&] { return applyFrame(target); });
}

void SurfacePanel::setContentSize(Size size) {
    const Rect sized = Rect::make(frame_.x, frame_.y, size.width, size.height);
    safely(
        sized, [] { return std::string("contentSize"); },
        [&] {
            setFrame(sized);
            return true;
        });
}

void SurfacePanel::reanchor() {
    gliding = false;
    const Rect target = anchored(frame_);
    if (target.origin() == frame_.origin()) return;
    safely(
        target, [] { return std::string("reanchor"); }, [&] { return applyFrame(target); });
}

void SurfacePanel::setFrameDirect(const Rect& frame, const std::string& reason) {
    safely(
        frame, [&reason] { return reason; }, [&] { return applyFrame(frame); });
}

void SurfacePanel::setAlpha(double alpha) {
    alpha_ = alpha;
    if (number_ != 0) desktop_->setAlpha(number_, alpha);
}

void SurfacePanel::orderFront() {
    orderedIn_ = true;
    if (number_ != 0) desktop_->orderFront(number_);
}

void SurfacePanel::orderOut() {
    orderedIn_ = false;
    if (number_ != 0) desktop_->orderOut(number_);
}

bool SurfacePanel::isKey() const { return number_ != 0 && desktop_->keyWindow() == number_; }

void SurfacePanel::makeKey() {
    if (number_ != 0 && takesKeyboard_) desktop_->makeKey(number_);
}

void SurfacePanel::sendEvent(const desktop::DesktopEvent& event) {
    using desktop::EventType;
    if (event.type == EventType::leftMouseDown && takesKeyboard_ && !isKey()) makeKey();
    if (!host_) return;
    auto& router = host_->events();
    const views::Point at{event.location.x, event.location.y};
    switch (event.type) {
        case EventType::mouseMoved: router.pointerMoved(at); break;
        case EventType::mouseExited: router.pointerExited(); break;
        case EventType::leftMouseDown:
            router.mouseDown(at, std::max(1, event.clickCount), viewModifiers(event.modifiers));
            break;
        case EventType::leftMouseDragged: router.mouseDragged(at); break;
        case EventType::leftMouseUp: router.mouseUp(at); break;
        case EventType::scrollWheel: router.scroll(at, scrollEvent(event)); break;
        case EventType::accessibilityPress: {
            auto& graph = host_->graph();
            if (graph.needsUpdate()) graph.update();
            PublishedAccessibility::press(views::accessibilityTree(graph.root()), event.identifier);
            break;
        }
        case EventType::keyDown: {
            const auto press = keyPress(event);
            // The edit shortcuts are the app's key monitor's to run (it
            // decides which modifiers allow them); the view never runs one
            // on its own.
            if ((event.modifiers & desktop::modifierFlag::command) && press.key == views::Key::character &&
                std::string_view("vcxaz").find(press.characters) != std::string_view::npos &&
                press.characters.size() == 1) {
                break;
            }
            const bool chord =
                (event.modifiers & (desktop::modifierFlag::command | desktop::modifierFlag::control)) != 0;
            if (!router.key(press) && !chord && press.key == views::Key::character && !event.characters.empty()) {
                router.typeText(event.characters);
            }
            break;
        }
        default: break;
    }
}

// ---- The window -----------------------------------------------------------------

struct SurfaceWindow::Fade {
    double from = 0;
    double to = 0;
    double began = 0;
    double length = 0;
    std::function<void()> completion;
    dispatch::SourceHandle timer;
};

std::shared_ptr<SurfaceWindow> SurfaceWindow::make(std::shared_ptr<desktop::Desktop> desktop,
                                                   std::shared_ptr<AppEvents> events, View view, bool fillsScreen) {
    std::shared_ptr<SurfaceWindow> window(new SurfaceWindow(desktop, std::move(events), fillsScreen));
    views::EnvironmentValues environment;
    if (desktop && desktop->settings().appearance == desktop::Appearance::dark) {
        environment.colorScheme = views::ColorScheme::dark;
    }
    window->host_ = std::make_unique<views::ViewHost>(themed(std::move(view)), views::Size{0, 0}, 2, environment);
    window->panel_->setContent(window->host_.get());
    if (desktop) {
        // The edit commands of the hosted text fields use the desktop's clipboard.
        auto& router = window->host_->events();
        router.clipboardRead = [desktop] { return desktop->clipboardText().value_or(std::string()); };
        router.clipboardWrite = [desktop](const std::string& text) { desktop->setClipboardText(text); };
    }
    std::weak_ptr<SurfaceWindow> weak = window;
    window->host_->onDamage = [weak](const std::vector<views::Rect>& damage) {
        auto self = weak.lock();
        if (!self) return;
        self->panel_->present(damage);
        self->publishAccessibility();
    };
    auto& graph = window->host_->graph();
    graph.onUpdated = [weak, repaint = std::move(graph.onUpdated)] {
        if (repaint) repaint();
        if (auto self = weak.lock()) self->contentUpdated();
    };
    return window;
}

SurfaceWindow::SurfaceWindow(std::shared_ptr<desktop::Desktop> desktop, std::shared_ptr<AppEvents> events,
                             bool fillsScreen)
    : desktop_(desktop), panel_(std::make_unique<SurfacePanel>(std::move(desktop), std::move(events))),
      fillsScreen_(fillsScreen) {}

SurfaceWindow::~SurfaceWindow() {
    glide_.cancel();
    if (fade_) fade_->timer.cancel();
    panel_->setContent(nullptr);
}

double SurfaceWindow::uptime() { return dispatch::nanosToSeconds(dispatch::RunLoop::main().now()); }

double SurfaceWindow::ease(double t) { return bezierTiming(t, 0.22, 0.8, 0.24, 1.0); }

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

void SurfaceWindow::finishFade() {
    if (auto previous = std::exchange(fade_, nullptr)) {
        previous->timer.cancel();
        if (previous->completion) previous->completion();
    }
}

void SurfaceWindow::fade(double to, double length, std::function<void()> completion) {
    // A new fade takes the alpha over; the one it replaces completes now.
    finishFade();
    auto state = std::make_shared<Fade>();
    state->from = panel_->alpha();
    state->to = to;
    state->began = uptime();
    state->length = length;
    state->completion = std::move(completion);
    fade_ = state;
    std::weak_ptr<SurfaceWindow> weak = weak_from_this();
    std::weak_ptr<Fade> weakFade = state;
    state->timer = dispatch::RunLoop::main().every(1.0 / 60, 0, [weak, weakFade] {
        auto self = weak.lock();
        auto fade = weakFade.lock();
        if (!self || !fade || self->fade_ != fade) return;
        const double t = (uptime() - fade->began) / std::max(fade->length, 0.01);
        if (t < 1) {
            self->panel_->setAlpha(fade->from + (fade->to - fade->from) * defaultTiming(t));
            return;
        }
        fade->timer.cancel();
        self->panel_->setAlpha(fade->to);
        self->fade_.reset();
        if (fade->completion) fade->completion();
    });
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
    panel_->orderFront();
    if (key) panel_->makeKey();
    if (!isSaneWindowFrame(target)) {
        uiLog().error("showed a panel without its entrance: frame " + describe(target));
        finishFade();
        panel_->setAlpha(1);
        return;
    }
    // A fade-out this show interrupts completes under an older generation
    // and so leaves the panel ordered in.
    finishFade();
    panel_->setAlpha(0);
    const Point offset = reduceMotion() ? Point{0, 0} : entrance;
    const Rect start = Rect::make(target.x - offset.x, target.y - offset.y, target.width, target.height);
    panel_->setFrameDirect(start, "direct");
    fade(1, duration, nullptr);
    glide_.cancel();
    if (offset.x == 0 && offset.y == 0) {
        panel_->reanchor();
        return;
    }
    panel_->gliding = true;
    startGlide({generation_, uptime(), duration, start, offset});
}

void SurfaceWindow::publishAccessibility() {
    if (!desktop_ || accessibilityIdentifier.empty()) return;
    if (!visible_) {
        published_.withdraw(*desktop_, panel_->number());
        return;
    }
    published_.publish(*desktop_, panel_->number(), views::accessibilityTree(host_->graph().root()),
                       accessibilityIdentifier, "Tarnhollow");
}

void SurfaceWindow::hide() {
    if (!visible_) return;
    visible_ = false;
    publishAccessibility();
    const std::uint64_t generation = ++generation_;
    glide_.cancel();
    glide_ = {};
    panel_->gliding = false;
    std::weak_ptr<SurfaceWindow> weak = weak_from_this();
    fade(0, fadeOutLength, [weak, generation] {
        auto self = weak.lock();
        if (self && self->generation_ == generation) self->panel_->orderOut();
    });
}

void SurfaceWindow::place(const SurfacePlacement& placement) {
    auto wild = [](double value) { return !std::isfinite(value) || std::abs(value) >= 1'000'000; };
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
    glide_.cancel();
    glide_ = {};
    panel_->gliding = false;
    const Rect from = panel_->frame();
    const Rect to = panel_->anchored(from);
    if (reduceMotion() || to == from || !isSaneWindowFrame(from) || !isSaneWindowFrame(to)) {
        panel_->reanchor();
        return;
    }
    ++generation_;
    panel_->gliding = true;
    startGlide({generation_, uptime(), glideLength, from, {to.x - from.x, to.y - from.y}});
}

void SurfaceWindow::startGlide(GlideStep step) {
    glide_.cancel();
    std::weak_ptr<SurfaceWindow> weak = weak_from_this();
    glide_ = dispatch::RunLoop::main().every(stepInterval, 0, [weak, step] {
        if (auto self = weak.lock()) self->advance(step);
    });
}

void SurfaceWindow::advance(const GlideStep& step) {
    if (generation_ != step.generation) {
        glide_.cancel();
        glide_ = {};
        return;
    }
    const double t = (uptime() - step.began) / std::max(step.length, 0.01);
    if (!(t < 1)) {
        glide_.cancel();
        glide_ = {};
        panel_->reanchor();
        return;
    }
    const double e = ease(t);
    panel_->setFrameDirect(Rect::make(step.start.x + e * step.offset.x, step.start.y + e * step.offset.y,
                                      step.start.width, step.start.height),
                           "direct");
}

}  // namespace tarnhollow::ui
