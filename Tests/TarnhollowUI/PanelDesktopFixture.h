// An in-process simulated desktop for the panel tests, on the manual clock:
// this process registered as a menu-bar app, one event hub, frames read
// back in the panels' y-up coordinates, the interface's log captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"
#include "TarnhollowUI/Panels/UILog.h"

namespace tarnhollow::ui::uitest {

namespace desktop = platform::desktop;
namespace v = platform::views;

// A view of a size the test changes.
struct SizedBox final : v::ComponentOf<SizedBox> {
    explicit SizedBox(std::shared_ptr<platform::foundation::ObservedValue<v::Size>> size) : size(std::move(size)) {}
    std::shared_ptr<platform::foundation::ObservedValue<v::Size>> size;
    v::View body() const override {
        const auto s = size->get();
        return v::EmptyView().frame({.width = s.width, .height = s.height});
    }
};

class PanelDesktopTest : public ::testing::Test {
protected:
    PanelDesktopTest() {
        desk->registerSelf({.bundleID = "io.velmorra.tarnhollow",
                            .name = "Tarnhollow",
                            .policy = desktop::ActivationPolicy::accessory});
        events = std::make_shared<AppEvents>(desk.get());
    }

    // The primary display is 1920 × 1080: y-up frames have their origin at
    // its bottom-left.
    static constexpr double screenHeight = 1080;

    void settle() { clock.settle(); }
    void advance(double seconds) { clock.advance(seconds); }

    std::optional<desktop::WindowInfo> info(desktop::WindowNumber number) {
        for (const auto& window : desk->windowList({.onScreenOnly = false})) {
            if (window.number == number) return window;
        }
        return std::nullopt;
    }
    // The window's frame as the desktop holds it, in y-up coordinates.
    Rect desktopFrame(desktop::WindowNumber number) {
        auto found = info(number);
        return found ? fromDesktopFrame(found->bounds, screenHeight) : Rect{};
    }
    bool lineLogged(const std::string& start) {
        for (const auto& [level, line] : log.lines()) {
            if (line.rfind(start, 0) == 0) return true;
        }
        return false;
    }

    platform::dispatch::ManualClock clock;
    UILogCapture log;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    std::shared_ptr<AppEvents> events;
};

}  // namespace tarnhollow::ui::uitest
