/*
 * Builds an AppFlow whose surroundings are all in the test's hands: each fake notes its calls in
 * public fields and answers from others that a test sets. FlowFixture owns the fakes and shares
 * them with the flow through services and the neighbours passed in make. A usual test adjusts the
 * fakes, calls make, opens the sheet, starts with some rows and answers the launch; runSession
 * does all of that in one call. Services that are optional must be set before make. Its destructor
 * answers the gates still waiting while the flow is alive.
 */
#pragma once
// Recording fakes of every port the app flow reaches, and a flow built over
// them on the manual clock.
//
// Ports that take time answer at once unless the test holds them: the
// launcher, permission requests, preflight resolves and (when asked)
// catalogue loads and session ends wait at a `Gate` until the test opens it.
// The wall clock shows a moment as its whole seconds since the reference
// date, so end-time texts are plain numbers.

#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "StartSheetFixtures.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::testing::flow {

namespace dispatch = platform::dispatch;
using namespace core;
using sheet::tab;
using sheet::window;

// Runs posted work, and the work it posts in turn, until none is left.
inline void settle() {
    // A fixed number of drains and no test for an empty queue: work that needs more than sixteen
    // rounds would still be waiting afterwards. The manual clock does not move here, so timers
    // that are not yet due stay put.
    for (int round = 0; round < 16; ++round) dispatch::RunLoop::main().drain();
}

// An answer a test gives later.
template <class T>
class Gate {
public:
    Task<T> wait() {
        // The slot is added before the task suspends, so waits are answered in the order they
        // began. The reference stays good while later waits add slots, because a deque does not
        // move its elements when it grows at the end; a vector could.
        auto& slot = pending_.emplace_back();
        // Suspends the caller until open resumes the continuation; the value passed to open
        // becomes the result of wait.
        co_return co_await dispatch::withContinuation<T>(
            [&slot](dispatch::Continuation<T> c) { slot.emplace(std::move(c)); });
    }
    // Answered slots stay in the deque, so the difference counts the rest: three waits and one
    // answer leave two.
    std::size_t waiting() const { return pending_.size() - opened_; }
    // Answers the oldest unanswered wait.
    void open(T value) {
        // The index moves on before the task resumes, so a task that waits again at once gets a
        // later slot. With no wait left, at throws, which is why a test settles before it answers.
        // The settle after it lets the flow act on the value before open returns.
        pending_.at(opened_++)->resume(std::move(value));
        settle();
    }
    // Answers every wait still open, so no suspended task outlives the test.
    void openAll(const T& value) {
        // The size is read anew in each round, because open settles and the resumed work may come
        // back to wait at this same gate.
        while (opened_ < pending_.size()) {
            // A slot can still lack its continuation if the task has not got as far as suspending;
            // it is passed over, as there is nothing to resume.
            if (pending_[opened_]) {
                open(value);
            } else {
                ++opened_;
            }
        }
    }

private:
    std::deque<std::optional<dispatch::Continuation<T>>> pending_;
    // Index of the oldest slot not yet answered; it only grows.
    std::size_t opened_ = 0;
};

// The cast drops the fraction and does not round: 1500.9 seconds give "1500".
inline std::string wallText(Date date) {
    return std::to_string(static_cast<long long>(date.timeIntervalSinceReferenceDate));
}

// A running session that does nothing by itself: it logs pause, resume and end and leaves it to
// the test to send events. It holds its listener weakly, so events gives null once the listener is
// gone.
class FakeSession final : public RunningSession {
public:
    std::shared_ptr<SessionEvents> events() const override { return events_.lock(); }
    void setEvents(std::weak_ptr<SessionEvents> events) override { events_ = std::move(events); }
    Task<void> pause() override {
        calls.push_back("pause");
        co_return;
    }
    Task<void> resume() override {
        calls.push_back("resume");
        co_return;
    }
    Task<SessionStatsSummary> end(std::string reason) override {
        calls.push_back("end: " + reason);
        // holdEnd is looked at when end runs, so it has to be set before the session is ended. The
        // test then gives the summary through ending, and stats is not used.
        if (holdEnd) co_return co_await ending.wait();
        co_return stats;
    }
    // Only noted, as seconds from the moment of the call; no timer is set, so the fake never ends
    // by itself.
    void setDeadline(double secondsFromNow) override { deadlines.push_back(secondsFromNow); }

