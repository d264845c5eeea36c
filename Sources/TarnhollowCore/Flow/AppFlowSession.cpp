// The running session: the ticker, the deadline handed to the engine, the
// session screen, reported problems, the exit chord, breaks and the exit
// confirmation, the end with its summary, and the quit path.
#include <algorithm>
#include <cmath>
#include <utility>

#include "TarnhollowCore/Domain/Copy/CopySession.h"
#include "TarnhollowCore/Domain/SharedWords.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

std::string_view AppFlow::nameOf(Phase phase) {
    switch (phase) {
        case Phase::idle: return "idle";
        case Phase::sheet: return "sheet";
        case Phase::permission: return "permission";
        case Phase::preflight: return "preflight";
        case Phase::starting: return "starting";
        case Phase::session: return "session";
        case Phase::onBreak: return "onBreak";
        case Phase::ending: return "ending";
        case Phase::summary: return "summary";
    }
    return "";
}

namespace {

std::string_view caseName(ExitFlow::Press press) {
    switch (press) {
        case ExitFlow::Press::armed: return "armed";
        case ExitFlow::Press::confirm: return "confirm";
        case ExitFlow::Press::summon: return "summon";
    }
    return "";
}

// Joins names for a message: A and B become "A, B", and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

}  // namespace

// Rounds to the nearest minute with halves going up: 89 seconds count as 1 minute and 90 as 2.
std::int64_t AppFlow::minutesOf(double seconds) { return std::llround(seconds / 60); }

// ---- Clock, deadline and screen ---------------------------------------------

void AppFlow::tick() {
    if (!active_) return;
    // Every check in this tick, and the screen drawn from it, uses this one reading of the time.
    setNow(services_.scheduler->now());
    // A break can only run out in the break phase and the session only in the session phase, so
    // the session never ends while its clock is paused.
    if (phase_ == Phase::onBreak && active_->breakEndsAt && now_ >= *active_->breakEndsAt) {
        endBreak();
        // endBreak refreshes the screen itself.
        return;
    }
    if (phase_ == Phase::session && active_->clock.remaining(now_) <= 0) {
        finish(false);
        return;
    }
    refreshScreen();
}

// Gives the engine the longest time the session may still need, as a number of seconds rather than
// a date. It is pushed again whenever a break starts or ends.
void AppFlow::pushDeadline() {
    if (!active_ || !running_) return;
    const double breakRemainder = active_->breakEndsAt ? std::max(0.0, *active_->breakEndsAt - now_) : 0.0;
    // Breaks not yet taken are included: with 1200 seconds left and two breaks to spare, the
    // engine gets 1200 plus twice the break length. If they are never taken, tick ends the session
    // before that.
    const double spareBreaks =
        active_->exit.mode() == ExitMode::breaks ? active_->exit.breaksLeft() * ExitRules::breakLength : 0.0;
    running_->setDeadline(active_->clock.remaining(now_) + breakRemainder + spareBreaks);
}

void AppFlow::refreshScreen() {
    if (!active_) return;
    const double remaining = active_->clock.remaining(now_);
    // Rounding up keeps a started second on display: 59.2 seconds left show as 60.
    const double shown = std::ceil(remaining);
    BackdropProps props = screen_->props();
    props.time = TimeText::clock(remaining);
    props.remaining = shown;
    const Date wallNow = services_.scheduler->wallNow();
    const Date ends = wallNow + remaining;
    // The end is compared in whole seconds, because the sum of two moving clocks varies slightly
    // from tick to tick and would otherwise cause the text to be formatted each time.
    const long long endsAt = std::llround(ends.timeIntervalSinceReferenceDate);
    const double second = std::floor(wallNow.timeIntervalSinceReferenceDate);
    // The zone is asked once a wall second, so that a change of it shows
    // within a second; the text is formatted only when it could differ.
    const bool askZone = !untilWritten_ || untilWritten_->askedAt != second;
    // Between two questions the last known zone is carried along, so the comparison below sees a
    // change only when one was really found.
    UntilWritten written{endsAt, second, askZone ? services_.wallClock.calendar().timeZone() : untilWritten_->zone};
    if (!untilWritten_ || untilWritten_->endsAt != endsAt || untilWritten_->zone != written.zone || props.until.empty()) {
        props.until = services_.wallClock.string(ends);
    }
    // Stored only after the comparison, which needs the previous values.
    untilWritten_ = std::move(written);
    // Uses the rounded seconds, so the bar moves in whole-second steps: of 1500 seconds with
    // 1499.2 left, it still stands at 0. A total of zero counts as complete and is not divided by.
    props.fraction = active_->clock.total() > 0 ? 1 - shown / active_->clock.total() : 1;
    screen_->setProps(std::move(props));

    std::optional<std::string> message;
    // An armed exit outranks a reported problem, since it awaits the next press. With neither, the
    // empty message clears the old one.
    if (active_->exit.isArmed(now_)) {
        message = Copy::armed(active_->plan.exitMode, safetyExitOpen());
    } else if (active_->problem) {
        // A problem reported without an app is worded for every app in the plan.
        const std::string app = active_->problemApp ? *active_->problemApp : joined(active_->plan.appNames());
        message = Copy::message(*active_->problem, app, mayEndAtAll());
    }
    screen_->setMessage(std::move(message));
    screen_->setTargetHidden(active_->problem.has_value());
}

