// Damage and visibility: where a display's picture is to be painted again
// since its last composition (windows that came, went, changed or changed
// places, what owners reported redrawn, spread under the materials that blur
// it), which blurs kept behind own windows' materials still hold, and, of
// each window reaching the pixels to paint, the part that shows once what
// opaque windows in front of it hide is left out.
#include "DesktopSim/Compositor.h"
#include "DesktopSim/CompositorParts.h"

#include <array>
#include <cmath>

#include "Platform/Graphics/PixelRegion.h"

namespace tarnhollow::desktopsim {

using namespace compositorparts;

Compositor::DamageGrid::DamageGrid(const graphics::Rect& area)
    : area(area)
    , columns(int(std::ceil(area.width / cell)))
    , rows(int(std::ceil(area.height / cell)))
    , marked(std::size_t(columns) * std::size_t(rows), 0) {}

std::array<int, 4> Compositor::DamageGrid::cellsTouching(const graphics::Rect& r) const {
    double x0 = (r.minX() - area.minX()) / cell, x1 = (r.maxX() - area.minX()) / cell;
    double y0 = (r.minY() - area.minY()) / cell, y1 = (r.maxY() - area.minY()) / cell;
    int c0 = std::clamp(int(std::floor(x0)), 0, columns), c1 = std::clamp(int(std::ceil(x1)), 0, columns);
    int r0 = std::clamp(int(std::floor(y0)), 0, rows), r1 = std::clamp(int(std::ceil(y1)), 0, rows);
    return std::array<int, 4>{c0, std::max(c0, c1), r0, std::max(r0, r1)};
}

void Compositor::DamageGrid::mark(const graphics::Rect& r) {
    if (r.isEmpty()) return;
    auto [c0, c1, r0, r1] = cellsTouching(r);
    for (int y = r0; y < r1; ++y) {
        std::fill_n(marked.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(columns) + std::size_t(c0)), c1 - c0,
                    1);
    }
}

void Compositor::DamageGrid::markAll() { std::ranges::fill(marked, 1); }

bool Compositor::DamageGrid::any() const { return std::ranges::find(marked, 1) != marked.end(); }

bool Compositor::DamageGrid::anyTouching(const graphics::Rect& r) const {
    auto [c0, c1, r0, r1] = cellsTouching(r);
    for (int y = r0; y < r1; ++y) {
        for (int x = c0; x < c1; ++x) {
            if (marked[std::size_t(y) * std::size_t(columns) + std::size_t(x)]) return true;
        }
    }
    return false;
}