    std::vector<std::string> calls;
    std::vector<double> deadlines;
    // Four different numbers, so two fields that were swapped would show up in a comparison.
    SessionStatsSummary stats{3, 1, 2, 4};
    bool holdEnd = false;
    Gate<SessionStatsSummary> ending;
    std::weak_ptr<SessionEvents> events_;
};

using LaunchResult = std::expected<std::shared_ptr<RunningSession>, LaunchError>;

// Notes the plan before it waits, so a test can inspect what would be launched while the launch is
// still open. The answer is either a session or a LaunchError.
class FakeLauncher final : public SessionLauncher {
public:
    Task<LaunchResult> launch(SessionPlan plan, std::shared_ptr<SessionScreen>) override {
        plans.push_back(std::move(plan));
        co_return co_await answers.wait();
    }
    std::vector<SessionPlan> plans;
    Gate<LaunchResult> answers;
};

class FakeCatalog final : public CatalogService {
public:
    Task<Catalog> load() override {
        // Counted before the wait, so a held load already shows in loads.
        ++loads;
        if (hold) co_return co_await held.wait();
        // Returns the catalogue as it is at this moment; a test that changes it afterwards has to
        // cause another load for the flow to see it.
        co_return catalog;
    }
    Catalog catalog;
    int loads = 0;
    bool hold = false;
    Gate<Catalog> held;
};

class FakePermissions final : public PermissionService {
public:
    BrowserAccess access(const BrowserRef& browser) override {
        // A browser without an entry counts as granted, so tests list only the ones that are to be
        // refused or still undecided.
        auto found = states.find(browser.bundleID);
        return found == states.end() ? BrowserAccess::granted : found->second;
    }
    Task<BrowserAccess> request(BrowserRef browser) override {
        requested.push_back(browser.bundleID);
        // The answer goes to the caller only and does not change states. A test that wants later
        // access checks to agree has to set the entry as well.
        co_return co_await answers.wait();
    }
    void openSettings(const BrowserRef& browser) override { settingsOpened.push_back(browser.bundleID); }
    std::vector<BrowserRef> installedBrowsers() override {
        ++installedReads;
        return installed;
    }
    std::map<std::string, BrowserAccess> states;
    std::vector<std::string> requested;
    std::vector<std::string> settingsOpened;
    std::vector<BrowserRef> installed;
    int installedReads = 0;
    Gate<BrowserAccess> answers;
};

class FakePreflight final : public PreflightService {
public:
    // Gives the same issues for any plan, and a successful resolve does not take one away; the
    // test edits found itself.
    std::vector<PreflightIssue> issues(const SessionPlan&) override { return found; }
    Task<bool> resolve(PreflightIssue) override {
        ++resolves;
        co_return co_await answers.wait();
    }
    std::vector<PreflightIssue> found;
    int resolves = 0;
    Gate<bool> answers;
};

class FakeStore final : public PreferencesStore {
public:
    Preferences load() override { return stored; }
    bool save(const Preferences& preferences) override {
        // A failed save leaves both stored and saves as they were, so saves lists only what was
        // really written.
        if (!writable) return false;
        stored = preferences;
        saves.push_back(preferences);
        return true;
    }
    // False: every save fails, as with an unwritable file.
    bool writable = true;
    Preferences stored;
    std::vector<Preferences> saves;
};

// The version never changes, so a reader that caches by it will not notice apps added to installed
// after its first read.
class FakeApps final : public AppDirectory {
public:
    std::vector<AllowedApp> apps() override { return installed; }
    std::int64_t installedVersion() const override { return 1; }
    // Imports wait until the test answers them.
    Task<std::optional<std::string>> importImage(std::filesystem::path file) override {
        imported.push_back(file.string());
        co_return co_await imports.wait();
    }
    void keepOnlyImage(const std::string& path) override { kept.push_back(path); }
    std::vector<AllowedApp> installed;
    std::vector<std::string> imported;
    std::vector<std::string> kept;
    Gate<std::optional<std::string>> imports;
};