// Opens once a problem has lasted long enough: with problemSince at 100 and a wait of 30 seconds,
// from 130 on. It is closed during a break, whatever the problem's age.
bool AppFlow::safetyExitOpen() const {
    return active() && phase() == Phase::session && active()->problemSince &&
           now() - *active()->problemSince >= active()->safetyExitAfter;
}

// Tells the problem message whether this session has any way out at present. Typing mode counts as
// having one even before the text is typed; confirmEnd still asks for it.
bool AppFlow::mayEndAtAll() const {
    if (!active_) return false;
    if (active_->exit.mode() == ExitMode::easy || active_->exit.mode() == ExitMode::typing) return true;
    return safetyExitOpen();
}

// ---- Reports from the running session ------------------------------------------

void AppFlow::session(std::optional<SessionProblem> problem, std::optional<std::string> app) {
    // A report that arrives after the session's state was cleared is ignored.
    if (!active_) return;
    // The engine may repeat a report; an unchanged one is neither counted nor drawn again.
    if (problem == active_->problem && app == active_->problemApp) return;
    Active next = *active_;
    // When the problem is gone its start goes too, so a later problem has to wait out the safety
    // time from its own beginning.
    if (!problem) {
        next.problem.reset();
        next.problemApp.reset();
        next.problemSince.reset();
        next.safetyExitAfter = 0;
        setActive(std::move(next));
        refreshScreen();
        return;
    }
    // Counted only when the kind of problem changes, not when the same problem moves to another
    // app.
    if (problem != active_->problem) {
        // The browser concerned: the target the app's name points at, else
        // the plan's first target.
        const PlanTarget* target = &next.plan.targets.front();
        for (const auto& candidate : next.plan.targets) {
            if (app && candidate.appName() == *app) {
                target = &candidate;
                break;
            }
        }
        std::optional<TelemetryBrowser> browser;
        if (!target->as<PlanTarget::App>()) browser = telemetryBrowser(target->bundleID());
        countEvent(TelemetryEvent::SessionProblemSeen{problemKind(*problem), browser});
    }
    next.problemApp = std::move(app);
    // One problem turning into another keeps the first start time, so the wait for the safety exit
    // does not begin again.
    if (!next.problemSince) next.problemSince = services_.scheduler->now();
    // The longest wait seen so far holds. If a problem with a wait of 20 seconds is followed by
    // one with 60, the exit opens 60 seconds after the first began, and going back to 20 does not
    // shorten it.
    next.safetyExitAfter = std::max(next.safetyExitAfter, ExitRules::safetyExitAfter(*problem));
    next.problem = std::move(problem);
    setActive(std::move(next));
    refreshScreen();
}

void AppFlow::sessionExitHotKeyPressed() {
    if (!active_ || phase_ != Phase::session) {
        log("exit hot key pressed outside a session (" + std::string(nameOf(phase_)) + ")");
        return;
    }
    // The last tick may be up to a quarter second old, and whether a press arms or confirms
    // depends on the time.
    setNow(services_.scheduler->now());
    Active next = *active_;
    // The press is worked out on a copy. Arming and confirming store it with setActive; summoning
    // leaves the active state untouched.
    const ExitFlow::Press press = next.exit.hotKey(now_);
    log("exit hot key: " + std::string(caseName(press)));
    switch (press) {
        case ExitFlow::Press::armed:
            setActive(std::move(next));
            refreshScreen();
            return;
        case ExitFlow::Press::confirm:
            setMenuOpen(false);
            summonConfirm();
            setActive(std::move(next));
            refreshScreen();
            return;
        case ExitFlow::Press::summon: summonConfirm(); return;
    }
}

