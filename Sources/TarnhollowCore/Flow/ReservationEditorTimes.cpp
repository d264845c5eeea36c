// The editor's day and times: the days and times offered and how they read,
// the day, start and end steppers, the overlap read-out, the move to the
// next free time of the day, and the slot of a brand-new reservation.
#include <algorithm>

#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Domain/ReservationRules.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::core {

namespace {

constexpr std::int64_t step = ReservationRules::step;
constexpr std::int64_t dayMinutes = ReservationRules::minutesPerDay;

}  // namespace

// Rebuilt only when today or the reservation's day changes, so crossing midnight refreshes the
// list. The returned reference points into the cache and holds until the next rebuild.
const std::vector<CalendarDay>& ReservationEditorModel::dayOptions() const {
    const CalendarDay today = CalendarDay::of(center().now(), calendar());
    const CalendarDay own = current().day;
    if (dayOptionsCache_ && dayOptionsCache_->today == today && dayOptionsCache_->current == own) {
        return dayOptionsCache_->days;
    }
    // The Sunday that closes the eighth week after this Monday-to-Sunday week.
    const CalendarDay last = ReservationRules::latestDay(today);
    std::vector<CalendarDay> days;
    const std::int64_t count = today.days(last);
    // Both ends count: the list runs from today through the last day.
    for (std::int64_t offset = 0; offset <= count; ++offset) days.push_back(today.adding(offset));
    // The reservation's own day can lie outside the range, for instance in the past. It is added
    // in order so the current choice is still among the options.
    if (std::ranges::find(days, own) == days.end()) {
        days.push_back(own);
        std::ranges::sort(days);
    }
    dayOptionsCache_ = DayOptions{today, own, std::move(days)};
    return dayOptionsCache_->days;
}

std::string ReservationEditorModel::dayLabel(CalendarDay day) const { return text().dayButton(day); }

std::string ReservationEditorModel::dayButton() const { return text().dayName(current().day); }

// Moving by one day makes sense for a single reservation or a weekly one, whose weekday moves
// along. The other repeats are not tied to one day.
bool ReservationEditorModel::canStepDay() const {
    if (!canEdit(Field::day)) return false;
    const auto kind = current().repeats.kind();
    return kind == ReservationRepeat::Kind::never || kind == ReservationRepeat::Kind::weekly;
}

std::string ReservationEditorModel::dayStepperTitle() const {
    const Reservation& r = current();
    switch (r.repeats.kind()) {
        case ReservationRepeat::Kind::never: return text().dayButton(r.day);
        case ReservationRepeat::Kind::weekdays: return "Mon to Fri";
        case ReservationRepeat::Kind::daily: return std::string(Copy::everyDay);
        case ReservationRepeat::Kind::weekly: return weekdayName(r.day.weekday(), calendar()) + "s";
        case ReservationRepeat::Kind::custom: return "Chosen days";
    }
    return {};
}

void ReservationEditorModel::stepDay(std::int64_t by) {
    if (!canStepDay()) return;
    setDay(current().day.adding(by));
}

// Does not check the repeat, unlike stepDay(); picking the same day again makes no edit.
void ReservationEditorModel::setDay(CalendarDay day) {
    if (day == current().day) return;
    edit([day](Reservation& r) { r.day = day; });
}

std::vector<std::int64_t> ReservationEditorModel::startOptions() const {
    std::vector<std::int64_t> starts;
    for (std::int64_t minute = 0; minute < dayMinutes; minute += step) starts.push_back(minute);
    return starts;
}

// Ends are minutes from midnight of the start day and may pass the end of that day: a start at
// 1380 (23:00) can offer 1500, which is 1:00 the next day.
std::vector<std::int64_t> ReservationEditorModel::endOptions() const {
    std::int64_t floor = 0;
    // While frozen, the limit is measured from the stored copy and not from the values being
    // edited, so ends that would cut it too short are left out. Otherwise the floor of 0 removes
    // nothing.
    if (access() == Access::frozen) {
        if (const Reservation* stored = storedCopy())
            floor = stored->start + ReservationRules::shortestWhileFrozen(*stored);
    }
    const std::int64_t begin = current().start;
    std::vector<std::int64_t> ends;
    for (std::int64_t end = begin + step; end <= begin + ReservationRules::longest; end += step) {
        if (end >= floor) ends.push_back(end);
    }
    return ends;
}

