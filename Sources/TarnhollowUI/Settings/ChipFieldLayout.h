// A token-field layout: chips flow left to right in wrapping lines, a chip
// that does not fit on the current line starts the next one, and the last
// subview (the search field of the always-allowed apps) can be given a
// minimum width for line breaking and then stretched to the end of its line.
//
// The layout keeps nothing between runs: measuring and placing each lay out
// every subview again at its ideal size. Subviews are centred vertically in
// their line, lines are `spacing` apart, and no trailing spacing counts in
// the height. A subview is never moved off an empty line, so one wider than
// the width sits alone on its line and overflows it.
#pragma once

#include <optional>
#include <vector>

#include "Platform/Views/Controls.h"

namespace tarnhollow::ui {

struct ChipFieldLayout final : platform::views::Layout {
    ChipFieldLayout(double spacing, std::optional<double> minimumLastWidth)
        : spacing(spacing), minimumLastWidth(minimumLastWidth) {}
    double spacing;
    std::optional<double> minimumLastWidth;

    // The width used when the proposal gives none.
    static constexpr double fallbackWidth = 400;

    // One rectangle per subview size, in order, relative to the layout's
    // origin, for the available width.
    std::vector<platform::views::Rect> place(const std::vector<platform::views::Size>& sizes, double width) const;

    // The proposed width (400 without one) by the lowest bottom edge.
    platform::views::Size sizeThatFits(platform::views::ProposedSize proposal,
                                       const std::vector<platform::views::LayoutSubview>& subviews) const override;
    void placeSubviews(const platform::views::Rect& bounds, platform::views::ProposedSize proposal,
                       const std::vector<platform::views::LayoutSubview>& subviews) const override;
};

}  // namespace tarnhollow::ui
