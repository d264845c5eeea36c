/*
 * Shows a view host's picture in one desktop window and keeps the window's frame, visibility and
 * published elements in step with it. Frame changes pass through a guard into `applyFrame`, which
 * moves the window and, on a new size, lays the host out, attaches a fresh pixel buffer and
 * paints. Later repaints arrive as damage in `present`, which copies pixels, reports materials and
 * schedules accessibility. `orderedIn_` and `occlusion_` together decide whether the host counts
 * as seen, so `showToHost` must follow a change to either. A `number_` of 0 means there is no
 * window, and the calls to the desktop are skipped then.
 */
#include "TarnhollowUI/Panels/SurfacePanel.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Views/Accessibility.h"
#include "TarnhollowUI/Panels/PublishedAccessibility.h"
#include "TarnhollowUI/Panels/SurfaceInput.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Panels/WindowPixels.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace views = platform::views;
namespace dispatch = platform::dispatch;

std::int64_t mainMenuLevel() { return desktop::levelForKey(desktop::LevelKey::mainMenu); }

// Flips y about the primary display's height: on a display 1000 high, a frame at y 700 with height
// 200 has its top at 900, so its desktop y is 1000 - 900 = 100.
desktop::Rect toDesktopFrame(const Rect& frame, double primaryHeight) {
    return {frame.x, primaryHeight - (frame.y + frame.height), frame.width, frame.height};
}

// The same formula undoes `toDesktopFrame`: desktop y 100 with height 200 gives 1000 - 300 = 700
// again.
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

}  // namespace

// Without a desktop, or when window creation fails, `number_` stays 0 and the panel still keeps
// its state. A nonzero `number_` therefore implies that `desktop_` is set, which is why later code
// tests only the number.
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

// The timer and the event handler both hold a bare `this`, so both are dropped before the window
// closes. The host's `onUnseenUpdate` holds it too and is not cleared here: the owner detaches the
// host with `setContent(nullptr)` first, as SurfaceWindow does.
SurfacePanel::~SurfacePanel() {
    publication_.cancel();
    if (number_ == 0) return;
    if (events_) events_->removeWindow(number_);
    desktop_->closeWindow(number_);
}

void SurfacePanel::applyStyle() {
    // `takesKeyboard_` is the source of this flag; a value written straight into `style_` is
    // overwritten here.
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

// Holds the pinned edges while the size changes. With `anchorTop` 900, a height of 200 gives y 700
// and a height of 300 gives y 600, so the top stays at 900. With a right anchor at 1400, a width
// of 300 gives x 1100. Either anchor works without the other.
Rect SurfacePanel::anchored(const Rect& frame) const {
    if (gliding) return frame;
    Rect result = frame;
    if (anchorTop) result.y = *anchorTop - frame.height;
    if (anchorX) result.x = anchorEdge == SurfaceEdge::right ? *anchorX - frame.width : *anchorX;
    return result;
}

// The reason is a function so that its text is built only when a frame is rejected. A change that
// returns false and one that throws a `std::exception` are both logged; other exception types pass
// through to the caller.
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
    // The desktop must accept the frame before `frame_` changes, so a refusal leaves the panel's
    // record as it was.
    if (!desktop_->setFrame(number_, toDesktopFrame(frame, primaryDisplayHeight(*desktop_)))) return false;
    // Compared before `frame_` is overwritten, or no resize would ever be noticed. A plain move
    // skips the repaint; `released_` forces one even at the same size.
    const bool resized = frame.size() != frame_.size() || released_;
    frame_ = frame;
    if (resized && host_) {
        released_ = false;
        // The host is sized before the buffer is attached, because the buffer takes its dimensions
        // from the host's image.
        host_->setSize({frame.width, frame.height});
        attachBuffer();
        present(host_->render());
    }
    return true;
}

bool SurfacePanel::attachBuffer() {
    // Dropped first, so that each failure below leaves no buffer and `present` copies nothing into
    // one of the wrong size.
    buffer_.reset();
    // The host's picture is copied in whole, so the buffer takes its pixel
    // size (a fractional frame rounds up there, never to the nearest pixel).
    const int width = host_->image().pixelWidth();
    const int height = host_->image().pixelHeight();
    if (width <= 0 || height <= 0) return false;
    auto buffer = desktop::PixelBuffer::make(width, height);
    if (!buffer) return false;
    if (!desktop_->attachPixels(number_, *buffer)) {
        uiLog().error("the desktop refused a panel's pixels");
        return false;
    }
    buffer_ = *buffer;
    bufferIsNew_ = true;
    return true;
}

