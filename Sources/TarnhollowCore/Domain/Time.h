// The time values of the core: a session's countdown (`SessionClock`), its
// texts (`TimeText`), the formatting of wall-clock moments with the calendar
// the flows use (`WallClock`), and the state the menu-bar icon shows
// (`StatusIcon`).
//
// Nothing here reads a clock: every question takes the moment it is about,
// which the flows take from their scheduler.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DateFormatter.h"

namespace tarnhollow::core {

using Date = platform::foundation::Date;

// The countdown of one session: a total, the time run before the last pause
// (banked), and when it last started running. A value; each change replaces
// the one the flow holds.
class SessionClock {
public:
    // A running clock; a negative or not-a-number total counts as 0.
    SessionClock(double total, Date start);

    double total() const { return total_; }
    bool isPaused() const { return !runningSince_; }

    double elapsed(Date at) const;
    double remaining(Date at) const;
    double fraction(Date at) const;
    // Progress for a given time left; the value is not limited.
    double fraction(double remaining) const;
    bool isFinished(Date at) const;
    // The moment it ends if it runs from `from` on.
    Date endsAt(Date from) const;

    void pause(Date at);
    void resume(Date at);

    friend bool operator==(const SessionClock&, const SessionClock&) = default;

private:
    double runSinceStart(Date at) const;

    double total_ = 0;
    double banked_ = 0;
    std::optional<Date> runningSince_;
};

struct TimeText {
    // Seconds rounded up: whole minutes (not padded, not limited to 59), ":"
    // and two-digit seconds. Negative, not-a-number and out-of-range values
    // are clamped (negative and NaN give "0:00").
    static std::string clock(double seconds);
    // "Break " and the clock text.
    static std::string breakClock(double seconds);
};

// Formatting of wall-clock moments, and the calendar for day and week
// arithmetic. Copies share one full-date formatter; `string` and `day` may
// be called from any thread.
class WallClock {
public:
    using Calendar = platform::foundation::Calendar;
    using Format = std::function<std::string(Date)>;

    // `day` absent gives the default day text (template "dMMM").
    WallClock(Calendar calendar, Format day, Format format);
    WallClock(Calendar calendar, Format format) : WallClock(std::move(calendar), nullptr, std::move(format)) {}

    // The user's current calendar, locale and time zone, followed as they
    // change; the time of day in the locale's short style.
    static const WallClock& system();
    // Gregorian, fixed to the locale ("en_US") and time zone ("Europe/Berlin").
    static WallClock fixed(const std::string& locale, const std::string& timeZone);

    std::string string(Date date) const;   // time of day
    std::string day(Date date) const;      // day and abbreviated month
    std::string fullDay(Date date) const;  // day, abbreviated month and year
    const Calendar& calendar() const { return calendar_; }

    // A moment by a date template ("EEEd", "MMMM") in a calendar's locale and
    // zone. Formatters are kept per template, locale and zone on each thread:
    // making one reads the locale's patterns, which costs far more than
    // formatting.
    static std::string formatted(Date date, std::string_view skeleton, const Calendar& calendar);

private:
    Format format_;
    Format dayFormat_;
    Calendar calendar_;
    std::shared_ptr<const platform::foundation::DateFormatter> fullDayFormatter_;
};

// The state the menu-bar icon shows.
class StatusIcon {
public:
    struct Idle {
        bool pressed = false;
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Session {
        double fraction = 0;
        std::string text;
        bool pressed = false;
        friend bool operator==(const Session&, const Session&) = default;
    };
    struct Attention {
        std::string text;
        bool pressed = false;
        friend bool operator==(const Attention&, const Attention&) = default;
    };
    struct OnBreak {
        std::string text;
        friend bool operator==(const OnBreak&, const OnBreak&) = default;
    };
    struct Reserved {
        std::string text;
        bool pressed = false;
        friend bool operator==(const Reserved&, const Reserved&) = default;
    };
    using Value = std::variant<Idle, Session, Attention, OnBreak, Reserved>;

    explicit StatusIcon(Value value) : value_(std::move(value)) {}

    static StatusIcon idle(bool pressed) { return StatusIcon(Idle{pressed}); }
    static StatusIcon session(double fraction, std::string text, bool pressed) {
        return StatusIcon(Session{fraction, std::move(text), pressed});
    }
    static StatusIcon attention(std::string text, bool pressed) {
        return StatusIcon(Attention{std::move(text), pressed});
    }
    static StatusIcon onBreak(std::string text) { return StatusIcon(OnBreak{std::move(text)}); }
    static StatusIcon reserved(std::string text, bool pressed) {
        return StatusIcon(Reserved{std::move(text), pressed});
    }

    const Value& value() const { return value_; }
    // Empty for idle, the case's text otherwise.
    std::string text() const;

    friend bool operator==(const StatusIcon&, const StatusIcon&) = default;

private:
    Value value_;
};

}  // namespace tarnhollow::core
