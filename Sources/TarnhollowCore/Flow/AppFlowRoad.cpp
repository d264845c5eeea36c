// The road to a session: the plan, the browser-permission and preflight
// steps, the launch and the moment the session begins.
#include <algorithm>
#include <cmath>

#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

// ---- Plan ----------------------------------------------------------------

BackdropChoice AppFlow::backdropChoice() const {
    return BackdropChoice{chosen_.backdrop, chosen_.intent, chosen_.ownImagePath, chosen_.ownText,
                          Quote::at(chosen_.quoteIndex)};
}

// Turns the current choices into a plan, or returns nothing when there is no length or no target.
// While Focus Now is starting, its saved pages are added to the sheet's targets and its own length
// is used.
std::optional<SessionPlan> AppFlow::makePlan() const {
    auto targets = sheet_->targets(chosen_.scope);
    if (focusNowStarting_) {
        for (const auto& [bundleID, pages] : focusNowPages_) {
            if (pages.empty()) continue;
            for (const auto& row : sheet_->rows()) {
                // The first row with this bundle ID decides: the search stops there even if the
                // row is not a browser, and a browser without a row adds no target.
                if (row.bundleID() != bundleID) continue;
                if (auto browser = row.browser()) targets.push_back(PlanTarget::browserPages(*browser, pages));
                break;
            }
        }
    }
    // Only the sheet's length can be missing; the Focus Now length is a plain number.
    const std::optional<std::int64_t> minutes =
        focusNowStarting_ ? std::optional<std::int64_t>(focusNowMinutes()) : sheet_->minutes();
    if (!minutes || targets.empty()) return std::nullopt;
    std::vector<std::string> allowed;
    for (const auto& app : chosen_.allowed) allowed.push_back(app.bundleID);
    return SessionPlan(std::move(targets), *minutes, sheet_->exitMode(), std::move(allowed), backdropChoice(),
                       sheet_->tasks().items());
}

// Runs the checks in order: the tab, the plan, browser permission, then preflight by way of
// proceed. permissionPrimary and preflightStart call it again after their steps, so each round
// builds the plan from the current choices rather than reusing an old one.
void AppFlow::start() {
    ReservationLook look(*this);
    // On the scheduled tab nothing is started; the sheet makes way for the schedule page.
    if (sheet_->tab() == StartSheetModel::Tab::scheduled) {
        if (phase_ == Phase::sheet && dismissSheet()) reservationLeftBehind();
        openWindow(WindowPage::schedule);
        return;
    }
    std::optional<SessionPlan> plan = canStart() ? makePlan() : std::nullopt;
    if (!plan) {
        // The blocked start is counted only when the sheet is showing its now tab outside the
        // tour, so calls from other states stay out of the numbers.
        if (phase_ == Phase::sheet && !tour_ && sheet_->tab() == StartSheetModel::Tab::now) {
            countEvent(TelemetryEvent::SessionStartBlocked{StartBlock::nothingPicked});
        }
        return;
    }
    // Runs only once a plan exists, so a start without one stores no duration, while one held up
    // by permission or preflight already has.
    persistDuration();
    // Only windows and tabs are driven through automation; a whole browser or
    // its saved pages need no permission here.
    for (const auto& target : plan->targets) {
        std::optional<BrowserRef> browser;
        if (const auto* tabs = target.as<PlanTarget::BrowserTabs>()) browser = tabs->window.browser;
        if (const auto* window = target.as<PlanTarget::BrowserWindow>()) browser = window->window.browser;
        // The first browser without access stops the start. Once it is granted, start runs again
        // and finds the next one, so two such browsers lead to two permission steps in turn.
        if (!browser || services_.permissions->access(*browser) == BrowserAccess::granted) continue;
        countEvent(TelemetryEvent::SessionStartBlocked{StartBlock::permissionMissing});
        beginPermission(*browser, Permission::Origin::start);
        return;
    }
    proceed(std::move(*plan));
}

