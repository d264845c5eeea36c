// `AppFlow`, the root model of the core: one observable object, created once
// at start-up with the `Services` record and a log sink, that every view
// binds to and the app shell drives. It owns the phase machine of a focus
// session, from the start sheet through the browser-permission and preflight
// steps, the launch, the running session with its clock, breaks and exit
// flow, to the summary, and around it the menu-bar icon's state, the start
// sheet's opening and catalogue, and the focus-now page.
//
// Rules every operation keeps:
// - An operation first tests the phase and the record it needs and silently
//   does nothing outside them; re-entrancy is kept out by that state (a
//   `waiting` step, a `resolving` flag, a launch handle), not by locks.
// - Nothing throws: a failed service answer becomes a phase change, a text
//   and a usage count.
// - Asynchronous work runs as main-thread jobs that hold the flow weakly and,
//   when they resume, check that the state they were started for still holds.
// - Settings change only through `changePreferences`, which saves once and
//   only when the record really changed.
// - Engine-facing session steps (pause, resume, end) are never awaited by the
//   action that asks for them: the flow changes its own state at once and
//   queues the step on its lifecycle chain, which runs them one at a time.
//
// Main thread only. Create it with `create`, which hands back the shared
// owner the running session and the timers refer to weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowCore/Domain/ExitFlow.h"
#include "TarnhollowCore/Domain/Plan.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Domain/Problems.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowCore/Flow/AllowedAppsPicker.h"
#include "TarnhollowCore/Flow/AppFlowNeighbours.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"
#include "TarnhollowCore/Flow/CatalogCache.h"
#include "TarnhollowCore/Flow/FlowJob.h"
#include "TarnhollowCore/Flow/Previews.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowCore/Flow/StartSheetModel.h"
#include "TarnhollowCore/Flow/TelemetryCenter.h"
#include "TarnhollowCore/Flow/UpdateCenter.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::core {

