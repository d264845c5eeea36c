#include "Platform/Foundation/Calendar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tarnhollow::platform::foundation {
namespace {

constexpr double millisecondsPerSecond = 1000.0;
constexpr const char* localTimeFile = "/etc/localtime";

// What the host's zone is detected from: the TZ variable, and
// /etc/localtime (where its link points, and the file it reaches).
struct ZoneSource {
    std::optional<std::string> variable;
    std::string link;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanos = 0;
    friend bool operator==(const ZoneSource&, const ZoneSource&) = default;
};

ZoneSource zoneSourceNow() {
    ZoneSource source;
    if (const char* variable = std::getenv("TZ")) source.variable = variable;
    std::array<char, PATH_MAX> target{};
    const ssize_t length = ::readlink(localTimeFile, target.data(), target.size() - 1);
    if (length > 0) source.link.assign(target.data(), static_cast<std::size_t>(length));
    struct stat file {};
    if (::stat(localTimeFile, &file) == 0) {
        source.device = file.st_dev;
        source.inode = file.st_ino;
        source.size = file.st_size;
        source.modifiedSeconds = file.st_mtim.tv_sec;
        source.modifiedNanos = file.st_mtim.tv_nsec;
    }
    return source;
}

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

std::string Calendar::hostTimeZone() {
    // Detected again only when what it is detected from has changed, so a
    // change of the system's zone shows at the next call, as if detected
    // afresh each time; detecting looks the zone up by name, which costs
    // more than all the formatting that asks for it.
    static std::mutex lock;
    static std::optional<ZoneSource> detectedFrom;
    static std::string detected;
    ZoneSource source = zoneSourceNow();
    std::lock_guard guard(lock);
    if (detectedFrom == source) return detected;
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    host->getID(id);
    detected.clear();
    id.toUTF8String(detected);
    detectedFrom = std::move(source);
    return detected;
}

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
    return hostTimeZone();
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
