/*
 * Computes the visibility, keyboard use and pinned corner of the floating surfaces from one input
 * snapshot. The constructor first builds a Frame, which fixes the sheet's slot under the icon and
 * the room on either side, and the other placements beside or under it derive from that. Whether
 * the tab panel is shown is settled before the hover card, because the card has to find room
 * around the panel. Results go into an array indexed by surface, and most hidden surfaces still
 * get a placement.
 */
#include "TarnhollowUI/Panels/SurfaceLayout.h"

#include <algorithm>

namespace tarnhollow::ui {

std::string_view surfaceName(SurfaceID id) {
    switch (id) {
        case SurfaceID::sheet: return "sheet";
        case SurfaceID::tabs: return "tabs";
        case SurfaceID::hover: return "hover";
        case SurfaceID::permission: return "permission";
        case SurfaceID::preflight: return "preflight";
        case SurfaceID::menu: return "menu";
        case SurfaceID::confirm: return "confirm";
        case SurfaceID::breakCard: return "breakCard";
        case SurfaceID::summary: return "summary";
        case SurfaceID::fullScreen: return "fullScreen";
        case SurfaceID::tourScrim: return "tourScrim";
        case SurfaceID::tourCallout: return "tourCallout";
        case SurfaceID::tourDemo: return "tourDemo";
        case SurfaceID::feedback: return "feedback";
        case SurfaceID::account: return "account";
        case SurfaceID::update: return "update";
        case SurfaceID::headsUp: return "headsUp";
    }
    return "?";
}

namespace {

using Phase = SurfaceLayout::Phase;
using Tour = SurfaceLayout::Tour;
using Rect = SurfaceLayout::Rect;

constexpr double margin = SurfaceLayout::margin;
constexpr double gap = SurfaceLayout::gap;

// The sheet's slot under the icon and the room left beside it.
struct Frame {
    // Held by reference, so a Frame must not outlive the input it was built from.
    const SurfaceLayout::Input& in;
    double sheetTop;
    double sheetRight;
    double sheetLeft;
    double leftRoom;
    double rightRoom;

    // Members initialise in declaration order, and each width below reads the edges before it, so
    // the fields must not be reordered. With a visible area from x 0 to 1440 and the icon centred
    // at 1200, the sheet's right edge is 1328 and its left 898, leaving 872 on the left and 86 on
    // the right.
    explicit Frame(const SurfaceLayout::Input& input)
        : in(input)
        , sheetTop(input.icon.minY() - 8)
        , sheetRight(
              std::min(std::max(input.visible.minX() + margin + SurfaceLayout::sheetWidth, input.icon.midX() + 128),
                       input.visible.maxX() - margin))
        , sheetLeft(sheetRight - SurfaceLayout::sheetWidth)
        , leftRoom((sheetLeft - gap) - (input.visible.minX() + margin))
        , rightRoom((input.visible.maxX() - margin) - (sheetRight + gap)) {}

    double room(bool left) const { return left ? leftRoom : rightRoom; }

    // A card of `width` whose right edge sits `offset` right of the icon's
    // centre, kept on screen.
    SurfacePlacement underIcon(double width, double offset, double top) const {
        // The width only limits how far left the right edge may go. For width 300, offset 45 and
        // an icon centred at 100 on a screen starting at 0, the edge moves from 145 to 312, so the
        // left edge keeps the 12 margin. If both limits clash, the right one wins.
        const double x =
            std::min(std::max(in.visible.minX() + margin + width, in.icon.midX() + offset), in.visible.maxX() - margin);
        return {top, x, SurfaceEdge::right};
    }

    // A panel of `width` beside the sheet, `extra` further out.
    SurfacePlacement beside(double width, bool left, double top, double extra = 0) const {
        // The panel is pinned by the edge facing the sheet, so a change in its width grows away
        // from the sheet. Clamping to the screen may push it over the sheet when the room is too
        // small; callers that must avoid this check room() first.
        if (left)
            return {top, std::max(in.visible.minX() + margin + width, sheetLeft - gap - extra), SurfaceEdge::right};
        return {top, std::min(sheetRight + gap + extra, in.visible.maxX() - margin - width), SurfaceEdge::left};
    }

    SurfacePlacement sheetSlot() const { return {sheetTop, sheetRight, SurfaceEdge::right}; }
    // Uses the whole screen and not the visible part, so the menu bar and dock areas are covered
    // too.
    SurfacePlacement fillsScreen() const { return {in.screen.maxY(), in.screen.minX(), SurfaceEdge::left}; }

