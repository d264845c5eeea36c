/*
 * Lays out a tour card's buttons from the labels and actions handed in. body() owns one hover flag
 * for each of the two capsule buttons and passes it down twice, as the value to draw with and as
 * the handle the pointer callback writes to, so a hover leads to a redraw. The `large` input
 * selects a set of metrics that both capsules share, while the skip link has a single size.
 */
#include "TarnhollowUI/Tour/TourButtons.h"

#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

// The two sizes of the row: the callout's and the centred cards'.
struct TourButtonMetrics {
    // Text size first, then the padding above and below, then the padding at the sides.
    // tourButtonMetrics() fills the fields by position, so their order must not change.
    double primarySize, vertical, horizontal;
    double otherSize, otherVertical, otherHorizontal;
};

TourButtonMetrics tourButtonMetrics(bool large) {
    if (large) return {15, 12, 24, 14, 10, 14};
    return {13, 9, 16, 13, 8, 12};
}

}  // namespace

View TourButtons::body() const {
    auto hoverOther = state<bool>(false);
    auto hoverNext = state<bool>(false);
    // when() is handed finished views, so secondary() and skipLink() run even if their button is
    // not shown and must cope with an absent label or action.
    return HStack({.spacing = 2, .vertical = VerticalAlignment::center},
                  {
                      when(other.has_value(), secondary(*hoverOther, hoverOther)),
                      when(static_cast<bool>(skip), skipLink()),
                      Spacer(12),
                      primary(*hoverNext, hoverNext),
                  })
        .animation(Motion::fade(0.2), std::make_pair(*hoverOther, *hoverNext));
}

View TourButtons::primary(bool hover, const State<bool>& hoverState) const {
    const auto& p = environment().get<PaletteKey>();
    const auto m = tourButtonMetrics(large);
    View face = Text(next)
                    .font(Typeface::text(m.primarySize, FontWeight::medium))
                    .foreground(p.accentInk)
                    .padding(EdgeInsets{m.vertical, m.horizontal, m.vertical, m.horizontal})
                    .background(Shape::capsule().fill(p.accent))
                    .brightness(hover ? 0.04 : 0)
                    .contentShape(Shape::capsule());
    return Button(onNext, face)
        .buttonStyle(PressScale::make(0.985))
        .onHover([hoverState](bool inside) { hoverState.set(inside); })
        .accessibilityIdentifier("tour-next");
}

View TourButtons::secondary(bool hover, const State<bool>& hoverState) const {
    const auto& p = environment().get<PaletteKey>();
    const auto m = tourButtonMetrics(large);
    // value_or() covers the call made without a label, where dereferencing the optional would be
    // undefined. The content shape keeps the whole capsule clickable while its background is fully
    // transparent.
    View face = Text(other.value_or(""))
                    .font(Typeface::text(m.otherSize, FontWeight::regular))
                    .foreground(large ? p.sub : p.ink)
                    .padding(EdgeInsets{m.otherVertical, m.otherHorizontal, m.otherVertical, m.otherHorizontal})
                    .background(Shape::capsule().fill(standardGray().opacity(hover ? 0.1 : 0)))
                    .contentShape(Shape::capsule());
    return Button(onOther, face)
        .buttonStyle(PressScale::make(0.985))
        .onHover([hoverState](bool inside) { hoverState.set(inside); })
        .accessibilityIdentifier("tour-other");
}

View TourButtons::skipLink() const {
    const auto& p = environment().get<PaletteKey>();
    // The padding and the rectangular content shape extend the clickable area 8 pt beyond the
    // small text.
    View face = Text(std::string(core::Copy::skipTour))
                    .font(Typeface::text(12, FontWeight::regular))
                    .foreground(p.sub)
                    .padding(8)
                    .contentShape(Shape::rectangle());
    return Button(skip, face).buttonStyle(PressScale::make(0.985)).accessibilityIdentifier("tour-skip");
}

}  // namespace tarnhollow::ui
