// A whole session through the app flow with the real launcher: the start
// sheet's pick, the launch, the engine enforcing on the simulated desktop,
// the clock running out, the summary and everything given back.

#include <gtest/gtest.h>

#include "SessionShellFixture.h"
#include "TarnhollowCore/AppFlowFixture.h"

namespace tarnhollow::app {
namespace {

namespace flow = tarnhollow::testing::flow;
using core::AppFlow;
using Phase = core::AppFlow::Phase;

// Puts the app flow on top of the shell fixture. The launcher is the real one from the base class,
// while the catalog, store, permissions and the other services given to the flow are fakes.
class SessionEndToEndTest : public apptest::SessionShellFixture {
protected:
    // Both apps are launched before the catalog is filled, because its items carry their pids.
    // Call it once per test: another call would launch the apps again and replace the flow.
    void makeFlow() {
        scheduler = tarnhollow::testing::sheet::manualScheduler(clock);
        core::WallClock wall{platform::foundation::Calendar::gregorian("en_US", "UTC"), flow::wallText};
        notesPID = launchApp(notes);
        editorPID = launchApp(editor);
        catalog->catalog = core::Catalog{{},
                                         {core::AppItem{notes, "Notes", 1, std::nullopt, notesPID},
                                          core::AppItem{editor, "Editor", 1, std::nullopt, editorPID}}};
        core::Services services(
            catalog, std::make_shared<flow::FakePermissions>(), std::make_shared<flow::FakePreflight>(), launcher(),
            std::make_shared<flow::FakeLoginItem>(), store, std::make_shared<flow::FakeApps>(), scheduler, wall,
            std::make_shared<flow::FakePreviews>(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        appFlow = AppFlow::create(std::move(services), [this](const std::string& line) { notes_.push_back(line); });
    }

    // Moves the clock in small steps until `done` holds; false when it never did.
    bool advanceUntil(const std::function<bool()>& done, double limit, double step = 0.25) {
        // The condition is tested before each step, so the clock stands still from the moment it
        // holds. With limit 10 and step 0.25 it is tested at 0, 0.25 and so on up to 10 simulated
        // seconds, then once more after the last step.
        for (double passed = 0; passed <= limit; passed += step) {
            flow::settle();
            clock.settle();
            if (done()) return true;
            clock.advance(step);
        }
        return done();
    }

    void startOnNotes(std::int64_t minutes) {
        appFlow->openSheet(core::SheetSource::menuBar);
        flow::settle();
        // Picks are toggled, so they are cleared first; a Notes already picked would otherwise be
        // taken out by togglePick. The wheel takes hours and minutes apart: 25 becomes 0 and 25.
        appFlow->sheet().clearPicks();
        appFlow->sheet().toggleMenu(core::StartSheetModel::Menu::duration);
        appFlow->sheet().toggleCustomWheel();
        appFlow->sheet().setWheel(minutes / 60, minutes % 60);
        appFlow->sheet().confirmWheel();
        appFlow->sheet().togglePick("a:" + notes);
        appFlow->start();
    }

    ~SessionEndToEndTest() override {
        // A flow still in a session is ended before the desktop goes.
        if (appFlow && appFlow->active()) {
            // This body runs before the base class's members are destroyed, so the clock and
            // desktop that the shutdown needs are still there. The base destructor does not know
            // of this session, as it ends just those made through started().
            run(appFlow->shutdown());
        }
    }

    std::shared_ptr<core::Scheduler> scheduler;
    std::shared_ptr<flow::FakeCatalog> catalog = std::make_shared<flow::FakeCatalog>();
    std::shared_ptr<flow::FakeStore> store = std::make_shared<flow::FakeStore>();
    std::shared_ptr<AppFlow> appFlow;
    std::vector<std::string> notes_;
    platform::desktop::Pid notesPID = 0;
    platform::desktop::Pid editorPID = 0;
};

TEST_F(SessionEndToEndTest, ASessionRunsOutOnTheDesktopAndEndsWithItsSummary) {
    for (bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "dry run" : "real run");
        // The launcher asks for this flag through a callback, so the second round turns dry
        // without a new launcher or flow.
        dryRun = dry;
        if (appFlow) {
            appFlow->dismissSummary();
        } else {
            makeFlow();
        }
        startOnNotes(25);
        ASSERT_TRUE(advanceUntil([this] { return appFlow->phase() == Phase::session; }, 10));
        ASSERT_TRUE(appFlow->active());
        EXPECT_FALSE(lockIsFree());

        // The engine enforces: the other app is hidden in a real run and left
        // alone in a dry one; the flow hears of no problem.
        clock.advance(60);
        flow::settle();
        EXPECT_EQ(isHidden(editorPID), !dry);
        EXPECT_FALSE(isHidden(notesPID));
        EXPECT_EQ(appFlow->active()->problem, std::nullopt);
        // The clock has not moved since the session phase was seen, so 25 minutes less the 60
        // seconds above leave exactly 24:00.
        EXPECT_EQ(appFlow->screen().props().time, "24:00");

        // 24 minutes, or 1440 seconds, are left; the limit of 1500 allows 60 more for the ending.
        ASSERT_TRUE(advanceUntil([this] { return appFlow->phase() == Phase::summary; }, 25 * 60, 5));
        const auto& summary = *appFlow->summary();
        EXPECT_FALSE(summary.early);
        EXPECT_EQ(summary.minutesDone, 25);
        EXPECT_EQ(summary.minutesTotal, 25);
        EXPECT_EQ(summary.appName, "Notes");
        EXPECT_EQ(summary.stats.appsKeptAway, dry ? 0 : 1);
        // Everything given back, the lock free for the next session.
        EXPECT_FALSE(isHidden(editorPID));
        EXPECT_TRUE(lockIsFree());
        EXPECT_EQ(launcher()->targetScreen(), std::nullopt);
        EXPECT_TRUE(appFlow->hasFinishedASession());
    }
}

TEST_F(SessionEndToEndTest, ALaunchRefusedByTheLockIsShownOnTheSheet) {
    makeFlow();
    // Held in a local until the test ends, so the launcher's own attempt on the same lock file is
    // refused.
    auto held = engine::InstanceLock::acquire(lockPath.string());
    ASSERT_TRUE(held.has_value());
    startOnNotes(25);
    ASSERT_TRUE(advanceUntil([this] { return appFlow->phase() == Phase::sheet; }, 5));
    EXPECT_EQ(appFlow->sheet().error(),
              "Another Tarnhollow session is running (maybe tarnhollow in Terminal). End it first.");
    EXPECT_FALSE(isHidden(editorPID));
}

TEST_F(SessionEndToEndTest, EndingEarlyThroughTheFlowGivesEverythingBack) {
    makeFlow();
    startOnNotes(45);
    ASSERT_TRUE(advanceUntil([this] { return appFlow->phase() == Phase::session; }, 10));
    clock.advance(10 * 60);
    flow::settle();
    ASSERT_TRUE(isHidden(editorPID));
    appFlow->menuEnd();
    appFlow->confirmEnd();
    ASSERT_TRUE(advanceUntil([this] { return appFlow->phase() == Phase::summary; }, 30));
    EXPECT_TRUE(appFlow->summary()->early);
    // The session ran 600 seconds before the end was asked for, and the wait adds at most about
    // 30, so the count cannot reach an eleventh minute.
    EXPECT_EQ(appFlow->summary()->minutesDone, 10);
    EXPECT_FALSE(isHidden(editorPID));
    EXPECT_TRUE(lockIsFree());
}

}  // namespace
}  // namespace tarnhollow::app
