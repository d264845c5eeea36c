// The session engine as a whole on the in-process desktop: preparation and
// its refusals, the first record, the deadline, status delivery, breaks and
// the end, and the upkeep of the recovery record.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/System/Clocks.h"
#include "SessionEngineFixture.h"
#include "Support/ProcessHelpers.h"
#include "TarnhollowEngine/Fakes/ForwardingDesktop.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Recovery/RecoveryFakes.h"

namespace tarnhollow::engine {
namespace {

using ::testing::ElementsAre;
using testing::FakeBrowserGuard;
using ::testing::IsEmpty;

// Editor is the app most sessions here are built around, and Notes is the bystander: it is a
// target in no test, so whether it is hidden shows what the engine did.
const std::string editor = "com.example.Editor";
const std::string notes = "com.example.Notes";

// The guards are fakes, so the pid and window need not exist on the desktop. What matters is which
// locks share a browser and a pid, since that decides whether they go to one guard or count as two
// copies.
BrowserLock lockOf(const BrowserApp& browser, Pid pid, const std::string& window) {
    return BrowserLock::wholeWindow(browser, pid, window);
}

// ---- Preparation -------------------------------------------------------------------

class SessionPrepareTest : public testing::SessionEngineFixture {
protected:
    // Installed but not launched: a test that needs a live process, for instance to hold the
    // chord, launches one itself.
    void SetUp() override { install(editor, "Editor"); }

    // What each refusal after the chord is taken must leave behind: a free chord, no running
    // watcher and no record file. The watcher check compares two counts, so it holds both when the
    // watcher was not asked for (0 and 0) and when it was asked for and stopped again (1 and 1).
    // An ASSERT here returns from this helper only; the calling test goes on.
    void expectRefused(const SessionEngine::PrepareResult& result, const std::string& message) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, message);
        EXPECT_TRUE(chordIsFree()) << "the emergency chord was left registered";
        EXPECT_EQ(watcher->ensured, watcher->stops) << "a watcher was left running";
        EXPECT_FALSE(recordFileExists());
    }
    // The guard index is the order of creation, which need not be the order of the targets. An
    // index with no guard throws, so tests check the size of the list first. A method that was not
    // called counts as 0.
    int calls(std::size_t guard, const std::string& name) { return guards.made.at(guard)->calls[name]; }
};

// Refused before the chord is taken; a dry run needs no recovery folder.
TEST_F(SessionPrepareTest, UnwritableRecoveryFolderRefusesARealSessionOnly) {
    // A regular file stands where a parent directory is needed, so creating the folder fails
    // whatever the user's permissions are.
    std::ofstream(temp / "file") << "x";
    folder = temp / "file" / "Recovery";  // a folder that cannot be made
    const Pid holder = launch(editor);
    // A result of 0 means the other process now holds the chord. Both reasons to refuse are thus
    // in place at once, and the message that comes back tells which check ran first.
    ASSERT_EQ(desk->holdHotKey(holder, emergencyChord), 0);

    // A real session is refused for the folder although the chord is taken:
    // the folder is checked first.
    auto real = prepare(appSession(editor));
    ASSERT_FALSE(real.has_value());
    EXPECT_EQ(real.error().message,
              "Tarnhollow can\u2019t save its safety record, so it won\u2019t lock your Mac. Check there\u2019s free "
              "disk space, then try again.");
    // A dry run never looks at the folder: it gets as far as the chord.
    auto dry = prepare(appSession(editor, true));
    ASSERT_FALSE(dry.has_value());
    EXPECT_THAT(dry.error().message, ::testing::StartsWith("Another app is using"));
    // Both refusals came before the watcher was asked for.
    EXPECT_EQ(watcher->ensured, 0);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The order of checks matters because making guards touches browsers. With the chord lost there
// must be no guard to abandon, and a dry run follows the same rule.
TEST_F(SessionPrepareTest, ChordHeldElsewhereRefusesBeforeAnyTargetAlsoInADryRun) {
    const Pid other = launch(editor);
    ASSERT_EQ(desk->holdHotKey(other, emergencyChord), 0);
    const std::string message =
        "Another app is using \u2303\u2325\u2318\u21E7E, Tarnhollow\u2019s emergency exit, so it won\u2019t lock your "
        "Mac. Quit that app, then try again.";
    // The second target is not installed and would give a refusal of its own. Getting the chord's
    // message instead shows that no target was looked at yet.
    EngineConfig config{
        {EngineTarget::browserFront(BrowserApp::chrome(), {}), EngineTarget::app("com.example.Missing")}, {}, false};
    for (bool dryRun : {false, true}) {
        config.dryRun = dryRun;
        auto result = prepare(config);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, message);
    }
    EXPECT_THAT(guards.made, IsEmpty());
    EXPECT_EQ(watcher->ensured, 0);
}

