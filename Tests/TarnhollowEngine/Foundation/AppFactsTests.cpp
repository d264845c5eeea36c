/*
 * Exercises AppFacts, which keeps a fact for each process (regular or not, essential or not) and a
 * cached signature verdict. The fixture launches apps on an in-process desktop and passes in a
 * check that counts its calls per pid, so a test can tell a reused verdict from a fresh one. The
 * prewarm tests run checks away from the main thread, then ask isApple for the stored answer. The
 * reuse tests use a fake workspace whose app list and start times are set by hand, and call
 * refresh to make AppFacts reconcile its records with them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Fakes/FakeWorkspace.h"
#include "TarnhollowEngine/Foundation/AppFacts.h"
#include "TarnhollowEngine/Foundation/AppleSignature.h"
#include "TarnhollowEngine/Foundation/Essentials.h"

namespace tarnhollow::engine {
namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;

TEST(EssentialsTests, ListsAndPrefixRule) {
    // Exact sizes make an entry added to or dropped from a list show up here, even when the sample
    // identifiers below still pass.
    EXPECT_EQ(Essentials::bundleIDs().size(), 7u);
    EXPECT_EQ(SystemUI::bundleIDs().size(), 65u);
    EXPECT_EQ(SystemUI::bundlePrefixes().size(), 6u);
    // The lookup must match the whole identifier and its case: a capital S in "Security.agent" or
    // a ".helper" suffix is enough to miss, and a process without an identifier is not essential.
    for (const auto& [id, essential] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"com.apple.loginwindow", true},
             {"com.apple.security.agent", true},
             {"com.apple.appkit.xpc.openAndSavePanelService", true},
             {"com.apple.Security.agent", false},
             {"com.apple.loginwindow.helper", false},
             {"com.apple.dock", false},
             {std::nullopt, false}}) {
        EXPECT_EQ(Essentials::contains(id), essential) << id.value_or("<none>");
    }
}

// The in-process simulated desktop with a few installed apps.
class AppFactsDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mix sets policy and signature against each other: loginwindow is an accessory yet
        // signed and listed, SecurityAgent carries a protected identifier without the signature,
        // and the dock is signed but not on the essential list.
        install("com.example.Editor", desktop::ActivationPolicy::regular, false);
        install("com.example.Clock", desktop::ActivationPolicy::accessory, false);
        install("com.apple.loginwindow", desktop::ActivationPolicy::accessory, true);
        install("com.apple.security.agent", desktop::ActivationPolicy::regular, true);
        install("com.apple.SecurityAgent", desktop::ActivationPolicy::regular, false);  // not Apple's code
        install("com.apple.dock", desktop::ActivationPolicy::regular, true);
    }

    void install(const std::string& bundleID, desktop::ActivationPolicy policy, bool appleSigned) {
        desktop::InstalledApp app;
        app.bundleID = bundleID;
        app.name = bundleID;
        app.bundlePath = "/Applications/" + bundleID + ".app";
        app.policy = policy;
        app.appleSigned = appleSigned;
        desk->install(app);
    }
    // A failed launch is recorded but does not stop the test. It yields pid 0, so the later
    // expectations still run and fail on their own.
    desktop::Pid launch(const std::string& bundleID) {
        auto app = desk->launch(bundleID, {});
        EXPECT_TRUE(app.has_value()) << bundleID;
        return app ? app->pid : 0;
    }

    // The desktop's signature fact, counting the checks per process.
    AppFacts::SignatureCheck countingCheck() {
        // Captures the fixture by pointer, so the AppFacts holding this check must not be used
        // after the test ends.
        return [this](std::int32_t pid) {
            ++checks[pid];
            return AppleSignature::isApple(pid, *desk);
        };
    }

    // Members are built in declaration order, so the clock exists before the desktop is made.
    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    // A pid with no entry was never checked. Reading through operator[] would add a zero entry, so
    // tests for "never checked" use count() or compare the whole map.
    std::map<std::int32_t, int> checks;
};

TEST_F(AppFactsDesktopTest, RunningAppsAreClassifiedAndSignaturesCheckedOnce) {
    std::map<std::string, desktop::Pid> pids;
    for (const char* id : {"com.example.Editor", "com.example.Clock", "com.apple.loginwindow",
                           "com.apple.security.agent", "com.apple.SecurityAgent", "com.apple.dock"}) {
        pids[id] = launch(id);
    }
    AppFacts facts(desk, countingCheck());
    const auto listed = facts.refresh();
    // Stops the test on a wrong size, because the next line indexes into the list.
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0].bundleID, "com.example.Editor");  // the workspace's order

    struct Expected {
        bool regular;
        bool essential;
    };
    const std::map<std::string, Expected> expected{
        {"com.example.Editor", {true, false}},      {"com.example.Clock", {false, false}},
        {"com.apple.loginwindow", {false, true}},   {"com.apple.security.agent", {true, true}},
        {"com.apple.SecurityAgent", {true, false}}, {"com.apple.dock", {true, false}},
    };
    for (const auto& fact : listed) {
        // at() throws for an identifier outside the table, so an unexpected app fails the test
        // instead of being compared with a blank entry.
        const auto& want = expected.at(*fact.bundleID);
        EXPECT_EQ(fact.regular, want.regular) << *fact.bundleID;
        EXPECT_EQ(fact.essential, want.essential) << *fact.bundleID;
        EXPECT_EQ(fact.pid, fact.app.pid);
    }
    // Only the listed essential identifiers needed a signature; nothing else was checked.
    EXPECT_EQ(checks, (std::map<std::int32_t, int>{{pids["com.apple.loginwindow"], 1},
                                                   {pids["com.apple.security.agent"], 1},
                                                   {pids["com.apple.SecurityAgent"], 1}}));
    // A direct question does run a check where refresh made none. The editor, in contrast, is
    // turned down by its identifier alone, so it still has no entry in the counts.
    EXPECT_TRUE(facts.isApple(pids["com.apple.dock"], "com.apple.dock"));
    EXPECT_FALSE(facts.isApple(pids["com.example.Editor"], "com.example.Editor"));
    EXPECT_EQ(checks.count(pids["com.example.Editor"]), 0u);

    // Known processes are not checked again.
    facts.refresh();
    EXPECT_EQ(checks[pids["com.apple.loginwindow"]], 1);

    // A quit app loses its fact and its verdict.
    const auto gone = pids["com.apple.loginwindow"];
    ASSERT_TRUE(desk->forceTerminate(gone));
    clock.advance(3.0);  // the workspace lists an ended app for a moment
    facts.refresh();
    EXPECT_FALSE(facts.byPID().contains(gone));
    // The answer does not matter here, only that asking runs the check again: the count goes from
    // 1 to 2, so the old verdict was dropped along with the process.
    facts.isApple(gone, "com.apple.loginwindow");
    EXPECT_EQ(checks[gone], 2);
}

TEST_F(AppFactsDesktopTest, PrewarmChecksUncheckedAppleAppsOffTheMainThread) {
    const auto dock = launch("com.apple.dock");
    const auto editor = launch("com.example.Editor");
    // Atomic because the check writes it from another thread while this one waits.
    std::atomic<bool> offMain{false};
    // The class's own check refuses every pid, so a true answer further down can come only from
    // the prewarm.
    AppFacts facts(desk, [](std::int32_t) { return false; });
    dispatch::blockOn(facts.prewarm([&](std::int32_t pid) {
        offMain = !dispatch::RunLoop::isMainThread();
        return pid == dock;
    }));
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(facts.isApple(dock, "com.apple.dock"));  // the prewarmed verdict, not the class's check
    EXPECT_FALSE(facts.isApple(editor, "com.example.Editor"));

    // Nothing left to check: done at once, nothing called.
    bool called = false;
    dispatch::blockOn(facts.prewarm([&](std::int32_t) {
        called = true;
        return false;
    }));
    EXPECT_FALSE(called);
}

// Holds a prewarm check open while isApple stores a verdict, then lets the check finish with the
// opposite answer. The verdict stored first has to win.
TEST_F(AppFactsDesktopTest, PrewarmKeepsAVerdictStoredWhileItRan) {
    const auto dock = launch("com.apple.dock");
    AppFacts facts(desk, [](std::int32_t) { return false; });
    // The first semaphore reports that the check has begun and the second keeps it there, which
    // fixes the order of events without relying on timing.
    dispatch::Semaphore started;
    dispatch::Semaphore gate;
    bool done = false;
    // The locals come in as parameters, not captures: captures live in the lambda object, a
    // temporary that is gone after this statement, while the detached coroutine goes on.
    // Parameters are kept in the coroutine's own frame.
    [](AppFacts& f, dispatch::Semaphore& s, dispatch::Semaphore& g, bool& finished) -> dispatch::Task<void> {
        co_await f.prewarm([&](std::int32_t) {
            s.signal();
            g.wait();
            return true;
        });
        finished = true;
    }(facts, started, gate, done)
                                                                                           .detach();
    ASSERT_TRUE(started.wait(10.0));
    // Answered by the class's own check, which says no. The prewarm's yes arrives after the gate
    // opens.
    EXPECT_FALSE(facts.isApple(dock, "com.apple.dock"));  // stored now, while the check runs
    gate.signal();
    // The coroutine needs a turn of the main loop to resume after the check, so the loop is run
    // here until it sets the flag, for ten seconds at most.
    dispatch::RunLoop::main().runUntil([&] { return done; }, 10.0);
    ASSERT_TRUE(done);
    EXPECT_FALSE(facts.isApple(dock, "com.apple.dock"));
}

// A session's preparation starts the checks before its other steps: the
// apps running then are checked once, and a prewarm handed finished checks
// goes on without giving up the main loop's turn.
TEST_F(AppFactsDesktopTest, ChecksStartedAheadArePrewarmedWithoutWaiting) {
    const auto dock = launch("com.apple.dock");
    launch("com.example.Editor");
    std::atomic<int> calls{0};
    // Takes the apps running at this moment, so the order of the launches around this call decides
    // which ones are covered.
    const auto checks = SignatureChecks::start(*desk, [&](std::int32_t pid) {
        ++calls;
        return pid == dock;
    });
    const auto later = launch("com.apple.SecurityAgent");  // after the start: not among them
    // The editor was running at the start but has no verdict: its identifier does not call for a
    // check, so the map holds the dock alone.
    EXPECT_EQ(dispatch::blockOn(checks->verdicts()), (SignatureChecks::Verdicts{{dock, true}}));

    AppFacts facts(desk, [](std::int32_t) { return false; });
    bool done = false;
    // The shared pointer is passed by value, so the coroutine frame holds its own share of the
    // checks until it moves it into prewarm.
    [](AppFacts& f, std::shared_ptr<SignatureChecks> c, bool& finished) -> dispatch::Task<void> {
        co_await f.prewarm(std::move(c));
        finished = true;
    }(facts, checks, done)
                                                                               .detach();
    // The main loop has not been run since the coroutine started, so the flag can be true only if
    // prewarm went straight through.
    EXPECT_TRUE(done) << "waited for the main loop though the checks were done";
    EXPECT_TRUE(facts.isApple(dock, "com.apple.dock"));
    EXPECT_FALSE(facts.isApple(later, "com.apple.SecurityAgent"));  // the class's own check, when asked
    // One call, for the dock. The later app was answered by the check given to facts, which does
    // not count here.
    EXPECT_EQ(calls.load(), 1);
}

// ---- Cases the simulated desktop cannot stage --------------------------------------------

desktop::RunningApp runningApp(desktop::Pid pid, std::optional<std::string> bundleID,
                               desktop::ActivationPolicy policy = desktop::ActivationPolicy::regular) {
    // The start time keeps its default, so AppFacts has to use its start-time reader for these
    // apps.
    desktop::RunningApp app;
    app.pid = pid;
    app.bundleID = std::move(bundleID);
    app.policy = policy;
    return app;
}

// Keeps pid 500 throughout and changes one thing at a time: the identifier, then the identifier
// back again, then the start time.
TEST(AppFactsReuseTests, ReusedProcessIDStartsAfresh) {
    auto workspace = std::make_shared<testing::FakeWorkspace>();
    std::map<std::int32_t, int> checks;
    std::map<std::int32_t, std::uint64_t> starts{{500, 1000}};
    bool signedByApple = true;
    // Both callbacks read the locals by reference, so changing signedByApple or starts between
    // refreshes changes what the next refresh is told.
    AppFacts facts(
        workspace,
        [&](std::int32_t pid) {
            ++checks[pid];
            return signedByApple;
        },
        [&](std::int32_t pid) -> std::optional<std::uint64_t> { return starts.at(pid); });

    workspace->apps = {runningApp(500, "com.apple.loginwindow")};
    EXPECT_TRUE(facts.refresh()[0].essential);

    // Another app now has the id: no old identifier, flag or verdict carries over.
    workspace->apps = {runningApp(500, "com.example.Impostor")};
    auto fact = facts.refresh()[0];
    EXPECT_EQ(fact.bundleID, "com.example.Impostor");
    EXPECT_FALSE(fact.essential);

    // Same identifier, but a process started later: checked afresh.
    signedByApple = false;
    workspace->apps = {runningApp(500, "com.apple.loginwindow")};
    EXPECT_FALSE(facts.refresh()[0].essential);
    // One check for the first loginwindow, none for the impostor, and one when the identifier came
    // back: 2 in all. The earlier yes was not brought back with it.
    EXPECT_EQ(checks[500], 2);
    // Identifier and pid stay the same. Moving the start from 1000 to 2000 is by itself enough to
    // discard the stored no.
    starts[500] = 2000;
    signedByApple = true;
    EXPECT_TRUE(facts.refresh()[0].essential);
    EXPECT_EQ(checks[500], 3);
    // The start time is still 2000, so the verdict stands and the count stays at 3.
    facts.refresh();
    EXPECT_EQ(checks[500], 3);
}

TEST(AppFactsReuseTests, WorkspaceStartTimeCatchesReuseWithoutReadingProcess) {
    auto workspace = std::make_shared<testing::FakeWorkspace>();
    int checks = 0;
    int reads = 0;
    // The reader's comma expression counts the call and then yields 2000, which matches the start
    // time the app is listed with later on.
    AppFacts facts(
        workspace,
        [&](std::int32_t) {
            ++checks;
            return true;
        },
        [&](std::int32_t) -> std::optional<std::uint64_t> { return ++reads, 2000; });
    auto started = [](std::uint64_t start) {
        auto app = runningApp(500, "com.apple.loginwindow");
        app.startTime = start;
        return app;
    };

    workspace->apps = {started(1000)};
    EXPECT_TRUE(facts.refresh()[0].essential);
    facts.refresh();
    EXPECT_EQ(checks, 1);
    // Same identifier, a later start: a new process, checked afresh.
    workspace->apps = {started(2000)};
    auto fact = facts.refresh()[0];
    EXPECT_EQ(fact.startTime, 2000u);
    EXPECT_EQ(checks, 2);
    // Asking for the fact with the same start time returns the known process and costs no further
    // check.
    EXPECT_EQ(facts.fact(started(2000)).startTime, 2000u);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(reads, 0) << "the listed start time is enough";

    // An app listed without one falls back to reading the process (the same one here).
    workspace->apps = {runningApp(500, "com.apple.loginwindow")};
    EXPECT_TRUE(facts.refresh()[0].essential);
    // The single read gives 2000, equal to the start already stored, so the process counts as the
    // same one and its verdict is reused.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(checks, 2);
}

TEST(AppFactsReuseTests, FactForKnownProcessIsTheStoredOneUntilTheNextRefresh) {
    auto workspace = std::make_shared<testing::FakeWorkspace>();
    // With no start time to be had, the pid and identifier are all that mark the process as known.
    AppFacts facts(
        workspace, [](std::int32_t) { return false; },
        [](std::int32_t) -> std::optional<std::uint64_t> { return std::nullopt; });
    workspace->apps = {runningApp(42, "com.example.Tool")};
    facts.refresh();

    auto changed = runningApp(42, "com.example.Tool", desktop::ActivationPolicy::accessory);
    // The app passed in is now an accessory, yet the answer is still regular: fact() returns the
    // stored record and does not look at the new policy until a refresh has seen it.
    EXPECT_TRUE(facts.fact(changed).regular);
    workspace->apps = {changed};
    facts.refresh();
    EXPECT_FALSE(facts.fact(changed).regular);

    // A process without a bundle identifier is never essential and never checked.
    auto bare = facts.fact(runningApp(77, std::nullopt));
    EXPECT_FALSE(bare.essential);
    // Pid 77 was never in the workspace's list. Asking for its fact is what stored it.
    EXPECT_TRUE(facts.byPID().contains(77));
}

}  // namespace
}  // namespace tarnhollow::engine