// Preview access stays as the test set it: asking for it is logged but grants nothing. A capture
// is counted and ends at once without an image.
class FakePreviews final : public PreviewService {
public:
    bool isAllowed() const override { return allowed; }
    void requestAccess() override { calls.push_back("request"); }
    void openSettings() override { calls.push_back("settings"); }
    void relaunch() override { calls.push_back("relaunch"); }
    Task<std::optional<WindowImage>> capture(PreviewTarget, std::int64_t,
                                             platform::dispatch::CancellationToken) override {
        ++captures;
        co_return std::nullopt;
    }
    bool allowed = false;
    int captures = 0;
    std::vector<std::string> calls;
};

class FakeLoginItem final : public LoginItemService {
public:
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool wanted) override {
        // The result is the state after the attempt and not the wish: with refuses set, asking for
        // true on a disabled item returns false.
        if (!refuses) enabled = wanted;
        return enabled;
    }
    bool enabled = false;
    bool refuses = false;
};

class FakeFeedback final : public FeedbackService {
public:
    Task<std::expected<void, FeedbackError>> send(FeedbackDraft draft, platform::foundation::UUID key) override {
        // The draft and its key are noted before the wait, one pair for each send, so a test can
        // compare the keys of two tries before it answers the second.
        sent.emplace_back(std::move(draft), key);
        co_return co_await answers.wait();
    }
    std::vector<std::pair<FeedbackDraft, platform::foundation::UUID>> sent;
    Gate<std::expected<void, FeedbackError>> answers;
};

class FakeDiagnostics final : public DiagnosticsService {
public:
    std::string appVersion() const override { return "2.4.1"; }
    Task<std::optional<std::string>> exportArchive(bool reveal) override {
        reveals.push_back(reveal);
        co_return co_await answers.wait();
    }
    std::vector<bool> reveals;
    Gate<std::optional<std::string>> answers;
};

// Stands in for the reservations side of the flow. A test sets starting, and either outcome,
// started or not, clears it again. Its time is the moment field, which does not follow the manual
// clock.
class FakeReservations final : public FlowReservations {
public:
    explicit FakeReservations(WallClock clock) : clock_(std::move(clock)) {}
    bool isStarting() const override { return starting; }
    void reservationStarted() override {
        calls.push_back("started");
        starting = false;
    }
    void reservationDidNotStart(const std::string& reason) override {
        calls.push_back("did not start: " + reason);
        starting = false;
    }
    void evaluate() override {
        calls.push_back("evaluate");
        // Runs inside the call, after it was logged, so a test can have evaluate call back into
        // the flow at exactly this point.
        if (onEvaluate) onEvaluate();
    }
    std::optional<std::string> badge() const override { return badgeText; }
    Date now() const override { return moment; }
    const WallClock& wallClock() const override { return clock_; }
    void setAllowSkip(bool allow) override { calls.push_back(std::string("allowSkip ") + (allow ? "on" : "off")); }
    void setAllowSnooze(bool allow) override { calls.push_back(std::string("allowSnooze ") + (allow ? "on" : "off")); }
    void setHeadsUpLead(HeadsUpLead lead) override {
        // Logged as the number of the enum value, unlike the choice in setAfterSleep, which is
        // logged by its raw text.
        calls.push_back("lead " + std::to_string(static_cast<int>(lead)));
    }
    void setAfterSleep(AfterSleep choice) override { calls.push_back("afterSleep " + std::string(rawValue(choice))); }

    bool starting = false;
    std::optional<std::string> badgeText;
    Date moment;
    std::vector<std::string> calls;
    std::function<void()> onEvaluate;

private:
    WallClock clock_;
};

class FakeUpdates final : public FlowUpdates {
public:
    bool statusItemClicked() override {
        calls.push_back("clicked");
        // The test decides through cardAnswer what the flow hears about a click on the status
        // item; the click is logged either way.
        return cardAnswer;
    }
    void summaryClosing() override { calls.push_back("summary closing"); }
    void clearCheckResult() override { calls.push_back("clear check"); }
    bool hasService() const override { return service; }
    void checkNow() override { calls.push_back("check now"); }
    bool windowLetsQuit() const override { return letsQuit; }
    bool cardAnswer = false;
    bool letsQuit = true;
    bool service = true;
    std::vector<std::string> calls;
};