// The last gate before a launch, shared by the sheet's start and by reservations. Only the first
// issue is kept with the plan; resolveIssue looks for further ones after that one is solved.
void AppFlow::proceed(SessionPlan plan) {
    auto issues = services_.preflight->issues(plan);
    if (issues.empty()) {
        launch(std::move(plan));
        return;
    }
    countEvent(TelemetryEvent::SessionStartBlocked{StartBlock::preflightRunningTwice});
    set(preflight_, std::optional<Preflight>(Preflight{std::move(plan), issues.front(), false}), "preflight");
    setPhase(Phase::preflight);
}

// ---- Permission step -----------------------------------------------------

void AppFlow::beginPermission(const BrowserRef& browser, Permission::Origin origin) {
    // A permission step may open over the sheet or the main window, never
    // over a session, a break or the summary: that would strand the session
    // outside the phase machine.
    if (phase_ != Phase::idle && phase_ != Phase::sheet) return;
    // Access that was never decided opens on the explanation. Access already granted or denied
    // skips it, and an earlier denial is remembered in deniedOnce.
    const BrowserAccess access = services_.permissions->access(browser);
    Permission record{browser, Permission::Step::explain, origin, access == BrowserAccess::denied};
    if (access == BrowserAccess::granted) record.step = Permission::Step::granted;
    if (access == BrowserAccess::denied) record.step = Permission::Step::denied;
    set(permission_, std::optional<Permission>(record), "permission");
    permissionAnsweredAt_.reset();
    setPhase(Phase::permission);
}

// Opens the permission step for the browser in the row under the cursor. The panel origin makes
// the granted step return to the sheet and reload the catalog instead of starting a session.
void AppFlow::allowTabs() {
    if (phase_ != Phase::sheet) return;
    auto row = sheet_->cursorRow();
    if (!row) return;
    if (auto browser = row->browser()) beginPermission(*browser, Permission::Origin::panel);
}

// One button serves every step: it asks, does nothing while an answer is pending, looks again
// after a denial, or leaves the step once access is granted.
void AppFlow::permissionPrimary() {
    if (phase_ != Phase::permission || !permission_) return;
    Permission record = *permission_;
    switch (record.step) {
        case Permission::Step::explain: {
            // Set before the request goes out, so that a second press lands in the waiting case
            // and does not ask twice.
            record.step = Permission::Step::waiting;
            set(permission_, std::optional<Permission>(record), "permission");
            askPermission(weak_from_this(), record.browser, services_.scheduler->now()).detach();
            return;
        }
        case Permission::Step::waiting: return;
        case Permission::Step::denied:
            // After a denial no new request is made. The access is only read again, which picks up
            // a grant given elsewhere in the meantime.
            if (services_.permissions->access(record.browser) != BrowserAccess::granted) return;
            reloadCatalog();
            record.step = Permission::Step::granted;
            set(permission_, std::optional<Permission>(record), "permission");
            return;
        case Permission::Step::granted: {
            set(permission_, std::optional<Permission>(), "permission");
            // The phase has to leave permission before start runs, because beginPermission refuses
            // to open from the permission phase and the next browser would never be asked about.
            // The flag is read here and cleared just after.
            setPhase(focusNowPermission_ ? Phase::idle : Phase::sheet);
            set(focusNowPermission_, false, "focusNowPermission");
            if (record.origin == Permission::Origin::start) {
                start();
            } else {
                reloadCatalog();
            }
            return;
        }
    }
}

