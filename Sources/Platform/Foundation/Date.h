// A moment in time as the product's records keep it: seconds since the
// reference date 2001-01-01 00:00:00 UTC, as a double. Persisted records
// write exactly this number; the Unix form is for the system clock and ICU.
// A Date is a plain value with no time zone; formatting belongs to a calendar.
#pragma once

#include <compare>
#include <cstddef>

namespace tarnhollow::platform::foundation {

struct Date {
    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double referenceToUnix = 978307200.0;

    double timeIntervalSinceReferenceDate = 0;

    static Date now();  // the system's calendar time (CLOCK_REALTIME)
    static constexpr Date fromUnix(double secondsSince1970) { return Date{secondsSince1970 - referenceToUnix}; }

    constexpr double timeIntervalSince1970() const { return timeIntervalSinceReferenceDate + referenceToUnix; }
    constexpr double timeIntervalSince(Date other) const {
        return timeIntervalSinceReferenceDate - other.timeIntervalSinceReferenceDate;
    }
    constexpr Date addingTimeInterval(double seconds) const { return Date{timeIntervalSinceReferenceDate + seconds}; }

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date a, Date b) {
        return a.timeIntervalSinceReferenceDate <=> b.timeIntervalSinceReferenceDate;
    }
    friend constexpr Date operator+(Date d, double seconds) { return d.addingTimeInterval(seconds); }
    friend constexpr Date operator-(Date d, double seconds) { return d.addingTimeInterval(-seconds); }
    friend constexpr double operator-(Date a, Date b) { return a.timeIntervalSince(b); }
};

}  // namespace tarnhollow::platform::foundation
