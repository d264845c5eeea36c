// The heads-up card, the user's answers, beginning a reservation and the
// start reports, and the short texts about what comes next.
#include <algorithm>

#include "TarnhollowCore/Domain/ReservationRules.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"

namespace tarnhollow::core {

// Chooses which heads-up card the next reservation gets and handles the user's answers to it, up
// to the start and its outcome. look() calls card() with the stage and the moment, or begin() when
// the reservation may start. The answers record their effect in pending_, failed_, answered_ or
// warned_, and most end in another look() that reads those sets again. begin() hands over to the
// host and leaves starting_ set until one of the two start reports clears it. The last methods
// only read the list, for short displays.
std::optional<ReservationCenter::HeadsUp> ReservationCenter::card(const Reservation& next, const Occurrence& occurrence,
                                                                  ReservationStage stage,
                                                                  const ReservationMoment& moment,
                                                                  bool installed) const {
    auto made = [&](HeadsUp::Kind kind, bool canSnooze = false) {
        return std::optional(HeadsUp{next, occurrence.start, std::move(kind), canSnooze});
    };
    if (!installed) {
        // The warning is keyed by id and frozen state together, so one dismissed before the freeze
        // comes back once the reservation is frozen.
        if (warned_.contains(Warning{next.id, isFrozen(next)})) return std::nullopt;
        return made(HeadsUp::Kind::missingApp());
    }
    // A reservation the user asked to start keeps its card even outside the heads-up and due
    // stages.
    const bool isPending = pending_ == next.id;
    if (stage != ReservationStage::headsUp && stage != ReservationStage::due && !isPending) return std::nullopt;
    if (starting_ == next.id) return std::nullopt;
    // A failed start takes precedence over the moment, and its reason stays on the card until it
    // is answered or startNow() clears it.
    if (auto reason = failed_.find(next.id); reason != failed_.end()) {
        if (answered_.contains(next.id)) return std::nullopt;
        return made(HeadsUp::Kind::couldNotStart(reason->second));
    }
    const bool wasAnswered = answered_.contains(next.id);
    switch (moment.value) {
        case ReservationMoment::Case::free:
        case ReservationMoment::Case::busy:
            // Once due in a free moment there is nothing to count down to: look() begins the
            // reservation instead.
            if (stage != ReservationStage::headsUp) return std::nullopt;
            return made(HeadsUp::Kind::countdown(), ReservationRules::canSnooze(next, settings(), list(), calendar()));
        case ReservationMoment::Case::open:
            if (stage == ReservationStage::headsUp) {
                return made(HeadsUp::Kind::countdown(),
                            ReservationRules::canSnooze(next, settings(), list(), calendar()));
            }
            if (stage != ReservationStage::due || wasAnswered) return std::nullopt;
            return made(HeadsUp::Kind::sheetOpen());
        case ReservationMoment::Case::session:
            if (wasAnswered) return std::nullopt;
            return made(HeadsUp::Kind::sessionRunning(moment.canSwitch));
    }
    return std::nullopt;
}

// Treats a press on the card as a request to start, which look() carries out as soon as the moment
// is free or open, even before the start time.
void ReservationCenter::startNow() {
    if (!headsUp_) return;
    // A copy is needed because headsUp_ is cleared below while the card's details are still in
    // use.
    const HeadsUp shown = *headsUp_;
    using Case = HeadsUp::Kind::Case;
    if ((shown.kind.value == Case::sessionRunning && !shown.kind.canSwitch) || shown.kind.value == Case::missingApp) {
        return;
    }
    const UUID id = shown.reservation.id;
    pending_ = id;
    // Old failures and answers are forgotten, so that this new try can show its own card if it has
    // to wait or fails.
    failed_.erase(id);
    answered_.erase(id);
    if (shown.kind.value == Case::sessionRunning) {
        set(headsUp_, std::nullopt, "headsUp");
        // The running session has to end first. pending_ stays set, so a later look() begins the
        // reservation once the moment allows it.
        if (auto current = host()) current->endSessionForReservation();
        return;
    }
    look(true);
}

void ReservationCenter::dismissHeadsUp() {
    if (!headsUp_) return;
    const HeadsUp shown = *headsUp_;
    if (shown.kind.value == HeadsUp::Kind::Case::missingApp) {
        warned_.insert(Warning{shown.reservation.id, ReservationRules::isFrozen(shown.reservation, now_, calendar())});
    } else {
        answered_.insert(shown.reservation.id);
    }
    set(headsUp_, std::nullopt, "headsUp");
    look(true);
}

void ReservationCenter::snooze() {
    if (!headsUp_ || !headsUp_->canSnooze) return;
    const UUID id = headsUp_->reservation.id;
    auto found = std::ranges::find_if(list_, [&](const Reservation& r) { return r.id == id; });
    if (found != list_.end()) {
        edit(
            list_,
            [&](std::vector<Reservation>& list) {
                // The position is passed on as an index, which reaches the same element through
                // the list that edit hands over.
                list[static_cast<std::size_t>(found - list_.begin())].snoozed = true;
            },
            "list");
        save();
    }
    countFired(ReservationFiring::snoozed);
    look(true);
}

// Uses up the user's request, then either records the occurrence as missed or asks the host to
// start it.
void ReservationCenter::begin(const Reservation& next, const Occurrence& occurrence) {
    pending_.reset();
    set(headsUp_, std::nullopt, "headsUp");
    const auto apps = next.apps();
    // One missing app is enough to skip the whole occurrence, even if the other apps are there.
    if (std::ranges::any_of(apps, [&](const ReservedApp& app) { return missing_.contains(app.bundleID); })) {
        note("skipped " + next.app.name + ": the app can't be found");
        conclude(next, OccurrenceRecord::Outcome::missed);
        // look() drops its timer before calling begin() and returns right after, so the timer
        // armed by this inner look stays in place.
        look(true);
        return;
    }
    // Started early, a 60 minute reservation gets all 60 minutes; started late, it gets only what
    // is left of its occurrence.
    const std::int64_t minutes =
        now_ < occurrence.start ? next.length : ReservationRules::minutesLeft(occurrence, now_);
    note("starting " + next.app.name + " for " + std::to_string(minutes) + " min");
    // Must be set before the host is called, since both reports return at once without it. It also
    // stops look() from starting anything else and letGo() from dropping this reservation.
    starting_ = next.id;
    if (auto current = host()) current->beginReservation(next, minutes);
}

void ReservationCenter::reservationStarted() {
    if (!starting_) return;
    const UUID id = *starting_;
    sessionOf_ = id;
    starting_.reset();
    countFired(ReservationFiring::started);
    // The list is searched again by id because it may have changed since begin(); if the
    // reservation is gone, no outcome is recorded.
    auto found = std::ranges::find_if(list_, [&](const Reservation& r) { return r.id == id; });
    if (found != list_.end()) conclude(*found, OccurrenceRecord::Outcome::kept);
    look(true);
}

void ReservationCenter::reservationDidNotStart(const std::string& reason) {
    if (!starting_) return;
    // The entry keeps look() from retrying by itself at each wake; only startNow() clears it here.
    failed_[*starting_] = reason;
    starting_.reset();
    note("didn't start: " + reason);
    look(true);
}

// Shows a wall-clock time while the start is soon and a running countdown in the heads-up stage;
// the other stages have no badge.
std::optional<std::string> ReservationCenter::badge() const {
    auto upcoming = next();
    if (!upcoming) return std::nullopt;
    const Occurrence occurrence = upcoming->occurrence(calendar());
    switch (ReservationRules::stage(occurrence, now(), settings().headsUpLead)) {
        case ReservationStage::soon: return upcoming->app.name + " at " + wallClock_.string(occurrence.start);
        case ReservationStage::headsUp: return upcoming->app.name + " " + TimeText::clock(occurrence.start - now());
        case ReservationStage::later:
        case ReservationStage::due:
        case ReservationStage::missed: break;
    }
    return std::nullopt;
}

std::vector<Reservation> ReservationCenter::all() const { return ReservationRules::upcoming(list(), calendar()); }

std::vector<Reservation> ReservationCenter::glance() const {
    auto ordered = all();
    if (ordered.size() > static_cast<std::size_t>(ReservationRules::glanceLimit)) {
        ordered.resize(ReservationRules::glanceLimit);
    }
    return ordered;
}

std::int64_t ReservationCenter::glanceMore() const {
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(list().size()) - ReservationRules::glanceLimit);
}

}  // namespace tarnhollow::core
