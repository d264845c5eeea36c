// The flow as the reservation centre's host: what the flow is doing, saving
// the reservations, starting a reserved session and giving way to one.
#include <algorithm>

#include "TarnhollowCore/Domain/Copy/CopyMainWindow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

// Answers whether a reserved session could start at this moment. The tour and a shutdown outrank
// the phase, so even an idle flow reports busy during either of them.
ReservationMoment AppFlow::reservationMoment() const {
    if (tour_ || shuttingDown_) return ReservationMoment::busy();
    switch (phase_) {
        case Phase::idle:
        case Phase::summary: return ReservationMoment::free();
        case Phase::sheet:
        case Phase::permission:
        case Phase::preflight: return ReservationMoment::open();
        case Phase::starting:
        case Phase::ending: return ReservationMoment::busy();
        case Phase::session: return ReservationMoment::session(mayEndForReservation());
        // A break never offers to give way, in step with endSessionForReservation, which acts only
        // in the session phase.
        case Phase::onBreak: return ReservationMoment::session(false);
    }
    return ReservationMoment::busy();
}

// An easy plan may be ended at any time; any other exit mode has to wait until a lasting problem
// has opened the safety exit.
bool AppFlow::mayEndForReservation() const {
    if (active_ && active_->plan.exitMode == ExitMode::easy) return true;
    return safetyExitOpen();
}

void AppFlow::saveReservations(const std::vector<Reservation>& reservations, const OccurrenceLog& log,
                               const ReservationSettings& settings) {
    changePreferences([&](Preferences& p) {
        p.reservations = reservations;
        p.reservationLog = log;
        p.reservationSettings = settings;
    });
}

// Clears a summary or an open sheet step out of the way, then reads the phase again: whatever is
// still not idle, such as a running session, is refused as busy through the port.
void AppFlow::beginReservation(const Reservation& reservation, std::int64_t minutes) {
    if (phase_ == Phase::summary) dismissSummary();
    if (phase_ == Phase::sheet || phase_ == Phase::permission || phase_ == Phase::preflight) dismissSheet();
    if (phase_ != Phase::idle) {
        reservationPort().reservationDidNotStart(std::string(Copy::reservationBusy));
        return;
    }
    std::vector<PlanTarget> targets;
    const auto apps = reservation.apps();
    for (const auto& app : apps) {
        if (!app.isBrowser) {
            targets.push_back(PlanTarget::app(AppItem{app.bundleID, app.name, 0, std::nullopt, 0}));
            continue;
        }
        const BrowserRef browser{app.bundleID, app.name, app.name};
        auto pages = reservation.pagesFor(app);
        // A browser without reserved pages is kept as a whole; otherwise the session is limited to
        // those pages.
        targets.push_back(pages.empty() ? PlanTarget::browserWhole(browser)
                                        : PlanTarget::browserPages(browser, std::move(pages)));
    }
    if (targets.empty()) {
        // Nothing to keep open: such a reservation cannot run a session.
        reservationPort().reservationDidNotStart(std::string(Copy::reservationNotStarted));
        return;
    }
    std::vector<std::string> allowed;
    // Adds a bundle ID once and keeps the order of first appearance: a and b from the sheet's
    // choices followed by b and c from the reservation give a, b, c.
    const auto allow = [&allowed](const std::string& bundleID) {
        if (std::ranges::find(allowed, bundleID) == allowed.end()) allowed.push_back(bundleID);
    };
    for (const auto& app : chosen_.allowed) allow(app.bundleID);
    for (const auto& app : reservation.allowedApps) allow(app.bundleID);
    SessionPlan plan(std::move(targets), minutes, reservation.difficulty, std::move(allowed), backdropChoice(), {});
    // The phase must be starting before the job runs, because startReservation carries on with the
    // plan only if it still finds that phase.
    setPhase(Phase::starting);
    setMenuOpen(false);
    launching_ = FlowJob::start(startReservation(weak_from_this(), std::move(plan), apps));
}

// Opens the reserved apps one after another, then hands the plan to proceed. The flow is held
// weakly and locked again after each wait, so this task does not keep it alive while an app opens.
dispatch::Task<void> AppFlow::startReservation(std::weak_ptr<AppFlow> weak, SessionPlan plan,
                                               std::vector<ReservedApp> apps) {
    std::shared_ptr<ReservationAppService> opener;
    if (auto flow = weak.lock()) opener = flow->services_.reservationApps;
    if (opener) {
        for (const auto& app : apps) {
            const bool opened = co_await opener->open(app.bundleID);
            // The opener may resume on another thread, and the flow's state is touched on the main
            // thread only.
            if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
            auto flow = weak.lock();
            if (!flow) co_return;
            // An app that fails to open is only logged and does not stop the start.
            if (!opened) flow->log("reservations: " + app.name + " didn't open by itself; the session opens it");
        }
    }
    auto flow = weak.lock();
    if (!flow) co_return;
    // The phase can change during the waits above; shutdown, for one, turns starting into ending.
    if (flow->phase_ == Phase::starting) {
        flow->proceed(std::move(plan));
    } else {
        flow->reservationLeftBehind();
    }
}

void AppFlow::endSessionForReservation() {
    // The right to end is checked again here, since the phase or the problem may have changed
    // after reservationMoment gave its answer.
    if (phase_ == Phase::session && mayEndForReservation()) finish(true);
}

}  // namespace tarnhollow::core
