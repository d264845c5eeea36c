// The center's look: the time, missing apps, what sleep swallowed, missed
// occurrences, starting or the card, and the one wake timer.
#include <algorithm>
#include <utility>

#include "TarnhollowCore/Domain/ReservationRules.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"

namespace tarnhollow::core {

namespace {

// Looks this soon after falling asleep keep the sleep open: they may still
// come before it, and an occurrence that began during it may yet start.
constexpr double shortestSleep = 30.0;
constexpr double appsCheckInterval = 60.0;
constexpr double longestWait = 60.0;
constexpr double countdownWait = 1.0;
constexpr double shortestWait = 0.05;

}  // namespace

void ReservationCenter::look(bool checkingApps) {
    if (wake_) wake_->cancel();
    setNow(scheduler_->wallNow());
    if (checkingApps || appsCheckIsStale()) checkInstalled();
    letGoOfWhatSleepSwallowed();
    letGoOfMissed();

    const ReservationMoment current = moment();
    if (current.value == ReservationMoment::Case::free || current.value == ReservationMoment::Case::open) {
        sessionOf_.reset();
    }
    auto upcoming = next();
    if (!upcoming) {
        set(headsUp_, std::nullopt, "headsUp");
        wake_.reset();
        return;
    }
    const Reservation reservation = *upcoming;
    const Occurrence occurrence = reservation.occurrence(calendar());
    const ReservationStage stage = ReservationRules::stage(occurrence, now_, settings_.headsUpLead);
    const auto apps = reservation.apps();
    const bool installed =
        std::ranges::none_of(apps, [&](const ReservedApp& app) { return missing_.contains(app.bundleID); });

    const bool openOrFree =
        current.value == ReservationMoment::Case::free || current.value == ReservationMoment::Case::open;
    const bool mayStart = pending_ == reservation.id
                              ? openOrFree
                              : stage == ReservationStage::due && current.value == ReservationMoment::Case::free &&
                                    !failed_.contains(reservation.id);
    if (mayStart && !starting_ && !screenLocked_) {
        wake_.reset();
        begin(reservation, occurrence);
        return;
    }

    auto fresh = card(reservation, occurrence, stage, current, installed);
    auto shown = [](const std::optional<HeadsUp>& headsUp) {
        return headsUp ? std::optional(std::tuple(headsUp->reservation.id, headsUp->reservation.app, headsUp->start,
                                                  headsUp->kind, headsUp->canSnooze))
                       : std::nullopt;
    };
    if (shown(fresh) != shown(headsUp_)) set(headsUp_, std::move(fresh), "headsUp");
    schedule(occurrence);
}

void ReservationCenter::schedule(const Occurrence& occurrence) {
    double interval = headsUp_ && headsUp_->kind.value == HeadsUp::Kind::Case::countdown ? countdownWait : longestWait;
    const Date cuts[] = {occurrence.start - ReservationRules::frozen, occurrence.start - seconds(settings_.headsUpLead),
                         occurrence.start, occurrence.end - ReservationRules::shortestLateStart};
    for (const Date cut : cuts) {
        if (cut > now_) interval = std::min(interval, cut - now_);
    }
    interval = std::max(interval, shortestWait);
    std::weak_ptr<Life> life = life_;
    wake_ = scheduler_->after(interval, [life] {
        if (auto alive = life.lock()) alive->center->look(false);
    });
}

bool ReservationCenter::appsCheckIsStale() const {
    return !appsCheckedAt_ || now() - *appsCheckedAt_ >= appsCheckInterval || now() < *appsCheckedAt_;
}

void ReservationCenter::checkInstalled() {
    appsCheckedAt_ = now_;
    if (!apps_) return;
    std::set<std::string> reserved;
    for (const Reservation& reservation : list_) {
        for (const ReservedApp& app : reservation.apps()) reserved.insert(app.bundleID);
    }
    std::set<std::string> absent;
    for (const std::string& id : reserved) {
        if (!apps_->isInstalled(id)) absent.insert(id);
    }
    set(missing_, std::move(absent), "missing");
}

void ReservationCenter::willSleep() {
    asleepSince_ = scheduler_->wallNow();
    wokeAt_.reset();
}

void ReservationCenter::didWake() {
    if (asleepSince_ && !wokeAt_) wokeAt_ = scheduler_->wallNow();
    look(true);
}

void ReservationCenter::letGoOfWhatSleepSwallowed() {
    if (!asleepSince_) return;
    // Until then the test repeats at each look; meanwhile an occurrence that
    // began during a short sleep starts like any due one.
    if (now_ - *asleepSince_ < shortestSleep) return;
    const Date fellAsleep = *asleepSince_;
    // Without a reported wake, this look is the first sign of being awake.
    const Date woke = wokeAt_.value_or(now_);
    asleepSince_.reset();
    wokeAt_.reset();
    if (settings_.afterSleep != AfterSleep::skip) return;
    // Whatever the sleep's length, what began while asleep and has not
    // started by now goes; an occurrence that began after waking was never
    // swallowed by the sleep.
    letGo([&](const Reservation& reservation) {
        const Date start = reservation.occurrence(calendar()).start;
        return start >= fellAsleep && start <= woke;
    });
}

void ReservationCenter::letGoOfMissed() {
    letGo([&](const Reservation& reservation) {
        return ReservationRules::stage(reservation.occurrence(calendar()), now_, HeadsUpLead::oneMinute) ==
               ReservationStage::missed;
    });
}

void ReservationCenter::letGo(const std::function<bool(const Reservation&)>& predicate) {
    bool changed = false;
    std::vector<Reservation> kept;
    for (const Reservation& reservation : list_) {
        if (starting_ == reservation.id) {
            kept.push_back(reservation);
            continue;
        }
        std::optional<Reservation> current = reservation;
        while (current && predicate(*current)) {
            changed = true;
            note("missed " + current->app.name + " at " + text().when(current->occurrence(calendar()).start));
            current = concluded(*current, OccurrenceRecord::Outcome::missed);
        }
        if (current) kept.push_back(std::move(*current));
    }
    if (!changed) return;
    setList(std::move(kept));
    save();
}

}  // namespace tarnhollow::core