    bool tabsLeft() const {
        const double w = SurfaceLayout::tabPanelWidth;
        // Left wins if the panel fits there, then right; if neither fits, the roomier side is
        // taken, and left on a tie.
        return leftRoom >= w || (rightRoom < w && rightRoom <= leftRoom);
    }
    // Unlike the tab panel, no tie-break on the roomier side.
    bool calloutLeft() const {
        // With 300 on the left and 320 on the right nothing fits: the tab panel would go right,
        // but the callout goes left.
        const double w = SurfaceLayout::calloutWidth;
        return leftRoom >= w || rightRoom < w;
    }
};

SurfaceState hoverState(const Frame& f, bool tabsShown) {
    const auto& in = f.in;
    const bool tourAllows = !in.tour || *in.tour == Tour::targets;
    // Returning an empty state also leaves the placement absent, so a hidden card stays where it
    // was.
    if (in.phase != Phase::sheet || in.page != SurfaceLayout::Page::main || !in.hoverTop || in.accountOverSheet ||
        in.feedbackOverSheet || in.fullScreenPreview || !tourAllows) {
        return {};
    }
    const double w = SurfaceLayout::hoverWidth;
    // The card follows the hovered row down, within limits: a row 200 below the top puts the card
    // 130 below the sheet's top, rows down to 70 keep it level, and it never drops more than 420.
    const double top = f.sheetTop - std::clamp(*in.hoverTop - 70, 0.0, 420.0);

    struct Slot {
        bool left;
        double extra;
    };
    std::array<Slot, 2> slots{};
    if (in.tour) {
        // The callout occupies the space next to the sheet on its side, so the card must go beyond
        // it or to the opposite side.
        const bool side = f.calloutLeft();
        slots = {Slot{side, SurfaceLayout::calloutWidth + gap}, Slot{!side, 0}};
    } else if (tabsShown) {
        const bool side = f.tabsLeft();
        const double extra = SurfaceLayout::tabPanelWidth + gap;
        // Over a panel tab with no room beyond the panel: lie over the sheet
        // next to the panel.
        if (in.hoverInPanel && f.room(side) - extra < w) {
            return {true, false,
                    side ? SurfacePlacement{top, f.sheetLeft, SurfaceEdge::left}
                         : SurfacePlacement{top, f.sheetRight, SurfaceEdge::right}};
        }
        slots = {Slot{side, extra}, Slot{!side, 0}};
    } else {
        slots = {Slot{true, 0}, Slot{false, 0}};
    }
    // Slots are tried in order of preference. If none has the full width free, the card is not
    // shown.
    for (const auto& slot : slots) {
        if (f.room(slot.left) - slot.extra >= w) return {true, false, f.beside(w, slot.left, top, slot.extra)};
    }
    return {};
}

SurfaceState calloutState(const Frame& f) {
    const auto& in = f.in;
    if (!in.tour) return {};
    if (*in.tour == Tour::menuBar) {
        // Without a recorded anchor this step points at the icon itself.
        const Rect a = in.tourAnchor.value_or(in.icon);
        const double x = std::min(std::max(in.visible.minX() + margin + SurfaceLayout::calloutWidth, a.maxX() + 10),
                                  in.visible.maxX() - margin);
        return {true, true, SurfacePlacement{a.minY() - 18, x, SurfaceEdge::right}};
    }
    if (core::onSheet(*in.tour) && in.tourAnchor && in.phase == Phase::sheet) {
        // The callout's top follows the anchor's top but stays at least 232 above the visible
        // bottom and never rises above the sheet. The sheet's top wins if the two limits conflict.
        const double top = std::min(std::max(in.visible.minY() + margin + 220, in.tourAnchor->maxY()), f.sheetTop);
        return {true, false, f.beside(SurfaceLayout::calloutWidth, f.calloutLeft(), top)};
    }
    return {};
}

bool scrimKey(const SurfaceLayout::Input& in) {
    // The consent card comes first because it needs the keyboard whatever the tour is doing.
    // During the menu-bar step the callout has the keyboard, and during steps on the sheet it
    // stays with the sheet.
    if (in.consentCardShown) return true;
    if (!in.tour || *in.tour == Tour::menuBar) return false;
    return !core::onSheet(*in.tour);
}

}  // namespace

SurfaceLayout::SurfaceLayout(const Input& in) {
    const Frame f(in);
    // Indexing relies on the enumerators running from 0 without gaps and staying below
    // surfaceCount.
    auto at = [this](SurfaceID id) -> SurfaceState& { return states[static_cast<std::size_t>(id)]; };
    const bool overSheet = in.feedbackOverSheet || in.accountOverSheet;
    const bool onSheet = in.phase == Phase::sheet;

    // Sheet, feedback and account share one slot, so the sheet hides as soon as either of the
    // others is over it. Feedback may also use the slot during a session, when there is no sheet.
    at(SurfaceID::sheet) = {onSheet && !overSheet, true, f.sheetSlot()};
    at(SurfaceID::feedback) = {in.feedbackOverSheet && (onSheet || in.phase == Phase::session), true, f.sheetSlot()};
    at(SurfaceID::account) = {in.accountOverSheet && onSheet, true, f.sheetSlot()};

    const bool tabsShown = !in.tour && in.panelOpen && onSheet && in.page == Page::main && !overSheet;
    at(SurfaceID::tabs) = {tabsShown, false, f.beside(tabPanelWidth, f.tabsLeft(), f.sheetTop)};
    at(SurfaceID::hover) = hoverState(f, tabsShown);

    at(SurfaceID::permission) = {in.phase == Phase::permission, true, f.underIcon(400, 128, f.sheetTop)};
    at(SurfaceID::preflight) = {in.phase == Phase::preflight, true, f.underIcon(440, 128, f.sheetTop)};
    at(SurfaceID::menu) = {in.phase == Phase::session && in.menuOpen, true, f.underIcon(300, 45, in.icon.minY() - 5)};
    at(SurfaceID::breakCard) = {in.phase == Phase::onBreak, false, f.underIcon(300, 60, f.sheetTop)};
    // The summary leaves the keyboard alone only after a completed session.
    at(SurfaceID::summary) = {in.phase == Phase::summary, !in.summaryCompleted, f.underIcon(340, 68, f.sheetTop)};

    // Centred on the chosen screen, 14 pt below its middle.
    const Rect& cs = in.confirmScreen;
    // The corner is worked out from the card's size, so a new size needs a new layout to stay
    // centred. With a middle at y 450 and a height of 300, the top is 586 and the bottom 286.
    at(SurfaceID::confirm) = {in.confirming, true,
                              SurfacePlacement{cs.midY() - 14 + in.confirmSize.height / 2,
                                               cs.midX() - in.confirmSize.width / 2, SurfaceEdge::left}};

    at(SurfaceID::fullScreen) = {onSheet && in.fullScreenPreview, true, f.fillsScreen()};
    const bool demo = in.tour && *in.tour == Tour::demo;
    // The demo step has a surface of its own and goes without the scrim, unless the consent card
    // calls for it.
    at(SurfaceID::tourScrim) = {(in.tour && !demo) || in.consentCardShown, scrimKey(in), f.fillsScreen()};
    at(SurfaceID::tourDemo) = {demo, true, f.fillsScreen()};
    at(SurfaceID::tourCallout) = calloutState(f);

    // Centred, raised above the middle by 6 % of the screen's height (at most
    // 60 pt), and at least the margin below the screen's top.
    const Rect r = in.updateScreen.value_or(in.visible);
    // For an area 900 high starting at 0 and a card 360 high, the top is 450 + 54 + 180 = 684. At
    // a height of 1200 the raise would be 72 and is cut to 60.
    const double updateTop =
        std::min(r.midY() + std::min(r.height * 0.06, 60.0) + in.updateSize.height / 2, r.maxY() - margin);
    at(SurfaceID::update) = {in.updateShown, false,
                             SurfacePlacement{updateTop, r.midX() - in.updateSize.width / 2, SurfaceEdge::left}};

    // The heads-up card makes way for a sheet-sized surface under the icon.
    const bool sheetSized = onSheet || in.phase == Phase::permission || in.phase == Phase::preflight ||
                            in.phase == Phase::summary || overSheet;
    // Beside a sheet-sized surface the card's right edge sits one gap left of the sheet's slot,
    // moved right if needed to keep 320 on screen.
    const SurfacePlacement headsUp =
        sheetSized ? SurfacePlacement{f.sheetTop, std::max(in.visible.minX() + margin + 320, f.sheetLeft - gap),
                                      SurfaceEdge::right}
                   : f.underIcon(320, 64, f.sheetTop);
    at(SurfaceID::headsUp) = {in.headsUpShown && !in.tour && !in.fullScreenPreview, false, headsUp};
}

}  // namespace tarnhollow::ui
