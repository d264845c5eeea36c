/*
 * Lays out the current task's title under its label and, for the focusing-on block, a row of pills
 * below. `FocusingOn` takes the title and pill colours from the shared task helpers, then hands
 * the title, label opacity and gap on to `FocusHeader`.
 */
#include "TarnhollowUI/Backdrops/FocusHeader.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/CoverStyles.h"

namespace tarnhollow::ui {

using namespace platform::views;

View FocusHeader::body() const {
    const bool compact = input.compact;
    const double size = compact ? 80 : 34;
    // Tracking follows the type size: -0.34 at 34 points, -0.8 at 80.
    View title = Text(input.title)
                     .font(Font::system(size, FontWeight::light))
                     .tracking(-0.01 * size)
                     .foreground(coverTaskInk);
    // The title may wrap but keeps its full height, so a long one is not cut short. Only the full
    // form caps the width, at 900 points.
    title = title.multilineTextAlignment(TextAlignment::center)
                .lineSpacing(compact ? 0.1 * size : 0)
                .fixedSize(false, true)
                .frame({.maxWidth = compact ? std::nullopt : std::optional<double>(900)});
    return VStack(HorizontalAlignment::center, input.gap,
                  {smallCaps(core::Copy::focusingOn, {.size = compact ? 44.0 : 15.0,
                                                      .spacing = compact ? 8.8 : 3.9,
                                                      .alpha = input.labelAlpha}),
                   title});
}

View FocusingOn::body() const {
    const bool compact = input.compact;
    const double s = compact ? 28 : 16;
    const Size pill = compact ? Size{110, 12} : Size{36, 4};
    std::vector<View> pills;
    const auto lines = taskLines(input.props);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A radius of half the height rounds the ends fully: 2 for the 4-point pill, 6 for the
        // 12-point one.
        pills.push_back(Shape::roundedRectangle(pill.height / 2)
                            .fill(lines[i].pillColor())
                            .frame({.width = pill.width, .height = pill.height})
                            .id(static_cast<int>(i)));
    }
    // With the row's top padding the pills sit 16 + 6 = 22 points under the title, or 28 + 8 = 36
    // when compact.
    return VStack(HorizontalAlignment::center, s,
                  {FocusHeader({.title = currentTaskTitle(input.props),
                                .compact = compact,
                                .labelAlpha = compact ? 0.5 : 0.42,
                                .gap = s}),
                   HStack(VerticalAlignment::center, compact ? 20.0 : 8.0, ViewList(std::move(pills)))
                       .padding(Edges::top, compact ? 8 : 6)});
}

}  // namespace tarnhollow::ui
