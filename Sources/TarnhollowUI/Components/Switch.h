// Small drawn views without actions of their own: the on/off switch of
// setting rows, the level meter, the separator rule and the back chevron.
#pragma once

#include <optional>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// Shows a state only; the row around it takes the click and the label.
struct SwitchInputs {
    bool on = false;
    std::optional<Color> tint;  // none: the accent
};
struct Switch final : views::ComponentWith<Switch, SwitchInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// Bottom-aligned bars, lit from the leading end up to `level`.
struct MeterInputs {
    int level = 0;
    bool on = true;
    std::vector<double> heights;
    double barWidth = 4, spacing = 3;
};
struct Meter final : views::ComponentWith<Meter, MeterInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A full-width 0.5-pt separator in the palette's divider colour.
struct Rule final : views::ComponentOf<Rule> {
    views::View body() const override;
};
// Lays a rule along the top edge of a row without changing its size.
views::View ruledAbove(views::View row);

// The left-pointing chevron of back buttons, 14 × 14 pt, in the foreground.
struct ChevronLeftGlyph final : views::ComponentOf<ChevronLeftGlyph> {
    views::View body() const override;
};

}  // namespace tarnhollow::ui
