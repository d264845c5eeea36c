// The center's state, persistence and editing. The look and the wake timer
// are in ReservationCenterLook.cpp, the card and starting in
// ReservationCenterCard.cpp.
#include "TarnhollowCore/Flow/ReservationCenter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "TarnhollowCore/Domain/ReservationRules.h"

namespace tarnhollow::core {

namespace {

// Drops the started minute: 119 seconds give 1.
std::int64_t wholeMinutes(Date date) {
    return static_cast<std::int64_t>(std::trunc(date.timeIntervalSince1970() / 60.0));
}

// Only the difficulty differs, so the times and therefore the overlaps stay.
bool onlyDifficultyChanged(const Reservation& before, const Reservation& after) {
    // With the old difficulty put back, any difference that remains is a change of something else.
    // Two equal reservations also pass.
    Reservation same = after;
    same.difficulty = before.difficulty;
    return same == before;
}

}  // namespace

// Members are initialized in the order the class declares them: now_ reads the scheduler before
// scheduler_ takes it over, and minute_ needs now_ set first. Moving scheduler_ above now_ in the
// class would leave a null pointer to read the time from.
ReservationCenter::ReservationCenter(const Preferences& stored, std::shared_ptr<Scheduler> scheduler,
                                     WallClock wallClock, std::shared_ptr<ReservationAppService> apps)
    : list_(stored.reservations)
    , settings_(stored.reservationSettings)
    , log_(stored.reservationLog)
    , now_(scheduler->wallNow())
    , minute_(wholeMinutes(now_))
    , scheduler_(std::move(scheduler))
    , wallClock_(std::move(wallClock))
    , apps_(std::move(apps))
    , life_(std::make_shared<Life>(Life{this})) {}

ReservationCenter::~ReservationCenter() {
    if (wake_) wake_->cancel();
}

void ReservationCenter::setScreenLocked(bool locked) {
    // set reports whether the value changed, so repeated lock or unlock events cause no further
    // look.
    if (!set(screenLocked_, locked, "screenLocked")) return;
    look(true);
}

ReservationMoment ReservationCenter::moment() const {
    auto current = host();
    return current ? current->reservationMoment() : ReservationMoment::free();
}

void ReservationCenter::note(const std::string& line) const {
    if (auto current = host()) current->note("reservations: " + line);
}

void ReservationCenter::count(TelemetryEvent::Value event) const {
    if (auto current = host()) current->record(TelemetryEvent{std::move(event)});
}

void ReservationCenter::countChange(ReservationAction action, const Reservation& reservation) const {
    count(TelemetryEvent::ReservationChanged{action, reservation.repeats, reservation.difficulty, reservation.length});
}

void ReservationCenter::countFired(ReservationFiring firing) const { count(TelemetryEvent::ReservationFired{firing}); }

// Both fields come from the same moment, so the minute can't disagree with the time.
void ReservationCenter::setNow(Date now) {
    set(now_, now, "now");
    set(minute_, wholeMinutes(now), "minute");
}

void ReservationCenter::setList(std::vector<Reservation> list) { set(list_, std::move(list), "list"); }

std::optional<Reservation> ReservationCenter::next() const {
    const Reservation* first = nullptr;
    Date firstStart;
    for (const Reservation& reservation : list()) {
        const Date start = reservation.occurrence(calendar()).start;
        // The strict comparison lets the earlier list entry win when two occurrences start
        // together.
        if (!first || start < firstStart) {
            first = &reservation;
            firstStart = start;
        }
    }
    if (!first) return std::nullopt;
    return *first;
}

bool ReservationCenter::isFrozen(const Reservation& reservation) const {
    return ReservationRules::isFrozen(reservation, now(), calendar());
}

std::optional<ReservationCenter::UUID> ReservationCenter::runningID() const {
    auto current = host();
    // sessionOf_ alone proves nothing; the host must also report a session before its value
    // counts.
    if (!current || current->reservationMoment().value != ReservationMoment::Case::session) return std::nullopt;
    return sessionOf_;
}

// Judged at the time of the last look, whereas skip asks the same rule again with the scheduler's
// current time.
bool ReservationCenter::canSkip(const Reservation& reservation) const {
    return ReservationRules::canSkip(reservation, settings(), now(), calendar());
}

void ReservationCenter::changeSettings(const std::function<void(ReservationSettings&)>& change, bool relook) {
    // The change runs on a copy that is then set as a whole. The look comes last because it has to
    // work with the new settings.
    ReservationSettings changed = settings_;
    change(changed);
    set(settings_, changed, "settings");
    save();
    if (relook) look(true);
}

void ReservationCenter::setAllowSkip(bool allow) {
    changeSettings([&](ReservationSettings& s) { s.allowSkip = allow; }, false);
}

void ReservationCenter::setAllowSnooze(bool allow) {
    changeSettings([&](ReservationSettings& s) { s.allowSnooze = allow; }, true);
}

void ReservationCenter::setHeadsUpLead(HeadsUpLead lead) {
    changeSettings([&](ReservationSettings& s) { s.headsUpLead = lead; }, true);
}

void ReservationCenter::setAfterSleep(AfterSleep choice) {
    changeSettings([&](ReservationSettings& s) { s.afterSleep = choice; }, false);
}

// Tells whether a custom rule leaves no session to hold: no weekday chosen, the session count used
// up (5 done with endAfter 5), or an end date before the reservation's day. An end date on that
// same day still allows it. Reservations without a custom rule pass.
bool ReservationCenter::cannotOccur(const Reservation& reservation) {
    auto rule = reservation.custom();
    if (!rule) return false;
    if (rule->weekdays.empty()) return true;
    if (rule->endAfter && reservation.sessionsDone >= *rule->endAfter) return true;
    return rule->endOn && *rule->endOn < reservation.day;
}

// Returns either the first refusal or the reservation to store. Callers must store the returned
// value, not the one they passed in, because a repeating reservation may come back with a later
// day.
ReservationCenter::Validated ReservationCenter::validate(Reservation edited,
                                                         const std::optional<Reservation>& replacing, Date at,
                                                         bool allowOverlap, bool creating,
                                                         const std::vector<Reservation>& against) const {
    const Calendar& cal = calendar();
    // The old version decides whether the reservation is frozen, so an edit can't escape the rule
    // by moving its own start. With nothing to replace, as in create and restore, the rule doesn't
    // apply.
    if (!creating && replacing && ReservationRules::isFrozen(*replacing, at, cal) &&
        !ReservationRules::mayChangeWhileFrozen(*replacing, edited)) {
        return EditOutcome::of(EditOutcome::Case::frozen);
    }
    const auto apps = edited.apps();
    // The set merges equal identifiers, so a size below the number of apps means that one is
    // listed twice.
    std::set<std::string> ids;
    for (const ReservedApp& app : apps) ids.insert(app.bundleID);
    if (apps.empty() || ids.size() != apps.size()) return EditOutcome::of(EditOutcome::Case::invalid);
    if (edited.length < 1 || edited.length > ReservationRules::longest) {
        return EditOutcome::of(EditOutcome::Case::invalid);
    }
    if (cannotOccur(edited)) return EditOutcome::of(EditOutcome::Case::invalid);

    // A new reservation counts as moved. An edit that keeps day and start skips the checks against
    // the past, so other fields can still change after the start has gone by.
    const bool moved = !replacing || replacing->day != edited.day || replacing->start != edited.start;
    // A repeating reservation whose start has already passed is carried to a later day instead of
    // being refused. Set to today at 9:00 when it is 10:00, a daily one is looked up from tomorrow
    // on. If no later day is found, the day stays and the check for the past below refuses it.
    if (moved && edited.repeats.repeats() && !ReservationRules::isAhead(edited.day, edited.start, at, cal)) {
        if (auto later = edited.nextDay(edited.day.adding(1))) {
            edited.day = *later;
            edited.snoozed = false;
        }
    }
    // Runs after the step above, which may have changed the day. The latest day itself is still
    // accepted.
    if (!replacing || edited.day != replacing->day) {
        if (ReservationRules::latestDay(CalendarDay::of(at, cal)) < edited.day) {
            return EditOutcome::of(EditOutcome::Case::tooFarAhead);
        }
    }
    if (moved && !ReservationRules::isAhead(edited.day, edited.start, at, cal)) {
        return EditOutcome::of(EditOutcome::Case::inThePast);
    }
    if (!allowOverlap) {
        if (auto found = ReservationRules::clash(edited, against, cal)) return EditOutcome::clash(*found);
    }
    return edited;
}

// Trims the log before handing list, log and settings to the host. The cutoff is the start of the
// current week less weeksKept whole weeks, counted from the time of the last look. Without a host
// the log is still trimmed in memory.
void ReservationCenter::save() {
    const CalendarDay today = CalendarDay::of(now_, calendar());
    OccurrenceLog pruned = log_;
    pruned.prune(today.weekStart(calendar()).adding(-7 * OccurrenceLog::weeksKept));
    set(log_, std::move(pruned), "log");
    if (auto current = host()) current->saveReservations(list_, log_, settings_);
}

EditOutcome ReservationCenter::create(Reservation reservation, bool allowOverlap) {
    // Other methods find a reservation by its id alone, so a second one with the same id is
    // refused.
    if (std::ranges::any_of(list_, [&](const Reservation& r) { return r.id == reservation.id; })) {
        return EditOutcome::of(EditOutcome::Case::invalid);
    }
    reservation = reservation.startingOnAnOccurrence();
    reservation.snoozed = false;
    auto result = validate(std::move(reservation), std::nullopt, scheduler_->wallNow(), allowOverlap, false, list_);
    if (auto* refused = std::get_if<EditOutcome>(&result)) return *refused;
    const Reservation made = std::get<Reservation>(std::move(result));
    edit(
        list_, [&](std::vector<Reservation>& list) { list.push_back(made); }, "list");
    save();
    countChange(ReservationAction::created, made);
    note("reserved " + made.app.name + " at " + text().when(made.day.at(made.start, calendar())) + " (" +
         std::string(made.repeats.jsonName()) + ")");
    // The look follows the save and sees the new reservation, which may already be the next one
    // due.
    look(true);
    return EditOutcome::saved();
}

EditOutcome ReservationCenter::update(const UUID& id, bool allowOverlap, bool creating, const Edit& change) {
    if (isRunning(id)) return EditOutcome::of(EditOutcome::Case::running);
    auto found = std::ranges::find_if(list_, [&](const Reservation& r) { return r.id == id; });
    if (found == list_.end()) return EditOutcome::of(EditOutcome::Case::notFound);
    const std::size_t index = static_cast<std::size_t>(found - list_.begin());
    // A copy, because validation, the overlap rule and the moved test compare the edit with the
    // state before it.
    const Reservation old = *found;
    Reservation edited = old;
    if (change) change(edited);
    // A new day or repeat rule may no longer match each other, so the day is aligned again. A
    // change of start time alone keeps the day.
    if (edited.day != old.day || !(edited.repeats == old.repeats)) edited = edited.startingOnAnOccurrence();
    // Decided before validation, yet still right after it: validate shifts the day only when day
    // or start already differ from the old ones.
    const bool moved = edited.day != old.day || edited.start != old.start;
    if (moved) edited.snoozed = false;
    // A change of difficulty alone moves nothing, so it never clashes anew.
    const bool overlapsStay = allowOverlap || onlyDifficultyChanged(old, edited);
    auto result = validate(std::move(edited), old, scheduler_->wallNow(), overlapsStay, creating, list_);
    if (auto* refused = std::get_if<EditOutcome>(&result)) return *refused;
    const Reservation saved = std::get<Reservation>(std::move(result));
    edit(
        list_, [&](std::vector<Reservation>& list) { list[index] = saved; }, "list");
    // What was pending, answered or failed belonged to the old time and must not affect the new
    // one.
    if (moved) forgetOccurrence(id);
    save();
    countChange(ReservationAction::changed, saved);
    look(true);
    return EditOutcome::saved();
}

EditOutcome ReservationCenter::restore(const Reservation& reservation) {
    // Already back in the list, so a repeated undo reports success and changes nothing.
    if (std::ranges::any_of(list_, [&](const Reservation& r) { return r.id == reservation.id; })) {
        return EditOutcome::saved();
    }
    // The overlaps it had when it was removed were accepted then; only a
    // reservation added since can refuse it.
    std::vector<Reservation> newer;
    auto among = removedAmong_.find(reservation.id);
    // If B and C were listed when A was removed and D came later, only D is checked. With no
    // record of the removal, the whole list is checked.
    for (const Reservation& other : list_) {
        if (among == removedAmong_.end() || !among->second.contains(other.id)) newer.push_back(other);
    }
    auto result = validate(reservation, std::nullopt, scheduler_->wallNow(), false, false, newer);
    if (auto* refused = std::get_if<EditOutcome>(&result)) return *refused;
    const Reservation restored = std::get<Reservation>(std::move(result));
    edit(
        list_, [&](std::vector<Reservation>& list) { list.push_back(restored); }, "list");
    // Dropped only after success, so a refused undo can be tried again with the same overlaps
    // accepted.
    if (among != removedAmong_.end()) removedAmong_.erase(among);
    save();
    countChange(ReservationAction::restored, restored);
    look(true);
    return EditOutcome::saved();
}

void ReservationCenter::remove(const UUID& id, bool creating) {
    auto found = std::ranges::find_if(list_, [&](const Reservation& r) { return r.id == id; });
    if (found == list_.end()) return;
    // Copied because the entry is gone from the list by the time the removal is counted.
    const Reservation removed = *found;
    if (isRunning(id)) return;
    if (!creating && ReservationRules::isFrozen(removed, scheduler_->wallNow(), calendar())) return;
    // Must be collected while the list is still as it was at the removal; restore reads it to tell
    // older neighbours from newer ones.
    std::set<UUID> others;
    for (const Reservation& other : list_) {
        if (other.id != id) others.insert(other.id);
    }
    removedAmong_[id] = std::move(others);
    edit(
        list_,
        [&](std::vector<Reservation>& list) { std::erase_if(list, [&](const Reservation& r) { return r.id == id; }); },
        "list");
    save();
    countChange(ReservationAction::removed, removed);
    look(true);
}

void ReservationCenter::skip(const UUID& id) {
    auto found = std::ranges::find_if(list_, [&](const Reservation& r) { return r.id == id; });
    if (found == list_.end()) return;
    const Date at = scheduler_->wallNow();
    if (!ReservationRules::canSkip(*found, settings_, at, calendar())) return;
    // A copy is needed since conclude replaces the list that found points into.
    const Reservation skipped = *found;
    ReservationSettings changed = settings_;
    // Set before conclude, whose save then stores the used skip together with the new list and
    // log.
    changed.skipUsed = CalendarDay::of(at, calendar());
    set(settings_, changed, "settings");
    conclude(skipped, OccurrenceRecord::Outcome::skipped);
    countFired(ReservationFiring::skipped);
    look(true);
}

// Logs the outcome, clears the occurrence's marks and returns the reservation's next occurrence,
// if there is one. It leaves the list and the saving to the caller.
std::optional<Reservation> ReservationCenter::concluded(const Reservation& reservation,
                                                        OccurrenceRecord::Outcome outcome) {
    edit(
        log_, [&](OccurrenceLog& log) { log.record(OccurrenceRecord::of(reservation, outcome)); }, "log");
    forgetOccurrence(reservation.id);
    return reservation.following();
}

void ReservationCenter::conclude(const Reservation& reservation, OccurrenceRecord::Outcome outcome) {
    auto following = concluded(reservation, outcome);
    // The list is changed as a copy and set once. The reservation moves on in its place, or is
    // dropped when nothing follows.
    std::vector<Reservation> changed = list_;
    if (following) {
        auto found = std::ranges::find_if(changed, [&](const Reservation& r) { return r.id == reservation.id; });
        if (found != changed.end()) *found = *following;
    } else {
        std::erase_if(changed, [&](const Reservation& r) { return r.id == reservation.id; });
    }
    setList(std::move(changed));
    save();
}

void ReservationCenter::forgetOccurrence(const UUID& id) {
    // Another reservation may be the pending one, so it is cleared only on a match. The erasures
    // below do nothing for an unknown id.
    if (pending_ == id) pending_.reset();
    answered_.erase(id);
    failed_.erase(id);
}

}  // namespace tarnhollow::core
