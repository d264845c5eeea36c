/*
 * Draws the small building blocks of the account screens from the values handed to them. Data
 * comes in through constructor fields and the palette in the environment, and clicks and edits go
 * out through the given action or straight to the account flow. The blue gradient and the ring are
 * reused inside the e-mail field's submit button, so a change to either shows there as well.
 * Hover, focus and turning live in view state, which the event handlers capture as handles and set
 * later.
 */
#include "TarnhollowUI/Account/AccountPieces.h"

#include <numbers>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Tour/TourCardView.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

// Proportions are kept, so a picture that is not square leaves part of the square free. It is
// decoration and therefore hidden from accessibility.
View Mascot(core::AppIconStyle style, double size) {
    const auto picture = readyMascot(style);
    if (!picture) return EmptyView();
    return View(RasterImage(*picture).resizable().interpolation(true).scaledToFit())
        .frame({.width = size, .height = size})
        .accessibilityHidden();
}

View tappable(View view, std::function<void()> action) {
    // Two handlers need the action, so each holds its own copy. Both test it before the call,
    // because calling an empty std::function throws; a view without an action simply ignores the
    // click.
    auto run = action;
    return view.onTapGesture([run] {
                   if (run) run();
               })
        .accessibilityAction([action] {
            if (action) action();
        });
}

// Built once and shared, so the returned reference stays valid for later callers.
const LinearGradient& blueGradient() {
    static const LinearGradient gradient{
        .stops = stopsOf({Color::rgb8(79, 124, 240), Color::rgb8(56, 103, 232)}),
        .start = UnitPoint::top(),
        .end = UnitPoint::bottom(),
    };
    return gradient;
}

// The detail text is fixed in the vertical direction only: it wraps to the width it is offered and
// takes the height its lines need, instead of being cut.
View PanelHeader::body() const {
    const auto& p = environment().get<PaletteKey>();
    return VStack({.spacing = 6, .horizontal = HorizontalAlignment::center},
                  {Mascot(style, 100),
                   Text(title).font(Font::system(26, FontWeight::semibold)).tracking(-0.52),
                   Text(detail).font(Font::system(14)).foreground(p.sub).fixedSize(false, true)})
        .multilineTextAlignment(TextAlignment::center);
}

View AccountSpinner::body() const {
    auto turning = state<bool>(false);
    // The stroke scales with the ring: size 28 gives a line of about 3.1 and size 16 about 1.8.
    const double width = size / 9;
    return ZStack({Shape::circle().stroke(color.opacity(0.2), StrokeStyle{.lineWidth = width}),
                   Shape::circle().trim(0, 0.75).stroke(color, StrokeStyle{.lineWidth = width, .lineCap = LineCap::round})})
        .frame({.width = size, .height = size})
        .rotationEffect(*turning ? 2 * std::numbers::pi : 0)
        .onAppear([turning] {
            if (Motion::reduce()) return;
            withAnimation(Animation::linear(0.8).repeatForever(false), [&] { turning.set(true); });
        })
        .accessibilityHidden();
}

View BlueButton::body() const {
    auto hover = state<bool>(false);
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    // A faint light edge: white at 0.3 on the top, gone by the middle of the button. It lies above
    // the face, so hit testing is switched off for it and clicks reach the button.
    const LinearGradient rim{.stops = {{Color::white(1, 0.3), 0}, {Color::clear(), 1}},
                             .start = UnitPoint::top(),
                             .end = UnitPoint::center()};
    View face = Text(label)
                    .font(Font::system(16, FontWeight::semibold))
                    .foreground(Color::white())
                    .frame({.maxWidth = infinity, .minHeight = 52})
                    .background(capsule.fill(blueGradient()))
                    .overlay(capsule.strokeBorder(rim, 1).allowsHitTesting(false))
                    .brightness(*hover ? 0.04 : 0)
                    .shadow(Color::rgb8(56, 103, 232, 0.3), 13, 0, 12)
                    .contentShape(capsule);
    return Button(action, face)
        .buttonStyle(PressScale::make(0.985))
        .onHover([hover](bool inside) { hover.set(inside); })
        .accessibilityIdentifier(identifier);
}