class AppFlow final : public Observable,
                      public SessionEvents,
                      public UpdateHost,
                      public ReservationHost,
                      public std::enable_shared_from_this<AppFlow> {
public:
    using Note = std::function<void(const std::string&)>;
    using Tour = TourStep;

    // Where the session flow stands.
    enum class Phase { idle, sheet, permission, preflight, starting, session, onBreak, ending, summary };
    // The floating surface's page.
    enum class Page { main, settings, gallery, previews };

    // The browser-permission card, while the phase is `permission`.
    struct Permission {
        enum class Step { explain, waiting, denied, granted };
        enum class Origin { panel, start };

        BrowserRef browser;
        Step step = Step::explain;
        Origin origin = Origin::start;
        bool deniedOnce = false;

        std::string status() const;
        std::string primaryLabel() const;

        friend bool operator==(const Permission&, const Permission&) = default;
    };

    // The preflight card, while the phase is `preflight`.
    struct Preflight {
        SessionPlan plan;
        std::optional<PreflightIssue> issue;
        bool resolving = false;

        friend bool operator==(const Preflight&, const Preflight&) = default;
    };

    // The running session.
    struct Active {
        SessionPlan plan;
        SessionClock clock;
        ExitFlow exit;
        std::optional<SessionProblem> problem;
        std::optional<std::string> problemApp;  // the app's name, as the session reports it
        std::optional<Date> breakEndsAt;
        std::optional<Date> problemSince;
        double safetyExitAfter = 0;  // seconds the current run of problems must last

        friend bool operator==(const Active&, const Active&) = default;
    };

    // The centres around the flow. Without a reservation, update or
    // usage-count port the flow makes the real centre over the services; an
    // absent schedule or window port is one with nothing to do (see
    // AppFlowNeighbours.h).
    struct Neighbours {
        std::shared_ptr<FlowReservations> reservations;
        std::shared_ptr<FlowUpdates> updates;
        std::shared_ptr<FlowUsageCounts> usage;
        std::shared_ptr<FlowSchedule> schedule;
        std::shared_ptr<FlowWindow> window;
    };

    // Builds the flow and runs its start steps (usage-count consent record,
    // reservation look). Never fails.
    static std::shared_ptr<AppFlow> create(Services services, Note note, Neighbours neighbours = {});
    ~AppFlow() override;

    // ---- State ------------------------------------------------------------

    Phase phase() const { return phase_; }
    Page page() const { return page_; }
    const std::optional<std::int64_t>& fullScreenPreview() const { return fullScreenPreview_; }
    // The preferences in force (a copy of the saved record).
    Preferences preferences() const { return chosen_; }
    bool hasFinishedASession() const { return chosen_.hasFinishedASession; }
    const std::optional<Permission>& permission() const { return permission_; }
    const std::optional<Preflight>& preflight() const { return preflight_; }
    const std::optional<Active>& active() const { return active_; }
    const std::optional<SessionSummary>& summary() const { return summary_; }
    bool summaryDetailsOpen() const { return summaryDetailsOpen_; }
    bool menuOpen() const { return menuOpen_; }
    std::int64_t confirmSummons() const { return confirmSummons_; }
    Date now() const { return now_; }
    bool settingsRevealsUpdates() const { return settingsRevealsUpdates_; }
    const std::optional<Tour>& tour() const { return tour_; }

    StartSheetModel& sheet() const { return *sheet_; }
    SessionScreen& screen() const { return *screen_; }
    Thumbnails& thumbnails() const { return *thumbnails_; }
    AllowedAppsPicker& allowedPicker() const { return *allowedPicker_; }
    const CatalogCache& catalog() const { return *catalog_; }
    const Note& note() const { return note_; }
    // The centres the flow made; none when the app shell handed in its own
    // ports.
    const std::shared_ptr<ReservationCenter>& reservations() const { return reservationCenter_; }
    const std::shared_ptr<UpdateCenter>& updates() const { return updateCenter_; }
    const std::shared_ptr<TelemetryCenter>& telemetry() const { return telemetryCenter_; }

    // Nothing is going on: no sheet, card, session or summary, no launch, no
    // tour, no full-screen preview.
    bool isQuiet() const;

    // ---- As the update centre's host -----------------------------------------

    UpdateMoment updateMoment() const override;
    void saveUpdates(const UpdatePreferences& preferences) override;
    void clearForUpdate() override;
    void note(const std::string& line) override { log(line); }
    void record(const TelemetryEvent& event) override { neighbours_.usage->record(event); }

    // ---- As the reservation centre's host ------------------------------------

    ReservationMoment reservationMoment() const override;
    void saveReservations(const std::vector<Reservation>& reservations, const OccurrenceLog& log,
                          const ReservationSettings& settings) override;
    // Starts the reservation's session: its apps are opened first, then the
    // plan goes through the preflight and the launch.
    void beginReservation(const Reservation& reservation, std::int64_t minutes) override;
    void endSessionForReservation() override;
    // The running session may give way to a reservation.
    bool mayEndForReservation() const;

    // ---- The road to a session ----------------------------------------------

    // The sheet's start action: plans in the calendar on the scheduled tab;
    // otherwise builds the plan and walks the permission and preflight steps.
    void start();
    // The tab panel's allow button: the permission step for the cursor's browser.
    void allowTabs();
    void permissionPrimary();
    void openPermissionSettings();
    void backToSheet();
    void resolvePreflight();
    void preflightStart();
    // Wall-clock end times for the sheet's length, the custom wheel and the
    // running session (empty outside a session).
    std::optional<std::string> endsAtText() const;
    std::string wheelEndsAtText() const;
    std::string endsAtSessionText() const;

    // ---- The running session -------------------------------------------------

    // The session ticker's action.
    void tick();
    bool safetyExitOpen() const;
    using SessionEvents::session;
    void session(std::optional<SessionProblem> problem, std::optional<std::string> app) override;
    void sessionExitHotKeyPressed() override;

    void menuEnd();
    bool confirming() const;
    void keepFocusing();
    void typed(const std::string& text);
    void confirmEnd();
    void takeBreak();
    void endBreak();
    // The Escape key; true when handled.
    bool escape();

    void toggleSummaryDetails();
    void dismissSummary();
    // The quit path: ends a running session without a summary once every
    // queued session step has run. The app shell waits for it.
    platform::dispatch::Task<void> shutdown();
    // Whether a queued or launching job is still under way (for the quit
    // path and tests).
    bool busy() const;

    // ---- Menu-bar icon and its menu -------------------------------------

    StatusIcon statusIcon() const;
    void statusItemClicked();
    bool canOpenFromMenu() const;
    bool openSettingsFromMenu();
    void checkForUpdatesFromMenu();
    // The sheet's settings button.
    void openSettings();

    // ---- Start sheet ---------------------------------------------------------

    void openSheet(SheetSource source) override;
    void closeSheet();
    void setSheetTab(StartSheetModel::Tab tab);
    bool canStart() const;
    void planYourWeek();
    void chooseExitMode(ExitMode mode);
    void chooseMenuItem(int index);
    void openRow(const std::string& rowID);
    void toggleWhole();

    // ---- Focus-now page ------------------------------------------------------

    const std::map<std::string, std::vector<SavedPage>>& focusNowPages() const { return focusNowPages_; }
    const std::vector<std::string>& focusNowPickOrder() const { return focusNowPickOrder_; }
    bool focusNowPrepared() const { return focusNowPrepared_; }
    std::int64_t focusNowMinutes() const;
    const std::vector<AllowedApp>& focusNowApps() const { return sheet_->appChoices(); }
    std::set<std::string> focusNowSelected() const;

    void prepareFocusNow();
    // Stops the page's minute ticker (the main window, when it closes or
    // shows another page).
    void stopFocusNowTicker();
    void reloadCatalog();
    void setFocusNowLength(std::int64_t minutes);
    void setFocusNowUntil(Date date);
    void pickFocusNowApp(const AllowedApp& app);
    void removeFocusNowApp(const std::string& bundleID);
    void clickRow(const std::string& rowID);
    void setWhole(bool whole);
    void toggleTab(const std::string& tabID);
    void startFocusNow();

    bool focusNowWhole(const std::string& bundleID) const;
    void setFocusNowWhole(bool whole, const BrowserRef& browser);
    void toggleFocusNowTab(const std::string& tabID, const WindowItem& window);
    void addFocusNowPage(const SavedPage& page, const BrowserRef& browser);
    void removeFocusNowPage(const SavedPage& page, const BrowserRef& browser);
    void allowFocusNowTabs(const BrowserRef& browser);

private:
    AppFlow(Services services, Note note, Neighbours neighbours);
    void startUp();

    FlowReservations& reservationPort() const { return *neighbours_.reservations; }
    FlowUpdates& updatePort() const { return *neighbours_.updates; }
    void countEvent(TelemetryEvent::Value event) const;
    void log(const std::string& line) const;
    template <class Edit>
    void changePreferences(Edit&& edit) {
        Preferences copy = chosen_;
        std::forward<Edit>(edit)(copy);
        if (copy == chosen_) return;
        set(chosen_, copy, "chosen");
        services_.store->save(copy);
    }

    void setPhase(Phase phase) { set(phase_, phase, "phase"); }
    void setActive(std::optional<Active> active) { set(active_, std::move(active), "active"); }
    void setMenuOpen(bool open) { set(menuOpen_, open, "menuOpen"); }
    void setNow(Date now) { set(now_, now, "now"); }
    void summonConfirm() { set(confirmSummons_, confirmSummons_ + 1, "confirmSummons"); }

    // The road.
    std::optional<SessionPlan> makePlan() const;
    void proceed(SessionPlan plan);
    BackdropChoice backdropChoice() const;
    void beginPermission(const BrowserRef& browser, Permission::Origin origin);
    static platform::dispatch::Task<void> askPermission(std::weak_ptr<AppFlow> weak, BrowserRef browser, Date askedAt);
    static platform::dispatch::Task<void> resolveIssue(std::weak_ptr<AppFlow> weak, PreflightIssue issue);
    void launch(SessionPlan plan);
    static platform::dispatch::Task<void> runLaunch(std::weak_ptr<AppFlow> weak, SessionPlan plan);
    void began(std::shared_ptr<RunningSession> session, const SessionPlan& plan);
    static platform::dispatch::Task<void> startReservation(std::weak_ptr<AppFlow> weak, SessionPlan plan,
                                                           std::vector<ReservedApp> apps);

    // The running session.
    void pushDeadline();
    void refreshScreen();
    bool mayEndAtAll() const;
    void enqueue(std::function<platform::dispatch::Task<void>()> operation);
    static platform::dispatch::Task<void> chained(std::optional<FlowJob> previous,
                                                  std::function<platform::dispatch::Task<void>()> operation);
    void finish(bool early);
    static platform::dispatch::Task<void> endOperation(std::weak_ptr<AppFlow> weak,
                                                       std::shared_ptr<RunningSession> session, bool early,
                                                       Active active, std::int64_t minutesDone);
    static std::int64_t minutesOf(double seconds);

    // The sheet.
    bool dismissSheet();
    void reservationLeftBehind();
    void persistDuration();
    bool sheetFromMenu();
    static platform::dispatch::Task<void> loadCatalog(std::weak_ptr<AppFlow> weak, std::shared_ptr<FlowJob::State> job,
                                                      Date startedAt);
    const std::map<std::string, BrowserRef>& browserLookup();
    void captureThumbnails();
    void dropWholePick(const std::string& bundleID);
    std::int64_t minuteOfDay(Date date) const;

    Phase phase_ = Phase::idle;
    Page page_ = Page::main;
    std::optional<std::int64_t> fullScreenPreview_;
    Preferences chosen_;
    std::optional<Permission> permission_;
    std::optional<Preflight> preflight_;
    std::optional<Active> active_;
    std::optional<SessionSummary> summary_;
    bool summaryDetailsOpen_ = false;
    bool menuOpen_ = false;
    std::int64_t confirmSummons_ = 0;
    Date now_;
    std::shared_ptr<StartSheetModel> sheet_;
    std::map<std::string, std::vector<SavedPage>> focusNowPages_;
    std::vector<std::string> focusNowPickOrder_;
    bool focusNowPrepared_ = false;
    bool focusNowStarting_ = false;
    bool focusNowCatalog_ = false;
    bool focusNowPermission_ = false;
    std::shared_ptr<Cancellable> focusNowTick_;
    std::int64_t focusNowLength_ = 60;
    std::optional<Date> focusNowDeadline_;
    std::shared_ptr<AllowedAppsPicker> allowedPicker_;
    std::shared_ptr<SessionScreen> screen_;
    std::shared_ptr<Thumbnails> thumbnails_;
    bool consentCardOwed_ = false;
    Services services_;
    Neighbours neighbours_;
    std::shared_ptr<RunningSession> running_;
    std::shared_ptr<Cancellable> ticker_;
    std::optional<FlowJob> lifecycle_;
    std::optional<FlowJob> launching_;
    bool shuttingDown_ = false;
    std::optional<FlowJob> catalogLoad_;
    std::unique_ptr<CatalogCache> catalog_;
    std::optional<std::pair<std::vector<std::int64_t>, std::map<std::string, BrowserRef>>> browsers_;
    std::optional<Date> sheetOpenedAt_;
    std::optional<SheetSource> sheetSource_;
    std::optional<Date> launchStartedAt_;
    Note note_ = [](const std::string&) {};
    bool settingsRevealsUpdates_ = false;
    std::optional<Tour> tour_;
    std::shared_ptr<ReservationCenter> reservationCenter_;
    std::shared_ptr<UpdateCenter> updateCenter_;
    std::shared_ptr<TelemetryCenter> telemetryCenter_;
};

}  // namespace tarnhollow::core
