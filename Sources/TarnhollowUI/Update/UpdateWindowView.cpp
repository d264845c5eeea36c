/*
 * Builds the update card in two layers: the outer view asks the update centre for its window and
 * draws nothing without one, and the inner component picks a layout by the window's kind. The
 * layouts are put together from shared builders for the pills, the title and the mascot header.
 * The string from updateStateKey joins them up: it is the layout's identity, the trigger of the
 * cross-fade and the signal that shuts the later menu. Button handlers capture the centre's handle
 * by copy, not the component, so they do not depend on the component that built them.
 */
#include "TarnhollowUI/Update/UpdateWindowView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountPieces.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"
#include "TarnhollowUI/Update/UpdatePieces.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using WindowKind = core::UpdateCenter::Window::Kind;
using PillKind = UpdatePillInputs::Kind;

// Kinds that share a key share a card identity, so moving from installing to ready to relaunching
// keeps the card and lets progress animate inside it. Splitting them would make each step a full
// cross-fade. A kind outside the cases also leaves the switch and gets the last key.
std::string updateStateKey(WindowKind kind) {
    switch (kind) {
        case WindowKind::available: return "available";
        case WindowKind::important: return "important";
        case WindowKind::installing:
        case WindowKind::ready:
        case WindowKind::relaunching: return "installing";
        case WindowKind::failed: return "failed";
        case WindowKind::whatsNew: break;
    }
    return "whats-new";
}

namespace {

// Gives the card's pills their common height and weight, so a layout passes just what differs. The
// title is copied into the pill, which lets callers hand in a temporary string. The optional value
// is for a pill that has a state to report, as the later button does with "open" and "closed".
View windowPill(std::string_view title, PillKind kind, const char* identifier, std::function<void()> action,
                double horizontal = 14, std::optional<std::string> value = std::nullopt) {
    return UpdatePill({.title = std::string(title),
                       .kind = kind,
                       .vertical = 7,
                       .horizontal = horizontal,
                       .bold = true,
                       .identifier = identifier,
                       .action = std::move(action),
                       .value = std::move(value)});
}

// Fixed in height but not in width: a long title wraps within the card instead of being cut to one
// line. The header trait lets assistive technology find it as a heading.
View titleText(const std::string& text) {
    return Text(text)
        .font(Font::system(16, FontWeight::semibold))
        .tracking(-0.16)
        .fixedSize(false, true)
        .accessibilityAddTraits(traitHeader);
}

// The card for one window value, held as its own copy so that a redraw works from a consistent
// snapshot. It must be built only when the flow has an update centre, because its layouts use the
// centre without a check; UpdateWindowView::body ensures that by building it from a window the
// centre returned.
struct UpdateWindowContent final : ComponentOf<UpdateWindowContent> {
    UpdateWindowContent(std::shared_ptr<core::AppFlow> flow, core::UpdateCenter::Window window, bool laterOpen)
        : flow(std::move(flow)), window(std::move(window)), startsOpen(laterOpen) {}
    std::shared_ptr<core::AppFlow> flow;
    core::UpdateCenter::Window window;
    bool startsOpen;

    View body() const override {
        // Seeds the menu flag from the constructor; from then on the flag changes through the
        // later button, a menu choice or a change of layout.
        auto laterOpen = state<bool>(startsOpen);
        // Taken once so that the identity, the animation, the change handler and the accessibility
        // identifier below agree within one redraw.
        const auto key = updateStateKey(window.kind);
        // A new layout fades in while the old one fades out.
        View card = ZStack({content(laterOpen).id(key).transition(Transition::opacity())})
                        .padding(EdgeInsets{20, 20, 16, 20})
                        .frame({.width = 400, .alignment = Alignment::leading()});
        // The animation is tied to the key, so new text or a new fraction within one layout does
        // not start it. The change handler follows the same key: going from available to failed
        // closes the later menu, while going from installing to ready does not call it, as the key
        // stays "installing".
        return surface(card, SurfaceStyle::glass, 20)
            .animation(Motion::move(0.35), key)
            .onChange<std::string>(key, [laterOpen](const std::string&, const std::string&) { laterOpen.set(false); })
            .accessibilityElement(ChildrenMode::contain)
            .accessibilityIdentifier("update-window-" + key);
    }

