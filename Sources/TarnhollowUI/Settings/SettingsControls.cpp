/*
 * Turns the texts, flags and callbacks a settings view hands over into drawn rows and fields. The
 * clickable rows share one order: lay out and pad the content, give the padded area a content
 * shape, wrap it in `tappable`, then describe the result to accessibility. A row that acts as one
 * control combines its texts into one element, while a row or list that holds other controls
 * contains them, so each stays reachable. Only the link row keeps state of its own, a hover flag.
 */
#include "TarnhollowUI/Settings/SettingsControls.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;

// A free function has no environment to read, so the caller passes the palette it already holds.
View rowChevron(const Palette& p) { return Text("\u203A").font(Font::system(17)).foreground(p.sub); }

View choiceList(std::vector<View> rows, const std::optional<std::string>& empty, const Palette& p,
                const std::string& label, const std::string& identifier) {
    // `rows` is not checked here: the caller passes `empty` only when it has no rows. With both
    // given, the line would stand below the rows.
    if (empty) {
        rows.push_back(Text(*empty)
                           .font(Font::system(13))
                           .foreground(p.sub)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                           .padding(EdgeInsets{9, 10, 9, 10}));
    }
    return VStack(HorizontalAlignment::center, 1.0, ViewList(std::move(rows)))
        .padding(4)
        .background(Shape::roundedRectangle(16).fill(p.hover))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityLabel(label)
        .accessibilityIdentifier(identifier);
}

View NavBar::body() const {
    // `this->` is needed, because inside its own initializer a plain `title` already means the new
    // local view and not the text.
    View title = Text(this->title).font(Font::system(17, FontWeight::semibold)).tracking(-0.17);
    View backButton = CircleButton({.size = 32,
                                    .filled = false,
                                    .cornerRadius = std::nullopt,
                                    .rotatesOnHover = false,
                                    .tooltip = "Back",
                                    .action = back,
                                    .label = ChevronLeftGlyph()})
                          .accessibilityIdentifier("back");
    // The title and the button lie in separate layers, so the title is centred on the whole bar.
    // In one HStack the 32-wide button would push it off centre. The Spacer holds the button at
    // the leading end.
    return ZStack({title, HStack({backButton, Spacer()})}).frame({.height = 32}).padding(Edges::horizontal, 2);
}

View SectionLabel::body() const {
    const auto& p = environment().get<PaletteKey>();
    return Text(text)
        .font(Font::system(12, FontWeight::semibold))
        .foreground(p.sub)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(Edges::horizontal, 6);
}

View SettingLabel::body() const {
    const auto& p = environment().get<PaletteKey>();
    // fixedSize(false, true) leaves the detail's width to the row and takes the full height the
    // wrapped text needs.
    return VStack(HorizontalAlignment::leading, 2.0,
                  {Text(label).font(Font::system(14)),
                   Text(detail).font(Font::system(12)).foreground(p.sub).fixedSize(false, true)});
}

std::string settingToggleIdentifier(const std::string& label, const std::optional<std::string>& id) {
    // Only a missing `id` falls back to the label: no id with the label "Sounds" gives
    // "toggle-Sounds", while an id that is present but empty is returned as it is.
    return id ? *id : "toggle-" + label;
}

View SettingToggle::body() const {
    // The switch gets only the state to draw and no callback; the click belongs to the row around
    // it. The rectangular content shape makes the padding and the gap before the switch clickable
    // too.
    View row = HStack(VerticalAlignment::center, 12.0,
                      {View(SettingLabel({.label = label, .detail = detail}))
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                       Switch({.on = on})})
                   .padding(Edges::vertical, 11)
                   .padding(Edges::horizontal, 6)
                   .contentShape(Shape::rectangle());
    return tappable(row, flip)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityValue(on ? "on" : "off")
        .accessibilityIdentifier(settingToggleIdentifier(label, identifier));
}

View settingChoiceRow(const std::string& label, const std::string& detail, const std::string& identifier,
                      View pills) {
    // `contain` leaves each pill its own element and identifier; a row "snooze" with a pill titled
    // "5 min" holds "snooze-5 min".
    return VStack(HorizontalAlignment::leading, 8.0, {SettingLabel({.label = label, .detail = detail}), pills})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(Edges::vertical, 11)
        .padding(Edges::horizontal, 6)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier(identifier);
}

View LinkRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    const Shape shape = Shape::roundedRectangle(14);
    View row = HStack(VerticalAlignment::center, 12.0,
                      {VStack(HorizontalAlignment::leading, 2.0,
                              {Text(title).font(Font::system(14)),
                               Text(detail).font(Font::system(12)).foreground(p.sub).fixedSize(false, true)})
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                       rowChevron(p)})
                   .padding(Edges::vertical, 10)
                   .padding(Edges::horizontal, 12)
                   .background(shape.fill(*hover ? p.hover : Color::clear()));
    // The flag is set outside any animation, so the fill switches at once even while something
    // around the row is moving. The outline and the content shape use the same radius of 14.
    row = hairline(row, p.hairline, 14).contentShape(shape).onHover([hover](bool inside) {
        withoutAnimation([&] { hover.set(inside); });
    });
    return tappable(row, action)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityIdentifier(identifier);
}

View CapsuleField::body() const {
    const auto& p = environment().get<PaletteKey>();
    View field = TextField(text, {.placeholder = placeholder, .onSubmit = submit}).font(Font::system(14));
    // Set before the padding and the outline are added, so the identifier belongs to the text
    // field itself and not to the capsule around it.
    if (!identifier.empty()) field = field.accessibilityIdentifier(identifier);
    return hairline(field.padding(Edges::vertical, 9).padding(Edges::horizontal, 14), p.hairline);
}

}  // namespace tarnhollow::ui
