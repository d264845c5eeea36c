/*
 * These views draw parts of the feedback panel: the screenshot row, the send button and the thanks
 * page, with the title that page shows. Their look follows from the fields they are built with and
 * the palette in the environment, while hover and the badge's pop are small view states of their
 * own. Presses go out through closures that hold a copy of the flow pointer or of the action, so
 * they do not reach back into the view that made them. An image picked here goes to the screenshot
 * loader, which hands its result to the flow.
 */
#include <functional>
#include <string_view>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountPieces.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/ImageOpenPanel.h"
#include "TarnhollowUI/Feedback/FeedbackView.h"
#include "TarnhollowUI/Feedback/ScreenshotFile.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using core::FeedbackKind;

// Bug leaves the switch by break and takes the last return, which also answers a value outside the
// three names, so each path returns a title.
std::string thanksTitle(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::feedback: return "Thanks for the feedback.";
        case FeedbackKind::feature: return "Thanks for the idea.";
        case FeedbackKind::bug: break;
    }
    return "Thanks, we\u2019re on it.";
}

// Draws one of two rows, chosen by whether the optional holds a value, not by how many bytes are
// in it: an empty vector still counts as attached. The bytes are not decoded here, so the tile is
// a fixed symbol and a redraw costs no image work.
View ScreenshotRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto askForImage = environment().get<ImageOpenPanelKey>();
    // The closures below copy this pointer instead of capturing the view, so the flow stays alive
    // for as long as a button or a waiting panel callback holds it.
    auto model = flow;
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    if (!attached) {
        View icon = Shape::roundedRectangle(3, CornerStyle::continuous)
                        .strokeBorder(ForegroundStyle{}, 1.5)
                        .frame({.width = 14, .height = 11});
        // The capsule is also the content shape, so the padding around icon and text takes clicks.
        // The hairline overlay lies on top and has hit testing off, so that it does not take them
        // first.
        View label = HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                            {icon, Text(std::string(Copy::attachScreenshot)).font(Font::system(13))})
                         .padding(EdgeInsets{7, 12, 7, 14})
                         .overlay(capsule.strokeBorder(p.hairline, 0.5).allowsHitTesting(false))
                         .contentShape(capsule);
        View attach = Button(
                          [model, askForImage] {
                              // The environment may carry an empty function here; calling it would
                              // throw, so the press then does nothing.
                              if (!askForImage) return;
                              // The file arrives through a callback, and loading starts only once
                              // there is one. The callback has its own copy of the flow pointer
                              // and does not need this row to be on screen still.
                              askForImage([model](const std::filesystem::path& file) {
                                  ScreenshotFile::load(model, file);
                              });
                          },
                          label)
                          .buttonStyle(PressScale::make(0.985))
                          .accessibilityIdentifier("feedback-attach");
        return HStack({.spacing = 10, .vertical = VerticalAlignment::center},
                      {attach, Text(std::string(Copy::attachScreenshotDetail)).font(Font::system(12)).foreground(p.sub)});
    }
    View tile = Symbol("photo")
                    .font(Font::system(12))
                    .frame({.width = 42, .height = 28})
                    .background(capsule.fill(p.track));
    // The flow drops the picture; this row changes nothing itself and shows the attach button
    // again when it is rebuilt without a value. The glyph alone says little to a screen reader,
    // hence the spoken label.
    View remove = Button([model] { model->removeScreenshot(); },
                         Text("\u2715").font(Font::system(10)).frame({.width = 22, .height = 22}).contentShape(Shape::circle()))
                      .buttonStyle(BareButton::make())
                      .accessibilityLabel("Remove screenshot")
                      .accessibilityIdentifier("feedback-remove-screenshot");
    View chip = HStack({.spacing = 10, .vertical = VerticalAlignment::center},
                       {tile, Text(std::string(Copy::screenshotAttached)).font(Font::system(13)), remove})
                    .padding(EdgeInsets{4, 4, 4, 5})
                    .background(capsule.fill(field))
                    .overlay(capsule.strokeBorder(p.hairline, 0.5).allowsHitTesting(false));
    return HStack({.spacing = 10, .vertical = VerticalAlignment::center}, {chip});
}