    // For reading the centre while a layout is being built. It dereferences without a check and
    // relies on the condition for building this component.
    core::UpdateCenter& updates() const { return *flow->updates(); }

    // Each layout gets just its own part of the window, such as the offer, the failure or the
    // news. The three install kinds go through progress with different arguments, and the last
    // return covers a value outside the enumeration.
    View content(const State<bool>& laterOpen) const {
        switch (window.kind) {
            case WindowKind::available: return available(window.offer, laterOpen);
            case WindowKind::important: return important(window.offer);
            case WindowKind::installing:
                // The fraction is passed on as an optional, so an install with no known fraction
                // reaches the ring as empty and not as zero.
                return progress(window.fraction, Copy::installing(window.offer.version),
                                std::string(Copy::settingsStay), false);
            // The one call with the choice flag set, so the two relaunch buttons appear when the
            // update is ready and leave again once relaunching begins. The ring is given 1.0 here
            // and in the next case, which keeps it full between them.
            case WindowKind::ready:
                return progress(1.0, Copy::updateReady(window.offer.version), std::string(Copy::relaunchNowOrAtQuit),
                                true);
            case WindowKind::relaunching:
                return progress(1.0, std::string(Copy::relaunching), std::string(Copy::settingsStay), false);
            case WindowKind::failed: return failed(window.failure);
            case WindowKind::whatsNew: return whatsNew(window.news);
        }
        return EmptyView();
    }

    // Shared top of the cards that are not about progress. The title arrives as a view and not as
    // text because the important card stacks a badge above its heading. Without a subtitle the
    // second slot is an empty view.
    View header(bool dim, std::optional<std::string> subtitle, View title) const {
        const auto& p = environment().get<PaletteKey>();
        View mascot = UpdateMascot(flow, 52);
        // Greys and fades the mascot; the failed layout is the one that asks for it.
        if (dim) mascot = mascot.saturation(0.4).opacity(0.8);
        View texts = VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                            {title, subtitle ? View(Text(*subtitle).font(Font::system(12)).foreground(p.sub))
                                             : EmptyView()});
        return HStack({.spacing = 14, .vertical = VerticalAlignment::center}, {mascot, texts});
    }

