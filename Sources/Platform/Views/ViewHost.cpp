#include "Platform/Views/ViewHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Views/PaintNodes.h"
#include "Platform/Views/Render.h"

namespace tarnhollow::platform::views {

namespace {
constexpr double frameInterval = 1.0 / 60;

// Clears every pixel of `image` but those of `kept`.
void clearBut(graphics::Image& image, const graphics::Canvas::PixelPart& kept) {
    std::uint8_t* pixels = image.data();
    const int width = image.pixelWidth(), height = image.pixelHeight();
    const std::size_t pixel = sizeof(std::uint32_t);
    const int left = std::clamp(kept.x, 0, width), right = std::clamp(kept.x + kept.width, left, width);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * image.stride();
        if (y < kept.y || y >= kept.y + kept.height) {
            std::memset(row, 0, static_cast<std::size_t>(width) * pixel);
            continue;
        }
        std::memset(row, 0, static_cast<std::size_t>(left) * pixel);
        std::memset(row + static_cast<std::size_t>(right) * pixel, 0, static_cast<std::size_t>(width - right) * pixel);
    }
    image.markDirty();
}

// The materials a list draws (materialRegions) cut to a window of `size`:
// only what lies within the window is told (a view laid out before its
// window has a size lies nowhere).
std::vector<MaterialRegion> materialsWithin(const DisplayList& list, Size size) {
    std::vector<MaterialRegion> within;
    for (MaterialRegion region : materialRegions(list)) {
        const Rect shown = region.frame.intersection({0, 0, size.width, size.height});
        if (shown.isEmpty()) continue;
        if (shown != region.frame)
            region.cornerRadius = std::min(region.cornerRadius, std::min(shown.width, shown.height) / 2);
        region.frame = shown;
        within.push_back(region);
    }
    return within;
}
}  // namespace

ViewHost::ViewHost(View root, Size size, double scale, EnvironmentValues environment) : size_(size), scale_(scale) {
    environment.displayScale = scale;
    windowVisible_ = environment.windowVisible.value();
    graph_ = std::make_unique<ViewGraph>(std::move(root), std::move(environment));
    graph_->setMeasurer(std::make_shared<GraphicsTextMeasurer>());
    router_ = std::make_unique<EventRouter>(*graph_);
    graph_->onForget = [this](Element& e) { router_->forget(e); };
    graph_->onUpdated = [this] {
        router_->syncFocus();
        render();
    };
    graph_->setSize(size);
    image_ = graphics::Image::create(graphics::Size{size.width, size.height}, scale);
    graph_->update();
}

ViewHost::~ViewHost() {
    frameTimer_.cancel();
    graph_->onUpdated = nullptr;
    graph_->onForget = nullptr;
}

void ViewHost::setRoot(View root) { graph_->setRoot(std::move(root)); }

void ViewHost::setSize(Size size) {
    if (size == size_) return;
    size_ = size;
    // A frame whose drawing covered it opaquely from the start (a window's
    // ground) will again: its new picture comes as its buffer comes, and the
    // next full repaint clears only what that drawing leaves uncovered, not
    // the whole picture (17 MB at 2x on every frame of a live resize).
    if (coversItself_) {
        const auto [width, height] = graphics::Image::pixelsFor(graphics::Size{size.width, size.height}, scale_);
        image_ = graphics::Image::createToCover(width, height, scale_);
    } else {
        image_ = graphics::Image::create(graphics::Size{size.width, size.height}, scale_);
    }
    imageClear_ = !coversItself_;
    // With no room nothing is drawn: the last frame's operations (and the
    // pictures they hold) go too; the next frame is painted whole.
    if (image_.isEmpty()) {
        list_ = {};
        materials_.clear();
    }
    fullRepaint_ = true;
    graph_->setSize(size);
}

void ViewHost::setEnvironment(EnvironmentValues environment) {
    environment.displayScale = scale_;
    environment.windowVisible = windowVisible_;
    graph_->setEnvironment(std::move(environment));
}

void ViewHost::setLiveResize(bool resizing) {
    if (resizing == liveResize_) return;
    liveResize_ = resizing;
    if (resizing) {
        // The last frame's pictures stand in from the first frame of the resize on.
        if (!image_.isEmpty()) {
            graphics::Canvas canvas(image_);
            standIns_.learn(list_, canvas);
        }
        return;
    }
    standIns_.clear();
    if (!drewStandIns_) return;
    drewStandIns_ = false;
    // Drawn again whole, on pixels that hold the last frame.
    fullRepaint_ = true;
    imageClear_ = false;
    render();
}

void ViewHost::setWindowVisible(bool visible) {
    if (visible == windowVisible_) return;
    windowVisible_ = visible;
    if (!visible) {
        frameTimer_.cancel();
        underlay_.clear();  // lets go of the pictures it holds
    }
    graph_->setWindowVisible(visible);
    if (visible) render();
}

std::vector<Rect> ViewHost::render() { return paint(false); }

std::vector<Rect> ViewHost::paintOutOfSight() { return paint(true); }

