// The onboarding tour: which step shows, moving forward and back, the start
// sheet opening and closing under the steps explained on it, the demo
// backdrop, the permissions card with its one-second poll and its reopen
// for screen recording, and the tour's usage counts.
#include "TarnhollowCore/Flow/AppFlow.h"

#include <algorithm>

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

namespace {
// Cuts fractions off and turns negative spans into 0: 4.9 gives 4, and -2 gives 0.
std::int64_t wholeSeconds(double seconds) { return seconds > 0 ? static_cast<std::int64_t>(seconds) : 0; }
}  // namespace

void AppFlow::showTour(Tour step) {
    const Date now = services_.scheduler->now();
    // tourClock_ holds when the tour began and when the current step began. If the tour began at
    // 100 and the step at 130, a new step at 142 reports 12 seconds and leaves 100 and 142, so
    // endTour can still measure the whole tour.
    const std::int64_t onPrevious = tourClock_ ? wholeSeconds(now - tourClock_->second) : 0;
    countEvent(TelemetryEvent::TourStepShown{step, onPrevious});
    tourClock_.emplace(tourClock_ ? tourClock_->first : now, now);
    set(tour_, std::optional<Tour>(step), "tour");
    sheet_->setPanelOpen(false);
    sheet_->dropPanelHover();
    // The poll belongs to the permissions step alone. Cancelling it on each step change also keeps
    // a second one from running when that step is shown again.
    if (tourPoll_) tourPoll_->cancel();
    tourPoll_.reset();
    if (step == Tour::permissions) {
        // Fills the card at once instead of leaving it to the poll.
        refreshTourPermissions();
        std::weak_ptr<AppFlow> weak = weak_from_this();
        tourPoll_ = services_.scheduler->every(1, [weak] {
            if (auto flow = weak.lock()) flow->refreshTourPermissions();
        });
        return;
    }
    // Reached on the other steps only: showing the permissions step keeps tourResume, so a
    // relaunch from there comes back to it.
    changePreferences([](Preferences& p) { p.tourResume = false; });
}

void AppFlow::tourNext() {
    ReservationLook look(*this);
    if (!tour_) return;
    switch (*tour_) {
        case Tour::welcome: showTour(Tour::demo); return;
        case Tour::demo: showTour(Tour::menuBar); return;
        case Tour::menuBar:
            showTour(Tour::targets);
            openSheet(SheetSource::other);
            return;
        case Tour::targets: showTour(Tour::duration); return;
        case Tour::duration: showTour(Tour::strictness); return;
        case Tour::strictness:
            // The step changes before the sheet closes, because dismissSheet refuses while the
            // current step is explained on the sheet. tourBack keeps the same order when it leaves
            // targets.
            showTour(Tour::permissions);
            closeSheet();
            return;
        case Tour::permissions: showTour(Tour::limits); return;
        case Tour::limits: showTour(Tour::consent); return;
        // Next doesn't pass the consent step, and endTour refuses there too, so neither skips the
        // question.
        case Tour::consent: return;
        case Tour::ready:
            // The tour ends first, so that the sheet opened next is counted with its own source
            // and not the tour's.
            endTour();
            openSheet(SheetSource::other);
            return;
    }
}

void AppFlow::tourBack() {
    ReservationLook look(*this);
    if (!tour_) return;
    switch (*tour_) {
        case Tour::welcome:
        // Permissions is as far back as the later steps can go: from consent, back leads to
        // limits, then permissions, and stops.
        case Tour::permissions: return;
        case Tour::demo: showTour(Tour::welcome); return;
        case Tour::menuBar: showTour(Tour::demo); return;
        case Tour::targets:
            showTour(Tour::menuBar);
            closeSheet();
            return;
        case Tour::duration: showTour(Tour::targets); return;
        case Tour::strictness: showTour(Tour::duration); return;
        case Tour::limits: showTour(Tour::permissions); return;
        case Tour::consent: showTour(Tour::limits); return;
        case Tour::ready: showTour(Tour::consent); return;
    }
}