// ---- The exit confirmation and breaks ------------------------------------------

void AppFlow::menuEnd() {
    if (!active_ || phase_ != Phase::session) return;
    setMenuOpen(false);
    Active next = *active_;
    // The menu goes straight to the confirmation, without the arming press the hot key may need
    // first.
    next.exit.openConfirm();
    summonConfirm();
    setActive(std::move(next));
    refreshScreen();
}

// The phase counts as well as the exit state, so a confirmation left open does not show once the
// session is on a break or ending.
bool AppFlow::confirming() const { return phase() == Phase::session && active() && active()->exit.confirming(); }

void AppFlow::keepFocusing() {
    if (!active_ || !active_->exit.confirming()) return;
    Active next = *active_;
    next.exit.closeConfirm();
    setActive(std::move(next));
}

void AppFlow::typed(const std::string& text) {
    if (!active_ || phase_ != Phase::session) return;
    Active next = *active_;
    // Only the text is recorded here; confirmEnd decides whether it is complete.
    next.exit.type(text);
    setActive(std::move(next));
}

// Ends the session if its exit mode allows it now. Easy mode always does, typing mode needs the
// finished text or the safety exit, and the other two need the safety exit.
void AppFlow::confirmEnd() {
    if (!active_ || phase_ != Phase::session || !active_->exit.confirming()) return;
    // safetyExitOpen compares against this stored time, so it is brought up to date first.
    setNow(services_.scheduler->now());
    switch (active_->exit.mode()) {
        case ExitMode::easy: finish(true); return;
        case ExitMode::typing:
            if (active_->exit.typingComplete() || safetyExitOpen()) finish(true);
            return;
        case ExitMode::breaks:
        case ExitMode::impossible:
            if (safetyExitOpen()) finish(true);
            return;
    }
}

void AppFlow::takeBreak() {
    if (!active_ || phase_ != Phase::session) return;
    Active next = *active_;
    // The exit flow decides whether a break is to be had; on a refusal the changed copy is dropped
    // and nothing is counted or paused.
    if (!next.exit.takeBreak()) return;
    const Date at = services_.scheduler->now();
    // The number is worked out after the break was taken: with 3 per session and 2 left, this is
    // break 1.
    countEvent(TelemetryEvent::SessionBreak{true, ExitRules::breaksPerSession - next.exit.breaksLeft(),
                                            static_cast<std::int64_t>(ExitRules::breakLength / 60)});
    // The clock stops and the break's end is measured from the same moment, so no time is lost or
    // counted twice between them.
    next.clock.pause(at);
    next.breakEndsAt = at + ExitRules::breakLength;
    setActive(std::move(next));
    setNow(at);
    setPhase(Phase::onBreak);
    setMenuOpen(false);
    screen_->setActive(false);
    // Comes after setActive and setNow, because the deadline is computed from the break's end and
    // the stored time.
    pushDeadline();
    std::weak_ptr<AppFlow> weak = weak_from_this();
    // The engine is paused through the queue, so pause, resume and end reach it in the order they
    // were asked for. The session is looked up only when the job runs; if finish has taken it by
    // then, there is nothing to pause.
    enqueue([weak]() -> dispatch::Task<void> {
        auto flow = weak.lock();
        auto session = flow ? flow->running_ : nullptr;
        flow.reset();
        if (session) co_await session->pause();
    });
}

