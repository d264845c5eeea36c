// The chip field's line breaking and stretching, as a table of subview
// sizes and the rectangles they get, and the layout mounted with real
// subviews.
#include <gtest/gtest.h>

#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Settings/ChipFieldLayout.h"

namespace tarnhollow::ui {
namespace {

namespace v = platform::views;
using v::Rect;
using v::Size;

// One row of the table. The last entry of sizes is the subview that stretches when minimumLast
// holds a value. rects gives origin and size in the same order as sizes, one for one.
struct ChipCase {
    const char* name;
    std::optional<double> minimumLast;
    double width;
    std::vector<Size> sizes;
    std::vector<Rect> rects;
};

TEST(ChipFieldLayout, BreaksLinesAndStretchesTheLast) {
    // Worked example with a gap of 6: the second chip starts at 110 + 6 = 116 and ends at 236, so
    // the field would start at 242. The 58 left are under its minimum of 130, so it drops to y =
    // 26 + 6 = 32 and takes all 300. After a single chip 100 wide, 194 are left, so it stays on
    // the line.
    const std::vector<ChipCase> cases{
        {"worked example: the field wraps and spans the line",
         130,
         300,
         {{110, 26}, {120, 26}, {60, 28}},
         {{0, 0, 110, 26}, {116, 0, 120, 26}, {0, 32, 300, 28}}},
        {"no subviews", 130, 300, {}, {}},
        {"only the field: full width", 130, 300, {{60, 28}}, {{0, 0, 300, 28}}},
        {"only the field, narrower than its minimum", 130, 100, {{60, 28}}, {{0, 0, 130, 28}}},
        {"room left: the field stays and stretches to the end",
         130,
         300,
         {{100, 26}, {60, 26}},
         {{0, 0, 100, 26}, {106, 0, 194, 26}}},
        {"no minimum: the last keeps its width and wraps like a chip",
         std::nullopt,
         300,
         {{110, 26}, {120, 26}, {60, 28}},
         {{0, 0, 110, 26}, {116, 0, 120, 26}, {0, 32, 60, 28}}},
        {"no minimum: the last fits and is not stretched",
         std::nullopt,
         300,
         {{110, 26}, {60, 28}},
         {{0, 1, 110, 26}, {116, 0, 60, 28}}},
        {"heights: a line is as high as its tallest, the rest centred",
         std::nullopt,
         300,
         {{50, 20}, {50, 30}},
         {{0, 5, 50, 20}, {56, 0, 50, 30}}},
        {"too wide: alone on its line, not shrunk",
         std::nullopt,
         100,
         {{40, 20}, {150, 20}, {40, 20}},
         {{0, 0, 40, 20}, {0, 26, 150, 20}, {0, 52, 40, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 6 is the gap both between neighbours on a line and between lines.
        const ChipFieldLayout layout(6, c.minimumLast);
        EXPECT_EQ(layout.place(c.sizes, c.width), c.rects);
    }
}

TEST(ChipFieldLayout, MountedItReportsTheProposedWidthAndPlacesChips) {
    auto chip = [](double width, const std::string& id) {
        return v::Shape::rectangle().fill(v::Color::black()).frame({.width = width, .height = 26}).accessibilityIdentifier(id);
    };
    v::View field = v::CustomLayout(std::make_shared<ChipFieldLayout>(6, 130),
                                    {chip(110, "a"), chip(120, "b"),
                                     v::Shape::rectangle().fill(v::Color::black()).frame({.height = 28, .idealWidth = 60}).accessibilityIdentifier("f")})
                        .frame({.width = 300})
                        .accessibilityIdentifier("field");
    v::ViewDriver d(v::VStack({field, v::Spacer()}), {300, 200}, {}, 1);
    d.settle();
    // The first line is 26, the gap 6 and the field 28, which makes 60. The spacer takes the rest
    // of the 200 high stack, so this is the layout's own height.
    EXPECT_EQ(d.frame("field").height, 60);
    EXPECT_EQ(d.frame("b").x, 116);
    EXPECT_EQ(d.frame("f").y, 32);
    EXPECT_EQ(d.frame("f").width, 300);

    const ChipFieldLayout layout(5, std::nullopt);
    // With no width proposed the layout reports 400, and without subviews there is no line, so the
    // height is 0.
    EXPECT_EQ(layout.sizeThatFits(v::ProposedSize::unspecified(), {}), (Size{400, 0}));
}

}  // namespace
}  // namespace tarnhollow::ui