void AppFlow::startTour() {
    ReservationLook look(*this);
    if (tour_ || (phase_ != Phase::idle && phase_ != Phase::sheet && phase_ != Phase::summary)) return;
    if (phase_ == Phase::summary) dismissSummary();
    showTour(Tour::welcome);
    closeSheet();
}

void AppFlow::startTourIfNeeded() {
    if (tour_ || phase_ != Phase::idle) return;
    // Resuming is checked before tourSeen, so a tour cut short by a relaunch goes on at the
    // permissions step instead of starting over.
    if (chosen_.tourResume) {
        showTour(Tour::permissions);
    } else if (!chosen_.tourSeen) {
        showTour(Tour::welcome);
    }
}

void AppFlow::endTour() {
    ReservationLook look(*this);
    if (!tour_ || *tour_ == Tour::consent) return;
    const Tour step = *tour_;
    if (tourClock_) {
        // The tour counts as completed only from the ready step. Ended elsewhere, it reports the
        // step it was left at.
        countEvent(TelemetryEvent::TourEnded{step == Tour::ready, step,
                                             wholeSeconds(services_.scheduler->now() - tourClock_->first)});
    }
    tourClock_.reset();
    set(tour_, std::optional<Tour>(), "tour");
    if (tourPoll_) tourPoll_->cancel();
    tourPoll_.reset();
    changePreferences([](Preferences& p) {
        p.tourSeen = true;
        p.tourResume = false;
    });
    // Comes after tour_ is cleared, since a step explained on the sheet would otherwise keep the
    // sheet open.
    closeSheet();
}

void AppFlow::refreshTourPermissions() {
    // Built as a copy and set once at the end, so the old browser rows can still be read while the
    // new ones are made.
    TourPermissions card = tourPermissions_;
    if (services_.previews->isAllowed()) {
        // Taking the asked time clears it. The poll comes here every second, and this way a grant
        // is counted once.
        if (auto asked = std::exchange(screenAskedAt_, std::nullopt)) {
            countEvent(TelemetryEvent::PermissionResult{
                PermissionKind::screenRecording, std::nullopt, PermissionAnswer::granted,
                wholeSeconds(services_.scheduler->now() - *asked), PermissionFrom::tour});
        }
        card.screen = TourPermissions::Screen::allowed;
        card.screenNeedsRestart = false;
    } else if (card.screen != TourPermissions::Screen::waiting) {
        card.screen = TourPermissions::Screen::off;
    }
    std::vector<TourPermissions::Browser> rows;
    for (const auto& browser : services_.permissions->installedBrowsers()) {
        // The asking mark lives only in the old rows and is carried over by browser. Without that,
        // the next poll would drop it, and tourAllow would let the same request go out twice.
        bool asking = false;
        for (const auto& row : tourPermissions_.browsers) {
            if (row.browser == browser) asking = row.asking;
        }
        rows.push_back({browser, services_.permissions->access(browser), asking});
    }
    card.browsers = std::move(rows);
    set(tourPermissions_, std::move(card), "tourPermissions");
}