void AppFlow::endBreak() {
    if (!active_ || phase_ != Phase::onBreak) return;
    const Date at = services_.scheduler->now();
    Active next = *active_;
    if (next.breakEndsAt) {
        // The break's start is not stored but derived from its planned end. A break ended 60
        // seconds early therefore counts as the break length less 60 seconds.
        const double spent = at - (*next.breakEndsAt - ExitRules::breakLength);
        countEvent(TelemetryEvent::SessionBreak{false, ExitRules::breaksPerSession - next.exit.breaksLeft(),
                                                minutesOf(spent)});
    }
    next.clock.resume(at);
    // Without this, pushDeadline would add the rest of a break that is already over.
    next.breakEndsAt.reset();
    setActive(std::move(next));
    setNow(at);
    setPhase(Phase::session);
    screen_->setActive(true);
    pushDeadline();
    refreshScreen();
    std::weak_ptr<AppFlow> weak = weak_from_this();
    enqueue([weak]() -> dispatch::Task<void> {
        auto flow = weak.lock();
        auto session = flow ? flow->running_ : nullptr;
        flow.reset();
        if (session) co_await session->resume();
    });
}

// Closes one layer per press, starting with what lies on top, and tells the caller whether the key
// was used. Consent, tour, feedback, account and preview come before anything the phase decides.
bool AppFlow::escape() {
    ReservationLook look(*this);
    // The consent question must be answered.
    if (tour_ == Tour::consent) return true;
    // The consent card may also be owed outside the tour; the key is swallowed then too.
    if (consentCardOwed_ && !tour_) return true;
    if (tour_) {
        endTour();
        return true;
    }
    if (feedback_) {
        closeFeedback();
        return true;
    }
    if (account_ && account_->isOpen()) {
        accountBack();
        return true;
    }
    if (fullScreenPreview_) {
        set(fullScreenPreview_, std::optional<std::int64_t>(), "fullScreenPreview");
        return true;
    }
    switch (phase_) {
        case Phase::sheet:
            switch (page_) {
                case Page::previews: closePreviewsSetup(); return true;
                case Page::settings: set(page_, Page::main, "page"); return true;
                // The gallery steps back to the settings, the settings to the main page, and only
                // the main page closes the sheet.
                case Page::gallery: set(page_, Page::settings, "page"); return true;
                case Page::main:
                    // An open menu goes first, then the panel, then the sheet itself.
                    if (sheet_->menu()) {
                        sheet_->closeMenu();
                    } else if (sheet_->panelOpen()) {
                        sheet_->setPanelOpen(false);
                        sheet_->dropPanelHover();
                    } else {
                        closeSheet();
                    }
                    return true;
            }
            return true;
        case Phase::permission:
        case Phase::preflight: backToSheet(); return true;
        case Phase::session:
            if (menuOpen_) {
                setMenuOpen(false);
                return true;
            }
            if (confirming()) {
                keepFocusing();
                return true;
            }
            // With nothing left to close, the key is passed on unused; it never ends a session.
            return false;
        case Phase::summary: dismissSummary(); return true;
        case Phase::idle:
        case Phase::starting:
        case Phase::onBreak:
        case Phase::ending: return false;
    }
    return false;
}

// ---- Ending -------------------------------------------------------------------

void AppFlow::enqueue(std::function<dispatch::Task<void>()> operation) {
    // The previous job moves into the new one, which makes lifecycle_ the tail of the chain:
    // waiting for it waits for every operation queued before it.
    std::optional<FlowJob> previous = std::exchange(lifecycle_, std::nullopt);
    lifecycle_ = FlowJob::start(chained(std::move(previous), std::move(operation)));
}

// The operation is kept in this task's frame until it has finished, because a coroutine lambda
// reads its captures from the function object, which must not go away first.
dispatch::Task<void> AppFlow::chained(std::optional<FlowJob> previous,
                                      std::function<dispatch::Task<void>()> operation) {
    if (previous) co_await previous->wait();
    co_await operation();
}

