// The interface root: built over the flow it puts the item in the menu bar,
// applies the chosen app icon at once and on change, and after tearing down
// nothing follows the flow any more.
#include <gtest/gtest.h>

#include "InterfaceFixture.h"
#include "TarnhollowUI/Panels/TarnhollowInterface.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::AppIconStyle;

TEST_F(InterfaceTest, BuildsAppliesTheIconAndTearsDown) {
    f.store->stored.appIcon = AppIconStyle::teal;
    f.make();
    std::vector<AppIconStyle> applied;
    auto applier = std::make_shared<AppIconApplier>(
        [&applied](AppIconStyle style) {
            applied.push_back(style);
            return std::nullopt;
        },
        [](const auto&) {});
    TarnhollowInterface interface(f.flow, desk, {.iconApplier = applier});
    EXPECT_EQ(applied, std::vector<AppIconStyle>{AppIconStyle::teal});  // before the constructor returned
    EXPECT_TRUE(interface.statusItemVisible());
    ASSERT_TRUE(interface.statusItemFrame().has_value());
    EXPECT_EQ(interface.statusItemFrame()->maxY(), screenHeight);

    flow().setAppIcon(AppIconStyle::mint);
    settle();
    flow().setAppIcon(AppIconStyle::mint);
    settle();
    EXPECT_EQ(applied, (std::vector<AppIconStyle>{AppIconStyle::teal, AppIconStyle::mint}));

    interface.tearDown();
    EXPECT_FALSE(interface.iconLoopRunning());
    EXPECT_TRUE(interface.surfaces().tornDown());
    flow().setAppIcon(AppIconStyle::frost);
    flow().openSheet(core::SheetSource::menuBar);
    settle();
    f.clock.advance(1);
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_FALSE(interface.surfaces().window(SurfaceID::sheet).visible());
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