// Preparation can fail halfway through the targets. Guards prepared by then must be abandoned once
// each, while the guard that failed itself must not be.
TEST_F(SessionPrepareTest, RefusalsDuringTargetsAbandonTheGuardsPreparedSoFar) {
    struct Case {
        const char* label;
        std::vector<EngineTarget> targets;
        std::string message;
        std::vector<int> abandoned;  // per guard made, in creation order
    };
    // Safari comes first in two of the cases so that one guard is already prepared when the
    // failure comes.
    const auto safariFront = EngineTarget::browserFront(BrowserApp::safari(), {});
    // In the first case Safari's guard exists when the missing app is reached, hence {1}. In the
    // second the pids 100 and 200 clash before a Chrome guard is made, so again only Safari's is
    // there. In the third Chrome's guard is prepared and Firefox's is made but refuses, hence {1,
    // 0}: the refusing guard is in the list but gets no abandon call.
    const std::vector<Case> cases{
        {"unknown app",
         {safariFront, EngineTarget::app("com.example.Missing"), EngineTarget::app(editor)},
         "Can\u2019t find the app com.example.Missing.",
         {1}},
        {"two copies of one browser",
         {safariFront, EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 100, "1")),
          EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 200, "2"))},
         "Two copies of Chrome are running. Quit the extra one and try again.",
         {1}},
        {"a guard's own message",
         {EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 100, "1")),
          EngineTarget::browserTab(lockOf(BrowserApp::firefox(), 300, "7"))},
         "Firefox isn't answering.",
         {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture is shared by all cases of this test. Without clearing, the indexes below
        // would point at guards of an earlier case.
        guards.made.clear();
        guards.configure = [](FakeBrowserGuard& guard) {
            if (guard.browserRow == BrowserApp::firefox()) guard.prepareMessage = "Firefox isn't answering.";
        };
        expectRefused(prepare(EngineConfig{c.targets, {}, false}), c.message);
        // Checked with ASSERT because the loop indexes the guards by the expected list.
        ASSERT_EQ(guards.made.size(), c.abandoned.size());
        for (std::size_t i = 0; i < c.abandoned.size(); ++i) EXPECT_EQ(calls(i, "abandon"), c.abandoned[i]) << i;
        // The watcher is asked for only after the targets are done, so a refusal among them leaves
        // it at 0.
        EXPECT_EQ(watcher->ensured, 0);
    }
}

// The watcher is the last step that can refuse, so here everything prepared before it has to be
// undone: both guards, the chord and the link to the watcher itself.
TEST_F(SessionPrepareTest, WatcherThatWontStartAbandonsEveryGuardAndStopsTheLink) {
    watcher->answer = false;
    // The last field is the app path that is handed on to the watcher, which the final check of
    // this test looks for.
    EngineConfig config{{EngineTarget::browserFront(BrowserApp::safari(), {}),
                         EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 100, "1"))},
                        {},
                        false,
                        std::nullopt,
                        "/Applications/Tarnhollow.app"};
    expectRefused(prepare(config),
                  "Tarnhollow couldn\u2019t start its safety watcher, so it won\u2019t lock your Mac. Try again; if it "
                  "keeps happening, reinstall Tarnhollow.");
    ASSERT_EQ(guards.made.size(), 2u);
    EXPECT_EQ(calls(0, "abandon"), 1);
    EXPECT_EQ(calls(1, "abandon"), 1);
    // A watcher that failed to start is still told to stop, once, so that a half-open link does
    // not remain.
    EXPECT_EQ(watcher->stops, 1);
    EXPECT_THAT(watcher->relaunches, ElementsAre(std::optional<std::string>("/Applications/Tarnhollow.app")));
}

// Front guards come first.
TEST_F(SessionPrepareTest, PreparedEngineHasOneGuardPerBrowserAndNoRecordYet) {
    // Both locks name pid 100, so they are two windows of one running copy and share a guard. With
    // different pids the same targets would be refused.
    const auto lockA = lockOf(BrowserApp::chrome(), 100, "1");
    const auto lockB = lockOf(BrowserApp::chrome(), 100, "2");
    // The list is deliberately out of order and repetitive: Editor stands in it twice, and the
    // front target comes after the first tab lock.
    EngineConfig config{{EngineTarget::app(editor), EngineTarget::browserTab(lockA), EngineTarget::app(editor),
                         EngineTarget::browserFront(BrowserApp::chrome(), {}), EngineTarget::browserTab(lockB)},
                        {},
                        false};
    auto engine = prepared(config);
    ASSERT_TRUE(engine);
    // Each name appears once, although five targets were given and Chrome has two guards.
    EXPECT_EQ(engine->targetName(), "Editor, Chrome");
    EXPECT_THAT(engine->appTargets(), ElementsAre(editor));
    ASSERT_EQ(guards.made.size(), 2u);
    EXPECT_EQ(guards.made[0]->calls["prepareFront"], 1);
    // Both locks arrive in a single prepare call and in the order of the targets.
    EXPECT_THAT(guards.made[1]->preparedLocks, ElementsAre(std::vector<BrowserLock>{lockA, lockB}));
    ASSERT_EQ(engine->browsers().size(), 2u);
    // The engine holds the very objects the factory recorded, which is why tests can steer and
    // inspect a guard through guards.made after preparation.
    EXPECT_EQ(engine->browsers()[0].get(), guards.made[0].get());

    // Preparation takes the chord and the watcher but writes nothing; the record comes with the
    // start.
    EXPECT_EQ(watcher->ensured, 1);
    EXPECT_FALSE(engine->started());
    EXPECT_FALSE(recordFileExists());
    EXPECT_FALSE(chordIsFree());
    // An engine that was prepared but not started must still be ended, or it would keep the chord.
    run(engine->end("test"));
    EXPECT_TRUE(chordIsFree());
}

// ---- A running session ----------------------------------------------------------------

class SessionRunTest : public testing::SessionEngineFixture {
protected:
    // Both apps run before any engine is prepared, so hiding Notes counts as hiding an app but not
    // as a launch during the session.
    void SetUp() override {
        install(editor, "Editor");
        install(notes, "Notes");
        editorPID = launch(editor);
        notesPID = launch(notes);
    }

    Pid editorPID = 0;
    Pid notesPID = 0;
};

