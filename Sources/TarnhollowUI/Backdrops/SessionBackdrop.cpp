#include "TarnhollowUI/Backdrops/SessionBackdrop.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/DisplayOptions.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Backdrops/BackdropView.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Panels/WindowPixels.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
using namespace platform::views;

std::optional<std::string> messageHere(const std::optional<std::string>& message, bool targetHidden,
                                       const DisplayContext& context) {
    if (!message) return std::nullopt;
    const bool visibleSomewhere = !targetHidden && context.targetAnywhere;
    const bool here = visibleSomewhere ? !context.targetFrames.empty() : context.isPrimary;
    return here ? message : std::nullopt;
}

Point statusLineCentre(const std::vector<Rect>& frames, Size size) {
    std::optional<Rect> all;
    for (const auto& f : frames) all = all ? all->unionWith(f) : f;
    if (!all) return {size.width * 0.5, size.height * 0.5};
    const double below = all->maxY() + 26;
    return {all->midX(), size.height - 120 > below ? below + 30 : size.height * 0.5};
}

View StatusLine::body() const {
    const auto last = state<std::string>(std::string());
    const bool present = input.text.has_value();
    const Point centre = statusLineCentre(input.frames, input.size);
    const double width = std::max(0.0, std::min(input.size.width - 80, 780.0));
    const bool reduce = DisplayOptions::shared().reduceMotion();
    View line = Text(input.text.value_or(*last))
                    .font(Font::system(22))
                    .lineSpacing(4.95)
                    .multilineTextAlignment(TextAlignment::center)
                    .foreground(Palette::blackScreenText())
                    .fixedSize(false, true)
                    .frame({.maxWidth = width})
                    .opacity(present ? 1 : 0)
                    .offset(0, present ? 0 : 8)
                    .animation(Animation::easeInOut(0.35), input.text)
                    .position(centre.x, centre.y)
                    .animation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.45, 0.85), centre.y)
                    .onChange(input.text, std::function<void(const std::optional<std::string>&,
                                                             const std::optional<std::string>&)>(
                                              [last](const auto&, const std::optional<std::string>& now) {
                                                  if (now) last.set(*now);
                                              }));
    return line.accessibilityHidden(!present);
}

View SessionBackdropView::body() const {
    const auto shown = state<bool>(false);
    const auto& context = display->context.get();
    const auto& props = screen->props();
    const BackdropLayout layout =
        context.targetFrames.empty() ? BackdropLayout::full() : BackdropLayout::beside(context.targetFrames);
    return ZStack({BackdropView({.props = props, .layout = layout, .wallpaper = display->wallpaper.get()}),
                   StatusLine({.text = messageHere(screen->message(), screen->targetHidden(), context),
                               .frames = context.targetFrames,
                               .size = context.size})})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("backdrop")
        .opacity(*shown ? 1 : 0)
        .onAppear([shown] { withAnimation(Animation::easeInOut(0.8), [&] { shown.set(true); }); });
}

// ---- The host ---------------------------------------------------------------------------

SessionBackdropHost::SessionBackdropHost(std::shared_ptr<core::SessionScreen> screen,
                                         std::shared_ptr<desktop::Desktop> desktop, WallpaperFor wallpaperFor,
                                         double scale)
    : model_(std::make_shared<DisplayModel>()), desktop_(std::move(desktop)), wallpaperFor_(std::move(wallpaperFor)) {
    // The glass programs and the first minutes are made before the first
    // frame needs them, but only once the pass that made this backdrop is
    // done: after a rest the renderer loads its libraries again, and while
    // a pool thread does that the main thread here stalls for up to tens of
    // milliseconds in laying out this view (seen with a cold file cache).
    prewarm_ =
        platform::dispatch::RunLoop::main().after(0, [props = screen->props()] { GlassRenderer::prewarm(props); });
    // Dark whatever the appearance; the three options follow the person's.
    auto& display = DisplayEnvironment::shared();
    EnvironmentValues environment;
    environment.displayScale = scale;
    host_ = std::make_unique<ViewHost>(SessionBackdropView(std::move(screen), model_), Size{0, 0}, scale,
                                       display.environment(environment, DisplayEnvironment::Scheme::alwaysDark));
    display_ = display.follow(*host_, environment, DisplayEnvironment::Scheme::alwaysDark);
    host_->onDamage = [this](const std::vector<Rect>& damage) { present(damage); };
    if (desktop_) {
        occlusion_ = desktop_->subscribeEvents([this](const desktop::DesktopEvent& event) {
            if (event.type != desktop::EventType::occlusionChanged || event.window == 0 || event.window != window_) return;
            host_->setWindowVisible(event.occlusion == desktop::WindowOcclusion::visible);
        });
    }
}