void ReservationEditorModel::setTimes(std::int64_t start, std::int64_t end) {
    // Rounds to the nearest step. With a step of 15, 607 becomes 600 and 608 becomes 615; 1433
    // rounds to 1440 and wraps to 0.
    const std::int64_t from = (start + 7) / step * step % dayMinutes;
    const std::int64_t rounded = (end + 7) / step * step;
    // An end at or before the start is taken as the next day: 1380 to 60 gives 1500, a length of
    // 120. Equal times therefore mean a full day, which must still pass the check on the longest
    // length.
    const std::int64_t until = from < rounded ? rounded : rounded + dayMinutes;
    const std::int64_t length = until - from;
    if (length > ReservationRules::longest) {
        refuse(std::string(Copy::tooLong()));
        return;
    }
    if (from == current().start && length == current().length) return;
    edit([from, length](Reservation& r) {
        r.start = from;
        r.length = length;
    });
}

// Moves the whole reservation, keeping its length. A step past either edge of the day is ignored
// and does not wrap to the other side.
void ReservationEditorModel::stepStart(std::int64_t by) {
    if (!canEdit(Field::start)) return;
    const std::int64_t start = current().start + step * by;
    if (start < 0 || start >= dayMinutes) return;
    setTimes(start, start + current().length);
}

void ReservationEditorModel::stepEnd(std::int64_t by) {
    if (!canEdit(Field::end)) return;
    const std::int64_t end = current().start + current().length + step * by;
    // Without this check setTimes() would read an end at or before the start as the next day, and
    // shortening would suddenly lengthen the reservation.
    if (end > current().start) setTimes(current().start, end);
}

// Reduces the minute to a clock time and marks it when it falls after midnight: 1500 reads as 1:00
// with the next-day wording. The clock time is worked out on the reservation's own day in both
// cases.
std::string ReservationEditorModel::timeLabel(std::int64_t minute) const {
    const std::string time = center().wallClock().string(current().day.at(minute % dayMinutes, calendar()));
    return minute >= dayMinutes ? Copy::nextDay(time) : time;
}

std::string ReservationEditorModel::timeButton(std::int64_t minute) const {
    const std::string time = center().wallClock().string(current().day.at(minute % dayMinutes, calendar()));
    return minute >= dayMinutes ? Copy::plusOneDay(time) : time;
}

// The clash carried by the notice on screen goes first, so the read-out agrees with that notice;
// otherwise the current values are checked against the list.
std::optional<Occurrence> ReservationEditorModel::clash() const {
    if (const auto& shown = notice(); shown && shown->clash) return shown->clash;
    return ReservationRules::clash(current(), center().list(), calendar());
}

// When the callback is set, as ScheduleHost does, the owner makes the move. Otherwise this tries
// later starts on the same day, beginning with the present one.
void ReservationEditorModel::moveToNextFreeSlot() {
    if (onMoveOverlap) {
        onMoveOverlap();
        return;
    }
    Reservation copy = current();
    const Date earliest = center().now() + ReservationRules::startLead;
    const auto& list = center().list();
    std::int64_t candidate = copy.start;
    for (;;) {
        if (candidate >= dayMinutes) {
            refuse(std::string(Copy::noFreeTimeThatDay));
            return;
        }
        copy.start = candidate;
        // A start must leave the required lead from now and be free of clashes. Only the copy is
        // changed while searching; the real edit goes through setTimes().
        if (!(copy.day.at(candidate, calendar()) < earliest) && !ReservationRules::clash(copy, list, calendar())) break;
        candidate += step;
    }
    setTimes(candidate, candidate + current().length);
}

// Takes the first start still offered today. Late in the day there may be none, and the slot then
// goes to tomorrow's earliest start.
ReservationDraft ReservationEditorModel::slotFromNow(const ReservationCenter& center) {
    const Date now = center.now();
    const CalendarDay today = CalendarDay::of(now, center.calendar());
    const auto starts = ReservationRules::startOptions(today, now, center.calendar());
    if (!starts.empty()) return {today, starts.front(), newLength};
    return {today.adding(1), ReservationRules::earliest, newLength};
}

}  // namespace tarnhollow::core