class FakeUsage final : public FlowUsageCounts {
public:
    void begin(Save) override {}
    // Events are kept whatever the user answered about usage counts, so a test sees what the flow
    // reports and not what would be sent.
    void record(const TelemetryEvent& event) override { events.push_back(event); }
    bool asked() const override { return wasAsked; }
    void set(bool on, ConsentFrom from) override {
        // Either answer counts as having been asked, a no as much as a yes.
        wasAsked = true;
        answers.emplace_back(on, from);
    }
    void deleteMyData() override { ++deletions; }
    void count(const ReportReader& reader) override {
        // Calls the reader at once with a date of zero, so its code runs before count returns.
        reader(Date(0));
        ++counts;
    }

    // Picks the events of one case in the order they were recorded and returns copies, so tests
    // can compare a whole list and catch an extra event too.
    template <class Case>
    std::vector<Case> all() const {
        std::vector<Case> found;
        for (const auto& event : events) {
            if (const auto* value = event.as<Case>()) found.push_back(*value);
        }
        return found;
    }

    std::vector<TelemetryEvent> events;
    bool wasAsked = false;
    std::vector<std::pair<bool, ConsentFrom>> answers;
    int deletions = 0;
    int counts = 0;
};

// One schedule host; the calls of every host made go to one shared log.
class FakeSchedule final : public FlowSchedule {
public:
    // Holds a reference to the log of the fixture, so a host must not be used after the fixture is
    // gone.
    explicit FakeSchedule(std::vector<std::string>& calls) : calls_(calls) {}
    bool isShown() const override { return shown; }
    void setShown(bool value) override { shown = value; }
    void refresh() override { calls_.push_back("refresh"); }
    void flush() override { calls_.push_back("flush"); }
    void show(const std::optional<platform::foundation::UUID>& id) override {
        // With an ID the line reads "show " and the UUID text, without one "show none".
        calls_.push_back(id ? "show " + id->uuidString() : "show none");
    }
    void reserveAnApp() override { calls_.push_back("reserve"); }
    bool escape() override {
        calls_.push_back("escape");
        // Says whether an editor took the key, but leaves editorOpen as it is, so a second escape
        // gets the same answer.
        return editorOpen;
    }
    bool shown = false;
    bool editorOpen = false;

private:
    std::vector<std::string>& calls_;
};

// An account panel reduced to open or closed. Both ways of opening set the same flag and differ
// only in the log, and back closes in a single step, as this fake has no inner pages.
class FakeAccount final : public FlowAccount {
public:
    bool isOpen() const override { return open_; }
    // A closed panel is never waiting, even if the test left the flag set.
    bool isWaiting() const override { return open_ && waiting; }
    void open() override {
        calls.push_back("open");
        open_ = true;
    }
    void openForm(AccountOrigin) override {
        calls.push_back("openForm");
        open_ = true;
    }
    void setOrigin(AccountOrigin) override { calls.push_back("origin"); }
    void refresh() override { calls.push_back("refresh"); }
    void close() override {
        calls.push_back("close");
        shut();
    }
    void back() override {
        calls.push_back("back");
        shut();
    }
    void setClosed(std::function<void()> closed) override { closed_ = std::move(closed); }
    // The parameter hides the member of the same name, so this-> is needed to reach the field. The
    // field is public so that a test can report an event as the panel would.
    void setRecord(std::function<void(const TelemetryEvent&)> record) override { this->record = std::move(record); }
    // Closes the panel without a log entry, so a test can let it close by itself. Both close and
    // back end up here.
    void shut() {
        // On a closed panel nothing happens, so the callback runs once for each opening. The flags
        // are cleared before it, so a callback that asks isOpen hears false.
        if (!open_) return;
        open_ = false;
        waiting = false;
        if (closed_) closed_();
    }
    bool waiting = false;
    std::vector<std::string> calls;
    std::function<void(const TelemetryEvent&)> record;

private:
    bool open_ = false;
    std::function<void()> closed_;
};

