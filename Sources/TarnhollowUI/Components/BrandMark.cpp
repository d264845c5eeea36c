/*
 * Builds small drawings out of shapes, symbols and text, coloured from the environment's palette
 * or by the caller. The brand mark derives all its measures from one size and uses the pie for its
 * centre; the pill and the chip have fixed measures and differ only in the content and colour they
 * are given.
 */
#include "TarnhollowUI/Components/BrandMark.h"

#include "Platform/Views/Views.h"

#include <algorithm>
#include <numbers>

#include "Platform/Views/Controls.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

Shape Pie(double fraction) {
    // The fraction is the shape's data, but an animation never moves it: the
    // path reads it straight, so a change is drawn at once.
    return Shape::custom([fraction](const Rect& r, const std::vector<double>&) {
        PathData d;
        Point c{r.x + r.width / 2, r.y + r.height / 2};
        double radius = std::min(r.width, r.height) / 2;
        // Without this a zero fraction would still give a closed path from the centre to the rim,
        // with no area but visible as a line when stroked.
        if (fraction == 0 || radius <= 0) return d;
        // Angle zero points to three o'clock, so a quarter turn back starts at twelve. A fraction
        // of 0.25 then ends at angle 0, three o'clock.
        double start = -std::numbers::pi / 2;
        d.moveTo(c);
        d.arc(c, radius, start, start + fraction * 2 * std::numbers::pi, true);
        d.close();
        return d;
    });
}

// At size 100 the inner padding of 24 on each side leaves 52 for the ring, which is 6 thick. The
// pie is inset by 11 more and is 30 across, which leaves a gap of 5 between the two.
View WrenletMark::body() const {
    const auto& p = environment().get<PaletteKey>();
    double s = size;
    LinearGradient tile{stopsOf({p.accent.opacity(0.85), p.accent}), UnitPoint::top(), UnitPoint::bottom()};
    View inner = ZStack({Shape::circle().strokeBorder(Color::white(), 0.06 * s),
                         Pie(0.62).fill(Color::white()).padding(0.11 * s)})
                     .padding(0.24 * s);
    return Shape::roundedRectangle(0.27 * s, CornerStyle::continuous)
        .fill(tile)
        .overlay(inner)
        .frame({.width = s, .height = s})
        .shadow(p.accent.opacity(0.3), 0.12 * s, 0, 0.05 * s)
        .accessibilityHidden();
}

// The fade is tied to the text, so a new text is what starts it.
View StatusPill::body() const {
    return HStack(VerticalAlignment::center, 7.0,
                  {Shape::circle().fill(color).frame({.width = 7, .height = 7}),
                   Text(text)
                       .font(Font::system(13, FontWeight::medium))
                       .foreground(color)
                       .lineLimit(1)
                       .contentTransition(ContentTransition::opacity)})
        .padding(EdgeInsets{6, 12, 6, 12})
        .background(Shape::capsule().fill(color.opacity(0.1)))
        .animation(Motion::fade(0.25), text);
}

// The symbol has a fixed width of 18, so texts line up when chips are stacked. A long text shrinks
// to 85 percent at most, from 12 points to 10.2. The frame comes before the background so that the
// tile spans the full width.
View FactChip::body() const {
    const auto& p = environment().get<PaletteKey>();
    return HStack(VerticalAlignment::center, 8.0,
                  {Symbol(symbol).font(Font::system(12, FontWeight::medium)).foreground(p.accent).frame({.width = 18}),
                   Text(text).font(Font::system(12)).foreground(p.ink).lineLimit(1).minimumScaleFactor(0.85)})
        // Fills the width offered with the content at the leading edge.
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(EdgeInsets{7, 10, 7, 10})
        .background(Shape::roundedRectangle(9, CornerStyle::continuous).fill(p.hover));
}

}  // namespace tarnhollow::ui
