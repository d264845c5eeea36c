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
    for (int round = 0; round < 16; ++round) dispatch::RunLoop::main().drain();
}

// An answer a test gives later.
template <class T>
class Gate {
public:
    Task<T> wait() {
        auto& slot = pending_.emplace_back();
        co_return co_await dispatch::withContinuation<T>(
            [&slot](dispatch::Continuation<T> c) { slot.emplace(std::move(c)); });
    }
    std::size_t waiting() const { return pending_.size() - opened_; }
    // Answers the oldest unanswered wait.
    void open(T value) {
        pending_.at(opened_++)->resume(std::move(value));
        settle();
    }
    // Answers every wait still open, so no suspended task outlives the test.
    void openAll(const T& value) {
        while (opened_ < pending_.size()) {
            if (pending_[opened_]) {
                open(value);
            } else {
                ++opened_;
            }
        }
    }

private:
    std::deque<std::optional<dispatch::Continuation<T>>> pending_;
    std::size_t opened_ = 0;
};

inline std::string wallText(Date date) {
    return std::to_string(static_cast<long long>(date.timeIntervalSinceReferenceDate));
}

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
        if (holdEnd) co_return co_await ending.wait();
        co_return stats;
    }
    void setDeadline(double secondsFromNow) override { deadlines.push_back(secondsFromNow); }

    std::vector<std::string> calls;
    std::vector<double> deadlines;
    SessionStatsSummary stats{3, 1, 2, 4};
    bool holdEnd = false;
    Gate<SessionStatsSummary> ending;
    std::weak_ptr<SessionEvents> events_;
};

using LaunchResult = std::expected<std::shared_ptr<RunningSession>, LaunchError>;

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
        ++loads;
        if (hold) co_return co_await held.wait();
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
        auto found = states.find(browser.bundleID);
        return found == states.end() ? BrowserAccess::granted : found->second;
    }
    Task<BrowserAccess> request(BrowserRef browser) override {
        requested.push_back(browser.bundleID);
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
    void save(const Preferences& preferences) override {
        stored = preferences;
        saves.push_back(preferences);
    }
    Preferences stored;
    std::vector<Preferences> saves;
};

class FakeApps final : public AppDirectory {
public:
    std::vector<AllowedApp> apps() override { return installed; }
    std::int64_t installedVersion() const override { return 1; }
    Task<std::optional<std::string>> importImage(std::filesystem::path) override { co_return std::nullopt; }
    void keepOnlyImage(const std::string&) override {}
    std::vector<AllowedApp> installed;
};

class FakePreviews final : public PreviewService {
public:
    bool isAllowed() const override { return false; }
    void requestAccess() override {}
    void openSettings() override {}
    void relaunch() override {}
    Task<std::optional<WindowImage>> capture(PreviewTarget, std::int64_t) override { co_return std::nullopt; }
};

class FakeLoginItem final : public LoginItemService {
public:
    bool isEnabled() const override { return false; }
    bool setEnabled(bool enabled) override { return enabled; }
};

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
    void evaluate() override { calls.push_back("evaluate"); }
    std::optional<std::string> badge() const override { return badgeText; }
    Date now() const override { return moment; }
    const WallClock& wallClock() const override { return clock_; }

    bool starting = false;
    std::optional<std::string> badgeText;
    Date moment;
    std::vector<std::string> calls;

private:
    WallClock clock_;
};

class FakeUpdates final : public FlowUpdates {
public:
    bool statusItemClicked() override {
        calls.push_back("clicked");
        return cardAnswer;
    }
    void summaryClosing() override { calls.push_back("summary closing"); }
    void clearCheckResult() override { calls.push_back("clear check"); }
    bool hasService() const override { return service; }
    void checkNow() override { calls.push_back("check now"); }
    bool cardAnswer = false;
    bool service = true;
    std::vector<std::string> calls;
};

class FakeUsage final : public FlowUsageCounts {
public:
    void begin(Save) override {}
    void record(const TelemetryEvent& event) override { events.push_back(event); }

    template <class Case>
    std::vector<Case> all() const {
        std::vector<Case> found;
        for (const auto& event : events) {
            if (const auto* value = event.as<Case>()) found.push_back(*value);
        }
        return found;
    }