// An account service on which every sign-in and change fails at once, while signing out succeeds.
// Only signIn and refresh are logged. The stored account comes from kept, which a failed refresh
// does not touch.
class FakeAccountService final : public AccountService {
public:
    std::vector<IdentityProvider> providers() const override { return offered; }
    bool offersEmailLink() const override { return emailLink; }
    std::optional<Account> stored() override { return kept; }
    Task<std::expected<Account, AccountError>> signIn(IdentityProvider) override {
        calls.push_back("signIn");
        // Fails with the offline error and not the default one from refused, so a test can tell
        // the reported reason of a failed sign-in.
        co_return std::unexpected(AccountError::offline());
    }
    Task<std::expected<SignInLink, AccountError>> sendSignInLink(std::string) override { co_return refused(); }
    Task<std::expected<Account, AccountError>> awaitSignInLink(SignInLink, dispatch::CancellationToken) override {
        co_return refused();
    }
    Task<std::expected<std::optional<Account>, AccountError>> refresh() override {
        calls.push_back("refresh");
        co_return refused();
    }
    Task<std::expected<Account, AccountError>> link(IdentityProvider) override { co_return refused(); }
    Task<std::expected<SignInLink, AccountError>> changeEmail(std::string) override { co_return refused(); }
    Task<std::expected<SignInLink, AccountError>> addEmail(std::string) override { co_return refused(); }
    Task<void> signOut() override { co_return; }
    Task<std::expected<void, AccountError>> deleteAccount() override { co_return refused(); }
    void openTerms() override {}
    void openPrivacy() override {}
    std::vector<IdentityProvider> offered;
    bool emailLink = false;
    std::optional<Account> kept;
    std::vector<std::string> calls;

private:
    static std::unexpected<AccountError> refused() { return std::unexpected(AccountError{}); }
};

inline const BrowserRef chrome = sheet::chrome;
inline const BrowserRef safari = sheet::safari;

// The order of the fields matters: the scheduler is built from the clock and the reservations from
// the wall clock, so those come first. The flow is declared last and is therefore released first,
// before the fakes and logs it reaches.
struct FlowFixture {
    dispatch::ManualClock clock{1000};
    std::shared_ptr<Scheduler> scheduler = sheet::manualScheduler(clock);
    WallClock wall{platform::foundation::Calendar::gregorian("en_US", "UTC"), wallText};
    std::shared_ptr<FakeCatalog> catalog = std::make_shared<FakeCatalog>();
    std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>();
    std::shared_ptr<FakePreflight> preflight = std::make_shared<FakePreflight>();
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::shared_ptr<FakeApps> apps = std::make_shared<FakeApps>();
    std::shared_ptr<FakeReservations> reservations = std::make_shared<FakeReservations>(wall);
    std::shared_ptr<FakeUpdates> updates = std::make_shared<FakeUpdates>();
    std::shared_ptr<FakeUsage> usage = std::make_shared<FakeUsage>();
    std::vector<std::string> scheduleCalls;
    // Grows with each host the flow asks for, while sources and schedule hold only the latest;
    // schedule is null until the first one is made.
    int hostsMade = 0;
    std::optional<ScheduleSources> sources;
    std::shared_ptr<FakeSchedule> schedule;  // the last host made
    std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
    std::shared_ptr<FakePreviews> previews = std::make_shared<FakePreviews>();
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeFeedback> feedback;        // none unless a test gives one
    std::shared_ptr<FakeDiagnostics> diagnostics;  // likewise
    std::shared_ptr<FakeAccountService> accountService;
    std::vector<std::string> logLines;
    std::vector<std::shared_ptr<FakeSession>> sessions;
    std::shared_ptr<AppFlow> flow;

    ~FlowFixture() {
        // Answering one gate can send a task on to wait at another that was already emptied in
        // this round, so the gates are gone through four times.
        for (int round = 0; round < 4; ++round) {
            launcher->answers.openAll(std::unexpected(LaunchError("The test is over.")));
            permissions->answers.openAll(BrowserAccess::denied);
            preflight->answers.openAll(false);
            catalog->held.openAll(Catalog{});
            apps->imports.openAll(std::nullopt);
            if (feedback) feedback->answers.openAll(std::unexpected(FeedbackError::offline()));
            if (diagnostics) diagnostics->answers.openAll(std::nullopt);
            for (const auto& session : sessions) session->ending.openAll(SessionStatsSummary{});
        }
    }