std::vector<graphics::PixelRect> Compositor::DamageGrid::pixels(double scale, int pixelWidth, int pixelHeight) const {
    const double cellPixels = cell * scale;
    const std::vector<std::uint8_t>& cells = marked;
    std::vector<graphics::PixelRect> parts;
    // Where each run of the row above began, by its first pixel column: a
    // run below it of the same columns extends it.
    std::map<std::pair<int, int>, std::size_t> above, here;
    for (int r = 0; r < rows; ++r) {
        const int y0 = std::min(pixelHeight, int(std::lround(r * cellPixels))),
                  y1 = std::min(pixelHeight, int(std::lround((r + 1) * cellPixels)));
        here.clear();
        for (int c = 0; c < columns;) {
            if (!cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < columns && cells[std::size_t(r) * std::size_t(columns) + std::size_t(end)]) ++end;
            const int x0 = std::min(pixelWidth, int(std::lround(c * cellPixels))),
                      x1 = std::min(pixelWidth, int(std::lround(end * cellPixels)));
            c = end;
            if (x1 <= x0 || y1 <= y0) continue;
            if (auto run = above.find({x0, x1}); run != above.end() && parts[run->second].y + parts[run->second].height == y0) {
                parts[run->second].height = y1 - parts[run->second].y;
                here[{x0, x1}] = run->second;
                continue;
            }
            here[{x0, x1}] = parts.size();
            parts.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        std::swap(above, here);
    }
    return parts;
}

graphics::Rect Compositor::reachOf(const Look& look) { return look.bounds.insetBy(-shadowMargin, -shadowMargin); }

bool Compositor::hasMaterial(const Look& look) {
    return (look.style.material != desktop::Material::none && look.content == 0) || look.menu.has_value();
}

void Compositor::markChanges(const Frame& kept, const std::vector<Look>& looks, DamageGrid& damaged) {
    // Windows that came, went or changed, each where it was and is.
    std::map<desktop::WindowNumber, const Look*> before;
    for (const Look& look : kept.seen) before.emplace(look.number, &look);
    std::map<desktop::WindowNumber, const Look*> after;
    for (const Look& look : looks) after.emplace(look.number, &look);
    for (const Look& look : looks) {
        auto old = before.find(look.number);
        if (old != before.end() && *old->second == look) continue;
        if (old != before.end()) damaged.mark(reachOf(*old->second));
        damaged.mark(reachOf(look));
    }
    for (const Look& look : kept.seen) {
        if (!after.contains(look.number)) damaged.mark(reachOf(look));
    }
    // Windows whose order among the others changed, where they overlap.
    std::vector<desktop::WindowNumber> was, is;
    for (const Look& look : kept.seen) {
        if (after.contains(look.number)) was.push_back(look.number);
    }
    for (const Look& look : looks) {
        if (before.contains(look.number)) is.push_back(look.number);
    }
    std::size_t first = 0, last = is.size();
    while (first < last && was[first] == is[first]) ++first;
    while (last > first && was[last - 1] == is[last - 1]) --last;
    for (std::size_t i = first; i < last; ++i) {
        damaged.mark(reachOf(*after[is[i]]));
        damaged.mark(reachOf(*before[was[i]]));
    }
    for (const auto& part : kept.damage) damaged.mark(part.second);
}

// A material the desktop draws shows a blur of all it covers: a change under
// any part of it is repainted under all of it. An own window's materials
// keep their blur while nothing behind them changes (a change to the
// window's own pixels is not one); once something does, all of the region
// is repainted, its blur made again from what is drawn there. From the back,
// so that a material grown into by another below is grown too, and a blur
// made again tells those in front of it.
bool Compositor::spreadBehindMaterials(Composition& c, const Frame& kept, bool remade, DamageGrid& damaged) {
    std::map<desktop::WindowNumber, std::vector<graphics::Rect>> redrawn;
    for (const auto& [number, part] : kept.damage) redrawn[number].push_back(part);
    std::vector<graphics::Rect> changedBehind;  // where what lies below the next window changed
    c.behinds.assign(c.looks.size(), nullptr);
    // Whether what lies under a material changed (always, for a picture
    // made afresh); if so, all of it is.
    auto spread = [&](const graphics::Rect& frame) {
        if (remade) return true;
        if (!damaged.anyTouching(frame)) return false;
        damaged.mark(frame);
        changedBehind.push_back(frame);
        return true;
    };
    bool barSpread = !c.primary, barChanged = true;
    for (std::size_t k = c.looks.size(); k-- > 0;) {
        const Look& look = c.looks[k];
        if (!barSpread && look.level >= c.menuBarLevel) {
            barChanged = spread(c.bar);
            barSpread = true;
        }
        if (hasMaterial(look)) spread(look.bounds);
        if (const std::vector<Region> regions = regionsOf(look); !regions.empty()) {
            c.behinds[k] = &keptBlurBehind(c, k, regions, remade, changedBehind, damaged);
        }
        if (auto parts = redrawn.find(look.number); parts != redrawn.end()) {
            changedBehind.insert(changedBehind.end(), parts->second.begin(), parts->second.end());
        }
    }
    if (!barSpread) barChanged = spread(c.bar);
    return barChanged;
}

Compositor::Behind& Compositor::keptBlurBehind(const Composition& c, std::size_t k, const std::vector<Region>& regions,
                                               bool remade, std::vector<graphics::Rect>& changedBehind,
                                               DamageGrid& damaged) {
    const Look& look = c.looks[k];
    Behind& behind = behind_[{c.id, look.number}];
    behind.seen = true;
    graphics::Rect reach = regions.front().frame;
    for (const Region& region : regions) reach = reach.unionWith(region.frame);
    std::vector<Look> below;
    for (std::size_t j = k + 1; j < c.looks.size(); ++j) {
        if (reachOf(c.looks[j]).intersects(reach)) below.push_back(c.looks[j]);
    }
    const bool changed =
        remade || behind.stale || behind.scale != c.scale || behind.bounds != look.bounds ||
        behind.regions != look.materials || behind.below != below ||
        std::ranges::any_of(changedBehind, [&](const graphics::Rect& r) {
            return std::ranges::any_of(regions, [&](const Region& region) { return r.intersects(region.frame); });
        });
    if (changed) {
        behind = Behind{.scale = c.scale,
                        .bounds = look.bounds,
                        .regions = look.materials,
                        .below = std::move(below),
                        .patches = {},
                        .opaque = {},
                        .scaled = {},
                        .stale = true,
                        .seen = true};
        for (const Region& region : regions) {
            if (!remade) damaged.mark(region.frame);
            changedBehind.push_back(region.frame);
        }
    }
    return behind;
}

namespace {

// The pixels of a picture of `area` at the scale that a rectangle of the
// desktop covers whole.
graphics::PixelRect pixelsCovered(const graphics::Rect& r, const graphics::Rect& area, double scale) {
    if (r.isEmpty()) return {};
    const int x0 = int(std::ceil((r.minX() - area.minX()) * scale));
    const int y0 = int(std::ceil((r.minY() - area.minY()) * scale));
    const int x1 = int(std::floor((r.maxX() - area.minX()) * scale));
    const int y1 = int(std::floor((r.maxY() - area.minY()) * scale));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

Compositor::Visibility Compositor::visibility(const std::vector<Look>& looks, std::span<Behind* const> behinds,
                                              const graphics::PixelRegion& toPaint, const graphics::Rect& area,
                                              double scale, const graphics::Rect* bar, bool barHides,
                                              desktop::Level menuBarLevel) const {
    // The list runs front to back. Walking it so, `hidden` holds what opaque
    // windows already cover: a window is painted only in the pixels to paint
    // still open when its turn comes, and not at all when there are none in
    // its reach (shadow included). A material opens its frame again for the
    // windows below it: it blurs all of what lies there; so does an own
    // window's blur to be made again, in its regions.
    Visibility visible;
    graphics::PixelRegion hidden;
    const graphics::PixelRect picture = pixelsTouched(area, area, scale);
    // Nothing outside the block around all there is to paint is painted: the
    // windows wholly outside it need no looking at, and what the others hide
    // is kept to it (a frame of an animation paints a small part of a large
    // display).
    const graphics::PixelRect box = toPaint.extents();
    auto inBox = [&](const graphics::PixelRect& r) {
        const int x0 = std::max(r.x, box.x), y0 = std::max(r.y, box.y);
        const int x1 = std::min(r.x + r.width, box.x + box.width), y1 = std::min(r.y + r.height, box.y + box.height);
        return graphics::PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    };
    bool barPassed = bar == nullptr;
    auto passBar = [&] {
        graphics::PixelRegion under = toPaint;
        under.intersect(pixelsTouched(*bar, area, scale));
        visible.barPainted = !under.isEmpty();
        if (barHides) {
            hidden.add(inBox(pixelsCovered(*bar, area, scale)));
        } else {
            hidden.subtract(pixelsTouched(*bar, area, scale));
        }
        barPassed = true;
    };
    for (std::size_t k = 0; k < looks.size(); ++k) {
        const Look& look = looks[k];
        if (!barPassed && look.level < menuBarLevel) passBar();
        const graphics::Rect frame = look.bounds;
        const graphics::PixelRect reach = pixelsTouched(reachOf(look), area, scale);
        if (inBox(reach).width == 0 || inBox(reach).height == 0) continue;
        // Between pixels, where a picture's nearest pixel is a tie, cairo
        // breaks the tie by where the drawing is cut: such windows are cut
        // only to the pixels to paint (those in front paint over what they
        // hide), and they hide nothing, as the pieces their frames are drawn
        // from meet within pixels, each covering them in part.
        const bool onPixels = std::ranges::all_of(std::array{frame.minX(), frame.minY(), frame.width, frame.height},
                                                  [&](double points) { return onWholePixels(points, scale); });
        graphics::PixelRegion open = toPaint;
        open.intersect(reach);
        if (onPixels) open.subtract(hidden);
        if (!open.isEmpty()) {
            graphics::PixelRegion all(reach);
            all.intersect(picture);
            const bool whole = open.contains(all.extents());
            visible.painted.push_back(Painted{&look, whole ? std::nullopt : std::optional(std::move(open))});
        }
        if (hasMaterial(look)) {
            hidden.subtract(pixelsTouched(frame, area, scale));
            continue;
        }
        if (const Behind* behind = behinds[k]; behind && behind->stale) {
            for (const Region& region : regionsOf(look)) hidden.subtract(pixelsTouched(region.frame, area, scale));
        } else if (behind && look.alpha >= 1 && skipsHidden_ && !model_.settings().reduceTransparency) {
            // A kept blur drawn opaque hides all that lies under its shape:
            // the window's own pixels go over it, not over what is below.
            const std::vector<Region> regions = regionsOf(look);
            for (std::size_t i = 0; i < regions.size() && i < behind->opaque.size(); ++i) {
                const Region& region = regions[i];
                if (!behind->opaque[i] || region.opacity < 1) continue;
                const double reach = region.cornerReach;
                hidden.add(inBox(pixelsCovered(region.frame.insetBy(reach, 0), area, scale)));
                hidden.add(inBox(pixelsCovered(region.frame.insetBy(0, reach), area, scale)));
            }
        }
        // Opaque: a simulated app's window or a black backdrop at full alpha
        // (given pixels may be translucent). Its body hides all but its
        // rounded corners: the pixels within it left of, right of and
        // between them. A browser's continuous corners bend farther along
        // its edges than the circular ones of other windows.
        bool opaque = look.alpha >= 1 && look.style.kind == desktop::WindowKind::window &&
                      (look.content != 0 ? look.style.opaque : true);
        if (!opaque || !onPixels || !skipsHidden_) continue;
        const double corner = look.browser ? 2 * cornerRadius : cornerRadius;
        hidden.add(inBox(pixelsCovered(frame.insetBy(corner, 0), area, scale)));
        hidden.add(inBox(pixelsCovered(frame.insetBy(0, corner), area, scale)));
    }
    if (!barPassed) passBar();
    visible.wallpaper = toPaint;
    visible.wallpaper.subtract(hidden);
    return visible;
}

}  // namespace tarnhollow::desktopsim
