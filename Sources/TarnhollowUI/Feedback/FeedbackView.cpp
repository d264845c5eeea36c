/*
 * This draws the feedback panel from the flow's sheet, whose stage and draft decide which parts
 * are present. The panel keeps no stage of its own: a row or the back button calls the flow, and
 * the next build of the body reads the new sheet. The header stays throughout, while the greeting,
 * the kind rows, the form and the thanks come and go below it. The chosen kind sets the colour of
 * its row and of the glow behind the panel, and one shared spring moves the layout when stage or
 * kind changes.
 */
#include "TarnhollowUI/Feedback/FeedbackView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountPieces.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"
#include "TarnhollowUI/Window/WindowFormView.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using core::FeedbackKind;
using Stage = core::AppFlow::FeedbackSheet::Stage;

// Each kind has a lighter colour for the dark palette and a deeper one for the light. Bug falls
// out of the switch to the last return, which also covers a value outside the enum.
Color kindColor(FeedbackKind kind, bool dark) {
    switch (kind) {
        case FeedbackKind::feedback: return Color::hex(dark ? 0xB79BF2 : 0x6F42C1);
        case FeedbackKind::feature: return Color::hex(dark ? 0x9CBBFF : 0x3867E8);
        case FeedbackKind::bug: break;
    }
    return Color::hex(dark ? 0xF4B07C : 0xB4551F);
}

// The chosen row is spoken with its action instead of its subtitle, since pressing it goes back to
// the choice. The conditional spans the whole of both joined strings, so the subtitle belongs to
// the second case alone.
std::string kindRowLabel(FeedbackKind kind, bool chosen) {
    const std::string title(core::label(kind));
    return chosen ? title + ", chosen. Change" : title + ": " + std::string(core::subtitle(kind));
}

namespace {

const char* kindSymbol(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::feedback: return "bubble.left";
        case FeedbackKind::feature: return "sparkle";
        case FeedbackKind::bug: break;
    }
    return "ladybug";
}

// Stage and kind changes share this curve, so parts that move for either reason keep step. The
// numbers are those of the badge pop in FeedbackSent, apart from its delay; change both together
// to keep them alike.
Animation feedbackSpring() { return Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.5, 0.85); }

// One kind as a button: icon, title with subtitle, and a mark at the end. The row does not know
// what a press means; its owner passes an action that fits the chosen flag. Being chosen swaps the
// mark for the change text and colours the border.
struct KindRow final : ComponentOf<KindRow> {
    KindRow(FeedbackKind kind, bool chosen, std::function<void()> action)
        : kind(kind), chosen(chosen), action(std::move(action)) {}
    FeedbackKind kind;
    bool chosen;
    std::function<void()> action;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        auto hover = state<bool>(false);
        const Color color = kindColor(kind, p.dark);
        const Shape shape = Shape::roundedRectangle(16, CornerStyle::continuous);
        View icon = Symbol(kindSymbol(kind))
                        .font(Font::system(17))
                        .foreground(color)
                        .frame({.width = 40, .height = 40})
                        .background(Shape::roundedRectangle(12, CornerStyle::continuous)
                                        .fill(color.opacity(p.dark ? 0.16 : 0.10)));
        View texts = VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                            {Text(std::string(core::label(kind))).font(Font::system(15, FontWeight::semibold)),
                             Text(std::string(core::subtitle(kind))).font(Font::system(12)).foreground(p.sub)})
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        View mark = chosen ? View(Text(std::string(Copy::change))
                                      .font(Font::system(13, FontWeight::semibold))
                                      .foreground(color))
                           : View(Text("\u203A").font(Font::system(18)).foreground(p.sub));
        // Chosen is tested before hover, so the pointer does not alter the fill of the chosen row.
        // The white is faint (0.10) on the dark palette and nearly solid (0.85) on the light one.
        const Color fill = chosen ? Color::white(1, p.dark ? 0.10 : 0.85)
                                  : (*hover ? standardGray().opacity(0.12) : p.hover);
        // The border is drawn in both states, clear when not chosen, so choosing a row changes a
        // colour and not the structure of the view.
        View face = HStack({.spacing = 14, .vertical = VerticalAlignment::center}, {icon, texts, mark})
                        .padding(EdgeInsets{10, 10, 10, 16})
                        .background(shape.fill(fill))
                        .overlay(shape.strokeBorder(chosen ? color : Color::clear(), 1.5).allowsHitTesting(false))
                        .contentShape(shape);
        // The animation is keyed to the chosen flag. A change of hover alone does not start it.
        return Button(action, face)
            .buttonStyle(PressScale::make(0.985))
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(Animation::easeOut(Motion::reduce() ? 0.15 : 0.3), chosen)
            .padding(2)
            .accessibilityLabel(kindRowLabel(kind, chosen))
            .accessibilityIdentifier("feedback-" + std::string(core::rawValue(kind)));
    }
};

