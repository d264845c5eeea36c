// Painting a composition into the display's kept picture: the wallpaper
// copied in where it shows, then each window's visible part back to front,
// the menu bar at its level. The display is painted in bands of whole cell
// rows, one per thread. The windows that draw alone (and own windows copied
// from their kept pictures) are painted a strip of rows at a time, every
// window of a run in a strip before the next, so that the rows stay in the
// processor's cache while window after window paints over them; simulated
// windows on whole pixels and those own windows are copied from their kept
// pictures without a canvas. The menu bar and materials (which blur what
// lies under them), menus, status items and layered windows are painted
// between such runs, over the whole display.
#include "DesktopSim/Compositor.h"
#include "DesktopSim/CompositorParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <thread>

#include <cairo.h>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/PixelPainter.h"
#include "Platform/Graphics/PixelRegion.h"

namespace tarnhollow::desktopsim {

using namespace compositorparts;

namespace {

using graphics::Canvas;
using graphics::Path;
namespace dispatch = platform::dispatch;

// How many bytes of a picture's rows are painted together, window after
// window, before the next rows: few enough to stay in the processor's
// caches (a core's own and its share of the common one) beside the
// pictures copied from, many enough that going over the windows once per
// strip costs little.
constexpr double stripBytes = 1024 * 1024;

// A canvas clipped to pixels of a picture of `area` at the scale; false,
// clipping nothing, when there are none.
bool clipToPixels(Canvas& canvas, const graphics::PixelRegion& region, const graphics::Rect& area, double scale) {
    if (region.isEmpty()) return false;
    Path open;
    for (const graphics::PixelRect& r : region.rects()) {
        open.addRect(graphics::Rect::make(area.minX() + r.x / scale, area.minY() + r.y / scale, r.width / scale,
                                          r.height / scale));
    }
    canvas.save();
    canvas.clip(open, graphics::FillRule::nonZero, false);
    return true;
}

// Of a window's pixels to paint (`clip`, its rectangles top to bottom; none
// for all it reaches), those in rows `y0` to `y1` of the picture, measured
// from the band's first row `top`; false when there are none.
bool stripPart(const std::vector<graphics::PixelRect>* clip, int y0, int y1, int top, int pixelWidth,
               std::vector<graphics::PixelRect>& within) {
    within.clear();
    if (!clip) {
        within.push_back({0, y0 - top, pixelWidth, y1 - y0});
        return true;
    }
    // A region's rectangles run top to bottom: those before the strip are
    // passed over, and the rest looked at until one begins below it.
    auto r = std::ranges::partition_point(*clip, [&](const graphics::PixelRect& c) { return c.y + c.height <= y0; });
    for (; r != clip->end() && r->y < y1; ++r) {
        const int from = std::max(r->y, y0), to = std::min(r->y + r->height, y1);
        if (to > from) within.push_back({r->x, from - top, r->width, to - from});
    }
    return !within.empty();
}

}  // namespace

// The display in bands of whole cells, and the rows of its picture.
struct Compositor::Bands {
    double cellPixels = 0;
    // The display's edges and cells lie on whole pixels: bands cut no pixel
    // in two, and windows may be painted strip by strip.
    bool pixelAligned = false;
    int rows = 0;   // cell rows
    int count = 1;  // bands, one per thread
    // A small damage (a frame of an animation) is not worth waking other
    // threads for.
    bool smallDamage = false;
    std::uint8_t* pixels = nullptr;
    int stride = 0, pixelWidth = 0, pixelHeight = 0;

