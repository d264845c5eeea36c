/*
 * Checks which running apps get hidden and how long the user has been idle. The first test feeds a
 * table of app states through one pure decision call and compares both the kind and the delay. The
 * second sets idle times per input kind on a simulated desktop and reads them back through two
 * measures, one that counts pointer movement and modifier keys and one that doesn't. A hand-driven
 * clock supplies the passing of time.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "TarnhollowEngine/Session/HidePolicy.h"
#include "TarnhollowEngine/Session/UserActivity.h"

namespace tarnhollow::engine {
namespace {

namespace desktop = platform::desktop;
using HidePolicy::Decision;

// The rows below fill this by position, in the order decide takes its arguments. Five bools stand
// in a row, so a swapped or inserted field still compiles and silently changes what a row means.
struct PolicyCase {
    std::string name;
    bool isTarget = false;
    bool blocked = false;
    bool regular = true;
    bool essential = false;
    bool hidden = false;
    std::set<std::uint32_t> onDisplays;
    std::set<std::uint32_t> uncovered;
    bool allowed = false;
    Decision expected;
};

TEST(HidePolicyTests, DecisionTable) {
    // Being an unblocked target wins over hidden, accessory and allowed. A blocked target falls
    // through to the ordinary rules, so an accessory one is left alone. The delay is 5.0 when the
    // app has windows and none is on an uncovered display: {1, 2} against {3} waits 5.0, {1, 2}
    // against {2} waits 0.5. No windows at all also gives 0.5.
    const std::vector<PolicyCase> cases{
        {"target", true, false, true, false, false, {1}, {1}, false, Decision::target()},
        {"hidden target stays a target", true, false, true, false, true, {}, {}, false, Decision::target()},
        {"accessory target is still a target", true, false, false, false, false, {1}, {}, false, Decision::target()},
        {"blocked target is hidden like any app", true, true, true, false, false, {1}, {1}, false, Decision::hide(0.5)},
        {"blocked target already hidden", true, true, true, false, true, {}, {}, false, Decision::alreadyHidden()},
        {"blocked accessory target left alone",
         true,
         true,
         false,
         false,
         false,
         {1},
         {1},
         false,
         Decision::leaveAlone()},
        {"accessory app", false, false, false, false, false, {1}, {1}, false, Decision::leaveAlone()},
        {"essential app", false, false, true, true, false, {1}, {1}, false, Decision::leaveAlone()},
        {"allowed app", false, false, true, false, false, {1}, {1}, true, Decision::leaveAlone()},
        {"allowed target is a target", true, false, true, false, false, {1}, {1}, true, Decision::target()},
        {"already hidden", false, false, true, false, true, {1}, {1}, false, Decision::alreadyHidden()},
        {"on an uncovered display", false, false, true, false, false, {1}, {1}, false, Decision::hide(0.5)},
        {"on covered and uncovered displays",
         false,
         false,
         true,
         false,
         false,
         {1, 2},
         {2},
         false,
         Decision::hide(0.5)},
        {"only on covered displays", false, false, true, false, false, {1, 2}, {3}, false, Decision::hide(5.0)},
        {"only on covered, nothing uncovered", false, false, true, false, false, {1}, {}, false, Decision::hide(5.0)},
        {"no window anywhere", false, false, true, false, false, {}, {1}, false, Decision::hide(0.5)},
        {"no window, nothing uncovered", false, false, true, false, false, {}, {}, false, Decision::hide(0.5)},
    };
    for (const auto& c : cases) {
        auto decision = HidePolicy::decide(c.isTarget, c.blocked, c.regular, c.essential, c.hidden, c.onDisplays,
                                           c.uncovered, c.allowed);
        EXPECT_EQ(decision, c.expected) << c.name << ": got " << HidePolicy::toText(decision.kind) << " "
                                        << decision.after;
    }
}

TEST(UserActivityTests, IdleIsTheLeastOfItsInputKinds) {
    platform::dispatch::ManualClock clock;
    auto desk = desktopsim::makeInProcessDesktop();
    desk->setIdle(100);
    EXPECT_DOUBLE_EQ(UserActivity::idleSeconds(*desk), 100);
    EXPECT_DOUBLE_EQ(UserActivity::inputIdleSeconds(*desk), 100);

    // Pointer movement and modifier keys wake the user but are no input.
    desk->setIdle(desktop::InputKind::mouseMoved, 3);
    // Dragging at 40 lowers neither result here: the overall minimum is this 2, and input idle
    // stays at 100.
    desk->setIdle(desktop::InputKind::flagsChanged, 2);
    desk->setIdle(desktop::InputKind::leftMouseDragged, 40);
    EXPECT_DOUBLE_EQ(UserActivity::idleSeconds(*desk), 2);
    EXPECT_DOUBLE_EQ(UserActivity::inputIdleSeconds(*desk), 100);

    for (auto kind :
         {desktop::InputKind::leftMouseDown, desktop::InputKind::rightMouseDown, desktop::InputKind::otherMouseDown,
          desktop::InputKind::keyDown, desktop::InputKind::scrollWheel}) {
        // Resets all kinds, or the 2 set above and the 7 of the previous round would hide the kind
        // under test.
        desk->setIdle(100);
        desk->setIdle(kind, 7);
        EXPECT_DOUBLE_EQ(UserActivity::inputIdleSeconds(*desk), 7) << desktop::toText(kind);
        EXPECT_DOUBLE_EQ(UserActivity::idleSeconds(*desk), 7) << desktop::toText(kind);
    }

    // Idle time grows with the manual clock, without a new setIdle: 10 + 5 = 15.
    desk->setIdle(10);
    clock.advance(5);
    EXPECT_DOUBLE_EQ(UserActivity::idleSeconds(*desk), 15);
}

}  // namespace
}  // namespace tarnhollow::engine
