/*
 * Lays out one toast with a single button and has its text announced on appearing. The button
 * calls the host's undo or dismiss and does nothing else, so the toast stays until the host takes
 * it away.
 */
#include "TarnhollowUI/Schedule/EditorToast.h"

#include "Platform/Views/Pointer.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

View EditorToast::body() const {
    // Both halves are needed: a toast that can be undone but comes without an undo function gets
    // the OK button, so the button never calls an empty undo.
    const bool offersUndo = toast.canUndo && static_cast<bool>(undo);
    const Font buttonFont = Font::system(13, FontWeight::semibold);
    View button = offersUndo
                      ? View(Button(undo, Text("Undo")
                                              .font(buttonFont)
                                              .padding(Edges::horizontal, 12)
                                              .frame({.height = 28})
                                              .background(Shape::roundedRectangle(8, CornerStyle::continuous)
                                                              .fill(Color::white().opacity(0.16))))
                                 .buttonStyle(BareButton::make()))
                            .accessibilityIdentifier("editor-undo")
                      : View(Button(dismiss, Text("OK").font(buttonFont).padding(Edges::horizontal, 12).frame(
                                                 {.height = 28}))
                                 .buttonStyle(BareButton::make()));
    // The closure takes its own copy of the text, so it does not depend on this component value
    // still existing. It runs on appearing, so a new text in a toast already on screen is not
    // announced by it.
    const std::string text = toast.text;
    return HStack(VerticalAlignment::center, 12.0,
                  {Text(toast.text)
                       .font(Font::system(14, FontWeight::medium))
                       .lineLimit(3)
                       .fixedSize(false, true)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                   button})
        .foreground(Color::white())
        .padding(EdgeInsets{8, 16, 8, 10})
        .frame({.minHeight = 40})
        .background(Shape::capsule(CornerStyle::continuous).fill(Palette::shadowInk().opacity(0.9)))
        .shadow(Palette::shadowInk().opacity(0.25), 14, 0, 8)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("editor-toast")
        .onAppear([text] { announce(text, 50); });
}

}  // namespace tarnhollow::ui
