/*
 * Builds the feedback form from a draft, and sends each change back to the shared AppFlow instead
 * of altering the draft here. The body picks the sections by the draft's kind and hands the
 * helpers the draft, the colours and one focus state shared by both text fields. Controls call the
 * flow to rate, edit, toggle or send, and the form shows the result when it is built again with a
 * new draft. The helpers are free functions without state of their own, so whatever they need
 * comes in as arguments.
 */
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountPieces.h"
#include "TarnhollowUI/Components/BrandMark.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Feedback/FeedbackView.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using core::FeedbackDraft;
using core::FeedbackKind;

namespace {

// One value for the whole form, so the two text fields can never both be marked as focused.
enum class FeedbackField { none, message, email };

Animation formEase() { return Animation::easeOut(Motion::reduce() ? 0.15 : 0.2); }

// Sets the focus a tenth of a second later, on the main loop, so that a field which is only now
// being added has time to exist. The state handle is captured by value because the call outlives
// the body that made it.
void focusSoon(const State<FeedbackField>& focus, FeedbackField field) {
    (void)platform::dispatch::RunLoop::main().after(0.1, [focus, field] { focus.set(field); });
}

// Turns the shared focus value into the on/off binding a single text field expects.
Binding<bool> fieldFocus(const State<FeedbackField>& focus, FeedbackField field) {
    return Binding<bool>([focus, field] { return *focus == field; },
                         [focus, field](bool on) {
                             if (on) {
                                 // Gaining focus overwrites whichever field held it before.
                                 focus.set(field);
                             } else if (*focus == field) {
                                 // Losing focus clears the value only if this field still holds
                                 // it. When focus moves from message to email, email may be set
                                 // before message reports its loss; without the check, that late
                                 // report would wipe out the new focus.
                                 focus.set(FeedbackField::none);
                             }
                         });
}

// An empty rating equals no number, so no tile is marked until the flow has one. Ratings run from
// 1 to 5 and index ratingLabels directly, so the table must reach index 5, and entry 0 is not used
// here.
View ratingRow(const std::shared_ptr<core::AppFlow>& flow, std::optional<std::int64_t> rating, Color color,
               const Palette& p) {
    ViewList steps;
    auto model = flow;
    for (std::int64_t n = 1; n <= 5; ++n) {
        const bool selected = rating == n;
        const Shape tile = Shape::roundedRectangle(14, CornerStyle::continuous);
        // The fill grows by a quarter per step: rating 1 passes 0, rating 3 passes 0.5 and rating
        // 5 passes 1. The outline is drawn separately, so each tile shows a full ring whatever its
        // fill.
        View mark = ZStack({Shape::circle().fill(color).frame({.width = 20, .height = 20}).clipShape(Pie(static_cast<double>(n - 1) * 0.25)),
                            Shape::circle().strokeBorder(color, 2).frame({.width = 20, .height = 20})});
        View face = mark.frame({.maxWidth = infinity, .minHeight = 48})
                        .background(tile.fill(selected ? Color::white(1, p.dark ? 0.10 : 0.85) : p.hover))
                        .overlay(tile.strokeBorder(selected ? color : Color::clear(), 1.5).allowsHitTesting(false))
                        .contentShape(tile);
        // The mark has no text, so the spoken name comes from the label table, and the selected
        // trait stands in for the coloured border.
        steps.append(Button([model, n] { model->rateFeedback(n); }, face)
                         .buttonStyle(PressScale::make(0.95))
                         .accessibilityLabel(std::string(FeedbackDraft::ratingLabels[static_cast<std::size_t>(n)]))
                         .accessibilityAddTraits(selected ? traitSelected : 0u)
                         .accessibilityIdentifier("feedback-rating-" + std::to_string(n)));
    }
    // The outer words name the two ends of the scale and stay put; the middle one follows the
    // current rating and is asked for with no value when there is none.
    View caption = HStack({Text(std::string(FeedbackDraft::ratingLabels[1])), Spacer(),
                           Text(Copy::ratingWord(rating ? std::optional<int>(static_cast<int>(*rating)) : std::nullopt)),
                           Spacer(), Text(std::string(FeedbackDraft::ratingLabels[5]))})
                       .font(Font::system(11))
                       .foreground(p.sub)
                       .padding(Edges::horizontal, 8);
    return VStack({.spacing = 6, .horizontal = HorizontalAlignment::center},
                  {HStack({.spacing = 6, .vertical = VerticalAlignment::center}, steps), caption})
        .animation(formEase(), rating);
}

// Stacks the placeholder over the editor in a box of fixed height, so the form does not grow as
// the message gets longer.
View messageBox(const std::shared_ptr<core::AppFlow>& flow, const FeedbackDraft& draft, Color field,
                const State<FeedbackField>& focus, const Palette& p) {
    auto model = flow;
    const std::string message = draft.message;
    // The getter returns the message as it was when this view was built, and the setter passes new
    // text to the flow. The editor thus shows an edit once the form is rebuilt from the updated
    // draft.
    View editor = TextEditor(Binding<std::string>([message] { return message; },
                                                  [model](std::string text) {
                                                      // The inner function refers to `text` by reference
                                                      // and moves from it, so editFeedback must run it
                                                      // before returning, and no more than once.
                                                      model->editFeedback(
                                                          [&text](FeedbackDraft& d) { d.message = std::move(text); });
                                                  }),
                             {.focused = fieldFocus(focus, FeedbackField::message), .scrollBackgroundHidden = true})
                      .font(Font::system(14))
                      .padding(EdgeInsets{8, 9, 8, 9})
                      .accessibilityLabel(std::string(core::heading(draft.kind)))
                      .accessibilityIdentifier("feedback-message");
    // Lies above the editor, so it must let clicks through or the empty box could not be clicked
    // into where the words are.
    View placeholder = when(draft.message.empty(), Text(std::string(core::placeholder(draft.kind)))
                                                       .font(Font::system(14))
                                                       .foreground(p.sub.opacity(0.8))
                                                       .padding(EdgeInsets{8, 14, 0, 14})
                                                       .allowsHitTesting(false));
    const Shape box = Shape::roundedRectangle(14, CornerStyle::continuous);
    return ZStack(Alignment::topLeading(), {editor, placeholder})
        .frame({.height = 124, .maxWidth = infinity, .alignment = Alignment::topLeading()})
        .background(box.fill(field))
        .overlay(box.strokeBorder(p.hairline, 0.5).allowsHitTesting(false));
}

// Joins the reply switch and, while a reply is wanted, the email field into one panel.
View replyBlock(const std::shared_ptr<core::AppFlow>& flow, const FeedbackDraft& draft, Color color, Color field,
                const State<FeedbackField>& focus, const Palette& p) {
    auto model = flow;
    const bool wanted = draft.wantsReply;
    View switchRow = HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                            {VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                                    {Text(std::string(Copy::feedbackEmailTitle)).font(Font::system(14, FontWeight::medium)),
                                     Text(std::string(Copy::feedbackEmailNote)).font(Font::system(12)).foreground(p.sub)})
                                 .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                             Switch({.on = wanted, .tint = color})})
                         .padding(EdgeInsets{8, 12, 8, 8})
                         .contentShape(Shape::rectangle());
    // The whole row is the button, since the Switch inside only draws its state. Its parts are
    // combined into one accessibility element, which carries the on/off value.
    switchRow = tappable(switchRow,
                         [model, focus, wanted] {
                             model->toggleFeedbackReply();
                             // `wanted` was captured before the toggle, so false here means the
                             // reply has just been switched on. The email field is not yet in the
                             // form at that moment, hence the delayed focus; switching off moves
                             // no focus.
                             if (!wanted) focusSoon(focus, FeedbackField::email);
                         })
                    .accessibilityElement(ChildrenMode::combine)
                    .accessibilityAddTraits(traitButton)
                    .accessibilityValue(wanted ? "on" : "off")
                    .accessibilityIdentifier("feedback-reply");
    const std::string email = draft.email;
    const Shape box = Shape::roundedRectangle(12, CornerStyle::continuous);
    // The field is left out entirely when no reply is wanted, so its transition can play as it
    // comes and goes. It fades and shifts by 6 pt, or just fades under reduced motion. Submitting
    // from the field calls the same sendFeedback as the button.
    View emailField =
        wanted ? View(TextField(Binding<std::string>([email] { return email; },
                                                     [model](std::string text) {
                                                         model->editFeedback(
                                                             [&text](FeedbackDraft& d) { d.email = std::move(text); });
                                                     }),
                                {.placeholder = std::string(Copy::feedbackEmailPlaceholder),
                                 .onSubmit = [model] { model->sendFeedback(); },
                                 .focused = fieldFocus(focus, FeedbackField::email)}))
                     .font(Font::system(14))
                     .padding(Edges::horizontal, 14)
                     .frame({.height = 40, .maxWidth = infinity})
                     .background(box.fill(field))
                     .overlay(box.strokeBorder(p.hairline, 0.5).allowsHitTesting(false))
                     .accessibilityLabel(std::string(Copy::feedbackEmailPlaceholder))
                     .accessibilityIdentifier("feedback-email")
                     .transition(Transition::opacity().combined(Transition::offset(0, Motion::reduce() ? 0 : 6)))
               : EmptyView();
    // Keyed on `wanted`, so typing an address does not set it off. Reduced motion replaces the
    // spring with a short ease that has no bounce.
    return VStack({.spacing = 6, .horizontal = HorizontalAlignment::center}, {switchRow, emailField})
        .padding(4)
        .background(Shape::roundedRectangle(16, CornerStyle::continuous).fill(p.hover))
        .animation(Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.3, 0.85), wanted);
}

