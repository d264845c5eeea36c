// A Gregorian calendar with a locale and a time zone, over ICU. It answers
// the calendar arithmetic the product needs (the fields of a moment, the
// moment of given fields, the start of a day, adding days) and names the
// locale and time zone that its date formatters use.
//
// A calendar without a locale or time zone follows the user's current ones,
// read again on every use, so it keeps up when the user changes them.
#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/Date.h"

namespace tarnhollow::platform::foundation {

struct DateComponents {
    int year = 1;
    int month = 1;  // 1...12
    int day = 1;    // 1...31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 1;  // 1 = Sunday ... 7 = Saturday (ignored when making a date)
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

class Calendar {
public:
    // The user's current calendar: current locale and time zone, followed as
    // they change.
    static Calendar current();
    // A Gregorian calendar fixed to an ICU locale id and an Olson time zone id
    // ("Europe/Berlin", "America/New_York", "UTC").
    static Calendar gregorian(std::string locale, std::string timeZone);

    // The locale id in force (the current one when none was fixed).
    std::string locale() const;
    // The time zone id in force (the current one when none was fixed).
    std::string timeZone() const;
    // The system's zone now, as the TZ variable or /etc/localtime gives it.
    static std::string hostTimeZone();
    bool followsCurrentLocale() const { return !locale_; }
    bool followsCurrentTimeZone() const { return !timeZone_; }

    DateComponents components(Date date) const;
    // The moment of the given fields in this calendar's time zone; weekday is
    // ignored, out-of-range fields roll over (month 13 is January next year).
    Date date(const DateComponents& components) const;
    Date startOfDay(Date date) const;
    Date addingDays(Date date, int days) const;
    // 1 = Sunday ... 7 = Saturday, by the locale's custom.
    int firstWeekday() const;

    friend bool operator==(const Calendar&, const Calendar&) = default;

private:
    std::optional<std::string> locale_;
    std::optional<std::string> timeZone_;
};

}  // namespace tarnhollow::platform::foundation
