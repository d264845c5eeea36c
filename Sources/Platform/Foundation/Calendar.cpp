#include "Platform/Foundation/Calendar.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tarnhollow::platform::foundation {
namespace {

constexpr double millisecondsPerSecond = 1000.0;

std::unique_ptr<icu::TimeZone> makeTimeZone(const std::string& id) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

// The ICU Gregorian calendar for the calendar's locale and time zone. Making
// one reads locale and zone data, which costs far more than the arithmetic
// asked of it, so each thread keeps one per locale and zone and every use
// sets the moment or the fields it works from before reading anything.
//
// A local time that a daylight-saving change repeats means its first
// occurrence; one that a change skips means the instant as far after the gap
// as the time lies inside it (02:30 on a spring-forward night is 03:30).
icu::GregorianCalendar& icuCalendar(const Calendar& calendar) {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::GregorianCalendar>> made;
    std::string locale = calendar.locale();
    std::string zone = calendar.timeZone();
    std::string key = locale + "|" + zone;
    auto found = made.find(key);
    if (found != made.end()) return *found->second;
    UErrorCode status = U_ZERO_ERROR;
    auto fresh =
        std::make_unique<icu::GregorianCalendar>(makeTimeZone(zone).release(), icu::Locale(locale.c_str()), status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        fresh = std::make_unique<icu::GregorianCalendar>(status);
    }
    fresh->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    fresh->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    return *made.emplace(std::move(key), std::move(fresh)).first->second;
}

UDate toUDate(Date date) { return date.timeIntervalSince1970() * millisecondsPerSecond; }
Date fromUDate(UDate value) { return Date::fromUnix(value / millisecondsPerSecond); }

}  // namespace

Calendar Calendar::current() { return Calendar{}; }

Calendar Calendar::gregorian(std::string locale, std::string timeZone) {
    Calendar calendar;
    calendar.locale_ = std::move(locale);
    calendar.timeZone_ = std::move(timeZone);
    return calendar;
}

std::string Calendar::locale() const {
    if (locale_) return *locale_;
    return icu::Locale::getDefault().getName();
}

std::string Calendar::timeZone() const {
    if (timeZone_) return *timeZone_;
    // Detected afresh each time, so a change of the system's zone shows.
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    host->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

DateComponents Calendar::components(Date date) const {
    auto* calendar = &icuCalendar(*this);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    DateComponents out;
    out.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    out.month = calendar->get(UCAL_MONTH, status) + 1;
    out.day = calendar->get(UCAL_DATE, status);
    out.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    out.minute = calendar->get(UCAL_MINUTE, status);
    out.second = calendar->get(UCAL_SECOND, status);
    out.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    return out;
}

Date Calendar::date(const DateComponents& components) const {
    auto* calendar = &icuCalendar(*this);
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, components.year);
    calendar->set(UCAL_MONTH, components.month - 1);
    calendar->set(UCAL_DATE, components.day);
    calendar->set(UCAL_HOUR_OF_DAY, components.hour);
    calendar->set(UCAL_MINUTE, components.minute);
    calendar->set(UCAL_SECOND, components.second);
    UErrorCode status = U_ZERO_ERROR;
    return fromUDate(calendar->getTime(status));
}

Date Calendar::startOfDay(Date date) const {
    auto parts = components(date);
    parts.hour = 0;
    parts.minute = 0;
    parts.second = 0;
    return this->date(parts);
}

Date Calendar::addingDays(Date date, int days) const {
    auto* calendar = &icuCalendar(*this);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    calendar->add(UCAL_DATE, days, status);
    return fromUDate(calendar->getTime(status));
}

int Calendar::firstWeekday() const {
    auto* calendar = &icuCalendar(*this);
    UErrorCode status = U_ZERO_ERROR;
    auto first = calendar->getFirstDayOfWeek(status);
    return U_SUCCESS(status) ? static_cast<int>(first) : 1;
}

}  // namespace tarnhollow::platform::foundation
