// A calendar day without a time: the day of a reservation's occurrence, the
// first day of its series, the end of a custom repeat, the day a skip was
// used. The numbers are kept as given, never normalised.
//
// Days are always Gregorian, whatever calendar the user's locale prefers, so
// a stored day never changes meaning. Counting and adding days works on the
// Gregorian day count itself: that is what anchoring each day at its noon
// and asking the calendar gives, without a time zone being consulted (no
// daylight-saving change ever moves a day). A time zone enters only where a
// day meets an instant: `at`, `noon` and `CalendarDay::of`.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"

namespace tarnhollow::core {

struct CalendarDay {
    using Calendar = platform::foundation::Calendar;
    using Date = platform::foundation::Date;

    std::int64_t year = 2000;
    std::int64_t month = 1;  // 1...12
    std::int64_t day = 1;    // from 1

    // The day that holds the moment in the calendar's time zone.
    static CalendarDay of(Date date, const Calendar& calendar);

    // 12:00 of this day in the calendar's time zone.
    Date noon(const Calendar& calendar) const;
    // The instant of a minute of this day: 0 is its midnight, 1440 the next
    // midnight (larger minutes carry into the following days). A minute that
    // a daylight-saving gap skips lands as far after the gap as it lay in
    // it; a minute that a fall-back night repeats means its first occurrence.
    Date at(std::int64_t minute, const Calendar& calendar) const;

    CalendarDay adding(std::int64_t days) const;
    // Whole days from this day to the other; negative when it is earlier.
    std::int64_t days(CalendarDay until) const;
    // 1 Sunday ... 7 Saturday.
    int weekday() const;
    // Monday to Friday.
    bool isWeekday() const;
    // The first day of the week that holds this day, for weeks that begin
    // on `firstWeekday` (1 Sunday ... 7 Saturday).
    CalendarDay weekStart(int firstWeekday) const;
    // The same for the calendar's own first weekday.
    CalendarDay weekStart(const Calendar& calendar) const;
    // The calendar's short weekday symbol ("Mon" in English).
    std::string shortName(const Calendar& calendar) const;

    // Year first, then month, then day.
    friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
    friend auto operator<=>(const CalendarDay&, const CalendarDay&) = default;
};

// Hour × 60 + minute of the moment in the calendar's time zone.
std::int64_t minuteOfDay(platform::foundation::Date date, const platform::foundation::Calendar& calendar);
// The short ("Mon") and full ("Monday") weekday symbols of a weekday number
// 1 Sunday ... 7 Saturday in the calendar's locale.
std::string shortWeekdayName(int weekday, const platform::foundation::Calendar& calendar);
std::string weekdayName(int weekday, const platform::foundation::Calendar& calendar);

// The text trimmed of white space and line breaks; none when nothing is left.
std::optional<std::string> nonEmpty(std::string_view text);

// JSON: {"year", "month", "day"}, all three required integers.
void to_json(nlohmann::json& json, const CalendarDay& day);
void from_json(const nlohmann::json& json, CalendarDay& day);

}  // namespace tarnhollow::core

template <>
struct std::hash<tarnhollow::core::CalendarDay> {
    std::size_t operator()(const tarnhollow::core::CalendarDay& value) const noexcept;
};