// An app must be listed on disk before it is hidden. Were it the other way round, a crash between
// the two steps would leave an app hidden with nothing to say that it should be brought back.
TEST_F(SessionRunTest, FirstSaveWritesRecordBeforeHidingAndStartsWatcher) {
    auto engine = prepared(appSession(editor));
    ASSERT_TRUE(engine);
    // Preparation has already asked for the watcher once, before the hook below is set, so that
    // call is taken off the count.
    const int ensuredByPrepare = watcher->ensured;

    // What the record said, and whether Notes was hidden, at each write.
    std::vector<std::pair<std::vector<Pid>, bool>> writes;
    // The hook runs inside the engine's own call to the watcher. It therefore sees the file and
    // the desktop as they are at that moment, which a check after start could not show. With no
    // file on disk the list stays empty.
    watcher->onEnsure = [&] {
        std::vector<Pid> listed;
        if (auto record = recordOnDisk()) {
            for (const auto& app : record->hidden) listed.push_back(app.pid);
        }
        writes.emplace_back(listed, isHidden(notesPID));
    };
    engine->start();

    // The checks below read the first two entries.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(watcher->ensured - ensuredByPrepare, static_cast<int>(writes.size()));
    // Two steps are expected: an empty record first, then one that lists Notes while Notes is
    // still visible. Only after that is Notes hidden.
    EXPECT_THAT(writes[0].first, IsEmpty()) << "the session's first record comes before its first pass";
    EXPECT_THAT(writes[1].first, ElementsAre(notesPID));
    EXPECT_FALSE(writes[1].second) << "Notes was hidden before the record listed it";
    EXPECT_TRUE(isHidden(notesPID));
    EXPECT_FALSE(isHidden(editorPID));
    run(engine->end("test"));
}

// Deadlines go to the watcher as absolute monotonic times. Of six values three get through: 60 s
// as it is, 1e9 s cut to a week, and 0 as "now". Negative, NaN and infinite values are dropped;
// infinity is not treated as a long time to be capped.
TEST_F(SessionRunTest, DeadlineBeatsAtOnceIsCappedAndIgnoresInvalidValues) {
    auto engine = prepared(appSession(editor));
    ASSERT_TRUE(engine);
    engine->start();

    // The deadlines are based on the real monotonic clock, not on the fixture's clock, so exact
    // values can't be expected. Each one must lie between the two readings plus its own length.
    const std::uint64_t before = platform::system::monotonicNanos();
    engine->setDeadline(60);
    engine->setDeadline(1e9);
    engine->setDeadline(0);
    for (double invalid : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) engine->setDeadline(invalid);
    const std::uint64_t after = platform::system::monotonicNanos();

    ASSERT_EQ(watcher->deadlines.size(), 3u);
    // Seven days of 86,400 s make 604,800 s, here in nanoseconds.
    const std::uint64_t week = 604'800ULL * 1'000'000'000ULL;
    EXPECT_GE(watcher->deadlines[0], before + 60'000'000'000ULL);
    EXPECT_LE(watcher->deadlines[0], after + 60'000'000'000ULL);
    EXPECT_GE(watcher->deadlines[1], before + week);
    EXPECT_LE(watcher->deadlines[1], after + week);
    EXPECT_GE(watcher->deadlines[2], before);
    EXPECT_LE(watcher->deadlines[2], after);

    run(engine->end("test"));
    // A late call must not arm a deadline for a session that is already over.
    engine->setDeadline(60);
    EXPECT_EQ(watcher->deadlines.size(), 3u) << "no deadline after the end";
}

// A dry run goes through start, passes and end like a real session, but leaves no trace: no
// deadline, no record and no hidden app.
TEST_F(SessionRunTest, DryRunSendsNoDeadlineAndWritesNoRecord) {
    auto engine = prepared(appSession(editor, true));
    ASSERT_TRUE(engine);
    engine->start();
    // One second lets several passes run, so the checks cover more than the start.
    clock.advance(1);
    engine->setDeadline(60);
    EXPECT_THAT(watcher->deadlines, IsEmpty());
    EXPECT_FALSE(recordFileExists());
    EXPECT_FALSE(isHidden(notesPID));
    run(engine->end("test"));
    // Ending a dry run has no watcher to stop.
    EXPECT_EQ(watcher->stops, 0);
}

// Passes run several times a second, so a status is compared with the last one delivered and
// dropped if equal. A break clears that memory, because the delegate needs a fresh status when the
// session goes on.
TEST_F(SessionRunTest, StatusReachesTheDelegateOnlyWhenItChangesAndAgainAfterABreak) {
    auto engine = prepared(appSession(editor));
    ASSERT_TRUE(engine);
    engine->start();
    clock.advance(0.5);
    clock.advance(0.5);
    ASSERT_EQ(delegate->statuses.size(), 1u) << "identical passes deliver once";
    EXPECT_FALSE(delegate->statuses[0].problem);

    // The target's window moves: new frames, a new status.
    const auto windows = desk->windowList();
    // The list is kept in a variable because the iterator points into it and is used again below.
    const auto editorWindow = std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w.pid == editorPID; });
    ASSERT_NE(editorWindow, windows.end());
    desk->moveWindow(editorWindow->number, {200, 150, 800, 600});
    // A quarter of a second is one tick, enough for a single pass to notice the new frame.
    clock.advance(0.25);
    ASSERT_EQ(delegate->statuses.size(), 2u);
    EXPECT_THAT(delegate->statuses[1].targetFrames, ElementsAre(Rect{200, 150, 800, 600}));

    run(engine->pause());
    clock.advance(1);
    EXPECT_EQ(delegate->statuses.size(), 2u) << "no status during a break";
    run(engine->resume());
    ASSERT_EQ(delegate->statuses.size(), 3u) << "the first status after a break is delivered";
    // The content is the same as before the break, so only the break can explain this third
    // delivery.
    EXPECT_EQ(delegate->statuses[2], delegate->statuses[1]);
    run(engine->end("test"));
}

