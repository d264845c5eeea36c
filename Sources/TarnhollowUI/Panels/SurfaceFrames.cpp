/*
 * Makes the decisions of a layout pass as plain calculations that touch no window. Frames are
 * checked first, and a bad reading falls back to the last good set held by the caller. The tour's
 * pointing then runs a trial layout to find the sheet and turns the result into a cut-out. Only
 * the confirmation chooser keeps state between passes, so its two methods have to be called in
 * order.
 */
#include "TarnhollowUI/Panels/SurfaceFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnhollow::ui {

bool isSaneWindowFrame(const Rect& frame) {
    const double x = frame.x, y = frame.y;
    const double w = frame.width, h = frame.height;
    // A NaN width or height makes every comparison in the size test false, so it has to be
    // rejected here.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
    if (w < 0 || h < 0 || w > maxWindowSide || h > maxWindowSide) return false;
    return std::abs(x) < maxWindowOrigin && std::abs(y) < maxWindowOrigin;
}

std::string describe(const Rect& frame) {
    char text[160];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", frame.x, frame.y, frame.width, frame.height);
    return text;
}

FramesChoice chooseFrames(const ScreenFrames& read, std::optional<ScreenFrames>& lastSane) {
    if (isSaneWindowFrame(read.icon) && isSaneWindowFrame(read.screen) && isSaneWindowFrame(read.visible)) {
        lastSane = read;
        return {read, std::nullopt};
    }
    // `lastSane` is left untouched, and is still empty if no sane set has been read yet.
    return {lastSane,
            "ignored an invalid icon or screen frame: " + describe(read.icon) + " on " + describe(read.screen)};
}

double availableHeight(const Rect& icon, const Rect& visible) {
    return std::max(0.0, icon.minY() - visible.minY() - 12);
}

bool holdsPointer(const Rect& screen, Point p) {
    return p.x >= screen.minX() && p.x < screen.maxX() && p.y > screen.minY() && p.y <= screen.maxY();
}

bool ConfirmScreenChooser::beginPass(bool confirming, std::int64_t summons) {
    if (!confirming) {
        place_.reset();
        return false;
    }
    if (!place_ || place_->summons != summons) {
        place_.reset();
        return true;
    }
    return false;
}

// A stored place wins without comparing `summons`, so `beginPass` must run first to drop one left
// from an earlier summons.
Rect ConfirmScreenChooser::choose(const Screens& screens, bool confirming, std::int64_t summons) {
    if (place_) return place_->frame;
    std::optional<Rect> chosen;
    for (const auto& frame : screens.frames) {
        if (!holdsPointer(frame, screens.pointer)) continue;
        if (isSaneWindowFrame(frame)) chosen = frame;
        // The search ends at the pointer's screen even if its frame is refused; the target or
        // fallback then decides.
        break;
    }
    if (!chosen) {
        chosen = screens.target && isSaneWindowFrame(*screens.target) ? *screens.target : screens.fallback;
    }
    if (confirming) place_ = Place{*chosen, summons};
    return *chosen;
}

TourPointing pointTour(const SurfaceLayout::Input& input, const std::optional<Rect>& sheetAnchor, double sheetWidth) {
    TourPointing pointing;
    if (!input.tour) return pointing;
    std::optional<Rect> pointed;
    if (*input.tour == SurfaceLayout::Tour::menuBar) {
        pointed = input.icon;
        pointing.writesGeometry = true;
        pointing.capsule = true;
    } else if (core::onSheet(*input.tour)) {
        // Set even when no anchor is recorded, so the empty hole can replace the previous step's.
        pointing.writesGeometry = true;
        if (sheetAnchor) {
            SurfaceLayout::Input plain = input;
            plain.tourAnchor.reset();
            const SurfaceLayout layout(plain);  // the placement below refers into it
            if (const auto& sheet = layout[SurfaceID::sheet].placement) {
                // `x` is the pinned edge: pinned right at 1000 with width 320, the sheet starts at
                // 680.
                const double left = sheet->edge == SurfaceEdge::left ? sheet->x : sheet->x - sheetWidth;
                pointed = Rect::make(left + sheetAnchor->minX(), sheet->top - sheetAnchor->maxY(), sheetAnchor->width,
                                     sheetAnchor->height);
            }
        }
    }
    if (pointed) {
        pointing.anchor = pointed;
        // Flips y: a rectangle topping out at 890 on a screen whose top is 900 gets y 10.
        pointing.hole = Rect::make(pointed->minX() - input.screen.minX(), input.screen.maxY() - pointed->maxY(),
                                   pointed->width, pointed->height);
    }
    return pointing;
}

SurfaceLevels surfaceLevels(const std::optional<SurfaceLayout::Tour>& tour, std::int64_t mainMenuLevel) {
    using Tour = SurfaceLayout::Tour;
    SurfaceLevels levels;
    levels.scrimIgnoresMouse = tour && (*tour == Tour::menuBar || core::onSheet(*tour));
    levels.scrim = tour && *tour == Tour::permissions ? 0 : mainMenuLevel + 4;
    // During a tour the hover preview sits one level above the scrim's +4.
    levels.hover = mainMenuLevel + (tour ? 5 : 3);
    return levels;
}

double outwardEntrance(double dx, SurfaceEdge edge) {
    return edge == SurfaceEdge::right ? -std::abs(dx) : std::abs(dx);
}

}  // namespace tarnhollow::ui