// Waits for the answer while holding the permission service but not the flow, then counts the
// answer and applies it to the step if that step is still showing.
dispatch::Task<void> AppFlow::askPermission(std::weak_ptr<AppFlow> weak, BrowserRef browser, Date askedAt) {
    std::shared_ptr<PermissionService> port;
    if (auto flow = weak.lock()) port = flow->services_.permissions;
    if (!port) co_return;
    const BrowserAccess answer = co_await port->request(browser);
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    if (!flow) co_return;
    // An undecided result is no answer and is not counted. The count comes before the phase check,
    // so an answer given after the person left the step is still included.
    if (answer != BrowserAccess::notDetermined) {
        // A clock that moved backwards would give a negative wait, which is counted as zero below.
        const double seconds = flow->services_.scheduler->now() - askedAt;
        flow->countEvent(TelemetryEvent::PermissionResult{
            PermissionKind::automation, telemetryBrowser(browser.bundleID),
            answer == BrowserAccess::granted ? PermissionAnswer::granted : PermissionAnswer::denied,
            static_cast<std::int64_t>(std::max(0.0, seconds)), PermissionFrom::sheet});
    }
    // The answer is shown only on the step for the same browser; going back, or opening the step
    // for another browser meanwhile, drops it.
    if (flow->phase_ != Phase::permission || !flow->permission_ || flow->permission_->browser != browser) co_return;
    Permission record = *flow->permission_;
    flow->permissionAnsweredAt_ = flow->services_.scheduler->now();
    switch (answer) {
        case BrowserAccess::granted:
            flow->reloadCatalog();
            record.step = Permission::Step::granted;
            break;
        // Returning to the explanation lets the primary button ask again.
        case BrowserAccess::notDetermined: record.step = Permission::Step::explain; break;
        case BrowserAccess::denied:
            record.step = Permission::Step::denied;
            record.deniedOnce = true;
            break;
    }
    flow->set(flow->permission_, std::optional<Permission>(record), "permission");
}

void AppFlow::openPermissionSettings() {
    if (permission_) services_.permissions->openSettings(permission_->browser);
}

// Leaves the permission or preflight step. A starting reservation or a Focus Now request goes to
// idle, anything else back to the sheet; the reservation is then left behind and the sheet opened
// anew with the reservation as its source.
void AppFlow::backToSheet() {
    if (phase_ != Phase::permission && phase_ != Phase::preflight) return;
    // Read before reservationLeftBehind is called, since the answer is needed both for the phase
    // and for the last line.
    const bool reservationStarting = reservationPort().isStarting();
    set(permission_, std::optional<Permission>(), "permission");
    set(preflight_, std::optional<Preflight>(), "preflight");
    setPhase(reservationStarting || focusNowPermission_ ? Phase::idle : Phase::sheet);
    set(focusNowPermission_, false, "focusNowPermission");
    reservationLeftBehind();
    if (reservationStarting) openSheet(SheetSource::reservation);
}

// ---- Preflight step ------------------------------------------------------

void AppFlow::resolvePreflight() {
    // Refusing while resolving is set keeps a second press from starting another attempt on the
    // same issue.
    if (phase_ != Phase::preflight || !preflight_ || !preflight_->issue || preflight_->resolving) return;
    Preflight record = *preflight_;
    record.resolving = true;
    const PreflightIssue issue = *record.issue;
    set(preflight_, std::optional<Preflight>(std::move(record)), "preflight");
    // The job is detached and holds the flow weakly; resolveIssue checks on its return that the
    // preflight step is still there.
    resolveIssue(weak_from_this(), issue).detach();
}

dispatch::Task<void> AppFlow::resolveIssue(std::weak_ptr<AppFlow> weak, PreflightIssue issue) {
    std::shared_ptr<PreflightService> port;
    if (auto flow = weak.lock()) port = flow->services_.preflight;
    if (!port) co_return;
    const bool resolved = co_await port->resolve(issue);
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    if (!flow || flow->phase_ != Phase::preflight || !flow->preflight_) co_return;
    Preflight record = *flow->preflight_;
    // Cleared whether or not the attempt worked, so a failed one leaves the issue in place and the
    // button usable again.
    record.resolving = false;
    if (resolved) {
        // The plan is checked afresh instead of merely dropping the solved issue. With two issues,
        // solving the first brings up the second; when none is left, the empty issue lets
        // preflightStart go on.
        auto issues = flow->services_.preflight->issues(record.plan);
        record.issue = issues.empty() ? std::nullopt : std::optional<PreflightIssue>(issues.front());
    }
    flow->set(flow->preflight_, std::optional<Preflight>(std::move(record)), "preflight");
}