// The host is not owned and must stay alive until it is replaced or detached. The old host's
// callback is cleared first, as it captures this panel.
void SurfacePanel::setContent(views::ViewHost* host) {
    if (host_) host_->onUnseenUpdate = nullptr;
    host_ = host;
    // A tree cached from the previous host must not be served for the new one.
    built_.clear();
    builtVersion_.reset();
    if (!host_) return;
    // A window that is ordered in but covered still tells assistive tools
    // what changed in it.
    host_->onUnseenUpdate = [this] {
        if (orderedIn_) schedulePublication();
    };
    showToHost();
    host_->setHeld(!orderedIn_);
}

void SurfacePanel::showToHost() {
    if (host_) host_->setWindowVisible(seen());
}

void SurfacePanel::setOcclusion(desktop::WindowOcclusion occlusion) {
    if (occlusion == occlusion_) return;
    occlusion_ = occlusion;
    showToHost();
}

// Later calls do not restart a pending timer: repaints at 0, 0.03 and 0.09 s share one publication
// at about 0.1 s, which reads the tree as it is then. Restarting it would put publication off for
// as long as an animation runs.
void SurfacePanel::schedulePublication() {
    // Animations repaint every frame: their elements are published at most
    // every tenth of a second, the last state always.
    if (publishesElements && !publication_.active()) {
        publication_ = dispatch::RunLoop::main().after(publicationDelay, [this] { publishAccessibility(); });
    }
}

void SurfacePanel::present(const std::vector<views::Rect>& damage) {
    // Empty damage still goes on when the buffer is new, since that buffer has to receive the
    // picture even if the host repainted nothing.
    if (!host_ || (damage.empty() && !bufferIsNew_)) return;
    schedulePublication();
    tellMaterials();
    if (!buffer_) return;
    // Only damaged pixels are copied: a buffer just attached holds none yet
    // and takes the whole picture once.
    if (bufferIsNew_) {
        const auto size = host_->size();
        // The flag falls only when the copy succeeds, so after a failure the next call tries the
        // whole picture again.
        if (showPicture(*desktop_, number_, *buffer_, host_->image(), {views::Rect{0, 0, size.width, size.height}}))
            bufferIsNew_ = false;
        return;
    }
    showPicture(*desktop_, number_, *buffer_, host_->image(), damage);
}

namespace {

desktop::Material desktopMaterial(views::Material material) {
    switch (material) {
        case views::Material::regular: return desktop::Material::regular;
        case views::Material::popover: return desktop::Material::popover;
        case views::Material::menu: return desktop::Material::menu;
        case views::Material::hudWindow: return desktop::Material::hudWindow;
    }
    return desktop::Material::regular;
}

}  // namespace

void SurfacePanel::tellMaterials() {
    if (number_ == 0 || !host_) return;
    std::vector<desktop::MaterialRegion> regions;
    for (const views::MaterialRegion& region : host_->materials()) {
        // Regions past the desktop's limit are dropped, so the first ones in the host's order win.
        if (regions.size() == desktop::maximumMaterialRegions) break;
        regions.push_back({.material = desktopMaterial(region.material),
                           .frame = region.frame,
                           .cornerRadius = region.cornerRadius,
                           .continuousCorners = region.continuousCorners,
                           .opacity = region.opacity});
    }
    // Compared with what was last sent, so a repaint that leaves the materials alone costs no
    // desktop call.
    if (regions == materials_) return;
    materials_ = std::move(regions);
    desktop_->setMaterials(number_, materials_);
}

// Two caches save work here. Suppose version 7 is published and the window goes out: `published_`
// is emptied but `built_` stays, so showing it again at version 7 sends the kept text without
// walking the tree. At version 8 the tree is rebuilt, and sent only if its text differs from what
// was published.
void SurfacePanel::publishAccessibility() {
    if (number_ == 0 || !host_ || !orderedIn_ || !publishesElements) return;
    // Built again only after a frame with a change the tree can show.
    const std::pair<std::uint64_t, std::string> version{host_->accessibilityVersion(), accessibilityIdentifier};
    if (!published_.empty() && publishedVersion_ == version) return;
    publishedVersion_ = version;
    if (builtVersion_ != version || built_.empty()) {
        nlohmann::json children = nlohmann::json::array();
        exportAccessibility(views::accessibilityTree(host_->graph().root()), children);
        nlohmann::json window{{"role", "AXWindow"}, {"children", std::move(children)}};
        if (!accessibilityIdentifier.empty()) window["identifier"] = accessibilityIdentifier;
        built_ = platform::foundation::json::dump(window);
        builtVersion_ = version;
    }
    if (built_ == published_) return;
    published_ = built_;
    desktop_->publishAccessibility(number_, published_);
}

