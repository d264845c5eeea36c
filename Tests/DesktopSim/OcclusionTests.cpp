// What the simulated desktop tells an app about whether its windows can be
// seen: each way a window goes out of sight, told once, and told again when
// it comes back.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Desktop/WindowLevels.h"

namespace tarnhollow::desktopsim {
namespace {

using desktop::NewWindow;
using desktop::Pid;
using desktop::Rect;
using desktop::WindowNumber;
using desktop::WindowOcclusion;

// Runs the model in this process with a clock that stands still and a sink that collects
// deliveries. The watched window spans 100 to 500 across and 100 to 400 down, and the placeholder
// apps' windows are placed against that frame.
class OcclusionTest : public ::testing::Test {
protected:
    OcclusionTest() {
        desktop::InstalledApp cover{.bundleID = "com.example.cover",
                                    .name = "Cover",
                                    .bundlePath = "/Applications/Cover.app",
                                    .windows = {NewWindow{Rect{50, 50, 700, 600}}}};
        // Its window spans 50 to 750 by 50 to 650, past the watched one on every side, so
        // launching it hides that window completely.
        model.install(cover);
        desktop::InstalledApp corner = cover;
        corner.bundleID = "com.example.corner";
        corner.bundlePath = "/Applications/Corner.app";
        // This one starts at (300, 250) and overlaps only the bottom-right 200 × 150 of the
        // watched window.
        corner.windows = {NewWindow{Rect{300, 250, 700, 600}}};
        model.install(corner);
        EXPECT_TRUE(model.registerProcess(self, {.bundleID = "io.example.self"}).has_value());
        window = *model.createWindow(self, NewWindow{.bounds = Rect{100, 100, 400, 300}, .onScreen = true});
    }

    // The occlusions told about `window` since the last call.
    std::vector<WindowOcclusion> told() {
        // Changes are gathered only when the model is asked to report, so several changes between
        // two calls are judged by where they end.
        model.reportOcclusion();
        std::vector<WindowOcclusion> result;
        for (const auto& delivery : deliveries) {
            if (delivery.event.type != desktop::EventType::occlusionChanged) continue;
            EXPECT_EQ(delivery.target, self);
            // Other windows of this process, such as the opaque one a case puts in front, get
            // occlusion events too; those are checked for their target and then left out.
            if (delivery.event.window == window) result.push_back(delivery.event.occlusion);
        }
        deliveries.clear();
        return result;
    }

    Pid launch(const std::string& id) {
        auto app = model.launch("com.example." + id, desktop::OpenOptions{});
        EXPECT_TRUE(app.has_value());
        return app ? app->pid : 0;
    }