// A problem is logged on the change from absent to present. While it lasts the passes add no
// lines, and its end is silent, so the log shows one line per occurrence.
TEST_F(SessionRunTest, ProblemsAreLoggedWhenTheyAppearNotWhenTheyClear) {
    install(BrowserApp::chrome().bundleID, "Google Chrome");
    const Pid chrome = launch(BrowserApp::chrome().bundleID);
    guards.configure = [&](FakeBrowserGuard& guard) {
        // The fake reports the running Chrome as its process and a problem that stays until the
        // test clears it.
        guard.pinned = chrome;
        guard.healthState.sticky = EngineProblem::browserSafetyStop();
    };
    auto engine = prepared(EngineConfig{
        {EngineTarget::app(editor), EngineTarget::browserTab(lockOf(BrowserApp::chrome(), chrome, "1"))}, {}, false});
    ASSERT_TRUE(engine);
    auto& guard = *guards.made.at(0);
    const std::string line = "problem: Tarnhollow stopped trying to show Chrome";

    // The log is shared by the tests of this process and this text is not unique, so only the
    // growth from here on counts.
    const auto before = testing::logLinesContaining(line).size();
    engine->start();
    ASSERT_FALSE(delegate->statuses.empty());
    EXPECT_EQ(delegate->statuses.back().problem, EngineProblem::browserSafetyStop());
    // The name is the browser's short one, not "Google Chrome", under which the app was installed
    // above.
    EXPECT_EQ(delegate->statuses.back().problemApp, "Chrome");
    // Two more passes with the same problem must not add a second line.
    clock.advance(0.5);
    EXPECT_EQ(testing::logLinesContaining(line).size(), before + 1);

    // The guard recovers: a status without a problem, and no line.
    guard.healthState.sticky.reset();
    clock.advance(0.25);
    EXPECT_FALSE(delegate->statuses.back().problem);
    EXPECT_EQ(testing::logLinesContaining(line).size(), before + 1);

    // The same problem after a gap is a new occurrence, so a second line is due.
    guard.healthState.sticky = EngineProblem::browserSafetyStop();
    clock.advance(0.25);
    EXPECT_EQ(delegate->statuses.back().problem, EngineProblem::browserSafetyStop());
    EXPECT_EQ(testing::logLinesContaining(line).size(), before + 2);
    run(engine->end("test"));
}

// One session taken through its whole life, with each call also made in a state where it must do
// nothing: before the start, without a break, twice in a row and after the end.
TEST_F(SessionRunTest, PauseResumeAndEndOnlyRunInTheirStatesAndGiveEverythingBack) {
    auto engine = prepared(EngineConfig{
        {EngineTarget::app(editor), EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 4242, "1"))}, {}, false});
    ASSERT_TRUE(engine);
    auto& guard = *guards.made.at(0);
    guard.pinned = 4242;

    // Neither call has a session to act on yet. If pause took effect here, the engine would be on
    // a break before it started.
    run(engine->pause());
    run(engine->resume());
    EXPECT_FALSE(engine->paused()) << "nothing happens before start";
    EXPECT_EQ(guard.calls["restoreMinimized"], 0);

    engine->start();
    EXPECT_TRUE(isHidden(notesPID));
    EXPECT_FALSE(engine->backdrops().windows().empty());
    run(engine->resume());
    EXPECT_EQ(guard.calls["refreshBaseline"], 0) << "no resume without a break";

    const auto paused = testing::uniqueMarker("paused");
    run(engine->pause());
    run(engine->pause());
    EXPECT_TRUE(engine->paused());
    EXPECT_FALSE(isHidden(notesPID));
    EXPECT_TRUE(engine->backdrops().windows().empty());
    EXPECT_TRUE(guard.paused());
    EXPECT_EQ(guard.calls["restoreMinimized"], 1) << "a second pause does nothing";
    // The record stays on disk during a break but lists no apps, since they have all been shown
    // again. Removing it is left to the end.
    ASSERT_TRUE(recordOnDisk());
    EXPECT_THAT(recordOnDisk()->hidden, IsEmpty());
    // Counted after the pause, so that the second that follows must add nothing.
    const int ticksInBreak = guard.calls["tick"];
    clock.advance(1);
    EXPECT_EQ(guard.calls["tick"], ticksInBreak) << "no pass during a break";
    EXPECT_FALSE(isHidden(notesPID));

    run(engine->resume());
    EXPECT_FALSE(engine->paused());
    EXPECT_FALSE(guard.paused());
    // The user may have rearranged things during the break, so the guard takes a new baseline once
    // on resume.
    EXPECT_EQ(guard.calls["refreshBaseline"], 1);
    EXPECT_TRUE(isHidden(notesPID));
    EXPECT_FALSE(engine->backdrops().windows().empty());

    // An app launched during the session is hidden and counted as such.
    install("com.example.Chat", "Chat");
    const Pid chat = launch("com.example.Chat");
    clock.advance(0.25);
    EXPECT_TRUE(isHidden(chat));

    const auto reason = testing::uniqueMarker("reason");
    const auto stats = run(engine->end(reason));
    // The first two numbers are apps hidden and, among them, apps launched during the session.
    // Notes and Chat make 2; Notes was hidden at the start and again after the break but counts
    // once. Only Chat was launched meanwhile, hence 1. The last two come from the guard, whose
    // fake counters were left alone.
    EXPECT_EQ(stats, (SessionStats{2, 1, 0, 0}));
    EXPECT_FALSE(isHidden(notesPID));
    EXPECT_FALSE(isHidden(chat));
    EXPECT_FALSE(recordFileExists());
    EXPECT_EQ(watcher->stops, 1);
    EXPECT_EQ(guard.calls["stop"], 1);
    EXPECT_TRUE(chordIsFree());
    EXPECT_TRUE(engine->backdrops().windows().empty());
    // The reason is a unique marker, so the line can be counted exactly without a count taken
    // beforehand.
    EXPECT_THAT(testing::logLinesContaining("session ended (" + reason + "); unhid 2 app(s)"), ::testing::SizeIs(1));

    // A second end only answers the counts.
    EXPECT_EQ(run(engine->end(reason)), stats);
    EXPECT_THAT(testing::logLinesContaining("session ended (" + reason), ::testing::SizeIs(1));
    EXPECT_EQ(watcher->stops, 1);
    run(engine->pause());
    EXPECT_FALSE(engine->paused());
}

