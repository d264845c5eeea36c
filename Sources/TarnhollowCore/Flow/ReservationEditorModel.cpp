// The editor's state, what may change now, the header texts and the edit
// pipeline through which every change reaches the reservation center.
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Domain/ReservationRules.h"

namespace tarnhollow::core {

namespace {

// Rounds to the nearest quarter hour: 7 minutes and fewer down, 8 and more up.
std::int64_t roundedToStep(std::int64_t minutes) {
    // Integer division drops the rest after 7 is added: 22 becomes 29 / 15 = 1 step, or 15
    // minutes, while 23 becomes 30 / 15 = 2 steps, or 30.
    return (minutes + 7) / ReservationRules::step * ReservationRules::step;
}

}  // namespace

// Opens an existing reservation for editing or prepares a draft. A draft lives only in this model
// until create() succeeds; from then on the center's copy is the one that counts.
ReservationEditorModel::ReservationEditorModel(std::optional<Reservation> reservation,
                                               std::optional<ReservationDraft> draft, Source source)
    : source_(std::move(source)), life_(std::make_shared<Life>(Life{this})) {
    isNewReservation_ = !reservation.has_value();
    appPickerOpen_ = isNewReservation_;
    if (reservation) {
        id_ = reservation->id;
        draft_ = *reservation;
        nameField_ = reservation->name.value_or("");
        isCreated_ = true;
        wantsTabs_ = !reservation->pages.empty();
    } else {
        ReservationDraft slot = draft ? *draft : slotFromNow(center());
        const std::int64_t start = roundedToStep(slot.start) % ReservationRules::minutesPerDay;
        // The clamp comes after the rounding because a short slot can round to nothing: 5 minutes
        // gives 0, which is raised to one step.
        const std::int64_t length =
            std::clamp<std::int64_t>(roundedToStep(slot.length), ReservationRules::step, ReservationRules::longest);
        id_ = UUID::random();
        draft_.id = id_;
        draft_.app = ReservedApp::placeholder();
        draft_.day = slot.day;
        draft_.firstDay = slot.day;
        draft_.start = start;
        draft_.length = length;
        draft_.repeats = ReservationRepeat::never();
        draft_.difficulty = ExitMode::easy;
    }

    // The picker's callbacks hold the model weakly through life_. A call that arrives after the
    // model is gone finds no life and does nothing or returns an empty result.
    std::weak_ptr<Life> weak = life_;
    AllowedAppsPicker::Source picker;
    picker.installed = source_.allowableApps;
    picker.installedVersion = source_.installedVersion;
    picker.allowed = [weak] {
        auto life = weak.lock();
        return life ? life->editor->current().allowedApps : std::vector<AllowedApp>{};
    };
    picker.allow = [weak](const AllowedApp& app) {
        if (auto life = weak.lock()) life->editor->allow(app);
    };
    picker.disallow = [weak](const std::string& bundleID) {
        if (auto life = weak.lock()) life->editor->disallow(bundleID);
    };
    picker.alsoTaken = [weak] {
        auto life = weak.lock();
        return life ? life->editor->alreadyAllowed() : std::set<std::string>{};
    };
    allowPicker_.setSource(std::move(picker));
}

ReservationEditorModel::~ReservationEditorModel() = default;

// Finds the center's copy by id. The pointer leads into the center's list, so use it at once and
// don't hold it across a call that may change that list.
const Reservation* ReservationEditorModel::storedCopy() const {
    if (!isCreated()) return nullptr;
    for (const Reservation& r : center().list()) {
        if (r.id == id_) return &r;
    }
    return nullptr;
}

// The order matters: a refused change that was kept comes first, so that the user sees what they
// tried, then the center's copy, then the draft. The result is a reference into one of these, so
// copy it before changing any of them.
const Reservation& ReservationEditorModel::current() const {
    if (const auto& tried = attempt()) return *tried;
    if (const Reservation* stored = storedCopy()) return *stored;
    return draft();
}

// Skips a kept attempt and the draft, so this is what the center really holds, returned as a copy.
std::optional<Reservation> ReservationEditorModel::saved() const {
    if (const Reservation* stored = storedCopy()) return *stored;
    return std::nullopt;
}

// True when a created reservation has left the center's list without being deleted through this
// editor, for instance because it ended.
bool ReservationEditorModel::isGone() const { return isCreated() && !storedCopy() && !isDeleted(); }

ReservationText ReservationEditorModel::text() const { return ReservationText(center().wallClock(), center().now()); }

ReservationEditorModel::Access ReservationEditorModel::access() const {
    const Reservation* stored = storedCopy();
    // A reservation made in this editor stays open here even when it would count as frozen or
    // running, as does one without a stored copy.
    if (!stored || isNewReservation_) return Access::open;
    // Running is tested before frozen, so a running reservation is reported as running even if
    // both hold.
    if (center().isRunning(id_)) return Access::running;
    if (ReservationRules::isFrozen(*stored, center().now(), calendar())) return Access::frozen;
    return Access::open;
}

// Open allows every field and running allows none; while frozen, ReservationRules decides field by
// field, except for deletion.
bool ReservationEditorModel::canEdit(Field field) const {
    switch (access()) {
        case Access::open: return true;
        case Access::running: return false;
        case Access::frozen: {
            using Rule = ReservationRules::Field;
            switch (field) {
                case Field::name: return ReservationRules::mayChangeWhileFrozen(Rule::name);
                case Field::day: return ReservationRules::mayChangeWhileFrozen(Rule::day);
                case Field::start: return ReservationRules::mayChangeWhileFrozen(Rule::start);
                case Field::end: return ReservationRules::mayChangeWhileFrozen(Rule::length);
                case Field::repeats: return ReservationRules::mayChangeWhileFrozen(Rule::repeats);
                case Field::app: return ReservationRules::mayChangeWhileFrozen(Rule::apps);
                case Field::pages: return ReservationRules::mayChangeWhileFrozen(Rule::pages);
                case Field::allowed: return ReservationRules::mayChangeWhileFrozen(Rule::allowedApps);
                case Field::difficulty: return ReservationRules::mayChangeWhileFrozen(Rule::difficulty);
                case Field::deletion: return false;  // a frozen reservation stays
            }
            return false;
        }
    }
    return false;
}

std::optional<ReservationEditorModel::LockBanner> ReservationEditorModel::lockBanner() const {
    // Reads the stored copy rather than current(), so a refused change can't alter the times in
    // the banner.
    const Reservation* stored = storedCopy();
    if (!stored) return std::nullopt;
    switch (access()) {
        case Access::open: return std::nullopt;
        case Access::frozen: {
            const std::int64_t snooze = stored->snoozed ? ReservationRules::snoozeMinutes : 0;
            // A snoozed reservation starts later than its stored start, so the snooze is added
            // before the time left is worked out.
            const Date start = stored->day.at(stored->start + snooze, calendar());
            const double seconds = start - center().now();
            // Whole minutes, rounded down: 90 seconds left reads "Starts in 1m.", and a start
            // already reached reads 0.
            const auto minutes = seconds > 0 ? static_cast<std::int64_t>(seconds / 60.0) : 0;
            return LockBanner{"Starts in " + std::to_string(minutes) + "m.", std::string(Copy::reservationFrozen)};
        }
        case Access::running: {
            const std::string until =
                center().wallClock().string(stored->day.at(stored->start + stored->length, calendar()));
            return LockBanner{Copy::runningUntil(until), std::string(Copy::reservationRunning)};
        }
    }
    return std::nullopt;
}

std::string ReservationEditorModel::title() const {
    const Reservation& r = current();
    // Without a main app there is nothing to name yet, so the title stays empty.
    if (r.app.bundleID.empty()) return {};
    return r.title();
}

std::string ReservationEditorModel::kind() const {
    return std::string(isRepeating() ? Copy::repeatingReservation : Copy::oneOffReservation);
}

std::string ReservationEditorModel::subtitle() const {
    const Reservation& r = current();
    return text().dayButton(r.day) + " · " + timeButton(r.start) + " – " + timeButton(r.start + r.length);
}

std::string ReservationEditorModel::statusText() const {
    return std::string(status() == SaveStatus::notSaved ? Copy::notSaved : Copy::saved);
}

// Turns an outcome into the text for the user; a saved one has none.
std::string ReservationEditorModel::message(const EditOutcome& outcome) const {
    using Case = EditOutcome::Case;
    switch (outcome.value) {
        case Case::clash: return outcome.clashWith ? clashText(*outcome.clashWith) : std::string();
        case Case::saved: return {};
        case Case::frozen: return std::string(Copy::reservationFrozen);
        case Case::running: return std::string(Copy::reservationRunning);
        case Case::tooFarAhead: return std::string(Copy::tooFarAhead());
        case Case::inThePast: return std::string(Copy::timeHasPassed);
        case Case::invalid:
            // The center gives one outcome for both problems, so the length on show tells them
            // apart. That is why explain() keeps the refused change before asking for this text.
            return std::string(current().length > ReservationRules::longest ? Copy::tooLong() : Copy::repeatNeverRuns);
        case Case::notFound: return std::string(Copy::reservationEnded);
    }
    return {};
}

// ---- The pipeline ----------------------------------------------------------

bool ReservationEditorModel::edit(const Change& change) {
    // Works on a copy of what is on show, which may be a kept attempt, so a second change builds
    // on the first refused one and can put it right.
    const Reservation before = current();
    Reservation changed = before;
    change(changed);
    // A change without effect counts as accepted and leaves the notice and the status as they are.
    if (changed == before) return true;
    // Tested only when the day or start moves. Otherwise a mere rename would be refused once the
    // start has passed.
    if (changed.day != before.day || changed.start != before.start) {
        if (changed.day.at(changed.start, calendar()) < center().now()) {
            // The refused time is not kept, so the editor goes on showing the earlier one.
            refuse(std::string(Copy::timeHasPassed));
            return false;
        }
    }
    if (!isCreated()) {
        // The center moves a reservation onto the first day its rule lets
        // it run when it is made; a draft goes there at once, so that its
        // block and its day read where it will run (a Saturday draft made
        // to repeat on weekdays leaves the Saturday).
        if (changed.day != before.day || !(changed.repeats == before.repeats)) {
            changed = changed.startingOnAnOccurrence();
        }
        setDraft(std::move(changed));
        setNotice(std::nullopt);
        return true;
    }
    // The fields are copied one by one onto the center's own copy, so what the editor doesn't
    // handle, such as snoozed, keeps its stored value. A new editable field has to be added here,
    // or its changes never reach the center.
    const EditOutcome outcome = center().update(id_, true, isNewReservation_, [&changed](Reservation& stored) {
        stored.app = changed.app;
        stored.additionalApps = changed.additionalApps;
        stored.browserPages = changed.browserPages;
        stored.name = changed.name;
        stored.allowedApps = changed.allowedApps;
        stored.pages = changed.pages;
        stored.day = changed.day;
        stored.start = changed.start;
        stored.length = changed.length;
        stored.repeats = changed.repeats;
        stored.difficulty = changed.difficulty;
    });
    if (outcome.value == EditOutcome::Case::saved) {
        accept();
        return true;
    }
    explain(outcome, changed);
    return false;
}

// Dropping the attempt makes current() read the center's copy again; otherwise the refused values
// would stay on show after a successful save.
void ReservationEditorModel::accept() {
    set(attempt_, std::nullopt, "attempt");
    setNotice(std::nullopt);
    setStatus(SaveStatus::saved);
}

// Sets the notice and the status together but keeps no values; callers that want the attempt to
// stay visible call keep() first.
void ReservationEditorModel::refuse(std::string text) {
    setNotice(Notice::saying(std::move(text)));
    setStatus(SaveStatus::notSaved);
}

// Holds refused values so that they stay on show: as the attempt once the reservation is created,
// in the draft before that. Given nothing, it leaves the status alone too.
void ReservationEditorModel::keep(const std::optional<Reservation>& reservation) {
    if (!reservation) return;
    if (isCreated()) {
        set(attempt_, *reservation, "attempt");
    } else {
        setDraft(*reservation);
    }
    setStatus(SaveStatus::notSaved);
}

// Decides for each refusal whether the tried values stay on show. Those the user can put right by
// another change are kept; the others are dropped.
void ReservationEditorModel::explain(const EditOutcome& outcome, const std::optional<Reservation>& keeping) {
    using Case = EditOutcome::Case;
    switch (outcome.value) {
        case Case::saved: return;
        case Case::clash:
            keep(keeping);
            if (outcome.clashWith) setNotice(Notice::clashWith(*outcome.clashWith));
            setStatus(SaveStatus::notSaved);
            return;
        // No other value would be accepted here, so the tried ones are not kept and the editor
        // stays with what it showed before.
        case Case::frozen:
        case Case::running:
        case Case::notFound: refuse(message(outcome)); return;
        case Case::tooFarAhead:
        case Case::inThePast:
        case Case::invalid:
            // Must come before message(), which reads current(). With a length over the limit, the
            // kept values give the too-long text; the stored length would give the one about
            // repeats.
            keep(keeping);
            refuse(message(outcome));
            return;
    }
}

// Makes the draft real with its first app. If the center refuses, the draft is left without the
// app and the notice says why.
void ReservationEditorModel::create(const ReservedApp& app) {
    Reservation made = draft();
    made.app = app;
    // The name is taken from the text field at this point, since the field holds what was typed;
    // an empty one counts as no name.
    made.name = nonEmpty(nameField());
    const EditOutcome outcome = center().create(made, true);
    if (outcome.value != EditOutcome::Case::saved) {
        explain(outcome, std::nullopt);
        return;
    }
    set(isCreated_, true, "isCreated");
    // Runs after isCreated_ is set, so setDraft() doesn't report a moved draft for a reservation
    // the center now holds.
    setDraft(std::move(made));
    setWantsTabs(false);
    accept();
}

void ReservationEditorModel::setDraft(Reservation next) {
    // Taken before the draft is replaced, as the old day, start and length are needed for the
    // comparison.
    const ReservationDraft before{draft_.day, draft_.start, draft_.length};
    const ReservationDraft after{next.day, next.start, next.length};
    if (!set(draft_, std::move(next), "draft")) return;
    // Only a move or a new length of an uncreated draft is reported; a changed name or app is not.
    // The callback is optional.
    if (!isCreated_ && before != after && onDraftMoved) onDraftMoved(after);
}

}  // namespace tarnhollow::core