// A hand-drawn checkbox row. The box does not act by itself: a click anywhere on the row toggles
// the flow's setting, and the tick appears with the next build.
View diagnosticsRow(const std::shared_ptr<core::AppFlow>& flow, bool on, Color color, const Palette& p) {
    auto model = flow;
    const Shape box = Shape::roundedRectangle(5, CornerStyle::continuous);
    // The stack keeps its 17-pt frame whether or not the tick is there, so the text beside it does
    // not move. The extra point on top lowers the box slightly against the first line of text.
    View square = ZStack({box.fill(on ? color : Color::clear()), box.strokeBorder(on ? color : p.sub.opacity(0.6), 1.2),
                          when(on, Symbol("checkmark").font(Font::system(10, FontWeight::bold)).foreground(Color::white()))})
                      .frame({.width = 17, .height = 17})
                      .padding(Edges::top, 1);
    View row = HStack({.spacing = 10, .vertical = VerticalAlignment::top},
                      {square, VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                                      {Text(std::string(Copy::includeDiagnostics)).font(Font::system(14, FontWeight::medium)),
                                       Text(std::string(Copy::includeDiagnosticsDetail))
                                           .font(Font::system(12))
                                           .foreground(p.sub)
                                           .fixedSize(false, true)})
                                   .frame({.maxWidth = infinity, .alignment = Alignment::leading()})})
                   .padding(EdgeInsets{4, 12, 4, 8})
                   .contentShape(Shape::rectangle());
    // Combining the children reads title and detail as one button; the value tells on from off,
    // which sighted users see from the tick.
    return tappable(row, [model] { model->toggleFeedbackDiagnostics(); })
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityValue(on ? "on" : "off")
        .accessibilityIdentifier("feedback-diagnostics");
}

}  // namespace

