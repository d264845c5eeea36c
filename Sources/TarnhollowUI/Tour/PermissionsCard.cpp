/*
 * Builds the permissions step from one snapshot of the flow's permissions. `PermissionsCard` takes
 * the snapshot and hands copies to the picture and the control of each column; `screenPhase` and
 * `browserControl` turn the records into phases, and the phases choose text, colours and whether a
 * press does anything. Presses travel back through callables made by `onFlow`, which call the
 * flow's operations. No view here stores a phase of its own, so a control changes only when it is
 * built again from newer permissions.
 */
#include "TarnhollowUI/Tour/PermissionsCard.h"

#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/Surface.h"
#include "TarnhollowUI/Tour/AutomationArt.h"
#include "TarnhollowUI/Tour/PreviewsArt.h"
#include "TarnhollowUI/Tour/TourButtons.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Phase = StateButton::Phase;

namespace {

// Makes an owned string from a view of the copy text, as the component inputs and `BrowserControl`
// store strings.
std::string permissionText(std::string_view text) { return std::string(text); }

// Runs a flow operation if the flow is still there.
std::function<void()> onFlow(const std::shared_ptr<core::AppFlow>& flow, std::function<void(core::AppFlow&)> op) {
    // The callable holds the flow weakly, so a stored action does not keep it alive by itself. A
    // null `flow` gives a callable that does nothing.
    std::weak_ptr<core::AppFlow> weak = flow;
    return [weak, op = std::move(op)] {
        // The locked pointer is held until `op` returns, so the flow cannot be destroyed halfway
        // through its own operation.
        if (auto f = weak.lock()) op(*f);
    };
}

// Text colour for a phase, shared by `StateButton` and the pills in `BrowserRows::list` so that
// both kinds of control read alike. Their fills are chosen separately, and differ while waiting.
Color phaseInk(Phase phase, const Palette& p) {
    switch (phase) {
        case Phase::ask: return p.accentInk;
        case Phase::waiting: return p.accent;
        case Phase::done: return p.ok;
    }
    // Reached only by a value outside the enumerators. With no `default` in the switch, a compiler
    // can warn when a new phase is not handled.
    return p.accentInk;
}

// A text that reads as a link and runs its operation on a single tap.
View permissionLink(std::string_view text, Color color, FontWeight weight, std::function<void()> action,
                    std::optional<std::string> identifier = std::nullopt) {
    // The text is not a `Button`, so the button trait and the accessibility action are added by
    // hand; tap and accessibility action must stay the same operation. The rectangular content
    // shape makes the gaps between the letters respond too.
    View link = Text(std::string(text))
                    .font(Typeface::text(12, weight))
                    .foreground(color)
                    .contentShape(Shape::rectangle())
                    .onTapGesture(action)
                    .accessibilityAddTraits(traitButton)
                    .accessibilityAction(action);
    // Links without an identifier are returned as they are, rather than tagged with an empty one.
    return identifier ? link.accessibilityIdentifier(*identifier) : link;
}

}  // namespace

// Maps the screen permission one to one onto a phase; an unknown value falls back to `ask`, which
// leaves the button pressable.
Phase screenPhase(TourPermissions::Screen screen) {
    switch (screen) {
        case TourPermissions::Screen::off: return Phase::ask;
        case TourPermissions::Screen::waiting: return Phase::waiting;
        case TourPermissions::Screen::allowed: return Phase::done;
    }
    return Phase::ask;
}

// The order of the tests decides overlapping states. Granted wins even if `asking` is still set,
// and a pending request wins over an earlier refusal: denied with `asking` true shows as waiting.
// A refusal with nothing pending stays in the `ask` phase, so its control still responds and only
// its text differs from a first request.
BrowserControl browserControl(const TourPermissions::Browser& browser) {
    if (browser.access == core::BrowserAccess::granted) return {Phase::done, permissionText(Copy::allowedCheck)};
    if (browser.asking) return {Phase::waiting, permissionText(Copy::waitingForYou)};
    if (browser.access == core::BrowserAccess::denied) return {Phase::ask, permissionText(Copy::openSystemSettings)};
    return {Phase::ask, permissionText(Copy::allow)};
}