    // The later choices are read once and given to both the button and its menu, so the two cannot
    // disagree within a redraw about how many choices there are.
    View available(const core::UpdateOffer& offer, const State<bool>& laterOpen) const {
        const auto& p = environment().get<PaletteKey>();
        auto center = flow->updates();
        const auto choices = updates().laterChoices(offer);
        View skip = tappable(Text(std::string(Copy::skipThisVersion))
                                 .font(Font::system(12))
                                 .foreground(p.sub)
                                 .contentShape(Shape::rectangle()),
                             [center] { center->skip(); })
                        .accessibilityAddTraits(traitButton)
                        .accessibilityIdentifier("update-skip");
        // The checkbox handler asks the centre for the current setting when pressed, not for the
        // value drawn, so a change made since the last redraw is flipped correctly. The spacer
        // between skip and later keeps at least 8 points and pushes the two pills to the trailing
        // edge.
        View stack = VStack(
            {.spacing = 14, .horizontal = HorizontalAlignment::leading},
            {header(false, Copy::youHave(updates().currentVersion()), titleText(Copy::updateIsHere(offer.version))),
             when(!offer.notes.empty(), UpdateNotes(offer.notes)),
             UpdateCheckbox(std::string(Copy::installAutomaticallyFromNowOn), updates().automatic(),
                            [center] { center->setAutomatic(!center->automatic()); }),
             HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                    {skip, Spacer(8), later(choices, laterOpen),
                     windowPill(Copy::installAndRelaunch, PillKind::primary, "update-install-and-relaunch",
                                [center] { center->install(); })})});
        // The menu is an overlay on the whole stack, not an item in it, so opening it covers part
        // of the card without changing the card's size.
        return stack.overlay(laterMenu(choices, laterOpen), Alignment::bottomTrailing());
    }

    // The button takes one of two forms. A single choice is named on the pill and sent to the
    // centre at once; with two or more, the pill gets a down arrow and flips the menu flag that
    // laterMenu reads.
    View later(const std::vector<core::UpdateLater>& choices, const State<bool>& laterOpen) const {
        const auto& p = environment().get<PaletteKey>();
        auto center = flow->updates();
        if (choices.size() == 1) {
            const auto choice = choices.front();
            return windowPill(Copy::later(choice), PillKind::ghost, "update-later",
                              [center, choice] { center->later(choice); });
        }
        const bool open = *laterOpen;
        // The handler reads the flag again when pressed, while the value and the background use
        // the flag as it was at this redraw. Both come from the same state, so setting it brings
        // them back in step.
        return windowPill(std::string(Copy::later()) + " \u25BE", PillKind::ghost, "update-later",
                          [laterOpen] { laterOpen.set(!*laterOpen); }, 14, open ? "open" : "closed")
            .background(Shape::capsule(CornerStyle::continuous).fill(open ? p.hover : Color::clear()));
    }

    // Needs the flag and at least two choices. The second test matters when the centre's choices
    // shrink to one while the menu is open: the button then acts directly and the menu must go.
    // The offset lifts the menu 38 points from the card's bottom edge, above the button row.
    View laterMenu(const std::vector<core::UpdateLater>& choices, const State<bool>& laterOpen) const {
        if (!*laterOpen || choices.size() < 2) return EmptyView();
        auto center = flow->updates();
        return View(LaterMenu(choices,
                              [center, laterOpen](core::UpdateLater choice) {
                                  // Closed before the centre is told, so the menu is already
                                  // marked shut whatever the centre does to the window in answer
                                  // to the choice.
                                  laterOpen.set(false);
                                  center->later(choice);
                              }))
            .offset(0, -38)
            .transition(Transition::opacity().combined(Transition::scale(0.96, UnitPoint::bottomTrailing())));
    }

    // Has no skip, no checkbox and no menu: the sole way to put this update off is until tonight,
    // which is why it takes no menu flag.
    View important(const core::UpdateOffer& offer) const {
        const auto& p = environment().get<PaletteKey>();
        auto center = flow->updates();
        // The fallback stands in only when the offer carries no consequence at all; one that is
        // present but empty is shown as it is.
        const std::string consequence = offer.consequence.value_or(Copy::importantFallback(offer.version));
        View title = VStack({.spacing = 4, .horizontal = HorizontalAlignment::leading},
                            {ImportantBadge(), titleText(std::string(Copy::updateBeforeNextSession))});
        return VStack({.spacing = 14, .horizontal = HorizontalAlignment::leading},
                      {header(false, std::nullopt, title),
                       Text(consequence)
                           .font(Font::system(13))
                           .lineSpacing(3)
                           .foreground(p.ink)
                           .fixedSize(false, true)
                           .accessibilityIdentifier("update-consequence"),
                       HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                              {Spacer(),
                               windowPill(Copy::later(core::UpdateLater::tonight), PillKind::ghost,
                                          "update-later-tonight",
                                          [center] { center->later(core::UpdateLater::tonight); }),
                               windowPill(Copy::installAndRelaunch, PillKind::primary, "update-install-and-relaunch",
                                          [center] { center->install(); })})});
    }

    // Serves the three install kinds with one structure, so that a change of kind alters parts of
    // it in place: the title cross-fades on its own text and the button row comes and goes with
    // the choice flag. Callers must keep the flag false unless a relaunch can be chosen.
    View progress(std::optional<double> fraction, const std::string& title, const std::string& detail,
                  bool choice) const {
        const auto& p = environment().get<PaletteKey>();
        auto center = flow->updates();
        auto model = flow;
        // A new title fades in over the old one: the title is its identity.
        View texts = VStack({.spacing = 4, .horizontal = HorizontalAlignment::center},
                            {Text(title)
                                 .font(Font::system(16, FontWeight::semibold))
                                 .accessibilityAddTraits(traitHeader)
                                 .accessibilityIdentifier("update-title")
                                 .id(title)
                                 .transition(Transition::opacity()),
                             Text(detail)
                                 .font(Font::system(12))
                                 .foreground(p.sub)
                                 .multilineTextAlignment(TextAlignment::center)
                                 .fixedSize(false, true)})
                         .animation(Motion::fade(0.25), title);
        // Built on every pass but placed only when choice is true. Its transition runs under the
        // animation tied to choice at the end of this method, so a new fraction alone does not
        // move the row.
        View row = HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                          {windowPill(Copy::relaunchWhenIQuit, PillKind::ghost, "update-relaunch-when-i-quit",
                                      [center] { center->relaunchWhenIQuit(); }),
                           windowPill(Copy::relaunchNow, PillKind::primary, "update-relaunch-now",
                                      [center] { center->relaunchNow(); })})
                       .transition(Transition::opacity().combined(Transition::move(Edge::bottom)));
        return VStack({.spacing = 14, .horizontal = HorizontalAlignment::center},
                      {ProgressRing(fraction, [model] { return View(UpdateMascot(model, 44)); }), texts,
                       when(choice, row)})
            .frame({.maxWidth = infinity})
            .padding(EdgeInsets{4, 0, 2, 0})
            .animation(Motion::move(0.35), choice);
    }

    // Retrying goes through the same install call as the first attempt, so the centre alone
    // decides how to resume. The other button leaves the app's own update path for the website.
    View failed(core::UpdateFailure failure) const {
        const auto& p = environment().get<PaletteKey>();
        auto center = flow->updates();
        const auto cause = Copy::failureCause(failure);
        // The label sits in a fixed 56 point column, so the cause's wrapped lines stay clear of
        // it. Combining the children makes assistive technology read label and cause as one item.
        View line = HStack({.spacing = 10, .vertical = VerticalAlignment::firstTextBaseline},
                           {Text(cause.label).foreground(p.sub).frame({.width = 56, .alignment = Alignment::leading()}),
                            Text(cause.text).fixedSize(false, true)})
                        .font(Font::system(12))
                        .lineSpacing(2)
                        .accessibilityElement(ChildrenMode::combine)
                        .accessibilityIdentifier("update-failure");
        return VStack({.spacing = 14, .horizontal = HorizontalAlignment::leading},
                      {header(true, Copy::stillWorking(updates().currentVersion()),
                              titleText(std::string(Copy::updateCouldntFinish))),
                       line,
                       HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                              {Spacer(),
                               windowPill(Copy::getItFromTheWebsite, PillKind::ghost, "update-website",
                                          [center] { center->getFromWebsite(); }),
                               windowPill(Copy::tryAgain, PillKind::primary, "update-try-again",
                                          [center] { center->install(); })})});
    }

    // The subtitle depends on whether the update was asked for: one that was says it has just been
    // updated, any other that it was done automatically. The notes are left out when the list is
    // empty, and the single button tells the centre to close the window.
    View whatsNew(const core::WhatsNew& news) const {
        auto center = flow->updates();
        return VStack(
            {.spacing = 14, .horizontal = HorizontalAlignment::leading},
            {header(false, std::string(news.asked ? Copy::updatedJustNow : Copy::updatedAutomatically),
                    titleText(Copy::whatsNewIn(news.version))),
             when(!news.notes.empty(), UpdateNotes(news.notes)),
             HStack({Spacer(), windowPill(Copy::gotIt, PillKind::primary, "update-got-it",
                                          [center] { center->closeWhatsNew(); }, 18)})});
    }
};

}  // namespace

// A missing centre and a centre without a window end the same way, in an empty view. This check is
// what lets UpdateWindowContent use the centre freely.
View UpdateWindowView::body() const {
    const auto center = flow->updates();
    const auto window = center ? center->window() : std::nullopt;
    // The card grows slightly from its bottom edge as it fades in, but only fades when it leaves.
    View content = window ? View(UpdateWindowContent(flow, *window, laterOpen))
                                .transition(Transition::asymmetric(
                                    Transition::opacity().combined(Transition::scale(0.96, UnitPoint::bottom())),
                                    Transition::opacity()))
                          : EmptyView();
    // The stack stays in place while the card comes and goes, which gives the transition a parent
    // to run in. It is tied to whether a window exists, so a change from one kind to another is
    // left to the card's own cross-fade.
    return ZStack({content}).animation(Motion::move(0.45), window.has_value());
}

}  // namespace tarnhollow::ui
