/*
 * Builds and reads repeat rules, then turns a rule plus a reservation's dates into the days it
 * falls on. `offsets` holds the matching; `occurs`, `nextDay` and the occurrence lists are windows
 * onto it, and `following` moves a reservation along by asking `nextDay`. `day` marks the current
 * occurrence and nothing before it is returned, while `firstDay` stays put as the anchor for
 * counting weeks.
 */
#include "TarnhollowCore/Domain/ReservationRepeat.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/FloorDivision.h"
#include "TarnhollowCore/Domain/RecordJSON.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/Reservations.h"

namespace tarnhollow::core {

CustomRepeat CustomRepeat::make(std::set<std::int64_t> weekdays, std::int64_t everyWeeks,
                                std::optional<std::int64_t> endAfter, std::optional<CalendarDay> endOn) {
    // Weekdays out of range are dropped, but numbers are clamped: {0, 2, 9} becomes {2}, 12 weeks
    // become 8, and an `endAfter` of 0 becomes 1. The set may end up empty, which is not rejected
    // here.
    std::erase_if(weekdays, [](std::int64_t weekday) { return weekday < 1 || weekday > 7; });
    if (endAfter) endAfter = std::clamp(*endAfter, fewestSessions, mostSessions);
    return CustomRepeat{std::move(weekdays), std::clamp(everyWeeks, fewestWeeks, mostWeeks), endOn, endAfter};
}

void to_json(nlohmann::json& json, const CustomRepeat& rule) {
    json = nlohmann::json{{"weekdays", rule.weekdays}, {"everyWeeks", rule.everyWeeks}};
    if (rule.endOn) json["endOn"] = *rule.endOn;
    if (rule.endAfter) json["endAfter"] = *rule.endAfter;
}

void from_json(const nlohmann::json& json, CustomRepeat& rule) {
    record::requireObject(json, "a custom repeat");
    const nlohmann::json* weekdays = record::present(json, "weekdays");
    if (!weekdays || !weekdays->is_array()) record::fail("unreadable key \"weekdays\"");
    std::set<std::int64_t> days;
    for (const nlohmann::json& element : *weekdays) {
        auto day = record::read<std::int64_t>(element);
        if (!day) record::fail("unreadable key \"weekdays\"");
        days.insert(*day);
    }
    rule = CustomRepeat::make(std::move(days), record::required<std::int64_t>(json, "everyWeeks"),
                              record::optionalStrict<std::int64_t>(json, "endAfter"),
                              record::optionalStrict<CalendarDay>(json, "endOn"));
    // Tested after `make`, since that can drop the last weekday: [0, 8] reads well but leaves
    // nothing.
    if (rule.weekdays.empty()) record::fail("a custom repeat needs a weekday");
}

ReservationRepeat ReservationRepeat::custom(CustomRepeat rule) {
    ReservationRepeat result(Kind::custom);
    result.rule_ = std::move(rule);
    return result;
}

const std::array<ReservationRepeat, 4>& ReservationRepeat::simple() {
    static const std::array<ReservationRepeat, 4> rules{never(), weekdays(), daily(), weekly()};
    return rules;
}

std::optional<CustomRepeat> ReservationRepeat::customRule() const {
    if (kind_ != Kind::custom) return std::nullopt;
    return rule_;
}

std::string_view ReservationRepeat::label() const {
    switch (kind_) {
        case Kind::custom: return "Custom";
        case Kind::never: return "Never";
        case Kind::weekdays: return "Every weekday";
        case Kind::daily: return "Every day";
        case Kind::weekly: return "Every week";
    }
    return "Never";
}

std::string ReservationRepeat::appended(std::string_view text) const {
    if (kind_ == Kind::never) return std::string(text);
    std::string label(this->label());
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::string(text) + " \u00B7 " + label;
}

std::string_view ReservationRepeat::jsonName() const {
    switch (kind_) {
        case Kind::custom: return "custom";
        case Kind::never: return "never";
        case Kind::weekdays: return "weekdays";
        case Kind::daily: return "daily";
        case Kind::weekly: return "weekly";
    }
    return "never";
}

std::optional<ReservationRepeat> ReservationRepeat::simpleNamed(std::string_view name) {
    // Compares with `jsonName`, so writing and reading share one spelling.
    for (const ReservationRepeat& rule : simple()) {
        if (rule.jsonName() == name) return rule;
    }
    return std::nullopt;
}

std::int64_t Reservation::periodWeeks() const {
    // `everyWeeks` is a public field that may not have gone through `make`; a period of 0 would
    // shrink the `nextDay` window to one day.
    if (auto rule = repeats.customRule()) return std::max<std::int64_t>(1, rule->everyWeeks);
    return 1;
}

// Walks day by day and tests each date against the rule. Example: a weekly reservation asked for
// 14 days from two days after `day` has `sinceDay` 2; offsets 5 and 12 give `sinceStart` 7 and 14,
// so the result is {5, 12}.
std::vector<std::int64_t> Reservation::offsets(CalendarDay from, std::int64_t days, std::int64_t atMost) const {
    std::vector<std::int64_t> result;
    if (days < 1 || atMost < 1) return result;
    const auto rule = repeats.customRule();
    const std::int64_t w0 = from.weekday();
    const std::int64_t sinceDay = day.days(from);
    // Days from the Monday of the week that holds the first day, whatever
    // the calendar's first weekday: an every-N-weeks rule counts weeks from
    // there even after the reservation has moved on.
    const std::int64_t sinceAnchor = rule ? floorMod(firstDay.weekday() + 5, 7) + firstDay.days(from) : 0;
    const std::int64_t period = rule ? std::max<std::int64_t>(1, rule->everyWeeks) : 1;

    const bool limited = rule && rule->endAfter;
    // Sessions still to run, the current one included: `endAfter` 5 with 3 done leaves 2.
    const std::int64_t remaining = limited ? std::max<std::int64_t>(0, *rule->endAfter - sessionsDone) : 0;
    // A limited series counts its occurrences from `day` even when the
    // window starts later.
    std::int64_t offset = limited ? -std::max<std::int64_t>(0, sinceDay) : 0;
    std::int64_t counted = 0;
    for (; offset < days; ++offset) {
        if (limited && counted >= remaining) break;
        // `endOn` itself still counts; the walk stops on the day after it.
        if (rule && rule->endOn && *rule->endOn < from.adding(offset)) break;
        const std::int64_t sinceStart = offset + sinceDay;
        if (sinceStart < 0) continue;
        // Wraps into 1...7 even for a negative offset: from a Sunday (1), offset -1 gives
        // floorMod(-1, 7) + 1 = 7, a Saturday.
        const std::int64_t weekday = floorMod(offset + w0 - 1, 7) + 1;
        bool occurs = false;
        switch (repeats.kind()) {
            case ReservationRepeat::Kind::never: occurs = sinceStart == 0; break;
            case ReservationRepeat::Kind::daily: occurs = true; break;
            case ReservationRepeat::Kind::weekdays: occurs = weekday >= 2 && weekday <= 6; break;
            case ReservationRepeat::Kind::weekly: occurs = sinceStart % 7 == 0; break;
            case ReservationRepeat::Kind::custom:
                // The week number since the anchor Monday must be a multiple of the period. Take
                // every 2 weeks on Mondays, with `from` equal to a `firstDay` on a Wednesday:
                // `sinceAnchor` is 2, so offset 5 falls in week 7 / 7 = 1 and is skipped, while
                // offset 12 falls in week 2 and is kept.
                occurs = rule->weekdays.contains(weekday) && floorDiv(offset + sinceAnchor, 7) % period == 0;
                break;
        }
        if (!occurs) continue;
        // Counted before the window test, so occurrences between `day` and `from` use up the limit
        // without being returned.
        ++counted;
        if (offset < 0) continue;
        result.push_back(offset);
        if (static_cast<std::int64_t>(result.size()) >= atMost) break;
    }
    return result;
}

bool Reservation::occurs(CalendarDay on) const { return !offsets(on, 1).empty(); }

Occurrence Reservation::occurrence(CalendarDay on, const Calendar& calendar) const {
    // Only the current occurrence moves; later dates of the series keep `start`.
    const std::int64_t minute = snoozed && on == day ? start + ReservationRules::snoozeMinutes : start;
    const platform::foundation::Date begins = on.at(minute, calendar);
    return Occurrence{id, app, begins, begins + static_cast<double>(length) * 60.0};
}

std::vector<std::pair<std::int64_t, Occurrence>> Reservation::occurrencesByOffset(CalendarDay from, std::int64_t days,
                                                                                  const Calendar& calendar) const {
    std::vector<std::pair<std::int64_t, Occurrence>> result;
    for (std::int64_t offset : offsets(from, days)) {
        result.emplace_back(offset, occurrence(from.adding(offset), calendar));
    }
    return result;
}

std::vector<Occurrence> Reservation::occurrences(CalendarDay from, std::int64_t days, const Calendar& calendar) const {
    std::vector<Occurrence> result;
    for (std::int64_t offset : offsets(from, days)) result.push_back(occurrence(from.adding(offset), calendar));
    return result;
}

std::optional<CalendarDay> Reservation::nextDay(CalendarDay from) const {
    // One period plus a day: every 2 weeks gives 15 days, offsets 0 to 14. A `from` that lies
    // further than this before `day` finds nothing.
    auto found = offsets(from, periodWeeks() * 7 + 1, 1);
    if (found.empty()) return std::nullopt;
    return from.adding(found.front());
}

Reservation Reservation::startingOnAnOccurrence() const {
    CalendarDay moved = day;
    // A custom rule is matched by weekday alone: `firstDay` moves along with `day`, so the week
    // found becomes the first counted week and the period need not be checked. Seven days reach
    // every weekday; if none is chosen, `day` stays.
    if (auto rule = repeats.customRule()) {
        for (std::int64_t offset = 0; offset < 7; ++offset) {
            if (rule->weekdays.contains(day.adding(offset).weekday())) {
                moved = day.adding(offset);
                break;
            }
        }
    } else {
        moved = nextDay(day).value_or(day);
    }
    Reservation result = *this;
    result.day = moved;
    result.firstDay = moved;
    return result;
}

std::optional<Reservation> Reservation::following() const {
    if (!repeats.repeats()) return std::nullopt;
    // The session now ending is not yet in `sessionsDone`, hence the 1: with `endAfter` 5 and 4
    // done, this was the last.
    if (auto rule = repeats.customRule(); rule && rule->endAfter && sessionsDone + 1 >= *rule->endAfter) {
        return std::nullopt;
    }
    // Searches from the day after, or the current occurrence would be found again. A limited
    // series still walks from `day`, so the current occurrence takes its share of the limit.
    auto next = nextDay(day.adding(1));
    if (!next) return std::nullopt;
    Reservation result = *this;
    result.day = *next;
    result.sessionsDone = sessionsDone + 1;
    result.snoozed = false;
    return result;
}

}  // namespace tarnhollow::core