View StateButton::body() const {
    const auto& p = environment().get<PaletteKey>();
    // A given label replaces only the words; colours, border and the response to a press still
    // follow the phase.
    std::string text = label.value_or(permissionText(phase == Phase::ask       ? Copy::allow
                                                        : phase == Phase::waiting ? Copy::waitingForYou
                                                                                  : Copy::allowedCheck));
    Color fill = phase == Phase::ask       ? p.accent
                 : phase == Phase::waiting ? Color::white().opacity(p.dark ? 0.08 : 0.7)
                                           : p.ok.opacity(0.14);
    // The border is clear rather than left out in the other phases, so the button has the same
    // structure throughout and the change of phase can fade.
    Color border = phase == Phase::waiting ? p.accent.opacity(0.35) : Color::clear();
    View face = Text(std::move(text))
                    .font(Typeface::text(15, FontWeight::medium))
                    .foreground(phaseInk(phase, p))
                    .frame({.maxWidth = infinity, .minHeight = 46})
                    .background(Shape::capsule().fill(fill))
                    .overlay(Shape::capsule().strokeBorder(border, 1))
                    .contentShape(Shape::capsule());
    // The button is not disabled outside `ask`; its press simply does nothing, as it does when no
    // action was given. `asks` is captured when the body is built, so it matches the phase on
    // display.
    return Button(
               [asks = phase == Phase::ask, run = action] {
                   if (asks && run) run();
               },
               face)
        .buttonStyle(PressScale::make(0.985))
        .animation(Motion::fade(0.3), static_cast<int>(phase));
}

View PermissionColumn::body() const {
    const auto& p = environment().get<PaletteKey>();
    const LinearGradient backing{
        stopsOf(p.dark ? std::vector<Color>{Color::rgb8(38, 44, 63), Color::rgb8(28, 33, 49)}
                       : std::vector<Color>{Color::rgb8(243, 245, 249), Color::rgb8(230, 234, 241)}),
        UnitPoint::top(), UnitPoint::bottom()};
    // The fixed height of 196 makes both columns' pictures equally tall, so their title rows start
    // level whatever the art shows. Clipping comes after the backing, so art and gradient share
    // the rounded corners.
    View picture = art.frame({.maxWidth = infinity})
                       .frame({.height = 196})
                       .background(Shape::rectangle().fill(backing))
                       .clipShape(Shape::roundedRectangle(12))
                       .overlay(Shape::roundedRectangle(12).strokeBorder(p.hairline.opacity(0.6), 0.5));
    // The disc is filled with the palette's ink, so the number switches between a dark and a white
    // colour with the theme to stand out against it.
    View badge = Text(std::to_string(number))
                     .font(Typeface::text(12, FontWeight::bold))
                     .foreground(p.dark ? Color::rgb8(10, 16, 32) : Color::white())
                     .frame({.width = 24, .height = 24})
                     .background(Shape::circle().fill(p.ink));
    View titleRow = HStack({.spacing = 10, .vertical = VerticalAlignment::center},
                           {badge, Text(title).font(Typeface::text(20, FontWeight::semibold)).tracking(-0.3)});
    // Aligned at the top so that the lock stays beside the first line when the text wraps; its 2
    // points of top padding lower it towards that line's middle.
    View privacyLine = HStack({.spacing = 7, .vertical = VerticalAlignment::top},
                          {Symbol("lock.fill").font(Typeface::text(10, FontWeight::regular)).padding(Edges::top, 2),
                           Text(privacy).fixedSize(false, true)})
                       .font(Typeface::text(12, FontWeight::regular))
                       .foreground(p.sub);
    View column = VStack({.spacing = 12, .horizontal = HorizontalAlignment::leading},
                         {
                             picture,
                             titleRow,
                             Text(why)
                                 .font(Typeface::text(15, FontWeight::regular))
                                 .lineSpacing(2)
                                 .foreground(p.ink.opacity(0.85))
                                 .fixedSize(false, true),
                             privacyLine,
                             action.padding(Edges::top, 4),
                             Text(macName)
                                 .font(Typeface::text(11, FontWeight::regular))
                                 .foreground(p.sub)
                                 .frame({.maxWidth = infinity}),
                         });
    // The frame comes before the background, so the panel fills the whole height the row gives it
    // and the shorter column is drawn as tall as the other. The top alignment keeps its content
    // from drifting to the middle.
    return column.padding(EdgeInsets{16, 16, 18, 16})
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()})
        .background(Shape::roundedRectangle(16).fill(Color::white().opacity(p.dark ? 0.05 : 0.45)))
        .overlay(Shape::roundedRectangle(16).strokeBorder(p.hairline.opacity(0.6), 0.5));
}

