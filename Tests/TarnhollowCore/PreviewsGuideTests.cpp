/*
 * Checks a looping animation that is described as functions of time: where its steps start, what a
 * frame shows at a given second and how the pointer's travel is eased. The frame times further
 * down are offsets from the starts checked first, so a changed step length moves them too. frame()
 * is expected to fold a time into one 13.8 s loop and then go by the seconds since the step began.
 */
#include "TarnhollowCore/Flow/PreviewsGuide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarnhollow::core::PreviewsGuide {
namespace {

// A start is the sum of the lengths before it: 3.6, 4.0 and 3.6 s put done at 11.2, and its own
// 2.6 s end the loop at 13.8.
TEST(PreviewsGuide, StepsFollowEachOtherAndLoopLastsTheirSum) {
    EXPECT_DOUBLE_EQ(start(Step::allow), 0);
    EXPECT_DOUBLE_EQ(start(Step::switchOn), 3.6);
    EXPECT_DOUBLE_EQ(start(Step::reopen), 7.6);
    EXPECT_DOUBLE_EQ(start(Step::done), 11.2);
    EXPECT_DOUBLE_EQ(cycle, 13.8);
    EXPECT_FALSE(isAction(Step::done));
    EXPECT_TRUE(isAction(Step::reopen));
    EXPECT_EQ(stepFromRawValue(3), Step::done);
    EXPECT_EQ(stepFromRawValue(4), std::nullopt);
    EXPECT_EQ(stepFromRawValue(-1), std::nullopt);
}

struct FrameCase {
    double time;
    bool reduceMotion;
    Frame expected;
};

TEST(PreviewsGuide, FramesAtTheTimelinesMoments) {
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity and NaN have no place in a loop and must give the first frame. The last two rows
    // lie 1.7 s and 1.8 s into reopen, on either side of the moment the effect appears.
    const FrameCase cases[] = {
        {0, false, {Step::allow, 0, false, false}},
        {0.5, false, {Step::allow, 0, false, false}},
        {1.85, false, {Step::allow, 1, true, false}},
        {2.0, false, {Step::allow, 1, false, true}},
        {2.5, false, {Step::allow, 1, false, true}},
        {5.4, false, {Step::switchOn, 1, true, false}},
        {9.7, false, {Step::reopen, 1, false, true}},
        {12, false, {Step::done, 1, false, true}},
        {12, true, {Step::done, 1, false, true}},
        {13.8, false, {Step::allow, 0, false, false}},
        {27.6, false, {Step::allow, 0, false, false}},
        {-1, false, {Step::done, 1, false, true}},  // loop time 12.8
        {inf, false, {Step::allow, 0, false, false}},
        {std::nan(""), false, {Step::allow, 0, false, false}},
        // Reduced motion: on the control at once, never pressed; the
        // effect appears after 1.8 s (2.0 s for the switch).
        {0.1, true, {Step::allow, 1, false, false}},
        {1.9, true, {Step::allow, 1, false, true}},
        {5.5, true, {Step::switchOn, 1, false, false}},
        {5.7, true, {Step::switchOn, 1, false, true}},
        {9.3, true, {Step::reopen, 1, false, false}},
        {9.4, true, {Step::reopen, 1, false, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame(c.time, c.reduceMotion), c.expected) << "time " << c.time << " reduced " << c.reduceMotion;
    }
}

TEST(PreviewsGuide, PointerTravelsAlongTheEasedCurve) {
    // Halfway through the 1.2 s of travel of the first step.
    const Frame halfway = frame(1.1, false);
    // Travel runs from 0.5 s to 1.7 s, so 1.1 s is its midpoint.
    EXPECT_NEAR(halfway.travel, ease(0.5), 1e-12);
    EXPECT_FALSE(halfway.pressed);
    // The same moment one loop later, in the third step.
    EXPECT_NEAR(frame(7.6 + 1.1, false).travel, ease(0.5), 1e-9);
}

TEST(PreviewsGuide, EaseMatchesItsCurveAndStaysInRange) {
    EXPECT_NEAR(ease(0.1), 0.3597, 1e-4);
    EXPECT_NEAR(ease(0.25), 0.7348, 1e-4);
    EXPECT_NEAR(ease(0.5), 0.9388, 1e-4);
    EXPECT_NEAR(ease(0.75), 0.9900, 1e-4);
    EXPECT_NEAR(ease(0), 0, 1e-8);
    EXPECT_DOUBLE_EQ(ease(1), 1);
    // Out here only the range is asked for, not an exact 0 or 1.
    for (double outside : {-3.0, -0.1, 1.1, 40.0}) {
        const double eased = ease(outside);
        EXPECT_GE(eased, 0);
        EXPECT_LE(eased, 1);
    }
}

}  // namespace
}  // namespace tarnhollow::core::PreviewsGuide
