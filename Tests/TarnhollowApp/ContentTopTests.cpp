// The content top of a browser window: the rule over the rectangles found,
// and the walk over a simulated browser's accessibility tree (the window
// matched by its left edge, width and bottom, a pop-up without a tab
// strip, a window nobody has, no trust, a hung browser).
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "DesktopSim/InProcessDesktop.h"
#include "DesktopSim/Scenario.h"
#include "TarnhollowApp/ContentTop.h"
#include "TarnhollowUI/Islands/IslandController.h"

namespace tarnhollow::app {
namespace {

using platform::graphics::Rect;
using nlohmann::json;

TEST(ContentTopRule, TheLowerOfTheFirstWebAreaAndTheLastToolbarInTheUpperHalf) {
    const Rect window = Rect::make(0, 25, 1000, 800);
    const Rect toolbar = Rect::make(0, 100, 1000, 40);  // ends at 140
    struct Case {
        const char* what;
        std::vector<Rect> web, toolbars;
        std::optional<double> top;
    };
    const std::vector<Case> cases{
        {"web area below the toolbar", {Rect::make(0, 141, 1000, 600)}, {toolbar}, 141},
        {"web area under the toolbar", {Rect::make(0, 120, 1000, 600)}, {toolbar}, 140},
        {"toolbars only", {}, {toolbar, Rect::make(0, 25, 1000, 30)}, 140},
        {"two web areas: the higher one", {Rect::make(0, 300, 1000, 200), Rect::make(0, 150, 1000, 200)}, {}, 150},
        {"in the lower half", {Rect::make(0, 430, 1000, 300)}, {}, std::nullopt},
        {"above the window", {}, {Rect::make(0, 0, 1000, 20)}, std::nullopt},
        {"nothing found", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(content_top::top(c.web, c.toolbars, window), c.top) << c.what;
}

const char* const contentTopScenario = R"({
  "installed": [{"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"}],
  "running": [{"bundleID": "com.google.Chrome", "browser": {"windows": [
      {"tabs": [{"url": "https://docs.example.com/a", "title": "Docs"}], "bounds": {"x": 100, "y": 25, "width": 800, "height": 600}},
      {"tabs": [{"url": "https://pop.example.com/"}], "popup": true, "bounds": {"x": 300, "y": 300, "width": 500, "height": 400}}]}}]
})";

class ContentTopTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed = desktopsim::parseScenario(contentTopScenario);
        ASSERT_TRUE(parsed.has_value());
        ASSERT_TRUE(desk->load(*parsed).has_value());
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == "com.google.Chrome") pid = app.pid;
        }
        ASSERT_GT(pid, 0);
    }
    void configure(json description) {
        description["op"] = "browserConfigure";
        (void)desk->automate(description.dump(), 5);
    }
    void person(json request) {
        request["op"] = "browser";
        request["pid"] = pid;
        ASSERT_TRUE(desk->automate(request.dump(), 5).has_value());
    }

    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    std::int32_t pid = 0;
};

TEST_F(ContentTopTest, FindsTheTopOfThePageUnderTheTabStripAndToolbar) {
    // Title bar 28, tab strip 34, toolbar 40 below the window's top at 25.
    EXPECT_EQ(content_top::read(desk, pid, Rect::make(100, 25, 800, 600)),
              (ui::ContentTopRead{.top = 127, .timedOut = false}));
    // The window list's window may be shorter at the top: only the left
    // edge, width and bottom are compared.
    EXPECT_EQ(content_top::read(desk, pid, Rect::make(101, 40, 801, 586)).top, 127);
    // A pop-up has no tab strip.
    EXPECT_EQ(content_top::read(desk, pid, Rect::make(300, 300, 500, 400)).top, 300 + 28 + 40);
    // No matching window.
    EXPECT_EQ(content_top::read(desk, pid, Rect::make(500, 25, 800, 600)), ui::ContentTopRead{});
}

TEST_F(ContentTopTest, NothingWithoutTrustAndAHungBrowserTimesOut) {
    person({{"do", "knobs"}, {"knobs", {{"hung", true}}}});
    const auto hung = content_top::read(desk, pid, Rect::make(100, 25, 800, 600));
    EXPECT_TRUE(hung.timedOut);
    EXPECT_EQ(hung.top, std::nullopt);

    person({{"do", "knobs"}, {"knobs", {{"hung", false}}}});
    ASSERT_TRUE(desk->setPermission(::getpid(), platform::desktop::Permission::accessibility,
                                    platform::desktop::PermissionState::denied));
    EXPECT_EQ(content_top::read(desk, pid, Rect::make(100, 25, 800, 600)), ui::ContentTopRead{});
}

}  // namespace
}  // namespace tarnhollow::app