View ProviderButton::body() const {
    auto hover = state<bool>(false);
    // The look has two cases only: Google, and everything else, which gets the black button with
    // the Apple mark. A further provider would need its own case here.
    const bool google = provider == core::IdentityProvider::google;
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    const Color ink = google ? Color::rgb8(24, 35, 74) : Color::white();
    View mark;
    if (google) {
        const auto& g = BrandImages::googleG();
        // If the picture is not available the mark is empty and the label alone carries the
        // button.
        mark = g ? View(RasterImage(*g).resizable().interpolation(true)).frame({.width = 18, .height = 18})
                 : EmptyView();
    } else {
        mark = Symbol("apple.logo").font(Font::system(17, FontWeight::medium)).offset(0, -1);
    }
    // Hover is shown in a different way for each look. The white button swaps its fill for a
    // slightly darker one, while the black one keeps its fill and is brightened by 0.12 further
    // down.
    const Color fill = google ? (*hover ? Color::rgb8(247, 248, 252) : Color::white()) : Color::black();
    View face = HStack({.spacing = google ? 10.0 : 7.0, .vertical = VerticalAlignment::center},
                       {mark, Text(core::continueLabel(provider)).font(Font::system(16, FontWeight::medium))})
                    .foreground(ink)
                    .frame({.maxWidth = infinity, .minHeight = 50})
                    .background(capsule.fill(fill))
                    .overlay(capsule
                                 .strokeBorder(google ? Color::rgb8(24, 35, 74, 0.16) : Color::clear(), 0.5)
                                 .allowsHitTesting(false))
                    .brightness(!google && *hover ? 0.12 : 0)
                    .shadow(google ? Color::rgb8(24, 35, 74, 0.06) : Color::black(0.16), google ? 8 : 11, 0,
                            google ? 6 : 10)
                    .contentShape(capsule)
                    .animation(Motion::fade(0.2), *hover);
    return Button(action, face)
        .buttonStyle(PressScale::make(0.985))
        .onHover([hover](bool inside) { hover.set(inside); })
        .accessibilityLabel(core::continueLabel(provider))
        .accessibilityIdentifier("account-" + std::string(core::rawValue(provider)));
}

View OrDivider::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Captures the palette by reference, which is fine because both calls happen before body
    // returns.
    auto rule = [&p] { return Shape::rectangle().fill(p.hairline).frame({.height = 0.5, .maxWidth = infinity}); };
    return HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                  {rule(), Text(std::string(Copy::or_)).font(Font::system(12)).foreground(p.sub), rule()})
        .padding(Edges::vertical, 2)
        .accessibilityHidden();
}

View EmailField::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto focused = state<bool>(false);
    // The handlers outlive this call, so they hold the shared pointer by value and keep the flow
    // alive rather than referring to the view's field.
    auto model = account;
    const bool ready = account->accountEmailReady();
    const bool sending = panel.sendingEmail;
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    const std::string email = panel.email;
    // The getter returns the address as it was when this body was built, and the setter only tells
    // the flow. Typed text therefore comes back to the field through a new panel, and the field is
    // not the owner of the address.
    View field = TextField(Binding<std::string>([email] { return email; },
                                                [model](std::string text) { model->setAccountEmail(text); }),
                           {.placeholder = std::string(Copy::continueWithEmail),
                            .onSubmit = [model] { model->submitAccountEmail(); },
                            .focused = focused.binding()})
                     .font(Font::system(16))
                     .padding(Edges::leading, 20)
                     .disabled(sending)
                     .accessibilityLabel(std::string(Copy::continueWithEmail))
                     .accessibilityIdentifier("account-email");
    View inner = sending ? View(AccountSpinner(16, Color::white()))
                         : Symbol("arrow.right").font(Font::system(14, FontWeight::bold)).foreground(Color::white());
    View round = ZStack({Shape::circle().fill(blueGradient()), inner})
                     .frame({.width = 34, .height = 34})
                     .opacity(ready || sending ? 1 : 0.35)
                     .contentShape(Shape::circle());
    // Captures by reference and is called only within this body; the button's own handler takes
    // the shared pointer by value.
    auto submitButton = [&](bool enabled) {
        return Button([model] { model->submitAccountEmail(); }, round)
            .buttonStyle(PressScale::make(0.985))
            .disabled(!enabled)
            .accessibilityLabel("Send sign-in link")
            .accessibilityIdentifier("account-email-submit");
    };
    // A button of its own for each state, so a change of readiness always
    // reaches the button's own idea of being enabled.
    View submit = ZStack({when(ready, submitButton(true)), when(!ready, submitButton(false))});
    View border = *focused ? capsule.strokeBorder(p.accent.opacity(0.7), 1) : capsule.strokeBorder(p.hairline, 0.5);
    return HStack({.spacing = 8, .vertical = VerticalAlignment::center}, {field, submit})
        .padding(Edges::trailing, 8)
        .frame({.maxWidth = infinity, .minHeight = 50})
        .background(capsule.fill(Color::white(1, p.dark ? 0.08 : 0.7)))
        .overlay(border.allowsHitTesting(false))
        .animation(Motion::fade(0.2), ready)
        .animation(Motion::fade(0.2), sending)
        .onAppear([focused, email] {
            // An untouched field does not take the keyboard. If an address is already there when
            // the field appears, focus follows 0.08 seconds later, so the user can go on editing
            // it.
            if (email.empty()) return;
            (void)platform::dispatch::RunLoop::main().after(0.08, [focused] { focused.set(true); });
        });
}

}  // namespace tarnhollow::ui