// Builds one face and puts it on two possible buttons, an enabled and a disabled one, of which the
// flag shows one. Both report to the same hover state, so the highlight does not depend on which
// of them is in place.
View SendButton::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    // The condition for the brightness groups as hover and enabled together, so a disabled button
    // stays unlit under the pointer and is dimmed to 0.45. The text turns dark on the dark
    // palette, where the fill colours are the lighter ones.
    View face = VStack({.spacing = 1, .horizontal = HorizontalAlignment::center},
                       {Text(label).font(Font::system(15, FontWeight::semibold)),
                        Text("\u2318\u23CE").font(Font::system(11)).opacity(0.8)})
                    .foreground(p.dark ? Color::rgb8(10, 16, 32) : Color::white())
                    .frame({.maxWidth = infinity, .minHeight = 50})
                    .background(capsule.fill(color))
                    .brightness(*hover && enabled ? 0.04 : 0)
                    .shadow(color.opacity(0.3), 12, 0, 10)
                    .opacity(enabled ? 1 : 0.45)
                    .contentShape(capsule);
    // This helper captures by reference because it runs within this call. The button's closure
    // outlives the call, so it takes copies of the action and the flag instead.
    auto button = [&](bool on) {
        auto run = action;
        return Button(
                   [run, on] {
                       // The flag is tested here as well as in the disabled modifier, so a press
                       // that reaches the disabled button runs nothing. An empty action is
                       // skipped, since calling it would throw.
                       if (on && run) run();
                   },
                   face)
            .buttonStyle(PressScale::make(0.985))
            .disabled(!on)
            .onHover([hover](bool inside) { hover.set(inside); })
            .accessibilityIdentifier("feedback-send");
    };
    // A button of its own for each state, so a change always reaches the
    // button's own idea of being enabled.
    return ZStack({when(enabled, button(true)), when(!enabled, button(false))})
        .animation(Animation::easeOut(Motion::reduce() ? 0.15 : 0.2), enabled);
}

// Shows the mascot with a check badge that pops in, the title and line for the draft's kind, and
// the button that closes the sheet. The badge starts at scale 0.4 and grows to 1 when the appear
// handler sets the state.
View FeedbackSent::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto popped = state<bool>(false);
    auto model = flow;
    const bool reduce = Motion::reduce();
    // With reduced motion the scale is 1 from the first frame, whatever the state holds, so the
    // badge does not grow and the later change of state moves nothing.
    View badge = Symbol("checkmark")
                     .font(Font::system(14, FontWeight::heavy))
                     .foreground(p.dark ? Color::rgb8(10, 16, 32) : Color::white())
                     .frame({.width = 34, .height = 34})
                     .background(Shape::circle().fill(kindColor(draft.kind, p.dark)))
                     .overlay(Shape::circle().strokeBorder(Color::white(1, 0.95), 3))
                     .shadow(Color::rgb8(24, 35, 74, 0.25), 7, 0, 6)
                     .scaleEffect(*popped || reduce ? 1 : 0.4)
                     .offset(0, -6);
    // The picture is decoration, and the title below says the same in words, so it is hidden from
    // accessibility.
    View emblem = ZStack(Alignment::bottomTrailing(), {Mascot(flow->preferences().appIcon, 124), badge})
                      .accessibilityHidden();
    return VStack({.spacing = 10, .horizontal = HorizontalAlignment::center},
                  {emblem,
                   Text(thanksTitle(draft.kind))
                       .font(Font::system(22, FontWeight::semibold))
                       .tracking(-0.44)
                       .padding(Edges::top, 6)
                       .accessibilityIdentifier("feedback-thanks"),
                   Text(draft.thanksLine()).font(Font::system(13)).foreground(p.sub),
                   View(OutlineButton({.label = Text(std::string(Copy::done)).font(Font::system(14, FontWeight::medium)),
                                       .action = [model] { model->closeFeedback(); }}))
                       .padding(Edges::top, 14)
                       .accessibilityIdentifier("feedback-done")})
        .frame({.maxWidth = infinity})
        .padding(EdgeInsets{12, 10, 10, 10})
        .onAppear([popped] {
            // The setting is read again when the view appears, not taken from the build of the
            // body. The delay of 0.15 lets the page begin its own entrance before the badge pops.
            const auto pop = Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.5, 0.85);
            withAnimation(pop.delay(0.15), [&] { popped.set(true); });
        });
}

}  // namespace tarnhollow::ui
