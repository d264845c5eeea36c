#pragma once
// SessionEngine runs one focus session: it is prepared (every check made and
// every helper readied before anything on screen changes), started, paused
// for breaks, resumed and ended. While it runs, one operation, the reconcile
// pass, does all the enforcing: four times a second (and on every workspace or
// screen change) it looks at the running apps, the window list and the
// displays, hides what must not be seen (writing each app into the recovery
// record before hiding it), covers the displays with backdrops and masks,
// drives the browser guards, holds the target in front, reopens targets that
// quit and tells its delegate the session's status.
//
// The one rule a caller must know: prepare() is the only way to get an
// engine, and the owner must await end() before letting it go; the engine's
// destructor gives nothing back by itself.
//
// Main thread only. Moments are readings of the main run loop's clock (the
// uptime clock, or a test's ManualClock).

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"
#include "TarnhollowEngine/Foundation/AppFacts.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"
#include "TarnhollowEngine/Foundation/HotKey.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowEngine/Recovery/WatcherLink.h"
#include "TarnhollowEngine/Session/Coverage.h"
#include "TarnhollowEngine/Session/Masks.h"
#include "TarnhollowEngine/Session/Pacing.h"
#include "TarnhollowEngine/Session/PassReads.h"
#include "TarnhollowEngine/Session/ScreenWindow.h"

namespace tarnhollow::engine {

// The engine's outside world. Members left empty are filled by prepare():
// the process-wide desktop, the default browser-guard factory, the recovery
// folder (Recovery::directory()), the shared watcher link, and the desktop's
// hot keys.
struct SessionEnvironment {
    std::shared_ptr<platform::desktop::Desktop> desktop;
    BrowserGuardFactory browserGuards;
    std::optional<std::string> recoveryFolder;
    std::shared_ptr<SessionWatcher> watcher;
    std::shared_ptr<platform::desktop::HotKeys> hotKeys;

    // The factory used when an environment gives none. Until one is set, a
    // browser target cannot be prepared.
    static void setDefaultBrowserGuards(BrowserGuardFactory factory);
    static BrowserGuardFactory defaultBrowserGuards();
};

// The process activity a session holds while it runs (user-initiated, idle
// system sleep still allowed).
struct ActivityToken {
    std::uint64_t options = 0x00EFFFFF;
    std::string reason;
    bool operator==(const ActivityToken&) const = default;
};

class SessionEngine : public std::enable_shared_from_this<SessionEngine> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    template <class T>
    using Task = platform::dispatch::Task<T>;
    using PrepareResult = std::expected<std::shared_ptr<SessionEngine>, EngineStartError>;

    // Readies a session: waits for launch-time recovery, checks the recovery
    // folder, takes the emergency chord, resolves the targets, prepares one
    // guard per supervised browser and makes sure the watcher runs. On
    // failure nothing of the attempt is left: no guard, hot key or watcher.
    static Task<PrepareResult> prepare(EngineConfig config, std::shared_ptr<BackdropContentFactory> content,
                                       SessionEnvironment environment = {});

    // Only prepare() constructs (the passkey is private).
    SessionEngine(Passkey, EngineConfig config, std::vector<std::shared_ptr<BrowserGuardPort>> browsers,
                  std::shared_ptr<BackdropContentFactory> content, std::shared_ptr<HotKey> hotKey,
                  SessionEnvironment environment);
    ~SessionEngine();
    SessionEngine(const SessionEngine&) = delete;
    SessionEngine& operator=(const SessionEngine&) = delete;

    // Display names of the distinct targets, joined with ", ".
    const std::string& targetName() const { return targetName_; }