    FlowFixture() {
        // Starts the reservations' time level with the scheduler. The two part as soon as the
        // clock advances, unless the test sets moment again.
        reservations->moment = scheduler->now();
        // Notes runs; Chrome shows two windows, Safari one.
        catalog->catalog = Catalog{
            {BrowserListing{chrome,
                            100,
                            BrowserAccess::granted,
                            2,
                            {window("7", {tab("t1"), tab("t2")}), window("8", {tab("t4")}, 1, 100, chrome, 2)},
                            false},
             BrowserListing{safari, 200, BrowserAccess::granted, 1, {window("9", {tab("s1")}, 1, 200, safari)}, false}},
            {AppItem{"com.example.Notes", "Notes", 1, std::nullopt, 300}}};
    }

    // Copies the pointers as they are now. A feedback, diagnostics or account service assigned
    // after make never reaches the flow and counts as not offered.
    Services services() {
        return Services(catalog, permissions, preflight, launcher, loginItem, store, apps, scheduler, wall, previews,
                        diagnostics, feedback, accountService, nullptr, nullptr, nullptr);
    }

    AppFlow& make() {
        // The log callback and the schedule maker both capture this, so the fixture must not be
        // copied or moved once the flow exists.
        flow = AppFlow::create(
            services(), [this](const std::string& line) { logLines.push_back(line); },
            AppFlow::Neighbours{reservations, updates, usage, makeSchedule(), account});
        return *flow;
    }

    ScheduleHostMaker makeSchedule() {
        return [this](ScheduleSources given) {
            ++hostsMade;
            sources = std::move(given);
            schedule = std::make_shared<FakeSchedule>(scheduleCalls);
            return schedule;
        };
    }

    // Opens the sheet, waits for its rows and clears the first row's pick.
    void openSheet(SheetSource source = SheetSource::menuBar) {
        flow->openSheet(source);
        // Lets the catalogue load finish so that the rows are there. If a test holds the
        // catalogue, they arrive only when it opens that gate.
        settle();
        // startWith toggles its rows, so one that was still picked would be switched off by it and
        // not on.
        flow->sheet().clearPicks();
    }

    // Picks rows on the open sheet and presses start.
    void startWith(std::initializer_list<std::string> rowIDs) {
        for (const auto& id : rowIDs) flow->sheet().togglePick(id);
        flow->start();
        // Brings the flow as far as the launcher's gate when nothing stops it earlier, which is
        // what answerLaunch needs.
        settle();
    }

    // Answers the launch with a new session and lets the flow begin it.
    std::shared_ptr<FakeSession> answerLaunch() {
        auto session = std::make_shared<FakeSession>();
        // Kept here so that the destructor can answer an end that is still held, even if the test
        // has dropped its own pointer.
        sessions.push_back(session);
        launcher->answers.open(LaunchResult(session));
        return session;
    }

    // A session on Notes of the given length and difficulty, running.
    std::shared_ptr<FakeSession> runSession(std::int64_t minutes = 25, ExitMode mode = ExitMode::easy) {
        // A test that needs other services or neighbours builds the flow first, and that one is
        // then used.
        if (!flow) make();
        openSheet();
        // Difficulty and length have to be set before startWith, as the launcher gets its plan
        // from there.
        flow->sheet().setExitMode(mode);
        customLength(minutes);
        startWith({notes});
        return answerLaunch();
    }

    void customLength(std::int64_t minutes) {
        flow->sheet().toggleMenu(StartSheetModel::Menu::duration);
        flow->sheet().toggleCustomWheel();
        // The wheel takes hours and minutes apart: 25 becomes 0 and 25, 90 becomes 1 and 30.
        flow->sheet().setWheel(minutes / 60, minutes % 60);
        flow->sheet().confirmWheel();
    }

    void advance(double seconds) {
        // Timers that fall due only get to run their work in the settle that follows. The time
        // given by the reservations stays where it is.
        clock.advance(seconds);
        settle();
    }

    // Row IDs as the sheet forms them: "a:" and the bundle ID for an app, "w:" with the bundle ID,
    // the listing's number and the window's ID for a browser window. They have to match the
    // catalogue set in the constructor, so Chrome's window 7 under number 100 ends in /100/7.
    inline static const std::string notes = "a:com.example.Notes";
    inline static const std::string chromeWindow7 = "w:com.google.Chrome/100/7";
    inline static const std::string chromeWindow8 = "w:com.google.Chrome/100/8";
    inline static const std::string safariWindow9 = "w:com.apple.Safari/200/9";
};

}  // namespace tarnhollow::testing::flow
