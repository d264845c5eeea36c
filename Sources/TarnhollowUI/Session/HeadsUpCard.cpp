/*
 * Turns the centre's heads-up value into a HeadsUpLook and draws it. headsUpLook picks the texts,
 * the ring's share and the buttons without drawing anything; HeadsUpContentView then lays them out
 * with CountdownRing and CardButton. HeadsUpCard::body supplies the value and maps a pressed
 * button's Call to an operation of the centre. Data runs one way down to the view, and only a Call
 * comes back up. The only state kept here is each button's hover flag.
 */
#include "TarnhollowUI/Session/HeadsUpCard.h"

#include <cmath>
#include <numbers>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using HeadsUpCase = core::ReservationCenter::HeadsUp::Kind::Case;
using HeadsUpCall = HeadsUpLook::Call;

// Time and lead come in as arguments, so a look can be computed for a given moment without a flow
// or a running centre.
HeadsUpLook headsUpLook(const core::ReservationCenter::HeadsUp& card, core::Date now, const std::string& time,
                        double leadSeconds) {
    const std::string& app = card.reservation.app.name;
    double remaining = card.start - now;
    // The negated test also turns a NaN difference into 0, which `remaining <= 0` would let
    // through. Once the start has passed, the countdown therefore stays at 0.
    if (!(remaining > 0)) remaining = 0;
    auto button = [](std::string_view title, bool primary, const char* id, HeadsUpCall call) {
        return HeadsUpLook::Button{std::string(title), primary, id, call};
    };
    HeadsUpLook look;
    look.warn = card.warns();
    // Only the countdown sets `fraction`; the other kinds keep the default 1 and so a full ring.
    // There is no default branch: a new kind needs its own case here, or its card has empty texts
    // and no buttons.
    switch (card.kind.value) {
        case HeadsUpCase::countdown:
            look.title = Copy::headsUpTitle(app, core::TimeText::clock(remaining));
            look.detail = Copy::headsUpDetail(time);
            // With 45 seconds left of a 180-second lead this is 0.25. A lead of 0 gives infinity,
            // or NaN when nothing remains either; CountdownRing turns both into a full ring.
            look.fraction = remaining / leadSeconds;
            // The order of push_back is the order on screen, so snooze, when allowed, stands left
            // of the start button.
            if (card.canSnooze)
                look.buttons.push_back(button(Copy::snooze, false, "heads-up-snooze", HeadsUpCall::snooze));
            look.buttons.push_back(button(Copy::startNow, true, "heads-up-start", HeadsUpCall::startNow));
            break;
        case HeadsUpCase::sessionRunning: {
            const bool canSwitch = card.kind.canSwitch;
            look.title = Copy::headsUpWaitingTitle(app);
            look.detail = Copy::headsUpWaitingDetail(time, canSwitch);
            // Exactly one button is filled in either case: this one when no switch is possible,
            // else the switch button after it. Dismissing leaves the running session to go on.
            look.buttons.push_back(button(Copy::afterThisSession, !canSwitch, "heads-up-later", HeadsUpCall::dismiss));
            // Switching sends the same startNow call as the countdown's start button; only title
            // and identifier tell them apart here.
            if (canSwitch)
                look.buttons.push_back(button(Copy::switchNow, true, "heads-up-switch", HeadsUpCall::startNow));
            break;
        }
        case HeadsUpCase::couldNotStart:
            look.title = Copy::headsUpFailedTitle(app);
            // The reason is shown as the centre gives it, with no wording added here.
            look.detail = card.kind.reason;
            // Trying again is another startNow, while the quiet button only dismisses the card.
            look.buttons = {button(Copy::ok, false, "heads-up-ok", HeadsUpCall::dismiss),
                            button(Copy::tryAgain, true, "heads-up-retry", HeadsUpCall::startNow)};
            break;
        case HeadsUpCase::missingApp:
            look.title = Copy::appMissing(app);
            look.detail = Copy::headsUpMissingDetail(time);
            look.buttons = {button(Copy::ok, true, "heads-up-ok", HeadsUpCall::dismiss)};
            break;
        case HeadsUpCase::sheetOpen:
            look.title = Copy::headsUpReadyTitle(app);
            look.detail = Copy::headsUpReadyDetail(time);
            look.buttons = {button(Copy::later(), false, "heads-up-later", HeadsUpCall::dismiss),
                            button(Copy::startNow, true, "heads-up-start", HeadsUpCall::startNow)};
            break;
    }
    return look;
}

namespace {

// The app's icon inside a ring that shows the share of the lead still left.
struct CountdownRing final : ComponentOf<CountdownRing> {
    CountdownRing(std::string bundleID, double fraction, bool warn)
        : bundleID(std::move(bundleID)), fraction(fraction), warn(warn) {}
    std::string bundleID;
    double fraction;
    bool warn;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        // An endless or undefined share (a lead of 0) draws the whole ring.
        const double drawn = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 1.0;
        // Later entries lie on top: track, arc, then icon. The arc is turned back by a quarter
        // circle, given in radians. Arc, animation and spoken value all use the clamped `drawn`,
        // so they agree: a fraction of 1.2 draws the whole ring and reads 100%, and 0.25 reads
        // 25%.
        return ZStack({Shape::circle().stroke(p.track, StrokeStyle{.lineWidth = 3}),
                       Shape::circle()
                           .trim(0, drawn)
                           .stroke(warn ? p.warn : p.accent, StrokeStyle{.lineWidth = 3, .lineCap = LineCap::round})
                           .rotationEffect(-std::numbers::pi / 2)
                           .animation(Motion::fade(0.9), drawn),
                       AppIcon({.bundleID = bundleID, .size = 32})})
            .frame({.width = 44, .height = 44})
            // Read as a progress indicator reads: the share drawn, in whole percent.
            .accessibilityElement(ChildrenMode::ignore)
            .accessibilityValue(std::to_string(std::lround(drawn * 100)) + "%")
            .accessibilityIdentifier("heads-up-ring");
    }
};

