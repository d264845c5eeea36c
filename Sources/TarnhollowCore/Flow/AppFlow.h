// `AppFlow`, the root model of the core: one observable object, created once
// at start-up with the `Services` record and a log sink, that every view
// binds to and the app shell drives. It owns the phase machine of a focus
// session, from the start sheet through the browser-permission and preflight
// steps, the launch, the running session with its clock, breaks and exit
// flow, to the summary, and around it the menu-bar icon's state, the start
// sheet's opening and catalogue, the focus-now page, the main window and its
// forms, the settings, the real-previews setup, the feedback form, the
// onboarding tour and the usage-count consent, and the keys and clicks the
// interface hands it.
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
//   only when the record really changed, and takes the change in only when
//   the store wrote it: a refused save leaves the record as it was and
//   raises `preferencesUnsaved` until the next save that works.
// - Engine-facing session steps (pause, resume, end) are never awaited by the
//   action that asks for them: the flow changes its own state at once and
//   queues the step on its lifecycle chain, which runs them one at a time.
//
// Main thread only. Create it with `create`, which hands back the shared
// owner the running session and the timers refer to weakly.
#pragma once

#include <cstdint>
#include <filesystem>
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
#include "TarnhollowCore/Domain/Feedback.h"
#include "TarnhollowCore/Domain/Plan.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Domain/Problems.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowCore/Flow/AllowedAppsPicker.h"
#include "TarnhollowCore/Flow/AppFlowNeighbours.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"
#include "TarnhollowCore/Flow/CatalogCache.h"
#include "TarnhollowCore/Flow/FlowJob.h"
#include "TarnhollowCore/Flow/KeyPress.h"
#include "TarnhollowCore/Flow/Previews.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowCore/Flow/StartSheetModel.h"
#include "TarnhollowCore/Flow/TelemetryCenter.h"
#include "TarnhollowCore/Flow/TodayModel.h"
#include "TarnhollowCore/Flow/UpdateCenter.h"
#include "TarnhollowCore/Flow/WindowState.h"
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
    // A phase's name as logs and reports spell it ("onBreak").
    static std::string_view nameOf(Phase phase);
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
        // Makes the schedule page's host; without one the flow makes the
        // real one over its own reservation centre, when it has one.
        ScheduleHostMaker schedule;
        std::shared_ptr<FlowAccount> account;
    };

    // The real-previews setup page's stage.
    enum class PreviewsSetup { explain, waiting };

    // The settings footer's diagnostics export.
    struct DiagnosticsExport {
        enum class Kind { saved, idle, working, failed };
        Kind kind = Kind::idle;
        std::string path;  // saved
        static DiagnosticsExport saved(std::string path) { return {Kind::saved, std::move(path)}; }
        friend bool operator==(const DiagnosticsExport&, const DiagnosticsExport&) = default;
    };

    // The feedback form.
    struct FeedbackSheet {
        enum class Stage { choosing, writing, sending, sent };
        Stage stage = Stage::choosing;
        std::optional<FeedbackDraft> draft;
        std::optional<std::string> error;
        friend bool operator==(const FeedbackSheet&, const FeedbackSheet&) = default;
    };

    // The tour's permissions card.
    struct TourPermissions {
        enum class Screen { off, waiting, allowed };
        struct Browser {
            BrowserRef browser;
            BrowserAccess access = BrowserAccess::notDetermined;
            bool asking = false;
            friend bool operator==(const Browser&, const Browser&) = default;
        };
        Screen screen = Screen::off;
        std::vector<Browser> browsers;
        bool screenNeedsRestart = false;
        friend bool operator==(const TourPermissions&, const TourPermissions&) = default;
    };

    // Builds the flow and runs its start steps (usage-count consent record,
    // reservation look). Never fails.
    static std::shared_ptr<AppFlow> create(Services services, Note note, Neighbours neighbours = {});
    ~AppFlow() override;

    // ---- State ------------------------------------------------------------

    Phase phase() const { return read(phase_, "phase"); }
    Page page() const { return read(page_, "page"); }
    const std::optional<std::int64_t>& fullScreenPreview() const {
        return read(fullScreenPreview_, "fullScreenPreview");
    }
    // The preferences in force (a copy of the saved record).
    Preferences preferences() const { return read(chosen_, "chosen"); }
    bool hasFinishedASession() const { return read(chosen_, "chosen").hasFinishedASession; }
    const std::optional<Permission>& permission() const { return read(permission_, "permission"); }
    const std::optional<Preflight>& preflight() const { return read(preflight_, "preflight"); }
    const std::optional<Active>& active() const { return read(active_, "active"); }
    const std::optional<SessionSummary>& summary() const { return read(summary_, "summary"); }
    bool summaryDetailsOpen() const { return read(summaryDetailsOpen_, "summaryDetailsOpen"); }
    bool menuOpen() const { return read(menuOpen_, "menuOpen"); }
    std::int64_t confirmSummons() const { return read(confirmSummons_, "confirmSummons"); }
    Date now() const { return read(now_, "now"); }
    bool settingsRevealsUpdates() const { return read(settingsRevealsUpdates_, "settingsRevealsUpdates"); }
    const std::optional<Tour>& tour() const { return read(tour_, "tour"); }
    WindowState& window() const { return *window_; }
    const std::optional<FeedbackSheet>& feedback() const { return read(feedback_, "feedback"); }
    const std::optional<PreviewsSetup>& previewsSetup() const { return read(previewsSetup_, "previewsSetup"); }
    const TourPermissions& tourPermissions() const { return read(tourPermissions_, "tourPermissions"); }
    bool consentCardOwed() const { return read(consentCardOwed_, "consentCardOwed"); }
    const DiagnosticsExport& diagnosticsExport() const { return read(diagnosticsExport_, "diagnosticsExport"); }
    // The last change could not be written; the settings show the record
    // as it was saved before.
    bool preferencesUnsaved() const { return read(preferencesUnsaved_, "preferencesUnsaved"); }
    const std::shared_ptr<FlowSchedule>& scheduleHost() const { return read(scheduleHost_, "scheduleHost"); }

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
    // tour, no form, no previews setup, no full-screen preview.
    bool isQuiet() const;
    // The updater may quit the app: quiet, and the update window absent or
    // relaunching.
    bool updateMayQuitNow() const;

    // ---- Main window and forms --------------------------------------------

    void openWindow(WindowPage page);
    void closeWindow();
    void showWindow();
    void openWindowFromSheet();
    // Counts the launch, opens the main window on today unless the login
    // item launched the app, and refreshes the account 10 s later.
    void appLaunched(bool atLogin, std::int64_t launchMs);
    bool feedbackAvailable() const;
    bool accountAvailable() const;
    bool formIsInWindow() const;
    bool feedbackOverSheet() const;
    bool accountOverSheet() const;
    void accountBack();
    // The settings page's account row: the account page of an open, idle
    // main window, else the panel over the start sheet. Nothing while a
    // tour runs, a feedback form is open or no account is offered.
    void openAccount(AccountOrigin origin);
    // Refreshes the signed-in account in the background.
    void refreshAccount();

    // ---- Schedule page ----------------------------------------------------

    void showOnSchedule(const std::optional<platform::foundation::UUID>& reservation);
    void reserveAnApp();
    // The today page's model, built again only when its inputs changed;
    // none when the flow was handed a reservation port instead of making
    // its own centre.
    const TodayModel* today();

    // ---- Keys and clicks ----------------------------------------------------

    // True when the key was consumed.
    bool handle(KeyPress key, bool editingText, KeyWindow window);
    // A click in another application, made `madeSecondsAgo` (0 when not
    // known). A click made while the permission card waited leaves it up
    // even when the answer it gave (a switch turned on in the system's
    // settings) reached the app first.
    void clickedOutside(double madeSecondsAgo = 0);
    void clickedInMainWindow();

    // ---- Settings -----------------------------------------------------------

    void closeSettings();
    void updatesRevealed();
    void openGallery();
    void closeGallery();
    void setBackdrop(BackdropKind kind);
    void setBackgroundShapes(std::int64_t value);
    void stepBackgroundShapes(std::int64_t steps);
    void setIntent(std::string_view text);
    void setOwnText(std::string_view text);
    void chooseOwnImage(std::filesystem::path file);
    void setAppIcon(AppIconStyle style);
    void setDefaultExitMode(ExitMode mode);
    bool openAtLogin();
    bool reservationsNeedOpenAtLogin();
    void setOpenAtLogin(bool on);
    std::optional<std::string> versionLine() const;
    void exportDiagnostics();
    void preview(BackdropKind kind);
    void previewStep(std::int64_t step);
    std::optional<BackdropKind> previewKind() const;
    void usePreviewed();
    void closePreview();
    void allow(const AllowedApp& app);
    void disallow(const std::string& bundleID);
    void setAllowSkip(bool allow);
    void setAllowSnooze(bool allow);
    void setHeadsUpLead(HeadsUpLead lead);
    void setAfterSleep(AfterSleep choice);

    // ---- Real previews ------------------------------------------------------

    bool previewsOn() const;
    void openPreviewsSetup();
    void turnOnPreviews();
    void openPreviewSettings();
    void relaunchForPreviews();
    void closePreviewsSetup();
    void turnOffPreviews();

    // ---- Feedback -----------------------------------------------------------

    void openFeedback(std::optional<FeedbackKind> kind);
    void chooseFeedbackKind(FeedbackKind kind);
    void editFeedback(const std::function<void(FeedbackDraft&)>& change);
    void rateFeedback(std::int64_t rating);
    void toggleFeedbackReply();
    void toggleFeedbackDiagnostics();
    // The token of a new screenshot load; attach its bytes with it.
    std::int64_t beginScreenshotLoad();
    void attachScreenshot(std::vector<std::uint8_t> data, std::int64_t token);
    void removeScreenshot();
    void sendFeedback();
    void feedbackBack();
    void closeFeedback();

    // ---- Onboarding tour ------------------------------------------------------

    void startTourIfNeeded();
    void startTour();
    void tourNext();
    void tourBack();
    void endTour();
    void refreshTourPermissions();
    void tourAllowPreviews();
    void tourRestartForPreviews();
    void tourAllow(const BrowserRef& browser);
    // What the demo step's backdrop shows (fresh on each read).
    BackdropProps tourDemoBackdrop() const;

    // ---- Usage-count consent and launch reports ---------------------------------

    bool consentCardShown() const;
    void offerConsentIfNeeded();
    void answerConsent(bool yes);
    void setUsageCounts(bool on);
    void deleteUsageData();
    void viewedWhatIsSent();
    void countCrashReports(const FlowUsageCounts::ReportReader& newerThan);
    void recoveryRan(std::int64_t restored, std::int64_t failed);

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
    // An update service exists (the menu offers a check).
    bool updatesAvailable() const { return updatePort().hasService(); }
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

    const std::map<std::string, std::vector<SavedPage>>& focusNowPages() const {
        return read(focusNowPages_, "focusNowPages");
    }
    const std::vector<std::string>& focusNowPickOrder() const { return read(focusNowPickOrder_, "focusNowPickOrder"); }
    bool focusNowPrepared() const { return read(focusNowPrepared_, "focusNowPrepared"); }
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
    // Every operation that can free or occupy the app ends with one look of
    // the reservation centre, so a reservation that became due meanwhile
    // starts at once. An operation and the ones it calls share that look,
    // taken when the outermost ends (after the phase and tour settle).
    class ReservationLook {
    public:
        explicit ReservationLook(AppFlow& flow) : flow_(flow) { ++flow_.lookDepth_; }
        ~ReservationLook() {
            if (--flow_.lookDepth_ == 0) flow_.reservationPort().evaluate();
        }
        ReservationLook(const ReservationLook&) = delete;
        ReservationLook& operator=(const ReservationLook&) = delete;

    private:
        AppFlow& flow_;
    };
    // A look now, or at the end of the operation under way.
    void lookAtReservations() { ReservationLook look(*this); }
    FlowUpdates& updatePort() const { return *neighbours_.updates; }
    void countEvent(TelemetryEvent::Value event) const;
    void log(const std::string& line) const;
    // True when the record holds the edit (unchanged, or written).
    template <class Edit>
    bool changePreferences(Edit&& edit) {
        Preferences copy = chosen_;
        std::forward<Edit>(edit)(copy);
        if (copy == chosen_) return true;
        if (!services_.store->save(copy)) {
            saveFailures_ += 1;
            set(preferencesUnsaved_, true, "preferencesUnsaved");
            log("preferences: a change was not saved; keeping the saved settings");
            return false;
        }
        set(preferencesUnsaved_, false, "preferencesUnsaved");
        set(chosen_, std::move(copy), "chosen");
        return true;
    }
    // Runs a change the reservation centre saves through the flow; when the
    // store refused it, puts the centre's settings back as they were saved.
    void changeReservationSettings(const std::function<void(FlowReservations&)>& change);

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

    // The main window, the forms and the schedule page.
    void formClosed(WindowPage page);
    void setFeedback(std::optional<FeedbackSheet> sheet);
    void closeAccount();
    std::shared_ptr<FlowSchedule> makeScheduleHost();
    ScheduleSources scheduleSources();
    std::vector<ReservedApp> openReservableApps();
    std::vector<ReservedApp> installedReservableApps();
    ReservedApp reservable(const std::string& bundleID, const std::string& name);
    bool surfaceKey(KeyPress key, bool editingText);
    bool windowEscape();
    std::optional<bool> allowedPickerKey(KeyPress key);
    std::optional<bool> sheetMenuKey(KeyPress key);
    bool sheetMainShowing() const { return phase_ == Phase::sheet && page_ == Page::main; }
    static platform::dispatch::Task<void> importImage(std::weak_ptr<AppFlow> weak, std::filesystem::path file,
                                                      std::int64_t choice);
    static platform::dispatch::Task<void> runExport(std::weak_ptr<AppFlow> weak,
                                                    std::shared_ptr<DiagnosticsService> service);
    void enablePreviews();
    void endPreviewsSetup();
    static platform::dispatch::Task<void> runFeedbackSend(std::weak_ptr<AppFlow> weak, FeedbackDraft draft,
                                                          platform::foundation::UUID key);
    void showTour(Tour step);
    static platform::dispatch::Task<void> askTourBrowser(std::weak_ptr<AppFlow> weak, BrowserRef browser, Date askedAt);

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
    // When the system's answer ended the permission card's wait.
    std::optional<Date> permissionAnsweredAt_;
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
    // The end (a wall-clock second) and time zone the session screen's end
    // time was last written for, and the wall-clock second the zone was
    // last asked in: the ticker runs four times a second, and the text is
    // formatted again only when the wall clock or the zone moved.
    struct UntilWritten {
        long long endsAt = 0;
        double askedAt = 0;
        std::string zone;
    };
    std::optional<UntilWritten> untilWritten_;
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
    std::shared_ptr<WindowState> window_ = std::make_shared<WindowState>();
    std::shared_ptr<FlowSchedule> scheduleHost_;
    std::shared_ptr<FlowAccount> account_;
    std::optional<FeedbackSheet> feedback_;
    std::map<FeedbackKind, FeedbackDraft> keptDrafts_;
    std::optional<std::pair<FeedbackDraft, platform::foundation::UUID>> lastAttempt_;
    std::int64_t screenshotLoad_ = 0;
    std::optional<PreviewsSetup> previewsSetup_;
    Page previewsReturn_ = Page::main;
    std::shared_ptr<Cancellable> previewsPoll_;
    std::optional<Date> screenAskedAt_;
    std::int64_t imageChoice_ = 0;
    std::optional<bool> loginItemEnabled_;
    DiagnosticsExport diagnosticsExport_;
    bool preferencesUnsaved_ = false;
    std::int64_t saveFailures_ = 0;
    std::optional<FlowJob> diagnosticsJob_;
    TourPermissions tourPermissions_;
    std::optional<std::pair<Date, Date>> tourClock_;  // began, step shown
    std::shared_ptr<Cancellable> tourPoll_;
    TodayModelCache todayCache_;
    std::shared_ptr<ReservationCenter> reservationCenter_;
    std::shared_ptr<UpdateCenter> updateCenter_;
    std::shared_ptr<TelemetryCenter> telemetryCenter_;
    int lookDepth_ = 0;  // operations under way that end with a reservation look
};

}  // namespace tarnhollow::core
