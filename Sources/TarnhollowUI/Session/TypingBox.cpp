/*
 * Draws the challenge from two sources: the passage, the placeholder and the status line come from
 * the `exit` copy handed over at construction, while the field's text comes from the live flow
 * through a binding. A keystroke runs from the editor through the binding's setter into the flow's
 * `typed`, and the text shown afterwards is whatever the flow then holds. The passage on top is
 * display only and takes no input.
 */
#include "TarnhollowUI/Session/TypingBox.h"

#include <algorithm>

#include "Platform/Foundation/Text.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
namespace unicode = platform::foundation::text;

namespace {

Color typingWrongEdge() { return Color::rgb8(214, 69, 69); }
Color typingWrongText() { return Color::rgb8(201, 60, 60); }

// The passage with its typed beginning set off. The flow keeps only a typed
// text that begins the passage, so the two runs read as the whole passage;
// the cut is clamped all the same, so no text can run past its end.
View typingPassage(const std::string& typed, const Palette& p) {
    const std::string_view passage = core::ExitRules::passage;
    // The cut counts bytes, so the typed text is composed before it is measured: an é entered as e
    // plus a combining accent takes three bytes in UTF-8, but two once composed. Without the
    // minimum, `substr` below would throw for a start beyond the passage's end.
    const std::size_t cut = std::min(unicode::normalizedNFC(typed).size(), passage.size());
    View runs = (Text(std::string(passage.substr(0, cut))).foreground(p.accent) +
                 Text(std::string(passage.substr(cut))).foreground(p.sub))
                    .font(Font::system(14))
                    .lineSpacing(5)
                    .padding(EdgeInsets{12, 14, 12, 14})
                    .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    return hairline(runs, p.hairline, 12);
}

}  // namespace

View TypingBox::body() const {
    auto focused = state<bool>(true);
    const auto& p = environment().get<PaletteKey>();
    // One flag steers the edge colour, the shadow, the fade between the two looks and the status
    // line, so they change in the same drawing.
    const bool wrong = exit.typeError();
    auto model = flow;
    // Both closures hold the flow itself and not `exit`, which is only a copy and would go stale
    // as the user types. The getter looks up the active session at each read and gives an empty
    // text when there is none, so the field can still be read after the session has ended. The
    // setter passes on the field's whole text, not the single edit.
    Binding<std::string> text([model] { return model->active() ? model->active()->exit.typed() : std::string(); },
                              [model](std::string typed) { model->typed(typed); });
    // No undo either: the field holds exactly the characters typed, and an
    // undone mistake would put back a whole text at once.
    View field = TextEditor(text, {.refusesPaste = true,
                                   .focused = focused.binding(),
                                   .scrollBackgroundHidden = true,
                                   .allowsUndo = false})
                     .frame({.height = 70})
                     .overlay(when(exit.typed().empty(), Text(std::string(Copy::startTyping))
                                                             .font(Font::system(14))
                                                             .foreground(p.sub)
                                                             .padding(EdgeInsets{2, 7, 0, 0})
                                                             .allowsHitTesting(false)
                                                             .accessibilityHidden()),
                              Alignment::topLeading())
                     .padding(Edges::vertical, 6)
                     .padding(Edges::horizontal, 8)
                     .overlay(Shape::roundedRectangle(12, CornerStyle::continuous)
                                  .strokeBorder(wrong ? typingWrongEdge() : p.hairline, 1)
                                  .allowsHitTesting(false))
                     .shadow(wrong ? typingWrongEdge().opacity(0.16) : Color::clear(), 3)
                     .animation(Motion::fade(0.2), wrong)
                     .accessibilityIdentifier("typing-field");
    // The error message takes the place of the count, so the box keeps one status line in both
    // states. The shared size 12 font is set where the line is put into the stack.
    View status = wrong ? Text(std::string(Copy::typedWrong)).foreground(typingWrongText())
                        : Text(Copy::typedCount(static_cast<std::int64_t>(unicode::characterCount(exit.typed())),
                                                static_cast<std::int64_t>(core::ExitRules::passage.size())))
                              .foreground(p.sub);
    return VStack({.spacing = 8, .horizontal = HorizontalAlignment::leading},
                  {typingPassage(exit.typed(), p), field, View(status).font(Font::system(12))})
        .padding(Edges::top, 6);
}

}  // namespace tarnhollow::ui
