// Where the floating surfaces go. `SurfaceLayout` decides, for every surface
// at once, whether it is shown, whether it takes the keyboard and where its
// top corner is pinned, from a snapshot of the flow and of the screen
// geometry. It reads nothing else and touches no window, so the whole
// placement policy is one pure function.
//
// Coordinates are global screen points with y growing upward (a rectangle's
// maxY is its top edge), the frames the surface windows are placed in; the
// conversion from the desktop's top-left frames happens where the windows
// are moved.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "Platform/Graphics/Geometry.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// The floating surfaces, in the order the controller applies them.
enum class SurfaceID {
    sheet,
    tabs,
    hover,
    permission,
    preflight,
    menu,
    confirm,
    breakCard,
    summary,
    fullScreen,
    tourScrim,
    tourCallout,
    tourDemo,
    feedback,
    account,
    update,
    headsUp,
};

inline constexpr std::size_t surfaceCount = 17;

inline constexpr std::array<SurfaceID, surfaceCount> allSurfaceIDs{
    SurfaceID::sheet,     SurfaceID::tabs,        SurfaceID::hover,     SurfaceID::permission, SurfaceID::preflight,
    SurfaceID::menu,      SurfaceID::confirm,     SurfaceID::breakCard, SurfaceID::summary,    SurfaceID::fullScreen,
    SurfaceID::tourScrim, SurfaceID::tourCallout, SurfaceID::tourDemo,  SurfaceID::feedback,   SurfaceID::account,
    SurfaceID::update,    SurfaceID::headsUp,
};

std::string_view surfaceName(SurfaceID id);

// Which vertical edge of a surface is pinned to `SurfacePlacement::x`.
enum class SurfaceEdge { left, right };

// One pinned top corner; the surface's size comes from its content.
struct SurfacePlacement {
    double top = 0;
    double x = 0;
    SurfaceEdge edge = SurfaceEdge::left;
    friend bool operator==(const SurfacePlacement&, const SurfacePlacement&) = default;
};

struct SurfaceState {
    bool shown = false;
    // Takes the keyboard while shown (stored whether or not it is shown).
    bool key = false;
    // Absent: leave the surface where it is.
    std::optional<SurfacePlacement> placement;
    friend bool operator==(const SurfaceState&, const SurfaceState&) = default;
};

class SurfaceLayout {
public:
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using Phase = core::AppFlow::Phase;
    using Page = core::AppFlow::Page;
    using Tour = core::AppFlow::Tour;

    // The controller's snapshot of the flow and the screens.
    struct Input {
        Phase phase = Phase::idle;
        Page page = Page::main;
        bool panelOpen = false;
        // From the top of the sheet (or the tab panel) to the hovered row (or
        // tab); absent without hover or without a recorded top.
        std::optional<double> hoverTop;
        bool hoverInPanel = false;
        bool menuOpen = false;
        bool confirming = false;
        bool fullScreenPreview = false;
        bool feedbackOverSheet = false;
        bool accountOverSheet = false;
        std::optional<Tour> tour;
        bool consentCardShown = false;
        // What the current tour step points at, in screen coordinates.
        std::optional<Rect> tourAnchor;
        Rect icon;           // the menu-bar icon's frame
        Rect screen;         // the frame of the icon's screen
        Rect visible;        // that screen without menu bar and dock
        Rect confirmScreen;  // the screen chosen for the confirmation card
        Size confirmSize;    // zero while not confirming
        bool updateShown = false;
        Size updateSize;
        std::optional<Rect> updateScreen;  // the main screen's visible frame
        bool headsUpShown = false;
        // A summary exists and its session was not ended early.
        bool summaryCompleted = false;
    };

    // Fixed measures of the arrangement.
    static constexpr double margin = 12;
    static constexpr double gap = 14;
    static constexpr double sheetWidth = 430;
    static constexpr double tabPanelWidth = 360;
    static constexpr double hoverWidth = 350;
    static constexpr double calloutWidth = 340;

    explicit SurfaceLayout(const Input& input);

    const SurfaceState& operator[](SurfaceID id) const { return states[static_cast<std::size_t>(id)]; }

    // One state for every surface, indexed by `SurfaceID`.
    std::array<SurfaceState, surfaceCount> states{};
};

}  // namespace tarnhollow::ui