// Begins the end of a session, early or by time. The state and the screen change at once, while
// stopping the engine and building the summary wait their turn in endOperation.
void AppFlow::finish(bool early) {
    ReservationLook look(*this);
    // The phase becomes ending below, so a second call returns here and the session is ended once.
    if (!active_ || (phase_ != Phase::session && phase_ != Phase::onBreak)) return;
    if (ticker_) ticker_->cancel();
    const Date at = services_.scheduler->now();
    // A form floating over the session does not outlive it.
    if (!formIsInWindow() && feedback_) setFeedback(std::nullopt);
    setPhase(Phase::ending);
    setMenuOpen(false);
    screen_->setActive(false);
    const std::int64_t planned = active_->plan.minutes;
    // An early end counts the minutes on the session's clock, never more than planned: 750 seconds
    // of a 25-minute plan count as 13. A session that ran out counts as its full plan.
    const std::int64_t done = early ? std::min(minutesOf(active_->clock.elapsed(at)), planned) : planned;
    // Taking the session out of the flow turns a queued pause or resume into a no-op and leaves
    // this end as its one remaining user.
    auto session = std::exchange(running_, nullptr);
    changePreferences([](Preferences& p) { p.hasFinishedASession = true; });
    std::weak_ptr<AppFlow> weak = weak_from_this();
    // Copied for the queued job, which reads the plan after a wait during which active_ might
    // change.
    Active ended = *active_;
    enqueue([weak, session, early, ended, done]() { return endOperation(weak, session, early, ended, done); });
}

dispatch::Task<void> AppFlow::endOperation(std::weak_ptr<AppFlow> weak, std::shared_ptr<RunningSession> session,
                                           bool early, Active active, std::int64_t minutesDone) {
    SessionStatsSummary stats;
    // Without a session the statistics keep their initial values, and the summary is still shown.
    if (session) stats = co_await session->end(early ? "ended early" : "time is up");
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    if (!flow) co_return;
    const SessionPlan& plan = active.plan;
    flow->countEvent(TelemetryEvent::SessionEnded{
        SessionEnd{early ? SessionOutcome::endedEarly : SessionOutcome::timeUp, minutesDone, plan.minutes,
                   plan.exitMode, stats.appsKeptAway, stats.pagesSentBack, stats.reopens}});
    const auto names = plan.appNames();
    // A single app is named; several share one general wording.
    const std::string appName = names.size() == 1 ? names.front() : std::string(words::yourApps);
    flow->set(flow->summary_,
              std::optional<SessionSummary>(
                  SessionSummary{early, minutesDone, plan.minutes, plan.summaryTarget(), appName, stats}),
              "summary");
    flow->setActive(std::nullopt);
    flow->setPhase(Phase::summary);
    if (flow->scheduleHost_) flow->scheduleHost_->refresh();
    // Comes last because reservationMoment answers free only after the phase has become summary.
    flow->lookAtReservations();
}

void AppFlow::toggleSummaryDetails() { set(summaryDetailsOpen_, !summaryDetailsOpen_, "summaryDetailsOpen"); }

void AppFlow::dismissSummary() {
    if (phase_ != Phase::summary) return;
    // Told while the summary and its phase are still in place.
    updatePort().summaryClosing();
    set(summary_, std::optional<SessionSummary>(), "summary");
    set(summaryDetailsOpen_, false, "summaryDetailsOpen");
    setPhase(Phase::idle);
}

dispatch::Task<void> AppFlow::shutdown() {
    // The quit path holds the flow itself: it must outlive this task.
    auto self = shared_from_this();
    // Set before the first wait, so that from here on launch refuses new sessions and
    // reservationMoment reports busy.
    shuttingDown_ = true;
    if (scheduleHost_) scheduleHost_->flush();
    // A launch under way then finds that the flow has moved on, ends the session it started and
    // counts it as cancelled.
    if (phase_ == Phase::starting) setPhase(Phase::ending);
    // After this wait no launch can still hand over a session behind the quit path's back.
    if (launching_) co_await launching_->wait();
    if (ticker_) ticker_->cancel();
    // Taken before the queue is waited for, so pause and resume jobs still in it find no session.
    // If finish took it earlier, it is empty here, and endOperation, waited for next, does the
    // ending and the count.
    auto session = std::exchange(running_, nullptr);
    if (lifecycle_) co_await lifecycle_->wait();
    if (!session) co_return;
    const SessionStatsSummary stats = co_await session->end("Tarnhollow quit");
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    if (!active_) co_return;
    const Date at = services_.scheduler->now();
    const SessionPlan& plan = active_->plan;
    // The same rounding and upper limit as for an early end in finish.
    const std::int64_t done = std::min(plan.minutes, minutesOf(active_->clock.elapsed(at)));
    countEvent(TelemetryEvent::SessionEnded{SessionEnd{SessionOutcome::quit, done, plan.minutes, plan.exitMode,
                                                       stats.appsKeptAway, stats.pagesSentBack, stats.reopens}});
}

}  // namespace tarnhollow::core
