/*
 * Drives the icon loop with an observed style and a recording applier, draining the main run loop
 * after each change because later updates wait for a turn, whereas the first is applied during the
 * start call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Observation.h"
#include "TarnhollowUI/Panels/AppIconLoop.h"

using namespace tarnhollow::ui;
using tarnhollow::core::AppIconStyle;
using tarnhollow::platform::dispatch::RunLoop;
using tarnhollow::platform::foundation::ObservedValue;

namespace {

// An applier that records the styles whose icon it set.
std::shared_ptr<AppIconApplier> recording(std::vector<AppIconStyle>& set) {
    // The second callback receives just the picture, so this shared slot carries the style over
    // from the first. The caller's vector is held by reference and must outlive the loop.
    auto asked = std::make_shared<std::optional<AppIconStyle>>();
    return std::make_shared<AppIconApplier>(
        [asked](AppIconStyle style) {
            *asked = style;
            return std::optional<BrandImages::Picture>();
        },
        [asked, &set](const std::optional<BrandImages::Picture>&) { set.push_back(asked->value()); });
}

TEST(AppIconLoop, AppliesAtOnceThenOnlyRealChanges) {
    ObservedValue<AppIconStyle> chosen{AppIconStyle::mint};
    std::vector<AppIconStyle> set;
    auto loop = startAppIconLoop([&] { return std::optional(chosen.get()); }, recording(set));
    EXPECT_EQ(set, std::vector{AppIconStyle::mint});  // before the loop is returned

    chosen.set(AppIconStyle::teal);
    RunLoop::main().drain();
    EXPECT_EQ(set, (std::vector{AppIconStyle::mint, AppIconStyle::teal}));

    // Away and back within one turn: one run, same style, no second set.
    chosen.set(AppIconStyle::frost);
    // Teal was applied last, so ending on teal again leaves the count at 2.
    chosen.set(AppIconStyle::teal);
    RunLoop::main().drain();
    EXPECT_EQ(set.size(), 2u);

    loop->stop();
    chosen.set(AppIconStyle::blueberry);
    RunLoop::main().drain();
    EXPECT_EQ(set.size(), 2u);
}

TEST(AppIconLoop, NothingOnceTheFlowIsGone) {
    std::vector<AppIconStyle> set;
    // An empty weak pointer stands for a flow already destroyed.
    auto loop = startAppIconLoop(std::weak_ptr<tarnhollow::core::AppFlow>(), recording(set));
    EXPECT_TRUE(set.empty());
}

}  // namespace