// The desktop's notices come through the main loop: a launch just before the
// click can be told only after the session started, and is no launch during it.
class SessionLateNoticeTest : public testing::SessionEngineFixture {
protected:
    SessionLateNoticeTest() {
        auto& loop = platform::dispatch::RunLoop::main();
        // This replaces the fixture's desktop before a test launches anything. It takes its time
        // from the main loop, so it moves with the fixture's clock, and its notices pass through a
        // poster that can keep them back.
        desk = desktopsim::makeInProcessDesktop({
            .clock = [&loop] { return platform::dispatch::nanosToSeconds(loop.now()); },
            .poster =
                [this, &loop](std::function<void()> notice) {
                    if (holding) {
                        held.push_back(std::move(notice));
                    } else {
                        loop.post(std::move(notice));
                    }
                },
        });
    }
    // The flag is cleared first, so that notices arising from now on go straight to the loop. The
    // held ones are then posted in their original order, and settling the clock runs them.
    void release() {
        holding = false;
        for (auto& notice : std::exchange(held, {})) platform::dispatch::RunLoop::main().post(std::move(notice));
        clock.settle();
    }

    // On from the beginning, so that the launches at the top of a test are kept back as well.
    bool holding = true;
    std::vector<std::function<void()>> held;
};

TEST_F(SessionLateNoticeTest, ALaunchToldAfterTheStartIsNotCountedAsOneDuringTheSession) {
    install(editor, "Editor");
    install(notes, "Notes");
    launch(editor);
    const Pid notesPID = launch(notes);
    auto engine = prepared(appSession(editor));
    ASSERT_TRUE(engine);
    engine->start();
    // Notes is hidden although no launch notice has arrived: the start goes by the apps that are
    // running, not by what it has been told.
    EXPECT_TRUE(isHidden(notesPID));
    // Only now does the engine hear of the launches of Editor and Notes, both of which took place
    // before the start.
    release();

    install("com.example.Chat", "Chat");
    const Pid chat = launch("com.example.Chat");
    clock.settle();
    EXPECT_TRUE(isHidden(chat));
    // Notes and Chat were hidden, but only Chat counts as launched. Taking the late notice for
    // Notes as a launch would raise the second number to 2.
    EXPECT_EQ(run(engine->end("test")), (SessionStats{2, 1, 0, 0}));
}

// When a restore fails at the end, the record must stay on disk with what is still owed, both from
// this session and from an earlier one, so that the retries have something to work from.
TEST_F(SessionRunTest, EndLeavesWhatCouldNotBeRestoredInTheRecordForTheRetries) {
    recoverytest::RecoveryHooksFixture hooks;
    // An earlier session of this process still owed Chrome's windows, and
    // they can't be brought back now either.
    RecoveryRecord::Browser owed{"com.google.Chrome", 4711, true, {"9"}, std::nullopt, std::nullopt};
    // Pid 4711 is made to look like a running Chrome whose restore gives no answer. The debt can
    // thus be neither settled nor dropped because the process is gone.
    hooks.workspace->add({.pid = 4711, .bundleID = std::string("com.google.Chrome")});
    hooks.browserAnswers[4711] = std::nullopt;
    RecoveryRecord earlier = recoverytest::thisBoot({});
    // The record file is found by the owner's pid, so with its own pid the engine takes this for a
    // record it left earlier.
    earlier.ownerPID = static_cast<std::int32_t>(::getpid());
    earlier.browser = owed;
    ASSERT_TRUE(Recovery::write(earlier, folder.string()));

    // The guard's own restore fails too.
    const RecoveryBrowser info{"org.mozilla.firefox", 5150, false, {}, std::nullopt, true};
    guards.configure = [&](FakeBrowserGuard& guard) {
        guard.restoreAnswer = false;
        guard.recovery = info;
    };
    auto engine = prepared(EngineConfig{
        {EngineTarget::app(editor), EngineTarget::browserTab(lockOf(BrowserApp::firefox(), 5150, "1"))}, {}, false});
    ASSERT_TRUE(engine);
    engine->start();
    // No app is left hidden because Notes could be shown again; the two restores are Firefox from
    // this session and Chrome from the earlier one.
    const std::string line =
        "0 app(s) still hidden and 2 browser restore(s) left after the session; tried again every 15 s";
    const auto before = testing::logLinesContaining(line).size();
    run(engine->end("test"));

    auto record = recordOnDisk();
    ASSERT_TRUE(record) << "the leftovers stay on disk";
    EXPECT_THAT(record->hidden, IsEmpty());
    // With the session over no browser is locked any more, so both entries move to the pending
    // list, this session's own first.
    EXPECT_FALSE(record->browser);
    EXPECT_THAT(record->pending,
                ElementsAre(RecoveryRecord::Browser{info.bundleID, info.pid, false, {}, std::nullopt, true}, owed));
    EXPECT_EQ(record->ownerStart, SessionEngine::ownStart());
    EXPECT_EQ(testing::logLinesContaining(line).size(), before + 1);
    EXPECT_EQ(watcher->stops, 1);
    EXPECT_FALSE(isHidden(notesPID));
    // The retries outlive the engine. They are stopped, and the stop is waited for, before the
    // hooks above go out of scope and the fixture is torn down.
    platform::dispatch::blockOn(Recovery::stopRetryingLeftovers());
}

// In a real session the message is kept for the backdrops. A dry run shows nothing on screen, so
// the text goes to the log and the engine reports no message.
TEST_F(SessionRunTest, FallbackMessageGoesToTheBackdropsOrOnlyToTheLogInADryRun) {
    const auto text = testing::uniqueMarker("message");
    auto real = prepared(appSession(editor));
    ASSERT_TRUE(real);
    real->setFallbackMessage(text);
    EXPECT_EQ(real->fallbackMessage(), text);
    run(real->end("test"));

    auto dry = prepared(appSession(editor, true));
    ASSERT_TRUE(dry);
    dry->setFallbackMessage(text);
    // Setting the same text again must not write a second line.
    dry->setFallbackMessage(text);
    EXPECT_FALSE(dry->fallbackMessage());
    EXPECT_THAT(testing::logLinesContaining("[dry run] screen message: " + text), ::testing::SizeIs(1));
    run(dry->end("test"));
}

