/*
 * Draws the marks that slide between segments and rows. Each pill carries a matched-geometry id
 * inside a namespace string that its owner passes in, so the view system can treat the old and the
 * new pill as one moving shape. PillTrack builds its buttons afresh from the segments it is given
 * and keeps no selection; a click runs the segment's action, and the pill moves on a later build
 * with another chosen segment.
 */
#include "TarnhollowUI/Components/PillSegmented.h"

#include "Platform/Views/Views.h"

#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

std::string newPillNamespace() {
    // Counted up before use, so the first name is "pills-1" and no two calls in a run share one.
    static std::uint64_t next = 0;
    return "pills-" + std::to_string(++next);
}

View SegmentPill::body() const {
    const auto& p = environment().get<PaletteKey>();
    Shape shape = Shape::roundedRectangle(radius, CornerStyle::continuous);
    return ZStack({shape.fill(p.cardTop), when(edged && p.dark, shape.strokeBorder(p.hairline, 1))})
        .shadow(Color::rgb8(24, 35, 74, p.dark ? 0.5 : 0.18), 1.5, 0, 1)
        .matchedGeometryEffect("pill", ns);
}

View PillTrack::body() const {
    const auto& p = environment().get<PaletteKey>();
    std::vector<View> views;
    for (const auto& s : segments) {
        // The unbounded width lets segments share the track evenly, and the rectangular content
        // shape makes the blank space around a label clickable.
        View face = Text(s.label)
                        .font(Font::system(13, s.chosen ? FontWeight::semibold : FontWeight::medium))
                        .lineLimit(1)
                        .frame({.maxWidth = infinity, .minHeight = 28})
                        .background(when(s.chosen, SegmentPill({.radius = 8, .edged = pillEdge, .ns = ns})))
                        .contentShape(Shape::rectangle());
        views.push_back(Button(s.action, face)
                            .buttonStyle(BareButton::make())
                            .accessibilityIdentifier(s.id)
                            .accessibilityAddTraits(s.chosen ? traitSelected : traitNone)
                            .id(s.id));
    }
    // An index of -1, when no item is selected, is still a value to animate from. Dimming also
    // follows the surrounding environment, so a control disabled from outside looks the same as
    // one with `enabled` false.
    return HStack(VerticalAlignment::center, 0.0, ViewList(std::move(views)))
        .padding(3)
        .background(Shape::roundedRectangle(11, CornerStyle::continuous).fill(p.track))
        .animation(Motion::move(0.3), selectedIndex)
        .disabled(!enabled)
        .opacity(enabled && environment().isEnabled ? 1 : 0.5);
}

View selectionPill(View row, bool on, const std::string& ns, Color fill, double radius, std::optional<Color> ring) {
    Shape shape = Shape::roundedRectangle(radius, CornerStyle::continuous);
    View pill = when(on, ZStack({shape.fill(fill), ring ? shape.strokeBorder(*ring, 1.5) : EmptyView()})
                             .matchedGeometryEffect("selection", ns));
    return row.background(pill);
}

// Its id differs from the one in selectionPill, so a list can use one namespace for both. Within a
// namespace, at most one row should be `on` for each kind.
View hoverPill(View row, bool on, const std::string& ns, Color fill, double radius) {
    View pill = when(on, Shape::roundedRectangle(radius, CornerStyle::continuous)
                             .fill(fill)
                             .matchedGeometryEffect("hover", ns)
                             .transition(Transition::opacity().animation(Motion::fade(0.18))));
    return row.background(pill);
}

}  // namespace tarnhollow::ui