    std::shared_ptr<SessionEngineDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SessionEngineDelegate> delegate) { delegate_ = std::move(delegate); }

    // The text on the backdrops. In a dry run setting it only logs.
    const std::optional<std::string>& fallbackMessage() const;
    void setFallbackMessage(std::optional<std::string> message);

    // Adopts an earlier record of this process, saves the first record,
    // observes the workspace, starts the 0.25 s timer, arms the hot key and
    // runs the first pass. Once.
    void start();
    // A break: backdrops and masks down, hidden apps shown, guards paused.
    Task<void> pause();
    // Ends a break and enforces again at once.
    Task<void> resume();
    // Takes the session down for good and gives everything back; the counts.
    Task<SessionStats> end(std::string reason);

    // Tells the watcher when the session should end (capped at seven days).
    void setDeadline(double secondsFromNow);
    // Brings a page of a locked browser window to the front.
    void showTab(const std::string& tabWindowID, std::int64_t page);
    // What the session handled so far.
    SessionStats stats() const;
    // One reconcile pass at once (full: the running apps are read afresh), for
    // the pass benchmark; the engine runs its own passes on its timer.
    void runPass(bool full) { reconcile(full); }

    // The session state.
    bool started() const { return started_; }
    bool paused() const { return paused_; }
    bool ended() const { return ended_; }

    // For tests and the demo.
    const std::vector<std::shared_ptr<BrowserGuardPort>>& browsers() const { return browsers_; }
    const BackdropManager& backdrops() const { return cover_.backdrops; }
    const MaskManager& masks() const { return cover_.masks; }
    bool journalOK() const { return record_.writable; }
    const std::optional<RecoveryRecord>& lastRecovery() const { return record_.last; }
    const std::optional<EngineStatus>& lastStatus() const { return lastStatus_; }
    const std::vector<std::string>& appTargets() const { return appTargets_; }
    const SessionEnvironment& environment() const { return env_; }

    // The name the passes use in their log lines: "app" for no identifier,
    // the target's display name, or the identifier itself.
    std::string name(const std::optional<std::string>& bundleID) const;
    // An app in log lines: "Notes (com.apple.Notes, pid 812)", "app (pid 77)".
    static std::string describe(const platform::desktop::RunningApp& app);

    // This process's start time, read once per process.
    static std::optional<std::uint64_t> ownStart();

    // ---- Steps of the pass, shared by the pass files ----------------------------

    // The live targets and the target held in front in one pass.
    struct TargetChoice {
        std::vector<AppFact> live;
        std::optional<AppFact> front;
    };
    // The problem the status reports, and the name of the app it concerns.
    struct PassProblem {
        std::optional<EngineProblem> problem;
        std::optional<std::string> problemApp;
    };