// A press yields a value only while someone holds the chord. After the end it finds no holder, so
// the delegate's count stays at 1.
TEST_F(SessionRunTest, ExitChordReachesTheDelegateUntilTheEnd) {
    auto engine = prepared(appSession(editor));
    ASSERT_TRUE(engine);
    engine->start();
    EXPECT_TRUE(desk->press(emergencyChord).has_value());
    // The press reaches the delegate through the main loop, which has to run first.
    clock.settle();
    EXPECT_EQ(delegate->exitPresses, 1);
    run(engine->end("test"));
    EXPECT_FALSE(desk->press(emergencyChord).has_value());
    clock.settle();
    EXPECT_EQ(delegate->exitPresses, 1);
}

// Tab window ids run on across one browser's guards and carry send-backs and
// showing a tab.
TEST_F(SessionRunTest, TabWindowIdsRunOnAcrossOneBrowsersGuards) {
    install(BrowserApp::chrome().bundleID, "Google Chrome");
    const Pid chrome = launch(BrowserApp::chrome().bundleID);
    const std::vector<SessionTabWindow::Page> pages{{"A", "https://a.example/"}, {"B", "https://b.example/"}};
    guards.configure = [&](FakeBrowserGuard& guard) {
        guard.pinned = chrome;
        // This runs before the new guard is added to guards.made, so an empty list means the first
        // guard. The front guard gets one window and the tab guard two.
        const std::size_t windows = guards.made.empty() ? 1 : 2;  // the front guard comes first
        // The 1 is the index of the page in front, here page B.
        guard.locked.assign(windows, GuardTabWindow{pages, 1});
        guard.sentBack = 3;
        guard.reopenCount = 1;
    };
    auto engine = prepared(EngineConfig{{EngineTarget::browserTab(lockOf(BrowserApp::chrome(), chrome, "1")),
                                         EngineTarget::browserFront(BrowserApp::chrome(), {})},
                                        {},
                                        false});
    ASSERT_TRUE(engine);
    auto& front = *guards.made.at(0);
    auto& tabs = *guards.made.at(1);
    // Window 1 in the tab guard's own numbering. The front guard's single window comes before it,
    // so outside the guard it is known as number 2.
    tabs.bounced = {{1, "https://c.example/x"}};
    engine->start();

    ASSERT_FALSE(delegate->statuses.empty());
    std::vector<std::string> ids;
    for (const auto& window : delegate->statuses.back().tabWindows) {
        ids.push_back(window.id);
        EXPECT_EQ(window.pid, chrome);
        EXPECT_EQ(window.pages, pages);
        EXPECT_EQ(window.front, 1);
        EXPECT_FALSE(window.windowNumber);
    }
    // Number 0 is the front guard's window; 1 and 2 are the tab guard's windows 0 and 1.
    EXPECT_THAT(ids, ElementsAre("com.google.Chrome/0", "com.google.Chrome/1", "com.google.Chrome/2"));
    EXPECT_THAT(delegate->sendBacks,
                ElementsAre(std::pair<std::string, std::string>("https://c.example/x", "com.google.Chrome/2")));
    // A send-back is taken out of the guard when it is reported, so the next pass does not report
    // it again.
    EXPECT_THAT(tabs.bounced, IsEmpty());

    const int ticks = tabs.calls["tick"];
    // A recent moment is set so that its reset to the distant past can be seen. The request is
    // then handled by a pass run at once instead of at the next tick.
    tabs.lastRunMoment = 7;
    // The id is translated back to the guard that owns the window: number 2 less the front guard's
    // one window is window 1 there, and the second argument is the page.
    engine->showTab("com.google.Chrome/2", 1);
    EXPECT_EQ(tabs.pendingShow, (PendingShow{1, 1}));
    EXPECT_EQ(tabs.lastRunMoment, distantPast);
    EXPECT_EQ(tabs.calls["tick"], ticks + 1);
    EXPECT_FALSE(front.pendingShow);
    // There are three windows, so number 3 is the first id past the end.
    engine->showTab("com.google.Chrome/3", 0);
    EXPECT_EQ(tabs.calls["tick"], ticks + 1) << "an unknown id changes nothing";

    // No app target here: Editor and Notes are both kept away.
    EXPECT_EQ(run(engine->end("test")), (SessionStats{2, 0, 6, 2}));
}

// Counts how often the user's idle time is asked of the desktop.
class IdleReads final : public testing::ForwardingDesktop {
public:
    using ForwardingDesktop::ForwardingDesktop;
    // Counts the question, then passes it on, so the idle time set on the wrapped desktop still
    // decides the pace.
    std::vector<double> secondsSinceLastEvents(const std::vector<platform::desktop::InputKind>& kinds) override {
        ++reads;
        return ForwardingDesktop::secondsSinceLastEvents(kinds);
    }
    int reads = 0;
};