View PreviewsAction::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool waiting = perms.screen == TourPermissions::Screen::waiting;
    View hint;
    // A needed restart replaces the link to the settings, and counts only while waiting. The main
    // button does nothing in that phase, so the link in the hint is what the user can press here.
    if (waiting && perms.screenNeedsRestart) {
        hint = HStack({.spacing = 6, .vertical = VerticalAlignment::center},
                      {Text(permissionText(Copy::restartWhy)).foreground(p.sub).fixedSize(false, true),
                       permissionLink(Copy::restartTarnhollow, p.accent, FontWeight::medium,
                                      onFlow(flow, [](core::AppFlow& f) { f.tourRestartForPreviews(); }),
                                      "tour-restart")});
    } else if (waiting) {
        hint = permissionLink(Copy::openSystemSettings, p.accent, FontWeight::regular,
                              onFlow(flow, [](core::AppFlow& f) { f.openPreviewSettings(); }));
    }
    // `hint` is styled before `when` is called, so outside the waiting phase the modifiers run on
    // a default `View`. The animation key holds both values because the hint can change from the
    // settings link to the restart line while `screen` stays `waiting`; keyed to `screen` alone,
    // that swap would not fade.
    return VStack({.spacing = 8, .horizontal = HorizontalAlignment::center},
                  {
                      StateButton({.phase = screenPhase(perms.screen),
                                   .action = onFlow(flow, [](core::AppFlow& f) { f.tourAllowPreviews(); })})
                          .accessibilityIdentifier("tour-allow-previews"),
                      when(waiting, hint.font(Typeface::text(12, FontWeight::regular))
                                        .multilineTextAlignment(TextAlignment::center)
                                        .frame({.maxWidth = infinity})
                                        .transition(Transition::opacity())),
                  })
        .animation(Motion::fade(0.3), std::make_pair(static_cast<int>(perms.screen), perms.screenNeedsRestart));
}

View BrowserRows::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Takes the minimum height of 46 that `StateButton` has, so the note fills the same space as a
    // single button would.
    if (perms.browsers.empty()) {
        return Text(permissionText(Copy::noBrowsers))
            .font(Typeface::text(13, FontWeight::regular))
            .foreground(p.sub)
            .fixedSize(false, true)
            .frame({.maxWidth = infinity, .minHeight = 46});
    }
    if (perms.browsers.size() == 1) {
        const auto& only = perms.browsers.front();
        const auto control = browserControl(only);
        // Copied because the action may run after this component and its `perms` are gone;
        // capturing `only` by reference would leave it dangling.
        auto browser = only.browser;
        // The label must be passed on: a denied browser is in the `ask` phase, whose own text is
        // `Copy::allow`, while `browserControl` gives it `Copy::openSystemSettings`. The
        // identifier has the same form as the pills', so a browser's control is found by one name
        // in either layout.
        return StateButton({.phase = control.phase,
                            .label = control.text,
                            .action = onFlow(flow, [browser](core::AppFlow& f) { f.tourAllow(browser); })})
            .accessibilityIdentifier("tour-allow-" + browser.bundleID);
    }
    return list();
}

// Builds a row per browser, each with a pill that looks and responds by the same `browserControl`
// result as the single button. `body` calls it for two or more browsers.
View BrowserRows::list() const {
    const auto& p = environment().get<PaletteKey>();
    std::vector<View> rows;
    for (std::size_t i = 0; i < perms.browsers.size(); ++i) {
        const auto& entry = perms.browsers[i];
        const auto control = browserControl(entry);
        auto browser = entry.browser;
        auto ask = onFlow(flow, [browser](core::AppFlow& f) { f.tourAllow(browser); });
        // The pill is a text and not a `StateButton`, so it repeats the phase check itself. Tap
        // and accessibility action both go through `press`; wiring either straight to `ask` would
        // let it send a second request while one is pending.
        auto press = [ask, phase = control.phase] {
            if (phase == Phase::ask) ask();
        };
        Color fill = control.phase == Phase::ask       ? p.accent
                     : control.phase == Phase::waiting ? p.selection
                                                       : p.ok.opacity(0.14);
        View pill = Text(control.text)
                        .font(Typeface::text(13, FontWeight::medium))
                        .foreground(phaseInk(control.phase, p))
                        .padding(EdgeInsets{6, 14, 6, 14})
                        .background(Shape::capsule().fill(fill))
                        .contentShape(Shape::capsule())
                        .onTapGesture(press)
                        .accessibilityAddTraits(traitButton)
                        .accessibilityAction(press)
                        .accessibilityIdentifier("tour-allow-" + browser.bundleID);
        View row = HStack({.spacing = 10, .vertical = VerticalAlignment::center},
                          {AppIcon({.bundleID = browser.bundleID, .size = 22}),
                           Text(browser.name).font(Typeface::text(14, FontWeight::medium)).lineLimit(1), Spacer(8),
                           pill})
                       .padding(EdgeInsets{7, 10, 7, 10});
        // Rows after the first carry a line on their top edge, so three rows get two lines and
        // none touches the panel's border. As an overlay it adds no height.
        if (i > 0) row = row.overlay(Shape::rectangle().fill(p.divider).frame({.height = 0.5}), Alignment::top());
        // Identity comes from the bundle ID and not the position, so a row stays the same view
        // when the list around it changes. This needs the IDs in the list to be distinct.
        rows.push_back(row.id(browser.bundleID));
    }
    // Keyed to the whole list, so a change in one browser's state fades even when the number of
    // rows is unchanged.
    return VStack({.spacing = 0}, ViewList(std::move(rows)))
        .background(Shape::roundedRectangle(14).fill(Color::white().opacity(p.dark ? 0.04 : 0.55)))
        .overlay(Shape::roundedRectangle(14).strokeBorder(p.hairline, 0.5))
        .animation(Motion::fade(0.3), perms.browsers);
}

