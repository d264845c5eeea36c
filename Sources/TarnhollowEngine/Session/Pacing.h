#pragma once
// How the session engine paces what it does to its target: when another app
// in front is answered with a gentle or a forced request (ActivationPacing),
// holding a relaunch back while the old copy is still quitting (QuitWait),
// and counting attempts that may not come too fast or too often
// (RateBreaker). Each operation takes the current moment, a reading of the
// engine clock, so time asleep never counts.

#include <cstdint>
#include <limits>
#include <optional>

#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"

namespace tarnhollow::engine {

// The earliest moment: an interval measured from it always counts as long ago.
inline constexpr EngineMoment distantPast = std::numeric_limits<EngineMoment>::min() / 2;

// Seconds between two engine moments.
double secondsBetween(EngineMoment earlier, EngineMoment later);
EngineMoment momentAfter(EngineMoment moment, double seconds);

struct ActivationPacing {
    enum class Request { gentle, forced };

    std::optional<EngineMoment> notFrontSince;
    EngineMoment lastGentle = distantPast;
    EngineMoment lastForced = distantPast;
    bool operator==(const ActivationPacing&) const = default;

    std::optional<Request> next(bool otherInFront, EngineMoment now);
};

struct QuitWait {
    double limit = 3.0;
    std::optional<EngineMoment> since;
    bool operator==(const QuitWait&) const = default;

    bool ready(bool dying, EngineMoment now);
};

struct RateBreaker {
    double minInterval = 3.0;
    std::int64_t maxCount = 5;
    std::int64_t count = 0;
    EngineMoment last = distantPast;
    bool operator==(const RateBreaker&) const = default;

    RateBreaker() = default;
    RateBreaker(double minInterval, std::int64_t maxCount) : minInterval(minInterval), maxCount(maxCount) {}

    bool allows(EngineMoment now) const;
    bool exhausted() const { return count >= maxCount; }
    // Counts an attempt made now.
    void record(EngineMoment now);
};

}  // namespace tarnhollow::engine
