// Where a backdrop puts its content and its glass, the covers' geometry and
// task lines, the message line's display and place, and the accessibility
// label each kind carries.

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Backdrops/BackdropContent.h"
#include "TarnhollowUI/Backdrops/BackdropView.h"
#include "TarnhollowUI/Backdrops/ChronoCover.h"
#include "TarnhollowUI/Backdrops/CoverStyles.h"
#include "TarnhollowUI/Backdrops/LiquidCover.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"
#include "TarnhollowUI/Backdrops/SessionBackdrop.h"

namespace tarnhollow::ui {
namespace {

using core::BackdropKind;
using platform::views::Point;
using platform::views::Rect;
using platform::views::Size;

// Only the kind and the tasks are set here. A test that depends on the time, fraction, message or
// intent must fill those fields itself after the call.
core::BackdropProps layoutProps(BackdropKind kind, std::vector<core::SessionTask> tasks = {}) {
    core::BackdropProps props;
    props.kind = kind;
    props.tasks = std::move(tasks);
    return props;
}

// Each row gives the content's natural size, the display and the layout, then the expected scale
// and centre. A row without a scale expects placeContent to return nothing, either because the
// windows leave no room or because the content has no size yet.
TEST(BackdropPlacing, FullAtTheDesignScaleBesideAtUpToNaturalSize) {
    struct Case {
        const char* name;
        Size natural, display;
        BackdropLayout layout;
        std::optional<double> scale;
        Point centre;
    };
    // In the full layout the scale is the smaller ratio of the display to 1440 × 900, whatever the
    // natural size: 1280 / 1440 = 0.889 wins over 1024 / 900 = 1.138. Beside a window covering the
    // left 720 points, 700 points of content at 0.96 are 672 wide, which leaves 48 of the free
    // 720, and the centre x of 1080 is the middle of that free half.
    const Case cases[] = {
        {"design size", {1440, 900}, {1440, 900}, BackdropLayout::full(), 1, {720, 450}},
        {"double size", {1440, 900}, {2880, 1800}, BackdropLayout::full(), 2, {1440, 900}},
        {"squarer display", {700, 500}, {1280, 1024}, BackdropLayout::full(), 1280.0 / 1440, {640, 512}},
        {"beside a window", {700, 500}, {1440, 900}, BackdropLayout::beside({Rect::make(0, 0, 720, 900)}), 0.96,
         {1080, 424}},
        {"window over everything", {700, 500}, {1440, 900}, BackdropLayout::beside({Rect::make(0, 0, 1440, 900)}),
         std::nullopt, {}},
        {"not measured yet", {0, 0}, {1440, 900}, BackdropLayout::full(), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = placeContent(c.natural, c.display, c.layout);
        // Both sides must agree on whether there is a placement before either optional is read.
        // ASSERT ends the test on a mismatch, so the dereferences below never meet an empty value.
        ASSERT_EQ(placed.has_value(), c.scale.has_value());
        if (!placed) continue;
        EXPECT_NEAR(placed->scale, *c.scale, 1e-9);
        EXPECT_NEAR(placed->rect.x + placed->rect.width / 2, c.centre.x, 1e-6);
        EXPECT_NEAR(placed->rect.y + placed->rect.height / 2, c.centre.y, 1e-6);
    }
}

// The content is measured from its sizing props: they must give the size
// the props themselves give, at every second of a session, in both forms.
TEST(BackdropPlacing, TheSizingPropsMeasureAsTheCountdownsOwnSecondsDo) {
    // With no shared renderer set, the sizes compared below come from the layout alone and not
    // from a glass device the machine may have.
    GlassRenderer::setShared(nullptr);
    // Measures the content at its own size: fixedSize in a 3000 × 3000 space keeps the
    // surroundings from squeezing it, and the identifier lets the driver find its frame. The
    // driver must settle before the frame is read.
    const auto natural = [](const core::BackdropProps& props, bool compact) {
        platform::views::ViewDriver driver(BackdropContent({.props = props, .caption = 22, .compact = compact})
                                               .fixedSize()
                                               .accessibilityIdentifier("content"),
                                           {3000, 3000}, {}, 1);
        driver.settle();
        return driver.frame("content").size();
    };
    struct Second {
        const char* time;
        double remaining, fraction;
    };
    // The times cover four, five and six characters, and minutes of one, two and three digits, as
    // these change the width of the countdown. Each remaining value matches its text: 44:35 is 44
    // × 60 + 35 = 2675 seconds.
    const Second seconds[] = {{"44:35", 2675, 0.01}, {"38:17", 2297, 0.15}, {"9:59", 599, 0.8},
                              {"1:01", 61, 0.98},    {"0:07", 7, 0.999},    {"119:59", 7199, 0.0}};
    for (auto kind : core::allBackdropKinds) {
        for (bool compact : {false, true}) {
            for (const auto& second : seconds) {
                auto props = layoutProps(kind, {{"Draft the section", false}});
                props.time = second.time;
                props.remaining = second.remaining;
                props.fraction = second.fraction;
                props.until = "10:45";
                props.intent = "Write the letter";
                SCOPED_TRACE(std::string(backdropAccessibilityLabel(kind)) + (compact ? " compact " : " ") +
                             second.time);
                // The sizing props stand in for the real ones when measuring, so both are laid out
                // in the same form and must agree in width and height to a millionth of a point.
                const auto sizing = sizingProps(props);
                const auto shown = natural(props, compact), measured = natural(sizing, compact);
                EXPECT_NEAR(measured.width, shown.width, 1e-6);
                EXPECT_NEAR(measured.height, shown.height, 1e-6);
                // The text may differ from the real time but not in its number of characters. The
                // same holds for the digits of the minutes left, checked next.
                EXPECT_EQ(sizing.time.size(), props.time.size());
                EXPECT_EQ(std::to_string(sizing.minutesLeft()).size(), std::to_string(props.minutesLeft()).size());
                // Applying sizingProps to its own result must change nothing, so props that were
                // already reduced can be passed through it again.
                EXPECT_EQ(sizingProps(sizing), sizing);
            }
        }
    }
}

TEST(BackdropPlacing, CaptionsStayLegibleOnScreen) {
    EXPECT_DOUBLE_EQ(captionSize(1), 22);
    EXPECT_DOUBLE_EQ(captionSize(0.5), 26);
    EXPECT_DOUBLE_EQ(captionSize(0.01), 1300);
    EXPECT_DOUBLE_EQ(captionSize(2), 22);
}

// Live glass depends on the kind, the layout, whether the view is a still, and whether a device is
// there. The bubble is planned beside windows too, while the panel needs the full layout. A still
// view or a missing device rules out live glass even for a kind that has it.
TEST(BackdropPlacing, GlassIsPlannedOnlyWhereTheDeviceDrawsIt) {
    const auto full = BackdropLayout::full();
    const auto beside = BackdropLayout::beside({Rect::make(0, 0, 100, 100)});
    EXPECT_EQ(glassPlan(BackdropKind::liquid, beside, false, true).live, GlassKind::bubble);
    EXPECT_EQ(glassPlan(BackdropKind::chronoGlass, full, false, true).live, GlassKind::panel);
    EXPECT_EQ(glassPlan(BackdropKind::chronoGlass, beside, false, true).live, std::nullopt);
    EXPECT_EQ(glassPlan(BackdropKind::liquid, full, true, true).live, std::nullopt) << "a still view";
    EXPECT_EQ(glassPlan(BackdropKind::liquid, full, false, false).live, std::nullopt) << "no device";
    EXPECT_EQ(glassPlan(BackdropKind::chrono, full, false, true).live, std::nullopt);
}

// The last argument picks the compact form. In the full form, tasks shorten the bubble from 708 to
// 580 points but keep its top at 96 and its middle at 380 + 680 / 2 = 720, half the design width.
// In the compact form, tasks leave the size alone and move the bubble 70 points to the right.
TEST(Covers, BubbleRectangleByFormAndTasks) {
    const auto tasks = std::vector<core::SessionTask>{{"a", false}};
    EXPECT_EQ(CoverGeometry::bubble(layoutProps(BackdropKind::liquid, tasks), false), Rect::make(380, 96, 680, 580));
    EXPECT_EQ(CoverGeometry::bubble(layoutProps(BackdropKind::liquid), false), Rect::make(380, 96, 680, 708));
    EXPECT_EQ(CoverGeometry::bubble(layoutProps(BackdropKind::liquid, tasks), true), Rect::make(70, 0, 760, 640));
    EXPECT_EQ(CoverGeometry::bubble(layoutProps(BackdropKind::liquid), true), Rect::make(0, 0, 760, 640));
    for (auto kind : core::allBackdropKinds) {
        if (kind == BackdropKind::liquid) continue;
        EXPECT_FALSE(CoverGeometry::bubble(layoutProps(kind), false));
    }
}

// The tick is the fraction times 50, rounded down: 0.999 gives 49.95 and lights tick 49, so tick
// 50 waits for the full session. Values outside 0 to 1 are clamped. NaN needs its own answer, 0,
// because converting it to an integer is undefined in C++.
TEST(Covers, TheDialLightsTheTickOfTheElapsedShare) {
    const std::pair<double, int> cases[] = {{0, 0}, {0.5, 25}, {0.999, 49}, {1, 50}, {1.4, 50}, {-0.2, 0}, {NAN, 0}};
    for (const auto& [fraction, lit] : cases) {
        auto props = layoutProps(BackdropKind::chrono);
        props.fraction = fraction;
        EXPECT_EQ(chronoLitTick(props), lit) << fraction;
    }
}

TEST(Covers, TaskLinesNumberAndMarkTheCurrentTask) {
    std::vector<core::SessionTask> tasks;
    // Tasks 0 and 2 are done and the rest are open. The gap at 1 shows that the current task is
    // the first open one and not the one after the last done.
    for (int i = 0; i < 10; ++i) tasks.push_back({"t" + std::to_string(i), i == 0 || i == 2});
    const auto lines = taskLines(layoutProps(BackdropKind::chrono, tasks));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].number, "01");
    EXPECT_EQ(lines[8].number, "09");
    EXPECT_EQ(lines[9].number, "10");
    EXPECT_TRUE(lines[1].current) << "the first task not done, though a later one is done";
    EXPECT_FALSE(lines[2].current);
    EXPECT_EQ(lines[1].numberColor(), coverHighlight);
    EXPECT_EQ(lines[0].numberColor(), labelInk(0.3));
    EXPECT_EQ(lines[3].pillColor(), labelInk(0.16));
    EXPECT_EQ(currentTaskTitle(layoutProps(BackdropKind::chrono)), "All done. Enjoy the quiet.");
}

// A display that holds a frame of the target shows the message, unless the target is hidden. The
// primary display takes over when the target is hidden or is on no display at all. When the target
// is visible on another display, the primary stays silent and leaves the message to that one.
TEST(MessageLine, ShowsWhereTheTargetIsOrOnThePrimaryDisplay) {
    const std::optional<std::string> message = "Back to Notes";
    const DisplayContext withTarget{.size = {1440, 900}, .targetFrames = {Rect::make(100, 100, 600, 400)},
                                    .targetAnywhere = true};
    const DisplayContext primaryOnly{.size = {1440, 900}, .isPrimary = true, .targetAnywhere = true};
    EXPECT_EQ(messageHere(message, false, withTarget), message);
    EXPECT_EQ(messageHere(message, false, primaryOnly), std::nullopt);
    EXPECT_EQ(messageHere(message, true, withTarget), std::nullopt) << "a hidden target";
    EXPECT_EQ(messageHere(message, true, primaryOnly), message);
    auto nowhere = primaryOnly;
    nowhere.targetAnywhere = false;
    EXPECT_EQ(messageHere(message, false, nowhere), message);
    EXPECT_EQ(messageHere(std::nullopt, false, withTarget), std::nullopt);
}

// The x is the middle of the span of all windows and the y lies 56 points below the lowest edge.
// For the two windows the span is 100 to 1000, so x is 550, and the lower bottom edge is 500, so y
// is 556. Without windows the line sits at the display's centre.
TEST(MessageLine, SitsUnderTheLowestWindowWhenThereIsRoom) {
    EXPECT_EQ(statusLineCentre({}, {1440, 900}), (Point{720, 450}));
    EXPECT_EQ(statusLineCentre({Rect::make(100, 100, 600, 400), Rect::make(800, 50, 200, 300)}, {1440, 900}),
              (Point{550, 556}));
    // The windows reach within 146 points of the bottom: centred instead.
    EXPECT_EQ(statusLineCentre({Rect::make(100, 100, 600, 654)}, {1440, 900}), (Point{400, 450}));
}

// The label is looked up in the driver's text dump once the view has settled, and the dump is
// printed when the label is not found.
TEST(BackdropView, EachKindIsOneLabelledElement) {
    GlassRenderer::setShared(nullptr);
    for (auto kind : core::allBackdropKinds) {
        platform::views::ViewDriver driver(
            BackdropView({.props = layoutProps(kind), .layout = BackdropLayout::full()}), {720, 450}, {}, 1);
        driver.settle();
        EXPECT_NE(driver.dump().find(std::string(backdropAccessibilityLabel(kind))), std::string::npos)
            << driver.dump();
    }
}

}  // namespace
}  // namespace tarnhollow::ui