// Reads the flow directly, so `flow` must not be null here, although the actions themselves
// tolerate a flow that has gone.
View PermissionsCard::body() const {
    const auto& p = environment().get<PaletteKey>();
    // One copy serves both columns and the names below, so all parts of the card agree within a
    // pass.
    const TourPermissions perms = flow->tourPermissions();
    const auto card = Copy::tour(core::TourStep::permissions);
    // Lists every browser in the snapshot whatever its access, in the same order as the rows; it
    // feeds the name line under the Automation column.
    std::vector<std::string> names;
    for (const auto& b : perms.browsers) names.push_back(b.browser.name);
    auto next = onFlow(flow, [](core::AppFlow& f) { f.tourNext(); });

    View header = VStack({.spacing = 8, .horizontal = HorizontalAlignment::center},
                         {
                             Text(card.eyebrow).font(Typeface::text(13, FontWeight::semibold)).foreground(p.accent),
                             Text(card.title).font(Typeface::text(32, FontWeight::semibold)).tracking(-0.8),
                             Text(card.body).font(Typeface::text(16, FontWeight::regular)).foreground(p.sub),
                         })
                      .multilineTextAlignment(TextAlignment::center);
    // The row is fixed at its own height, and its columns accept any height, so both stretch to
    // the taller one. Without the fixed size they would also take up spare height offered by the
    // window.
    View columns =
        HStack({.spacing = 18, .vertical = VerticalAlignment::top},
               {
                   PermissionColumn({.number = 1,
                                     .title = permissionText(Copy::previewsTitle),
                                     .why = permissionText(Copy::previewsWhy),
                                     .privacy = permissionText(Copy::previewsPrivacy),
                                     .macName = permissionText(Copy::previewsMacName),
                                     .art = PreviewsArt(perms.screen),
                                     .action = PreviewsAction(flow, perms)}),
                   PermissionColumn({.number = 2,
                                     .title = permissionText(Copy::automationTitle),
                                     .why = permissionText(Copy::automationWhy),
                                     .privacy = permissionText(Copy::automationPrivacy),
                                     .macName = Copy::automationMacName(names),
                                     .art = AutomationArt(perms),
                                     .action = BrowserRows(flow, perms)}),
               })
            .fixedSize(false, true);
    View stack = VStack({.spacing = 22, .horizontal = HorizontalAlignment::center},
                        {header, columns,
                         TourButtons({.next = card.next,
                                      .other = card.other,
                                      .large = true,
                                      .onNext = next,
                                      .onOther = next})});
    // The 900 points include the padding: less 34 at each side and the gap of 18, each column gets
    // 407, and 375 inside its own padding, which leaves room for the 310 points of the tab
    // picture. Containing the children, rather than merging them, keeps the controls' own
    // identifiers reachable inside the card.
    return surface(stack.padding(EdgeInsets{32, 34, 26, 34}).frame({.width = 900}), SurfaceStyle::glass, 20)
        .shadow(Color::black().opacity(p.dark ? 0.5 : 0.3), 40, 0, 30)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("tour-permissions");
}

}  // namespace tarnhollow::ui
