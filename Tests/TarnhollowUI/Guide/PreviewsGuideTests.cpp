// The previews guide (the pointer's curve, a still frame, the step dots)
// and the real-previews setup page over the real flow: its two stages and
// what each button asks of the flow.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Guide/PreviewsGuideView.h"
#include "TarnhollowUI/Update/FormsViewFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace Copy = core::Copy;
using Step = core::PreviewsGuide::Step;
using Setup = core::AppFlow::PreviewsSetup;

// Progress 0 must give the step's starting point and progress 1 the centre of the target, for each
// step. Half way only x is checked, so the depth of the bend is left open.
TEST(PreviewsGuide, ThePointerFliesFromItsCornerToTheTargetsCentre) {
    const v::Size stage{400, 236};
    const v::Rect target = v::Rect::make(180, 120, 40, 20);
    struct Case {
        Step step;
        v::Point start;
    };
    // The starts work out as fractions of the 400 by 236 stage: allow at 0.9 and 0.96, switchOn at
    // 0.35 and 0.98, reopen at 0.92 and 0.12. Another stage size needs these numbers worked out
    // again.
    for (const auto& c : std::vector<Case>{{Step::allow, {360, 226.56}},
                                           {Step::switchOn, {140, 231.28}},
                                           {Step::reopen, {368, 28.32}}}) {
        const auto rest = guidePointerTip({c.step, 0, false, false}, target, stage);
        EXPECT_NEAR(rest.x, c.start.x, 1e-9);
        EXPECT_NEAR(rest.y, c.start.y, 1e-9);
        const auto there = guidePointerTip({c.step, 1, true, false}, target, stage);
        // The target's centre: 180 + 40 / 2 = 200 and 120 + 20 / 2 = 130.
        EXPECT_NEAR(there.x, 200, 1e-9);
        EXPECT_NEAR(there.y, 130, 1e-9);
        // Half way it bends out to the right of the straight line.
        const auto half = guidePointerTip({c.step, 0.5, false, false}, target, stage);
        // For allow the straight line's middle is (360 + 200) / 2 = 280, for switchOn it is 170.
        EXPECT_GT(half.x, (c.start.x + 200) / 2);
    }
}

TEST(PreviewsGuide, AStillFrameIsOneElementReadingTheSummary) {
    FormsScene s;
    s.mount(PreviewsGuideView(false, 0, std::nullopt, 5.7), {420, 320});
    EXPECT_EQ(s.label("previews-guide"), std::string(Copy::previewsGuideSummary));
    // Stillness is judged by the number of drawing operations before and after the step, not by
    // their contents.
    const auto before = s.driver->host().displayList().ops.size();
    s.driver->step(2);
    EXPECT_EQ(s.driver->host().displayList().ops.size(), before);
    EXPECT_EQ(ScreenRecordingText::english("Tarnhollow").promptTitle,
              "\u201CTarnhollow\u201D would like to record this computer\u2019s screen and audio.");
}

// The flow enters the previews setup before the page is mounted, so each test begins with the page
// at the explain stage.
struct SetupScene : FormsScene {
    SetupScene() {
        f.openSheet();
        flow().openPreviewsSetup();
        redraw();
        mount(PreviewsSetupPage(shared(), 1.0), {430, 900});
    }
};

TEST(PreviewsSetupPage, TheBeforeAndAfterArrowAndShadowFollowThePalette) {
    for (const bool dark : {false, true}) {
        const Palette& p = dark ? Palette::darkPalette() : Palette::light();
        Mount m(BeforeAfter(), {420, 200}, dark);
        // Points into the mount's display list, so it is good only while `m` lives, for one pass
        // of the loop.
        const v::DrawOp* arrow = nullptr;
        std::vector<v::Color> shadows;
        for (const auto& op : m.list().ops) {
            if (op.kind == v::DrawOp::Kind::symbol && op.image == "arrow.right") arrow = &op;
            // Keeps every layer shadow, as more than one may be drawn; a single match with the
            // accent is enough.
            if (op.kind == v::DrawOp::Kind::pushLayer && op.layer.shadow) shadows.push_back(op.layer.shadow->color);
        }
        ASSERT_NE(arrow, nullptr) << dark;
        EXPECT_EQ(arrow->textColor, p.sub) << dark;
        EXPECT_NE(std::ranges::find(shadows, p.accent.opacity(0.25)), shadows.end()) << dark;
    }
}

TEST(PreviewsSetupPage, ExplainThenWaitThenReopen) {
    SetupScene s;
    ASSERT_EQ(s.flow().previewsSetup(), Setup::explain);
    EXPECT_TRUE(s.driver->exists("previews-guide"));
    EXPECT_TRUE(s.has(std::string(Copy::realPreviewsTitle)));
    EXPECT_FALSE(s.driver->exists("previews-open-settings"));
    s.driver->click("previews-turn-on");
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.flow().previewsSetup(), Setup::waiting);
    // The recorded calls add up in order: turning on makes the request alone, and the other two
    // buttons append their own.
    EXPECT_EQ(s.f.previews->calls, std::vector<std::string>{"request"});
    EXPECT_FALSE(s.driver->exists("previews-turn-on"));
    s.driver->click("previews-open-settings");
    s.driver->click("previews-reopen");
    s.redraw();
    EXPECT_EQ(s.f.previews->calls, (std::vector<std::string>{"request", "settings", "relaunch"}));
}

TEST(PreviewsSetupPage, BackAndNotNowBothLeave) {
    for (const char* control : {"back", "previews-not-now"}) {
        // A new scene for each control, because the previous click has already ended its scene's
        // setup.
        SetupScene s;
        s.driver->click(control);
        s.redraw();
        EXPECT_FALSE(s.flow().previewsSetup()) << control;
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
