// Memory is given back once the app has rested a few seconds, once for each
// return to rest; a sheet opened before the delay is up puts it off.

#include <gtest/gtest.h>

#include <vector>

#include "TarnhollowApp/RestTrim.h"
#include "TarnhollowCore/AppFlowFixture.h"

namespace tarnhollow::app {
namespace {

TEST(RestTrim, GivesMemoryBackOnceForEachReturnToRest) {
    testing::flow::FlowFixture fixture;
    auto& flow = fixture.make();
    int trims = 0;
    RestTrim trim(fixture.flow, 5, [&](bool) { ++trims; });
    fixture.clock.advance(4);
    EXPECT_EQ(trims, 0) << "before the delay";
    fixture.clock.advance(2);
    EXPECT_EQ(trims, 1);
    fixture.clock.advance(60);
    EXPECT_EQ(trims, 1) << "resting on, nothing more to give back";

    fixture.openSheet();
    fixture.clock.advance(10);
    EXPECT_EQ(trims, 1) << "not while the sheet is open";
    flow.closeSheet();
    testing::flow::settle();
    fixture.clock.advance(3);
    flow.openSheet(core::SheetSource::menuBar);
    testing::flow::settle();
    fixture.clock.advance(10);
    EXPECT_EQ(trims, 1) << "a sheet opened within the delay puts it off";
    flow.closeSheet();
    testing::flow::settle();
    fixture.clock.advance(6);
    EXPECT_EQ(trims, 2);
}

TEST(RestTrim, TellsWhetherTheMainWindowIsOpen) {
    testing::flow::FlowFixture fixture;
    auto& flow = fixture.make();
    std::vector<bool> told;
    RestTrim trim(fixture.flow, 5, [&](bool windowOpen) { told.push_back(windowOpen); });
    fixture.clock.advance(6);
    flow.openWindow(core::WindowPage::today);
    testing::flow::settle();
    fixture.clock.advance(6);
    flow.closeWindow();
    testing::flow::settle();
    fixture.clock.advance(6);
    EXPECT_EQ(told, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace tarnhollow::app