    // A band's first and last cell row, and its first and last pixel row.
    struct Band {
        int r0, r1, y0, y1;
    };
    Band of(std::size_t index, int bands) const {
        const int r0 = int(index) * rows / bands, r1 = int(index + 1) * rows / bands;
        return Band{r0, r1, std::min(pixelHeight, int(std::lround(r0 * cellPixels))),
                    std::min(pixelHeight, int(std::lround(r1 * cellPixels)))};
    }
    // The wallpaper's visible parts (`parts`, top to bottom) in rows `y0` to
    // `y1`, copied in from the kept wallpaper.
    void copyWallpaper(const graphics::Image& wallpaper, const std::vector<graphics::PixelRect>& parts, int y0,
                       int y1) const {
        auto part =
            std::ranges::partition_point(parts, [&](const graphics::PixelRect& r) { return r.y + r.height <= y0; });
        for (; part != parts.end() && part->y < y1; ++part) {
            const int top = std::max(part->y, y0), bottom = std::min(part->y + part->height, y1);
            if (bottom <= top) continue;
            copyRows(wallpaper.data(), stride, pixels, stride, {part->x, top, part->width, bottom - top}, 0, 0);
        }
    }
};

// A run of windows painted strip by strip, with what painting each reads,
// worked out once per composition.
struct Compositor::StripRun {
    std::span<const Painted* const> steps;
    std::vector<Prepared> prepared;
    std::vector<std::vector<graphics::PixelRect>> clips;  // each painted window's clip, as rectangles
    std::vector<std::pair<int, int>> rows;                // the first and past the last row it paints
    // The steps copying the windows copied whole, one after another: the
    // window `k` places after the first has those from `copyStarts[k]`.
    std::vector<CopyStep> copies;
    std::vector<std::size_t> copyStarts;
    std::vector<std::uint8_t> copied;  // whether each is copied (else drawn on a canvas of the band's rows)

    std::span<const CopyStep> copiesOf(std::size_t k) const {
        return std::span(copies).subspan(copyStarts[k], copyStarts[k + 1] - copyStarts[k]);
    }
};

void Compositor::paintBands(const Composition& c, Frame& kept, const Visibility& visible,
                            const graphics::PixelRegion& toPaint, bool barKept, std::vector<Look>& underBar) {
    const Bands bands = bandsFor(c, kept, toPaint);
    const std::vector<const Painted*> order = paintingOrder(visible, c.menuBarLevel);
    // The wallpaper is copied in where no opaque window hides it: with the
    // windows behind all others, strip by strip, when they are painted in
    // bands (it is in the cache for them to paint over), else beforehand.
    const std::vector<graphics::PixelRect> wallpaper = visible.wallpaper.rects();
    const std::vector<std::uint8_t> copiedOwn = ownWindowsCopied(c, order, bands.pixelAligned);
    auto inStrips = [&](std::size_t k) {
        return bands.pixelAligned && order[k] && (copiedOwn[k] || drawsAlone(*order[k]->look, c.scale));
    };
    const bool wallpaperInStrips = !order.empty() && inStrips(0);
    if (!wallpaperInStrips) {
        const int copyBands = bands.smallDamage ? 1 : bands.count;
        dispatch::concurrentPerform(std::size_t(copyBands), [&](std::size_t index) {
            const Bands::Band band = bands.of(index, copyBands);
            bands.copyWallpaper(kept.wallpaper, wallpaper, band.y0, band.y1);
        });
    }
    cairo_surface_mark_dirty(kept.target.cairoSurface());
    graphics::Image image = kept.target;
    Canvas canvas(image);
    canvas.translate(-c.area.minX(), -c.area.minY());
    canvas.clip(c.area);
    StripRun run;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t end = i;
        while (end < order.size() && inStrips(end)) ++end;
        if (end == i) {
            paintOverAll(canvas, c, kept, order[i], barKept, underBar);
            ++i;
            continue;
        }
        planStrips(c, std::span(order).subspan(i, end - i), std::span(copiedOwn).subspan(i, end - i), run);
        paintStrips(c, kept, run, bands, i == 0 && wallpaperInStrips ? &wallpaper : nullptr);
        cairo_surface_mark_dirty(kept.target.cairoSurface());
        i = end;
    }
}