void AppFlow::preflightStart() {
    if (phase_ != Phase::preflight || !preflight_ || preflight_->issue || preflight_->resolving) return;
    // Copied out before the record that holds it is cleared.
    SessionPlan plan = preflight_->plan;
    set(preflight_, std::optional<Preflight>(), "preflight");
    // A reservation launches its recorded plan directly, because start would build a plan from the
    // sheet's choices. The ordinary road does go back through start, which repeats the permission
    // and preflight checks.
    if (reservationPort().isStarting()) {
        launch(std::move(plan));
        return;
    }
    setPhase(Phase::sheet);
    start();
}

// ---- End-time texts --------------------------------------------------------

std::optional<std::string> AppFlow::endsAtText() const {
    const auto minutes = sheet_->minutes();
    if (!minutes) return std::nullopt;
    // The end is a time of day, so it counts from the wall clock: 45 minutes add 2700 seconds to
    // it.
    return services_.wallClock.string(services_.scheduler->wallNow() + static_cast<double>(*minutes) * 60);
}

std::string AppFlow::wheelEndsAtText() const {
    return services_.wallClock.string(services_.scheduler->wallNow() +
                                      static_cast<double>(sheet_->wheelMinutes()) * 60);
}

std::string AppFlow::endsAtSessionText() const {
    if (!active()) return {};
    // The time left comes from the session's own clock, and only the result is placed on the wall
    // clock. An adjusted system time therefore moves the text but not the length of the session.
    return services_.wallClock.string(services_.scheduler->wallNow() + active()->clock.remaining(now()));
}

// ---- Launch and begin -----------------------------------------------------

void AppFlow::launch(SessionPlan plan) {
    // Once the app is quitting no new session may begin; shutdown waits only for the launch it
    // already knows of.
    if (shuttingDown_) return;
    // runLaunch accepts the started session only if it finds this phase on its return.
    setPhase(Phase::starting);
    set(consentCardOwed_, false, "consentCardOwed");
    setMenuOpen(false);
    thumbnails_->clear();
    const double seconds = static_cast<double>(plan.minutes) * 60;
    // Starts from the current props, so fields not named here keep their values. A plan of 50
    // minutes shows 3000 seconds remaining at fraction 0.
    BackdropProps props = screen_->props();
    props.kind = plan.backdrop.kind;
    props.time = TimeText::clock(seconds);
    props.remaining = seconds;
    props.until = services_.wallClock.string(services_.scheduler->wallNow() + seconds);
    props.fraction = 0;
    props.quote = plan.backdrop.quote;
    props.intent = plan.backdrop.intent;
    props.imagePath = plan.backdrop.ownImagePath;
    props.text = plan.backdrop.ownText;
    props.tasks = plan.tasks;
    screen_->setProps(std::move(props));
    screen_->setMessage(std::nullopt);
    screen_->setTargetHidden(false);
    // Kept for began, which measures how long the launch took.
    launchStartedAt_ = services_.scheduler->now();
    // Ahead of the views' answer to the new phase (on a crowded desktop the
    // sheet's takes 10 ms): a person waits for the displays to be covered,
    // and the launcher covers them within its first turn.
    launching_ = FlowJob::startAhead(runLaunch(weak_from_this(), std::move(plan)));
}

