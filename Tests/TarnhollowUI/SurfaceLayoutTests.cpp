/*
 * Checks the layout of the floating surfaces as a pure calculation: an `Input` with screen
 * geometry and flow state goes into a `SurfaceLayout`, which is then indexed by surface for shown,
 * key and placement. The helpers build displays with round numbers, so that each expected
 * coordinate can be worked out by hand. Coordinates grow upward, so a lower `top` is further down
 * the screen. Each test builds new layouts instead of updating one, so results depend on the input
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "TarnhollowUI/Panels/SurfaceFrames.h"
#include "TarnhollowUI/Panels/SurfaceLayout.h"

using namespace tarnhollow::ui;

namespace {

using Input = SurfaceLayout::Input;
using LayoutPhase = SurfaceLayout::Phase;
using Page = SurfaceLayout::Page;
using Tour = SurfaceLayout::Tour;
using Size = SurfaceLayout::Size;
// The edge says which side of the surface a placement's `x` fixes: {867, 1243, R} has its right
// side at 1243, while an L placement has its left side at `x`.
constexpr auto L = SurfaceEdge::left;
constexpr auto R = SurfaceEdge::right;

// A display with a 25-pt menu bar; the icon sits on the bar at `iconX`.
Input onDisplay(Rect screen, Rect visible, double iconX) {
    // Fields not set here keep their defaults, which show no surface at all. The confirm screen
    // starts as the same display; a test that needs another one overrides it.
    Input in;
    in.screen = screen;
    in.visible = visible;
    // The icon's bottom lies on the top of the visible area, so it fills the menu bar: on the
    // primary display it spans 875 to 900.
    in.icon = Rect::make(iconX, visible.maxY(), 30, 25);
    in.confirmScreen = screen;
    return in;
}

// The primary display, 1440 × 900 with a 70-pt dock.
Input primary(double iconX = 1100) {
    return onDisplay(Rect::make(0, 0, 1440, 900), Rect::make(0, 70, 1440, 805), iconX);
}

// A display where the free width beside the sheet is `left` and `right`
// (sheetLeft = left + 26, sheetRight = left + 456, sheetTop = 792).
Input rooms(double left, double right) {
    // The 482 is the 430-pt sheet with 26 pt on either side. The icon's middle is at left + 313 +
    // 15 = left + 328, and the sheet's right edge lies 128 further, at left + 456, which leaves
    // right + 26 up to the screen edge.
    const double width = left + right + 482;
    return onDisplay(Rect::make(0, 0, width, 825), Rect::make(0, 0, width, 800), left + 313);
}

// The shown surfaces in order, a "*" after those that take the keyboard.
std::string shown(const SurfaceLayout& layout) {
    std::string text;
    // Walking `allSurfaceIDs` fixes the order of the names, so the expected strings in the table
    // depend on that order and not on the order in which flags were set.
    for (SurfaceID id : allSurfaceIDs) {
        const auto& state = layout[id];
        if (!state.shown) continue;
        if (!text.empty()) text += ' ';
        text += surfaceName(id);
        if (state.key) text += '*';
    }
    return text;
}

TEST(SurfaceLayout, CardsHangUnderTheIconOnEitherDisplay) {
    const Rect left = Rect::make(-1920, 0, 1920, 1080), leftVisible = Rect::make(-1920, 0, 1920, 1055);
    const Rect upper = Rect::make(1440, 900, 1280, 800), upperVisible = Rect::make(1440, 900, 1280, 775);
    struct Case {
        const char* name;
        Input in;
        SurfacePlacement sheet, menu, headsUp;
    };
    // With the icon at 1100 its middle is 1115; the sheet ends 128 further right (1243), the menu
    // 45 (1160) and the heads-up card 64 (1179). Each stays 12 pt inside the display. At the right
    // edge all stop at 1440 − 12 = 1428; at the left edge the x is 12 plus the width: 442, 312 and
    // 332 for widths of 430, 300 and 320. The secondary displays repeat this from their own
    // origin, for example 1440 + 12 + 430 = 1882.
    const Case cases[] = {
        {"primary", primary(1100), {867, 1243, R}, {870, 1160, R}, {867, 1179, R}},
        {"primary, left edge", primary(20), {867, 442, R}, {870, 312, R}, {867, 332, R}},
        {"primary, right edge", primary(1400), {867, 1428, R}, {870, 1428, R}, {867, 1428, R}},
        {"secondary to the left",
         onDisplay(left, leftVisible, -300),
         {1047, -157, R},
         {1050, -240, R},
         {1047, -221, R}},
        {"secondary above, right edge",
         onDisplay(upper, upperVisible, 2700),
         {1667, 2708, R},
         {1670, 2708, R},
         {1667, 2708, R}},
        {"secondary above, left edge",
         onDisplay(upper, upperVisible, 1450),
         {1667, 1882, R},
         {1670, 1752, R},
         {1667, 1772, R}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceLayout layout(c.in);
        // Feedback and account stand in for the sheet, so they must land exactly where it does.
        EXPECT_EQ(layout[SurfaceID::sheet].placement, c.sheet);
        EXPECT_EQ(layout[SurfaceID::feedback].placement, c.sheet);
        EXPECT_EQ(layout[SurfaceID::account].placement, c.sheet);
        EXPECT_EQ(layout[SurfaceID::menu].placement, c.menu);
        EXPECT_EQ(layout[SurfaceID::headsUp].placement, c.headsUp);
    }

    // These cards hang from the same icon middle, 1115, with other offsets: 60 for the break card
    // and 68 for the summary.
    const SurfaceLayout layout(primary());
    EXPECT_EQ(layout[SurfaceID::permission].placement, (SurfacePlacement{867, 1243, R}));
    EXPECT_EQ(layout[SurfaceID::preflight].placement, (SurfacePlacement{867, 1243, R}));
    EXPECT_EQ(layout[SurfaceID::breakCard].placement, (SurfacePlacement{867, 1175, R}));
    EXPECT_EQ(layout[SurfaceID::summary].placement, (SurfacePlacement{867, 1183, R}));
}

TEST(SurfaceLayout, ShownAndKeyFollowTheFlow) {
    struct Case {
        const char* expected;
        void (*set)(Input&);
    };
    // Rows to keep in mind when changing the rules: feedback replaces the sheet even during a
    // session, but the account form needs the sheet phase. The tab panel gives way to the settings
    // page, to feedback and to the targets tour step. A completed summary stays up but gives up
    // the keyboard. The heads-up card disappears under the welcome step and the full-screen
    // preview.
    const Case cases[] = {
        {"", [](Input&) {}},
        {"sheet*", [](Input& in) { in.phase = LayoutPhase::sheet; }},
        {"sheet* tabs", [](Input& in) { in.phase = LayoutPhase::sheet, in.panelOpen = true; }},
        {"sheet*", [](Input& in) { in.phase = LayoutPhase::sheet, in.panelOpen = true, in.page = Page::settings; }},
        {"feedback*",
         [](Input& in) { in.phase = LayoutPhase::sheet, in.panelOpen = true, in.feedbackOverSheet = true; }},
        {"feedback*", [](Input& in) { in.phase = LayoutPhase::session, in.feedbackOverSheet = true; }},
        {"account*", [](Input& in) { in.phase = LayoutPhase::sheet, in.accountOverSheet = true; }},
        {"", [](Input& in) { in.phase = LayoutPhase::session, in.accountOverSheet = true; }},
        {"", [](Input& in) { in.phase = LayoutPhase::session; }},
        {"menu*", [](Input& in) { in.phase = LayoutPhase::session, in.menuOpen = true; }},
        {"confirm*", [](Input& in) { in.phase = LayoutPhase::session, in.confirming = true; }},
        {"permission*", [](Input& in) { in.phase = LayoutPhase::permission; }},
        {"preflight*", [](Input& in) { in.phase = LayoutPhase::preflight; }},
        {"breakCard", [](Input& in) { in.phase = LayoutPhase::onBreak; }},
        {"summary*", [](Input& in) { in.phase = LayoutPhase::summary; }},
        {"summary", [](Input& in) { in.phase = LayoutPhase::summary, in.summaryCompleted = true; }},
        {"sheet* fullScreen*", [](Input& in) { in.phase = LayoutPhase::sheet, in.fullScreenPreview = true; }},
        {"", [](Input& in) { in.phase = LayoutPhase::session, in.fullScreenPreview = true; }},
        {"tourScrim*", [](Input& in) { in.tour = Tour::welcome; }},
        {"tourDemo*", [](Input& in) { in.tour = Tour::demo; }},
        {"tourScrim tourCallout*", [](Input& in) { in.tour = Tour::menuBar; }},
        {"sheet* tourScrim",
         [](Input& in) { in.phase = LayoutPhase::sheet, in.panelOpen = true, in.tour = Tour::targets; }},
        {"sheet* tourScrim tourCallout",
         [](Input& in) {
             in.phase = LayoutPhase::sheet, in.tour = Tour::duration, in.tourAnchor = Rect::make(900, 600, 100, 30);
         }},
        {"tourScrim*", [](Input& in) { in.tour = Tour::permissions; }},
        {"tourScrim*", [](Input& in) { in.consentCardShown = true; }},
        {"tourScrim* tourCallout*", [](Input& in) { in.tour = Tour::menuBar, in.consentCardShown = true; }},
        {"headsUp", [](Input& in) { in.headsUpShown = true; }},
        {"tourScrim*", [](Input& in) { in.headsUpShown = true, in.tour = Tour::welcome; }},
        {"sheet* fullScreen*",
         [](Input& in) { in.phase = LayoutPhase::sheet, in.headsUpShown = true, in.fullScreenPreview = true; }},
        {"update", [](Input& in) { in.updateShown = true; }},
    };
    for (const auto& c : cases) {
        // A fresh input for each row keeps flags set by one case out of the next.
        Input in = primary();
        c.set(in);
        EXPECT_EQ(shown(SurfaceLayout(in)), c.expected);
    }
}

TEST(SurfaceLayout, EveryFixedSurfaceIsPlacedEvenWhenHidden) {
    // No phase or flag is set, so every surface is hidden, yet the fixed ones already have a
    // place. Hover and the tour callout depend on a row or an anchor, so their placement is empty
    // and must not be dereferenced before it is checked.
    const SurfaceLayout layout(primary());
    for (SurfaceID id : allSurfaceIDs) {
        SCOPED_TRACE(std::string(surfaceName(id)));
        EXPECT_FALSE(layout[id].shown);
        const bool floating = id == SurfaceID::hover || id == SurfaceID::tourCallout;
        EXPECT_EQ(layout[id].placement.has_value(), !floating);
    }
}

TEST(SurfaceLayout, SidePanelsTakeTheSideWithRoom) {
    struct Case {
        double left, right;
        SurfacePlacement tabs, callout;
        double entrance;  // the tab panel's signed entrance, slide outward
    };
    // Tab panel: left with room for it, or on a tie; the callout goes left
    // whenever the right lacks room for it.
    const Case cases[] = {
        {400, 500, {792, 412, R}, {500, 412, R}, -16},
        {300, 300, {792, 372, R}, {500, 352, R}, -16},
        {200, 300, {792, 610, L}, {500, 352, R}, 16},
        {200, 400, {792, 670, L}, {500, 670, L}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " / " << c.right);
        Input in = rooms(c.left, c.right);
        in.phase = LayoutPhase::sheet;
        in.panelOpen = true;
        const auto tabs = SurfaceLayout(in)[SurfaceID::tabs];
        EXPECT_TRUE(tabs.shown);
        EXPECT_EQ(tabs.placement, c.tabs);
        // The sign flips with the fixed edge, so the panel slides away from the sheet on either
        // side: −16 when it sits on the left (R), 16 on the right (L).
        EXPECT_EQ(outwardEntrance(-16, tabs.placement->edge), c.entrance);

        in.tour = Tour::strictness;
        // The anchor's top is 470 + 30 = 500, which is the callout's expected top. The callout is
        // shown without the keyboard.
        in.tourAnchor = Rect::make(40, 470, 100, 30);
        EXPECT_EQ(SurfaceLayout(in)[SurfaceID::tourCallout], (SurfaceState{true, false, c.callout}));
    }
}

TEST(SurfaceLayout, HoverPreviewFindsASlotOrHides) {
    struct Case {
        const char* name;
        double left, right;
        bool panel, inPanel;
        std::optional<Tour> tour;
        std::optional<SurfacePlacement> expected;
    };
    // Slots are counted outward from the sheet with 14-pt gaps. With 800 on the left the sheet
    // starts at 826, so the preview ends at 812; a panel in between moves it to 812 − 360 − 14 =
    // 438, a callout to 812 − 340 − 14 = 458. A row inside the panel puts the preview over the
    // sheet, flush with the sheet's edge next to the panel: 526 for a left panel, 656 for a right
    // one. If neither side has a free slot, there is no preview.
    const Case cases[] = {
        {"no panel, left", 800, 0, false, false, {}, SurfacePlacement{792, 812, R}},
        {"no panel, right", 300, 400, false, false, {}, SurfacePlacement{792, 770, L}},
        {"no panel, no room", 300, 300, false, false, {}, std::nullopt},
        {"beyond a left panel", 800, 0, true, false, {}, SurfacePlacement{792, 438, R}},
        {"beside a left panel, other side", 500, 400, true, false, {}, SurfacePlacement{792, 970, L}},
        {"over the sheet, panel left", 500, 400, true, true, {}, SurfacePlacement{792, 526, L}},
        {"over the sheet, panel right", 200, 400, true, true, {}, SurfacePlacement{792, 656, R}},
        {"panel right, sheet row, no room", 200, 400, true, false, {}, std::nullopt},
        {"beyond the tour callout", 800, 0, false, false, Tour::targets, SurfacePlacement{792, 458, R}},
        {"tour, no room", 200, 400, false, false, Tour::targets, std::nullopt},
        {"tour step without preview", 800, 0, false, false, Tour::duration, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input in = rooms(c.left, c.right);
        in.phase = LayoutPhase::sheet;
        in.panelOpen = c.panel;
        in.hoverInPanel = c.inPanel;
        // No anchor is set, so the callout itself is not on screen in the tour rows, but its slot
        // is still kept free.
        in.tour = c.tour;
        in.hoverTop = 50;
        const auto hover = SurfaceLayout(in)[SurfaceID::hover];
        EXPECT_EQ(hover.shown, c.expected.has_value());
        EXPECT_EQ(hover.placement, c.expected);
        EXPECT_FALSE(hover.key);
    }

    // The preview's top follows the hovered row, within the sheet's reach.
    for (auto [hoverTop, top] : {std::pair{50.0, 792.0}, {170.0, 692.0}, {900.0, 372.0}}) {
        Input in = rooms(800, 0);
        in.phase = LayoutPhase::sheet;
        in.hoverTop = hoverTop;
        EXPECT_EQ(SurfaceLayout(in)[SurfaceID::hover].placement->top, top);
    }

    // Nothing over a floating form, on another page or without a row top.
    const std::pair<const char*, void (*)(Input&)> hidden[] = {
        {"account", [](Input& in) { in.accountOverSheet = true; }},
        {"feedback", [](Input& in) { in.feedbackOverSheet = true; }},
        {"preview", [](Input& in) { in.fullScreenPreview = true; }},
        {"settings", [](Input& in) { in.page = Page::settings; }},
        {"no row top", [](Input& in) { in.hoverTop.reset(); }},
    };
    // The starting input is one that does show a preview, so the single change made by `set` is
    // what hides it. The result must be a default state, with no leftover placement.
    for (const auto& [name, set] : hidden) {
        Input in = rooms(800, 0);
        in.phase = LayoutPhase::sheet;
        in.hoverTop = 50;
        set(in);
        EXPECT_EQ(SurfaceLayout(in)[SurfaceID::hover], SurfaceState{}) << name;
    }
}

TEST(SurfaceLayout, TourCalloutHangsBelowItsAnchor) {
    Input in = primary();
    in.tour = Tour::menuBar;
    // Without an anchor the callout uses the icon: it ends 10 pt past the icon's right edge, 1130
    // + 10 = 1140, and its top is 18 pt below the bar's lower edge, 875. This step takes the
    // keyboard.
    EXPECT_EQ(SurfaceLayout(in)[SurfaceID::tourCallout], (SurfaceState{true, true, SurfacePlacement{857, 1140, R}}));
    // An anchor replaces the icon. It ends at 1500, so the callout would reach 1510 and is held at
    // 1428.
    in.tourAnchor = Rect::make(1300, 875, 200, 25);
    EXPECT_EQ(SurfaceLayout(in)[SurfaceID::tourCallout].placement, (SurfacePlacement{857, 1428, R}));

    // On the sheet: level with the anchor's top, kept 232 pt above the
    // bottom and never above the sheet.
    for (auto [anchorTop, top] : {std::pair{100.0, 232.0}, {500.0, 500.0}, {900.0, 792.0}}) {
        Input sheet = rooms(400, 500);
        sheet.phase = LayoutPhase::sheet;
        sheet.tour = Tour::duration;
        // Subtracting the height of 30 makes `anchorTop` the rectangle's upper edge.
        sheet.tourAnchor = Rect::make(40, anchorTop - 30, 100, 30);
        EXPECT_EQ(SurfaceLayout(sheet)[SurfaceID::tourCallout].placement->top, top);
        // This step belongs to the sheet: once the phase leaves it, the callout goes, even though
        // tour and anchor are still set.
        sheet.phase = LayoutPhase::idle;
        EXPECT_EQ(SurfaceLayout(sheet)[SurfaceID::tourCallout], SurfaceState{});
    }
}

TEST(SurfaceLayout, CentredAndScreenFillingSurfaces) {
    Input in = onDisplay(Rect::make(-1920, 0, 1920, 1080), Rect::make(-1920, 0, 1920, 1055), -300);
    in.confirmScreen = Rect::make(1440, 0, 1920, 1080);
    in.confirmSize = {400, 200};
    const SurfaceLayout layout(in);
    // The dialog is centred across its own screen, not the icon's: 1440 + 960 − 200 = 2200. Its
    // middle lies at 526, 14 pt below the screen's middle, so the top is 526 + 100 = 626.
    EXPECT_EQ(layout[SurfaceID::confirm].placement, (SurfacePlacement{626, 2200, L}));
    for (SurfaceID id : {SurfaceID::fullScreen, SurfaceID::tourScrim, SurfaceID::tourDemo})
        EXPECT_EQ(layout[id].placement, (SurfacePlacement{1080, -1920, L}));

    // The update window rises above the middle by 6 % of the height, at most
    // 60 pt, and stays 12 pt below the top.
    struct Case {
        std::optional<Rect> screen;
        Size size;
        SurfacePlacement expected;
    };
    // Top is middle + rise + half the height. For 1000 pt: 500 + 60 + 150 = 710; for 500 pt: 250 +
    // 30 + 150 = 430. The 800-pt window would reach 624 on a 400-pt screen and is held at 388.
    // Without a screen the visible area of the icon's display is used: its middle is 70 + 402.5 =
    // 472.5.
    const Case cases[] = {
        {Rect::make(0, 0, 1440, 1000), {500, 300}, {710, 470, L}},
        {Rect::make(0, 0, 1440, 500), {500, 300}, {430, 470, L}},
        {Rect::make(0, 0, 1440, 400), {500, 800}, {388, 470, L}},
        {std::nullopt, {500, 300}, {472.5 + 805 * 0.06 + 150, 470, L}},
    };
    for (const auto& c : cases) {
        Input update = primary();
        update.updateShown = true;
        update.updateScreen = c.screen;
        update.updateSize = c.size;
        const auto placement = *SurfaceLayout(update)[SurfaceID::update].placement;
        // The 6 % rise is not an exact binary fraction, so the top is compared with a tolerance.
        EXPECT_DOUBLE_EQ(placement.top, c.expected.top);
        EXPECT_EQ(placement.x, c.expected.x);
        EXPECT_EQ(placement.edge, L);
    }
}

TEST(SurfaceLayout, HeadsUpCardMakesWayForTheSheet) {
    for (LayoutPhase phase :
         {LayoutPhase::sheet, LayoutPhase::permission, LayoutPhase::preflight, LayoutPhase::summary}) {
        Input in = primary();
        in.phase = phase;
        in.headsUpShown = true;
        // The sheet starts at 1243 − 430 = 813, and the card ends 14 pt before it, at 799. The
        // summary gives the same 799 although its own right edge differs from the sheet's.
        EXPECT_EQ(SurfaceLayout(in)[SurfaceID::headsUp].placement, (SurfacePlacement{867, 799, R}));
    }
    Input session = primary();
    session.phase = LayoutPhase::session;
    EXPECT_EQ(SurfaceLayout(session)[SurfaceID::headsUp].placement, (SurfacePlacement{867, 1179, R}));
    // Feedback takes the sheet's place during a session too, so the card has to move aside here as
    // well.
    session.feedbackOverSheet = true;
    EXPECT_EQ(SurfaceLayout(session)[SurfaceID::headsUp].placement, (SurfacePlacement{867, 799, R}));
    // Squeezed against the left edge, it goes as far left as the screen allows.
    Input edge = primary(20);
    edge.phase = LayoutPhase::sheet;
    // The sheet starts at 12, so ending beside it would put the card off screen. It stops at 12 +
    // 320 = 332 and overlaps the sheet.
    EXPECT_EQ(SurfaceLayout(edge)[SurfaceID::headsUp].placement, (SurfacePlacement{867, 332, R}));
}

}  // namespace
