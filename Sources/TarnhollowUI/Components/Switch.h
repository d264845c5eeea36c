// Small drawn views without actions of their own: the on/off switch of
// setting rows, the level meter, the separator rule and the back chevron.
#pragma once

#include <optional>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// Shows a state only; the row around it takes the click and the label.
struct Switch final : views::ComponentOf<Switch> {
    explicit Switch(bool on, std::optional<Color> tint = std::nullopt) : on(on), tint(tint) {}
    bool on;
    std::optional<Color> tint;
    views::View body() const override;
};

// Bottom-aligned bars, lit from the leading end up to `level`.
struct Meter final : views::ComponentOf<Meter> {
    Meter(int level, bool on, std::vector<double> heights, double barWidth, double spacing)
        : level(level), on(on), heights(std::move(heights)), barWidth(barWidth), spacing(spacing) {}
    int level;
    bool on;
    std::vector<double> heights;
    double barWidth, spacing;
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