// Launches the plan and handles four outcomes: the flow is gone, the session began, the launch
// failed, or the flow moved on meanwhile. In each, a session that did start is either handed to
// began or ended, so none keeps running unowned.
dispatch::Task<void> AppFlow::runLaunch(std::weak_ptr<AppFlow> weak, SessionPlan plan) {
    std::shared_ptr<SessionLauncher> launcher;
    std::shared_ptr<SessionScreen> screen;
    if (auto flow = weak.lock()) {
        launcher = flow->services_.launcher;
        screen = flow->screen_;
    }
    if (!launcher) co_return;
    auto result = co_await launcher->launch(plan, screen);
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    if (!flow) {
        // Nobody is left to run this session: give everything back.
        if (result) co_await (*result)->end("cancelled");
        co_return;
    }
    if (flow->phase_ == Phase::starting) {
        if (result) {
            flow->began(*result, plan);
        } else {
            std::optional<TelemetryBrowser> browser;
            for (const auto& target : plan.targets) {
                // The error names the family of the first browser target; a plan made of apps
                // alone leaves it empty.
                if (target.as<PlanTarget::App>()) continue;
                browser = telemetryBrowser(target.bundleID());
                break;
            }
            flow->countEvent(
                TelemetryEvent::ErrorHandled{ErrorArea::sessionStart, ErrorCode::launchFailed, browser, false});
            // A reservation starts without the sheet, so its failure goes to the reservation port
            // and the flow returns to idle. Otherwise the sheet comes back with the message on it.
            if (flow->reservationPort().isStarting()) {
                flow->setPhase(Phase::idle);
                flow->reservationPort().reservationDidNotStart(result.error().message);
            } else {
                flow->setPhase(Phase::sheet);
                flow->sheet_->setError(result.error().message);
            }
        }
    } else if (result) {
        // The flow moved on (shutdown) while the engine was starting: end the
        // session it did start, once, and count it as cancelled.
        auto session = *result;
        // Released before the wait so that this task does not keep the flow alive while the
        // session ends; it is locked again only for the count.
        flow.reset();
        co_await session->end("cancelled");
        if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
        if (auto again = weak.lock()) {
            again->countEvent(TelemetryEvent::SessionEnded{
                SessionEnd{SessionOutcome::cancelled, 0, plan.minutes, plan.exitMode, 0, 0, 0}});
        }
    }
}

// Takes over the launched session: counts the start, builds the active state, enters the session
// phase, and sets up the deadline and the ticker. The steps that read the active state come after
// it is set.
void AppFlow::began(std::shared_ptr<RunningSession> session, const SessionPlan& plan) {
    running_ = std::move(session);
    const Date startedAt = services_.scheduler->now();

    SessionStart start;
    start.plannedMinutes = plan.minutes;
    start.exitMode = plan.exitMode;
    start.counts = TargetCounts(plan.targets);
    for (const auto& target : plan.targets) {
        if (target.as<PlanTarget::App>()) continue;
        const TelemetryBrowser family = telemetryBrowser(target.bundleID());
        // Two targets from one browser family are listed once.
        if (std::ranges::find(start.browsers, family) == start.browsers.end()) start.browsers.push_back(family);
    }
    // Has to be read before reservationStarted below tells the port that the start is over.
    start.fromReservation = reservationPort().isStarting();
    start.allowedApps = static_cast<std::int64_t>(plan.allowed.size());
    start.backdrop = plan.backdrop.kind;
    // Seconds become whole milliseconds, so a launch of 0.8 seconds is counted as 800; without a
    // start mark the field is left as it was.
    if (launchStartedAt_)
        start.startMs = std::max<std::int64_t>(0, std::llround((startedAt - *launchStartedAt_) * 1000));
    countEvent(TelemetryEvent::SessionStarted{start});

    reservationPort().reservationStarted();
    // The clock's start and the flow's present moment are the same value, so the first deadline
    // and the first screen show the full length.
    setNow(startedAt);
    const double total = std::max(0.0, static_cast<double>(plan.minutes) * 60);
    setActive(Active{plan, SessionClock(total, startedAt), ExitFlow(plan.exitMode)});
    // Moves on to the quote for the next plan; the running session keeps the one stored in its own
    // plan.
    changePreferences([](Preferences& p) { p.quoteIndex = Quote::next(p.quoteIndex); });
    setPhase(Phase::session);
    if (scheduleHost_) scheduleHost_->refresh();
    screen_->setActive(true);
    running_->setEvents(std::weak_ptr<SessionEvents>(weak_from_this()));
    // Needs both running_ and the active state, and returns without effect if either is missing.
    pushDeadline();
    // Forgets the end time written for the previous session, so that refreshScreen formats it
    // anew.
    untilWritten_.reset();
    std::weak_ptr<AppFlow> weak = weak_from_this();
    // Four ticks a second keep the end of the session or of a break within about a quarter second.
    // The weak capture prevents the repeating job from keeping the flow alive.
    ticker_ = services_.scheduler->every(0.25, [weak] {
        if (auto flow = weak.lock()) flow->tick();
    });
    // Draws at once instead of leaving the launch values up until the first tick.
    refreshScreen();
}

}  // namespace tarnhollow::core
