// The island's model and its pure placement: panel sizes, where the panel
// goes, what covers the island, where it takes the pointer, its outline and
// the model's change rules.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Views/Paint.h"
#include "TarnhollowUI/Islands/IslandPlacement.h"
#include "TarnhollowUI/Islands/IslandState.h"
#include "TarnhollowUI/Islands/IslandView.h"

namespace tarnhollow::ui {
namespace {

namespace placement = island_placement;
using Face = core::SessionIsland::Face;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// The process id 41 is also the browser's in the covering test. Front is a zero-based index and is
// not checked against the number of tabs.
IslandWindow islandStateWindow(std::size_t tabs, std::int64_t front = 0) {
    IslandWindow window{.id = "org.example.browser/1", .pid = 41, .browser = IslandBrowser::safari};
    window.windowNumber = 7;
    for (std::size_t i = 0; i < tabs; ++i) {
        window.tabs.emplace_back("Tab " + std::to_string(i), "https://example.com/" + std::to_string(i));
    }
    window.front = front;
    return window;
}

// The height is 108 points plus 46 for each tab, counting at most eight: three tabs give 108 + 138
// = 246, and both eight and ten give 108 + 368 = 476.
TEST(IslandPlacement, PanelHeightHoldsUpToEightRows) {
    const std::vector<std::pair<std::size_t, double>> cases{{0, 108}, {1, 154}, {3, 246}, {8, 476}, {10, 476}};
    for (const auto& [tabs, height] : cases) EXPECT_EQ(placement::panelHeight(tabs), height) << tabs << " tabs";
}

TEST(IslandPlacement, PanelHangsFromTheContentTopCentredOnTheWindow) {
    // A window at x 100, 800 wide; content top at y 141 on a 1080-high display.
    const Rect bounds = Rect::make(100, 25, 800, 600);
    // The origin is the panel's lower left corner in y-up coordinates: x is 100 + 400 - 246 = 254
    // and y is 1080 - 141 - 154 = 785. The half-point window below comes to 254.5 and 785.5 before
    // rounding.
    EXPECT_EQ(placement::panelOrigin(bounds, 141, {492, 154}, 1080), (Point{254, 785}));
    // Half points round away from zero.
    EXPECT_EQ(placement::panelOrigin(Rect::make(100.5, 25, 800, 600), 140.5, {492, 154}, 1080), (Point{255, 786}));
}

TEST(IslandPlacement, WindowsAboveCoverTheZoneUnlessTheyAreTheBrowsersOwnAlignedWindow) {
    const Rect bounds = Rect::make(100, 25, 800, 600);
    // The zone is y-down and adds a 10 point flare on each side of the shape: 220 + 20 = 240 wide,
    // centred on x 500, so it spans x 380 to 620 and y 141 to 175.
    const Rect zone = placement::zone(bounds, 141, {220, 34});
    ASSERT_EQ(zone, Rect::make(380, 141, 240, 34));
    struct Case {
        const char* what;
        placement::WindowAbove above;
        bool covers;
    };
    // The flare case overlaps the zone by 5 points in x (380 to 385) and counts, while the
    // touching case overlaps by a single point each way and does not. A window of the browser's
    // own process is let off only if it lines up with the island's window, where a difference of
    // one point in x and width is accepted, and its top lies above the island.
    const std::vector<Case> cases{
        {"another app over the shape", {99, Rect::make(450, 100, 100, 100)}, true},
        {"another app over a flare", {99, Rect::make(300, 150, 85, 20)}, true},
        {"another app touching by one point", {99, Rect::make(300, 100, 81, 42)}, false},
        {"another app beside the zone", {99, Rect::make(621, 100, 100, 100)}, false},
        {"same browser, aligned, top above the island", {41, Rect::make(101, 30, 801, 500)}, false},
        {"same browser, aligned, top at the island's top", {41, Rect::make(100, 141, 800, 300)}, true},
        {"same browser, not aligned", {41, Rect::make(300, 30, 400, 500)}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placement::covered({c.above}, 41, bounds, zone), c.covers) << c.what;
    }
    EXPECT_FALSE(placement::covered({}, 41, bounds, zone));
}

TEST(IslandPlacement, HitAreaIsTheShapeWithoutFlaresGrownByTwoPoints) {
    const Rect zone = Rect::make(380, 141, 240, 34);
    // The zone is y-down but the hit area is y-up. Without flares the shape starts at x 390, and
    // two more points on each side give 388 and a width of 224. Its bottom edge, y 175, becomes
    // 905 and then 903.
    const Rect area = placement::hitArea(zone, {220, 34}, 1080);
    EXPECT_EQ(area, Rect::make(388, 1080 - 175 - 2, 224, 38));
    // x 389 is outside the shape, which starts at 390, but within the two points of margin.
    EXPECT_TRUE(placement::inside(area, {389, 1080 - 150}));
    EXPECT_FALSE(placement::inside(area, {385, 1080 - 150})) << "over the flare";
    EXPECT_FALSE(placement::inside(area, {500, 1080 - 180}));
}

TEST(IslandShapeTest, OutlineHasFlaresAndAnOptionalTopEdge) {
    const Rect rect = Rect::make(0, 0, 240, 34);
    const auto closed = islandPath(rect, 17, false);
    const auto open = islandPath(rect, 17, true);
    ASSERT_FALSE(closed.verbs.empty());
    EXPECT_EQ(closed.verbs.back(), platform::views::PathData::Verb::close);
    EXPECT_NE(open.verbs.back(), platform::views::PathData::Verb::close);
    // Without the closing edge the path can be stroked with no line along the top, where the
    // island meets the toolbar.
    EXPECT_EQ(open.verbs.size() + 1, closed.verbs.size()) << "only the closing edge differs";
    // Both flares reach the rectangle's top corners; the body is 10 points in.
    EXPECT_EQ(open.points.front(), (Point{0, 0}));
    EXPECT_EQ(open.points.back(), (Point{240, 0}));
    // The left flare ends at point 2, 10 in and 10 down, and the straight side ends at point 3.
    // With the radius held to 34 / 2 = 17, that side ends at y 34 - 17 = 17.
    EXPECT_EQ(open.points[2], (Point{10, 10}));
    // A radius larger than half the height is held to it.
    EXPECT_EQ(islandPath(rect, 50, true).points[3], (Point{10, 17}));
}

// The compact radius is half the height, which makes round ends; the open and alert ones are 20
// and 24. The fade stop is 46 divided by the height, but at most 0.9: a height of 34 would give
// 1.35 and is held.
TEST(IslandShapeTest, RadiusAndToolbarFadeFollowTheFace) {
    EXPECT_EQ(islandBottomRadius(Face::compact, {220, 34}), 17);
    EXPECT_EQ(islandBottomRadius(Face::open, {340, 200}), 20);
    EXPECT_EQ(islandBottomRadius(Face::alert, {300, 52}), 24);
    EXPECT_DOUBLE_EQ(toolbarFadeStop(34), 0.9);
    EXPECT_DOUBLE_EQ(toolbarFadeStop(46), 0.9);
    EXPECT_DOUBLE_EQ(toolbarFadeStop(120), 46.0 / 120);
}

TEST(IslandStateTest, ToolbarColoursPerFamilyAndAppearance) {
    EXPECT_EQ(toolbarColor(IslandBrowser::chromium, false), Color::white());
    EXPECT_EQ(toolbarColor(IslandBrowser::chromium, true), Color::rgb8(60, 60, 60));
    EXPECT_EQ(toolbarColor(IslandBrowser::safari, false), Color::rgb8(245, 245, 247));
    EXPECT_EQ(toolbarColor(IslandBrowser::safari, true), Color::rgb8(46, 46, 48));
    EXPECT_EQ(toolbarColor(IslandBrowser::firefox, false), Color::rgb8(249, 249, 251));
    EXPECT_EQ(toolbarColor(IslandBrowser::firefox, true), Color::rgb8(43, 42, 51));
}

TEST(IslandStateTest, ShapeSizeIsTheMeasuredSizeElseTheFacesDefault) {
    IslandState state(islandStateWindow(3, 1), 45, "Typing");
    EXPECT_EQ(state.shapeSize(), (Size{220, 34}));
    EXPECT_EQ(state.island().current()->title, "Tab 1");
    // Sizes are kept per face, so measuring the compact face leaves the open one on its default of
    // 340 by 120.
    state.setFaceSize(Face::compact, {231, 34});
    EXPECT_EQ(state.shapeSize(), (Size{231, 34}));
    state.change([](core::SessionIsland& island) { island.pointer(true, core::SessionIsland::Date{10}); });
    EXPECT_EQ(state.shapeSize(), (Size{340, 120})) << "the open face has not measured itself";
}

TEST(IslandStateTest, EqualValuesWakeNobodyButEveryShakeCounts) {
    IslandState state(islandStateWindow(2), 25, "Easy");
    state.setFaceSize(Face::alert, {280, 52});
    // The count is taken after the first measurement, so only the repeated size and the advance
    // that changes nothing are judged against it.
    const auto before = state.changeCount();
    state.setFaceSize(Face::alert, {280, 52});
    EXPECT_FALSE(state.change([](core::SessionIsland& island) { island.advance(core::SessionIsland::Date{5}); }));
    EXPECT_EQ(state.changeCount(), before);

    // Two send-backs within the notice's time: the island's value may stay
    // the same, the shake counter still moves each time.
    const core::SessionIsland::Date now{100};
    state.change([&](core::SessionIsland& island) { island.bounce("https://blocked.example/", now); });
    // The shake is a call of its own beside the change, since an equal island value would wake
    // nobody and a repeated send-back would go unseen.
    state.shake();
    state.change([&](core::SessionIsland& island) { island.bounce("https://blocked.example/", now); });
    state.shake();
    EXPECT_EQ(state.shakes(), 2);
    EXPECT_EQ(state.island().face(), Face::alert);
}

}  // namespace
}  // namespace tarnhollow::ui
