/*
 * Computes the rectangles in one function, `place`, which measuring and placing both call, so the
 * reported height fits the final positions as long as the width is the same. `place` works in
 * passes: it breaks the subviews into lines, stretches the last one, then sets the positions line
 * by line.
 */
#include "TarnhollowUI/Settings/ChipFieldLayout.h"

#include <algorithm>

namespace tarnhollow::ui {

using namespace platform::views;

std::vector<Rect> ChipFieldLayout::place(const std::vector<Size>& sizes, double width) const {
    std::vector<Rect> rects;
    // Returning early also keeps `last` below from wrapping around at size zero.
    if (sizes.empty()) return rects;
    const std::size_t last = sizes.size() - 1;
    auto breakingWidth = [&](std::size_t i) {
        if (i == last && minimumLastWidth) return std::max(sizes[i].width, *minimumLastWidth);
        return sizes[i].width;
    };

    std::vector<std::vector<std::size_t>> lines(1);
    double x = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double w = breakingWidth(i);
        // `x` already includes the gap after the previous chip. With spacing 6, a minimum of 130
        // and width 200, chips of 60 and 50 bring `x` to 122; 122 + 130 exceeds 200, so the search
        // field starts a new line.
        if (x > 0 && x + w > width) {
            lines.emplace_back();
            x = 0;
        }
        lines.back().push_back(i);
        x += w + spacing;
    }

    std::vector<double> widths;
    for (const Size& size : sizes) widths.push_back(size.width);
    if (minimumLastWidth) {
        double used = 0;
        for (std::size_t i : lines.back())
            if (i != last) used += sizes[i].width + spacing;
        // The last subview takes what its line has left: all 200 in that example, or 300 - 122 =
        // 178 beside the chips at width 300. The minimum still holds when the whole width is
        // smaller.
        widths[last] = std::max(width - used, *minimumLastWidth);
    }

    rects.resize(sizes.size());
    double y = 0;
    for (const auto& line : lines) {
        double height = 0;
        for (std::size_t i : line) height = std::max(height, sizes[i].height);
        double lineX = 0;
        for (std::size_t i : line) {
            // Half the spare height goes above: a subview 22 high in a line of 28 starts 3 lower.
            rects[i] = Rect{lineX, y + (height - sizes[i].height) * 0.5, widths[i], sizes[i].height};
            lineX += widths[i] + spacing;
        }
        y += height + spacing;
    }
    return rects;
}

namespace {
std::vector<Size> chipIdealSizes(const std::vector<LayoutSubview>& subviews) {
    std::vector<Size> sizes;
    sizes.reserve(subviews.size());
    for (const auto& subview : subviews) sizes.push_back(subview.sizeThatFits(ProposedSize::unspecified()));
    return sizes;
}
}  // namespace

Size ChipFieldLayout::sizeThatFits(ProposedSize proposal, const std::vector<LayoutSubview>& subviews) const {
    const double width = proposal.width.value_or(fallbackWidth);
    double bottom = 0;
    for (const Rect& r : place(chipIdealSizes(subviews), width)) bottom = std::max(bottom, r.y + r.height);
    return {width, bottom};
}

void ChipFieldLayout::placeSubviews(const Rect& bounds, ProposedSize, const std::vector<LayoutSubview>& subviews) const {
    // `place` returns one rectangle per subview in the same order, so the index fits both lists.
    const auto rects = place(chipIdealSizes(subviews), bounds.width);
    for (std::size_t i = 0; i < subviews.size(); ++i) {
        subviews[i].place({bounds.x + rects[i].x, bounds.y + rects[i].y}, UnitPoint::topLeading(),
                          ProposedSize{rects[i].width, rects[i].height});
    }
}

}  // namespace tarnhollow::ui
