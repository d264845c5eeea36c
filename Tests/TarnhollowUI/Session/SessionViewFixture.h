// The session views mounted over the real app flow (on its recording fakes
// and manual clock): a session of a chosen length and difficulty is run
// through the flow's own operations, and the view under test is drawn in a
// view driver, light or dark.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowUI/ComponentFixture.h"

namespace tarnhollow::ui::uitest {

// One scene a case: the flow and the driver go together.
//
// The driver's manual clock is the main loop's, so the flow is made on a
// scheduler that reads the main loop's clock: one clock moves the flow and
// the views alike (and the flow's last steps, after the driver has gone,
// read the real one).
struct SessionScene {
    SessionScene() {
        f.scheduler = std::make_shared<core::MainScheduler>(
            [] { return platform::dispatch::RunLoop::main().now(); },
            [] { return core::Date{platform::dispatch::nanosToSeconds(platform::dispatch::RunLoop::main().now())}; });
    }

    core::AppFlow& flow() {
        if (!f.flow) f.make();
        return *f.flow;
    }
    std::shared_ptr<core::AppFlow> shared() {
        (void)flow();
        return f.flow;
    }

    void mount(v::View view, v::Size size, bool dark = false) {
        driver->host().setEnvironment(environmentOf(dark));
        driver->host().setSize(size);
        driver->host().setRoot(themed(std::move(view)));
        redraw();
    }
    // Time passes for the flow (its ticker refreshes `now`) and the views.
    void advance(double seconds) {
        driver->clock().advance(seconds);
        redraw();
    }
    void redraw() {
        tarnhollow::testing::flow::settle();
        driver->settle();
    }
    std::string label(const std::string& identifier) { return driver->element(identifier).label; }
    bool enabled(const std::string& identifier) { return driver->element(identifier).enabled; }
    // A session of the given length and difficulty, running.
    void run(core::ExitMode mode, std::int64_t minutes = 25) {
        (void)flow();
        f.runSession(minutes, mode);
    }
    // The confirmation card open over a running session.
    void confirmOver(core::ExitMode mode, std::int64_t minutes = 25) {
        run(mode, minutes);
        flow().menuEnd();
        tarnhollow::testing::flow::settle();
    }
    // A problem that has lasted long enough for the safety exit.
    void openSafetyExit() {
        flow().session(core::SessionProblem::notAllowed(), std::string("Notes"));
        advance(61);
    }

    tarnhollow::testing::flow::FlowFixture f;
    std::unique_ptr<v::ViewDriver> driver = std::make_unique<v::ViewDriver>(v::EmptyView(), v::Size{10, 10});
};

class SessionViewTest : public ::testing::Test, public SessionScene {};

// A picture of the driver's view under docs/pictures (the source tree's).
inline std::string sessionPicturePath(const std::string& name) {
    return std::string(TARNHOLLOW_SOURCE_DIR) + "/docs/pictures/" + name + ".png";
}

}  // namespace tarnhollow::ui::uitest