SessionBackdropHost::~SessionBackdropHost() {
    prewarm_.cancel();
    firstFrame_.cancel();
    wallpaperLookup_.cancel();
    occlusion_.cancel();
    publication_.cancel();
    host_->onDamage = nullptr;
}

void SessionBackdropHost::attach(desktop::WindowNumber window) {
    window_ = window;
    buffer_.reset();
    firstFrame_.cancel();
    if (window_ == 0) return;
    // Until the desktop tells a change: seen when it is on screen now.
    host_->setWindowVisible(!desktop_ || desktop_->isVisible(window_));
    resize(model_->context.peek().size);
}

void SessionBackdropHost::update(const DisplayContext& context) {
    if (model_->context.peek() == context) return;
    const bool resized = model_->context.peek().size != context.size;
    model_->context.set(context);
    if (resized) {
        resize(context.size);
    } else {
        resolveWallpaperSoon();
    }
}

// Looking the picture up reads the whole window list and asks the desktop
// twice more (on a crowded desktop about a millisecond and a half), and the
// pass that attached or moved this window is hiding apps meanwhile: it is
// done on the loop's next turn, with the first frame when one is due.
void SessionBackdropHost::resolveWallpaperSoon() {
    if (window_ == 0 || !desktop_ || !wallpaperFor_ || firstFrame_.active() || wallpaperLookup_.active()) return;
    wallpaperLookup_ = platform::dispatch::RunLoop::main().after(0, [this] { resolveWallpaper(); });
}

void SessionBackdropHost::resolveWallpaper() {
    wallpaperLookup_.cancel();
    if (window_ == 0 || !desktop_ || !wallpaperFor_) return;
    // Its frame counts whether or not it is on screen yet, and at whatever
    // level (a backdrop may sit at the desktop's own).
    const auto windows = desktop_->windowList({.onScreenOnly = false, .excludeDesktopElements = false});
    const auto found = std::ranges::find(windows, window_, &desktop::WindowInfo::number);
    if (found == windows.end()) return;
    const Point middle{found->bounds.x + found->bounds.width / 2, found->bounds.y + found->bounds.height / 2};
    for (const auto& display : desktop_->displays()) {
        const auto& b = display.bounds;
        if (middle.x >= b.x && middle.x < b.x + b.width && middle.y >= b.y && middle.y < b.y + b.height) {
            model_->wallpaper.set(wallpaperFor_(display));
            return;
        }
    }
}

void SessionBackdropHost::resize(Size size) {
    buffer_.reset();
    firstFrame_.cancel();
    if (window_ == 0 || !desktop_) {
        host_->setSize(size);
        return;
    }
    // A window of ours with no pixels shows black: the display is covered
    // the moment the window is up, and the pass that made it goes on to
    // hide the other apps instead of waiting for a whole backdrop to be
    // drawn. The backdrop's first frame follows on the loop's next turn,
    // and so does the host's new size: it makes a picture the size of the
    // display, which for a display at 2x maps some 30 MB of fresh pages.
    firstFrame_ = platform::dispatch::RunLoop::main().after(0, [this, size] {
        host_->setSize(size);
        resolveWallpaper();
        showFirstFrame();
    });
}

void SessionBackdropHost::showFirstFrame() {
    const Size size = host_->size();
    const int width = int(std::lround(size.width * host_->scale()));
    const int height = int(std::lround(size.height * host_->scale()));
    if (width <= 0 || height <= 0) return;
    auto buffer = desktop::PixelBuffer::make(width, height);
    if (!buffer) return;
    host_->render();
    // Filled before the desktop sees it: it never shows a clear buffer.
    if (!copyOverBlack(**buffer, host_->image(), {Rect::make(0, 0, size.width, size.height)})) return;
    if (!desktop_->attachPixels(window_, *buffer)) {
        uiLog().error("the desktop refused a backdrop's pixels");
        return;
    }
    buffer_ = *buffer;
}

void SessionBackdropHost::present(const std::vector<Rect>& damage) {
    if (!buffer_ || damage.empty()) return;
    if (!showPictureOverBlack(*desktop_, window_, *buffer_, host_->image(), damage)) return;
    if (!publication_.active()) {
        publication_ = platform::dispatch::RunLoop::main().after(0.25, [this] {
            if (window_ == 0 || !desktop_) return;
            published_.publish(*desktop_, window_, accessibilityTree(host_->graph().root()), "session-backdrop", "");
        });
    }
}

}  // namespace tarnhollow::ui
