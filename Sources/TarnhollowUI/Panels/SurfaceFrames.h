// The pure pieces of the surface controller's layout pass: which screen
// frames a pass may trust, the height the start sheet may grow to, the
// screen of the early-end confirmation card, where the tour's cut-out goes,
// and the levels of the tour scrim and the hover preview. Same coordinates
// as `SurfaceLayout` (global points, y upward).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/WindowLimits.h"
#include "Platform/Graphics/Geometry.h"
#include "TarnhollowUI/Panels/SurfaceLayout.h"

namespace tarnhollow::ui {

using Rect = platform::graphics::Rect;
using Point = platform::graphics::Point;

// The window server's frame limits (Platform/Desktop/WindowLimits.h). A
// surface's content is clamped to `maxContentSide` a side, a little inside
// them, and a placement as far out as `maxWindowOrigin` is ignored.
using platform::desktop::maxWindowOrigin;
using platform::desktop::maxWindowSide;
inline constexpr double maxContentSide = 16000;

// Whether the window server may be given `frame`: finite and within its limits.
bool isSaneWindowFrame(const Rect& frame);

// "(x, y, width, height)" for log lines.
std::string describe(const Rect& frame);

// The menu-bar icon and its screen, as one pass reads them.
struct ScreenFrames {
    Rect icon;
    Rect screen;
    Rect visible;
    friend bool operator==(const ScreenFrames&, const ScreenFrames&) = default;
};

// What a pass goes on with: the frames it read when all three are sane
// (and they become the last sane set), else the last sane set, else
// nothing (the pass ends). `refusal` holds the line to log when the frames
// read were not sane.
struct FramesChoice {
    std::optional<ScreenFrames> use;
    std::optional<std::string> refusal;
};
FramesChoice chooseFrames(const ScreenFrames& read, std::optional<ScreenFrames>& lastSane);

// How tall the start sheet may grow below the icon.
double availableHeight(const Rect& icon, const Rect& visible);

// Where the confirmation card opens: on the display under the pointer,
// kept there for as long as one summons lasts, chosen afresh at the next.
class ConfirmScreenChooser {
public:
    struct Screens {
        std::vector<Rect> frames;    // every screen, in the system's order
        Point pointer;               // the pointer's location
        std::optional<Rect> target;  // the screen a session would use
        Rect fallback;               // the icon's screen
    };

    // Bookkeeping at the start of a pass; true when the card was freshly
    // summoned (confirming under a summons with no place chosen yet).
    bool beginPass(bool confirming, std::int64_t summons);

    // The card's screen frame; remembered for the summons while confirming.
    Rect choose(const Screens& screens, bool confirming, std::int64_t summons);

    struct Place {
        Rect frame;
        std::int64_t summons = 0;
    };
    const std::optional<Place>& place() const { return place_; }

private:
    std::optional<Place> place_;
};

// Whether a screen holds the pointer: the left and top edges belong to it,
// the right and bottom ones to the neighbour.
bool holdsPointer(const Rect& screen, Point pointer);

// The tour's pointing for one pass.
struct TourPointing {
    // The pointed-at rectangle in screen coordinates (the layout's tour anchor).
    std::optional<Rect> anchor;
    // Whether the scrim's geometry is to be written; other steps leave it.
    bool writesGeometry = false;
    // The cut-out in the scrim's own coordinates (origin at the screen's
    // top-left, y downward) and whether it is a capsule.
    std::optional<Rect> hole;
    bool capsule = false;
};

// `input` is the pass's layout input without a tour anchor; `sheetAnchor`
// is the rectangle the sheet recorded for the step (in the sheet's own
// coordinates, origin at its top-left, y downward), `sheetWidth` the sheet
// window's fitted width.
TourPointing pointTour(const SurfaceLayout::Input& input, const std::optional<Rect>& sheetAnchor, double sheetWidth);

// The tour scrim's and the hover preview's window levels, and whether the
// scrim lets clicks through to what lies below.
struct SurfaceLevels {
    std::int64_t scrim = 0;
    bool scrimIgnoresMouse = false;
    std::int64_t hover = 0;
    friend bool operator==(const SurfaceLevels&, const SurfaceLevels&) = default;
};
SurfaceLevels surfaceLevels(const std::optional<SurfaceLayout::Tour>& tour, std::int64_t mainMenuLevel);

// A side panel's horizontal entrance, signed so that it slides outward from
// the sheet: negative when pinned by its right edge, positive by its left.
double outwardEntrance(double dx, SurfaceEdge edge);

}  // namespace tarnhollow::ui