// Each entry in pinRefreshes is one pass of the guard, true for a full one. The number of entries
// gives the pace and their values show which passes were full.
TEST_F(SessionRunTest, TicksRunLightPassesFullEveryTwoSecondsSlowerWhenIdle) {
    guards.configure = [](FakeBrowserGuard& guard) { guard.pinned = 4242; };
    auto idle = std::make_shared<IdleReads>(desk);
    auto engine = prepared(
        EngineConfig{
            {EngineTarget::app(editor), EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 4242, "1"))}, {}, false},
        idle);
    ASSERT_TRUE(engine);
    auto& guard = *guards.made.at(0);
    desk->setIdle(0);
    engine->start();
    // Work set off by the start is finished here, so that the counts below begin with the first
    // timed tick.
    clock.settle();
    const std::size_t settled = guard.pinRefreshes.size();

    // Ticks every 0.25 s give seven passes by 1.75 s, all light. The eighth, at 2 s, is the full
    // one.
    clock.advance(1.75);
    std::vector<bool> passes(guard.pinRefreshes.begin() + static_cast<std::ptrdiff_t>(settled),
                             guard.pinRefreshes.end());
    EXPECT_EQ(passes, std::vector<bool>(7, false)) << "light passes four times a second";
    clock.advance(0.25);
    ASSERT_EQ(guard.pinRefreshes.size(), settled + 8);
    EXPECT_TRUE(guard.pinRefreshes.back()) << "a full pass 2 s after the last";

    desk->setIdle(25);
    // The change of pace shows only after the engine has next asked for the idle time, so this
    // second is left out of the count.
    clock.advance(1);
    const std::size_t idleFrom = guard.pinRefreshes.size();
    const int readsFrom = idle->reads;
    clock.advance(3);
    EXPECT_EQ(guard.pinRefreshes.size(), idleFrom + 3) << "one pass a second while the user is away";
    EXPECT_EQ(idle->reads - readsFrom, 3) << "the idle time is asked once a second while the user is away";

    // Back, the user is seen within a second, and the passes run four times
    // a second again.
    desk->setIdle(0);
    clock.advance(1);
    const std::size_t backFrom = guard.pinRefreshes.size();
    // Three slow passes plus at least one in the second just gone. How many more there are depends
    // on when within that second the user was noticed.
    EXPECT_GE(backFrom, idleFrom + 4);
    clock.advance(1);
    EXPECT_EQ(guard.pinRefreshes.size(), backFrom + 4);
    run(engine->end("test"));
}

TEST_F(SessionRunTest, UnknownProcessWindowMakesALightPassReadAppsOnce) {
    // A re-read on a light pass postpones the next timed full pass; the guard
    // sees each pass's full flag.
    struct Case {
        platform::desktop::Rect bounds;
        int lightPassesBeforeFull;
    };
    // The 60 by 60 window makes a light pass read the apps again; the 40 by 300 one does not,
    // though it covers a larger area. Its width alone is below the other's, which is why the trace
    // names the width.
    for (const auto& c : {Case{{300, 300, 60, 60}, 8}, Case{{300, 300, 40, 300}, 4}}) {
        SCOPED_TRACE(c.bounds.width);
        guards.made.clear();
        guards.configure = [](FakeBrowserGuard& guard) { guard.pinned = 4242; };
        auto engine = prepared(EngineConfig{
            {EngineTarget::app(editor), EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 4242, "1"))}, {}, false});
        ASSERT_TRUE(engine);
        auto& guard = *guards.made.at(0);
        desk->setIdle(0);
        engine->start();
        clock.settle();
        // Ticks have run at 0.25, 0.5 and 0.75 s, and the next timed full pass is due at 2 s.
        clock.advance(0.9);

        // A process that is no app opens a window between two ticks.
        const auto window = desk->openWindow(static_cast<Pid>(::getppid()), {c.bounds, 0, 1.0, true, ""});
        ASSERT_TRUE(window);
        const std::size_t from = guard.pinRefreshes.size();
        // Counts the light passes from the given index up to the next full one, or to the end of
        // the list if none follows.
        auto lightRun = [&](std::size_t start) {
            std::size_t i = start;
            while (i < guard.pinRefreshes.size() && !guard.pinRefreshes[i]) ++i;
            return static_cast<int>(i - start);
        };
        clock.advance(3.1);
        // Without a re-read, the passes at 1, 1.25, 1.5 and 1.75 s are light and the one at 2 s is
        // full, which makes 4. A re-read at 1 s moves the full pass to 3 s, so those from 1 to
        // 2.75 s are light, which makes 8.
        EXPECT_EQ(lightRun(from), c.lightPassesBeforeFull);
        if (c.lightPassesBeforeFull == 8) {
            // Known as no app from then on: the timed full passes come every 2 s.
            clock.advance(2);
            // Index 8 is the full pass at 3 s, so the count begins after it: seven light passes
            // from 3.25 to 4.75 s, then the full one at 5 s. Another re-read for the same window
            // would make this run longer.
            EXPECT_EQ(lightRun(from + 9), 7);
        }
        // The desktop is shared by both cases, so the window must not be left for the next one.
        desk->closeWindowOf(*window);
        run(engine->end("test"));
    }
}

// Apps that an earlier session left hidden must not be forgotten when a new session writes over
// its record. An entry is carried over only if its pid still stands for the same thing, since pids
// are reused.
TEST_F(SessionRunTest, StartAdoptsTheHiddenAppsOfAnEarlierRecordThatAreStillTheirs) {
    const Pid parent = static_cast<Pid>(::getppid());  // a live process that is no app
    RecoveryRecord earlier = recoverytest::thisBoot({});
    earlier.ownerPID = static_cast<std::int32_t>(::getpid());
    // Three situations: a pid that now belongs to a different app, a live process the desktop
    // doesn't know as an app, and a process that is gone.
    earlier.hidden = {{notesPID, std::string("com.example.Other")},
                      {parent, std::string("com.example.Daemon")},
                      {tarnhollow::testing::deadPid(), std::string("com.example.Gone")}};
    ASSERT_TRUE(Recovery::write(earlier, folder.string()));

    auto engine = prepared(appSession(editor));
    ASSERT_TRUE(engine);
    engine->start();
    auto record = recordOnDisk();
    ASSERT_TRUE(record);
    // Notes is listed as itself (hidden by this session), not as the app the
    // earlier record named under its id; the gone process is dropped.
    std::vector<RecoveryRecord::HiddenApp> expected{{notesPID, notes}, {parent, std::string("com.example.Daemon")}};
    // The record lists hidden apps by pid, and whether the parent's real pid is above or below the
    // simulated one for Notes differs from run to run.
    std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.pid < b.pid; });
    EXPECT_EQ(record->hidden, expected);
    run(engine->end("test"));
}