std::vector<Rect> ViewHost::paint(bool unseen) {
    if (rendering_) return {};
    rendering_ = true;
    takeInChanges();
    if (!windowVisible_ && !unseen) {
        // Nobody sees the window: nothing is drawn and no frame is asked for.
        rendering_ = false;
        passUnseen();
        return {};
    }
    if (frameStands()) {
        rendering_ = false;
        return {};
    }
    // A full repaint follows a new image, whose pixels are clear, or are
    // cleared wherever the new list's first drawing does not cover them.
    const bool whole = fullRepaint_;
    std::vector<Rect> damage = paintList();
    if (whole) clearWhatStaysUncovered();
    materials_ = materialsWithin(list_, size_);
    if (!damage.empty()) {
        drawDamage(damage, whole);
        ++frames_;
        if (onDamage) onDamage(damage);
    }
    rendering_ = false;
    followFrame();
    return damage;
}

void ViewHost::takeInChanges() {
    if (!graph_->needsUpdate()) return;
    // A view's appearance hook ran and changed something before the view
    // was ever drawn. What it was first drawn as is where a change made
    // with an animation (a pulse begun on appearing) moves from, so it is
    // painted, unseen, before the change is taken in: the values it draws
    // with are recorded and nothing reaches the window.
    if (graph_->takeUnpaintedAppearances()) {
        DisplayList unseen;
        Painter painter(unseen);
        paintElement(graph_->root(), painter);
    }
    graph_->update();  // re-enters render through onUpdated: guarded
}

void ViewHost::passUnseen() {
    clearImage();  // what is read of it meanwhile is clear
    if (graph_->updateCount() != unseenUpdate_) {
        unseenUpdate_ = graph_->updateCount();
        if (onUnseenUpdate) onUnseenUpdate();
    }
}

bool ViewHost::frameStands() const {
    // What is drawn changes only through an update of the tree or with the
    // time of a running animation: with neither since the last frame, that
    // frame stands as it is.
    return !fullRepaint_ && !movedAtLastFrame_ && graph_->updateCount() == paintedUpdate_;
}

std::vector<Rect> ViewHost::paintList() {
    paintedUpdate_ = graph_->updateCount();
    graph_->takeUnpaintedAppearances();  // this paint records them
    const std::uint64_t paint = graph_->beginPaint();
    accessibilityVersion_ = graph_->accessibilityChanges();
    DisplayList next;
    next.ops.reserve(list_.ops.size());  // ops are large: grown once, not moved at every doubling
    Painter painter(next, list_, paint);
    paintElement(graph_->root(), painter);
    elementsPainted_ = painter.elementsPainted();
    graph_->collectRemoved();

    std::vector<Rect> damage;
    if (fullRepaint_) {
        damage.push_back({0, 0, size_.width, size_.height});
        fullRepaint_ = false;
        underlay_.clear();
    } else {
        damage = damageBetween(list_, next, painter.kept());
    }
    list_ = std::move(next);
    return damage;
}

void ViewHost::clearWhatStaysUncovered() {
    // The new picture may hold what its buffer held: all but what the
    // list's first drawing covers opaquely is cleared.
    graphics::Canvas probe(image_);
    const auto covered = opaqueStart(list_, probe);
    if (!imageClear_) {
        if (covered)
            clearBut(image_, *covered);
        else
            clearImage();
    }
    imageClear_ = true;
    coversItself_ = covered.has_value();
}

void ViewHost::drawDamage(std::vector<Rect>& damage, bool whole) {
    graphics::Canvas canvas(image_);
    const bool standingIn = liveResize_ && standIns_.standIn(list_, canvas);
    drewStandIns_ = drewStandIns_ || standingIn;
    for (auto& d : damage) {
        // Whole pixels, so edges of neighbouring repaints never seam.
        double x0 = std::floor(d.x * scale_) / scale_, y0 = std::floor(d.y * scale_) / scale_;
        double x1 = std::ceil(d.maxX() * scale_) / scale_, y1 = std::ceil(d.maxY() * scale_) / scale_;
        Rect r = Rect{x0, y0, x1 - x0, y1 - y0}.intersection({0, 0, size_.width, size_.height});
        if (r.isEmpty()) continue;
        d = r;
        canvas.save();
        canvas.clip(graphics::Rect::make(r.x, r.y, r.width, r.height), false);
        if (whole) {
            renderDisplayList(list_, canvas, r);
        } else if (damage.size() == 1) {
            // The damage of a drawing that changes in place, frame after
            // frame, starts from the pixels beneath it.
            renderDisplayListAfresh(list_, canvas, r, underlay_);
        } else {
            canvas.clear();
            renderDisplayList(list_, canvas, r);
        }
        canvas.restore();
    }
    if (standingIn) StandIns::withdraw(list_);
    // What this frame drew afresh stands in from the next frame on.
    if (liveResize_) standIns_.learn(list_, canvas);
}

void ViewHost::followFrame() {
    if (windowVisible_) {
        scheduleFrame();
    } else {
        // What still moves is drawn again once the window is seen.
        movedAtLastFrame_ = graph_->animating();
    }
}

void ViewHost::clearImage() {
    if (imageClear_) return;
    imageClear_ = true;
    if (!image_.isEmpty()) clearBut(image_, {});
}

void ViewHost::scheduleFrame() {
    movedAtLastFrame_ = graph_->animating();
    if (frameTimer_.active() || !movedAtLastFrame_) return;
    frameTimer_ = dispatch::RunLoop::main().after(frameInterval, [this] {
        frameTimer_ = {};
        render();
    });
}

}  // namespace tarnhollow::platform::views
