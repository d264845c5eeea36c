// What the editor tells the user and how a visit ends: the overlap
// sentence and the notice, deleting with undo, the name field, Escape and
// Done.
#include <cctype>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::core {

using platform::foundation::text::lowercased;

// The name starts as the occurrence's own app name and is replaced by the title of the listed
// reservation with the same id, so a clash whose reservation is not in the list still gets a
// readable name. The day is worded only when the clash falls on another day than the reservation
// shown.
std::string ReservationEditorModel::clashText(const Occurrence& occurrence) const {
    std::string name = occurrence.app.name;
    for (const Reservation& other : center().list()) {
        if (other.id == occurrence.reservation) {
            name = other.title();
            break;
        }
    }
    const ReservationText words = text();
    const CalendarDay day = CalendarDay::of(occurrence.start, calendar());
    std::optional<std::string> dayPart;
    // Unicode's lowering: a day in any language or script ("Çar", "Τετ").
    if (day != current().day) dayPart = lowercased(words.dayName(day));
    const WallClock& clock = center().wallClock();
    // A view into dayPart, which therefore has to stay alive until the sentence is built.
    std::optional<std::string_view> dayText;
    if (dayPart) dayText = *dayPart;
    return Copy::overlaps(name, dayText, clock.string(occurrence.start), clock.string(occurrence.end));
}

// A stored notice wins over the live clash. Either overlap is worded again on each read, so it
// follows a renamed reservation.
std::optional<std::string> ReservationEditorModel::noticeText() const {
    if (const auto& shown = notice()) {
        if (shown->clash) return clashText(*shown->clash);
        return shown->message;
    }
    if (auto live = clash()) return clashText(*live);
    return std::nullopt;
}

void ReservationEditorModel::deleteReservation() {
    if (!isCreated()) return;
    auto stored = saved();
    if (!stored) return;
    switch (access()) {
        case Access::running: refuse(std::string(Copy::reservationRunning)); return;
        case Access::frozen: refuse(std::string(Copy::reservationFrozen)); return;
        case Access::open: break;
    }
    // The answer is read back from the center: if the reservation is still stored, the removal was
    // refused and the editor stays open. The copy taken above is what undo later restores.
    center().remove(stored->id, isNewReservation_);
    if (storedCopy()) {
        refuse(std::string(Copy::cantDeleteNow));
        return;
    }
    set(deleted_, *stored, "deleted");
    set(attempt_, std::nullopt, "attempt");
    setNotice(std::nullopt);
    setToast(Toast{Copy::deleted(stored->title()), true});
    if (onClose) onClose();
}

void ReservationEditorModel::undoDelete() {
    const auto held = deleted();
    if (!held) return;
    const EditOutcome outcome = center().restore(*held);
    if (outcome.value == EditOutcome::Case::saved) {
        set(deleted_, std::nullopt, "deleted");
        setToast(std::nullopt);
        accept();
        return;
    }
    // The held copy stays in place after a failed undo, but the toast no longer offers one.
    setToast(Toast{Copy::cantUndo(held->title(), message(outcome)), false});
}

void ReservationEditorModel::done() {
    if (isClosed()) return;
    if (pendingTabCount() != 0) {
        refuse("Reading tab addresses. Try Done again in a moment.");
        return;
    }
    if (showsTabWarning()) {
        refuse(std::string(Copy::tabWarning));
        return;
    }
    // Runs before the editor is marked closed, and closing goes ahead whatever the center answers
    // to the name.
    if (!isGone() && !isDeleted()) setName(nameField());
    set(isClosed_, true, "isClosed");
    set(attempt_, std::nullopt, "attempt");
    if (onClose) onClose();
}

// Closes one layer per press: the app picker, then the allowed-apps picker if it takes the press,
// then the editor.
void ReservationEditorModel::escape() {
    if (appPickerOpen()) {
        pickerEscape();
        return;
    }
    if (allowPicker_.escape()) return;
    done();
}

void ReservationEditorModel::commitName() {
    if (!isGone() && !isDeleted()) setName(nameField());
}

void ReservationEditorModel::setName(std::string text) {
    // Worked out before the text is moved into the field. The field keeps what was typed, while
    // the reservation gets this optional, so an unchanged name causes no write.
    std::optional<std::string> trimmed = nonEmpty(text);
    set(nameField_, std::move(text), "nameField");
    if (trimmed == current().name) return;
    edit([&trimmed](Reservation& r) { r.name = trimmed; });
}

}  // namespace tarnhollow::core
