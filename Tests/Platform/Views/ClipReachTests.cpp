// What lies wholly outside the clips of the layers around it is not drawn,
// and the picture is the one drawing it gives: the rows of a clipped list
// below its clip cost nothing, a row that crosses the clip's edge is drawn
// and shows up to that edge.
#include <gtest/gtest.h>

#include <memory>

#include "ViewsFixture.h"

using namespace tarnhollow::platform::views;

namespace {

// A canvas that counts its drawings and fills its frame.
View clipReachCounted(std::shared_ptr<int> drawn, Color color) {
    return Canvas([drawn, color](CanvasContext& c, const Rect& r) {
        ++*drawn;
        PathData d;
        d.addRect({0, 0, r.width, r.height});
        c.fill(d, color);
    });
}

TEST(ClipReach, DrawingsOutsideTheClipsAroundThemAreNotDrawn) {
    struct Case {
        const char* what;
        double clipHeight;  // the list's rows: 30 high, 10 apart, from its top
        bool belowDrawn;    // whether the second row is drawn at all
        int blueRows;       // pixel rows of the second row's colour that show (at 2x)
    };
    const Case cases[] = {
        {"the second row wholly below the clip", 30, false, 0},
        {"the second row crossing the clip's edge", 45, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shown = std::make_shared<int>(0), below = std::make_shared<int>(0);
        View list = VStack({.spacing = 10},
                           {View(clipReachCounted(shown, Color(1, 0, 0, 1))).frame({.width = 40, .height = 30}),
                            View(clipReachCounted(below, Color(0, 0, 1, 1))).frame({.width = 40, .height = 30})})
                        .frame({.width = 40, .height = c.clipHeight, .alignment = Alignment::top()})
                        .clipped();
        ViewHost host(View(list).frame({.width = 80, .height = 80, .alignment = Alignment::topLeading()}), {80, 80},
                      2);
        EXPECT_EQ(*shown, 1);
        EXPECT_EQ(*below > 0, c.belowDrawn);
        const auto& image = host.image();
        EXPECT_EQ(image.argb(40, 30), 0xFFFF0000u);
        int blueRows = 0;
        for (int y = 0; y < image.pixelHeight(); ++y) blueRows += image.argb(40, y) == 0xFF0000FFu ? 1 : 0;
        EXPECT_EQ(blueRows, c.blueRows);
    }
}

}  // namespace