Compositor::Bands Compositor::bandsFor(const Composition& c, Frame& kept, const graphics::PixelRegion& toPaint) const {
    const double cell = DamageGrid::cell;
    Bands bands;
    bands.cellPixels = cell * c.scale;
    bands.pixelAligned =
        std::ranges::all_of(std::array{cell, c.area.minX(), c.area.minY(), c.area.width, c.area.height},
                            [&](double points) { return onWholePixels(points, c.scale); });
    bands.rows = int(std::ceil(c.area.height / cell));
    bands.count = concurrent_ && bands.pixelAligned
                      ? std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(bands.rows, 16))
                      : 1;
    bands.pixels = kept.target.data();
    bands.stride = kept.target.stride();
    bands.pixelWidth = kept.target.pixelWidth();
    bands.pixelHeight = kept.target.pixelHeight();
    const graphics::PixelRect box = toPaint.extents();
    bands.smallDamage = double(box.width) * double(box.height) < 2048 * bands.cellPixels * bands.cellPixels;
    return bands;
}

// What is painted, back to front; none stands for the menu bar, which sits
// at the main-menu level of the primary display, over ordinary windows and
// under status items, menus and panels above it.
std::vector<const Compositor::Painted*> Compositor::paintingOrder(const Visibility& visible,
                                                                  desktop::Level menuBarLevel) {
    std::vector<const Painted*> order;
    bool barDrawn = !visible.barPainted;
    for (auto it = visible.painted.rbegin(); it != visible.painted.rend(); ++it) {
        if (!barDrawn && it->look->level >= menuBarLevel) {
            order.push_back(nullptr);
            barDrawn = true;
        }
        order.push_back(&*it);
    }
    if (!barDrawn) order.push_back(nullptr);
    return order;
}

Compositor::Prepared Compositor::preparedFor(const Composition& c, const Look& look) {
    Prepared ready = prepare(look, c.scale);
    ready.behind = c.behinds[std::size_t(&look - c.looks.data())];
    return ready;
}

// Which of the windows to paint are own windows copied alike from their
// prepared pictures, strip by strip with those that draw alone.
std::vector<std::uint8_t> Compositor::ownWindowsCopied(const Composition& c, std::span<const Painted* const> order,
                                                       bool pixelAligned) {
    const bool reduceTransparency = model_.settings().reduceTransparency;
    std::vector<std::uint8_t> copiedOwn(order.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (!pixelAligned || !order[k] || order[k]->look->content == 0) continue;
        copiedOwn[k] = copiesOwn(*order[k]->look, preparedFor(c, *order[k]->look), c.scale, reduceTransparency);
    }
    return copiedOwn;
}

// The menu bar (`step` none), or a window drawn over the whole display.
void Compositor::paintOverAll(Canvas& canvas, const Composition& c, Frame& kept, const Painted* step, bool barKept,
                              std::vector<Look>& underBar) {
    if (!step) {
        if (barKept) {
            const graphics::PixelRect at = kept.bar.at;
            copyPixels(kept.bar.pixels, {0, 0, at.width, at.height}, kept.target, at.x, at.y);
        } else {
            drawMenuBar(canvas, c.bounds);
            kept.bar = keepBar(kept.target, c.bar, c.area, c.scale, std::move(underBar));
        }
        return;
    }
    if (step->clip && !clipToPixels(canvas, *step->clip, c.area, c.scale)) return;
    drawWindow(canvas, *step->look, preparedFor(c, *step->look));
    if (step->clip) canvas.restore();
}

void Compositor::planStrips(const Composition& c, std::span<const Painted* const> steps,
                            std::span<const std::uint8_t> copiedOwn, StripRun& run) {
    const bool reduceTransparency = model_.settings().reduceTransparency;
    run.steps = steps;
    run.prepared.clear();
    run.clips.clear();
    run.rows.clear();
    run.copies.clear();
    run.copied.clear();
    run.copyStarts.assign(1, 0);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Look& look = *steps[k]->look;
        run.prepared.push_back(preparedFor(c, look));
        run.clips.push_back(steps[k]->clip ? steps[k]->clip->rects() : std::vector<graphics::PixelRect>{});
        const graphics::PixelRect rows =
            steps[k]->clip ? steps[k]->clip->extents() : pixelsTouched(reachOf(look), c.area, c.scale);
        run.rows.emplace_back(rows.y, rows.y + rows.height);
        if (copiedOwn[k]) {
            planOwnCopy(look, run.prepared.back(), c.scale, c.area.origin(), reduceTransparency, run.copies);
            run.copied.push_back(1);
        } else if (copiesWhole(look, c.scale)) {
            planCopy(look, run.prepared.back(), c.scale, c.area.origin(), edgeLines_, run.copies);
            run.copied.push_back(1);
        } else {
            run.copied.push_back(0);
        }
        run.copyStarts.push_back(run.copies.size());
    }
}