void AppFlow::tourAllowPreviews() {
    if (tour_ != Tour::permissions) return;
    // Saved before access is requested, so that a relaunch after granting it finds the way back to
    // this step.
    changePreferences([](Preferences& p) {
        p.realPreviews = true;
        p.tourResume = true;
    });
    if (services_.previews->isAllowed()) {
        refreshTourPermissions();
        return;
    }
    services_.previews->requestAccess();
    TourPermissions card = tourPermissions_;
    card.screen = TourPermissions::Screen::waiting;
    set(tourPermissions_, std::move(card), "tourPermissions");
    const Date askedAt = services_.scheduler->now();
    screenAskedAt_ = askedAt;
    std::weak_ptr<AppFlow> weak = weak_from_this();
    // If the card is still waiting after six seconds, it says a restart is needed. Leaving the
    // step or a grant in the meantime makes this do nothing.
    services_.scheduler->after(6, [weak, askedAt] {
        auto flow = weak.lock();
        if (!flow || flow->tour_ != Tour::permissions ||
            flow->tourPermissions_.screen != TourPermissions::Screen::waiting) {
            return;
        }
        TourPermissions card = flow->tourPermissions_;
        card.screenNeedsRestart = true;
        flow->set(flow->tourPermissions_, std::move(card), "tourPermissions");
        // This request now has its result, so a grant the poll sees later isn't counted as a
        // second one.
        flow->screenAskedAt_.reset();
        flow->countEvent(TelemetryEvent::PermissionResult{
            PermissionKind::screenRecording, std::nullopt, PermissionAnswer::needsRestart,
            wholeSeconds(flow->services_.scheduler->now() - askedAt), PermissionFrom::tour});
    });
}

void AppFlow::tourRestartForPreviews() {
    if (tour_ != Tour::permissions) return;
    changePreferences([](Preferences& p) { p.tourResume = true; });
    relaunchForPreviews();
}

void AppFlow::tourAllow(const BrowserRef& browser) {
    if (tour_ != Tour::permissions) return;
    auto& rows = tourPermissions_.browsers;
    auto row = std::ranges::find_if(rows, [&](const TourPermissions::Browser& r) { return r.browser == browser; });
    if (row == rows.end() || row->asking) return;
    // A denied browser is sent to the system's settings instead of being asked again. Its row
    // isn't marked as asking, since no answer will come back through askTourBrowser.
    if (row->access == BrowserAccess::denied) {
        services_.permissions->openSettings(browser);
        return;
    }
    edit(
        tourPermissions_, [&](TourPermissions&) { row->asking = true; }, "tourPermissions");
    FlowJob::start(askTourBrowser(weak_from_this(), browser, services_.scheduler->now()));
}

BackdropProps AppFlow::tourDemoBackdrop() const {
    BackdropProps props;
    props.kind = BackdropKind::timer;
    // Uses the same remaining time and fraction as statusIcon does in the demo step, so backdrop
    // and icon agree. The end time is worked out from the current wall clock.
    props.time = TimeText::clock(tourDemoRemaining);
    props.remaining = tourDemoRemaining;
    props.until = services_.wallClock.string(services_.scheduler->wallNow() + tourDemoRemaining);
    props.fraction = tourDemoFraction;
    props.quote = Quote::all()[0];  // the quotation the session screen starts with
    return props;
}

dispatch::Task<void> AppFlow::askTourBrowser(std::weak_ptr<AppFlow> weak, BrowserRef browser, Date askedAt) {
    std::shared_ptr<PermissionService> port;
    if (auto flow = weak.lock()) port = flow->services_.permissions;
    if (!port) co_return;
    const BrowserAccess result = co_await port->request(browser);
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    if (!flow) co_return;
    // An undetermined result means no answer was given, so nothing is counted, but the row below
    // still stops asking and can be tried again.
    if (result != BrowserAccess::notDetermined) {
        flow->countEvent(TelemetryEvent::PermissionResult{
            PermissionKind::automation, telemetryBrowser(browser.bundleID),
            result == BrowserAccess::granted ? PermissionAnswer::granted : PermissionAnswer::denied,
            wholeSeconds(flow->services_.scheduler->now() - askedAt), PermissionFrom::tour});
    }
    // The card is copied afresh after the wait, because the poll may have replaced it meanwhile.
    // The row is found by browser, not by position, and if it has gone no row changes.
    TourPermissions card = flow->tourPermissions_;
    for (auto& row : card.browsers) {
        if (row.browser != browser) continue;
        row.asking = false;
        row.access = result;
        break;
    }
    flow->set(flow->tourPermissions_, std::move(card), "tourPermissions");
}

}  // namespace tarnhollow::core
