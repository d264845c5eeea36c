// The backdrop host of one display: it stores only real changes of its
// display's context, draws the session's backdrop into its window, and shows
// the message line on the right display.

#include <gtest/gtest.h>

#include <algorithm>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Views/ViewDriver.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"
#include "TarnhollowUI/Backdrops/SessionBackdrop.h"

namespace tarnhollow::ui {
namespace {

using platform::views::Rect;

class SessionBackdropTest : public ::testing::Test {
protected:
    SessionBackdropTest() {
        GlassRenderer::setShared(nullptr);
        core::BackdropProps props;
        props.kind = core::BackdropKind::timer;
        props.time = "12:00";
        screen->setProps(props);
    }
    platform::dispatch::ManualClock clock;
    std::shared_ptr<core::SessionScreen> screen = std::make_shared<core::SessionScreen>();
    DisplayContext beside{.size = {1440, 900},
                          .isPrimary = false,
                          .isCovered = false,
                          .targetFrames = {Rect::make(100, 100, 600, 400)},
                          .targetAnywhere = true};
};

TEST_F(SessionBackdropTest, EqualContextsChangeNothing) {
    auto desk = desktopsim::makeInProcessDesktop();
    SessionBackdropHost host(screen, desk, {}, 1);
    host.update(beside);
    clock.advance(1);
    const auto frames = host.hosting().framesRendered();
    host.update(beside);
    clock.advance(1);
    EXPECT_EQ(host.hosting().framesRendered(), frames);
    auto covered = beside;
    covered.isCovered = true;
    host.update(covered);
    EXPECT_EQ(host.model().context.peek(), covered);
}

TEST_F(SessionBackdropTest, DrawsIntoItsWindowOnceAttachedAndOnScreen) {
    auto desk = desktopsim::makeInProcessDesktop();
    platform::desktop::NewWindow made;
    made.bounds = {0, 0, 1440, 900};
    const auto window = desk->createWindow(made);
    ASSERT_TRUE(window);
    SessionBackdropHost host(screen, desk, {}, 1);
    host.attach(*window);
    const auto framesBefore = host.hosting().framesRendered();
    host.update(beside);
    clock.advance(1);
    EXPECT_EQ(host.hosting().framesRendered(), framesBefore) << "nothing is drawn for a window that is ordered out";
    desk->orderFront(*window);
    clock.advance(1);
    auto picture = desk->captureWindow(*window, 1);
    ASSERT_TRUE(picture);
    // The dark ground in the top right corner, the timer's bright pane in
    // the band right of the target window.
    const auto ground = picture->pixel(1430, 10);
    EXPECT_LT(ground.red + ground.green + ground.blue, 0.15);
    double brightest = 0;
    for (int x = 750; x < 1400; x += 5) {
        const auto c = picture->pixel(x, 320);
        brightest = std::max(brightest, c.red + c.green + c.blue);
    }
    EXPECT_GT(brightest, 2.0) << "the time's digits";
    EXPECT_EQ(host.window(), *window);
}

// The window is covered in black the moment it gets its size, without
// drawing the backdrop or making its picture then (the engine's pass goes on to hide the apps);
// the backdrop follows on the loop's next turn and fades in over black, so
// nothing under the window ever shows through it.
TEST_F(SessionBackdropTest, CoversInBlackAtOnceAndFadesInOverIt) {
    auto desk = desktopsim::makeInProcessDesktop();
    platform::desktop::NewWindow made;
    made.bounds = {0, 0, 1440, 900};
    const auto window = desk->createWindow(made);
    ASSERT_TRUE(window);
    desk->orderFront(*window);
    SessionBackdropHost host(screen, desk, {}, 1);
    host.attach(*window);
    const auto framesBefore = host.hosting().framesRendered();
    host.update(beside);
    EXPECT_EQ(host.hosting().framesRendered(), framesBefore) << "drawn before the pass could go on";
    EXPECT_TRUE(host.hosting().image().isEmpty()) << "its picture made before the pass could go on";
    const auto opaqueBlack = [&](int x, int y) {
        auto picture = desk->captureWindow(*window, 1);
        return picture && picture->argb(x, y) == 0xFF000000u;
    };
    EXPECT_TRUE(opaqueBlack(1000, 320));
    const auto brightness = [&](int x, int y) {
        auto picture = desk->captureWindow(*window, 1);
        if (!picture) return -1.0;
        EXPECT_EQ(picture->argb(x, y) >> 24, 0xFFu) << "see-through at " << x << "," << y;
        const auto c = picture->pixel(x, y);
        return c.red + c.green + c.blue;
    };
    double brightest = 0;
    for (int step = 0; step < 12; ++step) {
        clock.advance(0.1);
        for (int x = 750; x < 1400; x += 25) brightest = std::max(brightest, brightness(x, 320));
    }
    EXPECT_GT(host.hosting().framesRendered(), framesBefore);
    EXPECT_GT(brightest, 2.0) << "the time's digits";
}

// The view alone, on the driver's own clock.
TEST(SessionBackdropView, TheMessageShowsUnderTheTargetOnlyWhereItIs) {
    GlassRenderer::setShared(nullptr);
    auto screen = std::make_shared<core::SessionScreen>();
    const DisplayContext beside{.size = {1440, 900},
                                .targetFrames = {Rect::make(100, 100, 600, 400)},
                                .targetAnywhere = true};
    auto model = std::make_shared<DisplayModel>();
    model->context.set(beside);
    auto primary = std::make_shared<DisplayModel>();
    primary->context.set(DisplayContext{.size = {1440, 900}, .isPrimary = true, .targetAnywhere = true});
    screen->setMessage("Notes went behind another window.");
    // Both displays as one view, so that one driver (and one clock) runs them.
    platform::views::ViewDriver driver(
        platform::views::HStack({SessionBackdropView(screen, model).accessibilityIdentifier("here"),
                                 SessionBackdropView(screen, primary).accessibilityIdentifier("there")}),
        {2880, 900}, {}, 1);
    const auto shows = [&](const std::string& display) {
        return driver.element(display).dump().find("Notes went behind") != std::string::npos;
    };
    driver.step(1);
    EXPECT_TRUE(shows("here")) << driver.dump();
    EXPECT_FALSE(shows("there"));
    screen->setTargetHidden(true);
    driver.step(1);
    EXPECT_FALSE(shows("here"));
    EXPECT_TRUE(shows("there"));
}

}  // namespace
}  // namespace tarnhollow::ui