void Compositor::paintStrips(const Composition& c, const Frame& kept, const StripRun& run, const Bands& bands,
                             const std::vector<graphics::PixelRect>* wallpaper) {
    // A few windows are not worth waking other threads for.
    const int count = run.steps.size() >= 4 && !bands.smallDamage ? bands.count : 1;
    // Cell rows of a strip: at most a megabyte of pixels (five cell rows of
    // a 1440-point display at 2×).
    const int stripCells = std::max(1, int(stripBytes / (bands.cellPixels * double(bands.stride))));
    dispatch::concurrentPerform(std::size_t(count), [&](std::size_t index) {
        paintBandInStrips(c, kept, run, bands, index, count, stripCells, wallpaper);
    });
}

// One band a strip of rows at a time, each strip small enough to stay in
// the processor's cache while every window reaching it is painted there,
// back to front: a pixel under several windows' shadows and corners is read
// from memory and written back once, not once per window.
void Compositor::paintBandInStrips(const Composition& c, const Frame& kept, const StripRun& run, const Bands& bands,
                                   std::size_t index, int count, int stripCells,
                                   const std::vector<graphics::PixelRect>* wallpaper) {
    const Bands::Band band = bands.of(index, count);
    if (band.y1 <= band.y0) return;
    std::uint8_t* const first = bands.pixels + std::size_t(band.y0) * std::size_t(bands.stride);
    const graphics::Point origin{c.area.minX(), c.area.minY() + band.r0 * DamageGrid::cell};
    graphics::PixelPainter painter(first, bands.pixelWidth, band.y1 - band.y0, bands.stride);
    // For what is not copied whole: a canvas of the band's rows.
    graphics::Image rowsOf;
    std::optional<Canvas> part;
    std::vector<graphics::PixelRect> within;  // a window's pixels to paint in a strip, from the band's top
    for (int s0 = band.r0; s0 < band.r1; s0 += stripCells) {
        const int s1 = std::min(band.r1, s0 + stripCells);
        const int y0 = std::min(bands.pixelHeight, int(std::lround(s0 * bands.cellPixels))),
                  y1 = std::min(bands.pixelHeight, int(std::lround(s1 * bands.cellPixels)));
        if (y1 <= y0) break;
        if (wallpaper) bands.copyWallpaper(kept.wallpaper, *wallpaper, y0, y1);
        for (std::size_t k = 0; k < run.steps.size(); ++k) {
            if (run.rows[k].first >= y1 || run.rows[k].second <= y0) continue;
            if (!stripPart(run.steps[k]->clip ? &run.clips[k] : nullptr, y0, y1, band.y0, bands.pixelWidth, within)) {
                continue;
            }
            if (run.copied[k]) {
                painter.setClip(within);
                paintCopy(painter, run.copiesOf(k), y0, y1, band.y0);
                continue;
            }
            if (!part) {
                rowsOf = graphics::Image::wrap(first, bands.pixelWidth, band.y1 - band.y0, bands.stride, c.scale);
                part.emplace(rowsOf);
                part->translate(-origin.x, -origin.y);
                part->clip(c.area);
            }
            graphics::PixelRegion clip(within);
            clip.translate(0, band.y0);
            if (!clipToPixels(*part, clip, c.area, c.scale)) continue;
            drawWindow(*part, *run.steps[k]->look, run.prepared[k]);
            part->restore();
        }
    }
}

}  // namespace tarnhollow::desktopsim
