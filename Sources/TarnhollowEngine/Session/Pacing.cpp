#include "TarnhollowEngine/Session/Pacing.h"

#include <cmath>

namespace tarnhollow::engine {

namespace {

// Between two answers to another app in front, whatever their kind.
constexpr double requestInterval = 1.0;
// How long another app must have kept the front before a request is forced.
constexpr double forceAfter = 2.0;
// Least time between two forced requests.
constexpr double forcedInterval = 5.0;

}  // namespace

double secondsBetween(EngineMoment earlier, EngineMoment later) {
    // The distant past is far enough back that the difference may not fit.
    EngineMoment difference = 0;
    if (__builtin_sub_overflow(later, earlier, &difference)) {
        return static_cast<double>(later) / 1e9 - static_cast<double>(earlier) / 1e9;
    }
    return platform::dispatch::nanosToSeconds(difference);
}

EngineMoment momentAfter(EngineMoment moment, double seconds) {
    constexpr auto top = std::numeric_limits<EngineMoment>::max();
    constexpr auto bottom = std::numeric_limits<EngineMoment>::min();
    if (std::isnan(seconds)) return moment;
    double target = static_cast<double>(moment) + seconds * 1e9;
    if (target >= static_cast<double>(top)) return top;
    if (target <= static_cast<double>(bottom)) return bottom;
    EngineMoment step = static_cast<EngineMoment>(std::llround(seconds * 1e9));
    EngineMoment result = 0;
    if (__builtin_add_overflow(moment, step, &result)) return step > 0 ? top : bottom;
    return result;
}

std::optional<ActivationPacing::Request> ActivationPacing::next(bool otherInFront, EngineMoment now) {
    if (!otherInFront) {
        notFrontSince.reset();
        return std::nullopt;
    }
    if (!notFrontSince) notFrontSince = now;
    if (secondsBetween(lastGentle, now) < requestInterval) return std::nullopt;
    lastGentle = now;
    if (secondsBetween(*notFrontSince, now) >= forceAfter && secondsBetween(lastForced, now) >= forcedInterval) {
        lastForced = now;
        return Request::forced;
    }
    return Request::gentle;
}

bool QuitWait::ready(bool dying, EngineMoment now) {
    if (!dying) {
        since.reset();
        return true;
    }
    if (!since) since = now;
    if (secondsBetween(*since, now) >= limit) {
        since.reset();
        return true;
    }
    return false;
}

bool RateBreaker::allows(EngineMoment now) const {
    return count < maxCount && secondsBetween(last, now) >= minInterval;
}

void RateBreaker::record(EngineMoment now) {
    ++count;
    last = now;
}

}  // namespace tarnhollow::engine
