/*
 * Tracks how much of a pausable session has run, and turns dates and durations into text.
 * `SessionClock` adds the time banked by `pause` to the current run, and every other figure
 * follows from that sum at the date passed in. `WallClock` formats dates with formatters that are
 * kept for reuse.
 */
#include "TarnhollowCore/Domain/Time.h"

#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

namespace tarnhollow::core {
namespace {

using platform::foundation::Calendar;
using platform::foundation::DateFormatter;

// The largest whole number of seconds a clock text shows. Far beyond any
// session, and small enough that the conversion below is always defined.
constexpr double largestClockSeconds = 9.0e15;

WallClock::Format defaultDayFormat(const Calendar& calendar) {
    // One formatter per clock: making the ICU formatter is far dearer than
    // using it, and it remakes itself when the user's settings change.
    return [formatter = DateFormatter::fromTemplate("dMMM", calendar)](Date date) { return formatter.string(date); };
}

}  // namespace

// A `total_` of at least 0 keeps the bounds of the clamp in `remaining` in order. A zero total is
// finished at once.
SessionClock::SessionClock(double total, Date start)
    : total_(total >= 0 ? total : 0), runningSince_(start) {}  // NaN fails the test too

double SessionClock::runSinceStart(Date at) const {
    if (!runningSince_) return 0;
    double run = at - *runningSince_;
    // A date before the start, as after the system clock is set back, counts as no run at all.
    return run > 0 ? run : 0;
}

// With a total of 1500, 600 banked and 300 in the current run, this gives 900; `remaining` is then
// 600 and `fraction` 0.6.
double SessionClock::elapsed(Date at) const { return std::min(banked_ + runSinceStart(at), total_); }

double SessionClock::remaining(Date at) const { return std::clamp(total_ - elapsed(at), 0.0, total_); }

double SessionClock::fraction(Date at) const { return fraction(remaining(at)); }

double SessionClock::fraction(double remaining) const {
    // Avoids dividing by zero; an empty session reads as complete.
    if (!(total_ > 0)) return 1;
    return 1 - remaining / total_;
}

bool SessionClock::isFinished(Date at) const { return remaining(at) <= 0; }

// Assumes no pause from `from` on. While paused, a later `from` gives an equally later end.
Date SessionClock::endsAt(Date from) const { return from + remaining(from); }

void SessionClock::pause(Date at) {
    if (!runningSince_) return;
    // Must come before the reset, since `runSinceStart` gives 0 once no start is set.
    banked_ = std::min(banked_ + runSinceStart(at), total_);
    runningSince_.reset();
}

void SessionClock::resume(Date at) {
    // Restarting a running clock would lose the run not yet banked.
    if (runningSince_) return;
    runningSince_ = at;
}

// Rounds up, so 59.2 shows "1:00" and any time left shows at least "0:01". Hours are not split
// off: 3725 gives "62:05".
std::string TimeText::clock(double seconds) {
    // Clamp before converting: a not-a-number or huge value must never reach
    // the integer conversion, where it would be undefined.
    double rounded = std::ceil(seconds);
    if (!(rounded > 0)) rounded = 0;
    rounded = std::min(rounded, largestClockSeconds);
    auto whole = static_cast<long long>(rounded);
    return fmt::format("{}:{:02d}", whole / 60, whole % 60);
}

std::string TimeText::breakClock(double seconds) { return "Break " + clock(seconds); }

// Members initialise in their declared order, so `dayFormat_` must precede `calendar_`, which
// empties the parameter, and `fullDayFormatter_` must follow it.
WallClock::WallClock(Calendar calendar, Format day, Format format)
    : format_(std::move(format))
    , dayFormat_(day ? std::move(day) : defaultDayFormat(calendar))
    , calendar_(std::move(calendar))
    , fullDayFormatter_(std::make_shared<const DateFormatter>(DateFormatter::fromTemplate("dMMMy", calendar_))) {}

const WallClock& WallClock::system() {
    static const WallClock clock(Calendar::current(), [formatter = DateFormatter::shortTime(Calendar::current())](
                                                          Date date) { return formatter.string(date); });
    return clock;
}

WallClock WallClock::fixed(const std::string& locale, const std::string& timeZone) {
    auto calendar = Calendar::gregorian(locale, timeZone);
    return WallClock(calendar,
                     [formatter = DateFormatter::shortTime(calendar)](Date date) { return formatter.string(date); });
}

std::string WallClock::string(Date date) const { return format_(date); }
std::string WallClock::day(Date date) const { return dayFormat_(date); }
std::string WallClock::fullDay(Date date) const { return fullDayFormatter_->string(date); }

std::string WallClock::formatted(Date date, std::string_view skeleton, const Calendar& calendar) {
    // One cache per thread needs no lock. The key names skeleton, locale and time zone, so a
    // change in any of them makes a new formatter.
    thread_local std::map<std::string, DateFormatter> formatters;
    std::string key = std::string(skeleton) + "|" + calendar.locale() + "|" + calendar.timeZone();
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        found = formatters.emplace(key, DateFormatter::fromTemplate(skeleton, calendar)).first;
    }
    return found->second.string(date);
}

std::string StatusIcon::text() const {
    if (std::holds_alternative<Idle>(value_)) return {};
    return std::visit(
        [](const auto& state) -> std::string {
            // Decided at compile time for each state type; those without a `text` member give an
            // empty string.
            if constexpr (requires { state.text; }) return state.text;
            return {};
        },
        value_);
}

}  // namespace tarnhollow::core