// One of the card's capsule buttons: filled in the accent colour, or quiet
// and outlined.
struct CardButton final : ComponentOf<CardButton> {
    CardButton(std::string title, bool primary, std::string id, std::function<void()> action)
        : title(std::move(title)), primary(primary), id(std::move(id)), action(std::move(action)) {}
    std::string title;
    bool primary;
    std::string id;
    std::function<void()> action;
    View body() const override {
        // Hover is view state, so it survives redraws of the same button; the id set in
        // HeadsUpCard::body is what resets it for another reservation.
        auto hover = state<bool>(false);
        const auto& p = environment().get<PaletteKey>();
        const Shape capsule = Shape::capsule(CornerStyle::continuous);
        // Hover shows in two ways: the filled button gets slightly brighter, the quiet one changes
        // its fill. The outline takes no hits, so it can't catch a press meant for the button, and
        // the content shape makes the capsule the pressable area.
        View face = Text(title)
                        .font(Font::system(12.5, FontWeight::semibold))
                        .foreground(primary ? p.accentInk : p.ink)
                        .lineLimit(1)
                        .fixedSize()
                        .padding(Edges::horizontal, 13)
                        .frame({.height = 28})
                        .background(capsule.fill(primary ? p.accent : (*hover ? p.hover : p.cardTop.opacity(0.6))))
                        .overlay(when(!primary, capsule.strokeBorder(p.hairline, 0.5).allowsHitTesting(false)))
                        .brightness(primary && *hover ? 0.03 : 0)
                        .contentShape(capsule);
        // The hover flag is set without animation, so the change of fill shows at once.
        return Button(action, face)
            .buttonStyle(PressScale::make(0.985))
            .onHover([hover](bool inside) { withoutAnimation([&] { hover.set(inside); }); })
            .accessibilityIdentifier(id);
    }
};

// The card's drawing of one value.
struct HeadsUpContentView final : ComponentOf<HeadsUpContentView> {
    // Inputs are taken by value and kept, because the look built in HeadsUpCard::body is a local
    // that ends when that function returns.
    HeadsUpContentView(HeadsUpLook look, std::string bundleID, std::function<void(HeadsUpCall)> call)
        : look(std::move(look)), bundleID(std::move(bundleID)), call(std::move(call)) {}
    HeadsUpLook look;
    std::string bundleID;
    std::function<void(HeadsUpCall)> call;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        ViewList buttons;
        // Each button copies `call` and its own Call value, so a press needs neither this loop's
        // reference nor this view to be alive.
        for (const auto& b : look.buttons) {
            buttons.append(CardButton(b.title, b.primary, b.identifier, [call = call, what = b.call] { call(what); }));
        }
        View texts =
            VStack(
                {.spacing = 4, .horizontal = HorizontalAlignment::leading},
                {Text(look.title)
                     .font(Typeface::numerals(14, FontWeight::semibold))
                     .contentTransition(ContentTransition::numericText)
                     .accessibilityIdentifier("heads-up-title"),
                 Text(look.detail).font(Font::system(12.5)).foreground(p.sub).lineSpacing(1.5).fixedSize(false, true)})
                .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        // Trailing alignment puts the button row at the right edge, under texts that stretch to
        // fill the width beside the ring.
        View content = VStack({.spacing = 12, .horizontal = HorizontalAlignment::trailing},
                              {HStack({.spacing = 12, .vertical = VerticalAlignment::top},
                                      {CountdownRing(bundleID, look.fraction, look.warn), texts}),
                               HStack({.spacing = 8, .vertical = VerticalAlignment::center}, buttons)})
                           .padding(14)
                           .frame({.width = 320});
        // The animation is keyed to the title, so a change in the other values alone does not
        // start it.
        return surface(content, SurfaceStyle::glass, 18)
            .animation(Motion::fade(0.2), look.title)
            .accessibilityElement(ChildrenMode::contain)
            .accessibilityIdentifier("heads-up");
    }
};

}  // namespace

View headsUpContent(const HeadsUpLook& look, const std::string& bundleID,
                    const std::function<void(HeadsUpCall)>& call) {
    return HeadsUpContentView(look, bundleID, call);
}

View HeadsUpCard::body() const {
    const auto& center = flow->reservations();
    // There may be no centre at all, or a centre with nothing to show; the card is empty in both
    // cases.
    if (!center) return EmptyView();
    const auto& card = center->headsUp();
    if (!card) return EmptyView();
    // Time, clock and lead all come from the same centre, so the countdown and the written start
    // time can't disagree about their source.
    const auto look = headsUpLook(*card, center->now(), center->text().clock().string(card->start),
                                  core::seconds(center->settings().headsUpLead));
    // Buttons hold the centre weakly, so a card still on screen does not keep it alive. A press
    // after the centre is gone does nothing.
    std::weak_ptr<core::ReservationCenter> weak = center;
    auto call = [weak](HeadsUpCall what) {
        auto held = weak.lock();
        if (!held) return;
        // Each Call needs a case here; one added without it would leave its button without effect.
        switch (what) {
            case HeadsUpCall::snooze: held->snooze(); return;
            case HeadsUpCall::startNow: held->startNow(); return;
            case HeadsUpCall::dismiss: held->dismissHeadsUp(); return;
        }
    };
    // A card for another reservation is a new view: no hover carries over.
    return headsUpContent(look, card->reservation.app.bundleID, call).id(card->reservation.id.uuidString());
}

}  // namespace tarnhollow::ui