// The glow has a fixed size and place, so it does not stretch with the panel. Its centre lies 590
// / 2 - 80 = 215 points from the left, the middle of a 430 point panel, and 110 + 440 / 2 = 330
// from the top. With no kind chosen the colours are clear but the shape remains, so the glow can
// fade in and out as the choice changes.
View feedbackGlow(std::optional<FeedbackKind> chosen, const Palette& p) {
    const Color c = chosen ? kindColor(*chosen, p.dark).opacity(p.dark ? 0.32 : 0.26) : Color::clear();
    const EllipticalGradient gradient{.stops = stopsOf({c, c.opacity(0.5), Color::clear()}),
                                      .center = UnitPoint::center(),
                                      .startFraction = 0,
                                      .endFraction = 0.5};
    return Shape::rectangle()
        .fill(gradient)
        .frame({.width = 590, .height = 440})
        .offset(-80, 110)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .animation(Animation::easeOut(Motion::reduce() ? 0.15 : 0.7), chosen)
        .allowsHitTesting(false)
        .accessibilityHidden();
}

}  // namespace

// With no sheet the stage falls back to choosing and the draft to none, so the body can still be
// built and shows the plain chooser.
View FeedbackView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool inWindow = environment().get<FormInWindowKey>();
    const auto& sheet = flow->feedback();
    const Stage stage = sheet ? sheet->stage : Stage::choosing;
    // The two sides of the conditional differ in type, so the result is a temporary copy of the
    // optional draft. Binding it to a const reference keeps it alive to the end of the body.
    const auto& draft = sheet ? sheet->draft : std::nullopt;
    const std::optional<FeedbackKind> chosen = draft ? std::optional(draft->kind) : std::nullopt;
    auto model = flow;

    View back = CircleButton({.size = 32,
                              .filled = false,
                              .rotatesOnHover = false,
                              .tooltip = "Back",
                              .action = [model] { model->feedbackBack(); },
                              .label = ChevronLeftGlyph()})
                    .accessibilityIdentifier("feedback-back");
    // The title and the button row are layered, not set side by side, so the title is centred on
    // the full width and the back button does not push it over.
    View header = ZStack({Text(std::string(Copy::sendFeedback)).font(Font::system(17, FontWeight::semibold)).tracking(-0.17),
                          HStack({back, Spacer()})})
                      .frame({.height = 32})
                      .padding(Edges::horizontal, 2);
    View chooserHeader =
        stage == Stage::choosing
            ? VStack({.spacing = 8, .horizontal = HorizontalAlignment::center},
                     {Mascot(flow->preferences().appIcon, 108),
                      Text(std::string(Copy::feedbackChoose)).font(Font::system(24, FontWeight::semibold)).tracking(-0.48),
                      Text(std::string(Copy::feedbackChooseDetail))
                          .font(Font::system(13))
                          .foreground(p.sub)
                          .padding(Edges::bottom, 6)})
                  .multilineTextAlignment(TextAlignment::center)
                  .transition(Transition::opacity().combined(Transition::move(Edge::top)))
            : EmptyView();
    // One slot a kind: rows leave and come back in their own places.
    ViewList rows;
    for (const auto kind : core::allFeedbackKinds) {
        const bool isChosen = chosen == kind;
        // With no kind chosen, the three rows show. Once bug is chosen, its row alone stays above
        // the form, and at the sent stage none is left.
        const bool shown = stage != Stage::sent && (!chosen || isChosen);
        rows.append(when(shown, View(KindRow(kind, isChosen,
                                             [model, kind, isChosen] {
                                                 // A press on the chosen row undoes the choice by the
                                                 // same call as the back button; a press on another
                                                 // row makes that kind the choice.
                                                 if (isChosen) {
                                                     model->feedbackBack();
                                                 } else {
                                                     model->chooseFeedbackKind(kind);
                                                 }
                                             }))
                                    .transition(Transition::scale(0.98, UnitPoint::top())
                                                    .combined(Transition::opacity()))));
    }
    // Reduced motion sets the offset to 0, which leaves a plain fade.
    const Transition entering = Transition::opacity().combined(Transition::offset(0, Motion::reduce() ? 0 : 10));
    // Sending keeps the form on screen and passes it a flag, so the person's text stays in view.
    // The test of the draft guards the dereferences in the next statement: a draft exists only
    // when there is a sheet, so the sheet's error can be read too.
    const bool writing = (stage == Stage::writing || stage == Stage::sending) && draft;
    View form = writing ? View(FeedbackForm(flow, *draft, stage == Stage::sending, sheet->error)).transition(entering)
                        : EmptyView();
    View thanks = stage == Stage::sent && draft ? View(FeedbackSent(flow, *draft)).transition(entering) : EmptyView();
    // Absent parts are empty views, so the stack has the same five children at each stage. The two
    // animations watch different values, since stage and kind can change separately.
    View panel = VStack({.spacing = 14, .horizontal = HorizontalAlignment::center},
                        {header, chooserHeader, VStack({.spacing = 4, .horizontal = HorizontalAlignment::center}, rows),
                         form, thanks})
                     .animation(feedbackSpring(), static_cast<int>(stage))
                     .animation(feedbackSpring(), chosen)
                     .padding(EdgeInsets{20, 14, 14, 14});
    // The glow goes on after the form panel is built, so it lies behind the whole of it.
    panel = formPanel(panel, false, inWindow).background(feedbackGlow(chosen, p));
    // The glow reaches 590 - 80 = 510 points across, past the edge of the 430 point floating
    // panel, so the content is clipped before it is laid on glass. In the window no surface is
    // added.
    if (!inWindow) panel = surface(panel.clipped(), SurfaceStyle::glass, 20);
    return panel.accessibilityElement(ChildrenMode::contain).accessibilityIdentifier("feedback");
}

}  // namespace tarnhollow::ui
