/*
 * Draws small indicators from their inputs and the palette in the environment. None of them keeps
 * state or handles a click, so a new look comes from being built again with other values, and the
 * switch and the meter animate when `on` changes.
 */
#include "TarnhollowUI/Components/Switch.h"

#include "Platform/Views/Views.h"

#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

View Switch::body() const {
    const auto& p = environment().get<PaletteKey>();
    Color track = on ? tint.value_or(p.accent) : p.switchOff;
    // The knob is 18 wide in a 38-wide track: offset 2 leaves 2 pt on the left when off, and
    // offset 18 ends at 36, leaving 2 pt on the right when on. It has its own, longer animation,
    // apart from the track's colour fade.
    View knob = Shape::circle()
                    .fill(Color::white())
                    .frame({.width = 18, .height = 18})
                    .shadow(Color::black(0.3), 1.5, 0, 1)
                    .offset(on ? 18 : 2, 0)
                    .animation(Motion::move(0.32), on);
    return ZStack(Alignment::leading(), {Shape::capsule().fill(track).frame({.width = 38, .height = 22}), knob})
        .animation(Motion::fade(0.25), on)
        .accessibilityElement(ChildrenMode::ignore)
        .accessibilityValue(on ? "on" : "off");
}

View Meter::body() const {
    const auto& p = environment().get<PaletteKey>();
    std::vector<View> bars;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        // The index is cast to int so that a negative level compares correctly and lights nothing.
        // Level 2 lights bars 0 and 1; a level beyond the number of bars lights them all.
        Color c = static_cast<int>(i) < level ? (on ? p.accent : p.sub) : p.divider;
        bars.push_back(Shape::roundedRectangle(barWidth / 3, CornerStyle::continuous)
                           .fill(c)
                           .frame({.width = barWidth, .height = heights[i]}));
    }
    return HStack(VerticalAlignment::bottom, spacing, ViewList(std::move(bars))).animation(Motion::fade(0.3), on);
}

View Rule::body() const {
    return Shape::rectangle()
        .fill(environment().get<PaletteKey>().divider)
        .frame({.height = 0.5, .maxWidth = infinity});
}

// An overlay takes no part in layout, so the row keeps its height.
View ruledAbove(View row) { return row.overlay(Rule(), Alignment::top()); }

View ChevronLeftGlyph::body() const {
    // The points are fixed offsets within a 14-pt box, not scaled to the rectangle, so they rely
    // on the frame set below. The tip is at (4.6, 7) and both arms run 4.2 across and 4.2 up or
    // down, a 45-degree angle.
    auto chevron = Shape::custom([](const Rect& r, const std::vector<double>&) {
        PathData d;
        d.moveTo({r.x + 8.8, r.y + 2.8});
        d.lineTo({r.x + 4.6, r.y + 7.0});
        d.lineTo({r.x + 8.8, r.y + 11.2});
        return d;
    });
    return chevron
        .stroke(ForegroundStyle{},
                StrokeStyle{.lineWidth = 1.6, .lineCap = LineCap::round, .lineJoin = LineJoin::round})
        .frame({.width = 14, .height = 14});
}

}  // namespace tarnhollow::ui
