// Materials: what lies behind a window blurred and laid back inside its
// shape, with the material's tint for those the desktop draws (the menu
// bar, menus, dialogs, windows of no pixels of their own), and kept per
// window and display, without a tint, behind an own window's material
// regions, made again only when what lies behind them changes.
#include "DesktopSim/Compositor.h"
#include "DesktopSim/CompositorParts.h"

#include <array>
#include <cmath>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Effects.h"

namespace tarnhollow::desktopsim {

using namespace compositorparts;

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Path;

}  // namespace

graphics::Image Compositor::blurBelow(Canvas& canvas, const graphics::Rect& frame) {
    graphics::AffineTransform toPixels = canvas.transform();
    const double scale = canvas.scale();
    graphics::Point origin = toPixels.apply(graphics::Point{frame.minX(), frame.minY()});
    const double reduced = scale / 4;
    graphics::Image patch = graphics::Image::create(frame.size(), reduced);
    if (patch.isEmpty()) return patch;
    {
        // Read through a view of just the pixels under the frame: handing
        // cairo the whole picture it is drawing into would have it copy all
        // of it first.
        graphics::Image& target = canvas.target();
        int x0 = std::clamp(int(std::floor(origin.x * scale)), 0, target.pixelWidth());
        int y0 = std::clamp(int(std::floor(origin.y * scale)), 0, target.pixelHeight());
        int x1 = std::clamp(int(std::ceil((origin.x + frame.width) * scale)), 0, target.pixelWidth());
        int y1 = std::clamp(int(std::ceil((origin.y + frame.height) * scale)), 0, target.pixelHeight());
        if (x1 <= x0 || y1 <= y0) return {};
        std::uint8_t* pixels = target.data() + std::size_t(y0) * std::size_t(target.stride()) + std::size_t(x0) * 4;
        graphics::Image view = graphics::Image::wrap(pixels, x1 - x0, y1 - y0, target.stride(), scale);
        Canvas below(patch);
        below.drawImage(
            view,
            graphics::Rect::make(x0 / scale - origin.x, y0 / scale - origin.y, (x1 - x0) / scale, (y1 - y0) / scale),
            graphics::Interpolation::low);
    }
    graphics::blur(patch, 24 * reduced, graphics::EdgeMode::clamp);
    return patch;
}

graphics::Image Compositor::scaledUp(Canvas& canvas, const graphics::Image& patch, const graphics::Rect& frame) {
    if (patch.isEmpty()) return {};
    const double scale = canvas.scale();
    const graphics::Point origin = canvas.transform().apply(graphics::Point{frame.minX(), frame.minY()});
    const double x = origin.x * scale, y = origin.y * scale, w = frame.width * scale, h = frame.height * scale;
    const bool wholePixels =
        std::ranges::all_of(std::array{x, y, w, h}, [](double pixels) { return pixels == std::floor(pixels); });
    // Only where each of its pixels is four of the frame's along each side
    // (a step a fixed-point transform holds exactly) are the pixels sampled
    // where drawing the patch itself samples them.
    if (!wholePixels || double(patch.pixelWidth()) * 4 != w || double(patch.pixelHeight()) * 4 != h) return {};
    return graphics::render(frame.size(), scale, [&](Canvas& c) {
        c.drawImage(patch, graphics::Rect::make(0, 0, frame.width, frame.height), graphics::Interpolation::medium);
    });
}

// What lies below the frame, blurred, laid back inside the shape with the
// material's tint. Under reduce transparency the tint alone, opaque.
void Compositor::drawMaterial(Canvas& canvas, const graphics::Rect& frame, const Path& shape,
                              desktop::Material material, double alpha) {
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    Color tint = dark ? Color::rgb(0.16, 0.16, 0.18, 0.62) : Color::rgb(0.97, 0.97, 0.98, 0.58);
    if (material == desktop::Material::hudWindow) tint = Color::rgb(0.1, 0.1, 0.12, 0.55);
    if (material == desktop::Material::menu)
        tint = dark ? Color::rgb(0.2, 0.2, 0.22, 0.7) : Color::rgb(0.95, 0.95, 0.96, 0.7);
    if (model_.settings().reduceTransparency) {
        canvas.fill(shape, Color::rgb(tint.red, tint.green, tint.blue, alpha));
        return;
    }
    graphics::Image patch = blurBelow(canvas, frame);
    if (patch.isEmpty()) return;
    canvas.save();
    canvas.clip(shape);
    canvas.drawImage(patch, frame, graphics::Interpolation::medium, std::nullopt, alpha);
    canvas.fill(frame, tint.opacity(alpha));
    canvas.restore();
}