    std::vector<TelemetryEvent> events;
};

class FakeSchedule final : public FlowSchedule {
public:
    void refresh() override { calls.push_back("refresh"); }
    void flush() override { calls.push_back("flush"); }
    std::vector<std::string> calls;
};

class FakeWindow final : public FlowWindow {
public:
    void openSchedule() override { ++scheduleOpened; }
    int scheduleOpened = 0;
};

inline const BrowserRef chrome = sheet::chrome;
inline const BrowserRef safari = sheet::safari;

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
    std::shared_ptr<FakeSchedule> schedule = std::make_shared<FakeSchedule>();
    std::shared_ptr<FakeWindow> mainWindow = std::make_shared<FakeWindow>();
    std::vector<std::string> logLines;
    std::vector<std::shared_ptr<FakeSession>> sessions;
    std::shared_ptr<AppFlow> flow;

    ~FlowFixture() {
        for (int round = 0; round < 4; ++round) {
            launcher->answers.openAll(std::unexpected(LaunchError("The test is over.")));
            permissions->answers.openAll(BrowserAccess::denied);
            preflight->answers.openAll(false);
            catalog->held.openAll(Catalog{});
            for (const auto& session : sessions) session->ending.openAll(SessionStatsSummary{});
        }
    }

    FlowFixture() {
        reservations->moment = scheduler->now();
        // Notes runs; Chrome shows two windows, Safari one.
        catalog->catalog = Catalog{
            {BrowserListing{chrome, 100, BrowserAccess::granted, 2,
                            {window("7", {tab("t1"), tab("t2")}), window("8", {tab("t4")}, 1, 100, chrome, 2)}, false},
             BrowserListing{safari, 200, BrowserAccess::granted, 1, {window("9", {tab("s1")}, 1, 200, safari)}, false}},
            {AppItem{"com.example.Notes", "Notes", 1, std::nullopt, 300}}};
    }

    Services services() {
        return Services(catalog, permissions, preflight, launcher, std::make_shared<FakeLoginItem>(), store, apps,
                        scheduler, wall, std::make_shared<FakePreviews>(), nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr);
    }

    AppFlow& make() {
        flow = AppFlow::create(services(), [this](const std::string& line) { logLines.push_back(line); },
                               AppFlow::Neighbours{reservations, updates, usage, schedule, mainWindow});
        return *flow;
    }

    // Opens the sheet, waits for its rows and clears the first row's pick.
    void openSheet(SheetSource source = SheetSource::menuBar) {
        flow->openSheet(source);
        settle();
        flow->sheet().clearPicks();
    }

    // Picks rows on the open sheet and presses start.
    void startWith(std::initializer_list<std::string> rowIDs) {
        for (const auto& id : rowIDs) flow->sheet().togglePick(id);
        flow->start();
        settle();
    }

    // Answers the launch with a new session and lets the flow begin it.
    std::shared_ptr<FakeSession> answerLaunch() {
        auto session = std::make_shared<FakeSession>();
        sessions.push_back(session);
        launcher->answers.open(LaunchResult(session));
        return session;
    }

    // A session on Notes of the given length and difficulty, running.
    std::shared_ptr<FakeSession> runSession(std::int64_t minutes = 25, ExitMode mode = ExitMode::easy) {
        if (!flow) make();
        openSheet();
        flow->sheet().setExitMode(mode);
        customLength(minutes);
        startWith({notes});
        return answerLaunch();
    }

    void customLength(std::int64_t minutes) {
        flow->sheet().toggleMenu(StartSheetModel::Menu::duration);
        flow->sheet().toggleCustomWheel();
        flow->sheet().setWheel(minutes / 60, minutes % 60);
        flow->sheet().confirmWheel();
    }

    void advance(double seconds) {
        clock.advance(seconds);
        settle();
    }

    inline static const std::string notes = "a:com.example.Notes";
    inline static const std::string chromeWindow7 = "w:com.google.Chrome/100/7";
    inline static const std::string chromeWindow8 = "w:com.google.Chrome/100/8";
    inline static const std::string safariWindow9 = "w:com.apple.Safari/200/9";
};

}  // namespace tarnhollow::testing::flow
