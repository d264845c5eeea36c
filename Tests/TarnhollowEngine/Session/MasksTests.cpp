/*
 * Checks how windows that can't be hidden are blacked out, first as plain geometry and then as
 * real panels on a simulated desktop. The geometry tests pass window lists, front to back, with
 * uncovered and covered displays, and compare the resulting rectangles, levels and owners. The
 * fixture tests hand such masks to a manager and look at the panels it puts up, the desktop calls
 * it spends and the lines it logs. Expected lists are compared in order, so the order in which
 * pieces are produced is part of what is tested.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/ManualClock.h"
#include "TarnhollowEngine/Fakes/CountingDesktop.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Session/Masks.h"

namespace tarnhollow::engine {
namespace {

namespace desktop = platform::desktop;
using Masking::Kind;
using Masking::Mask;

// Two displays side by side that share the edge x = 1000. A window from 900 to 1200 therefore has
// 100 points on the left one and 200 on the right one.
const Coverage::Display left{1, {0, 0, 1000, 800}};
const Coverage::Display right{2, {1000, 0, 1000, 800}};

// The 0 is the window number, the same for all windows built here, so these tests can't tell
// windows apart by number.
ScreenWindow window(Pid pid, Rect bounds, std::int64_t layer = 0, double alpha = 1.0, bool foreign = false) {
    return ScreenWindow{pid, layer, bounds, alpha, 0, foreign};
}

// ---- Geometry ----------------------------------------------------------------------

TEST(MaskingTests, ExposedRegionsDependOnLayerAndDisplays) {
    // The lowest level that shows above the cover; a window at the cover level itself counts as
    // covered.
    const std::int64_t above = Coverage::coverLevel() + 1;
    struct Case {
        const char* what;
        ScreenWindow window;
        std::vector<Coverage::Display> uncovered, covered;
        std::vector<Rect> expected;
    };
    // On an uncovered display a window is returned whole, even where it reaches onto the covered
    // one. On covered displays it is clipped to each display in turn: 1900 to 2200 by 700 to 900
    // on the right display, which ends at 2000 and 800, leaves 100 by 100. From layer 1000 up, the
    // uncovered part is no longer returned, as the straddling row shows.
    const Case cases[] = {
        {"normal on the uncovered display, whole and unclipped",
         window(1, {900, 100, 300, 200}),
         {left},
         {right},
         {{900, 100, 300, 200}}},
        {"normal only on the covered display", window(1, {1100, 100, 300, 200}), {left}, {right}, {}},
        {"49 wide", window(1, {100, 100, 49, 200}), {left}, {right}, {}},
        {"49 high", window(1, {100, 100, 200, 49}), {left}, {right}, {}},
        {"transparent", window(1, {100, 100, 300, 200}, 0, 0.0), {left}, {right}, {}},
        {"below normal", window(1, {100, 100, 300, 200}, -1), {left}, {right}, {}},
        {"at the cover level on a covered display",
         window(1, {1100, 100, 300, 200}, Coverage::coverLevel()),
         {left},
         {right},
         {}},
        {"floating above the covered backdrop",
         window(1, {1100, 100, 300, 200}, above),
         {left},
         {right},
         {{1100, 100, 300, 200}}},
        {"floating across two covered displays, one part each",
         window(1, {900, 100, 300, 200}, above),
         {},
         {left, right},
         {{900, 100, 100, 200}, {1000, 100, 200, 200}}},
        {"floating partly off the covered display",
         window(1, {1900, 700, 300, 200}, above),
         {},
         {right},
         {{1900, 700, 100, 100}}},
        {"layer 999 on the uncovered display",
         window(1, {900, 100, 300, 200}, 999),
         {left},
         {right},
         {{900, 100, 300, 200}}},
        {"layer 1000 straddling: only the covered part",
         window(1, {900, 100, 300, 200}, 1000),
         {left},
         {right},
         {{1000, 100, 200, 200}}},
        {"at the maximum level", window(1, {1100, 100, 300, 200}, Masking::maxLevel()), {left}, {right}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Masking::exposedRegions(c.window, c.uncovered, c.covered), c.expected) << c.what;
    }
    // A mask goes one level above its window, so a window at the maximum level has no level left
    // for one and yields no region.
    EXPECT_EQ(Masking::maxLevel(), desktop::levelForKey(desktop::LevelKey::maximum));
}

// Process 1 is the target (exempt), 2 an app that cannot be hidden
// (immediate), 3 one masked after the grace period.
Kind kinds(Pid pid) {
    // Pids not listed fall to exempt, so a new number in a test gets no mask unless its window is
    // foreign.
    switch (pid) {
        case 2: return Kind::immediate;
        case 3: return Kind::delayed;
        default: return Kind::exempt;
    }
}

std::vector<Mask> masksOf(const std::vector<ScreenWindow>& windows, double visibleFor = 0) {
    return Masking::masks(
        windows, {left}, {right}, kinds, [&](Pid) { return visibleFor; }, 3.0);
}

// The pieces come in the order above, below, left, right. The upper and lower bands take the full
// width and the side pieces are only as high as the occluder, so pieces never overlap. A second
// occluder is cut from the pieces the first one left: the one from y 100 to 300 removes the upper
// band and leaves just the left piece.
TEST(MaskingTests, AllowedWindowInFrontIsCutOutOfTheMask) {
    // Spans 500 to 900 across and 300 to 900 down. The accessory window spans 100 to 900 and 100
    // to 700, so the right edges meet and the target runs past the bottom, which leaves no piece
    // on either side.
    const auto target = window(1, {500, 300, 400, 600});
    const auto accessory = window(2, {100, 100, 800, 600});
    // Above and to the left of the target remain; below and right are empty.
    EXPECT_EQ(masksOf({target, accessory}),
              (std::vector<Mask>{{{100, 100, 800, 200}, 1, 2}, {{100, 300, 400, 400}, 1, 2}}));
    // An occluder inside the region leaves all four pieces, in order.
    const auto inside = window(1, {300, 300, 200, 100});
    EXPECT_EQ(masksOf({inside, accessory}), (std::vector<Mask>{{{100, 100, 800, 200}, 1, 2},
                                                               {{100, 400, 800, 300}, 1, 2},
                                                               {{100, 300, 200, 100}, 1, 2},
                                                               {{500, 300, 400, 100}, 1, 2}}));
    // Two occluders cut in turn.
    EXPECT_EQ(masksOf({target, window(1, {100, 100, 800, 200}), accessory}),
              (std::vector<Mask>{{{100, 300, 400, 400}, 1, 2}}));
}

TEST(MaskingTests, SliversBesideAnOccluderAreDropped) {
    // Its left edge is x = 100. An occluder from 101 leaves a strip 1 wide, one from 102 a strip 2
    // wide. The kept strip also shows that the minimum size that rejects a 49 point window isn't
    // applied to the pieces of a mask.
    const auto accessory = window(2, {100, 100, 800, 600});
    // One point of the accessory window stays free on the left: no mask.
    EXPECT_TRUE(masksOf({window(1, {101, 50, 900, 800}), accessory}).empty());
    // Two points are kept.
    EXPECT_EQ(masksOf({window(1, {102, 50, 900, 800}), accessory}), (std::vector<Mask>{{{100, 100, 2, 600}, 1, 2}}));
}

TEST(MaskingTests, OnlyExemptUsableWindowsInFrontAtMostOneLevelUpCutTheMask) {
    // Layer 3 puts the mask at level 4. An exempt window at 3 or 4 could end up beneath the mask
    // and has to be cut out; one at 5 stays above it anyway, so the mask can remain whole.
    const auto accessory = window(2, {100, 100, 800, 600}, 3);
    const std::vector<Mask> whole{{{100, 100, 800, 600}, 4, 2}};
    struct Case {
        const char* what;
        std::vector<ScreenWindow> windows;
        bool cut;
    };
    // The occluder covers the left half, 100 to 500, so a cut leaves 500 to 900. In the touching
    // row it starts at 900, just where the accessory window ends, and the overlap has no width.
    const Case cases[] = {
        {"exempt at the same level", {window(1, {100, 100, 400, 600}, 3), accessory}, true},
        {"exempt at the mask's level", {window(1, {100, 100, 400, 600}, 4), accessory}, true},
        {"exempt above the mask's level", {window(1, {100, 100, 400, 600}, 5), accessory}, false},
        {"exempt but behind", {accessory, window(1, {100, 100, 400, 600}, 3)}, false},
        {"transparent", {window(1, {100, 100, 400, 600}, 3, 0.0), accessory}, false},
        {"foreign", {window(1, {100, 100, 400, 600}, 3, 1.0, true), accessory}, false},
        {"not exempt", {window(2, {100, 100, 400, 600}, 3), accessory}, false},
        {"only touching", {window(1, {900, 100, 400, 600}, 3), accessory}, false},
    };
    for (const auto& c : cases) {
        const auto masks = Masking::masks(
            c.windows, {left}, {right}, kinds, [](Pid) { return 0.0; }, 3.0);
        if (c.cut) {
            EXPECT_EQ(masks, (std::vector<Mask>{{{500, 100, 400, 600}, 4, 2}})) << c.what;
        } else {
            // Searches for the whole mask instead of comparing the full list, because the foreign
            // and the not exempt occluder get masks of their own.
            EXPECT_NE(std::ranges::find(masks, whole.front()), masks.end()) << c.what;
        }
    }
}

TEST(MaskingTests, WhoIsMaskedFollowsKindForeignnessAndGrace) {
    const Rect bounds{100, 100, 400, 300};
    struct Case {
        const char* what;
        ScreenWindow window;
        double visibleFor;
        bool masked;
    };
    // Being foreign overrides the exemption and needs no waiting: the browser row is masked at 0
    // seconds. The grace period ends when it is reached, so 3.0 masks and 2.9 doesn't. The last
    // row lies on the covered display at a normal layer, where the cover already conceals it.
    const Case cases[] = {
        {"exempt", window(1, bounds), 100, false},
        {"foreign window of an exempt browser", window(1, bounds, 0, 1.0, true), 0, true},
        {"immediate", window(2, bounds), 0, true},
        {"delayed within the grace period", window(3, bounds), 2.9, false},
        {"delayed at the grace period", window(3, bounds), 3.0, true},
        {"immediate but nothing exposed", window(2, {1100, 100, 400, 300}), 0, false},
    };
    for (const auto& c : cases) {
        const auto masks = masksOf({c.window}, c.visibleFor);
        if (c.masked) {
            // The owner is the pid of the window itself, for a foreign window too, and the level
            // is layer 0 plus one.
            EXPECT_EQ(masks, (std::vector<Mask>{{bounds, 1, c.window.pid}})) << c.what;
        } else {
            EXPECT_TRUE(masks.empty()) << c.what;
        }
    }
}

TEST(MaskingTests, FloatingWindowOnCoveredDisplaysGetsOneMaskPerDisplay) {
    // Above the cover, so the window shows on both covered displays and is split at x = 1000.
    const std::int64_t layer = Coverage::coverLevel() + 4;
    const auto floating = window(2, {900, 100, 300, 200}, layer);
    EXPECT_EQ(Masking::masks(
                  {floating}, {}, {left, right}, kinds, [](Pid) { return 0.0; }, 3.0),
              (std::vector<Mask>{{{900, 100, 100, 200}, layer + 1, 2}, {{1000, 100, 200, 200}, layer + 1, 2}}));
    // The same rectangle at layer 0 lies under the cover on both displays, so there is nothing to
    // mask.
    auto normal = floating;
    normal.layer = 0;
    EXPECT_TRUE(Masking::masks(
                    {normal}, {}, {left, right}, kinds, [](Pid) { return 0.0; }, 3.0)
                    .empty());
}

// ---- Mask windows on the simulated desktop -------------------------------------------

class MaskManagerTest : public ::testing::Test {
protected:
    // Installs the app and starts it at once, with its windows. A failed launch is recorded as a
    // test failure but doesn't stop the test; the pid is then 0.
    Pid launch(const std::string& bundleID, desktop::ActivationPolicy policy, std::vector<desktop::NewWindow> windows) {
        desktop::InstalledApp app;
        app.bundleID = bundleID;
        app.name = bundleID;
        app.bundlePath = "/Applications/" + bundleID + ".app";
        app.policy = policy;
        app.windows = std::move(windows);
        sim->install(app);
        auto launched = sim->launch(bundleID, {});
        EXPECT_TRUE(launched.has_value());
        return launched ? launched->pid : 0;
    }

    // Panels put up by the managers carry the pid of the test process, which separates them from
    // the windows of simulated apps. Backdrops are included as well as masks.
    std::vector<desktop::WindowInfo> ownWindows() {
        std::vector<desktop::WindowInfo> result;
        for (const auto& info : desk->windowList()) {
            if (info.pid == ::getpid()) result.push_back(info);
        }
        return result;
    }

    // Squares of 80 at x = 0, 100, 200 and so on, at level 1, owned by pids 1, 2, 3. A shorter
    // sample is the start of a longer one, so going from two to one leaves the first mask
    // unchanged.
    std::vector<Mask> sample(std::size_t count) {
        std::vector<Mask> result;
        for (std::size_t i = 0; i < count; ++i) {
            result.push_back(Mask{{100.0 * static_cast<double>(i), 0, 80, 80}, 1, static_cast<Pid>(i + 1)});
        }
        return result;
    }

    platform::dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> sim = desktopsim::makeInProcessDesktop();
    // Managers work through this counting wrapper, while the tests launch apps and add displays on
    // sim directly, past the counters. It is built from sim, so sim must stay declared before it.
    std::shared_ptr<testing::CountingDesktop> desk = std::make_shared<testing::CountingDesktop>(sim);
    std::function<std::string(Pid)> names = [](Pid pid) { return "app " + std::to_string(pid); };
};

TEST_F(MaskManagerTest, AccessoryWindowOnTheUncoveredDisplayIsMaskedAroundTheTarget) {
    ASSERT_TRUE(sim->addDisplay(std::nullopt).has_value());
    const auto displays = Coverage::currentDisplays(*desk);
    ASSERT_EQ(displays.size(), 2u);
    // Left edge of the second display; all window positions below are relative to it.
    const double x = displays[1].bounds.x;
    const Pid accessory =
        launch("com.example.widget", desktop::ActivationPolicy::accessory, {{{x + 400, 400, 800, 400}}});
    // Launched after the widget so that it lands in front of it. The two overlap from x + 400 to x
    // + 800 and from y 400 to 700.
    const Pid target = launch("com.example.target", desktop::ActivationPolicy::regular, {{{x, 100, 800, 600}}});

    std::vector<ScreenWindow> windows;
    for (const auto& info : desk->windowList()) {
        windows.push_back(ScreenWindow{info.pid, info.level, info.bounds, info.alpha, info.number, false});
    }
    // The list runs front to back, and a window only cuts masks of windows after it. If the target
    // came later, the expected pieces below would be wrong for a reason unrelated to masking, so
    // the test stops here.
    ASSERT_LT(std::ranges::find(windows, target, &ScreenWindow::pid),
              std::ranges::find(windows, accessory, &ScreenWindow::pid));

    // The target's display is found from the window list and has to be the sole uncovered one,
    // since the masks below are computed with fixed displays: the second uncovered, the first
    // covered.
    const auto found = Coverage::uncoveredDisplays(windows, displays, [&](Pid pid) { return pid == target; });
    const auto uncoveredIDs = Coverage::targetDisplays(found, true, {}, displays);
    ASSERT_EQ(uncoveredIDs, std::set<DisplayID>{displays[1].id});
    BackdropManager backdrops(desk, nullptr);
    backdrops.sync(displays, uncoveredIDs, {Rect{x, 100, 800, 600}});

    const auto kind = [&](Pid pid) { return pid == accessory ? Kind::immediate : Kind::exempt; };
    // Uses the window list taken before the backdrops went up, so the backdrop panels are not
    // among the windows considered. The widget is immediate, which is why a visible time of 0 is
    // enough.
    const auto masks = Masking::masks(
        windows, {displays[1]}, {displays[0]}, kind, [](Pid) { return 0.0; }, 3.0);
    MaskManager manager(desk);
    manager.sync(masks, [](Pid) { return std::string("Widget"); });

    // Below and to the right of the target's window, one level above the widget.
    const std::vector<Rect> expected{{x + 800, 400, 400, 300}, {x + 400, 700, 800, 100}};
    std::vector<Rect> shown;
    for (const auto& info : ownWindows()) {
        // Level 1 picks out the masks, as the widget is at layer 0; the backdrops are told apart
        // by their bounds, which equal a whole display.
        if (info.level == 1) shown.push_back(info.bounds);
        if (info.bounds == displays[0].bounds) {
            EXPECT_EQ(info.level, Coverage::coverLevel());
        }
        if (info.bounds == displays[1].bounds) {
            EXPECT_EQ(info.level, Coverage::backdropLevel());
        }
    }
    // The masks are made with the lower piece first, and the desktop lists panels in its own
    // order. Sorting by y and then x puts the right piece, at y 400, before the lower one, at y
    // 700.
    std::ranges::sort(shown, {}, [](const Rect& r) { return std::pair(r.y, r.x); });
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(manager.lastOwners(), std::set<Pid>{accessory});
}

TEST_F(MaskManagerTest, PanelsAreReusedByPositionAndTouchedOnlyWhenTheyDiffer) {
    MaskManager manager(desk);
    manager.sync(sample(2), names);
    EXPECT_EQ(desk->counts.created, 2);
    EXPECT_EQ(ownWindows().size(), 2u);

    // Clears the two creations, so that the total below covers the second sync alone: equal masks
    // must cost no desktop call at all.
    desk->counts = {};
    manager.sync(sample(2), names);
    EXPECT_EQ(desk->counts.total(), 0);

    // Fewer masks: the spare panel is ordered out and kept.
    manager.sync(sample(1), names);
    EXPECT_EQ(desk->counts.orderedOut, 1);
    EXPECT_EQ(manager.panels().size(), 2u);
    EXPECT_EQ(ownWindows().size(), 1u);
    // A spare panel that is already out isn't ordered out again, so the count stays at 1.
    manager.sync(sample(1), names);
    EXPECT_EQ(desk->counts.orderedOut, 1);

    // Back to two, one of them moved and raised: nothing is created.
    desk->counts = {};
    auto moved = sample(2);
    // Changes the first mask only, so one frame and one level call are expected. The second panel
    // still has the frame and level it had before it was ordered out and merely has to come to the
    // front.
    moved[0].rect.x += 5;
    moved[0].level = 9;
    manager.sync(moved, names);
    EXPECT_EQ(desk->counts.created, 0);
    EXPECT_EQ(desk->counts.framed, 1);
    EXPECT_EQ(desk->counts.levelled, 1);
    EXPECT_EQ(desk->counts.orderedFront, 1);
    std::vector<std::pair<Rect, desktop::Level>> listed;
    for (const auto& info : ownWindows()) listed.emplace_back(info.bounds, info.level);
    std::ranges::sort(listed, {}, [](const auto& entry) { return entry.first.x; });
    EXPECT_EQ(listed, (std::vector<std::pair<Rect, desktop::Level>>{{moved[0].rect, 9}, {moved[1].rect, 1}}));

    // Closes both panels and forgets them. The counters were last cleared before the move, so the
    // 2 comes from this call.
    manager.tearDown();
    EXPECT_TRUE(manager.panels().empty());
    EXPECT_TRUE(ownWindows().empty());
    EXPECT_EQ(desk->counts.closed, 2);
}

TEST_F(MaskManagerTest, OwnersAreLoggedByProcessIdOnChangeAndAgainAfterTearDown) {
    // Unique names make the line with both owners countable from zero. Zed belongs to pid 1 and
    // Alpha to pid 2, so the expected text, Zed first, can only come from sorting by pid and not
    // by name.
    const std::string zed = testing::uniqueMarker("Zed");
    const std::string alpha = testing::uniqueMarker("Alpha");
    const auto name = [&](Pid pid) { return pid == 1 ? zed : alpha; };
    const std::string both = "blacking out what Tarnhollow can't hide: " + zed + ", " + alpha;
    const std::string none = "no window blacked out";
    // This text is the same for all tests in the process and may already be in the log, so it is
    // compared with a count taken beforehand.
    const auto noneBefore = testing::logLinesEndingWith(none);

    MaskManager manager(desk);
    manager.sync({}, name);  // nothing masked before, nothing to say
    EXPECT_EQ(testing::logLinesEndingWith(none), noneBefore);

    // Pid 2 owns two masks and comes first, yet the log names each owner once and pid 1 first. The
    // next sync has other masks but the same owners, so it adds no line.
    manager.sync({Mask{{0, 0, 80, 80}, 1, 2}, Mask{{100, 0, 80, 80}, 1, 1}, Mask{{200, 0, 80, 80}, 1, 2}}, name);
    manager.sync({Mask{{0, 0, 80, 80}, 1, 1}, Mask{{100, 0, 80, 80}, 1, 2}}, name);
    EXPECT_EQ(testing::logLinesEndingWith(both), 1u);

    manager.sync({}, name);
    EXPECT_EQ(testing::logLinesEndingWith(none), noneBefore + 1);

    // The empty sync changed the owners to none, so the same pair is logged a second time.
    manager.sync({Mask{{0, 0, 80, 80}, 1, 1}, Mask{{100, 0, 80, 80}, 1, 2}}, name);
    manager.tearDown();
    EXPECT_TRUE(manager.lastOwners().empty());
    // Tearing down clears the remembered owners, so the unchanged pair counts as new and brings
    // the total to 3.
    manager.sync({Mask{{0, 0, 80, 80}, 1, 1}, Mask{{100, 0, 80, 80}, 1, 2}}, name);
    EXPECT_EQ(testing::logLinesEndingWith(both), 3u);
}

}  // namespace
}  // namespace tarnhollow::engine