private:
    // ---- Construction and small tests (SessionEngine.cpp) -----------------------

    // Whether a running app is one of the session's targets: an app target, or
    // the pinned process of a guard of its browser.
    bool isTarget(const AppFact& fact) const;
    // Whether a target browser is held back by its guard's health.
    bool isBlocked(const AppFact& fact) const;
    // Of several running targets, the one of the first configured target.
    std::optional<AppFact> preferred(const std::vector<AppFact>& targets) const;
    // The engine clock.
    static EngineMoment now();
    platform::desktop::Desktop& desktop() const { return *env_.desktop; }
    const std::string& recoveryFolder() const { return *env_.recoveryFolder; }

    // ---- Record upkeep (SessionRecord.cpp) --------------------------------------

    // Brings the record file up to date; false when it could not be written.
    bool saveRecovery();
    RecoveryRecord makeRecord(const std::vector<RecoveryRecord::Browser>& browsers,
                              const std::map<Pid, std::optional<std::string>>& hidden) const;
    bool store(const RecoveryRecord& record);
    // At most every 5 s: whether the record file has disappeared.
    bool recordWentMissing();

    // ---- Status (SessionStatus.cpp) ---------------------------------------------

    // Delivers the status to the delegate when it changed; logs a new problem.
    void publish(const EngineStatus& status);
    // Hands each page the guards sent back to the delegate.
    void reportSendBacks();
    // The locked browser windows, in guard order.
    std::vector<SessionTabWindow> tabWindows(const std::map<Pid, std::vector<SessionMatch>>& matches) const;
    // Where guard `guardIndex`'s locked windows start among its browser's tab
    // window ids: the locked windows of that browser's earlier guards.
    std::size_t tabWindowOffset(std::size_t guardIndex) const;

    // ---- Pause, resume, end (SessionLifecycle.cpp) ------------------------------

    // Unhides the apps this session hid and resets the hide bookkeeping;
    // how many were asked.
    int unhideWhatWeHid();
    // Those of the apps still hidden after up to 15 re-checks 0.1 s apart.
    Task<std::vector<RecoveryRecord::HiddenApp>> confirmUnhidden(std::vector<RecoveryRecord::HiddenApp> apps);

    // ---- Start, tick, pass (SessionPass.cpp) ------------------------------------

    // The timer's tick: a pass four times a second, once a second while the
    // user is away. While they are away the timer itself slows to a second
    // (`paceTimer`), so that the idle time is not asked of the desktop three
    // times a second for nothing.
    void tick();
    void paceTimer(bool away);
    // One pass; runs only while started, not paused and not ended. A page of
    // calls to the steps below and in the other pass files, in order.
    void reconcile(bool full);

    // What one pass reads of the screen: the window list, with each supervised
    // browser's windows that are not its session windows marked foreign; the
    // bindings found for the session windows; the displays.
    struct PassScene {
        std::vector<ScreenWindow> windows;
        std::map<Pid, std::vector<SessionMatch>> matches;
        std::vector<Coverage::Display> displays;
        // Every window the list showed on screen, this app's own included.
        std::set<WindowNumber> shown;
    };
    // Where the pass lets windows show: the displays it leaves uncovered, and
    // the front target's own window frames (none without a front target).
    struct PassCover {
        std::set<DisplayID> uncovered;
        std::vector<Rect> targetFrames;
    };
    PassScene readScene();
    // Ties each supervised browser's session windows to window-server numbers.
    std::map<Pid, std::vector<SessionMatch>> bindSessionWindows(const std::vector<ScreenWindow>& windows);
    // The running apps are read afresh on a full pass, or when a window shows
    // for a process not known yet or a target's process died; otherwise the
    // cached facts serve.
    bool needsFreshFacts(const std::vector<ScreenWindow>& windows) const;
    // The apps the pass considers (never this process): all of them after a
    // fresh read, else those with a substantial window and the targets.
    std::vector<AppFact> passCandidates(bool full, const std::vector<ScreenWindow>& windows);
    // Which displays stay open (the front target's, or the last ones it was
    // on; and those of essential or allowed apps' windows) and the backdrops
    // over the others.
    PassCover coverDisplays(const PassScene& scene, bool hasFront);
    // Each guard's tick; none acts on its browser while the record cannot be
    // written.
    void tickGuards();
    // Keeps the front target in front and with a window on screen.
    void holdFront(const std::optional<AppFact>& front);
    void onNotification(const platform::desktop::Notification& notification);
    bool ranAtStart(const platform::desktop::RunningApp& app) const;
    // Logs a pass slower than 50 ms, at most once a minute.
    void notePassTime(std::uint64_t since, bool full);
    // Adopts an earlier record of this process (same boot).
    void adoptEarlierRecord();

    // ---- Hiding (SessionHiding.cpp) ---------------------------------------------

    // Hides what must not be seen. For each candidate, in order: decides with HidePolicy
    // (target and blocked tests, regular/essential, hidden, the displays of
    // its windows against `uncovered`, config allowed) and keeps the
    // bookkeeping (seenHidden, bounces, gentle line); records the whole batch
    // write-ahead with record(), then asks the desktop to hide every app of it
    // that is due at once (platform::desktop::hideAll: the requests go out
    // together, the answers are collected after). Answers the live targets
    // found hidden, in candidate order.
    std::vector<AppFact> hideApps(const std::vector<AppFact>& candidates, const std::vector<AppFact>& live,
                                  const std::vector<ScreenWindow>& windows,
                                  const std::vector<Coverage::Display>& displays, const std::set<DisplayID>& uncovered);
    // Write-ahead: adds the apps without a hiddenApps entry and saves the
    // record; takes them out again when the save fails. Nothing in a dry run.
    void record(const std::vector<platform::desktop::RunningApp>& apps);
    // One rate-limited hide request with its log lines ("hid ", "keeps
    // refusing to hide", the dry-run and "not hiding … yet" lines).
    void hide(const platform::desktop::RunningApp& app, double minInterval, bool recording);
    // Its two halves. Whether a hide request for the app may go out now:
    // false in a dry run (logged), within `minInterval` of the last one, or
    // when the app is not (and cannot be) recorded (logged). Then, once the
    // request went out, its bookkeeping and log lines.
    bool hideIsDue(const platform::desktop::RunningApp& app, double minInterval, bool recording);
    void askedToHide(const platform::desktop::RunningApp& app, bool recording);
    // Apps that say they are hidden but keep a window on an
    // uncovered display are hidden again.
    void hideStrayWindows(const std::vector<ScreenWindow>& windows, const std::set<DisplayID>& uncovered,
                          const std::vector<Coverage::Display>& displays, const std::map<Pid, AppFact>& byPID);
    // Logs the essential processes whose windows stay visible
    // whenever that set changes.
    void logPromptOwners(const std::vector<ScreenWindow>& windows, const std::map<Pid, AppFact>& byPID);
    // UserActivity::idleSeconds over this engine's desktop.
    double userIdleSeconds() const;

    // ---- Holding the target in front (SessionFront.cpp) -------------------------

    // Logs "front → …" when the frontmost app changed.
    void traceFrontmost();
    // Answers another app in front with a gentle or forced
    // request, paced by `activation`; forced goes to the launcher, or to the
    // guard that pins the target.
    void bringToFront(const platform::desktop::RunningApp& target);
    // Asks a front target without a window on screen to show one.
    void restoreIfOffScreen(const platform::desktop::RunningApp& target);
    // Reopens an app target that is not running, paced by its breaker and
    // quit wait; counts even in a dry run, opens nothing there.
    void relaunchApp(const std::string& bundleID, bool activate);

    // ---- Targets in the pass (SessionTargets.cpp) -------------------------------

    // The live targets among the candidates, then the front
    // target (activated once on the first pass that finds one; keeps
    // firstFront and lastTargetFront).
    TargetChoice chooseTargets(const std::vector<AppFact>& candidates);
    // Starts or clears targetOffScreenSince from the front
    // target's own windows in the marked list.
    void trackTargetOffScreen(const std::optional<AppFact>& front, const std::vector<ScreenWindow>& windows);
    // Tells each guard whether it may bring its browser forward (mayActivate).
    void setGuardsMayActivate(const std::optional<AppFact>& front);
    // Unhides the live targets found hidden (logs in a dry run).
    void unhideFoundHidden(const std::vector<AppFact>& foundHidden);
    // The pass's problem: guards' problems and missing browsers, then app targets
    // that are not running (relaunched where allowed); the first problem wins.
    PassProblem restartGoneTargets(const std::vector<AppFact>& live, bool hasFront);

    // ---- Masking (SessionMasking.cpp) -------------------------------------------

    // Keeps visibleSince and shows masks over windows that must
    // not be seen (none in a dry run).
    void blackOutUnhideable(const std::vector<ScreenWindow>& windows, const std::vector<Coverage::Display>& displays,
                            const std::set<DisplayID>& uncovered, const std::map<Pid, AppFact>& byPID,
                            const std::set<WindowNumber>& shown);
    // How a process's exposed windows are masked.
    Masking::Kind kind(Pid pid, const std::map<Pid, AppFact>& byPID);

    // ---- Fields -----------------------------------------------------------------

    // What the session is and runs with.
    SessionEnvironment env_;
    std::string targetName_;
    std::weak_ptr<SessionEngineDelegate> delegate_;
    EngineConfig config_;
    std::vector<std::string> appTargets_;
    std::vector<std::shared_ptr<BrowserGuardPort>> browsers_;
    std::map<std::string, std::string> names_;
    bool targetUsesSystemPiP_ = false;
    AppFacts facts_;
    // The running apps and the front app as the current pass read them.
    PassReads reads_;
    Pid myPID_ = 0;
    std::optional<platform::dispatch::SourceHandle> timer_;
    bool timerSlowed_ = false;  // the timer runs once a second, the user being away
    std::shared_ptr<HotKey> hotKey_;
    std::vector<platform::desktop::Subscription> observers_;
    std::optional<ActivityToken> activity_;
    bool started_ = false;
    bool paused_ = false;
    bool ended_ = false;

    // The passes' own pacing and what they last found (SessionPass.cpp,
    // SessionStatus.cpp).
    std::vector<std::vector<SessionWindowBinding>> bindings_;
    EngineMoment lastFullPass_ = distantPast;
    EngineMoment lastTick_ = distantPast;
    EngineMoment lastSlowPassLog_ = distantPast;
    std::optional<EngineStatus> lastStatus_;

    // Hiding bookkeeping: what the session asked to hide, as written
    // write-ahead into the record, and how often it asked. Cleared in one
    // assignment when the session gives the apps back.
    struct HideRequests {
        std::set<Pid> hiddenByUs;
        std::map<Pid, std::optional<std::string>> recorded;  // bundle id by pid
        std::set<Pid> seenHidden;
        std::map<Pid, EngineMoment> lastAttempt;
        std::map<Pid, std::int64_t> attempts;
    };
    HideRequests hiding_;
    // What hiding notes for the whole session: counts, lines already logged,
    // processes known not to be apps.
    struct HideNotes {
        std::set<Pid> everHidden;
        std::set<Pid> launchedDuringSession;
        // The apps the first pass found running (with their start times): a
        // launch notice of one of them delivered after the start is late, not
        // a launch during the session.
        std::map<Pid, std::optional<std::uint64_t>> runningAtStart;
        std::set<Pid> loggedHide;
        std::map<Pid, std::int64_t> bounces;
        std::set<Pid> loggedGentle;
        std::set<Pid> lastPromptOwners;
        // Processes the hiding step of the current pass asked to hide. The
        // window list of the pass was read before those requests, so their
        // windows are judged by the next pass, not taken for stray windows now.
        std::set<Pid> hiddenThisPass;
        std::set<Pid> notApps;
    };
    HideNotes hideNotes_;

    // Holding the target in front (SessionFront.cpp, SessionTargets.cpp).
    struct FrontHold {
        std::optional<Pid> lastTarget;
        bool first = true;
        std::optional<EngineMoment> targetOffScreenSince;
        EngineMoment lastRestore = distantPast;
        Pid lastFrontPID = 0;
        ActivationPacing activation;
        std::map<std::string, RateBreaker> relaunchBreakers;
        // Relaunches a dry run only logged, counted apart from
        // relaunchBreakers so that the session's reopen count holds only
        // reopens that happened.
        std::map<std::string, RateBreaker> dryRunRelaunchBreakers;
        std::map<std::string, QuitWait> quitWaits;
    };
    FrontHold front_;

    // Backdrops and masks (SessionPass.cpp, SessionMasking.cpp).
    struct Covering {
        BackdropManager backdrops;
        MaskManager masks;
        std::map<Pid, EngineMoment> visibleSince;
        std::set<DisplayID> lastTargetDisplays;
    };
    Covering cover_;

    // The recovery record and the watcher (SessionRecord.cpp).
    struct RecordUpkeep {
        std::optional<RecoveryRecord> last;
        bool writable = false;
        std::vector<RecoveryRecord::Browser> pendingRestores;
        std::shared_ptr<SessionWatcher> watcher;
        EngineMoment lastCheck = distantPast;
    };
    RecordUpkeep record_;

    // The relaunch breakers this session counts in: the dry-run ones in a
    // dry run, the real ones otherwise.
    std::map<std::string, RateBreaker>& relaunchBreakersFor();
};

}  // namespace tarnhollow::engine
