// The app flow over its recording fakes (on their manual clock) beside an
// in-process simulated desktop, with this process registered as the
// menu-bar app: what the status item, the surfaces and the interface root
// are tested on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "DesktopSim/InProcessDesktop.h"
#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"
#include "TarnhollowUI/Panels/UILog.h"

namespace tarnhollow::ui::uitest {

namespace desktop = platform::desktop;
using Click = desktop::SyntheticInput;

class InterfaceTest : public ::testing::Test {
protected:
    InterfaceTest() {
        desk->registerSelf({.bundleID = "io.velmorra.tarnhollow",
                            .name = "Tarnhollow",
                            .policy = desktop::ActivationPolicy::accessory});
        events = std::make_shared<AppEvents>(desk.get());
    }

    static constexpr double screenHeight = 1080;

    core::AppFlow& flow() { return *f.flow; }
    void settle() { tarnhollow::testing::flow::settle(); }

    std::optional<desktop::WindowInfo> info(desktop::WindowNumber number) {
        for (const auto& window : desk->windowList({.onScreenOnly = false, .excludeDesktopElements = false})) {
            if (window.number == number) return window;
        }
        return std::nullopt;
    }
    // A click at a point of a window given in y-up coordinates.
    void click(const Rect& frame, bool right = false) {
        const auto at = toDesktopFrame(frame, screenHeight);
        ASSERT_TRUE(
            desk->input({.kind = Click::Kind::click, .at = {at.x + at.width / 2, at.y + at.height / 2}, .right = right})
                .has_value());
        settle();
    }
    bool lineLogged(const std::string& start) {
        for (const auto& [level, line] : log.lines()) {
            if (line.rfind(start, 0) == 0) return true;
        }
        return false;
    }

    tarnhollow::testing::flow::FlowFixture f;
    UILogCapture log;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    std::shared_ptr<AppEvents> events;
};

}  // namespace tarnhollow::ui::uitest
