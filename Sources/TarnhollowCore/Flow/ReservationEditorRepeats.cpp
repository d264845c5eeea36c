// The editor's repeat rule: the five choices, the one-line summary, and the
// custom rule's weekdays, interval and endings. Weekdays are listed Monday
// first whatever the locale's first weekday.
#include <array>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::core {

namespace text = platform::foundation::text;

namespace {

// Uses the numbering of CustomDay, 1 for Sunday to 7 for Saturday, which is why the 1 comes last.
constexpr std::array<int, 7> mondayFirst{2, 3, 4, 5, 6, 7, 1};

}  // namespace

// The weekly label names the weekday of the reservation's day. Since the label is also the
// option's id, that id changes when the day moves to another weekday.
std::vector<ReservationEditorModel::RepeatOption> ReservationEditorModel::repeatOptions() const {
    using Kind = RepeatOption::Kind;
    const Reservation& r = current();
    const auto rule = r.repeats.kind();
    return {
        {Kind::never, std::string(Copy::doesNotRepeat), rule == ReservationRepeat::Kind::never},
        {Kind::daily, std::string(Copy::everyDay), rule == ReservationRepeat::Kind::daily},
        {Kind::weekdays, std::string(Copy::everyWeekday), rule == ReservationRepeat::Kind::weekdays},
        {Kind::weekly, Copy::everyWeekOn(weekdayName(r.day.weekday(), calendar())),
         rule == ReservationRepeat::Kind::weekly},
        {Kind::custom, std::string(Copy::customRepeat), rule == ReservationRepeat::Kind::custom},
    };
}

std::string ReservationEditorModel::repeatSummary() const {
    if (auto rule = current().custom()) {
        std::vector<std::string> days;
        // Walking the fixed order rather than the rule's own set decides the listing: weekdays 1,
        // 2 and 4 come out as Monday, Wednesday, Sunday.
        for (int weekday : mondayFirst) {
            if (rule->weekdays.contains(weekday)) days.push_back(shortWeekdayName(weekday, calendar()));
        }
        return Copy::customRepeatSummary(rule->everyWeeks, days, rule->endAfter);
    }
    for (const RepeatOption& option : repeatOptions()) {
        if (option.selected) return option.label;
    }
    return std::string(Copy::doesNotRepeat);
}

void ReservationEditorModel::select(const RepeatOption& option) {
    using Kind = RepeatOption::Kind;
    switch (option.kind) {
        case Kind::never: setRepeat(ReservationRepeat::never()); return;
        case Kind::daily: setRepeat(ReservationRepeat::daily()); return;
        case Kind::weekdays: setRepeat(ReservationRepeat::weekdays()); return;
        case Kind::weekly: setRepeat(ReservationRepeat::weekly()); return;
        case Kind::custom:
            // Choosing custom again keeps the existing rule. Without this check it would be reset
            // to a single weekday.
            if (current().custom()) return;
            // A fresh custom rule repeats every week on the reservation's own weekday, so a
            // Wednesday reservation starts with weekday 4 and an interval of 1.
            setRepeat(ReservationRepeat::custom(CustomRepeat::make({current().day.weekday()}, 1)));
            return;
    }
}

// An equal rule returns before the pipeline, so choosing the current option again writes nothing.
// The custom setters below all end up here.
void ReservationEditorModel::setRepeat(const ReservationRepeat& rule) {
    if (rule == current().repeats) return;
    edit([rule](Reservation& r) { r.repeats = rule; });
}

void ReservationEditorModel::setCustom(const CustomRepeat& rule) { setRepeat(ReservationRepeat::custom(rule)); }

// With no custom rule the seven days are still listed, all of them off.
std::vector<ReservationEditorModel::CustomDay> ReservationEditorModel::customDays() const {
    const auto rule = current().custom();
    std::vector<CustomDay> days;
    for (int weekday : mondayFirst) {
        days.push_back({weekday, text::prefix(shortWeekdayName(weekday, calendar()), 1),
                        weekdayName(weekday, calendar()), rule && rule->weekdays.contains(weekday)});
    }
    return days;
}

void ReservationEditorModel::toggleWeekday(int weekday) {
    auto rule = current().custom();
    if (!rule) return;
    auto weekdays = rule->weekdays;
    if (weekdays.contains(weekday)) {
        // The last weekday cannot be switched off: toggling 2 in a rule of 2 and 4 leaves 4, and
        // toggling 4 after that does nothing.
        if (weekdays.size() == 1) return;
        weekdays.erase(weekday);
    } else {
        weekdays.insert(weekday);
    }
    // The rule is rebuilt whole, so the interval and both endings must be passed along or the
    // toggle would drop them.
    setCustom(CustomRepeat::make(std::move(weekdays), rule->everyWeeks, rule->endAfter, rule->endOn));
}

// The step is signed: -1 on a rule of every 3 weeks asks for every 2.
void ReservationEditorModel::stepEveryWeeks(std::int64_t by) {
    auto rule = current().custom();
    if (!rule) return;
    setCustom(CustomRepeat::make(rule->weekdays, rule->everyWeeks + by, rule->endAfter, rule->endOn));
}

void ReservationEditorModel::setEndsAfterSessions(std::optional<std::int64_t> count) {
    auto rule = current().custom();
    if (!rule) return;
    setCustom(CustomRepeat::make(rule->weekdays, rule->everyWeeks, count, rule->endOn));
}

void ReservationEditorModel::stepSessions(std::int64_t by) {
    auto rule = current().custom();
    // Steps only a count that is already set, for example from 10 to 9. It never turns the session
    // ending on.
    if (!rule || !rule->endAfter) return;
    setEndsAfterSessions(*rule->endAfter + by);
}

void ReservationEditorModel::setEndsOn(std::optional<CalendarDay> day) {
    auto rule = current().custom();
    if (!rule) return;
    // Passing no session count means an end date replaces a count. Called with no day, this clears
    // both endings.
    setCustom(CustomRepeat::make(rule->weekdays, rule->everyWeeks, std::nullopt, day));
}

Date ReservationEditorModel::customEndDate() const {
    const auto rule = current().custom();
    const CalendarDay day = rule && rule->endOn ? *rule->endOn : current().day;
    // Minute 720 is noon. Being far from midnight, it still falls on the same day when
    // setCustomEndDate turns the date back into a day. With no end date set, the reservation's own
    // day is offered.
    return day.at(720, calendar());
}

void ReservationEditorModel::setCustomEndDate(Date date) { setEndsOn(CalendarDay::of(date, calendar())); }

}  // namespace tarnhollow::core