void SurfacePanel::setFrame(const Rect& frame, bool display) {
    (void)display;  // the desktop composes whenever it is asked for a picture
    // Anchored before the guard, so the check covers the frame that is really applied.
    const Rect target = anchored(frame);
    safely(
        target, [&frame] { return "setFrame " + describe(frame); }, [&] { return applyFrame(target); });
}

// Sizes at the current origin and leaves the anchors to `setFrame`: growing from 200 to 300 high
// at y 700 under a top of 900 ends at y 600.
void SurfacePanel::setContentSize(Size size) {
    const Rect sized = Rect::make(frame_.x, frame_.y, size.width, size.height);
    safely(
        sized, [] { return std::string("contentSize"); },
        [&] {
            setFrame(sized);
            // `setFrame` has its own guard and log, so returning true here avoids reporting one
            // failure twice.
            return true;
        });
}

void SurfacePanel::reanchor() {
    // Cleared first, because `anchored` returns its input unchanged while `gliding` is set.
    gliding = false;
    const Rect target = anchored(frame_);
    if (target.origin() == frame_.origin()) return;
    safely(
        target, [] { return std::string("reanchor"); }, [&] { return applyFrame(target); });
}

// Lets a caller place the panel off its anchors, as the start of the entrance slide needs;
// `setFrame` would pull it straight back to its final place.
void SurfacePanel::setFrameDirect(const Rect& frame, const std::string& reason) {
    safely(
        frame, [&reason] { return reason; }, [&] { return applyFrame(frame); });
}

void SurfacePanel::setAlpha(double alpha) {
    alpha_ = alpha;
    if (number_ != 0) desktop_->setAlpha(number_, alpha);
}

void SurfacePanel::orderFront() {
    // Set before the calls below, since `seen` and `publishAccessibility` both read it.
    orderedIn_ = true;
    // Out of sight, the window's state is known; coming in, it is seen
    // until the desktop says it is covered. Its picture is brought up to
    // date before it shows.
    using desktop::WindowOcclusion;
    // Any other state is kept as the desktop last reported it.
    if (occlusion_ == WindowOcclusion::orderedOut || occlusion_ == WindowOcclusion::minimized) {
        occlusion_ = WindowOcclusion::visible;
    }
    // What changed while it was out is taken in before it is drawn.
    if (host_) host_->setHeld(false);
    showToHost();
    if (number_ != 0) desktop_->orderFront(number_);
    publishAccessibility();
}

void SurfacePanel::minimize() {
    orderOut();
    if (number_ != 0) desktop_->minimize(number_);
}

// `frame_` keeps its size although the host now has none. Showing the panel again at the same 300
// by 200 would look like no resize, so `released_` tells `applyFrame` to lay out and draw anyway.
void SurfacePanel::releasePixels() {
    if (orderedIn_ || !host_) return;
    buffer_.reset();
    host_->setSize({0, 0});
    released_ = true;
    built_.clear();
    builtVersion_.reset();
}

void SurfacePanel::orderOut() {
    orderedIn_ = false;
    showToHost();
    if (host_) host_->setHeld(true);
    if (number_ == 0) return;
    desktop_->orderOut(number_);
    publication_.cancel();
    // A surface out of sight offers nothing to press.
    if (!published_.empty()) desktop_->publishAccessibility(number_, "");
    // Emptied so that the next `orderFront` publishes again even if the version has not moved.
    published_.clear();
}

bool SurfacePanel::isKey() const { return number_ != 0 && desktop_->keyWindow() == number_; }

// A panel that does not take the keyboard ignores the request, whoever makes it.
void SurfacePanel::makeKey() {
    if (number_ != 0 && takesKeyboard_) desktop_->makeKey(number_);
}

void SurfacePanel::sendEvent(const desktop::DesktopEvent& event) {
    // Handled before the host check, so occlusion is tracked even without content.
    if (event.type == desktop::EventType::occlusionChanged) return setOcclusion(event.occlusion);
    if (event.type == desktop::EventType::leftMouseDown && takesKeyboard_ && !isKey()) makeKey();
    if (!host_) return;
    if (event.type == desktop::EventType::accessibilityPress) {
        auto& graph = host_->graph();
        // The press names an element from a tree published earlier, and the views may have changed
        // since. Updating first matches the identifier against the present tree; if nothing
        // matches, no action runs. Either way the event ends here and is not delivered as input.
        if (graph.needsUpdate()) graph.update();
        const auto tree = views::accessibilityTree(graph.root());
        if (const auto* node = pressableElement(tree, event.identifier)) node->defaultAction();
        return;
    }
    deliverEvent(host_->events(), event);
}

}  // namespace tarnhollow::ui