std::vector<Compositor::Region> Compositor::regionsOf(const Look& window) {
    std::vector<Region> regions;
    if (window.content == 0) return regions;
    const graphics::Rect frame = window.bounds;
    std::vector<desktop::MaterialRegion> told = window.materials;
    if (told.empty() && window.style.material != desktop::Material::none) {
        told.push_back({.material = window.style.material, .frame = {0, 0, frame.width, frame.height}});
    }
    for (const desktop::MaterialRegion& region : told) {
        const graphics::Rect placed =
            graphics::Rect::make(frame.minX() + region.frame.x, frame.minY() + region.frame.y, region.frame.width,
                                 region.frame.height);
        const graphics::Rect within = placed.intersection(frame);
        if (within.isEmpty() || region.opacity <= 0) continue;
        const double radius = within == placed ? region.cornerRadius : 0;
        // A continuous corner eases in over a little more than its radius.
        const double reach = radius * (region.continuousCorners ? 1.6 : 1) + 1;
        regions.push_back(
            {within,
             radius > 0 ? Path::roundedRect(within, radius,
                                            region.continuousCorners ? graphics::CornerStyle::continuous
                                                                     : graphics::CornerStyle::circular)
                        : Path::rect(within),
             region.opacity, radius > 0 ? reach : 0});
    }
    return regions;
}

// An own window's materials: the blur of what lies behind each region, made
// from the canvas (which holds all of what lies below the window there, as
// composition repaints all of a region whose blur is stale) when it is
// stale, before the window casts its own shadow; then drawn, kept or new,
// inside the region's shape. No tint: the window's pixels, drawn next, hold
// the material's own.
void Compositor::blurBehind(Canvas& canvas, const Look& window, Behind& behind) {
    if (model_.settings().reduceTransparency || !behind.stale) return;
    const std::vector<Region> regions = regionsOf(window);
    behind.patches.clear();
    behind.opaque.clear();
    behind.scaled.clear();
    for (const Region& region : regions) {
        behind.patches.push_back(blurBelow(canvas, region.frame));
        behind.opaque.push_back(isOpaque(behind.patches.back()));
        behind.scaled.push_back(scaledUp(canvas, behind.patches.back(), region.frame));
    }
    behind.stale = false;
    backdropsBlurred_ += regions.size();
}

void Compositor::drawBehind(Canvas& canvas, const Look& window, const Behind& behind, double alpha) {
    if (model_.settings().reduceTransparency) return;
    const std::vector<Region> regions = regionsOf(window);
    if (behind.patches.size() != regions.size()) return;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (behind.patches[i].isEmpty()) continue;
        const Region& region = regions[i];
        const graphics::Rect visible = canvas.clipBounds().intersection(region.frame);
        if (visible.isEmpty()) continue;
        canvas.save();
        // Where what is drawn lies clear of the rounded corners (a small
        // part redrawn in the middle of a card), the rectangle cuts the same
        // pixels as the shape, for less than a path's clip costs.
        const double r = region.cornerReach;
        const graphics::Rect& f = region.frame;
        const bool between = visible.minX() >= f.minX() + r && visible.maxX() <= f.maxX() - r;
        const bool across = visible.minY() >= f.minY() + r && visible.maxY() <= f.maxY() - r;
        if (r == 0 || between || across) {
            canvas.clip(f);
        } else {
            canvas.clip(region.shape);
        }
        if (i < behind.scaled.size() && !behind.scaled[i].isEmpty()) {
            canvas.drawImage(behind.scaled[i], f, graphics::Interpolation::none, std::nullopt, alpha * region.opacity);
        } else {
            canvas.drawImage(behind.patches[i], f, graphics::Interpolation::medium, std::nullopt,
                             alpha * region.opacity);
        }
        canvas.restore();
    }
}

void Compositor::forgetBlursNotSeen(desktop::DisplayID id) {
    for (auto it = behind_.lower_bound({id, 0}); it != behind_.end() && it->first.first == id;) {
        if (!it->second.seen) {
            it = behind_.erase(it);
            continue;
        }
        it->second.seen = false;
        ++it;
    }
}

}  // namespace tarnhollow::desktopsim
