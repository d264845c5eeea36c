/*
 * Builds a search box and a row separator out of plain views. The box edits the caller's text
 * through its binding and holds just its own focus flag, which the text field writes and the ring
 * reads. RowHairline is a set of options whose apply wraps the row in a private view, because the
 * palette can be read from the environment only inside a body.
 */
#include "TarnhollowUI/Components/SearchField.h"

#include "Platform/Views/Views.h"

#include "Platform/Views/Controls.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

View SearchField::body() const {
    auto focused = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    View field = TextField(text, {.placeholder = placeholder, .focused = focused.binding()})
                     .font(Font::system(14))
                     .accessibilityIdentifier(identifier);
    View row = HStack(VerticalAlignment::center, 8.0,
                      {Symbol("magnifyingglass")
                           .font(Font::system(13, FontWeight::medium))
                           .foreground(p.sub)
                           .accessibilityHidden(),
                       field})
                   .padding(Edges::horizontal, 12)
                   .frame({.height = height})
                   .background(Shape::capsule().fill(p.hover));
    // The ring is present even without focus, in a clear colour, and ignores clicks so that they
    // reach the field beneath.
    return hairline(row, p.divider)
        .overlay(Shape::capsule().strokeBorder(*focused ? p.accent : Color::clear(), 2).allowsHitTesting(false));
}

namespace {
struct RowHairlineView final : ComponentOf<RowHairlineView> {
    RowHairline options;
    View row;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        // Bottom alignment puts the 0.5-pt line just inside the row, so moving it by half the gap
        // plus 0.25 centres it: a gap of 8 gives 4.25, and the line covers 3.75 to 4.25 below the
        // row. `quiet` changes the opacity rather than removing the line, which lets it fade.
        View line = when(options.shown, Shape::rectangle()
                                            .fill(p.divider)
                                            .frame({.height = 0.5, .maxWidth = infinity})
                                            .padding(Edges::leading, options.inset)
                                            .offset(0, options.gap * 0.5 + 0.25)
                                            .opacity(options.quiet ? 0 : 1)
                                            .animation(Motion::fade(0.18), options.quiet)
                                            .allowsHitTesting(false));
        return row.overlay(line, Alignment::bottom());
    }
};
}  // namespace

View RowHairline::apply(View row) const {
    RowHairlineView v;
    v.options = *this;
    v.row = std::move(row);
    return v;
}

}  // namespace tarnhollow::ui