    double now = 1000.0;
    PlaceholderHost host;
    std::vector<EventDelivery> deliveries;
    // Declared after host and deliveries because members are built in order and destroyed in
    // reverse: what the model refers to is there before it and outlasts it.
    DesktopModel model{host, [this] { return now; },
                       ModelSink{{}, {}, [this](const EventDelivery& delivery) { deliveries.push_back(delivery); }}};
    Pid self = ::getpid();
    WindowNumber window = 0;
};

TEST_F(OcclusionTest, EachWayOutOfSightIsToldOnceAndTheWayBackToo) {
    struct Case {
        std::string name;
        std::function<void()> hide;
        std::function<void()> show;
        WindowOcclusion expected;
    };
    Pid cover = 0;
    WindowNumber front = 0;
    // The cases share one model and run in order, so each show must bring the window fully back
    // before the next hide. The lambdas capture by reference because cover and front get their
    // values only when a hide runs.
    const std::vector<Case> cases{
        {"another app's window in front",
         [&] { cover = launch("cover"); },
         [&] { model.hide(cover); },
         WindowOcclusion::covered},
        {"an opaque window of its own in front",
         [&] {
             front = *model.createWindow(self, NewWindow{.bounds = Rect{0, 0, 800, 800}, .onScreen = true});
             // Being in front at full size is not enough to cover: without the opaque style the
             // window counts as see-through.
             model.setStyle(front, {.opaque = true});
         },
         [&] { model.closeWindow(front); },
         WindowOcclusion::covered},
        {"minimized", [&] { model.minimize(window); }, [&] { model.orderFront(window); }, WindowOcclusion::minimized},
        {"ordered out", [&] { model.orderOut(window); }, [&] { model.orderFront(window); }, WindowOcclusion::orderedOut},
        {"its app hidden", [&] { model.hide(self); }, [&] { model.unhide(self); }, WindowOcclusion::appHidden},
        {"the displays asleep",
         [&] { model.setDisplaySleep(true); },
         [&] { model.setDisplaySleep(false); },
         WindowOcclusion::displayAsleep},
        {"the screen locked",
         [&] { model.setScreenLocked(true); },
         [&] { model.setScreenLocked(false); },
         WindowOcclusion::covered},
        {"another space", [&] { model.switchSpace(); }, [&] { model.switchSpace(); }, WindowOcclusion::otherSpace},
        {"moved off every display",
         [&] { model.setFrame(window, Rect{5000, 5000, 400, 300}); },
         [&] { model.setFrame(window, Rect{100, 100, 400, 300}); },
         WindowOcclusion::offDisplays},
    };
    // Takes the first report out of the way, so each case starts from a window already told as
    // visible.
    EXPECT_EQ(told(), std::vector{WindowOcclusion::visible}) << "created on screen";
    for (const auto& c : cases) {
        c.hide();
        EXPECT_EQ(told(), std::vector{c.expected}) << c.name;
        EXPECT_TRUE(told().empty()) << c.name << ": told only once";
        EXPECT_EQ(model.occlusion(window), c.expected) << c.name;
        c.show();
        EXPECT_EQ(told(), std::vector{WindowOcclusion::visible}) << c.name << ": back in sight";
    }
}

TEST_F(OcclusionTest, ASlimEdgeOrCornerLeftOrWhatShowsThroughKeepsItVisible) {
    told();
    // Covering all but its bottom-right part.
    launch("corner");
    // Nothing is told because the state did not change: the window was visible before and still
    // is.
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(model.occlusion(window), WindowOcclusion::visible);
    // A translucent or see-through window of its own in front does not hide it.
    auto glassy = *model.createWindow(self, NewWindow{.bounds = Rect{0, 0, 900, 900}, .alpha = 0.9, .onScreen = true});
    auto clear = *model.createWindow(self, NewWindow{.bounds = Rect{0, 0, 900, 900}, .onScreen = true});
    // Each of the two lacks one thing needed to cover: glassy has the opaque style but an alpha of
    // 0.9, clear has full alpha but no opaque style.
    model.setStyle(glassy, {.opaque = true});
    EXPECT_TRUE(told().empty());
    // Another app's window of exactly its frame leaves its corners showing.
    model.closeWindow(glassy);
    model.closeWindow(clear);
    // The frame is given here because the app's installed one would cover the window at once.
    const Pid same = model.launch("com.example.cover", {}, std::vector{NewWindow{Rect{100, 100, 400, 300}}})->pid;
    EXPECT_TRUE(told().empty());
    // Thirty points more on each side (100 - 30 = 70, 400 + 60 = 460, 300 + 60 = 360) put the
    // corners of the front window outside the watched frame, so nothing shows past them any more.
    model.setFrame(model.windows({.onScreenOnly = true}).front().number, Rect{70, 70, 460, 360});
    EXPECT_EQ(told(), std::vector{WindowOcclusion::covered});
    model.hide(same);
    EXPECT_EQ(told(), std::vector{WindowOcclusion::visible});
}

TEST_F(OcclusionTest, PlaceholdersAndClosedWindowsAreToldNothing) {
    told();
    launch("cover");
    model.reportOcclusion();
    // Reads the raw deliveries instead of told(), so events of every type are checked: the
    // launched app's own window must cause none addressed to that app.
    for (const auto& delivery : deliveries) EXPECT_EQ(delivery.target, self);
    deliveries.clear();
    model.closeWindow(window);
    EXPECT_TRUE(told().empty());
    // told() has just emptied the list, so this second report must add nothing of any type for the
    // closed window.
    model.reportOcclusion();
    EXPECT_TRUE(deliveries.empty());
}

}  // namespace
}  // namespace tarnhollow::desktopsim
