/*
 * Builds the top of the reservation editor from its model and sends name edits back to it. Typing
 * goes through typeName into the model's field text, and commitName is called separately, on
 * Return or when focus is lost. The one piece of view state is the focus flag, which the text
 * field, the pencil and the box's outline share. The lock banner and the notice row only lay out
 * the values they were built with; the notice's button runs the action it was given.
 */
#include "TarnhollowUI/Schedule/EditorTitle.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using Field = core::ReservationEditorModel::Field;

View EditorTitle::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto focused = state<bool>(false);
    // The closures below hold their own shared pointer to the model, so they stay valid after this
    // component value is gone.
    const auto editor = model;
    const bool canEdit = model->canEdit(Field::name);
    const Font titleFont = Font::title().weighted(FontWeight::semibold);

    TextFieldOptions options;
    options.focused = Binding<bool>([focused] { return *focused; },
                                    [focused, editor](bool now) {
                                        // The old value must be read before set() replaces it, or
                                        // the step from focused to unfocused could not be seen. A
                                        // repeated false, or gaining focus, commits nothing.
                                        // Return followed by leaving the field calls commitName
                                        // twice, once from onSubmit and once from here.
                                        const bool was = *focused;
                                        focused.set(now);
                                        if (was && !now) editor->commitName();
                                    });
    options.onSubmit = [editor] { editor->commitName(); };
    // The binding keeps no copy of the text: it reads nameField and writes through typeName, so
    // whatever the model makes of the input is what the field shows. The default name is an
    // overlay in the full ink colour, so it looks like a real title while nameField stays empty.
    // It ignores presses, which would otherwise land on the text instead of the field beneath.
    View field = View(TextField(Binding<std::string>([editor] { return editor->nameField(); },
                                                     [editor](std::string text) { editor->typeName(std::move(text)); }),
                                options))
                     .overlay(when(model->nameField().empty(), Text(model->current().defaultName())
                                                                   .font(titleFont)
                                                                   .foreground(p.ink)
                                                                   .lineLimit(1)
                                                                   .allowsHitTesting(false)),
                              Alignment::leading())
                     .font(titleFont)
                     .frame({.minHeight = 32})
                     .disabled(!canEdit)
                     .accessibilityLabel("Reservation name")
                     .accessibilityHint("Type a name, or leave blank to use the selected apps")
                     .accessibilityIdentifier("editor-name");
    // Setting the shared flag is enough to move the keyboard, since the field's focus binding
    // reads it. The pencil is disabled along with the field, so it cannot ask for focus while the
    // name may not be edited.
    View pencil = View(Button([focused] { focused.set(true); },
                              Symbol("pencil").font(Font::body()).foreground(p.accent).frame({.width = 24, .height = 28}))
                           .buttonStyle(BareButton::make()))
                      .disabled(!canEdit)
                      .accessibilityLabel("Edit reservation name")
                      .help("Edit reservation name");
    const Shape box = Shape::roundedRectangle(8, CornerStyle::continuous);
    // The outline is chosen by the focus flag, and the fade is tied to that same flag, so other
    // changes, such as typing, do not set it off.
    View nameBox = HStack(VerticalAlignment::center, 8.0, {field, pencil})
                       .padding(Edges::horizontal, 10)
                       .padding(Edges::vertical, 6)
                       .background(box.fill(p.cardTop.opacity(p.dark ? 0.25 : 0.55)))
                       .overlay(*focused ? box.strokeBorder(p.accent, 2) : box.strokeBorder(p.hairline, hairlineWidth(p)))
                       .animation(Motion::fade(0.25), *focused);
    return VStack(HorizontalAlignment::leading, 8.0,
                  {Text("Reservation name").font(Font::subheadline().weighted(FontWeight::semibold)).foreground(p.sub),
                   nameBox,
                   Text(model->subtitle())
                       .font(Font::system(13))
                       .foreground(p.sub)
                       .accessibilityIdentifier("editor-subtitle")});
}

View LockBannerView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const Shape shape = Shape::roundedRectangle(14, CornerStyle::continuous);
    // The detail may wrap within the width but keeps its full height, so a long text makes the
    // banner taller and is not cut short. Accessibility reads icon, title and detail as one
    // element.
    return HStack(VerticalAlignment::top, 11.0,
                  {Symbol("lock.fill").font(Font::system(14)).foreground(p.accent).padding(Edges::top, 1),
                   VStack(HorizontalAlignment::leading, 2.0,
                          {Text(banner.title).font(Font::system(13, FontWeight::semibold)).foreground(p.accent),
                           Text(banner.detail).font(Font::system(12)).foreground(p.sub).fixedSize(false, true)}),
                   Spacer(0)})
        .padding(EdgeInsets{12, 14, 12, 14})
        .background(shape.fill(p.selection))
        .overlay(shape.strokeBorder(p.accent.opacity(0.25), 0.5))
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityIdentifier("editor-lock");
}

View NoticeRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Without an action this stays a default-built View and still takes its place in the row
    // below.
    View button;
    if (action) {
        button = View(Button(action->run, Text(action->title)
                                              .font(Font::system(12, FontWeight::semibold))
                                              .foreground(p.accentInk)
                                              .padding(Edges::horizontal, 10)
                                              .frame({.height = 26})
                                              .background(Shape::roundedRectangle(7, CornerStyle::continuous)
                                                              .fill(p.accent)))
                          .buttonStyle(PressScale::make(0.985)))
                     .accessibilityIdentifier("editor-move-it");
    }
    // The children stay separate for accessibility, unlike in the banner, because the button has
    // to be reachable on its own. The text takes the spare width and pushes the button to the
    // trailing edge.
    return HStack(VerticalAlignment::center, 10.0,
                  {Shape::circle().fill(p.warn).frame({.width = 7, .height = 7}),
                   Text(text)
                       .font(Font::system(12))
                       .foreground(p.warn)
                       .fixedSize(false, true)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                   button})
        .padding(EdgeInsets{10, 12, 10, 12})
        .background(Shape::roundedRectangle(12, CornerStyle::continuous).fill(p.warn.opacity(0.1)))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("editor-notice");
}

}  // namespace tarnhollow::ui
