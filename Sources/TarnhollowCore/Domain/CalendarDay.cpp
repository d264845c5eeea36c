/*
 * Turns a calendar day into a running day number and back, so that adding, counting, weekdays and
 * week starts are integer arithmetic without a time zone. The calendar passed in matters where a
 * day meets an instant, where a week's first day is looked up and where a weekday is named.
 * Results of adding come out as real dates, while JSON, equality and hashing use the fields as
 * they stand.
 */
#include "TarnhollowCore/Domain/CalendarDay.h"

#include <map>
#include <utility>

#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Hash.h"
#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/FloorDivision.h"
#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

namespace {

using platform::foundation::Calendar;
using platform::foundation::DateComponents;
using platform::foundation::DateFormatter;

// Days since 1970-01-01 in the proleptic Gregorian calendar. A month outside
// 1...12 carries into the years and a day beyond its month into the next
// ones, as a lenient calendar would.
std::int64_t dayNumber(const CalendarDay& day) {
    // Month 14 of 2023 becomes February 2024, and month 0 becomes December of the year before;
    // flooring makes the second case work.
    std::int64_t y = day.year + floorDiv(day.month - 1, 12);
    std::int64_t m = floorMod(day.month - 1, 12) + 1;
    // Years are counted from March here, which puts the leap day last, so January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    std::int64_t era = floorDiv(y, 400);
    std::int64_t yoe = y - era * 400;
    // Days from 1 March to the first of the month: April gives (153 * 1 + 2) / 5 = 31. The day
    // itself is added only at the end, which lets any day number carry over.
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day.day - 1);
}

CalendarDay fromDayNumber(std::int64_t z) {
    z += 719468;
    std::int64_t era = floorDiv(z, 146097);
    std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. Day 1460 of an era is the leap day closing
    // year 3: 1459 / 365 = 3, where a plain division would give 4.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month index counts from March as 0: doy 31 gives 157 / 153 = 1, April, and d comes out
    // as 1.
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return CalendarDay{m <= 2 ? y + 1 : y, m, d};
}

// Keeps the cast defined for 64-bit fields that would not fit an int; larger values are pinned to
// the limit.
int clampToInt(std::int64_t value) {
    constexpr std::int64_t limit = 1'000'000'000;
    return static_cast<int>(value < -limit ? -limit : (value > limit ? limit : value));
}

// A weekday symbol is the weekday field of a date formatted alone; the
// formatters are kept per locale, since making one reads locale data.
std::string weekdaySymbol(int weekday, const Calendar& calendar, std::string_view skeleton) {
    // One map per thread, so no lock is needed. The key must hold everything that shapes the
    // output, or a calendar with another locale or time zone would get the wrong formatter.
    thread_local std::map<std::string, DateFormatter> formatters;
    std::string key = std::string(skeleton) + "|" + calendar.locale() + "|" + calendar.timeZone();
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        found = formatters.emplace(key, DateFormatter::fromTemplate(skeleton, calendar)).first;
    }
    // 2023-01-01 was a Sunday.
    CalendarDay day = CalendarDay{2023, 1, 1}.adding(floorMod(weekday - 1, 7));
    // Weekday 2 adds one day to that Sunday and formats Monday 2 January; 8 wraps round to Sunday.
    return found->second.string(day.noon(calendar));
}

}  // namespace

CalendarDay CalendarDay::of(Date date, const Calendar& calendar) {
    DateComponents parts = calendar.components(date);
    return CalendarDay{parts.year, parts.month, parts.day};
}

CalendarDay::Date CalendarDay::noon(const Calendar& calendar) const { return at(12 * 60, calendar); }

CalendarDay::Date CalendarDay::at(std::int64_t minute, const Calendar& calendar) const {
    // Whole days of the minute go onto the day first, so the calendar only
    // ever places a time of day.
    CalendarDay base = adding(floorDiv(minute, 1440));
    // Minute 1500 is 01:00 on the next day, and minute -30 is 23:30 on the day before, because
    // both divisions floor.
    std::int64_t rest = floorMod(minute, 1440);
    DateComponents parts;
    parts.year = clampToInt(base.year);
    parts.month = clampToInt(base.month);
    parts.day = clampToInt(base.day);
    parts.hour = static_cast<int>(rest / 60);
    parts.minute = static_cast<int>(rest % 60);
    return calendar.date(parts);
}

// Adding 0 also normalises: 2023-02-30 comes back as 2023-03-02.
CalendarDay CalendarDay::adding(std::int64_t days) const { return fromDayNumber(dayNumber(*this) + days); }

std::int64_t CalendarDay::days(CalendarDay until) const { return dayNumber(until) - dayNumber(*this); }

// Day 0, 1970-01-01, was a Thursday: (0 + 4) mod 7 + 1 = 5.
int CalendarDay::weekday() const { return static_cast<int>(floorMod(dayNumber(*this) + 4, 7)) + 1; }

bool CalendarDay::isWeekday() const {
    int number = weekday();
    return number >= 2 && number <= 6;
}

// For weeks from Monday (2), a Wednesday (4) goes back 2 days and a Sunday (1) goes back
// floorMod(-1, 7) = 6, never forward.
CalendarDay CalendarDay::weekStart(int firstWeekday) const { return adding(-floorMod(weekday() - firstWeekday, 7)); }

CalendarDay CalendarDay::weekStart(const Calendar& calendar) const { return weekStart(calendar.firstWeekday()); }

std::string CalendarDay::shortName(const Calendar& calendar) const { return shortWeekdayName(weekday(), calendar); }

std::int64_t minuteOfDay(platform::foundation::Date date, const Calendar& calendar) {
    DateComponents parts = calendar.components(date);
    return std::int64_t{parts.hour} * 60 + parts.minute;
}

std::string shortWeekdayName(int weekday, const Calendar& calendar) { return weekdaySymbol(weekday, calendar, "EEE"); }

std::string weekdayName(int weekday, const Calendar& calendar) { return weekdaySymbol(weekday, calendar, "EEEE"); }

std::optional<std::string> nonEmpty(std::string_view text) {
    std::string trimmed = platform::foundation::text::trimmingWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

void to_json(nlohmann::json& json, const CalendarDay& day) {
    json = nlohmann::json{{"year", day.year}, {"month", day.month}, {"day", day.day}};
}

void from_json(const nlohmann::json& json, CalendarDay& day) {
    record::requireObject(json, "a calendar day");
    day = CalendarDay{record::required<std::int64_t>(json, "year"), record::required<std::int64_t>(json, "month"),
                      record::required<std::int64_t>(json, "day")};
}

}  // namespace tarnhollow::core

// Hashes the raw fields to agree with equality: 2023-02-30 and 2023-03-02 share a day number but
// are different keys.
std::size_t std::hash<tarnhollow::core::CalendarDay>::operator()(
    const tarnhollow::core::CalendarDay& value) const noexcept {
    return tarnhollow::platform::foundation::hashValues(value.year, value.month, value.day);
}
