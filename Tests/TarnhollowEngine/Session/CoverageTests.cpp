/*
 * Checks which displays are left uncovered for a target app and how the backdrops that cover the
 * others behave on a simulated desktop. The window tests follow the path of a real pass: displays
 * and windows are read from the desktop, the uncovered displays are worked out, and sync() brings
 * the backdrops in line with them. Results are then read from three sides: the window list, the
 * states recorded by the fake contents, and the calls counted by the desktop wrapper. Changes from
 * outside, such as unplugging a display, go straight to the simulation so that they don't enter
 * those counts. The last tests use plain tables without a desktop.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/ManualClock.h"
#include "TarnhollowEngine/Fakes/CountingDesktop.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Session/Coverage.h"
#include "TarnhollowEngine/Session/Masks.h"

namespace tarnhollow::engine {
namespace {

namespace desktop = platform::desktop;

// Counts the lines of several messages from now on.
class LogWatch {
public:
    // The counts are taken here, so a watch must be created before the action whose lines it is to
    // count. Lines logged by earlier tests are subtracted in since().
    explicit LogWatch(std::vector<std::string> texts) : texts_(std::move(texts)) {
        for (const auto& text : texts_) before_.push_back(testing::logLinesEndingWith(text));
    }
    // The text must be one of those given to the constructor, since its position there selects the
    // earlier count.
    std::size_t since(const std::string& text) const {
        const auto at = std::ranges::find(texts_, text);
        return testing::logLinesEndingWith(text) - before_[static_cast<std::size_t>(at - texts_.begin())];
    }

private:
    std::vector<std::string> texts_;
    // Runs parallel to texts_, one count for each text in the same order.
    std::vector<std::size_t> before_;
};

class RecordingContent : public BackdropContent {
public:
    void attach(WindowNumber number) override { window = number; }
    // Keeps each state instead of only the latest, so a test can tell an unchanged backdrop from
    // one that was told the same thing twice.
    void update(const BackdropDisplayState& state) override { updates.push_back(state); }

    // Stays 0 until the manager attaches the content to its window.
    WindowNumber window = 0;
    std::vector<BackdropDisplayState> updates;
};

class RecordingFactory : public BackdropContentFactory {
public:
    std::shared_ptr<BackdropContent> makeContent() override {
        // The list shares ownership with the manager, so a content can still be examined after its
        // backdrop is gone.
        made.push_back(std::make_shared<RecordingContent>());
        return made.back();
    }
    // The content attached to `window`.
    RecordingContent* contentOf(WindowNumber window) const {
        // The pointer returned is only borrowed, and it is null if no content was attached to that
        // window.
        for (const auto& content : made) {
            if (content->window == window) return content.get();
        }
        return nullptr;
    }

    std::vector<std::shared_ptr<RecordingContent>> made;
};

// A simulated desktop with two side-by-side displays, seen through a
// counting wrapper.
class BackdropTest : public ::testing::Test {
protected:
    // The simulation already has one display and this adds the second. The checks fix what the
    // tests build on: exactly two displays, the second beginning where the first ends.
    void SetUp() override {
        ASSERT_TRUE(sim->addDisplay(std::nullopt).has_value());
        const auto all = Coverage::currentDisplays(*desk);
        ASSERT_EQ(all.size(), 2u);
        first = all[0];
        second = all[1];
        ASSERT_EQ(second.bounds.x, first.bounds.maxX());
    }

    // Installs and starts an app with the given windows. A failed start is reported as a test
    // failure and gives pid 0, so the caller can go on.
    Pid launch(const std::string& bundleID, std::vector<desktop::NewWindow> windows) {
        desktop::InstalledApp app;
        app.bundleID = bundleID;
        app.name = bundleID;
        app.bundlePath = "/Applications/" + bundleID + ".app";
        app.windows = std::move(windows);
        sim->install(app);
        auto launched = sim->launch(bundleID, {});
        EXPECT_TRUE(launched.has_value());
        return launched ? launched->pid : 0;
    }

    std::vector<ScreenWindow> screenWindows() {
        std::vector<ScreenWindow> result;
        // The window list holds what is on screen, in front-to-back order, and the copy keeps that
        // order.
        for (const auto& info : desk->windowList()) {
            result.push_back(ScreenWindow{info.pid, info.level, info.bounds, info.alpha, info.number, false});
        }
        return result;
    }

    // The on-screen window with this number, as the window list shows it.
    std::optional<desktop::WindowInfo> listed(WindowNumber number) {
        for (const auto& info : desk->windowList()) {
            if (info.number == number) return info;
        }
        return std::nullopt;
    }

    // Backdrops and masks belong to the test process itself, so its pid picks them out among the
    // simulated apps' windows.
    std::size_t ownWindowsListed() {
        return static_cast<std::size_t>(std::ranges::count(desk->windowList(), ::getpid(), &desktop::WindowInfo::pid));
    }

    platform::dispatch::ManualClock clock;
    // Calls on sim bypass the counters, calls on desk go through them. sim must be declared first
    // because desk wraps it.
    std::shared_ptr<desktopsim::InProcessDesktop> sim = desktopsim::makeInProcessDesktop();
    std::shared_ptr<testing::CountingDesktop> desk = std::make_shared<testing::CountingDesktop>(sim);
    std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>();
    Coverage::Display first, second;
};

TEST_F(BackdropTest, TargetOnSecondDisplayCoversOnlyTheFirst) {
    const Pid target = launch("com.example.target", {desktop::NewWindow{{2100, 100, 800, 600}}});
    const auto displays = Coverage::currentDisplays(*desk);
    // The window lies on the second display only, and it counts because the predicate allows its
    // pid.
    const auto found = Coverage::uncoveredDisplays(screenWindows(), displays, [&](Pid pid) { return pid == target; });
    EXPECT_EQ(found, (std::set<DisplayID>{second.id}));
    // Something was found, so the last-seen displays, empty here, are not needed and the set
    // passes through unchanged.
    const auto uncovered = Coverage::targetDisplays(found, true, {}, displays);

    LogWatch watch({"covered display(s) 1", "backdrop added on display 1", "backdrop added on display 2"});
    BackdropManager backdrops(desk, factory);
    backdrops.sync(displays, uncovered, {Rect{2100, 100, 800, 600}});

    const auto windows = backdrops.windows();
    // The uncovered display has a backdrop too. What differs is the level: there it lies behind
    // the windows instead of in front of them.
    ASSERT_EQ(windows.size(), 2u);
    const auto onFirst = listed(windows.at(first.id));
    const auto onSecond = listed(windows.at(second.id));
    ASSERT_TRUE(onFirst && onSecond);
    EXPECT_EQ(onFirst->pid, ::getpid());
    // Two above the main menu, so the covered display's menu bar is hidden as well.
    EXPECT_EQ(onFirst->level, desktop::levelForKey(desktop::LevelKey::mainMenu) + 2);
    EXPECT_EQ(onFirst->bounds, first.bounds);
    // One below normal windows, which leaves the target's window visible in front of the backdrop.
    EXPECT_EQ(onSecond->level, desktop::levelForKey(desktop::LevelKey::normal) - 1);
    EXPECT_EQ(onSecond->bounds, second.bounds);
    // The target's window stays in front of its display's backdrop.
    const auto list = desk->windowList();
    const auto position = [&](WindowNumber number) {
        return std::ranges::find(list, number, &desktop::WindowInfo::number);
    };
    // The list runs from front to back, so the earlier position is the one in front.
    EXPECT_LT(std::ranges::find(list, target, &desktop::WindowInfo::pid), position(windows.at(second.id)));

    ASSERT_EQ(factory->made.size(), 2u);
    const auto* firstContent = factory->contentOf(windows.at(first.id));
    const auto* secondContent = factory->contentOf(windows.at(second.id));
    ASSERT_TRUE(firstContent && secondContent);
    ASSERT_EQ(firstContent->updates.size(), 1u);
    EXPECT_EQ(firstContent->updates[0],
              (BackdropDisplayState{first.id, {first.bounds.width, first.bounds.height}, true, true, {}, true}));
    ASSERT_EQ(secondContent->updates.size(), 1u);
    // Target frames are given relative to the display, hence the subtraction of its left edge. The
    // first display's state has no frames because the target doesn't touch it.
    EXPECT_EQ(secondContent->updates[0], (BackdropDisplayState{second.id,
                                                               {second.bounds.width, second.bounds.height},
                                                               false,
                                                               false,
                                                               {Rect{2100 - second.bounds.x, 100, 800, 600}},
                                                               true}));

    EXPECT_EQ(watch.since("covered display(s) 1"), 1u);
    EXPECT_EQ(watch.since("backdrop added on display 1"), 1u);
    EXPECT_EQ(watch.since("backdrop added on display 2"), 1u);
    // With a content factory there is no message line.
    EXPECT_EQ(backdrops.labelHost(), std::nullopt);
}

TEST_F(BackdropTest, StraddlingTargetIsClippedToEachDisplayInItsOwnCoordinates) {
    BackdropManager backdrops(desk, factory);
    // 400 wide and starting 120 before the shared edge, so 120 falls on the first display and 280
    // on the second.
    const Rect straddling{first.bounds.maxX() - 120, 200, 400, 300};
    // Touches neither display and must vanish from both lists rather than be passed on as an empty
    // frame.
    const Rect elsewhere{-5000, -5000, 100, 100};
    backdrops.sync(Coverage::currentDisplays(*desk), {first.id, second.id}, {straddling, elsewhere});

    const auto windows = backdrops.windows();
    const auto& onFirst = factory->contentOf(windows.at(first.id))->updates.at(0);
    const auto& onSecond = factory->contentOf(windows.at(second.id))->updates.at(0);
    EXPECT_EQ(onFirst.targetFrames, (std::vector<Rect>{{first.bounds.width - 120, 200, 120, 300}}));
    // On the second display the visible part starts at its own left edge, so x is 0 and not
    // negative.
    EXPECT_EQ(onSecond.targetFrames, (std::vector<Rect>{{0, 200, 280, 300}}));
    EXPECT_FALSE(onFirst.isCovered);
    EXPECT_FALSE(onSecond.isCovered);
}

TEST_F(BackdropTest, DisplayMissingFromThePassTakesTheDesktopsBounds) {
    BackdropManager backdrops(desk, factory);
    // The pass read only the first display; the second still gets its state.
    backdrops.sync({first}, {}, {Rect{second.bounds.x + 10, 20, 100, 100}});
    // The manager still has to know where the second display begins to turn the frame into 10, 20.
    // It takes that from the desktop, as the pass didn't supply it.
    const auto& state = factory->contentOf(backdrops.windows().at(second.id))->updates.at(0);
    EXPECT_EQ(state.targetFrames, (std::vector<Rect>{{10, 20, 100, 100}}));
    // A display that is not named as uncovered is covered, even when the pass didn't mention it.
    EXPECT_TRUE(state.isCovered);
}

TEST_F(BackdropTest, UnpluggingAndPluggingADisplayRemovesAndAddsItsBackdrop) {
    BackdropManager backdrops(desk, nullptr);
    // Lines are matched by their end, so the text for display 1 alone does not also count the line
    // for 1, 2.
    LogWatch watch({"covered display(s) 1, 2", "covered display(s) 1", "backdrop removed from display 2",
                    "backdrop added on display 2"});
    backdrops.sync(Coverage::currentDisplays(*desk), {}, {});
    EXPECT_EQ(ownWindowsListed(), 2u);
    const WindowNumber old = backdrops.windows().at(second.id);

    ASSERT_TRUE(sim->removeDisplay(second.id));
    backdrops.sync(Coverage::currentDisplays(*desk), {}, {});
    EXPECT_EQ(backdrops.windows().size(), 1u);
    // The window must be destroyed, not just taken off the screen, or each unplugging would leave
    // one behind.
    EXPECT_FALSE(desk->windowExists(old));
    EXPECT_EQ(ownWindowsListed(), 1u);
    EXPECT_EQ(watch.since("backdrop removed from display 2"), 1u);
    EXPECT_EQ(watch.since("covered display(s) 1"), 1u);

    const auto back = sim->addDisplay(std::nullopt);
    ASSERT_TRUE(back.has_value());
    // The simulation gives the display its old id again. That makes the case strict: a manager
    // that still remembered the id would reuse a window that no longer exists.
    ASSERT_EQ(back->id, second.id);
    backdrops.sync(Coverage::currentDisplays(*desk), {}, {});
    // Shown at its level in the same pass; a new window, never the old one.
    const auto fresh = listed(backdrops.windows().at(second.id));
    ASSERT_TRUE(fresh.has_value());
    EXPECT_NE(fresh->number, old);
    EXPECT_EQ(fresh->level, Coverage::coverLevel());
    EXPECT_EQ(fresh->bounds, back->bounds);
    EXPECT_EQ(watch.since("backdrop added on display 2"), 2u);  // first sync and after replugging
    // Once for the first sync and once after replugging, because the set had shrunk to display 1
    // in between.
    EXPECT_EQ(watch.since("covered display(s) 1, 2"), 2u);
}

TEST_F(BackdropTest, SteadyPassesTouchNoWindowAndChangesTouchOnlyWhatDiffers) {
    BackdropManager backdrops(desk, factory);
    const auto displays = Coverage::currentDisplays(*desk);
    backdrops.sync(displays, {second.id}, {});
    EXPECT_EQ(desk->counts.created, 2);

    // Clears the two creations and their set-up calls, so that what follows counts only the
    // repeated passes.
    desk->counts = {};
    backdrops.sync(displays, {second.id}, {});
    backdrops.sync(displays, {second.id}, {});
    // A pass that finds nothing changed must make no window call at all, since it would otherwise
    // disturb the screen on each repetition.
    EXPECT_EQ(desk->counts.total(), 0);
    for (const auto& content : factory->made) EXPECT_EQ(content->updates.size(), 1u);

    // The target moves to the first display: one level change each, one update each.
    backdrops.sync(displays, {first.id}, {});
    // The counters were at zero and not reset again, so the total of 2 on the next line rules out
    // anything beyond the two level changes.
    EXPECT_EQ(desk->counts.levelled, 2);
    EXPECT_EQ(desk->counts.total(), 2);
    for (const auto& content : factory->made) EXPECT_EQ(content->updates.size(), 2u);

    // A display that moves gets its frame reset; its content's state (size and
    // relative frames) is unchanged, so it hears nothing.
    desk->counts = {};
    // Only y changes. Width and height stay, so the content's state comes out equal and is not
    // sent again.
    const Rect moved{second.bounds.x, 300, second.bounds.width, second.bounds.height};
    ASSERT_TRUE(sim->moveDisplay(second.id, moved));
    backdrops.sync(Coverage::currentDisplays(*desk), {first.id}, {});
    EXPECT_EQ(desk->counts.framed, 1);
    EXPECT_EQ(desk->counts.total(), 1);
    EXPECT_EQ(listed(backdrops.windows().at(second.id))->bounds, moved);
    for (const auto& content : factory->made) EXPECT_EQ(content->updates.size(), 2u);

    // A backdrop ordered out behind the manager's back is shown again.
    desk->counts = {};
    // Done on the simulation so that the call is not counted. Only the manager's own repair shows
    // up below.
    ASSERT_TRUE(sim->orderOut(backdrops.windows().at(first.id)));
    backdrops.sync(Coverage::currentDisplays(*desk), {first.id}, {});
    EXPECT_EQ(desk->counts.orderedFront, 1);
    EXPECT_EQ(desk->counts.total(), 1);
}

TEST_F(BackdropTest, CoveredDisplaysAreLoggedOnChangeAndAgainAfterTearDown) {
    BackdropManager backdrops(desk, nullptr);
    LogWatch watch({"covered display(s) 1, 2", "no display covered"});
    const auto displays = Coverage::currentDisplays(*desk);
    backdrops.sync(displays, {}, {});
    // The same set a second time must not write a second line.
    backdrops.sync(displays, {}, {});
    EXPECT_EQ(watch.since("covered display(s) 1, 2"), 1u);

    // Tearing down also forgets which set was logged last, so the same displays are reported again
    // when the backdrops return.
    backdrops.tearDown();
    EXPECT_TRUE(backdrops.windows().empty());
    EXPECT_EQ(ownWindowsListed(), 0u);
    backdrops.sync(displays, {}, {});
    EXPECT_EQ(watch.since("covered display(s) 1, 2"), 2u);
    EXPECT_EQ(ownWindowsListed(), 2u);

    // Uncovering both displays leaves the set empty, which has a line of its own and is likewise
    // logged only on the change.
    backdrops.sync(displays, {first.id, second.id}, {});
    backdrops.sync(displays, {first.id, second.id}, {});
    EXPECT_EQ(watch.since("no display covered"), 1u);
}

TEST_F(BackdropTest, MessageLineIsLoggedOnceAndSitsOnThePrimaryBackdrop) {
    // A text of its own keeps lines from other tests out of the count.
    const std::string text = testing::uniqueMarker("Back at");
    LogWatch watch({"screen message: " + text});
    BackdropManager backdrops(desk, nullptr);
    backdrops.setMessage(text);
    backdrops.setMessage(text);
    EXPECT_EQ(watch.since("screen message: " + text), 1u);
    // The text is accepted before any backdrop exists, but there is no window yet to carry it.
    EXPECT_EQ(backdrops.labelHost(), std::nullopt);

    backdrops.sync(Coverage::currentDisplays(*desk), {}, {});
    EXPECT_EQ(backdrops.labelHost(), first.id);

    // The primary display goes away: the line moves to the new primary.
    ASSERT_TRUE(sim->removeDisplay(first.id));
    backdrops.sync(Coverage::currentDisplays(*desk), {}, {});
    EXPECT_EQ(backdrops.labelHost(), second.id);

    // Tearing down keeps the text for when the backdrops return.
    backdrops.tearDown();
    EXPECT_EQ(backdrops.labelHost(), std::nullopt);
    // Only the host is gone. The next sync puts the line back without another setMessage().
    EXPECT_EQ(backdrops.message(), text);
    backdrops.sync(Coverage::currentDisplays(*desk), {}, {});
    EXPECT_EQ(backdrops.labelHost(), second.id);

    // Counts message lines with whatever text, because a line for a cleared message would not
    // contain the marker.
    const auto before = testing::logLinesContaining("screen message: ").size();
    backdrops.setMessage(std::nullopt);
    EXPECT_EQ(backdrops.message(), std::nullopt);
    EXPECT_EQ(testing::logLinesContaining("screen message: ").size(), before);
}

TEST_F(BackdropTest, DestroyedManagerLeavesNoBackdropBehind) {
    {
        // The inner scope ends the manager's life without a tearDown(), so the destructor has to
        // remove the windows.
        BackdropManager backdrops(desk, nullptr);
        backdrops.sync(Coverage::currentDisplays(*desk), {}, {});
        EXPECT_EQ(ownWindowsListed(), 2u);
    }
    EXPECT_EQ(ownWindowsListed(), 0u);
}

TEST_F(BackdropTest, BackdropsAndMasksStayOnScreenThroughASpaceSwitch) {
    const Pid other = launch("com.example.other", {desktop::NewWindow{{100, 100, 800, 600}}});
    BackdropManager backdrops(desk, nullptr);
    backdrops.sync(Coverage::currentDisplays(*desk), {}, {});
    MaskManager masks(desk);
    // The mask sits one level above the covering backdrops, as it would otherwise be hidden behind
    // the one on its display.
    masks.sync({Masking::Mask{{100, 100, 80, 80}, Coverage::coverLevel() + 1, other}},
               [](Pid) { return std::string("Other"); });
    // Two backdrops and one mask.
    ASSERT_EQ(ownWindowsListed(), 3u);

    // No pass runs in between: the windows themselves must follow the switch.
    sim->switchSpace();
    EXPECT_EQ(ownWindowsListed(), 3u);
    for (const auto& [id, window] : backdrops.windows()) EXPECT_TRUE(desk->isVisible(window)) << "display " << id;
    const auto list = desk->windowList();
    // The ordinary window disappears from the list, which shows that the switch really took place
    // and that the covers staying is their own doing.
    EXPECT_EQ(std::ranges::find(list, other, &desktop::WindowInfo::pid), list.end())
        << "the other app's window stays on the space left";
}

// A person clicking the dark area beside the target, or a mask over an app
// that could not be hidden, leaves the target in front with the keyboard:
// the covers are panels that neither activate this app nor become key.
TEST_F(BackdropTest, AClickOnABackdropOrAMaskLeavesTheTargetInFrontAndKey) {
    ASSERT_TRUE(desk->registerSelf({.bundleID = "io.example.engine", .name = "Engine"}).has_value());
    const Pid target = launch("com.example.target", {desktop::NewWindow{{2100, 100, 800, 600}}});
    const Pid other = launch("com.example.other", {desktop::NewWindow{{100, 100, 300, 300}}});
    // The target must be in front before the clicks, so that a cover that activated this process
    // would be noticed.
    ASSERT_TRUE(desk->activate(target));
    BackdropManager backdrops(desk, nullptr);
    backdrops.sync(Coverage::currentDisplays(*desk), {second.id}, {Rect{2100, 100, 800, 600}});
    MaskManager masks(desk);
    masks.sync({Masking::Mask{{100, 100, 300, 300}, Coverage::coverLevel() + 1, other}},
               [](Pid) { return std::string("Other"); });

    // The first point is on the backdrop outside the mask, which spans 100 to 400 both ways. The
    // second is on the mask, and the third lies left of the target's window, which starts at 2100.
    for (const desktop::Point at : {desktop::Point{600, 500}, desktop::Point{200, 200}, desktop::Point{2000, 900}}) {
        ASSERT_TRUE(sim->input({.kind = desktop::SyntheticInput::Kind::click, .at = at}).has_value());
        const auto front = desk->frontmostApp();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->pid, target) << "after a click at " << at.x << "," << at.y;
        // No window of this process may be key. Checking only the front app would miss a cover
        // that took the keyboard without activating.
        EXPECT_EQ(desk->keyWindow(), std::nullopt) << "a cover took the keyboard at " << at.x << "," << at.y;
    }
}

// ---- Which displays are uncovered ------------------------------------------------

const Coverage::Display leftDisplay{1, {0, 0, 1000, 800}};
// Shares the edge x = 1000 with the left display, so windows can straddle it or end exactly on it.
const Coverage::Display rightDisplay{2, {1000, 0, 1000, 800}};

// The defaults are an opaque window at the normal level, so a case names only the property it is
// about.
ScreenWindow coverageWindow(Pid pid, Rect bounds, std::int64_t layer = 0, double alpha = 1.0) {
    return ScreenWindow{pid, layer, bounds, alpha, 0, false};
}

TEST(CoverageTests, OnlySubstantialAllowedWindowsUncoverTheirDisplays) {
    const auto allowed = [](Pid pid) { return pid == 7; };
    struct Case {
        const char* what;
        ScreenWindow window;
        std::set<DisplayID> uncovered;
        std::set<DisplayID> ofProcess;  // Coverage::displays of the window's process
    };
    // A window counts from 50 by 50 upwards and only if it is not fully transparent. The two
    // columns differ twice: a window that is not allowed or lies below the normal level uncovers
    // nothing, yet still tells where its process is. One from 600 to 1000 ends at the shared edge
    // and belongs to the left display alone.
    const Case cases[] = {
        {"on the left", coverageWindow(7, {100, 100, 400, 300}), {1}, {1}},
        {"straddling", coverageWindow(7, {900, 100, 400, 300}), {1, 2}, {1, 2}},
        {"ending at the edge", coverageWindow(7, {600, 100, 400, 300}), {1}, {1}},
        {"not allowed", coverageWindow(8, {100, 100, 400, 300}), {}, {1}},
        {"49 wide", coverageWindow(7, {100, 100, 49, 300}), {}, {}},
        {"49 high", coverageWindow(7, {100, 100, 300, 49}), {}, {}},
        {"50 by 50", coverageWindow(7, {1100, 100, 50, 50}), {2}, {2}},
        {"transparent", coverageWindow(7, {100, 100, 400, 300}, 0, 0.0), {}, {}},
        {"below normal", coverageWindow(7, {100, 100, 400, 300}, -1), {}, {1}},
        {"floating", coverageWindow(7, {1100, 100, 400, 300}, 3), {2}, {2}},
        {"off every display", coverageWindow(7, {5000, 100, 400, 300}), {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Coverage::uncoveredDisplays({c.window}, {leftDisplay, rightDisplay}, allowed), c.uncovered) << c.what;
        EXPECT_EQ(Coverage::displays(c.window.pid, {c.window}, {leftDisplay, rightDisplay}), c.ofProcess) << c.what;
    }
    // Another process's windows never count for displays(of:).
    EXPECT_EQ(Coverage::displays(9, {coverageWindow(7, {100, 100, 400, 300})}, {leftDisplay, rightDisplay}),
              std::set<DisplayID>{});
}

// The choice goes in steps: no target available gives nothing, displays found are taken as they
// are, then the last-seen ones that still exist, and finally the first display in the list.
TEST(CoverageTests, TargetDisplaysFallBackToWhereTheTargetWasLastSeen) {
    struct Case {
        const char* what;
        std::set<DisplayID> found;
        bool available;
        std::set<DisplayID> lastSeen;
        std::vector<Coverage::Display> displays;
        std::set<DisplayID> expected;
    };
    // Of the last-seen displays 2 and 3 only 2 is connected, so it alone remains. In the primary
    // case the right display is listed first and is chosen for its place, not for its number. With
    // no displays at all the result is empty.
    const Case cases[] = {
        {"no front target", {2}, false, {2}, {leftDisplay, rightDisplay}, {}},
        {"found", {2}, true, {1}, {leftDisplay, rightDisplay}, {2}},
        {"last seen", {}, true, {2}, {leftDisplay, rightDisplay}, {2}},
        {"last seen display gone", {}, true, {3}, {leftDisplay, rightDisplay}, {1}},
        {"last seen partly gone", {}, true, {2, 3}, {leftDisplay, rightDisplay}, {2}},
        {"never seen: primary", {}, true, {}, {rightDisplay, leftDisplay}, {2}},
        {"no displays", {}, true, {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Coverage::targetDisplays(c.found, c.available, c.lastSeen, c.displays), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace tarnhollow::engine
