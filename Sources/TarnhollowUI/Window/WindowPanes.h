// The faces the main window's panes and buttons wear: a frosted pane of a
// tint (corner radius 20), the face of a button on a pane (a card fill that
// brightens under the pointer, with a hairline), and the primary button's
// blue gradient face with its optional top edge light and its glow.
#pragma once

#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/WindowGlass.h"

namespace tarnhollow::ui {

platform::views::View windowPane(platform::views::View content, PaneTint tint);

struct PaneButtonFace {
    Palette palette;
    double radius = 12;
    double rest = 0.6;  // the fill's opacity while the pointer is elsewhere
    bool hover = false;
    platform::views::View apply(platform::views::View label) const;
};

struct PrimaryButtonFace {
    double radius = 14;
    bool edgeLight = true;
    double glowOpacity = 0.3, glowRadius = 8, glowY = 6;
    platform::views::View apply(platform::views::View label) const;
};

}  // namespace tarnhollow::ui
