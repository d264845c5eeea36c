/*
 * Draws the start sheet's pills and the labels inside them. DropdownButton joins its own hover
 * flag with the open state it reads from the flow's sheet model and passes both as plain values to
 * DropdownPill, which touches no model. The click goes back to the model, so a pill turns to its
 * open look only once the model says so. The labels take bare values and key their animations on
 * them.
 */
#include "TarnhollowUI/Sheet/SheetPills.h"

#include <numbers>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
using Menu = core::StartSheetModel::Menu;

std::string dropdownIdentifier(Menu menu) { return menu == Menu::duration ? "duration-menu" : "difficulty-menu"; }

View DropdownButton::body() const {
    auto hover = state<bool>(false);
    // The closures below capture copies of the shared pointer and the menu rather than this
    // component, so they hold whatever they need after body returns.
    auto model = flow;
    const bool open = flow->sheet().menu() == menu;
    const Menu which = menu;
    View pill = DropdownPill({.open = open, .hover = *hover, .height = 38, .value = value});
    return Button([model, which] { model->sheet().toggleMenu(which); }, pill)
        .buttonStyle(PressScale::make(0.985))
        .onHover([hover](bool inside) { hover.set(inside); })
        .anchorPreference<DropdownAnchors>([which](Anchor bounds) { return DropdownAnchors::Value{{which, bounds}}; })
        .accessibilityAddTraits(open ? traitButton | traitSelected : traitButton)
        .accessibilityIdentifier(dropdownIdentifier(menu));
}

View DropdownPill::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool reduce = Motion::reduce();
    const Shape shape = Shape::roundedRectangle(10, CornerStyle::continuous);
    // The rotation is given in radians, so 90 degrees becomes about 1.571. Open and closed lie
    // half a turn apart, which makes the chevron flip over when the menu toggles.
    const double turn = (open ? 90.0 : -90.0) * std::numbers::pi / 180;
    View chevron = View(ChevronLeftGlyph())
                       .rotationEffect(turn)
                       .foreground(p.sub)
                       .animation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.3, 0.85), open);
    // Open wins over hover: an open pill under the pointer keeps the selection tint. The tint is
    // layered over cardTop, so a clear fill leaves the plain card colour.
    const Color fill = open ? p.selection : hover ? p.hover : Color::clear();
    View row = HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                      {value.frame({.maxWidth = infinity, .alignment = Alignment::leading()}), chevron})
                   .foreground(p.ink)
                   .padding(EdgeInsets{0, 12, 0, 8})
                   .frame({.width = 188, .height = height})
                   .background(ZStack({shape.fill(p.cardTop), shape.fill(fill)}));
    const auto fade = Motion::fade(0.18);
    return hairline(row, open ? p.accent.opacity(0.55) : p.hairline, 10)
        .animation(fade, open)
        .animation(fade, hover)
        .contentShape(shape);
}

View DurationLabel::body() const {
    // The animation is keyed on this number, not on the optional, so going from no length to a
    // length of 0 changes nothing on screen. A value of 1 reads "1 minute", 0 reads "0 minutes".
    const std::int64_t shown = minutes.value_or(0);
    return HStack({.spacing = 5, .vertical = VerticalAlignment::firstTextBaseline},
                  {Text(std::to_string(shown))
                       .font(Typeface::numerals(15, FontWeight::bold))
                       .contentTransition(ContentTransition::numericText),
                   Text(unit(shown)).font(Font::system(15))})
        .animation(Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.35, 0.85), shown);
}

View DifficultyLabel::body() const {
    return HStack({.spacing = 9, .vertical = VerticalAlignment::center},
                  {CheckDot({.on = true, .size = 18}),
                   Text(std::string(core::label(mode)))
                       .font(Font::system(15, FontWeight::medium))
                       .contentTransition(ContentTransition::opacity)})
        .animation(Motion::fade(0.2), mode);
}

View CheckDot::body() const {
    const auto& p = environment().get<PaletteKey>();
    // All three layers exist in both states and differ only in colour, scale and opacity, so an
    // animation can blend them without inserting or removing views. The mark is half the dot's
    // size, 9 pt in an 18 pt dot.
    return ZStack({Shape::circle().fill(on ? p.accent : Color::clear()),
                   Shape::circle().strokeBorder(on ? Color::clear() : p.edge, 1.5),
                   Symbol("checkmark")
                       .font(Font::system(size * 0.5, FontWeight::bold))
                       .foreground(p.accentInk)
                       .scaleEffect(on ? 1 : 0.4)
                       .opacity(on ? 1 : 0)})
        .frame({.width = size, .height = size})
        .accessibilityHidden();
}

}  // namespace tarnhollow::ui