// ---- Record upkeep ---------------------------------------------------------------------

TEST_F(SessionRunTest, UnchangedRecordWrittenOnceDeletedFileWrittenAgain) {
    auto engine = prepared(appSession(editor));
    ASSERT_TRUE(engine);
    engine->start();
    // Lets the writes caused by the start finish before the count is taken.
    clock.advance(0.5);
    const int writes = watcher->ensured;
    clock.advance(3);
    EXPECT_EQ(watcher->ensured, writes) << "the same record is not written again";

    const std::string line = "the recovery record had gone: writing it again";
    const auto before = testing::logLinesContaining(line).size();
    for (int round = 0; round < 2; ++round) {
        std::filesystem::remove(Recovery::path(static_cast<std::int32_t>(::getpid()), folder.string()));
        // The loss need not be noticed by the very next pass; this is the time the engine is given
        // to find it and write the file again.
        clock.advance(5.25);
        ASSERT_TRUE(recordFileExists()) << round;
        EXPECT_THAT(recordOnDisk()->hidden, ElementsAre(RecoveryRecord::HiddenApp{notesPID, notes}));
    }
    // One write for each deletion and none besides.
    EXPECT_EQ(watcher->ensured, writes + 2);
    // Once per process, however often the file goes: an earlier run in this
    // process may have written the line already.
    const auto after = testing::logLinesContaining(line).size();
    EXPECT_LE(after - before, 1u);
    EXPECT_GE(after, 1u);
    run(engine->end("test"));
}

TEST_F(SessionRunTest, UnwritableRecordHidesNothingUntilItCanBeWrittenAgain) {
    guards.configure = [](FakeBrowserGuard& guard) { guard.pinned = 4242; };
    auto engine = prepared(EngineConfig{
        {EngineTarget::app(editor), EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 4242, "1"))}, {}, false});
    ASSERT_TRUE(engine);
    auto& guard = *guards.made.at(0);

    // The folder turns into a file: no record can be written.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "x";
    engine->start();
    // Several passes go by and each must hold back. Hiding an app, or letting a guard act, without
    // a record would leave nothing to restore from after a crash.
    clock.advance(1);
    EXPECT_FALSE(engine->journalOK());
    EXPECT_FALSE(isHidden(notesPID));
    EXPECT_EQ(guard.calls["tick"], 0) << "no guard acts while the record can't be written";

    std::filesystem::remove(folder);
    // The first tick after the way is clear gets the record written. The hiding is checked one
    // tick later.
    clock.advance(0.25);
    EXPECT_TRUE(engine->journalOK());
    clock.advance(0.25);
    EXPECT_TRUE(isHidden(notesPID));
    EXPECT_GT(guard.calls["tick"], 0);
    run(engine->end("test"));
}

// The order within the record is fixed: hidden apps by pid, the first browser in its own field,
// and in the pending list the debts of an earlier session ahead of the remaining browsers of this
// one.
TEST_F(SessionRunTest, RecordListsHiddenAppsByPidAndBrowsersAfterAdoptedRestores) {
    install("com.example.Chat", "Chat");
    install("com.example.Mail", "Mail");
    const Pid chat = launch("com.example.Chat");
    const Pid mail = launch("com.example.Mail");
    recoverytest::RecoveryHooksFixture hooks;  // the owed restore is settled inline

    // What an earlier session of this process still owed.
    RecoveryRecord::Browser owed{"com.google.Chrome", tarnhollow::testing::deadPid(), true, {"9"}, std::nullopt,
                                 std::nullopt};
    RecoveryRecord earlier;
    earlier.ownerPID = static_cast<std::int32_t>(::getpid());
    earlier.pending = {owed};
    ASSERT_TRUE(Recovery::write(earlier, folder.string()));

    auto infoOf = [](const BrowserApp& browser, Pid pid) {
        return RecoveryBrowser{browser.bundleID, pid,         browser.family == BrowserFamily::chromium, {},
                               std::nullopt,     std::nullopt};
    };
    guards.configure = [&](FakeBrowserGuard& guard) {
        // The new guard is not yet in the list at this point, so the three guards get the pids
        // 4000, 4001 and 4002.
        guard.recovery = infoOf(guard.browserRow, 4000 + static_cast<Pid>(guards.made.size()));
    };
    auto engine = prepared(
        EngineConfig{{EngineTarget::app(editor), EngineTarget::browserTab(lockOf(BrowserApp::chrome(), 1, "1")),
                      EngineTarget::browserTab(lockOf(BrowserApp::firefox(), 2, "1")),
                      EngineTarget::browserTab(lockOf(BrowserApp::safari(), 3, "1"))},
                     {},
                     false});
    ASSERT_TRUE(engine);
    engine->start();

    // Read straight after the start, before the main loop runs again, while the earlier debt is
    // still listed.
    auto record = recordOnDisk();
    ASSERT_TRUE(record);
    std::vector<Pid> hidden;
    for (const auto& app : record->hidden) hidden.push_back(app.pid);
    std::vector<Pid> expected{notesPID, chat, mail};
    // Only the expected list is sorted. The one from the record is compared as it was read, so its
    // order is tested too.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hidden, expected);
    ASSERT_TRUE(record->browser);
    EXPECT_EQ(record->browser->bundleID, "com.google.Chrome");
    // Four browsers in all: Chrome of this session has its own field, which leaves the earlier
    // debt, Firefox and Safari.
    ASSERT_EQ(record->pending.size(), 3u);
    EXPECT_EQ(record->pending[0], owed);
    EXPECT_EQ(record->pending[1].bundleID, "org.mozilla.firefox");
    EXPECT_EQ(record->pending[2].bundleID, "com.apple.Safari");
    run(engine->end("test"));
}

}  // namespace
}  // namespace tarnhollow::engine
