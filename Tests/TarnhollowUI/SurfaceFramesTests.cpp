/*
 * Checks the arithmetic that places the surfaces, using plain rectangles with no desktop or flow.
 * Icon and screen frames are first tested for sanity, and a bad set is replaced by the last good
 * one that the caller keeps. From sane frames come the height left for the sheet, the display for
 * the confirm card, the hole for the tour and the window levels. Only the card's chooser carries
 * state from one pass to the next, so beginPass comes before choose in each pass. Rectangles count
 * up from the bottom of the screen, except the tour's hole and the row given to pointTour, which
 * count down from the top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TarnhollowUI/Panels/SurfaceFrames.h"

using namespace tarnhollow::ui;

namespace {

using Tour = SurfaceLayout::Tour;
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SurfaceFrames, SaneWindowFrames) {
    // The cases stand on both sides of each limit. A size of 0 or 16384 passes while 16385 and -1
    // do not, and an origin of 999,999 in either direction passes while a million does not. NaN
    // and infinity are refused.
    const std::pair<Rect, bool> cases[] = {
        {Rect::make(0, 0, 0, 0), true},
        {Rect::make(-999'999, 999'999, 16384, 16384), true},
        {Rect::make(0, 0, 16385, 10), false},
        {Rect::make(0, 0, 10, -1), false},
        {Rect::make(1'000'000, 0, 10, 10), false},
        {Rect::make(0, -1'000'000, 10, 10), false},
        {Rect::make(std::nan(""), 0, 10, 10), false},
        {Rect::make(0, 0, inf, 10), false},
    };
    for (const auto& [frame, sane] : cases) EXPECT_EQ(isSaneWindowFrame(frame), sane) << describe(frame);
}

TEST(SurfaceFrames, InsaneFramesFallBackToTheLastSaneSet) {
    const ScreenFrames good{Rect::make(1100, 875, 30, 25), Rect::make(0, 0, 1440, 900), Rect::make(0, 70, 1440, 805)};
    ScreenFrames bad = good;
    bad.icon = Rect::make(std::nan(""), 875, 30, 25);

    std::optional<ScreenFrames> last;
    // With no sane set remembered there is nothing to fall back on, so the result has no frames,
    // only a refusal, and the bad set is not remembered either.
    auto first = chooseFrames(bad, last);
    EXPECT_FALSE(first.use);
    EXPECT_EQ(first.refusal, "ignored an invalid icon or screen frame: (nan, 875, 30, 25) on (0, 0, 1440, 900)");
    EXPECT_FALSE(last);

    auto sane = chooseFrames(good, last);
    EXPECT_EQ(sane.use, good);
    EXPECT_FALSE(sane.refusal);
    EXPECT_EQ(last, good);

    bad = good;
    // A width of 20000 is over the limit of 16384. One bad rectangle rejects all three, and the
    // whole remembered set is used, so frames from different moments are never mixed.
    bad.visible = Rect::make(0, 0, 20000, 805);
    auto refused = chooseFrames(bad, last);
    EXPECT_EQ(refused.use, good);
    EXPECT_TRUE(refused.refusal);
    EXPECT_EQ(last, good);
}

TEST(SurfaceFrames, AvailableHeightBelowTheIcon) {
    const Rect visible = Rect::make(0, 70, 1440, 805);
    // The height is the icon's bottom less the visible area's bottom of 70 less 12, and not below
    // zero: 875 gives 793, 83 gives 1, and 10 would give -72 and so gives 0.
    for (auto [iconBottom, height] : {std::pair{875.0, 793.0}, {83.0, 1.0}, {82.0, 0.0}, {81.0, 0.0}, {10.0, 0.0}})
        EXPECT_EQ(availableHeight(Rect::make(1100, iconBottom, 30, 25), visible), height) << iconBottom;
}

TEST(SurfaceFrames, ConfirmCardStaysOnItsDisplayForOneSummons) {
    const Rect main = Rect::make(0, 0, 1440, 900), side = Rect::make(1440, 0, 1920, 1080);
    ConfirmScreenChooser chooser;
    ConfirmScreenChooser::Screens screens{{main, side}, {2000, 500}, std::nullopt, main};

    // First pass of the first summons: the display under the pointer.
    EXPECT_TRUE(chooser.beginPass(true, 1));
    EXPECT_EQ(chooser.choose(screens, true, 1), side);
    // Later passes of that summons keep it, wherever the pointer goes.
    screens.pointer = {100, 100};
    EXPECT_FALSE(chooser.beginPass(true, 1));
    EXPECT_EQ(chooser.choose(screens, true, 1), side);
    // Closed, then summoned again: chosen afresh.
    EXPECT_FALSE(chooser.beginPass(false, 1));
    // A pass without the card forgets its place, so the next summons cannot inherit the old
    // display.
    EXPECT_FALSE(chooser.place());
    EXPECT_TRUE(chooser.beginPass(true, 2));
    EXPECT_EQ(chooser.choose(screens, true, 2), main);
    // A new summons while still open counts as fresh too.
    screens.pointer = {2000, 500};
    EXPECT_TRUE(chooser.beginPass(true, 3));
    EXPECT_EQ(chooser.choose(screens, true, 3), side);
}

TEST(SurfaceFrames, ConfirmScreenWithoutAPointerScreen) {
    const Rect main = Rect::make(0, 0, 1440, 900), side = Rect::make(1440, 0, 1920, 1080);
    const Rect insane = Rect::make(0, 0, 1e9, 900);
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        Point pointer;
        std::optional<Rect> target;
        Rect expected;
    };
    // The pointer's screen comes first, then the target, then the main screen, and an insane frame
    // is passed over at each of the first two steps. The point (1440, 0) is on the right edge of
    // main and the bottom edge of side, so it is on neither and main is used; (1440, 1080) is on
    // the left and top edges of side and belongs to it.
    const Case cases[] = {
        {"outside, target", {main, side}, {-50, 50}, side, side},
        {"outside, no target", {main, side}, {-50, 50}, std::nullopt, main},
        {"outside, insane target", {main, side}, {-50, 50}, insane, main},
        {"pointer on an insane screen", {insane, side}, {50, 50}, side, side},
        // Left and top edges belong to a screen, right and bottom ones not.
        {"on the shared edge", {main, side}, {1440, 0}, std::nullopt, main},
        {"on the top edge", {main, side}, {1440, 1080}, std::nullopt, side},
    };
    for (const auto& c : cases) {
        ConfirmScreenChooser chooser;
        chooser.beginPass(true, 1);
        EXPECT_EQ(chooser.choose({c.frames, c.pointer, c.target, main}, true, 1), c.expected) << c.name;
    }
    // Not confirming: nothing is remembered.
    ConfirmScreenChooser idle;
    // The pointer's display is still returned without a card.
    EXPECT_EQ(idle.choose({{main, side}, {2000, 10}, std::nullopt, main}, false, 0), side);
    EXPECT_FALSE(idle.place());
}

TEST(SurfaceFrames, TourHoleInTheScrimsCoordinates) {
    SurfaceLayout::Input in;
    in.screen = Rect::make(-1920, 0, 1920, 1080);
    in.visible = Rect::make(-1920, 0, 1920, 1055);
    in.icon = Rect::make(-300, 1055, 30, 25);
    in.phase = SurfaceLayout::Phase::sheet;

    EXPECT_FALSE(pointTour(in, std::nullopt, 430).writesGeometry);

    in.tour = Tour::menuBar;
    auto bar = pointTour(in, std::nullopt, 430);
    EXPECT_TRUE(bar.writesGeometry);
    EXPECT_EQ(bar.anchor, in.icon);
    // The hole counts from the screen's top left corner: x is -300 + 1920 = 1620, and y is 0
    // because the icon's top, 1055 + 25, is the screen's top at 1080.
    EXPECT_EQ(bar.hole, Rect::make(1620, 0, 30, 25));
    EXPECT_TRUE(bar.capsule);

    // The sheet's right edge is at -157 and its top at 1047, so its left
    // edge at -587 for a 430-pt sheet.
    in.tour = Tour::targets;
    auto row = pointTour(in, Rect::make(20, 100, 200, 40), 430);
    EXPECT_TRUE(row.writesGeometry);
    // The row counts from the sheet's top left corner: x is -587 + 20 = -567, and its bottom is
    // 1047 - 100 - 40 = 907. In the scrim that becomes x -567 + 1920 = 1353 and y 1080 - 947 =
    // 133.
    EXPECT_EQ(row.anchor, Rect::make(-567, 907, 200, 40));
    EXPECT_EQ(row.hole, Rect::make(1353, 133, 200, 40));
    EXPECT_FALSE(row.capsule);

    // A step that points at a row still writes when the row's frame is not known, which clears the
    // hole of an earlier step. The limits step below writes nothing, even when given a row.
    auto none = pointTour(in, std::nullopt, 430);
    EXPECT_TRUE(none.writesGeometry);
    EXPECT_FALSE(none.hole);
    EXPECT_FALSE(none.anchor);

    in.tour = Tour::limits;
    EXPECT_FALSE(pointTour(in, Rect::make(20, 100, 200, 40), 430).writesGeometry);
}

TEST(SurfaceFrames, ScrimAndHoverLevels) {
    const std::int64_t menu = 24;
    // Levels are counted from the menu's level of 24. Without a tour the last level is 27, just
    // under the first at 28; in the tour steps listed it is 29, just above it. On the permissions
    // step the first level is 0.
    const std::pair<std::optional<Tour>, SurfaceLevels> cases[] = {
        {std::nullopt, {menu + 4, false, menu + 3}},    {Tour::welcome, {menu + 4, false, menu + 5}},
        {Tour::menuBar, {menu + 4, true, menu + 5}},    {Tour::targets, {menu + 4, true, menu + 5}},
        {Tour::strictness, {menu + 4, true, menu + 5}}, {Tour::permissions, {0, false, menu + 5}},
    };
    for (const auto& [tour, levels] : cases) EXPECT_EQ(surfaceLevels(tour, menu), levels);
}

}  // namespace