View FeedbackForm::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto focus = state<FeedbackField>(FeedbackField::none);
    const Color color = kindColor(draft.kind, p.dark);
    const Color field = Color::white(1, p.dark ? 0.06 : 0.6);
    // A member cannot be captured by name, so this local copy lets the send action hold the shared
    // pointer itself instead of `this`, and the flow stays alive as long as the action does.
    auto model = flow;
    // Takes up a place in the form only while there is an error. The text may wrap to as many
    // lines as it needs but keeps to the given width.
    View errorLine = error ? View(Text(*error)
                                      .font(Font::system(12.5, FontWeight::medium))
                                      .foreground(p.warn)
                                      .fixedSize(false, true)
                                      .padding(Edges::horizontal, 8)
                                      .accessibilityIdentifier("feedback-error")
                                      .transition(Transition::opacity()))
                           : EmptyView();
    // While sending, the label changes and the flag passed to SendButton turns false; it is also
    // false while the draft cannot be sent.
    const std::string label = sending ? std::string(Copy::sending) : std::string(core::sendLabel(draft.kind));
    // The rating row belongs to the feedback kind and the screenshot row to the bug kind; any
    // other kind shows neither. The animation is keyed on the error, so the line fades in and out
    // and the rows below it move smoothly.
    return VStack({.spacing = 12, .horizontal = HorizontalAlignment::leading},
                  {Text(std::string(core::heading(draft.kind)))
                       .font(Font::system(19, FontWeight::semibold))
                       .tracking(-0.28)
                       .padding(EdgeInsets{2, 8, 0, 8}),
                   when(draft.kind == FeedbackKind::feedback, ratingRow(flow, draft.rating, color, p)),
                   messageBox(flow, draft, field, focus, p),
                   when(draft.kind == FeedbackKind::bug, ScreenshotRow(flow, draft.screenshot, field)),
                   replyBlock(flow, draft, color, field, focus, p),
                   diagnosticsRow(flow, draft.includeDiagnostics, color, p), errorLine,
                   SendButton(label, color, !sending && draft.canSend(), [model] { model->sendFeedback(); })})
        .animation(formEase(), error)
        .onAppear([focus] { focusSoon(focus, FeedbackField::message); });
}

}  // namespace tarnhollow::ui
